/*
 * Sets up the medicine queries and publishes the instance through DmRemedios. The lookup, the
 * frame list, the prescription search and the single-row read run on DmDB->Trans; the insert and
 * update run on DmDB->Trans_Up. Abre_Pesquisa rebuilds the search's filter line from a Pesquisa
 * and reopens it. Le_Remedio reloads Qy_Remedio for one key. Insere_Altera passes both write
 * statements and the seven column pairs to the shared Insere_Altera_Registro.
 */
#include "clinical/dmremedios.h"
#include "clinical/pesquisa_texto.h"
#include "core/family/insere_altera.h"
#include "core/shell/dmdb.h"

TDmRemedios *DmRemedios = nullptr;

TDmRemedios::TDmRemedios(QObject *parent)
    : QObject(parent), Qy_Remedios(&DmDB->Trans), Ds_Remedios(&Qy_Remedios), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista),
      Qy_Lista_Pesquisa(&DmDB->Trans), Ds_Lista_Pesquisa(&Qy_Lista_Pesquisa), Qy_Remedio(&DmDB->Trans),
      Qy_Ins(&DmDB->Trans_Up), Qy_Up(&DmDB->Trans_Up)
{
    setObjectName(QStringLiteral("DmRemedios"));
    Qy_Remedios.setName(QStringLiteral("Qy_Remedios"));
    Qy_Remedios.setSqlLines({QStringLiteral("select cod_remedio, nome"), QStringLiteral("from REMEDIOS"), QStringLiteral("order by nome")});

    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    // The where joins each medicine to its group, so a medicine whose COD_GRUPO has no row in
    // GRUPO_REMEDIOS is not listed.
    Qy_Lista.setSqlLines({QStringLiteral("select  r.COD_REMEDIO,  r.NOME, g.GRUPO  "),
                          QStringLiteral("from REMEDIOS r, GRUPO_REMEDIOS g "),
                          QStringLiteral("where r.COD_GRUPO = g.COD_GRUPO"), QString(), QStringLiteral("order by nome")});
    Qy_Lista.fieldMeta(QStringLiteral("COD_REMEDIO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome do Remédio");
    Qy_Lista.fieldMeta(QStringLiteral("GRUPO")).displayLabel = QStringLiteral("Grupo do Remédio");

    Qy_Lista_Pesquisa.setName(QStringLiteral("Qy_Lista_Pesquisa"));
    // The fixed condition leaves out medicines with a group key of 0 or below; each search clause
    // starts with " and " so it extends this where.
    Qy_Lista_Pesquisa.setSqlLines({QStringLiteral("select cod_remedio, nome"), QStringLiteral("from REMEDIOS"),
                                   QStringLiteral("where cod_grupo >0"), QString(), QStringLiteral("order by nome")});
    Qy_Lista_Pesquisa.fieldMeta(QStringLiteral("COD_REMEDIO")).visible = false;
    Qy_Lista_Pesquisa.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome");

    Qy_Remedio.setName(QStringLiteral("Qy_Remedio"));
    Qy_Remedio.setSqlLines({QStringLiteral("select * from REMEDIOS"), QStringLiteral("where cod_remedio = :cod_remedio")});

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setSqlLines({QStringLiteral("insert into remedios (cod_grupo, nome, farmacologico, forma_apresentacao, via_uso,"),
                        QStringLiteral("  descricao_medica, descricao)"),
                        QStringLiteral("values (:cod_grupo, :nome, :farmacologico, :forma_apresentacao, :via_uso,"),
                        QStringLiteral("  :descricao_medica, :descricao)"), QStringLiteral("returning COD_REMEDIO")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update remedios"), QStringLiteral("set cod_grupo = :cod_grupo,"),
                       QStringLiteral("    nome = :nome,"), QStringLiteral("    farmacologico = :farmacologico,"),
                       QStringLiteral("    forma_apresentacao = :forma_apresentacao,"), QStringLiteral("    via_uso = :via_uso,"),
                       QStringLiteral("    descricao_medica = :descricao_medica,"), QStringLiteral("    descricao = :descricao"),
                       QStringLiteral("where (cod_remedio = :cod_remedio)")});
}

TDmRemedios::~TDmRemedios()
{
    if (DmRemedios == this)
        DmRemedios = nullptr;
}

void TDmRemedios::Abre_Pesquisa(const Pesquisa &P)
{
    db::Query &q = Qy_Lista_Pesquisa;
    // A closed query has no row to keep, so 0 stands for nothing to restore.
    const int linha = q.active() ? q.recNo() : 0;
    q.close();
    // Every text field is matched through the pattern pesquisa::Contem builds, bound as a
    // parameter and never pasted into the SQL.
    auto contem = [](const QString &s) { return QVariant(pesquisa::Contem(s)); };
    QString filtro;
    QList<QPair<QString, QVariant>> valores;
    // Adds the clause and its parameter together, so the SQL never names a parameter that is left
    // unbound.
    auto junta = [&](bool usa, const char *texto, const char *param, const QVariant &valor) {
        if (!usa)
            return;
        filtro += QLatin1String(texto);
        valores.append({QLatin1String(param), valor});
    };
    // A value of spaces only counts as blank and adds no clause.
    junta(!P.Nome.trimmed().isEmpty(), " and nome like :P_NOME escape '\\'", "P_NOME", contem(P.Nome));
    junta(!P.Farmacologico.trimmed().isEmpty(), " and FARMACOLOGICO like :P_FARMACO escape '\\'", "P_FARMACO", contem(P.Farmacologico));
    // The group by its key: a group whose name holds another's is not mixed in.
    junta(P.Cod_Grupo > 0, " and cod_grupo = :P_GRUPO", "P_GRUPO", P.Cod_Grupo);
    junta(!P.Forma_Apresentacao.trimmed().isEmpty(), " and forma_apresentacao like :P_FORMA escape '\\'", "P_FORMA",
          contem(P.Forma_Apresentacao));
    junta(!P.Via_Uso.trimmed().isEmpty(), " and via_uso like :P_VIA escape '\\'", "P_VIA", contem(P.Via_Uso));
    // The filter goes into the empty slot before order by. Example: Nome "dip" and Cod_Grupo 4
    // give " and nome like :P_NOME escape '\\' and cod_grupo = :P_GRUPO"; with every field blank
    // the slot becomes empty again.
    if (q.sqlLine(3) != filtro)
        q.setSqlLine(3, filtro);
    // Parameters are bound after the text is settled, and only those of the clauses kept.
    for (const auto &v : valores)
        q.setParam(v.first, v.second);
    q.open();
    // Row 0 (the query was closed) and row 1 need no move.
    if (linha > 1)
        q.setRecNo(linha);
}

bool TDmRemedios::Le_Remedio(int Cod_Remedio)
{
    // Closed first so the new key is used when it reopens.
    Qy_Remedio.close();
    Qy_Remedio.setParam(QStringLiteral("cod_remedio"), Cod_Remedio);
    Qy_Remedio.open();
    return !Qy_Remedio.isEmpty();
}

int TDmRemedios::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Grupo, const QString &Nome,
                               const QString &Farmacologico, const QString &Forma_Apresentacao, const QString &Via_Uso,
                               const QString &Descricao_Medica, const QString &Descricao, db::LoadedRow *Carregado)
{
    // Table and key in upper case and pair names in lower case, matching the placeholders of
    // Qy_Ins and Qy_Up.
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("REMEDIOS"), QStringLiteral("COD_REMEDIO"), Atualizar,
                                  Commit, Alterar, Codigo,
                                  {{QStringLiteral("cod_grupo"), Cod_Grupo},
                                   {QStringLiteral("nome"), Nome},
                                   {QStringLiteral("farmacologico"), Farmacologico},
                                   {QStringLiteral("forma_apresentacao"), Forma_Apresentacao},
                                   {QStringLiteral("via_uso"), Via_Uso},
                                   {QStringLiteral("descricao_medica"), Descricao_Medica},
                                   {QStringLiteral("descricao"), Descricao}}, Carregado);
}
