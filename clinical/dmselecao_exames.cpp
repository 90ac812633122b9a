/*
 * Sets up the exam-set queries and publishes the instance through DmSelecao_Exames. The list and
 * the lookup read on DmDB->Trans, and the insert and update write on DmDB->Trans_Up. Insere_Altera
 * passes them, with the one EXAME pair, to the shared Insere_Altera_Registro.
 */
#include "clinical/dmselecao_exames.h"
#include "core/family/insere_altera.h"
#include "core/shell/dmdb.h"

TDmSelecao_Exames *DmSelecao_Exames = nullptr;

TDmSelecao_Exames::TDmSelecao_Exames(QObject *parent)
    : QObject(parent), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista), Qy_Selecoes(&DmDB->Trans), Ds_Selecoes(&Qy_Selecoes),
      Qy_Ins(&DmDB->Trans_Up), Qy_Up(&DmDB->Trans_Up)
{
    setObjectName(QStringLiteral("DmSelecao_Exames"));
    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    // The empty entry is the filter slot that keeps the order line in place.
    Qy_Lista.setSqlLines({QStringLiteral("select cod_selecao, exame"), QStringLiteral("from SELECAO_EXAMES"), QString(),
                          QStringLiteral("order by exame")});
    Qy_Lista.fieldMeta(QStringLiteral("COD_SELECAO")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("EXAME")).displayLabel = QStringLiteral("Nome da Seleção de Exames");

    Qy_Selecoes.setName(QStringLiteral("Qy_Selecoes"));
    Qy_Selecoes.setSqlLines({QStringLiteral("select cod_selecao, exame"), QStringLiteral("from SELECAO_EXAMES"), QStringLiteral("order by exame")});

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    // returning COD_SELECAO hands the new key back to the writer.
    Qy_Ins.setSqlLines({QStringLiteral("insert into SELECAO_EXAMES (EXAME)"), QStringLiteral("values (:EXAME )"),
                        QStringLiteral("returning COD_SELECAO")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update SELECAO_EXAMES set "), QStringLiteral("EXAME=:EXAME"),
                       QStringLiteral("where COD_SELECAO=:COD_SELECAO")});
}

TDmSelecao_Exames::~TDmSelecao_Exames()
{
    // Only an instance that is still the published one clears the pointer.
    if (DmSelecao_Exames == this)
        DmSelecao_Exames = nullptr;
}

int TDmSelecao_Exames::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Exame,
                                     db::LoadedRow *Carregado)
{
    // The pair is named EXAME in upper case, the same as the :EXAME placeholder in both
    // statements.
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("SELECAO_EXAMES"), QStringLiteral("COD_SELECAO"), Atualizar,
                                  Commit, Alterar, Codigo, {{QStringLiteral("EXAME"), Exame}}, Carregado);
}
