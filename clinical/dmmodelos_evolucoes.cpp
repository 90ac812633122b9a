/*
 * Sets up the queries for evolution-model rows and publishes the instance through the global
 * DmModelos_Evolucoes. Reads run on DmDB->Trans and the insert and update on DmDB->Trans_Up.
 * Insere_Altera hands both write statements, the table and key names and the nome/texto pairs to
 * the shared Insere_Altera_Registro.
 */
#include "clinical/dmmodelos_evolucoes.h"
#include "core/family/insere_altera.h"
#include "core/shell/dmdb.h"

// Cleared by the destructor only while it still points at that instance.
TDmModelos_Evolucoes *DmModelos_Evolucoes = nullptr;

TDmModelos_Evolucoes::TDmModelos_Evolucoes(QObject *parent)
    : QObject(parent), Qy_modelos(&DmDB->Trans), Ds_modelos(&Qy_modelos), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista),
      Qy_Ins(&DmDB->Trans_Up), Qy_Up(&DmDB->Trans_Up)
{
    setObjectName(QStringLiteral("DmModelos_Evolucoes"));
    Qy_modelos.setName(QStringLiteral("Qy_modelos"));
    Qy_modelos.setSqlLines({QStringLiteral("select *"), QStringLiteral("from modelos_evolucoes"), QStringLiteral("order by nome")});

    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    // The empty entry keeps a slot between from and order by, so a filter can go in without moving
    // the order line.
    Qy_Lista.setSqlLines({QStringLiteral("select *"), QStringLiteral("from modelos_evolucoes"), QString(),
                          QStringLiteral("order by nome")});
    // Only NOME shows in the list; the key and the long text stay in the row but are hidden.
    Qy_Lista.fieldMeta(QStringLiteral("COD_MODELO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("TEXTO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome");

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    // The returning clause is what gives the writer the new row's key.
    Qy_Ins.setSqlLines({QStringLiteral("insert into modelos_evolucoes (nome, texto)"), QStringLiteral("values (:nome, :texto)"),
                        QStringLiteral("returning COD_MODELO")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update modelos_evolucoes"), QStringLiteral("set nome = :nome,"),
                       QStringLiteral("    texto = :texto"), QStringLiteral("where (cod_modelo = :cod_modelo)")});
}

TDmModelos_Evolucoes::~TDmModelos_Evolucoes()
{
    // Another instance being destroyed leaves the live one's pointer in place.
    if (DmModelos_Evolucoes == this)
        DmModelos_Evolucoes = nullptr;
}

int TDmModelos_Evolucoes::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Nome,
                                        const QString &Texto, db::LoadedRow *Carregado)
{
    // The pair names are lower case to match the :nome and :texto placeholders of Qy_Ins and
    // Qy_Up.
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("MODELOS_EVOLUCOES"), QStringLiteral("COD_MODELO"), Atualizar,
                                  Commit, Alterar, Codigo, {{QStringLiteral("nome"), Nome}, {QStringLiteral("texto"), Texto}},
                                  Carregado);
}
