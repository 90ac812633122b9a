#include "platform/ui/datagrid.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/switches.h"
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QPointer>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>

namespace ui {

// The query model with the grid's cell and title styles.
class GridModel : public db::QueryModel
{
public:
    GridModel(DataGrid *grid) : db::QueryModel(nullptr, grid), m_grid(grid) {}

    // A query closed or rewritten since the last reset has no rows or fields
    // to show (a commit closes the queries of its transaction).
    bool usable() const { return query() && query()->active(); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!usable())
            return {};
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole && role != Qt::FontRole)
            return db::QueryModel::data(index, role);
        if (!m_grid->m_styler || !index.isValid() || !query() || index.row() >= rowCount())
            return {};
        const int f = fieldOfColumn(index.column());
        if (f < 0)
            return {};
        CellStyle style;
        m_grid->m_styler(index.row() + 1, query()->field(f).fieldName(), style);
        switch (role) {
        case Qt::BackgroundRole:
            return style.background.isValid() ? QVariant(style.background) : QVariant();
        case Qt::ForegroundRole:
            return style.foreground.isValid() ? QVariant(style.foreground) : QVariant();
        default:
            return style.fontSet ? QVariant(style.font) : QVariant();
        }
    }

    // Qt's view asks for the next page while it scrolls: a row that fails
    // to arrive (a lost connection, a value the engine cannot compute) is
    // the program's to show, not an error thrown through the view.
    void fetchMore(const QModelIndex &parent) override
    {
        deliverErrors([&] { db::QueryModel::fetchMore(parent); });
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && !usable())
            return {};
        if (orientation == Qt::Horizontal && (role == Qt::FontRole || role == Qt::ForegroundRole)) {
            const auto it = m_grid->m_titles.constFind(m_grid->fieldNameOfColumn(section).toUpper());
            if (it == m_grid->m_titles.constEnd())
                return {};
            if (role == Qt::ForegroundRole)
                return it->color.isValid() ? QVariant(it->color) : QVariant();
            QFont f = m_grid->font();
            f.setBold(it->bold);
            return f;
        }
        return db::QueryModel::headerData(section, orientation, role);
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    m_model = new GridModel(this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control, Shift+Tab for the previous;
    // the arrow keys move between its rows (a table view wraps Tab from its
    // last cell to its first, and the window's buttons are never reached).
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(m_fit);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, ui::guarded([this](int section) {
        const QString name = fieldNameOfColumn(section);
        if (!name.isEmpty())
            emit titleClicked(name);
    }));
    // Every way the rows change passes through the model: a reopened query,
    // a grid detached while its list reloads, another query.
    connect(m_model, &QAbstractItemModel::modelReset, this, ui::guarded(this, &DataGrid::updateRowButtons));
    connect(m_model, &QAbstractItemModel::rowsInserted, this, ui::guarded(this, &DataGrid::updateRowButtons));
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, ui::guarded(this, &DataGrid::updateRowButtons));
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, ui::guarded([this](int logical, int, int) {
        if (!m_fitting && horizontalHeader()->stretchLastSection() && logical == horizontalHeader()->count() - 1)
            return;  // the stretched last column following the panel
        if (!m_fitting && !m_resetting)
            m_userSized.insert(fieldNameOfColumn(logical).toUpper());
    }));
}

void DataGrid::setFitColumns(bool on)
{
    m_fit = on;
    horizontalHeader()->setStretchLastSection(on);
    if (on)
        fitColumnsNow();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The panel's width caps each column: a wider panel shows more.
    if (m_fit && event->size().width() != event->oldSize().width()) {
        fitColumnsNow();
        fillViewport();
    }
}

void DataGrid::fitWhenVisible()
{
    // A hidden grid has no panel width to size against (and no rows in
    // sight to read): it sizes its columns once, when it is shown.
    if (!isVisible()) {
        m_fitPending = true;
        return;
    }
    fitColumnsNow();
    fillViewport();
}

void DataGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    if (m_fit && m_fitPending)
        fitWhenVisible();
}

void DataGrid::fillViewport()
{
    // Resizing the columns puts the view's own reading of the next rows off
    // to a later pass of the event loop: the rows in sight are read now.
    while (m_model->canFetchMore({})) {
        const int last = m_model->rowCount() - 1;
        if (last >= 0 && !viewport()->rect().intersects(visualRect(m_model->index(last, 0))))
            return;
        const int before = m_model->rowCount();
        m_model->fetchMore({});
        if (m_model->rowCount() == before)
            return;
    }
}

void DataGrid::fitColumnsNow()
{
    QHeaderView *h = horizontalHeader();
    const int columns = m_model->columnCount();
    if (columns == 0)
        return;
    m_fitting = true;
    m_fitPending = false;
    const QFontMetrics fm(font());
    const int margin = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 10;
    // Wide enough to show a long name whole, never wider than the panel.
    const int panel = std::max(viewport()->width(), 200);
    // Measured on rows already read: rows a long list left unread above the
    // current one are not read for it.
    const int from = m_query ? int(std::min<qint64>(m_query->unreadCount(), m_model->rowCount())) : 0;
    const int rows = std::min(m_model->rowCount(), from + 500);
    for (int c = 0; c < columns; ++c) {
        if (isColumnHidden(c) || m_userSized.contains(fieldNameOfColumn(c).toUpper()))
            continue;
        int width = 0;
        if (!h->isHidden()) {
            const QVariant titleFont = m_model->headerData(c, Qt::Horizontal, Qt::FontRole);
            const QFontMetrics tm(titleFont.isValid() ? titleFont.value<QFont>() : h->font());
            // Room for the sort arrow a title may show.
            width = tm.horizontalAdvance(m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + margin + 12;
        }
        // Measuring a text is the costly part: a text the column repeats (a
        // doctor, a date, a yes/no) is measured once.
        QSet<QString> measured;
        for (int r = from; r < rows; ++r) {
            const QString text = m_model->data(m_model->index(r, c), Qt::DisplayRole).toString();
            if (measured.contains(text))
                continue;
            measured.insert(text);
            width = std::max(width, fm.horizontalAdvance(text) + margin);
        }
        h->resizeSection(c, std::min(std::max(width, h->minimumSectionSize()), panel));
    }
    m_fitting = false;
}

bool DataGrid::hasRows() const { return m_query && m_query->active() && !m_query->isEmpty(); }

void DataGrid::addRowButton(QWidget *button)
{
    if (!button || m_rowButtons.contains(button))
        return;
    m_rowButtons << button;
    setOffFor(button, kOffNoRow, !hasRows());
}

void DataGrid::updateRowButtons()
{
    const bool rows = hasRows();
    for (const QPointer<QWidget> &b : std::as_const(m_rowButtons))
        if (b)
            setOffFor(b, kOffNoRow, !rows);
}

DataGrid::~DataGrid() = default;

db::QueryModel *DataGrid::queryModel() const { return m_model; }

void DataGrid::setQuery(db::Query *query)
{
    if (query && query != m_query) {
        // The grid may go before the query (the data modules outlive every
        // form): the listeners check it is still there.
        QPointer<DataGrid> self(this);
        query->listenAfterOpen([self](db::Query &q) {
            if (!self || self->m_query != &q)
                return;
            if (self->m_detached && !q.isEmpty()) {
                self->m_stale = true;
                return;
            }
            self->reset();
        });
        query->listenAfterScroll([self](db::Query &q) {
            if (self && self->m_query == &q && !self->m_stale)
                self->syncFromQuery();
        });
    }
    m_query = query;
    m_resetting = true;
    m_model->setQuery(query);
    m_resetting = false;
    syncFromQuery();
}

void DataGrid::setDetached(bool detached)
{
    m_detached = detached;
    setUpdatesEnabled(!detached);
    if (!detached)
        reset();
}

void DataGrid::reset()
{
    m_stale = false;
    if (m_resetting) {
        // The model's reset arriving back here.
        QTableView::reset();
        if (m_fit)
            fitWhenVisible();
        return;
    }
    m_resetting = true;
    m_model->reset();
    m_resetting = false;
    syncFromQuery();
}

void DataGrid::syncFromQuery()
{
    if (m_syncing || !m_query)
        return;
    const int rec = m_query->active() ? m_query->recNo() : 0;
    if (rec <= 0 || m_model->columnCount() == 0)
        return;
    const int row = rec - 1;
    while (m_model->rowCount() <= row && m_model->canFetchMore({}))
        m_model->fetchMore({});
    if (row >= m_model->rowCount())
        return;
    const int column = std::max(0, currentIndex().column());
    const QModelIndex idx = m_model->index(row, std::min(column, m_model->columnCount() - 1));
    m_syncing = true;
    if (multiSelect())
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    else
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Rows a long list left unread above the current one stay unread when
    // the grid goes to it: the row is put at the top of the grid.
    const qint64 unread = m_query->unreadCount();
    scrollTo(idx, unread > 0 && row >= unread ? PositionAtTop : EnsureVisible);
    m_syncing = false;
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || m_resetting || !current.isValid() || !m_query || !m_query->active())
        return;
    if (current.row() + 1 == m_query->recNo())
        return;
    m_syncing = true;
    try {
        m_query->setRecNo(current.row() + 1);
    } catch (...) {
        m_syncing = false;
        throw;
    }
    m_syncing = false;
}

