/*
 * Keeps the exams of one exam set pending on the set's own transaction, Trans_Exames, until the
 * set dialog confirms. Every query here runs on that transaction. So the exam rows inserted
 * through Qy_Ins, the list from Abre_Lista and the check in Contem_Exame all see the uncommitted
 * rows. Grava_Selecao writes the set row, moves a new set's exams from key 0 to the new key, and
 * commits once. The destructor rolls back whatever is still pending.
 */
#include "clinical/dmexames_selecao.h"
#include "clinical/unidade_trabalho.h"
#include "core/family/insere_altera.h"
#include "core/futil/futil.h"
#include "core/shell/dmdb.h"
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"

TDmExames_Selecao *DmExames_Selecao = nullptr;

TDmExames_Selecao::TDmExames_Selecao(QObject *parent)
    : QObject(parent), Trans_Exames(&DmDB->Db), Qy_Lista(&Trans_Exames), Ds_Lista(&Qy_Lista), Qy_Ins(&Trans_Exames),
      Qy_Up(&Trans_Exames)
{
    setObjectName(QStringLiteral("DmExames_Selecao"));
    // read_committed with rec_version reads the latest committed version of rows that others
    // change, and nowait makes a lock conflict fail at once instead of waiting.
    Trans_Exames.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});

    Qy_Lista.setName(QStringLiteral("Qy_Lista"));
    Qy_Lista.setSqlLines({QStringLiteral("select  s.exame,e.nome,es.cod_exames_selecao,es.cod_selecao_exame   "),
                          QStringLiteral("from SELECAO_EXAMES s,exames e, EXAMES_DA_SELECAO_DE_EXAMES es"),
                          QStringLiteral("where es.COD_SELECAO_exame=s.COD_SELECAO"),
                          QStringLiteral("and e.cod_exame=es.cod_exame"),
                          QStringLiteral("and es.COD_SELECAO_exame = :COD_SELECAO"), QStringLiteral("order by e.nome")});
    // Only the exam name shows in the dialog's grid; the set name and both keys stay hidden in the
    // rows.
    for (const char *f : {"EXAME", "COD_EXAMES_SELECAO", "COD_SELECAO_EXAME"})
        Qy_Lista.fieldMeta(QLatin1String(f)).visible = false;
    Qy_Lista.fieldMeta(QStringLiteral("NOME")).displayLabel = QStringLiteral("Nome do Exame");

    Qy_Ins.setName(QStringLiteral("Qy_Ins"));
    Qy_Ins.setSqlLines({QStringLiteral("insert into EXAMES_DA_SELECAO_DE_EXAMES"), QStringLiteral("(COD_EXAME, COD_SELECAO_EXAME)"),
                        QStringLiteral("values (:COD_EXAME, :COD_SELECAO_EXAME)"), QStringLiteral("returning COD_EXAMES_SELECAO")});
    Qy_Up.setName(QStringLiteral("Qy_Up"));
    Qy_Up.setSqlLines({QStringLiteral("update EXAMES_DA_SELECAO_DE_EXAMES"),
                       QStringLiteral("set COD_EXAME = :COD_EXAME, COD_SELECAO_EXAME = :COD_SELECAO_EXAME"),
                       QStringLiteral("where COD_EXAMES_SELECAO = :COD_EXAMES_SELECAO")});
}

TDmExames_Selecao::~TDmExames_Selecao()
{
    // Closing: the pending exams are discarded either way.
    db::rollbackQuietly(Trans_Exames, "exam selection closing");
    if (DmExames_Selecao == this)
        DmExames_Selecao = nullptr;
}

int TDmExames_Selecao::Insere_Altera(bool Atualizar, bool Commit, bool Alterar, int Codigo, int Cod_Exame,
                                     int Cod_Selecao_Exame)
{
    // Passes no loaded copy of the row, unlike the set write in Grava_Selecao.
    return Insere_Altera_Registro(Qy_Ins, Qy_Up, QStringLiteral("EXAMES_DA_SELECAO_DE_EXAMES"),
                                  QStringLiteral("COD_EXAMES_SELECAO"), Atualizar, Commit, Alterar, Codigo,
                                  {{QStringLiteral("COD_EXAME"), Cod_Exame},
                                   {QStringLiteral("COD_SELECAO_EXAME"), Cod_Selecao_Exame}});
}

