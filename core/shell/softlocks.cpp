#include "core/shell/softlocks.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QPair>
#include <QSet>

namespace softlocks {

namespace {

QSet<QPair<int, int>> &marks()
{
    static QSet<QPair<int, int>> m;
    return m;
}

} // namespace

void held(Table table, int key)
{
    if (key > 0)
        marks().insert({int(table), key});
}

void released(Table table, int key) { marks().remove({int(table), key}); }

int heldCount() { return int(marks().size()); }

void releaseAll(db::Database &database)
{
    if (marks().isEmpty() || database.readOnly())
        return;
    db::Transaction tr(&database);
    db::Query pacientes(&tr);
    pacientes.setSql(QStringLiteral("update pacientes set ocupado = 'N' where cod = :k"));
    db::Query agenda(&tr);
    agenda.setSql(QStringLiteral("update agenda set ocupado = 'N' where cod_agenda = :k"));
    for (const QPair<int, int> &m : marks()) {
        db::Query &q = Table(m.first) == Table::Pacientes ? pacientes : agenda;
        q.setParam(QStringLiteral("k"), m.second);
        q.execSql();
    }
    tr.commit();
    marks().clear();
}

} // namespace softlocks