void DataGrid::setCellStyler(CellStyler styler)
{
    m_styler = std::move(styler);
    viewport()->update();
}

QVariant DataGrid::valueAt(int recNo, const QString &fieldName) const
{
    if (!m_query)
        return {};
    const int f = m_query->fieldIndex(fieldName);
    return f < 0 ? QVariant() : m_query->valueAt(recNo - 1, f);
}

void DataGrid::setMultiSelect(bool on)
{
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool DataGrid::multiSelect() const { return selectionMode() == QAbstractItemView::ExtendedSelection; }

QList<int> DataGrid::selectedRecNos() const
{
    QList<int> recs;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        recs << i.row() + 1;
    std::sort(recs.begin(), recs.end());
    return recs;
}

void DataGrid::setTitleStyle(const QString &fieldName, bool bold, const QColor &color)
{
    m_titles.insert(fieldName.toUpper(), TitleStyle{bold, color});
    horizontalHeader()->viewport()->update();
}

void DataGrid::clearTitleStyles()
{
    m_titles.clear();
    horizontalHeader()->viewport()->update();
}

QString DataGrid::fieldNameOfColumn(int column) const
{
    const int f = m_model->fieldOfColumn(column);
    return f < 0 || !m_query || !m_query->active() ? QString() : m_query->field(f).fieldName();
}

int DataGrid::columnOfField(const QString &fieldName) const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (fieldNameOfColumn(c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DataGrid::fontPointSize() const
{
    const int p = font().pointSize();
    return p > 0 ? p : QFontInfo(font()).pointSize();
}

void DataGrid::setFontPointSize(int size)
{
    QFont f = font();
    f.setPointSize(size);
    setFont(f);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);
}

void DataGrid::wheelEvent(QWheelEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (m_zoom && (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) {
        const QPoint d = event->angleDelta();
        const int delta = d.y() != 0 ? d.y() : d.x();
        if (delta != 0) {
            const int size = fontPointSize() + (delta > 0 ? 2 : -2);
            if (size >= 4 && size <= 26)
                setFontPointSize(size);
        }
        event->accept();  // handled even at the limits: the list does not scroll
        return;
    }
    QTableView::wheelEvent(event);
}

} // namespace ui
