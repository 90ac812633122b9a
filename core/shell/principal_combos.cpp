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
    // In memory only: the names are recorded in the database after the
    // log-in (Carrega_Querys), never on the read-only copy.
    FUtil->SQL_Add_Combos(m_combosIniciais);
}
