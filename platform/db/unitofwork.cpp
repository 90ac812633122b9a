/*
 * Helpers for units of work on a Transaction. Savepoint remembers the transaction's handle when
 * made and acts on its savepoint only while that same handle is still active, so a guard outliving
 * a commit or rollback does nothing. commitOrRollback and writeRow run their work, commit when
 * asked, and on any failure roll back through rollbackQuietly so the first error is the one that
 * reaches the caller. executeStatement and firstValue bind parameters on a Query local to the call
 * and commit nothing.
 */
#include "platform/db/unitofwork.h"
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include <QtGlobal>

namespace db {

void rollbackQuietly(Transaction &tr, const char *why)
{
    try {
        tr.rollback();
    } catch (const DbError &e) {
        // Only the log sees this second failure; the caller goes on with the error it already had.
        qWarning("%s: the rollback failed too: %s", why, qPrintable(e.logText()));
    } catch (const std::exception &e) {
        qWarning("%s: the rollback failed too: %s", why, e.what());
    }
}

Savepoint::Savepoint(Transaction &tr, const QString &name) : m_tr(tr), m_name(name), m_handle(nullptr)
{
    // Starting first gives a handle to remember; an already active transaction keeps and gives its
    // current handle.
    tr.start();
    m_handle = tr.handle();
    execute(QStringLiteral("savepoint ") + m_name, "savepoint");
}

Savepoint::~Savepoint()
{
    // After release or rollback, or once the transaction was ended or restarted, this guard has no
    // savepoint left to undo.
    if (m_done || !sameTransaction())
        return;
    try {
        execute(QStringLiteral("rollback to savepoint ") + m_name, "rollback");
    } catch (const std::exception &e) {
        // Half a unit of work must not stay behind to be committed later.
        const QByteArray why = QStringLiteral("savepoint %1 not restored (%2)")
                                   .arg(m_name, QString::fromLocal8Bit(e.what()))
                                   .toLocal8Bit();
        rollbackQuietly(m_tr, why.constData());
    }
}

// Comparing handles tells a restarted transaction from the one the savepoint was made in.
bool Savepoint::sameTransaction() const { return m_tr.active() && m_tr.handle() == m_handle; }

void Savepoint::execute(const QString &sql, const char *operation)
{
    try {
        Database *db = m_tr.defaultDatabase();
        if (!db)
            throw DbError(QStringLiteral("Transação sem banco de dados."));
        db->executeImmediate(sql, &m_tr);
    } catch (DbError &e) {
        // The error is tagged with savepoint and step, e.g. "Savepoint s1.release", and rethrown
        // as the same object.
        e.setWhere(QStringLiteral("Savepoint %1.%2").arg(m_name, QString::fromLatin1(operation)));
        throw;
    }
}

void Savepoint::release()
{
    if (m_done)
        return;
    // Marked done before the statement runs, so a failed release is not followed by a rollback
    // from the destructor.
    m_done = true;
    if (sameTransaction())
        execute(QStringLiteral("release savepoint ") + m_name + QStringLiteral(" only"), "release");
}

void Savepoint::rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (sameTransaction())
        execute(QStringLiteral("rollback to savepoint ") + m_name, "rollback");
}

void commitOrRollback(Transaction &tr, bool commit, const char *why, const std::function<void()> &work)
{
    try {
        work();
        if (commit)
            tr.commit();
    } catch (...) {
        // Whatever failed, the unit is not to be committed later by accident.
        if (commit)
            rollbackQuietly(tr, why);
        throw;
    }
}

int writeRow(Query &q, const RowValues &values, const QString &keyField, bool commit)
{
    Transaction *tr = q.transaction();
    const QByteArray why = (q.name() + QStringLiteral(": the row was not written")).toLocal8Bit();
    int key = 0;
    auto write = [&] {
        // Closing first discards any result left open by an earlier use before new values are
        // bound.
        q.close();
        for (const auto &v : values)
            q.setParam(v.first, v.second);
        q.execSql();
        // The key is read while the RETURNING result is still open, before the second close.
        if (!keyField.isEmpty())
            key = q.field(keyField).asInteger();
        q.close();
    };
    if (tr)
        commitOrRollback(*tr, commit, why.constData(), write);
    else
        write();
    return key;
}

namespace {

void prepareWith(Query &q, const QString &sql, const RowValues &params)
{
    q.setSql(sql);
    for (const auto &p : params)
        q.setParam(p.first, p.second);
}

} // namespace

int executeStatement(Transaction &tr, const QString &sql, const RowValues &params)
{
    Query q(&tr);
    prepareWith(q, sql, params);
    q.execSql();
    return q.rowsAffected();
}

QVariant firstValue(Transaction &tr, const QString &sql, const RowValues &params)
{
    Query q(&tr);
    prepareWith(q, sql, params);
    q.open();
    return q.isEmpty() ? QVariant() : q.field(0).value();
}

} // namespace db
