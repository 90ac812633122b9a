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
    for (const auto &c : m_combosIniciais) {
        db::Query *query = c.second;
        if (!Somente_Leitura) {
            FUtil->SQL_Add_Combo(c.first, query);
            continue;
        }
        // The registry records the names it sees in the database; on the
        // read-only copy nothing may be written, so the query is registered
        // while detached from its transaction, then attached again.
        db::Transaction *tr = query->transaction();
        query->setTransaction(nullptr);
        FUtil->SQL_Add_Combo(c.first, query);
        query->setTransaction(tr);
    }
}
