/*
 * Keeps this workstation's in-use marks in a process-wide set of (table, key) pairs, plus session
 * context variables on the database connection for patients and for this running copy's identity.
 * Patient and copy variables are written with rdb$set_context in short transactions of their own.
 * Other connections' marks are read from the engine's monitoring tables. releaseAll clears every
 * noted mark in one transaction and empties the set only after the commit. remarkAll rewrites the
 * copy variable and the patient variables on a new connection from the same set.
 */
#include "core/shell/softlocks.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/os/quietly.h"
#include <QPair>
#include <QUuid>
#include <QSet>

namespace softlocks {

namespace {

// One variable per patient key: key 42 gives SALVORA_PACIENTE_42.
QString patientVariable(int key) { return QStringLiteral("SALVORA_PACIENTE_%1").arg(key); }

const QString kCopyVariable = QStringLiteral("SALVORA_COPIA");

QString &identity()
{
    // Created once per process on first use, as 32 hex digits without braces or dashes
    // (QUuid::Id128); setCopyIdentity replaces it.
    static QString id = QUuid::createUuid().toString(QUuid::Id128);
    return id;
}

// Session variables outlive the transaction that set them: a short one of
// their own is enough, committed or not.
void setPatientVariable(db::Database &database, int key, const QVariant &value)
{
    // Keys of zero or below are ignored. A null QVariant value sets the variable to NULL, which
    // removes it; that is how unmarkPatient clears the mark.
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
    // Shared by every caller in the process. The table is stored as its enum's int, so Pacientes 7
    // and Agenda 7 are distinct entries.
    static QSet<QPair<int, int>> m;
    return m;
}

} // namespace

void markPatient(db::Database &database, int key)
{
    setPatientVariable(database, key, QStringLiteral("S"));
    // The database variable is set first; if that throws, the patient is not noted, so releaseAll
    // never tries to clear it.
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
    // Counts only session-scope variables (no transaction id) on connections other than this one,
    // so this workstation's own mark never counts.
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
    // Returns with nothing done when no marks are noted or the database is read-only; the noted
    // marks are kept.
    if (marks().isEmpty() || database.readOnly())
        return;
    db::Transaction tr(&database);
    // A patient's mark is the connection's own variable: cleared here, it
    // would end with the connection anyway.
    db::Query pacientes(&tr);
    pacientes.setSql(QStringLiteral("select rdb$set_context('USER_SESSION', :n, null) from rdb$database"));
    db::Query agenda(&tr);
    agenda.setSql(QStringLiteral("update agenda set ocupado = 'N' where cod_agenda = :k"));
    // Patient marks are cleared through a select reopened for each key; booking marks are reset by
    // a row update.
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
    // Cleared only after the commit: an exception before it leaves the set as it was.
    marks().clear();
}

QString copyIdentity() { return identity(); }

void setCopyIdentity(const QString &id) { identity() = id; }

void markCopy(db::Database &database)
{
    db::Transaction tr(&database);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::firstValue(tr, QStringLiteral("select rdb$set_context('USER_SESSION', :n, :v) from rdb$database"),
                   {{QStringLiteral("n"), kCopyVariable}, {QStringLiteral("v"), identity()}});
    tr.commit();
}

bool ensureCopyMark(db::Database &database)
{
    const auto marca = [&database] {
        db::Transaction tr(&database);
        tr.setReadOnly(true);
        const QVariant v = db::firstValue(tr, QStringLiteral("select rdb$get_context('USER_SESSION', :n) from rdb$database"),
                                          {{QStringLiteral("n"), kCopyVariable}});
        tr.commit();
        return v.toString();
    };
    // Reads the variable back on this connection; if it already matches, nothing is written.
    if (marca() == identity())
        return true;
    // A failed write comes back from quietly as false; the second read confirms that the write
    // took.
    if (!quietly("marking the connection as this copy's", [&database] { markCopy(database); }))
        return false;
    return marca() == identity();
}

QSet<QString> runningCopies(db::Database &database)
{
    db::Transaction tr(&database);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query q(&tr);
    q.setSql(QStringLiteral("select v.mon$variable_value from mon$context_variables v join mon$attachments a "
                            "on a.mon$attachment_id = v.mon$attachment_id "
                            "where v.mon$variable_name = :n and v.mon$transaction_id is null"));
    q.setParam(QStringLiteral("n"), kCopyVariable);
    q.open();
    QSet<QString> copias;
    // A set, so several connections of one copy give its identity once.
    for (; !q.eof(); q.next())
        copias.insert(q.field(0).asString());
    q.close();
    tr.commit();
    return copias;
}

void remarkAll(db::Database &database)
{
    markCopy(database);
    // Only patients are re-marked; booking rows stay as they were committed.
    for (const QPair<int, int> &m : marks())
        if (Table(m.first) == Table::Pacientes)
            setPatientVariable(database, m.second, QStringLiteral("S"));
}

} // namespace softlocks
