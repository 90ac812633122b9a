/*
 * A non-editable combo box that lists rows of key and text and reports the chosen key. It is
 * filled either from every row of a db::Query or, in search mode, from a LookupSearch whose from
 * and around calls return rows for a typed text or around a key. refresh builds the row list, and
 * showRows replaces the items and chooses the key held before. changed is emitted only when the
 * chosen key, compared as text, really differs from the last one reported. Typed letters choose a
 * row by prefix, and having no row chosen reads as key -1.
 */
#include "platform/ui/lookupcombo.h"
#include "platform/ui/clickthrough.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/rowdetail.h"
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace ui {

namespace {
// Letters typed more than a second apart start a new prefix instead of extending it.
constexpr int kPrefixPauseMs = 1000;
// The narrowest a lookup asks to be, in letters.
constexpr int kNarrowestLetters = 8;

// Keys are compared by their text, so 5 matches "5" and -1 matches "-1"; a null key matches only
// another null key.
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toString() == b.toString();
}
} // namespace

LookupCombo::LookupCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setCurrentIndex(-1);
    ui::passClicksThrough(this);
    // Index changes made while showRows reloads are ignored; showRows reports the result itself.
    connect(this, &QComboBox::currentIndexChanged, this, ui::guarded([this] {
        if (m_loading)
            return;
        const QVariant k = keyValue();
        if (!sameKey(k, m_lastKey)) {
            m_lastKey = k;
            emit changed();
        }
    }));
}

void LookupCombo::setLookupSource(db::Query *query, const QString &keyField, const QString &displayField)
{
    m_keyField = keyField;
    m_displayField = displayField;
    if (query && query != m_query) {
        QPointer<LookupCombo> self(this);
        // The callback acts only while this combo exists and is still bound to that query, so a
        // query it has moved off refreshes nothing.
        query->listenAfterOpen([self](db::Query &q) {
            if (self && self->m_query == &q)
                self->refresh();
        });
    }
    m_query = query;
    refresh();
}

void LookupCombo::setLookupSearch(LookupSearch search)
{
    m_query = nullptr;
    m_search = std::move(search);
    showRowDetails(this);
    refresh();
}

void LookupCombo::showRows(const QList<LookupRow> &rows, const QVariant &key)
{
    m_loading = true;
    QComboBox::clear();
    // The rows go in at once: a row at a time would have the list follow each.
    QList<QStandardItem *> items;
    items.reserve(rows.size());
    for (const LookupRow &r : rows) {
        auto *item = new QStandardItem(r.text);
        item->setData(r.key, Qt::UserRole);
        if (!r.detail.isEmpty())
            item->setData(r.detail, RowDetailRole);
        items << item;
    }
    // The combo's usual model takes all the rows in one append; any other model gets them one by
    // one, and the temporary items are deleted.
    if (auto *m = qobject_cast<QStandardItemModel *>(model())) {
        m->invisibleRootItem()->appendRows(items);
    } else {
        for (QStandardItem *item : std::as_const(items)) {
            addItem(item->text(), item->data(Qt::UserRole));
            setItemData(count() - 1, item->data(RowDetailRole), RowDetailRole);
            delete item;
        }
    }
    setCurrentIndex(sameKey(key, -1) ? -1 : findKey(key));
    m_loading = false;
    if (m_search.from) {
        showChosenDetail(this);
        fitRowDetails(this);
    }
    // changed is emitted at most once per reload. For example, a chosen key 7 that is missing from
    // the new rows leaves no row chosen, keyValue reads -1, and changed fires.
    const QVariant now = keyValue();
    if (!sameKey(now, m_lastKey)) {
        m_lastKey = now;
        emit changed();
    }
}

