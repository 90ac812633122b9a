#pragma once
// The transaction moves every writer makes, written once: a savepoint that
// undoes itself unless released, a rollback whose own failure is logged
// instead of hiding the error on its way, and the writer of one row.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {

class Transaction;
class Query;

// Rolls `tr` back and swallows a failure of the rollback itself, logging it
// with `why`: used where an error is already on its way (or the work is being
// dropped) and a second failure, usually the same lost connection, must not
// replace it.
void rollbackQuietly(Transaction &tr, const char *why);

// SAVEPOINT on construction (starting the transaction when needed). The
// writes after it are kept by release() and undone by rollback(); a guard
// left with neither (an exception unwinding through it) rolls back to the
// savepoint, and when even that fails, the whole transaction, logged and
// swallowed. Once the transaction has been committed or rolled back the
// guard has nothing left to do.
class Savepoint
{
public:
    Savepoint(Transaction &tr, const QString &name);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    // RELEASE SAVEPOINT while the transaction is still the one it was made in.
    void release();
    // ROLLBACK TO SAVEPOINT; its failure reaches the caller (the transaction is
    // left as it is). The guard is done either way.
    void rollback();

private:
    bool sameTransaction() const;
    void execute(const QString &sql, const char *operation);

    Transaction &m_tr;
    QString m_name;
    const void *m_handle;  // the transaction's handle when made
    bool m_done = false;
};

// One unit of work on `tr`: runs `work`, then commits `tr` when `commit`.
// An error of either rolls `tr` back (quietly, see rollbackQuietly, and only
// when `commit`: otherwise the caller's larger unit decides) and goes on.
void commitOrRollback(Transaction &tr, bool commit, const char *why, const std::function<void()> &work);

using RowValues = QList<QPair<QString, QVariant>>;

// Writes one row through `q` (an INSERT ... RETURNING or an UPDATE): closes
// it, binds `values`, executes, and reads the key back from the returned
// field `keyField` (empty: nothing to read, returns 0), closes it again and
// commits its transaction when `commit`. On an error its transaction is
// rolled back (quietly) when `commit` was asked, and the error goes on.
int writeRow(Query &q, const RowValues &values, const QString &keyField, bool commit);

// One statement with its parameters on `tr`, nothing committed: the rows it
// changed.
int executeStatement(Transaction &tr, const QString &sql, const RowValues &params);
// The first column of the first row a query gives; null when it gives none.
QVariant firstValue(Transaction &tr, const QString &sql, const RowValues &params);

} // namespace db
