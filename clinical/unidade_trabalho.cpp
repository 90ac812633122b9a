#include "clinical/unidade_trabalho.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

void Grava_Em_Unidade(db::Transaction &Tr, bool Commit, const std::function<void()> &Escreve)
{
    db::Query marca(&Tr);
    marca.setSql(QStringLiteral("savepoint confirmacao"));
    marca.execSql();
    try {
        Escreve();
        if (Commit)
            Tr.commit();
    } catch (const db::DbError &) {
        if (Tr.active()) {
            db::Query volta(&Tr);
            volta.setSql(QStringLiteral("rollback to savepoint confirmacao"));
            try {
                volta.execSql();
            } catch (const db::DbError &) {
                // The transaction itself is gone: nothing of it is left to keep.
                Tr.rollback();
            }
        }
        throw;
    }
}
