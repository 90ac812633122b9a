#include "dbfixture.h"
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"
#include <QStringList>
#include <stdexcept>

using db::DbError;

namespace {

// The warnings written while one is alive.
struct WarningLog
{
    WarningLog()
    {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtWarningMsg)
                lines() << m;
        });
    }
    ~WarningLog() { qInstallMessageHandler(previous); }
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous;
};

int countNames(db::Database &database)
{
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select count(*) from T"));
    q.open();
    return q.field(0).asInteger();
}

void clearNames(db::Database &database)
{
    db::Transaction clear(&database);
    database.executeImmediate(QStringLiteral("delete from T"), &clear);
    clear.commit();
}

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
            case End::Unwind: throw std::runtime_error("the unit of work failed");
            case End::CommitThenRelease:
                tr.commit();
                sp.release();
                break;
            }
        } catch (const std::runtime_error &) {
            EXPECT_EQ(c.end, End::Unwind);
        }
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
    db::rollbackQuietly(tr, "test");
    EXPECT_FALSE(tr.active());
    EXPECT_EQ(countNames(database), 0);
    EXPECT_TRUE(WarningLog::lines().isEmpty()) << WarningLog::lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ScratchDb, RollbackQuietlyLogsAndSwallowsAFailedRollback)
{
    db::Transaction tr(&database);
    insertName(tr, "dropped");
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
        q.setSql(QStringLiteral("delete from mon$attachments where mon$attachment_id = :a"));
        q.setParam(QStringLiteral("a"), attachment);
        q.execSql();
        kill.commit();
    }
    {
        // Without the guard below this very rollback fails.
        db::Transaction probe(&database);
        EXPECT_THROW(probe.start(), DbError);
    }
    WarningLog log;
    EXPECT_NO_THROW(db::rollbackQuietly(tr, "the write failed"));
    EXPECT_FALSE(tr.active());
    ASSERT_EQ(WarningLog::lines().size(), 1);
    EXPECT_TRUE(WarningLog::lines().first().startsWith(QStringLiteral("the write failed: the rollback failed too: ")))
        << WarningLog::lines().first().toStdString();
}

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
    db::writeRow(ins, {{QStringLiteral("ID"), 500}, {QStringLiteral("NOME"), QStringLiteral("A")}}, QStringLiteral("ID"), false);
    try {
        db::writeRow(ins, {{QStringLiteral("ID"), 500}, {QStringLiteral("NOME"), QStringLiteral("B")}}, QStringLiteral("ID"), true);
        ADD_FAILURE() << "a duplicate key was written";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.logText().toStdString();
        EXPECT_EQ(e.where(), QStringLiteral("Qy_Ins.execSql"));
    }
    EXPECT_FALSE(tr.active());
    EXPECT_EQ(countNames(database), 0);
}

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
             q.field(QStringLiteral("NOME")).asInteger();
         },
         QStringLiteral("Qy_Lista.NOME.asLargeInt"), QStringLiteral("'ANA' não é um valor inteiro válido")},
        {"unknown parameter",
         [&] {
             q.setSql(QStringLiteral("select NOME from T"));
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
        if (tr.active())
            tr.commit();
        EXPECT_EQ(countNames(database), c.rowsAfter);
    }
}

namespace {

struct Loaded
{
    QString nome;
    double valor;
    QString memo;
};

int insertLoaded(db::Database &database, const Loaded &l)
{
    db::Transaction tr(&database);
    const int id = db::firstValue(tr,
                                  QStringLiteral("insert into T (NOME, VALOR, MEMO) values (:n, :v, :m) returning ID"),
                                  {{QStringLiteral("n"), l.nome}, {QStringLiteral("v"), l.valor}, {QStringLiteral("m"), l.memo}})
                       .toInt();
    tr.commit();
    return id;
}

QVariantList rowOf(db::Database &database, int id)
{
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select NOME, VALOR, MEMO from T where ID = :id"));
    q.setParam(QStringLiteral("id"), id);
    q.open();
    if (q.isEmpty())
        return {};
    return {q.field(QStringLiteral("NOME")).asString(), q.field(QStringLiteral("VALOR")).asFloat(),
            q.field(QStringLiteral("MEMO")).asString()};
}

} // namespace

