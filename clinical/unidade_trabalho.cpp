#include "clinical/unidade_trabalho.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"

void Grava_Em_Unidade(db::Transaction &Tr, bool Commit, const std::function<void()> &Escreve)
{
    db::Savepoint confirmacao(Tr, QStringLiteral("confirmacao"));
    Escreve();
    if (Commit)
        Tr.commit();
    confirmacao.release();
}

void Confirma_Pai(db::Transaction &Tr, const QString &Tabela, const QString &Chave, int Codigo)
{
    // Tabela and Chave come from code. The lock holds the parent until the
    // children commit with it: a delete elsewhere waits for them or fails.
    const QVariant existe = db::firstValue(
        Tr, QStringLiteral("select %1 from %2 where %1 = :k with lock").arg(Chave, Tabela), {{QStringLiteral("k"), Codigo}});
    if (!existe.isValid())
        throw db::ChangedElsewhere(db::RowWrite::Deleted);
}
