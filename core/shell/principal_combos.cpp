// The lookups the main window registers at start-up: the program hands them
// over in their order (Adiciona_Combo) before the window is created.
#include "core/shell/principal.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"

void TFPrincipal::Adiciona_Combo(const QString &Tabela, db::Query *Query)
{
    if (Query)
        m_combosIniciais.append(qMakePair(Tabela, Query));
}

void TFPrincipal::registraCombos()
{
    if (!Somente_Leitura) {
        FUtil->SQL_Add_Combos(m_combosIniciais);
        return;
    }
    // The registry records the names it sees in the database; on the
    // read-only copy nothing may be written, so the queries are registered
    // while detached from their transactions, then attached again.
    QList<db::Transaction *> transacoes;
    for (const auto &c : m_combosIniciais) {
        transacoes << c.second->transaction();
        c.second->setTransaction(nullptr);
    }
    FUtil->SQL_Add_Combos(m_combosIniciais);
    for (int i = m_combosIniciais.size() - 1; i >= 0; --i)  // backwards: a query listed twice gets its own back
        m_combosIniciais[i].second->setTransaction(transacoes[i]);
}