// A form loaded a row; another workstation wrote to it before the form's
// save. The save writes what the form changed unless that very column moved.
TEST_F(ScratchDb, ConditionalUpdateKeepsAnotherWorkstationsChange)
{
    const Loaded loaded{QStringLiteral("MARIA"), 10.0, QStringLiteral("nota")};
    struct Case
    {
        const char *name;
        QString elsewhere;  // the statement the other workstation committed, or none
        QList<db::LoadedColumn> form;
        db::RowWrite expected;
        QVariantList row;
    };
    const Case cases[] = {
        {"nothing typed writes nothing", QStringLiteral("update T set NOME = 'MARIA SILVA'"),
         {{QStringLiteral("NOME"), loaded.nome, loaded.nome}, {QStringLiteral("VALOR"), 10, 10.0},
          {QStringLiteral("MEMO"), loaded.memo, loaded.memo}},
         db::RowWrite::NothingChanged, {QStringLiteral("MARIA SILVA"), 10.0, QStringLiteral("nota")}},
        {"another column changed elsewhere: both kept", QStringLiteral("update T set NOME = 'MARIA SILVA'"),
         {{QStringLiteral("NOME"), loaded.nome, loaded.nome}, {QStringLiteral("VALOR"), 10.0, 12.5}},
         db::RowWrite::Written, {QStringLiteral("MARIA SILVA"), 12.5, QStringLiteral("nota")}},
        {"the same column changed elsewhere: refused", QStringLiteral("update T set NOME = 'MARIA SILVA'"),
         {{QStringLiteral("NOME"), loaded.nome, QStringLiteral("MARIA S.")}, {QStringLiteral("VALOR"), 10.0, 12.5}},
         db::RowWrite::ChangedElsewhere, {QStringLiteral("MARIA SILVA"), 10.0, QStringLiteral("nota")}},
        {"a long text changed at both: refused", QStringLiteral("update T set MEMO = 'nota de B'"),
         {{QStringLiteral("MEMO"), loaded.memo, QStringLiteral("nota de A")}},
         db::RowWrite::ChangedElsewhere, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nota de B")}},
        {"a long text changed here only", QString(),
         {{QStringLiteral("MEMO"), loaded.memo, QStringLiteral("nota de A")}},
         db::RowWrite::Written, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nota de A")}},
        {"an empty text stored as null still matches", QStringLiteral("update T set MEMO = null"),
         {{QStringLiteral("MEMO"), QString(""), QStringLiteral("nova")}},
         db::RowWrite::Written, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nova")}},
        {"the row deleted elsewhere", QStringLiteral("delete from T"),
         {{QStringLiteral("NOME"), loaded.nome, QStringLiteral("ANA")}},
         db::RowWrite::Deleted, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clearNames(database);
        const int id = insertLoaded(database, loaded);
        if (!c.elsewhere.isEmpty()) {
            db::Database other;
            other.setDatabaseName(path);
            other.setPassword(QStringLiteral("x"));
            other.open();
            db::Transaction tr(&other);
            other.executeImmediate(c.elsewhere + QStringLiteral(" where ID = %1").arg(id), &tr);
            tr.commit();
        }
        db::Transaction save(&database);
        EXPECT_EQ(db::updateChangedColumns(save, QStringLiteral("T"), {{QStringLiteral("ID"), id}}, c.form), c.expected);
        save.commit();
        EXPECT_EQ(rowOf(database, id), c.row);
    }
}

TEST_F(ScratchDb, ConditionalUpdateTakesNamesFromCodeOnly)
{
    db::Transaction tr(&database);
    EXPECT_THROW(db::updateChangedColumns(tr, QStringLiteral("T; drop table T"), {{QStringLiteral("ID"), 1}},
                                          {{QStringLiteral("NOME"), QString(), QStringLiteral("x")}}),
                 std::invalid_argument);
    EXPECT_THROW(db::updateChangedColumns(tr, QStringLiteral("T"), {{QStringLiteral("ID"), 1}},
                                          {{QStringLiteral("NOME = 'x' --"), QString(), QStringLiteral("x")}}),
                 std::invalid_argument);
}

namespace {

void commitElsewhere(const QString &path, const QString &sql)
{
    db::Database other;
    other.setDatabaseName(path);
    other.setPassword(QStringLiteral("x"));
    other.open();
    db::Transaction tr(&other);
    other.executeImmediate(sql, &tr);
    tr.commit();
}

db::RowWrite writeAndCommit(db::Database &database, db::LoadedRow &row, db::LoadedRow::Intent intent)
{
    db::Transaction tr(&database);
    const db::RowWrite w = row.write(tr, intent);
    tr.commit();
    if (w == db::RowWrite::Written)
        row.written(intent);
    return w;
}

} // namespace

// A refused write holds: after the refresh, the column both changed stays in
// conflict and no automatic write sends it, while the rest of the row is
// still written; only the user's deliberate write puts his value over the
// other's, or he takes the stored one.
TEST_F(ScratchDb, ARefusedColumnStaysRefusedUntilTheUserDecides)
{
    using Intent = db::LoadedRow::Intent;
    for (const bool takesTheOther : {false, true}) {
        SCOPED_TRACE(takesTheOther ? "takes the stored value" : "saves his own on purpose");
        clearNames(database);
        const int id = insertLoaded(database, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nota")});
        db::LoadedRow row(QStringLiteral("T"), {{QStringLiteral("ID"), id}});
        {
            db::Transaction tr(&database);
            db::Query q(&tr);
            q.setSql(QStringLiteral("select NOME, VALOR, MEMO from T where ID = :id"));
            q.setParam(QStringLiteral("id"), id);
            q.open();
            row.loadFrom(q);
        }
        commitElsewhere(path, QStringLiteral("update T set NOME = 'MARIA SILVA', MEMO = 'de B' where ID = %1").arg(id));
        row.setCurrent(QStringLiteral("NOME"), QStringLiteral("MARIA S."));
        ASSERT_EQ(writeAndCommit(database, row, Intent::Automatic), db::RowWrite::ChangedElsewhere);

        db::Transaction read(&database);
        const db::LoadedRow::Refresh r = row.refresh(read);
        read.commit();
        EXPECT_FALSE(r.deleted);
        EXPECT_EQ(r.conflicts, QStringList{QStringLiteral("NOME")});
        EXPECT_EQ(r.taken, QStringList{QStringLiteral("MEMO")});
        EXPECT_EQ(row.storedElsewhere(QStringLiteral("NOME")).toString(), QStringLiteral("MARIA SILVA"));
        EXPECT_EQ(row.current(QStringLiteral("NOME")).toString(), QStringLiteral("MARIA S."));

        // Timed saves go on writing what is not in conflict, never the conflict.
        row.setCurrent(QStringLiteral("VALOR"), 12.5);
        for (int tick = 0; tick < 3; ++tick)
            writeAndCommit(database, row, Intent::Automatic);
        EXPECT_EQ(rowOf(database, id), (QVariantList{QStringLiteral("MARIA SILVA"), 12.5, QStringLiteral("de B")}));
        EXPECT_TRUE(row.isConflict(QStringLiteral("NOME")));

        if (takesTheOther) {
            row.takeStored(QStringLiteral("NOME"));
            EXPECT_FALSE(row.isConflict(QStringLiteral("NOME")));
            EXPECT_EQ(writeAndCommit(database, row, Intent::Deliberate), db::RowWrite::NothingChanged);
            EXPECT_EQ(rowOf(database, id), (QVariantList{QStringLiteral("MARIA SILVA"), 12.5, QStringLiteral("de B")}));
        } else {
            EXPECT_EQ(writeAndCommit(database, row, Intent::Deliberate), db::RowWrite::Written);
            EXPECT_FALSE(row.isConflict(QStringLiteral("NOME")));
            EXPECT_EQ(rowOf(database, id), (QVariantList{QStringLiteral("MARIA S."), 12.5, QStringLiteral("de B")}));
        }
    }
}

// The deliberate write is conditional on what the user was shown as stored
// elsewhere: a third change meanwhile refuses it again; a deleted row is told
// as deleted.
TEST_F(ScratchDb, ADeliberateWriteOverAConflictIsConditionalOnWhatWasShown)
{
    using Intent = db::LoadedRow::Intent;
    clearNames(database);
    const int id = insertLoaded(database, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nota")});
    db::LoadedRow row(QStringLiteral("T"), {{QStringLiteral("ID"), id}});
    row.load(QStringLiteral("NOME"), QStringLiteral("MARIA"));
    row.setCurrent(QStringLiteral("NOME"), QStringLiteral("ANA"));
    commitElsewhere(path, QStringLiteral("update T set NOME = 'BIA' where ID = %1").arg(id));
    ASSERT_EQ(writeAndCommit(database, row, Intent::Automatic), db::RowWrite::ChangedElsewhere);
    {
        db::Transaction read(&database);
        row.refresh(read);
    }
    commitElsewhere(path, QStringLiteral("update T set NOME = 'CAROL' where ID = %1").arg(id));
    EXPECT_EQ(writeAndCommit(database, row, Intent::Deliberate), db::RowWrite::ChangedElsewhere);
    EXPECT_EQ(rowOf(database, id).value(0).toString(), QStringLiteral("CAROL"));
    {
        db::Transaction read(&database);
        row.refresh(read);
    }
    EXPECT_EQ(row.storedElsewhere(QStringLiteral("NOME")).toString(), QStringLiteral("CAROL"));
    commitElsewhere(path, QStringLiteral("delete from T where ID = %1").arg(id));
    EXPECT_EQ(writeAndCommit(database, row, Intent::Deliberate), db::RowWrite::Deleted);
    db::Transaction read(&database);
    EXPECT_TRUE(row.refresh(read).deleted);
}

// A text loaded as empty still holds for every way a column stores
// "nothing": null, an empty text, or blanks only (a field of spaces the form
// shows empty). Each is written over, and a real value stored meanwhile is not.
TEST_F(ScratchDb, AColumnLoadedEmptyHoldsForNullEmptyAndBlanksOnly)
{
    struct Caso
    {
        const char *name;
        const char *stored;  // SQL literal
        db::RowWrite expected;
    };
    const Caso cases[] = {
        {"null", "null", db::RowWrite::Written},
        {"an empty text", "''", db::RowWrite::Written},
        {"blanks only", "'   '", db::RowWrite::Written},
        {"a value", "'BIA'", db::RowWrite::ChangedElsewhere},
    };
    for (const Caso &c : cases) {
        for (const char *loaded : {"", "   "}) {
            SCOPED_TRACE(std::string(c.name) + ", loaded as '" + loaded + "'");
            clearNames(database);
            const int id = insertLoaded(database, {QStringLiteral("X"), 1.0, QStringLiteral("nota")});
            commitElsewhere(path, QStringLiteral("update T set NOME = %1 where ID = %2").arg(QLatin1String(c.stored)).arg(id));
            db::LoadedRow row(QStringLiteral("T"), {{QStringLiteral("ID"), id}});
            row.load(QStringLiteral("NOME"), QString::fromLatin1(loaded));
            row.setCurrent(QStringLiteral("NOME"), QStringLiteral("ANA"));
            EXPECT_EQ(writeAndCommit(database, row, db::LoadedRow::Intent::Deliberate), c.expected);
            EXPECT_EQ(rowOf(database, id).value(0).toString(),
                      c.expected == db::RowWrite::Written ? QStringLiteral("ANA") : QStringLiteral("BIA"));
        }
    }
}
