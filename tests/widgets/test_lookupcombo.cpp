// The lookup combo over a real query of the practice database.
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "input.h"
#include "tests/support/testenv.h"
#include "platform/ui/lookupcombo.h"
#include <QAbstractItemView>

namespace {

// The fixture adds five exams through Trans_Up and commits them. It then opens the EXAMES query on
// dm->Trans, ordered by NOME, and binds combo to it with COD_EXAME as the key and NOME as the
// text. changes counts each emission of changed.
class Lookup : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        // The database already holds CONSULTA, with key 1 as the tests below rely on, so this
        // gives six rows. The lower-case name shows where the query's order puts it.
        for (const char *name : {"ULTRASSOM", "ELETROCARDIOGRAMA", "ECOCARDIOGRAMA", "ENDOSCOPIA", "audiometria"})
            addExam(QString::fromLatin1(name));
        exams = std::make_unique<db::Query>(&dm->Trans);
        exams->setSql(QStringLiteral("select COD_EXAME, NOME from EXAMES order by NOME"));
        exams->open();
        combo.setLookupSource(exams.get(), QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
        QObject::connect(&combo, &ui::LookupCombo::changed, [this] { ++changes; });
    }
    // The key comes from RETURNING. The commit lets a later reopen of the query on the other
    // transaction see the new row.
    int addExam(const QString &name)
    {
        db::Query q(&dm->Trans_Up);
        q.setSql(QStringLiteral("insert into EXAMES (NOME) values (:nome) returning COD_EXAME"));
        q.setParam(QStringLiteral("nome"), name);
        q.execSql();
        const int key = q.field(0).asInteger();
        dm->Trans_Up.commit();
        return key;
    }
    // The commit ends the reading transaction after the lookup.
    int keyOf(const QString &name)
    {
        db::Query q(&dm->Trans_Up);
        q.setSql(QStringLiteral("select COD_EXAME from EXAMES where NOME = :nome"));
        q.setParam(QStringLiteral("nome"), name);
        q.open();
        const int key = q.field(0).asInteger();
        dm->Trans_Up.commit();
        return key;
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < combo.count(); ++i)
            out << combo.itemText(i);
        return out;
    }

    // The query goes before the database it reads, the combo lets go of it first.
    void TearDown() override
    {
        combo.setLookupSource(nullptr, QString(), QString());
        exams.reset();
        testenv::DbTest::TearDown();
    }

    std::unique_ptr<db::Query> exams;
    ui::LookupCombo combo;
    int changes = 0;
};

TEST_F(Lookup, ListsTheRowsAndStartsEmpty)
{
    // In the query's order (upper case sorts first).
    EXPECT_EQ(items(), (QStringList{QStringLiteral("CONSULTA"), QStringLiteral("ECOCARDIOGRAMA"),
                                    QStringLiteral("ELETROCARDIOGRAMA"), QStringLiteral("ENDOSCOPIA"),
                                    QStringLiteral("ULTRASSOM"), QStringLiteral("audiometria")}));
    // An empty lookup reports -1 rather than a null QVariant. Binding the source emits no changed.
    EXPECT_EQ(combo.keyValue(), QVariant(-1));
    EXPECT_FALSE(combo.hasValue());
    EXPECT_EQ(combo.displayText(), QString());
    EXPECT_EQ(changes, 0);
}

TEST_F(Lookup, KeyValueChoosesAndClearEmpties)
{
    // changed is emitted only when the key differs from the current one, so setting 1 twice counts
    // one change.
    combo.setKeyValue(1);
    EXPECT_EQ(combo.keyValue().toInt(), 1);
    EXPECT_EQ(combo.displayText(), QStringLiteral("CONSULTA"));
    EXPECT_EQ(changes, 1);
    combo.setKeyValue(1);  // the same key: no change
    EXPECT_EQ(changes, 1);

    const int endo = keyOf(QStringLiteral("ENDOSCOPIA"));
    combo.setKeyValue(QString::number(endo));  // a key given as text finds it too
    EXPECT_EQ(combo.displayText(), QStringLiteral("ENDOSCOPIA"));
    EXPECT_EQ(changes, 2);

    // The list holds none of -1, a null variant or 987654, so each one empties the lookup. The
    // combo is set to 1 first, so each time the value really changes.
    for (const QVariant &empty : {QVariant(-1), QVariant(), QVariant(987654)}) {
        combo.setKeyValue(1);
        combo.setKeyValue(empty);
        EXPECT_EQ(combo.keyValue(), QVariant(-1)) << empty.toString().toStdString();
        EXPECT_EQ(combo.displayText(), QString());
    }
    combo.setKeyValue(1);
    changes = 0;
    // clear drops only the choice. The six items remain and one changed is emitted.
    combo.clear();
    EXPECT_EQ(combo.keyValue(), QVariant(-1));
    EXPECT_EQ(combo.count(), 6);  // the list stays
    EXPECT_EQ(changes, 1);
}

