#include "clinical/unidade_trabalho.h"
#include "platform/db/dberror.h"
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