void TDmExames_Selecao::Abre_Lista(int Cod_Selecao)
{
    Qy_Lista.close();
    // A negative key becomes 0, so -1 lists the pending exams of the set being created, just as 0
    // does.
    Qy_Lista.setParam(QStringLiteral("COD_SELECAO"), qMax(0, Cod_Selecao));
    Qy_Lista.open();
}

bool TDmExames_Selecao::Contem_Exame(int Cod_Selecao, int Cod_Exame)
{
    // Runs on Trans_Exames, so exams added in this dialog but not yet committed already count as
    // present; first 1 stops at the first match.
    db::Query q(&Trans_Exames);
    q.setSql(QStringLiteral("select first 1 cod_exames_selecao from exames_da_selecao_de_exames"
                            " where cod_exame = :exame and cod_selecao_exame = :selecao"));
    q.setParam(QStringLiteral("exame"), Cod_Exame);
    q.setParam(QStringLiteral("selecao"), qMax(0, Cod_Selecao));
    q.open();
    return !q.isEmpty();
}

int TDmExames_Selecao::Grava_Selecao(bool Atualizar, bool Alterar, int Codigo, const QString &Nome,
                                     db::LoadedRow *Carregado)
{
    // An update needs a key above 0; -2 goes back before the transaction is touched.
    if (Alterar && Codigo <= 0)
        return -2;
    // The body runs inside Grava_Em_Unidade on Trans_Exames with its flag true. Codigo is captured
    // by reference, so a new set's key assigned inside reaches the return.
    Grava_Em_Unidade(Trans_Exames, true, [&] {
        db::Query q(&Trans_Exames);
        if (Alterar) {
            // The update statement runs only through Grava_Alteracao, which gets the loaded copy,
            // the key column and the new name, and gravou reports whether the update was written.
            const bool gravou = Grava_Alteracao(Carregado, &Trans_Exames, QStringLiteral("COD_SELECAO"), Codigo,
                                                {{QStringLiteral("EXAME"), Nome}}, [&] {
                q.setSql(QStringLiteral("update SELECAO_EXAMES set EXAME = :EXAME where COD_SELECAO = :COD_SELECAO"));
                q.setParam(QStringLiteral("EXAME"), Nome);
                q.setParam(QStringLiteral("COD_SELECAO"), Codigo);
                q.execSql();
                Confirma_Alteracao(q);
            });
            // Its exams are written with it: a set deleted elsewhere takes none.
            if (!gravou)
                Confirma_Pai(Trans_Exames, QStringLiteral("SELECAO_EXAMES"), QStringLiteral("COD_SELECAO"), Codigo);
            return;
        }
        q.setSql(QStringLiteral("insert into SELECAO_EXAMES (EXAME) values (:EXAME) returning COD_SELECAO"));
        q.setParam(QStringLiteral("EXAME"), Nome);
        q.execSql();
        // The set's key is read from the insert's returning clause, and the query is closed before
        // the move.
        const int novo = q.field(QStringLiteral("COD_SELECAO")).asInteger();
        q.close();
        // Only this transaction's own rows carry 0: nobody commits the exams
        // of a set that is still being created.
        db::Query move(&Trans_Exames);
        // For example, when a new set gets key 57, every pending exam row with COD_SELECAO_EXAME 0
        // in this transaction now points at 57.
        move.setSql(QStringLiteral("update EXAMES_DA_SELECAO_DE_EXAMES set COD_SELECAO_EXAME = :novo"
                                   " where COD_SELECAO_EXAME = 0"));
        move.setParam(QStringLiteral("novo"), novo);
        move.execSql();
        Codigo = novo;
    });
    // Only an update has a loaded copy to mark as saved; Atualizar then refreshes the frames
    // through Clica_Atualizar, and the notice is skipped while FUtil is null.
    if (Alterar)
        Gravado(Carregado);
    if (Atualizar)
        TFUtil_Frames::Clica_Atualizar();
    // Committed above: the other workstations' lookups follow at their next look.
    if (FUtil)
        FUtil->Combo_Alterado(QStringLiteral("SELECAO_EXAMES"));
    return Codigo;
}
