/*
 * Exercises the unit-of-work helpers against a scratch database with a table T: savepoints that
 * keep or undo later writes, a quiet rollback that logs instead of throwing, writeRow returning a
 * generated key, commitOrRollback, and the query name and operation that DbError carries. Small
 * helpers count, clear and insert rows of T. Each clear runs in its own committed transaction, so
 * every loop case starts empty. WarningLog captures Qt warnings only while it lives, so a test
 * installs it just before the step whose warnings it counts.
 */
#include "dbfixture.h"
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"
#include <QStringList>
#include <stdexcept>

using db::DbError;

namespace {

// The warnings written while one is alive.
struct WarningLog
{
    // Clears the shared list before installing the handler, so each log starts empty. The handler
    // is a captureless lambda because qInstallMessageHandler takes a plain function pointer, which
    // is why the lines live in a function-local static and not in a member.
    WarningLog()
    {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtWarningMsg)
                lines() << m;
        });
    }
    // Puts back the handler that was installed before, so normal message output resumes once the
    // log goes out of scope.
    ~WarningLog() { qInstallMessageHandler(previous); }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous;
};

// Counts in a transaction separate from the caller's, so the tests end their own unit before
// calling it; that transaction is left to its destructor.
int countNames(db::Database &database)
{
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select count(*) from T"));
    q.open();
    return q.field(0).asInteger();
}

// Deletes every row of T and commits at once, so each case of a loop starts from zero rows.
void clearNames(db::Database &database)
{
    db::Transaction clear(&database);
    database.executeImmediate(QStringLiteral("delete from T"), &clear);
    clear.commit();
}

// Writes one row through the parameter :n inside the caller's transaction and leaves committing or
// rolling back to the caller.
void insertName(db::Transaction &tr, const char *name)
{
    db::Query q(&tr);
    q.setSql(QStringLiteral("insert into T (NOME) values (:n)"));
    q.setParam(QStringLiteral("n"), QString::fromLatin1(name));
    q.execSql();
}

} // namespace

