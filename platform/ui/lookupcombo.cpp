#include "platform/ui/lookupcombo.h"
#include "platform/ui/clickthrough.h"
#include "platform/db/query.h"
#include "platform/db/querymodel.h"
#include "platform/ui/errorsink.h"
#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <algorithm>

namespace ui {

namespace {
constexpr int kPrefixPauseMs = 1000;
// The narrowest a lookup asks to be, in letters.
constexpr int kNarrowestLetters = 8;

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
        query->listenAfterOpen([self](db::Query &q) {
            if (self && self->m_query == &q)
                self->refresh();
        });
    }
    m_query = query;
    refresh();
}

void LookupCombo::refresh()
{
    if (!m_query || !m_query->active())
        return;
    const int k = m_query->fieldIndex(m_keyField);
    const int d = m_query->fieldIndex(m_displayField);
    if (k < 0 || d < 0)
        return;
    const QVariant key = keyValue();
    const db::FieldMeta *meta = m_query->findFieldMeta(m_displayField);
    const QString format = meta ? meta->displayFormat : QString();

    m_loading = true;
    QComboBox::clear();
    m_query->fetchAll();  // buffers the rows; the current row stays where it is
    const int rows = m_query->fetchedCount();
    for (int r = 0; r < rows; ++r)
        addItem(db::displayText(m_query->valueAt(r, d), format), m_query->valueAt(r, k));
    setCurrentIndex(sameKey(key, -1) ? -1 : findKey(key));
    m_loading = false;

    const QVariant now = keyValue();
    if (!sameKey(now, m_lastKey)) {
        m_lastKey = now;
        emit changed();
    }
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
    return i < 0 ? QVariant(-1) : itemData(i);
}

void LookupCombo::setKeyValue(const QVariant &key)
{
    if (!key.isValid() || key.isNull() || sameKey(key, -1)) {
        clear();
        return;
    }
    int i = findKey(key);
    if (i < 0) {
        // The query may have been reopened without our hearing of it.
        refresh();
        i = findKey(key);
    }
    setCurrentIndex(i);
}

QString LookupCombo::displayText() const { return currentIndex() < 0 ? QString() : currentText(); }

void LookupCombo::clear()
{
    m_prefix.clear();
    setCurrentIndex(-1);
}

bool LookupCombo::isDroppedDown() const { return view() && view()->isVisible(); }

void LookupCombo::closeUpAccepting()
{
    if (!isDroppedDown())
        return;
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
    most.setWidth(std::min(most.width(), curto.width()));
    return most;
}

void LookupCombo::showPopup()
{
    refresh();
    QComboBox::showPopup();
}

void LookupCombo::typeAhead(const QString &text)
{
    if (!m_prefixClock.isValid() || m_prefixClock.elapsed() > kPrefixPauseMs)
        m_prefix.clear();
    m_prefixClock.restart();
    const QString wanted = m_prefix + text;
    for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(wanted, Qt::CaseInsensitive)) {
            m_prefix = wanted;
            setCurrentIndex(i);
            return;
        }
    }
    // No row starts with it: the key is ignored and the prefix kept.
}

void LookupCombo::keyPressEvent(QKeyEvent *event)
{
    if (isDroppedDown()) {
        QComboBox::keyPressEvent(event);
        return;
    }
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
            for (int i = 0; !m_prefix.isEmpty() && i < count(); ++i)
                if (itemText(i).startsWith(m_prefix, Qt::CaseInsensitive)) {
                    setCurrentIndex(i);
                    break;
                }
        }
        event->accept();
        return;
    }
    const QString text = event->text();
    if (mods == Qt::NoModifier && !text.isEmpty() && text.at(0).isPrint()) {
        typeAhead(text);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace ui
