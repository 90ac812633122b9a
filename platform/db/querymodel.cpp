/*
 * Presents a query's row buffer as a flat Qt table model. rebuildColumns maps model columns to
 * field indexes and takes the current fetched row count; data reads cells through valueAt by
 * 0-based row, so the query's current row never moves, and formats them with displayText. Rows
 * fetched later reach the view only through fetchMore, which announces them with row insertions. A
 * reopened or rewritten query needs reset() before its new fields and rows are shown.
 */
#include "platform/db/querymodel.h"
#include "platform/db/query.h"
#include <QLocale>

namespace db {

QString displayText(const QVariant &value, const QString &displayFormat)
{
    if (value.isNull())
        return QString();
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    switch (value.typeId()) {
    // With a currency-style format such as "R$#,##0.00", 1234.5 becomes the text before the first
    // '#' ("R$") plus the Brazilian-locale "1.234,50"; other doubles give up to 15 significant
    // digits with a decimal comma, so 0.1 shows "0,1".
    case QMetaType::Double: {
        if (displayFormat.contains(QLatin1String("0.00")))
            return QString(displayFormat).section(QLatin1Char('#'), 0, 0) + br.toString(value.toDouble(), 'f', 2);
        QString s = QString::number(value.toDouble(), 'g', 15);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case QMetaType::QDate:
        // Display formats write months as "mm", but Qt reads lower-case m as minutes, so every 'm'
        // becomes 'M': "dd/mm/yyyy" becomes "dd/MM/yyyy".
        return value.toDate().toString(displayFormat.isEmpty() ? QStringLiteral("dd/MM/yyyy") : QString(displayFormat).replace(QLatin1Char('m'), QLatin1Char('M')));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!displayFormat.isEmpty()) {
            QString f = displayFormat;
            // Display formats write minutes as "nn"; the month part "mm/" is raised to "MM/" first
            // so that the later "nn" to "mm" swap is not turned into months.
            f.replace(QLatin1String("mm/"), QLatin1String("MM/")).replace(QLatin1String("nn"), QLatin1String("mm"));
            return dt.toString(f);
        }
        // A value at exactly midnight is taken as a plain date and shows no time.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy")) : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::QTime:
        return value.toTime().toString(displayFormat.isEmpty() ? QStringLiteral("HH:mm:ss") : QString(displayFormat).replace(QLatin1String("nn"), QLatin1String("mm")));
    case QMetaType::QByteArray:
        return QStringLiteral("(BLOB)");
    default:
        return value.toString();
    }
}

QueryModel::QueryModel(Query *query, QObject *parent) : QAbstractTableModel(parent) { setQuery(query); }

void QueryModel::setQuery(Query *query)
{
    beginResetModel();
    m_query = query;
    rebuildColumns();
    endResetModel();
}

void QueryModel::reset()
{
    beginResetModel();
    rebuildColumns();
    endResetModel();
}

void QueryModel::rebuildColumns()
{
    m_columns.clear();
    m_rows = 0;
    // An inactive query or no query leaves zero columns and zero rows.
    if (!m_query || !m_query->active())
        return;
    if (m_columnFields.isEmpty()) {
        for (int i = 0; i < m_query->fieldCount(); ++i)
            if (m_query->field(i).meta().visible)
                m_columns << i;
    } else {
        for (const QString &name : m_columnFields)
            if (const int i = m_query->fieldIndex(name); i >= 0)
                m_columns << i;
    }
    // A snapshot of the buffered rows; rows fetched after this must be announced by fetchMore.
    m_rows = m_query->fetchedCount();
}

void QueryModel::setColumnFields(const QStringList &fields)
{
    beginResetModel();
    m_columnFields = fields;
    rebuildColumns();
    endResetModel();
}

void QueryModel::setColumnTitle(const QString &field, const QString &title)
{
    // Titles are keyed in upper case, so headerData's lookup ignores the case of the field name.
    m_titles.insert(field.toUpper(), title);
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

int QueryModel::fieldOfColumn(int column) const { return column >= 0 && column < m_columns.size() ? m_columns[column] : -1; }

int QueryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int QueryModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns.size(); }

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!m_query || !index.isValid() || index.row() >= m_rows)
        return {};
    const int f = m_columns.value(index.column(), -1);
    // The query may have been closed or rewritten before reset() came.
    if (f < 0 || f >= m_query->fieldCount())
        return {};
    const QVariant v = m_query->valueAt(index.row(), f);
    switch (role) {
    case Qt::DisplayRole:
        return displayText(v, m_query->field(f).meta().displayFormat);
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole: {
        // The field's own alignment is kept, with vertical centring always added.
        if (const Qt::Alignment a = m_query->field(f).meta().alignment)
            return int(a | Qt::AlignVCenter);
        const FieldType t = m_query->field(f).dataType();
        if (t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::Float)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    default:
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const int f = m_columns.value(section, -1);
    if (f < 0 || f >= m_query->fieldCount())
        return QVariant();
    const auto titulo = m_titles.constFind(m_query->field(f).fieldName().toUpper());
    return titulo != m_titles.constEnd() ? *titulo : m_query->field(f).displayLabel();
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query && m_query->active() &&
           (m_query->fetchedCount() > m_rows || !m_query->allFetched());
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Fetch a page beyond what the view has, without moving the current row.
    const int want = m_rows + 256;
    // With 300 rows shown this buffers up to row 556; rows already buffered past that, for example
    // by a locate, are included as well.
    m_query->fetchTo(want);
    const int have = m_query->fetchedCount();
    if (have > m_rows) {
        beginInsertRows({}, m_rows, have - 1);
        m_rows = have;
        endInsertRows();
    }
}

} // namespace db
