/*
 * Holds the receipts data module: the list query with its column captions, the insert and update
 * statements for RECIBOS, and a lookup of a doctor's most recent signature name and city.
 * Insere_Altera checks the rounded amount, then hands both write statements, the table, the key
 * column and the named column values to Insere_Altera_Registro. Get_Max_Info opens and closes its
 * query on each call, so nothing stays open between calls. The list and the lookup read through
 * DmDB->Trans, while the writes go through DmDB->Trans_Up.
 */
#include "reports/receipts/dmrecibos.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include <cmath>

// The shared instance; the destructor resets it to null only when that instance is the one
// destroyed.
TDmRecibos *DmRecibos = nullptr;

// Ds_Lista takes the address of Qy_Lista, which is declared before it and so is already built when
// the model is constructed.
TDmRecibos::TDmRecibos(QObject *parent)
    : QObject(parent), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista), Qy_Ins(&DmDB->Trans_Up), Qy_Up(&DmDB->Trans_Up),
      Qy_Get_Ultima_Assinatura(&DmDB->Trans)
{
    setObjectName(QStringLiteral("DmRecibos"));
    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setSqlLines({QStringLiteral("select r.cpf,r.cod_recibo, r.para, r.data, r.valor, u.nome as medico, r.cod_medico"),
                          QStringLiteral("from recibos r, usuarios u"),
                          QStringLiteral("where r.cod_medico= u.cod_usuario"), QString(),
                          QStringLiteral("order by data")});
    // Sets a column's caption and visibility and returns its metadata, so DATA, VALOR and MEDICO
    // can chain one more setting.
    auto meta = [this](const char *campo, const char *rotulo, bool visivel) -> db::FieldMeta & {
        db::FieldMeta &m = Qy_Lista.fieldMeta(QLatin1String(campo));
        m.displayLabel = QString::fromUtf8(rotulo);
        m.visible = visivel;
        return m;
    };
    // These columns stay in the query (the key, the doctor code that doUsuario compares, the CPF
    // that the listing prints) but the grid does not show them.
    meta("CPF", "CPF", false);
    meta("COD_RECIBO", "COD_RECIBO", false);
    meta("COD_MEDICO", "COD_MEDICO", false);
    meta("PARA", "Para", true);
    meta("DATA", "Data", true).displayFormat = QStringLiteral("dd/mm/yyyy");
    meta("VALOR", "Valor", true).displayFormat = QStringLiteral("#,##0.00");
    meta("MEDICO", "Médico", true).displayWidth = 30;

    // The key comes back from the insert itself: several workstations insert
    // receipts at the same moment.
    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setSqlLines({QStringLiteral("insert into recibos"),
                        QStringLiteral("  (assinatura, data, para, referencia, valor, cod_medico, cod_agenda, cidade, cpf)"),
                        QStringLiteral("values"),
                        QStringLiteral("  (:assinatura, :data, :para, :referencia, :valor, :cod_medico, :cod_agenda, :cidade, :cpf)"),
                        QStringLiteral("returning cod_recibo")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    // Every column is rewritten by name, and :cod_recibo selects the row.
    Qy_Up.setSqlLines({QStringLiteral("update recibos"),
                       QStringLiteral("set assinatura = :assinatura,"), QStringLiteral("    data = :data,"),
                       QStringLiteral("    para = :para,"), QStringLiteral("    referencia = :referencia,"),
                       QStringLiteral("    valor = :valor,"), QStringLiteral("    cod_medico = :cod_medico,"),
                       QStringLiteral("    cod_agenda = :cod_agenda,"), QStringLiteral("    cidade = :cidade,"),
                       QStringLiteral("    cpf = :cpf"), QStringLiteral("where (cod_recibo = :cod_recibo)")});

    Qy_Get_Ultima_Assinatura.setName(QStringLiteral("Qy_Get_Ultima_Assinatura"));
    // "Most recent" means the highest cod_recibo, not the latest date; for a doctor with no
    // receipts the subquery yields null, which matches no row.
    Qy_Get_Ultima_Assinatura.setSqlLines({QStringLiteral("select assinatura, cidade"), QStringLiteral("from recibos"),
                                          QStringLiteral("where cod_recibo in ("),
                                          QStringLiteral("select max(cod_recibo) from recibos"),
                                          QStringLiteral("where cod_medico=:cod_medico"), QStringLiteral(")")});
}

TDmRecibos::~TDmRecibos()
{
    if (DmRecibos == this)
        DmRecibos = nullptr;
}

QString TDmRecibos::Texto_Valor_Maximo()
{
    // The figure here must stay equal to Valor_Maximo.
    return QStringLiteral("O valor do recibo não pode passar de R$4.294.967.295,99, o maior que se escreve por extenso.");
}

// 0.125 gives 12.5 cents, rounded to 13, so 0.13; -0.125 gives -0.13.
double TDmRecibos::Arredonda_Centavos(double Valor)
{
    // Half a cent away from zero, the way an amount is read aloud.
    return std::round(Valor * 100.0) / 100.0;
}

int TDmRecibos::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Agenda, int Cod_Medico,
                              double Valor, const QDateTime &Data, const QString &Cidade, const QString &Para,
                              const QString &Referencia, const QString &Assinatura, const QString &CPF,
                              db::LoadedRow *Carregado)
{
    // What cannot be printed with its amount in words is not stored either,
    // whoever writes it.
    const double valor = Arredonda_Centavos(Valor);
    // The test is written as a negation so that a NaN amount, which fails both comparisons, is
    // refused too, with the maximum-value message because NaN < 0 is false; -0.004 rounds to zero
    // and passes.
    if (!(valor >= 0 && valor <= Valor_Maximo))
        throw ERangeError(valor < 0 ? QStringLiteral("O valor do recibo não pode ser negativo.") : Texto_Valor_Maximo());
    // The rounded value is written, not Valor, and the date passes through Valor_Data.
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("RECIBOS"), QStringLiteral("COD_RECIBO"), Atualizar,
                                  Commit, Alterar, Codigo,
                                  {{QStringLiteral("COD_AGENDA"), Cod_Agenda},
                                   {QStringLiteral("COD_MEDICO"), Cod_Medico},
                                   {QStringLiteral("VALOR"), valor},
                                   {QStringLiteral("DATA"), Valor_Data(Data)},
                                   {QStringLiteral("CIDADE"), Cidade},
                                   {QStringLiteral("PARA"), Para},
                                   {QStringLiteral("REFERENCIA"), Referencia},
                                   {QStringLiteral("ASSINATURA"), Assinatura},
                                   {QStringLiteral("CPF"), CPF}},
                                  Carregado);
}

QString TDmRecibos::Get_Max_Info(int Cod_Medico, int Campo)
{
    db::Query &q = Qy_Get_Ultima_Assinatura;
    // Closed first so that the new parameter takes effect even if an earlier call left the query
    // open.
    q.close();
    q.setParam(QStringLiteral("cod_medico"), Cod_Medico);
    TFUtil::Abre(&q);
    QString texto;
    if (!q.isEmpty())
        texto = q.field(Campo == 1 ? QStringLiteral("ASSINATURA") : QStringLiteral("CIDADE")).asString();
    q.close();
    return texto;
}