bool LookupCombo::chooseByPrefix(const QString &prefix)
{
    if (m_search.from) {
        const QList<LookupRow> rows = m_search.from(prefix);
        // In search mode the rows starting at the prefix are fetched. The call succeeds only when
        // the first row really starts with the prefix, and that list is then shown with its first
        // row chosen.
        if (rows.isEmpty() || !rows.first().text.startsWith(prefix, Qt::CaseInsensitive))
            return false;
        showRows(rows, rows.first().key);
        return true;
    }
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

void LookupCombo::refresh()
{
    if (m_search.from) {
        const QVariant key = keyValue();
        const bool chosen = !sameKey(key, -1);
        // With a row chosen and an around search, the rows around that key are fetched so it stays
        // on the list; otherwise the rows for an empty text are fetched.
        showRows(chosen && m_search.around ? m_search.around(key) : m_search.from(QString()), key);
        return;
    }
    if (!m_query || !m_query->active())
        return;
    const int k = m_query->fieldIndex(m_keyField);
    const int d = m_query->fieldIndex(m_displayField);
    if (k < 0 || d < 0)
        return;
    const db::FieldMeta *meta = m_query->findFieldMeta(m_displayField);
    const QString format = meta ? meta->displayFormat : QString();
    m_query->fetchAll();  // buffers the rows; the current row stays where it is
    QList<LookupRow> rows;
    rows.reserve(m_query->fetchedCount());
    for (int r = 0; r < m_query->fetchedCount(); ++r)
        rows.append({m_query->valueAt(r, k), db::displayText(m_query->valueAt(r, d), format)});
    showRows(rows, keyValue());
}

int LookupCombo::findKey(const QVariant &key) const
{
    for (int i = 0; i < count(); ++i)
        if (sameKey(itemData(i), key))
            return i;
    return -1;
}

QVariant LookupCombo::keyValue() const
{
    const int i = currentIndex();
    // No row chosen gives -1 rather than an invalid key, and the callers here test for -1.
    return i < 0 ? QVariant(-1) : itemData(i);
}

void LookupCombo::setKeyValue(const QVariant &key)
{
    if (!key.isValid() || key.isNull() || sameKey(key, -1)) {
        clear();
        return;
    }
    int i = findKey(key);
    if (i < 0 && m_search.around) {
        // Not on the screen held: the screen that holds it.
        showRows(m_search.around(key), key);
        return;
    }
    if (i < 0) {
        // The query may have been reopened without our hearing of it.
        refresh();
        i = findKey(key);
    }
    // If the key is still missing after the refresh, i stays -1 and no row is chosen.
    setCurrentIndex(i);
}

QString LookupCombo::displayText() const { return currentIndex() < 0 ? QString() : currentText(); }

void LookupCombo::clear()
{
    // Only the choice and the typed prefix are cleared; the rows stay.
    m_prefix.clear();
    setCurrentIndex(-1);
}

bool LookupCombo::isDroppedDown() const { return view() && view()->isVisible(); }

void LookupCombo::closeUpAccepting()
{
    if (!isDroppedDown())
        return;
    // The row highlighted in the list is read before hidePopup and then made current.
    const int row = view()->currentIndex().row();
    hidePopup();
    if (row >= 0)
        setCurrentIndex(row);
}

QSize LookupCombo::minimumSizeHint() const
{
    QSize most = QComboBox::minimumSizeHint();
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QSize curto = style()->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                                  QSize(fontMetrics().horizontalAdvance(QLatin1Char('x')) * kNarrowestLetters,
                                                        fontMetrics().height()),
                                                  this);
    // The width is never more than eight letters plus the style's frame and arrow need; the height
    // stays Qt's own.
    most.setWidth(std::min(most.width(), curto.width()));
    return most;
}

void LookupCombo::showPopup()
{
    // Dropped down by a click as well: a failed read is the program's to tell.
    deliverErrors([this] { refresh(); });
    QComboBox::showPopup();
}

void LookupCombo::typeAhead(const QString &text)
{
    // Example: typing a and then b within a second tries "ab". If no row starts with it, the
    // prefix stays "a", and typing b after a longer pause tries "b" alone.
    if (!m_prefixClock.isValid() || m_prefixClock.elapsed() > kPrefixPauseMs)
        m_prefix.clear();
    m_prefixClock.restart();
    const QString wanted = m_prefix + text;
    if (chooseByPrefix(wanted))
        m_prefix = wanted;
    // No row starts with it: the key is ignored and the prefix kept.
}

void LookupCombo::keyPressEvent(QKeyEvent *event)
{
    if (isDroppedDown()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // Shift and keypad do not count as modifiers, so capitals and keypad digits type ahead, while
    // Ctrl or Alt combinations go to the combo's own handling.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        clear();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace && mods == Qt::NoModifier) {
        if (!m_prefix.isEmpty()) {
            m_prefix.chop(1);
            m_prefixClock.restart();
            if (!m_prefix.isEmpty())
                deliverErrors([this] { chooseByPrefix(m_prefix); });
        }
        event->accept();
        return;
    }
    const QString text = event->text();
    if (mods == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
        deliverErrors([&] { typeAhead(text); });
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace ui
