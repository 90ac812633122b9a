#pragma once
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <functional>

namespace db { class Query; class QueryModel; }

namespace ui {

class GridModel;

// What a cell styler may change for one cell; untouched members keep the
// grid's defaults.
struct CellStyle
{
    QColor background;  // invalid: default
    QColor foreground;  // invalid: default
    QFont font;
    bool fontSet = false;  // set true when `font` is to be used
    void setFont(const QFont &f) { font = f; fontSet = true; }
};

// The data grid over a query: one column per visible field, whole rows
// selected. The grid's current row and the query's current record follow
// each other: choosing a row moves the query (setRecNo), and moving the
// query (next, locate, setRecNo ...) moves the grid. The grid chains itself
// onto the query's afterOpen and afterScroll callbacks for that (a callback
// set on the query later replaces the chain: set the query's own callbacks
// first, or call reset()/syncFromQuery() yourself).
//
// Ctrl+Shift with the mouse wheel changes the font size by 2 points, between
// 4 and 26; the wheel without both keys scrolls as usual. Tab and Shift+Tab
// leave the grid for the next or previous control; the arrow keys move
// between its cells.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    using CellStyler = std::function<void(int recNo, const QString &fieldName, CellStyle &style)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setQuery(db::Query *query);
    db::Query *query() const { return m_query; }
    db::QueryModel *queryModel() const;

    // Per-cell colours and font, asked for each painted cell. The record
    // number is the row's (1-based); read its values with valueAt, the
    // query's current row is not moved.
    void setCellStyler(CellStyler styler);
    QVariant valueAt(int recNo, const QString &fieldName) const;

    // Several rows may be chosen (Ctrl/Shift + click).
    void setMultiSelect(bool on);
    bool multiSelect() const;
    // Record numbers (1-based) of the chosen rows, ascending.
    QList<int> selectedRecNos() const;

    // Title of a field's column in bold and/or a colour.
    void setTitleStyle(const QString &fieldName, bool bold, const QColor &color = QColor());
    void clearTitleStyles();

    QString fieldNameOfColumn(int column) const;
    int columnOfField(const QString &fieldName) const;

    // The query is open and has at least one row.
    bool hasRows() const;
    // A button that acts on the current row: switched off (ui::kOffNoRow)
    // while the grid has no row, and on again when rows come, each time the
    // grid's rows change.
    void addRowButton(QWidget *button);

    // Each time its rows are read again, the grid sizes every column to its
    // title and its contents (up to the panel's width) and lets the last
    // column fill the rest of the panel, so nothing is cut while there is
    // room; a hidden grid does it when it is next shown, and the panel's
    // width changing does it again. A column the user resized keeps his
    // width. Off for grids whose widths are kept elsewhere (the day view's
    // stored layout).
    void setFitColumns(bool on);
    bool fitColumns() const { return m_fit; }
    // Widens the columns as above now.
    void fitColumnsNow();

    void setFontZoomEnabled(bool on) { m_zoom = on; }
    bool fontZoomEnabled() const { return m_zoom; }
    int fontPointSize() const;
    void setFontPointSize(int size);

    // Detached while its list reloads: it neither paints nor reads the
    // query, whose reopening it takes in when attached again (an empty
    // result it shows at once, its row buttons off). Attaching reads the
    // rows and columns again and selects the current record.
    void setDetached(bool detached);
    bool detached() const { return m_detached; }

public slots:
    // Rebuilds the rows and columns from the query (after it was reopened or
    // its field list changed), then selects its current record.
    void reset() override;
    // Selects the query's current record.
    void syncFromQuery();

signals:
    void titleClicked(const QString &fieldName);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void updateRowButtons();
    void fillViewport();
    void fitWhenVisible();

    friend class GridModel;
    GridModel *m_model = nullptr;
    db::Query *m_query = nullptr;
    CellStyler m_styler;
    struct TitleStyle { bool bold = false; QColor color; };
    QHash<QString, TitleStyle> m_titles;  // by upper-case field name
    bool m_syncing = false;
    bool m_resetting = false;
    bool m_detached = false;
    bool m_stale = false;  // reopened while detached: read again when attached
    bool m_zoom = true;
    QList<QPointer<QWidget>> m_rowButtons;
    bool m_fit = true;
    bool m_fitting = false;
    bool m_fitPending = false;  // rows read again while hidden: sized when shown
    QSet<QString> m_userSized;  // fields whose column the user resized
};

} // namespace ui