TEST_F(Lookup, TypingPicksTheFirstRowStartingWithIt)
{
    const struct
    {
        const char *typed;
        const char *shown;
    } cases[] = {
        {"e", "ECOCARDIOGRAMA"},
        {"EL", "ELETROCARDIOGRAMA"},
        {"en", "ENDOSCOPIA"},
        {"AUD", "audiometria"},
        {"u", "ULTRASSOM"},
        {"ENX", "ENDOSCOPIA"},  // a key that matches nothing is ignored
        {"z", ""},              // nothing at all: stays empty
    };
    // The matching ignores case: "e" finds ECOCARDIOGRAMA and "AUD" finds audiometria, each the
    // first match in list order. For "ENX", "EN" picks ENDOSCOPIA, and the X is dropped because
    // nothing matches it.
    for (const auto &c : cases) {
        combo.clear();  // also starts a new prefix
        input::type(&combo, QString::fromLatin1(c.typed));
        EXPECT_EQ(combo.displayText(), QString::fromLatin1(c.shown)) << c.typed;
    }

    // Backspace shortens the prefix; Delete empties the lookup.
    input::type(&combo, QStringLiteral("EL"));
    // Backspace turns "EL" into "E", and the first row starting with E is ECOCARDIOGRAMA.
    input::key(&combo, Qt::Key_Backspace);
    EXPECT_EQ(combo.searchPrefix(), QStringLiteral("E"));
    EXPECT_EQ(combo.displayText(), QStringLiteral("ECOCARDIOGRAMA"));
    input::key(&combo, Qt::Key_Delete);
    EXPECT_EQ(combo.keyValue(), QVariant(-1));
}

TEST_F(Lookup, ReadingTheRowsLeavesTheQueryWhereItWas)
{
    // refresh, setKeyValue and typing all read the rows. Afterwards, the query's current record
    // and field values must be those at row 3.
    exams->setRecNo(3);
    const QString current = exams->field(QStringLiteral("NOME")).asString();
    combo.refresh();
    combo.setKeyValue(1);
    input::type(&combo, QStringLiteral("u"));
    EXPECT_EQ(exams->recNo(), 3);
    EXPECT_EQ(exams->field(QStringLiteral("NOME")).asString(), current);
}

TEST_F(Lookup, FollowsTheQueryWhenTheRegistryReopensIt)
{
    // The query is registered under "exames". Later it is reopened both as "EXAMES" and as
    // "exames".
    util->SQL_Add_Combo(QStringLiteral("exames"), exams.get());
    combo.setKeyValue(keyOf(QStringLiteral("ULTRASSOM")));
    changes = 0;

    addExam(QStringLiteral("BIOPSIA"));
    // The combo only shows the new row once the registry reopens the query.
    EXPECT_EQ(combo.count(), 6);  // not yet
    util->SQL_Open_Combos(QStringLiteral("EXAMES"));
    EXPECT_EQ(combo.count(), 7);
    // BIOPSIA sorts before every other name, so it becomes item 0.
    EXPECT_EQ(combo.itemText(0), QStringLiteral("BIOPSIA"));
    // The choice survives the reload.
    EXPECT_EQ(combo.displayText(), QStringLiteral("ULTRASSOM"));
    // The reload keeps the key chosen before it, and so emits no changed.
    EXPECT_EQ(changes, 0);

    // The owner of the query replacing its own handler does not cut the
    // combo off: it listens beside the owner.
    exams->afterOpen = nullptr;
    const int newer = addExam(QStringLiteral("HOLTER"));
    util->SQL_Open_Combos(QStringLiteral("EXAMES"));
    // After the owner cleared afterOpen, the reopen still reaches the combo: 6 + BIOPSIA + HOLTER
    // = 8.
    EXPECT_EQ(combo.count(), 8);
    combo.setKeyValue(newer);
    EXPECT_EQ(combo.displayText(), QStringLiteral("HOLTER"));
    EXPECT_EQ(combo.count(), 8);

    // The chosen row removed by another writer: the lookup becomes empty.
    {
        // A separate statement deletes the chosen HOLTER row and commits it, as another writer
        // would.
        db::Query del(&dm->Trans_Up);
        del.setSql(QStringLiteral("delete from EXAMES where COD_EXAME = :k"));
        del.setParam(QStringLiteral("k"), newer);
        del.execSql();
        dm->Trans_Up.commit();
    }
    changes = 0;
    util->SQL_Open_Combos(QStringLiteral("exames"));
    // After the reopen and refresh, the chosen key is gone, so the key becomes -1 and one changed
    // is emitted.
    combo.refresh();
    EXPECT_EQ(combo.keyValue(), QVariant(-1));
    EXPECT_EQ(changes, 1);

    // A closed query (its transaction ended) keeps the list as it was.
    exams->close();
    // The query is closed, so the list stays at the seven rows left after HOLTER was deleted.
    combo.refresh();
    EXPECT_EQ(combo.count(), 7);
}

TEST_F(Lookup, DroppedDownListAcceptsTheHighlightedRow)
{
    QWidget form;
    auto *onForm = new ui::LookupCombo(&form);
    onForm->setLookupSource(exams.get(), QStringLiteral("COD_EXAME"), QStringLiteral("NOME"));
    input::activate(&form);
    onForm->showPopup();
    ASSERT_TRUE(onForm->isDroppedDown());
    onForm->view()->setCurrentIndex(onForm->model()->index(1, 0));
    // Row 0 is CONSULTA, so the highlighted row 1 that closing the popup accepts is
    // ECOCARDIOGRAMA.
    onForm->closeUpAccepting();
    EXPECT_FALSE(onForm->isDroppedDown());
    EXPECT_EQ(onForm->displayText(), QStringLiteral("ECOCARDIOGRAMA"));
}

} // namespace
