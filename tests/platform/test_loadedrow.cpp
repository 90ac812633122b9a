// What a form loaded of one row, and the one way it is written back: only
// the columns the user changed, each while it still holds what was loaded; a
// column changed at both places is in conflict, never written by a timer,
// and written by the user's own save only once he was shown in a box what is
// stored there now.
#include "dbfixture.h"
#include "platform/db/loadedrow.h"
#include "platform/db/unitofwork.h"
#include <QStringList>
#include <stdexcept>

namespace {

void clearNames(db::Database &database)
{
    db::Transaction clear(&database);
    database.executeImmediate(QStringLiteral("delete from T"), &clear);
    clear.commit();
}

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

// A row of T loaded as the form of the tests shows it: NOME, VALOR, MEMO.
db::LoadedRow loadRow(db::Database &database, int id)
{
    db::LoadedRow row(QStringLiteral("T"), {{QStringLiteral("ID"), id}});
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select NOME, VALOR, MEMO from T where ID = :id"));
    q.setParam(QStringLiteral("id"), id);
    q.open();
    row.loadFrom(q);
    return row;
}

// The copy refreshed after a refused write, on a transaction of its own.
db::LoadedRow::Refresh refreshed(db::Database &database, db::LoadedRow &row)
{
    db::Transaction read(&database);
    return row.refresh(read);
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

// A refused write holds: after the refresh, the column both changed stays in
// conflict and no automatic write sends it, while the rest of the row is
// still written; only the user's deliberate write, once he was told, puts his
// value over the other's, or he takes the stored one.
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
            db::Transaction now(&database);
            row.takeStored(now);
            now.commit();
            EXPECT_FALSE(row.isConflict(QStringLiteral("NOME")));
            EXPECT_EQ(writeAndCommit(database, row, Intent::Deliberate), db::RowWrite::NothingChanged);
            EXPECT_EQ(rowOf(database, id), (QVariantList{QStringLiteral("MARIA SILVA"), 12.5, QStringLiteral("de B")}));
        } else {
            row.told(QStringLiteral("NOME"));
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
    row.told(QStringLiteral("NOME"));
    commitElsewhere(path, QStringLiteral("update T set NOME = 'CAROL' where ID = %1").arg(id));
    EXPECT_EQ(writeAndCommit(database, row, Intent::Deliberate), db::RowWrite::ChangedElsewhere);
    EXPECT_EQ(rowOf(database, id).value(0).toString(), QStringLiteral("CAROL"));
    {
        db::Transaction read(&database);
        row.refresh(read);
    }
    EXPECT_EQ(row.storedElsewhere(QStringLiteral("NOME")).toString(), QStringLiteral("CAROL"));
    // CAROL is news to the user: until he is shown it, his save leaves it.
    EXPECT_FALSE(row.isTold(QStringLiteral("NOME")));
    EXPECT_EQ(row.untold(), QStringList{QStringLiteral("NOME")});
    row.told(QStringLiteral("NOME"));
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

// Who may write over a value stored elsewhere: only the user's own save, and
// only once he was shown that value in a box. A timer never does, told or not.
TEST_F(ScratchDb, AConflictIsWrittenOnlyByADeliberateSaveOfAUserWhoWasTold)
{
    using Intent = db::LoadedRow::Intent;
    struct Case
    {
        const char *name;
        Intent intent;
        bool told;
        const char *nome;  // NOME after the write
    };
    const Case cases[] = {
        {"the timer, never told", Intent::Automatic, false, "BIA"},
        {"the timer, after the user was told", Intent::Automatic, true, "BIA"},
        {"the user's save, never told", Intent::Deliberate, false, "BIA"},
        {"the user's save, told", Intent::Deliberate, true, "ANA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearNames(database);
        const int id = insertLoaded(database, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nota")});
        db::LoadedRow row = loadRow(database, id);
        row.setCurrent(QStringLiteral("NOME"), QStringLiteral("ANA"));
        commitElsewhere(path, QStringLiteral("update T set NOME = 'BIA' where ID = %1").arg(id));
        ASSERT_EQ(writeAndCommit(database, row, Intent::Automatic), db::RowWrite::ChangedElsewhere);
        refreshed(database, row);
        EXPECT_EQ(row.untold(), QStringList{QStringLiteral("NOME")});
        if (c.told)
            row.told(QStringLiteral("NOME"));
        row.setCurrent(QStringLiteral("VALOR"), 12.5);
        // The rest of what the user changed is written whoever saves.
        EXPECT_EQ(writeAndCommit(database, row, c.intent), db::RowWrite::Written);
        EXPECT_EQ(rowOf(database, id), (QVariantList{QString::fromLatin1(c.nome), 12.5, QStringLiteral("nota")}));
        EXPECT_EQ(row.isConflict(QStringLiteral("NOME")), QLatin1String(c.nome) == QLatin1String("BIA"));
    }
}

// A refusal that leaves nothing to decide is no refusal: the other
// workstation stored the same value, or changed only what this write does
// not send; the copy takes what it stored and what is left is written,
// without a word. A column changed at both places, or a row gone, still
// refuses the whole write.
TEST_F(ScratchDb, ARefusalThatFindsNothingInConflictWritesWhatIsLeft)
{
    using Intent = db::LoadedRow::Intent;
    struct Case
    {
        const char *name;
        const char *elsewhere;  // committed by the other workstation (" where ID = id" added)
        db::RowWrite expected;
        QVariantList row;        // NOME, VALOR, MEMO after the write
        QStringList conflicts;
        QStringList taken;
    };
    const Case cases[] = {
        {"the same value at both places", "update T set NOME = 'ANA'", db::RowWrite::Written,
         {QStringLiteral("ANA"), 12.5, QStringLiteral("nota")}, {}, {}},
        {"the same value there, and another field", "update T set NOME = 'ANA', MEMO = 'de B'", db::RowWrite::Written,
         {QStringLiteral("ANA"), 12.5, QStringLiteral("de B")}, {}, {QStringLiteral("MEMO")}},
        {"another value there", "update T set NOME = 'BIA', MEMO = 'de B'", db::RowWrite::ChangedElsewhere,
         {QStringLiteral("BIA"), 10.0, QStringLiteral("de B")}, {QStringLiteral("NOME")}, {QStringLiteral("MEMO")}},
        {"the row deleted", "delete from T", db::RowWrite::Deleted, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearNames(database);
        const int id = insertLoaded(database, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nota")});
        db::LoadedRow row = loadRow(database, id);
        row.setCurrent(QStringLiteral("NOME"), QStringLiteral("ANA"));
        row.setCurrent(QStringLiteral("VALOR"), 12.5);
        commitElsewhere(path, QLatin1String(c.elsewhere) + QStringLiteral(" where ID = %1").arg(id));
        db::LoadedRow::Refresh found;
        db::Transaction tr(&database);
        EXPECT_EQ(row.writeRefreshing(tr, Intent::Automatic, &found), c.expected);
        tr.commit();
        EXPECT_EQ(rowOf(database, id), c.row);
        EXPECT_EQ(found.conflicts, c.conflicts);
        EXPECT_EQ(found.taken, c.taken);
        EXPECT_EQ(found.deleted, c.expected == db::RowWrite::Deleted);
        // What the copy took is what the form must show now.
        if (c.taken.contains(QStringLiteral("MEMO"))) {
            EXPECT_EQ(row.current(QStringLiteral("MEMO")).toString(), QStringLiteral("de B"));
        }
    }
}

// "Usar o gravado lá" takes what is stored now, not what was stored when the
// write was refused: a third workstation's later value is the one taken.
TEST_F(ScratchDb, TakingTheStoredValueReadsWhatIsStoredNow)
{
    using Intent = db::LoadedRow::Intent;
    clearNames(database);
    const int id = insertLoaded(database, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nota")});
    db::LoadedRow row = loadRow(database, id);
    row.setCurrent(QStringLiteral("NOME"), QStringLiteral("ANA"));
    commitElsewhere(path, QStringLiteral("update T set NOME = 'BIA' where ID = %1").arg(id));
    ASSERT_EQ(writeAndCommit(database, row, Intent::Automatic), db::RowWrite::ChangedElsewhere);
    refreshed(database, row);
    ASSERT_EQ(row.storedElsewhere(QStringLiteral("NOME")).toString(), QStringLiteral("BIA"));
    commitElsewhere(path, QStringLiteral("update T set NOME = 'CAROL', MEMO = 'de C' where ID = %1").arg(id));

    db::Transaction now(&database);
    const db::LoadedRow::Refresh r = row.takeStored(now);
    now.commit();
    EXPECT_EQ(row.current(QStringLiteral("NOME")).toString(), QStringLiteral("CAROL"));
    EXPECT_FALSE(row.isConflict(QStringLiteral("NOME")));
    EXPECT_FALSE(row.isChanged(QStringLiteral("NOME")));
    EXPECT_TRUE(r.taken.contains(QStringLiteral("NOME")));
    EXPECT_TRUE(r.taken.contains(QStringLiteral("MEMO")));
    EXPECT_EQ(writeAndCommit(database, row, Intent::Deliberate), db::RowWrite::NothingChanged);
    EXPECT_EQ(rowOf(database, id), (QVariantList{QStringLiteral("CAROL"), 10.0, QStringLiteral("de C")}));
}

// A conflict lasts only while there is something to decide: the other
// workstation storing what this user typed ends it with nothing to write;
// its change undone leaves this user's change alone, written by the timer.
TEST_F(ScratchDb, AConflictEndsWhenWhatIsStoredSettlesIt)
{
    using Intent = db::LoadedRow::Intent;
    struct Case
    {
        const char *name;
        const char *later;  // the other workstation's second value of NOME
        db::RowWrite expected;
    };
    const Case cases[] = {
        {"the other now holds what was typed here", "ANA", db::RowWrite::NothingChanged},
        {"the other's change undone", "MARIA", db::RowWrite::Written},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearNames(database);
        const int id = insertLoaded(database, {QStringLiteral("MARIA"), 10.0, QStringLiteral("nota")});
        db::LoadedRow row = loadRow(database, id);
        row.setCurrent(QStringLiteral("NOME"), QStringLiteral("ANA"));
        commitElsewhere(path, QStringLiteral("update T set NOME = 'BIA' where ID = %1").arg(id));
        ASSERT_EQ(writeAndCommit(database, row, Intent::Automatic), db::RowWrite::ChangedElsewhere);
        refreshed(database, row);
        ASSERT_TRUE(row.isConflict(QStringLiteral("NOME")));
        commitElsewhere(path, QStringLiteral("update T set NOME = '%1' where ID = %2").arg(QLatin1String(c.later)).arg(id));
        EXPECT_EQ(refreshed(database, row).conflicts, QStringList());
        EXPECT_FALSE(row.isConflict(QStringLiteral("NOME")));
        EXPECT_EQ(writeAndCommit(database, row, Intent::Automatic), c.expected);
        EXPECT_EQ(rowOf(database, id).value(0).toString(), QStringLiteral("ANA"));
    }
}