TEST_F(ScratchDb, SavepointKeepsOrUndoesOnlyTheWritesAfterIt)
{
    // CommitThenRelease releases only after the whole transaction has committed; its expected 2
    // rows mean the release must leave both writes in place.
    enum class End { Release, Rollback, Unwind, CommitThenRelease };
    struct Case
    {
        const char *name;
        End end;
        int rowsAfter;  // "before" is always kept; "after" only when released or committed
    };
    const Case cases[] = {
        {"released", End::Release, 2},
        {"rolled back", End::Rollback, 1},
        {"an exception unwinds through it", End::Unwind, 1},
        {"the transaction was committed first", End::CommitThenRelease, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearNames(database);
        db::Transaction tr(&database);
        insertName(tr, "before");
        try {
            db::Savepoint sp(tr, QStringLiteral("TESTE"));
            insertName(tr, "after");
            switch (c.end) {
            case End::Release: sp.release(); break;
            case End::Rollback: sp.rollback(); break;
            // Throwing leaves the try block, so the savepoint is destroyed without release or
            // rollback. The expected count of 1 means its destruction undoes the "after" row.
            case End::Unwind: throw std::runtime_error("the unit of work failed");
            case End::CommitThenRelease:
                tr.commit();
                sp.release();
                break;
            }
        } catch (const std::runtime_error &) {
            EXPECT_EQ(c.end, End::Unwind);
        }
        // Commits what is left unless the transaction has already ended, as in CommitThenRelease,
        // so the kept rows are visible to countNames.
        if (tr.active())
            tr.commit();
        EXPECT_EQ(countNames(database), c.rowsAfter);
    }
}

TEST_F(ScratchDb, RollbackQuietlyRollsBackWithoutAWord)
{
    WarningLog log;
    db::Transaction tr(&database);
    insertName(tr, "dropped");
    // With a working connection, rollbackQuietly must end the transaction and write no warning;
    // the label "test" would only appear in such a warning.
    db::rollbackQuietly(tr, "test");
    EXPECT_FALSE(tr.active());
    EXPECT_EQ(countNames(database), 0);
    EXPECT_TRUE(WarningLog::lines().isEmpty()) << WarningLog::lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ScratchDb, RollbackQuietlyLogsAndSwallowsAFailedRollback)
{
    db::Transaction tr(&database);
    insertName(tr, "dropped");
    // The server's id for this connection, read before it is ended, so the other connection can
    // end exactly this attachment.
    int attachment = 0;
    {
        db::Query id(&tr);
        id.setSql(QStringLiteral("select current_connection from rdb$database"));
        id.open();
        attachment = id.field(0).asInteger();
    }
    // A second workstation ends this connection: the rollback then fails.
    db::Database other;
    other.setDatabaseName(path);
    other.setPassword(QStringLiteral("x"));
    other.open();
    {
        db::Transaction kill(&other);
        db::Query q(&kill);
        // On this engine, deleting the attachment's row from mon$attachments ends that connection,
        // and committing the kill transaction applies it.
        q.setSql(QStringLiteral("delete from mon$attachments where mon$attachment_id = :a"));
        q.setParam(QStringLiteral("a"), attachment);
        q.execSql();
        kill.commit();
    }
    {
        // Without the guard below this very rollback fails.
        db::Transaction probe(&database);
        // Starting any transaction on the ended connection throws, which confirms the connection
        // is gone before the quiet rollback is tried.
        EXPECT_THROW(probe.start(), DbError);
    }
    // Installed only now, so nothing logged by the kill or the probe is counted; exactly one line
    // must come from rollbackQuietly.
    WarningLog log;
    EXPECT_NO_THROW(db::rollbackQuietly(tr, "the write failed"));
    EXPECT_FALSE(tr.active());
    ASSERT_EQ(WarningLog::lines().size(), 1);
    // The expected line is the label, then a fixed phrase, then the engine's message, which is not
    // compared.
    EXPECT_TRUE(WarningLog::lines().first().startsWith(QStringLiteral("the write failed: the rollback failed too: ")))
        << WarningLog::lines().first().toStdString();
}

// writeRow binds the named values, runs the statement, reads the returned ID column and, when the
// last argument is true, commits; the inactive tr afterwards shows the commit. The same query
// object serves both calls.
TEST_F(ScratchDb, WriteRowReturnsTheKeyAndCommits)
{
    db::Transaction tr(&database);
    db::Query ins(&tr);
    ins.setName(QStringLiteral("Qy_Ins"));
    ins.setSql(QStringLiteral("insert into T (NOME) values (:NOME) returning ID"));
    const int first = db::writeRow(ins, {{QStringLiteral("NOME"), QStringLiteral("ANA")}}, QStringLiteral("ID"), true);
    const int second = db::writeRow(ins, {{QStringLiteral("NOME"), QStringLiteral("BIA")}}, QStringLiteral("ID"), true);
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(tr.active());

    // A new transaction is needed to read, because writeRow's commit ended tr.
    db::Transaction le(&database);
    db::Query q(&le);
    q.setSql(QStringLiteral("select NOME from T where ID = :id"));
    q.setParam(QStringLiteral("id"), second);
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("BIA"));
}

TEST_F(ScratchDb, WriteRowRollsBackItsTransactionOnFailureAndNamesTheQuery)
{
    db::Transaction tr(&database);
    insertName(tr, "pending");  // the unit of work the failed write belongs to
    db::Query ins(&tr);
    ins.setName(QStringLiteral("Qy_Ins"));
    ins.setSql(QStringLiteral("insert into T (ID, NOME) values (:ID, :NOME) returning ID"));
    // With false this row is written but not committed, so it stays in tr beside "pending".
    db::writeRow(ins, {{QStringLiteral("ID"), 500}, {QStringLiteral("NOME"), QStringLiteral("A")}}, QStringLiteral("ID"), false);
    try {
        // ID 500 again violates the key. writeRow must roll back the whole transaction, taking
        // "pending" and the first row 500 with it, hence the count of 0 below.
        db::writeRow(ins, {{QStringLiteral("ID"), 500}, {QStringLiteral("NOME"), QStringLiteral("B")}}, QStringLiteral("ID"), true);
        ADD_FAILURE() << "a duplicate key was written";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.logText().toStdString();
        // where() is the query's name and the failing operation joined by a dot.
        EXPECT_EQ(e.where(), QStringLiteral("Qy_Ins.execSql"));
    }
    EXPECT_FALSE(tr.active());
    EXPECT_EQ(countNames(database), 0);
}

