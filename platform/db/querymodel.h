#pragma once
#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

namespace db {

class Query;

// Presents a query's row buffer to a QTableView: one column per visible field,
// titles from the display labels, rows fetched as the view scrolls. Call
// reset() after the query was reopened.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(Query *query = nullptr, QObject *parent = nullptr);

    void setQuery(Query *query);
    Query *query() const { return m_query; }
    void reset();

    // Index of the query field shown in a model column.
    int fieldOfColumn(int column) const;

    // The columns a screen lays out itself: these fields, in this order,
    // whether the field is visible or not (names the query lacks are
    // skipped). Empty: every visible field, in field order.
    void setColumnFields(const QStringList &fields);
    // A column's title where the screen names it otherwise than the field's
    // display label (which exports and printouts keep using).
    void setColumnTitle(const QString &field, const QString &title);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    void rebuildColumns();
    Query *m_query = nullptr;
    QVector<int> m_columns;
    QStringList m_columnFields;
    QHash<QString, QString> m_titles;  // by upper-case field name
    int m_rows = 0;
};

// The text a grid shows for one value, following the field's display format.
QString displayText(const QVariant &value, const QString &displayFormat);

} // namespace db
