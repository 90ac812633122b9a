#include "core/shell/softlocks.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <QPair>
#include <QSet>

namespace softlocks {

namespace {

QString patientVariable(int key) { return QStringLiteral("SALVORA_PACIENTE_%1").arg(key); }

// Session variables outlive the transaction that set them: a short one of
// their own is enough, committed or not.
void setPatientVariable(db::Database &database, int key, const QVariant &value)
{
    if (key <= 0)
        return;
    db::Transaction tr(&database);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::firstValue(tr, QStringLiteral("select rdb$set_context('USER_SESSION', :n, :v) from rdb$database"),
                   {{QStringLiteral("n"), patientVariable(key)}, {QStringLiteral("v"), value}});
    tr.commit();
}

QSet<QPair<int, int>> &marks()
{
    static QSet<QPair<int, int>> m;
    return m;
}

} // namespace

void markPatient(db::Database &database, int key)
{
    setPatientVariable(database, key, QStringLiteral("S"));
    held(Table::Pacientes, key);
}

void unmarkPatient(db::Database &database, int key)
{
    setPatientVariable(database, key, QVariant());
    released(Table::Pacientes, key);
}

bool patientHeldElsewhere(db::Database &database, int key)
{
    if (key <= 0)
        return false;
    // A transaction of its own: the monitoring tables are read as they are
    // at its first look and stay so for its life.
    db::Transaction tr(&database);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    const QVariant n = db::firstValue(
        tr,
        QStringLiteral("select count(*) from mon$context_variables v join mon$attachments a "
                       "on a.mon$attachment_id = v.mon$attachment_id "
                       "where v.mon$variable_name = :n and v.mon$transaction_id is null "
                       "and v.mon$attachment_id <> current_connection"),
        {{QStringLiteral("n"), patientVariable(key)}});
    tr.commit();
    return n.toInt() > 0;
}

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
    // A patient's mark is the connection's own variable: cleared here, it
    // would end with the connection anyway.
    db::Query pacientes(&tr);
    pacientes.setSql(QStringLiteral("select rdb$set_context('USER_SESSION', :n, null) from rdb$database"));
    db::Query agenda(&tr);
    agenda.setSql(QStringLiteral("update agenda set ocupado = 'N' where cod_agenda = :k"));
    for (const QPair<int, int> &m : marks()) {
        if (Table(m.first) == Table::Pacientes) {
            pacientes.close();
            pacientes.setParam(QStringLiteral("n"), patientVariable(m.second));
            pacientes.open();
            pacientes.close();
        } else {
            agenda.setParam(QStringLiteral("k"), m.second);
            agenda.execSql();
        }
    }
    tr.commit();
    marks().clear();
}

} // namespace softlocks