// All cases share one named query. Each expects where() to name the query and the operation,
// message() to leave the query name out, and logText() to be where() followed by ": ".
TEST_F(ScratchDb, ErrorsNameTheQueryAndOperationBesideAnUnchangedText)
{
    insertNames({"ANA"});
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setName(QStringLiteral("Qy_Lista"));
    struct Case
    {
        const char *name;
        std::function<void()> act;
        QString where;
        QString message;  // empty: the engine's text, not compared
    };
    const Case cases[] = {
        {"engine error of an open",
         [&] {
             q.setSql(QStringLiteral("select NOPE from T"));
             q.open();
         },
         QStringLiteral("Qy_Lista.open"), {}},
        {"field not found",
         [&] {
             q.setSql(QStringLiteral("select NOME from T"));
             q.open();
             q.field(QStringLiteral("NOPE"));
         },
         QStringLiteral("Qy_Lista.field"), QStringLiteral("Campo não encontrado: NOPE")},
        {"value that is no number",
         [&] {
             q.setSql(QStringLiteral("select NOME from T"));
             q.open();
             // A conversion failure names the field between the query and the operation, and
             // asInteger reports itself as asLargeInt.
             q.field(QStringLiteral("NOME")).asInteger();
         },
         QStringLiteral("Qy_Lista.NOME.asLargeInt"), QStringLiteral("'ANA' não é um valor inteiro válido")},
        {"unknown parameter",
         [&] {
             q.setSql(QStringLiteral("select NOME from T"));
             // setParam with a name the statement has no parameter for fails at once, with no
             // open.
             q.setParam(QStringLiteral("x"), 1);
         },
         QStringLiteral("Qy_Lista.setParam"), QStringLiteral("Parâmetro não encontrado: x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.where(), c.where);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(e.message(), c.message);
            }
            EXPECT_FALSE(e.message().contains(QStringLiteral("Qy_Lista")));
            EXPECT_TRUE(e.logText().startsWith(c.where + QStringLiteral(": ")));
        }
    }
}

// Without setName, the query is identified as Query(...) around its SQL text.
TEST_F(ScratchDb, AnUnnamedQueryIsKnownByItsStatement)
{
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select NOPE from T"));
    try {
        q.open();
        ADD_FAILURE() << "no error";
    } catch (const DbError &e) {
        EXPECT_EQ(e.where(), QStringLiteral("Query(select NOPE from T).open"));
    }
}

// The cases show what commitOrRollback does. With commit true it commits on success, or on an
// exception rolls back and rethrows. With commit false it rethrows and leaves tr active with its
// writes for the caller.
TEST_F(ScratchDb, CommitOrRollbackLeavesAnUncommittedUnitToItsCaller)
{
    struct Case
    {
        const char *name;
        bool commit;
        bool fails;
        bool activeAfter;
        int rowsAfter;  // after the caller commits what is left
    };
    const Case cases[] = {
        {"committed", true, false, false, 1},
        {"failed and rolled back", true, true, false, 0},
        {"not to be committed: the caller keeps the failed unit", false, true, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearNames(database);
        db::Transaction tr(&database);
        bool threw = false;
        try {
            db::commitOrRollback(tr, c.commit, "test", [&] {
                insertName(tr, "row");
                if (c.fails)
                    throw std::runtime_error("the unit failed");
            });
        } catch (const std::runtime_error &) {
            threw = true;
        }
        EXPECT_EQ(threw, c.fails);
        EXPECT_EQ(tr.active(), c.activeAfter);
        // Committing whatever is still active lets the third case count its row, proving the
        // failed unit's write was kept, not rolled back.
        if (tr.active())
            tr.commit();
        EXPECT_EQ(countNames(database), c.rowsAfter);
    }
}
