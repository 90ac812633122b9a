#pragma once
#include <QStringList>
#include <vector>

namespace Firebird { class ITransaction; }

namespace db {

class Database;
class Query;

// A Firebird transaction on one database. Many can be open at once on one
// connection. Committing or rolling back closes every query opened on it.
class Transaction
{
public:
    explicit Transaction(Database *db = nullptr);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void setDefaultDatabase(Database *db);
    Database *defaultDatabase() const { return m_db; }

    // Parameters by their usual names: "read_committed", "rec_version",
    // "no_rec_version", "nowait", "wait", "read", "write", "concurrency",
    // "consistency", and "lock_timeout=N": a "wait" transaction that meets a
    // row another one is writing waits at most N seconds for it to end.
    // Unknown names are refused.
    void setParams(const QStringList &params);
    QStringList params() const;
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Asked for read-only, or started on a read-only database.
    bool readOnly() const;

    void start();
    bool active() const { return m_handle != nullptr; }
    // On a database file that is no longer the one opened (see
    // Database::fileChanged) a commit is refused as a lost connection and
    // the transaction stays as it was.
    void commit();
    void rollback();
    // Commits what was done so far and keeps the transaction and its queries open.
    void commitRetaining();

    Firebird::ITransaction *handle() const { return m_handle; }

private:
    friend class Database;
    friend class Query;
    void attachQuery(Query *q);
    void detachQuery(Query *q);
    void closeQueries();
    void dropHandle();
    void checkFileBeforeCommit() const;

    Database *m_db = nullptr;
    Firebird::ITransaction *m_handle = nullptr;
    enum class Isolation { ReadCommitted, Concurrency, Consistency } m_isolation = Isolation::ReadCommitted;
    bool m_recVersion = true;
    bool m_wait = false;
    int m_lockTimeout = 0;  // seconds a "wait" transaction waits; 0: as long as it takes
    bool m_readOnly = false;
    std::vector<Query *> m_queries;
};

} // namespace db
