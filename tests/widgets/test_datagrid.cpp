// The data grid over a real query: row sync both ways, reopening, cell and
// title styles, multi-row selection, title clicks, the font zoom and columns
// sized to rows read while the grid was hidden.
#include "core/shell/dmdb.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "input.h"
#include "tests/support/testenv.h"
#include "platform/ui/datagrid.h"
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

class Grid : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        // 600 numbered rows: more than the grid reads in one page.
        numbers = std::make_unique<db::Query>(&dm->Trans);
        numbers->setSql(QStringLiteral(
            "with recursive n(i) as (select 1 from rdb$database union all select i + 1 from n where i < 600) "
            "select i as NUMERO, 'linha ' || i as TEXTO from n order by i"));
        numbers->afterScroll = [this](db::Query &) { ++ownScrolls; };
        numbers->open();

        auto *layout = new QVBoxLayout(&form);
        grid = new ui::DataGrid(&form);
        grid->setObjectName(QStringLiteral("grid"));
        layout->addWidget(grid);
        form.resize(400, 300);
        grid->setQuery(numbers.get());
        input::activate(&form);
    }
    // The grid and its query go before the database the query reads.
    void TearDown() override
    {
        delete grid;
        numbers.reset();
        testenv::DbTest::TearDown();
    }
    int currentRow() const { return grid->currentIndex().row(); }
    QRect rowRect(int row) const { return grid->visualRect(grid->model()->index(row, 0)); }

    std::unique_ptr<db::Query> numbers;  // outlives the grid
    QWidget form;
    ui::DataGrid *grid = nullptr;
    int ownScrolls = 0;
};

TEST_F(Grid, CurrentRowFollowsTheQueryBothWays)
{
    EXPECT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(currentRow(), 0);

    // The query moves: the grid follows, also beyond the rows it has read.
    numbers->next();
    numbers->next();
    EXPECT_EQ(currentRow(), 2);
    numbers->last();
    EXPECT_EQ(currentRow(), 599);
    numbers->locate(QStringLiteral("NUMERO"), 42);
    EXPECT_EQ(currentRow(), 41);
    EXPECT_EQ(grid->selectedRecNos(), QList<int>{42});

    // The user clicks a row: the query moves, and its own scroll callback
    // still runs.
    grid->scrollToTop();
    const int before = ownScrolls;
    input::click(grid->viewport(), rowRect(4).center());
    EXPECT_EQ(numbers->recNo(), 5);
    EXPECT_EQ(numbers->field(QStringLiteral("TEXTO")).asString(), QStringLiteral("linha 5"));
    EXPECT_EQ(ownScrolls, before + 1);
    // Keyboard too.
    input::key(grid, Qt::Key_Down);
    EXPECT_EQ(numbers->recNo(), 6);
    input::key(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(numbers->recNo(), grid->model()->rowCount());
}

TEST_F(Grid, ReopenedQueryIsShownAfresh)
{
    numbers->setRecNo(10);
    numbers->close();
    numbers->setSqlLine(0, QStringLiteral(
        "with recursive n(i) as (select 1 from rdb$database union all select i + 1 from n where i < 7) "
        "select i as NUMERO, 'outra ' || i as TEXTO, i * 2 as DOBRO from n order by i desc"));
    numbers->open();
    EXPECT_EQ(grid->model()->rowCount(), 7);
    EXPECT_EQ(grid->model()->columnCount(), 3);
    EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("outra 7"));
    EXPECT_EQ(currentRow(), 0);
    numbers->last();
    EXPECT_EQ(currentRow(), 6);

    // A field hidden later shows after reset().
    numbers->fieldMeta(QStringLiteral("DOBRO")).visible = false;
    grid->reset();
    EXPECT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(currentRow(), 6);
    EXPECT_EQ(grid->columnOfField(QStringLiteral("dobro")), -1);
    EXPECT_EQ(grid->columnOfField(QStringLiteral("texto")), 1);
}

