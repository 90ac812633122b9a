// Tab leaves every kind of grid the program has, with rows and without, and
// Shift+Tab comes back: a grid never keeps the keyboard from the buttons of
// its window. The arrow keys still move between its cells.
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/ui/datagrid.h"
#include "tests/support/testenv.h"
#include "input.h"
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

namespace {

class GridTab : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        rows = std::make_unique<db::Query>(&dm->Trans);
        rows->setSql(QStringLiteral("with recursive n(i) as (select 1 from rdb$database union all select i + 1 from n "
                                    "where i < 5) select i as NUMERO, 'linha ' || i as TEXTO from n order by i"));
        rows->open();
    }
    void TearDown() override
    {
        rows.reset();
        testenv::DbTest::TearDown();
    }

    // A window as the program's forms have them: a field, the grid, a button.
    struct Window
    {
        QWidget form;
        QLineEdit *before = nullptr;
        QPushButton *after = nullptr;
    };
    void build(Window &w, QWidget *grid)
    {
        auto *layout = new QVBoxLayout(&w.form);
        w.before = new QLineEdit(&w.form);
        layout->addWidget(w.before);
        grid->setParent(&w.form);
        layout->addWidget(grid);
        w.after = new QPushButton(QStringLiteral("Voltar"), &w.form);
        layout->addWidget(w.after);
        w.form.resize(400, 300);
        input::activate(&w.form);
    }

    std::unique_ptr<db::Query> rows;
};

// A table of values like the patient's physical values: edited in place.
QTableWidget *valuesTable()
{
    auto *t = new QTableWidget(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            t->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1").arg(r * 2 + c)));
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    return t;
}

TEST_F(GridTab, TabLeavesEveryKindOfGridAndShiftTabComesBack)
{
    const struct
    {
        const char *name;
        std::function<QAbstractItemView *(db::Query *)> make;
        bool editing;  // a cell's editor holds the focus when Tab comes
    } cases[] = {
        {"the data grid over a query",
         [](db::Query *q) {
             auto *g = new ui::DataGrid;
             g->setQuery(q);
             return g;
         },
         false},
        {"a table of values", [](db::Query *) { return valuesTable(); }, false},
        {"a table of values with a cell being edited", [](db::Query *) { return valuesTable(); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        QAbstractItemView *grid = c.make(rows.get());
        build(w, grid);
        ASSERT_GT(grid->model()->rowCount(), 1);
        // From the last cell too, where a table view wraps round to its first.
        const QModelIndex last = grid->model()->index(grid->model()->rowCount() - 1, grid->model()->columnCount() - 1);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        input::focus(grid);
        // The arrows move between the rows.
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(grid->currentIndex().row(), 1);
        grid->setCurrentIndex(last);
        if (c.editing) {
            grid->edit(last);
            QApplication::processEvents();
            QWidget *editor = QApplication::focusWidget();
            ASSERT_TRUE(editor && editor != grid && grid->isAncestorOf(editor));
            static_cast<QLineEdit *>(editor)->setText(QStringLiteral("12,5"));
            QTest::keyClick(editor, Qt::Key_Tab);
            // What was typed stays in its cell.
            EXPECT_EQ(last.data().toString(), QStringLiteral("12,5"));
        } else {
            QTest::keyClick(grid, Qt::Key_Tab);
        }
        EXPECT_EQ(QApplication::focusWidget(), w.after);
        QTest::keyClick(w.after, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), w.before);
        QTest::keyClick(w.before, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), grid);
    }
}

} // namespace
