/*
 * Wraps one Firebird transaction: its parameters, its handle and the queries opened on it.
 * Parameters given to setParams become a transaction parameter block only when start runs, which
 * opens the database first if it is not connected. The list kept through attachQuery and
 * detachQuery lets commit, rollback and the destructor close those queries first. Before a commit
 * that may write, the database file is checked and the database's guard from setCommitGuard is
 * called, and either may refuse the commit while the handle and queries stay as they were.
 */
#include "platform/db/transaction.h"
#include "platform/db/commitguard.h"
#include <map>
#include "platform/db/database.h"
#include "platform/db/fbapi.h"
#include "platform/db/query.h"
#include <algorithm>
#include <iberror.h>

using namespace Firebird;

namespace db {

Transaction::Transaction(Database *db) { setDefaultDatabase(db); }

Transaction::~Transaction()
{
    // A copy is walked, so the loop holds even if closing a query changes m_queries.
    for (Query *q : std::vector<Query *>(m_queries))
        q->close();
    if (m_handle) {
        try {
            rollback();
        } catch (...) {
            // A rollback that throws a DbError has already cleared m_handle and released its
            // handle; dropHandle then drops the queries' handles, since nothing may leave a
            // destructor.
            dropHandle();
        }
    }
    // The queries outlive this transaction: they keep neither it nor the
    // database it ran on.
    for (Query *q : m_queries) {
        q->detachDatabase();
        q->m_tr = nullptr;
    }
    if (m_db)
        m_db->detachTransaction(this);
}

void Transaction::setDefaultDatabase(Database *db)
{
    // Giving a started transaction its own database again is a no-op, not an error.
    if (db == m_db)
        return;
    if (m_handle)
        throw DbError(QStringLiteral("Não é possível trocar o banco de dados de uma transação ativa."));
    for (Query *q : m_queries)
        q->detachDatabase();
    if (m_db)
        m_db->detachTransaction(this);
    m_db = db;
    if (m_db)
        m_db->attachTransaction(this);
}

void Transaction::setParams(const QStringList &params)
{
    // Names are trimmed and lowered, and later names override earlier ones. "lock_timeout=10" sets
    // 10 seconds (mid(13) skips "lock_timeout="); a zero, negative or non-numeric timeout fails
    // that test and ends at the unknown-name error.
    for (const QString &raw : params) {
        const QString p = raw.trimmed().toLower();
        if (p == QLatin1String("read_committed"))
            m_isolation = Isolation::ReadCommitted;
        else if (p == QLatin1String("concurrency"))
            m_isolation = Isolation::Concurrency;
        else if (p == QLatin1String("consistency"))
            m_isolation = Isolation::Consistency;
        else if (p == QLatin1String("rec_version"))
            m_recVersion = true;
        else if (p == QLatin1String("no_rec_version"))
            m_recVersion = false;
        else if (p == QLatin1String("nowait"))
            m_wait = false;
        else if (p == QLatin1String("wait"))
            m_wait = true;
        else if (p.startsWith(QLatin1String("lock_timeout=")) && p.mid(13).toInt() > 0)
            m_lockTimeout = p.mid(13).toInt();
        else if (p == QLatin1String("read"))
            m_readOnly = true;
        else if (p == QLatin1String("write"))
            m_readOnly = false;
        else if (!p.isEmpty())
            throw DbError(QStringLiteral("Parâmetro de transação desconhecido: %1").arg(raw));
    }
}

QStringList Transaction::params() const
{
    QStringList out;
    // rec_version is listed only with read_committed, as in start; the defaults give
    // read_committed, rec_version, nowait, write.
    switch (m_isolation) {
    case Isolation::ReadCommitted:
        out << QStringLiteral("read_committed") << (m_recVersion ? QStringLiteral("rec_version") : QStringLiteral("no_rec_version"));
        break;
    case Isolation::Concurrency: out << QStringLiteral("concurrency"); break;
    case Isolation::Consistency: out << QStringLiteral("consistency"); break;
    }
    out << (m_wait ? QStringLiteral("wait") : QStringLiteral("nowait"));
    if (m_wait && m_lockTimeout > 0)
        out << QStringLiteral("lock_timeout=%1").arg(m_lockTimeout);
    out << (m_readOnly ? QStringLiteral("read") : QStringLiteral("write"));
    return out;
}

// A database opened read-only makes this transaction read-only whatever setReadOnly said.
bool Transaction::readOnly() const { return m_readOnly || (m_db && m_db->readOnly()); }

void Transaction::start()
{
    if (m_handle)
        return;
    if (!m_db)
        throw DbError(QStringLiteral("Transação sem banco de dados."));
    if (!m_db->connected())
        m_db->open();
    m_handle = fb::call([&](ThrowStatusWrapper &st) {
        IXpbBuilder *tpb = fb::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
        // The builder is disposed on every exit from the lambda, including an error thrown through
        // st.
        struct Guard { IXpbBuilder *p; ~Guard() { p->dispose(); } } guard{tpb};
        tpb->insertTag(&st, readOnly() ? isc_tpb_read : isc_tpb_write);
        switch (m_isolation) {
        case Isolation::ReadCommitted:
            tpb->insertTag(&st, isc_tpb_read_committed);
            tpb->insertTag(&st, m_recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
            break;
        case Isolation::Concurrency: tpb->insertTag(&st, isc_tpb_concurrency); break;
        case Isolation::Consistency: tpb->insertTag(&st, isc_tpb_consistency); break;
        }
        tpb->insertTag(&st, m_wait ? isc_tpb_wait : isc_tpb_nowait);
        if (m_wait && m_lockTimeout > 0)
            tpb->insertInt(&st, isc_tpb_lock_timeout, m_lockTimeout);
        return m_db->attachment()->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    });
}

void Transaction::checkFileBeforeCommit() const
{
    // An embedded engine goes on writing into the file it opened even once
    // another file has taken its name (a copy moved over it, a restore) or
    // the name is gone: such a commit would be reported as saved while
    // nobody ever sees it. It is a lost connection instead, before anything
    // is committed.
    if (m_handle && !readOnly() && m_db && m_db->fileChanged())
        throw DbError(QStringLiteral("O arquivo do banco de dados foi substituído ou removido."),
                      {isc_lost_db_connection});
}

namespace {

std::map<const Database *, std::function<void(Transaction &)>> &commitGuards()
{
    static std::map<const Database *, std::function<void(Transaction &)>> guards;
    return guards;
}

} // namespace

void setCommitGuard(const Database *database, std::function<void(Transaction &)> guard)
{
    if (guard)
        commitGuards()[database] = std::move(guard);
    else
        commitGuards().erase(database);
}

// The owner's check before a commit that may write (see commitguard.h).
static void checkGuardBeforeCommit(Transaction &tr, bool hasHandle)
{
    if (!hasHandle || tr.readOnly() || !tr.defaultDatabase())
        return;
    const auto it = commitGuards().find(tr.defaultDatabase());
    if (it != commitGuards().end()) {
        // A copy, so that erasing the map entry while the guard runs does not destroy the function
        // being called.
        const auto guard = it->second;  // the guard may remove itself
        guard(tr);
    }
}

void Transaction::commit()
{
    // Both checks run before the queries are closed, so a refused commit leaves the transaction
    // and its open queries untouched; on an inactive transaction commit just closes the queries.
    checkFileBeforeCommit();
    checkGuardBeforeCommit(*this, m_handle != nullptr);
    closeQueries();
    if (!m_handle)
        return;
    fb::call([&](ThrowStatusWrapper &st) { m_handle->commit(&st); });
    // Cleared only once the engine accepted the commit; when it throws, the transaction is still
    // active.
    m_handle = nullptr;
}

void Transaction::rollback()
{
    closeQueries();
    if (!m_handle)
        return;
    ITransaction *h = m_handle;
    // Cleared before the call, so even a failed rollback leaves the transaction inactive and a
    // second rollback does nothing.
    m_handle = nullptr;
    try {
        fb::call([&](ThrowStatusWrapper &st) { h->rollback(&st); });
    } catch (const DbError &) {
        // A rollback that fails leaves nothing to keep: the server drops the
        // transaction with the lost connection.
        h->release();
        throw;
    }
}

void Transaction::commitRetaining()
{
    checkFileBeforeCommit();
    checkGuardBeforeCommit(*this, m_handle != nullptr);
    // Unlike commit, the queries stay open and the handle stays usable.
    if (!m_handle)
        return;
    fb::call([&](ThrowStatusWrapper &st) { m_handle->commitRetaining(&st); });
}

void Transaction::attachQuery(Query *q)
{
    // Attaching a query twice keeps one entry, so one detachQuery removes it.
    if (std::find(m_queries.begin(), m_queries.end(), q) == m_queries.end())
        m_queries.push_back(q);
}

void Transaction::detachQuery(Query *q)
{
    m_queries.erase(std::remove(m_queries.begin(), m_queries.end(), q), m_queries.end());
}

void Transaction::closeQueries()
{
    for (Query *q : std::vector<Query *>(m_queries))
        q->close();
}

// Lets go of the handle and the queries' handles without asking the engine to end the transaction.
void Transaction::dropHandle()
{
    for (Query *q : std::vector<Query *>(m_queries))
        q->dropHandles();
    if (m_handle) {
        m_handle->release();
        m_handle = nullptr;
    }
}

} // namespace db