TEST_F(Grid, CellStylesComeFromTheCallbackPerRowAndField)
{
    QFont bold = grid->font();
    bold.setBold(true);
    grid->setCellStyler([&](int recNo, const QString &field, ui::CellStyle &style) {
        // Even rows red on yellow; the text column of row 3 bold.
        if (grid->valueAt(recNo, QStringLiteral("NUMERO")).toInt() % 2 == 0) {
            style.background = Qt::yellow;
            style.foreground = Qt::red;
        }
        if (recNo == 3 && field == QLatin1String("TEXTO"))
            style.setFont(bold);
    });
    numbers->setRecNo(50);  // the callback reads rows without moving the query
    const QAbstractItemModel *m = grid->model();
    EXPECT_EQ(m->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    EXPECT_EQ(m->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(m->index(0, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_TRUE(m->index(2, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(m->index(2, 0).data(Qt::FontRole).isValid());
    EXPECT_EQ(numbers->recNo(), 50);
    grid->grab();  // painting asks the same
    EXPECT_EQ(numbers->recNo(), 50);
}

TEST_F(Grid, TitlesClickAndStyle)
{
    QStringList clicked;
    QObject::connect(grid, &ui::DataGrid::titleClicked, [&](const QString &f) { clicked << f; });
    QHeaderView *header = grid->horizontalHeader();
    const int x = header->sectionViewportPosition(1) + header->sectionSize(1) / 2;
    input::click(header->viewport(), QPoint(x, header->height() / 2));
    EXPECT_EQ(clicked, QStringList{QStringLiteral("TEXTO")});

    grid->setTitleStyle(QStringLiteral("texto"), true, Qt::blue);
    const QAbstractItemModel *m = grid->model();
    EXPECT_TRUE(m->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_FALSE(m->headerData(0, Qt::Horizontal, Qt::FontRole).isValid());
    grid->clearTitleStyles();
    EXPECT_FALSE(m->headerData(1, Qt::Horizontal, Qt::FontRole).isValid());
}

TEST_F(Grid, SeveralRowsCanBeChosen)
{
    grid->setMultiSelect(true);
    grid->scrollToTop();
    input::click(grid->viewport(), rowRect(1).center());
    input::click(grid->viewport(), rowRect(4).center(), Qt::ControlModifier);
    input::click(grid->viewport(), rowRect(6).center(), Qt::ControlModifier);
    EXPECT_EQ(grid->selectedRecNos(), (QList<int>{2, 5, 7}));
    EXPECT_EQ(numbers->recNo(), 7);
    // Moving the query keeps the chosen rows.
    numbers->first();
    EXPECT_EQ(currentRow(), 0);
    EXPECT_EQ(grid->selectedRecNos(), (QList<int>{2, 5, 7}));

    grid->setMultiSelect(false);
    input::click(grid->viewport(), rowRect(3).center());
    EXPECT_EQ(grid->selectedRecNos(), QList<int>{4});
}

// A form hidden between two patients reads the next one's rows while hidden:
// its columns are sized to them when it shows again, whether or not its
// size changed meanwhile.
TEST_F(Grid, RowsReadWhileHiddenAreSizedWhenShownAgain)
{
    struct Case
    {
        const char *name;
        int width;
    };
    for (const Case &c : {Case{"same size", 400}, Case{"wider", 520}, Case{"same size again", 520}}) {
        SCOPED_TRACE(c.name);
        form.hide();
        const QString text = QStringLiteral("%1: a text longer than the first width of a column").arg(QLatin1String(c.name));
        numbers->close();
        numbers->setSqlLine(0, QStringLiteral(
            "with recursive n(i) as (select 1 from rdb$database union all select i + 1 from n where i < 5) "
            "select '%1 ' || i as TEXTO, i as NUMERO from n order by i").arg(text));
        numbers->open();
        form.resize(c.width, 300);
        input::activate(&form);
        ASSERT_EQ(grid->model()->index(0, 0).data().toString(), text + QStringLiteral(" 1"));
        // The text column is not the last one, which would stretch anyway.
        EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(text + QStringLiteral(" 1")));
        EXPECT_LT(grid->columnWidth(0), grid->viewport()->width());
    }
}

TEST_F(Grid, CtrlShiftWheelZoomsBetween4And26)
{
    grid->setFontPointSize(10);
    const Qt::KeyboardModifiers zoom = Qt::ControlModifier | Qt::ShiftModifier;
    EXPECT_TRUE(input::wheel(grid->viewport(), true, zoom));
    EXPECT_EQ(grid->fontPointSize(), 12);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(input::wheel(grid->viewport(), true, zoom));  // handled even at the limit
    EXPECT_EQ(grid->fontPointSize(), 26);
    for (int i = 0; i < 20; ++i)
        input::wheel(grid->viewport(), false, zoom);
    EXPECT_EQ(grid->fontPointSize(), 4);
    const int scrolled = grid->verticalScrollBar()->value();
    EXPECT_EQ(scrolled, 0);  // the zoom never scrolled the list

    // One key alone: the wheel scrolls and the size stays.
    grid->setFontPointSize(10);
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
        grid->scrollToTop();
        input::wheel(grid->viewport(), false, mods);
        EXPECT_EQ(grid->fontPointSize(), 10);
    }
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
}

} // namespace

TEST_F(Grid, ARowThatFailsToArriveWhileScrollingReachesTheProgramsHandler)
{
    // Row 400, beyond the first page the grid reads, divides by zero when
    // the engine produces it: the error comes while Qt's view asks for more.
    numbers->close();
    numbers->setSqlLine(0, QStringLiteral(
        "with recursive n(i) as (select 1 from rdb$database union all select i + 1 from n where i < 600) "
        "select i as NUMERO, 1 / (400 - i) as TEXTO from n order by i"));
    numbers->open();
    testenv::CaughtErrors errors;
    for (int i = 0; i < 5 && errors.texts.isEmpty(); ++i) {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(errors.texts.isEmpty());
    EXPECT_TRUE(errors.texts.first().contains(QStringLiteral("divi"), Qt::CaseInsensitive)) << errors.texts.first().toStdString();
    // The rows that arrived stay on the grid.
    EXPECT_GE(grid->model()->rowCount(), 256);
}
