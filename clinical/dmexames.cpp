/*
 * Holds the queries of the exam catalogue in table exames. Three readers work on DmDB->Trans: the
 * frame's list, an exam lookup that puts exam 1 ahead of the rest, and the names of the exams in
 * sets. An insert and an update work on DmDB->Trans_Up. Insere_Altera turns the two flags into
 * text with TFUtil::BoolToStr and hands all four values, with key column COD_EXAME, to
 * Insere_Altera_Registro.
 */
#include "clinical/dmexames.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "core/family/insere_altera.h"

TDmExames *DmExames = nullptr;

TDmExames::TDmExames(QObject *parent)
    : QObject(parent), Qy_Lista(&DmDB->Trans), Ds_Lista(&Qy_Lista), Qy_Exames(&DmDB->Trans), Ds_Exames(&Qy_Exames),
      Qy_Get_Exames_Selecao(&DmDB->Trans), Qy_Ins(&DmDB->Trans_Up), Qy_Up(&DmDB->Trans_Up)
{
    setObjectName(QStringLiteral("DmExames"));
    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setSqlLines({QStringLiteral("select cod_exame, nome, agendar_vorn"), QStringLiteral("from exames"),
                          QString(), QStringLiteral("order by nome")});
    // Only the name shows in the list; the key and the scheduling flag stay in the rows, hidden.
    Qy_Lista.fieldMeta(QStringLiteral("COD_EXAME")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("AGENDAR_VORN")).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome do Exame");

    Qy_Exames.setName(QStringLiteral("Qy_Exames"));
    // The tipo column puts exam 1 (tipo 0) ahead of the rest (tipo 1), and order by 1, 2 then
    // sorts by name inside each half. For example, with exam 1 named Zeta and exams 2 and 3 named
    // Alfa and Beta, the order is Zeta, Alfa, Beta. Keys below 1 fall in neither half.
    Qy_Exames.setSqlLines({QStringLiteral("select 0 as tipo, nome, cod_exame, agendar_vorn"),
                           QStringLiteral("from exames"), QStringLiteral("where cod_exame = 1"), QString(),
                           QStringLiteral("union all"), QString(),
                           QStringLiteral("select 1 as tipo, nome, cod_exame, agendar_vorn"),
                           QStringLiteral("from exames"), QStringLiteral("where cod_exame > 1"), QString(),
                           QStringLiteral("order by 1, 2")});

    Qy_Get_Exames_Selecao.setName(QStringLiteral("Qy_Get_Exames_Selecao"));
    // The empty fourth line takes the condition that picks one set. Left empty, the join returns
    // the exam names of every set.
    Qy_Get_Exames_Selecao.setSqlLines({QStringLiteral("select ex.nome"),
                                       QStringLiteral("from EXAMES_DA_SELECAO_DE_EXAMES es, EXAMES ex"),
                                       QStringLiteral("where ex.cod_exame = es.cod_exame"), QString(),
                                       QStringLiteral("order by nome")});

    // The key comes back from the insert itself: several workstations insert
    // into the same table.
    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    // The key comes back from the insert. SMS is bound as an integer and the two flags as text.
    Qy_Ins.setSqlLines({QStringLiteral("insert into  EXAMES  ( NOME, SMS, AGENDAR_VORN, LEMBRETE_EMAIL)"),
                        QStringLiteral("values (  :NOME, :SMS, :AGENDAR_VORN, :LEMBRETE_EMAIL)"),
                        QStringLiteral("returning COD_EXAME")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update exames "), QStringLiteral("set NOME =:NOME, "),
                       QStringLiteral("      SMS=:SMS,"), QStringLiteral("      AGENDAR_VORN=:AGENDAR_VORN,"),
                       QStringLiteral("      LEMBRETE_EMAIL=:LEMBRETE_EMAIL"),
                       QStringLiteral("where COD_EXAME =:COD_EXAME ")});
}

TDmExames::~TDmExames() = default;

int TDmExames::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, const QString &Nome, int Sms,
                             bool Agendar_Vorn, bool Lembrete_Email, db::LoadedRow *Carregado)
{
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("EXAMES"), QStringLiteral("COD_EXAME"), Atualizar,
                                  Commit, Alterar, Codigo,
                                  {{QStringLiteral("NOME"), Nome},
                                   {QStringLiteral("SMS"), Sms},
                                   {QStringLiteral("AGENDAR_VORN"), TFUtil::BoolToStr(Agendar_Vorn)},
                                   {QStringLiteral("LEMBRETE_EMAIL"), TFUtil::BoolToStr(Lembrete_Email)}},
                                  Carregado);
}
