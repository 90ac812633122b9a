#include "platform/ui/typeahead.h"
#include "platform/ui/clickthrough.h"
#include "platform/ui/errorsink.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/rowdetail.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>
#include <optional>
#include <utility>

namespace ui {

namespace {

const char *const kOwner = "SalvoraTypeAheadCombo";
const char *const kKeysName = "SalvoraTypeAheadKeys";

QAbstractItemView *typedList(const QComboBox *combo)
{
    return combo && combo->completer() ? combo->completer()->popup() : nullptr;
}

// The row Enter would take is drawn chosen, quietly: choosing a row of the
// list the ordinary way would write its name over what is being typed.
void showHighlight(QComboBox *combo)
{
    QAbstractItemView *l = typedList(combo);
    if (!l || !l->selectionModel())
        return;
    const QSignalBlocker quiet(l->selectionModel());
    const QModelIndex row = l->currentIndex();
    if (row.isValid())
        l->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        l->selectionModel()->clearSelection();
    l->viewport()->update();
}

class Keys : public QObject
{
public:
    explicit Keys(QComboBox *combo) : QObject(combo), m_combo(combo)
    {
        setObjectName(QString::fromLatin1(kKeysName));
        // A text the user edits is his own: no row stays chosen under it.
        QObject::connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, ui::guarded([this] {
            m_chosenKey = QVariant();
            m_navigated = false;
        }));
        // A row taken from either list (a click, Enter in the combo's own
        // list, Up or Down in the box) is the user's choice.
        QObject::connect(m_combo, &QComboBox::activated, this, ui::guarded([this](int i) {
            if (i >= 0)
                choose(m_combo->itemData(i), m_combo->itemText(i));
        }));
    }

    void choose(const QVariant &key, const QString &text)
    {
        m_chosenKey = key;
        m_chosenText = text;
    }
    QVariant chosenKey() const
    {
        return m_chosenKey.isValid() && m_combo->currentText() == m_chosenText ? m_chosenKey : QVariant();
    }
    // The user moved the highlight in the list that typing opened.
    bool navigated() const { return m_navigated; }

    // The item the text shows: the chosen row's while it shows, else the
    // first that reads so.
    int indexFor(const QString &text) const
    {
        if (m_chosenKey.isValid() && text == m_chosenText)
            for (int i = 0; i < m_combo->count(); ++i)
                if (m_combo->itemText(i) == text && m_combo->itemData(i) == m_chosenKey)
                    return i;
        return m_combo->findText(text, Qt::MatchExactly);
    }

    // Replaces the items, the text staying as it is.
    void showRows(const QList<TypeAheadRow> &rows)
    {
        QLineEdit *edit = m_combo->lineEdit();
        const QString text = edit->text();
        const int caret = edit->cursorPosition();
        {
            const QSignalBlocker quiet(m_combo);
            m_combo->clear();
            // The rows go in at once: a row at a time would have the lists
            // that show them follow each.
            QList<QStandardItem *> items;
            items.reserve(rows.size());
            for (const TypeAheadRow &r : rows) {
                auto *item = new QStandardItem(r.text);
                item->setData(r.key, Qt::UserRole);
                if (!r.detail.isEmpty())
                    item->setData(r.detail, RowDetailRole);
                items << item;
            }
            if (auto *m = qobject_cast<QStandardItemModel *>(m_combo->model())) {
                m->invisibleRootItem()->appendRows(items);
            } else {
                for (QStandardItem *item : std::as_const(items)) {
                    m_combo->addItem(item->text(), item->data(Qt::UserRole));
                    m_combo->setItemData(m_combo->count() - 1, item->data(RowDetailRole), RowDetailRole);
                    delete item;
                }
            }
            m_combo->setCurrentIndex(indexFor(text));
            if (edit->text() != text)
                m_combo->setEditText(text);
        }
        edit->setCursorPosition(caret);
        showChosenDetail(m_combo);
        fitRowDetails(m_combo);
    }

    void setSource(TypeAheadSource source)
    {
        m_source = std::move(source);
        m_loadedFor.reset();
        if (!m_source || m_listening)
            return;
        m_listening = true;
        // Every edit, a typed key or a deletion, reads the names from the
        // text as it is now; a list open shows them with the row Enter takes.
        QObject::connect(m_combo->lineEdit(), &QLineEdit::textEdited, this, ui::guarded([this] {
            QPointer<QComboBox> combo = m_combo;
            const QAbstractItemView *lista = typedList(m_combo);
            const bool aberta = lista && lista->isVisible();
            QTimer::singleShot(0, this, guarded([this, combo, aberta] {
                if (!combo || !reload())
                    return;
                if (QAbstractItemView *l = typedList(combo); aberta || (l && l->isVisible())) {
                    combo->completer()->setCompletionPrefix(combo->currentText());
                    combo->completer()->complete();
                    showHighlight(combo);
                }
            }));
        }));
    }

    // Reads the screen of names for the text shown, unless it is the one
    // read last. True when the items changed.
    bool reload(bool always = false)
    {
        if (!m_source)
            return false;
        QLineEdit *edit = m_combo->lineEdit();
        const QString text = edit->text();
        if (!always && m_loadedFor && *m_loadedFor == text)
            return false;
        const QList<TypeAheadRow> rows = m_source(text);
        m_loadedFor = text;
        // The items change under the text, which stays as typed.
        showRows(rows);
        return true;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // A click on the box opens its own list: with the names for the
            // text it shows.
            if (watched == m_combo && !m_combo->view()->isVisible())
                deliverErrors([this] { reload(); });
            return passClickThrough(m_combo, qobject_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
        }
        // Only these two matter; the others also come while the combo is
        // being destroyed, when it is no combo any more.
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::KeyPress)
            return false;
        if (watched != m_combo && watched != m_combo->lineEdit())
            return listKey(event);
        if (event->type() == QEvent::FocusIn) {
            // The window given back (a message closed over it) is no arrival:
            // the field had the focus, and a list opened for it stays.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
                arrive();
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Escape:
            // A slip of the finger must not drop the window and what was typed.
            if (QAbstractItemView *l = typedList(m_combo))
                l->hide();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_combo->view()->isVisible())
                return false;  // the combo's own list takes it
            acceptTypeAhead(m_combo);
            return true;
        case Qt::Key_Down:
            if (comboListOpen(m_combo))
                return false;
            // The names for the text as the program may have set it.
            deliverErrors([this] { reload(); });
            m_combo->showPopup();
            return true;
        case Qt::Key_Delete:
            m_combo->completer()->complete();
            return false;
        default:
            // Any typed character opens the list; the edit then takes the key.
            if (!k->text().isEmpty() && k->text().at(0).isPrint() && !(k->modifiers() & Qt::ControlModifier)) {
                QPointer<QComboBox> combo = m_combo;
                QTimer::singleShot(0, this, guarded([this, combo] {
                    if (combo && combo->hasFocus() && combo->completer()) {
                        m_navigated = false;
                        reload();
                        combo->completer()->setCompletionPrefix(combo->currentText());
                        combo->completer()->complete();
                        showHighlight(combo);
                    }
                }));
            }
            return false;
        }
    }

private:
    // The list that typing opened holds the keyboard: Enter there is the
    // combo's Enter.
    bool listKey(QEvent *event)
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown ||
            key == Qt::Key_Home || key == Qt::Key_End)
            m_navigated = true;
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            // The list passes the key on to the edit and finds the row
            // again; it is drawn chosen once that is done.
            QPointer<QComboBox> combo = m_combo;
            QTimer::singleShot(0, this, [combo] {
                if (combo)
                    showHighlight(combo);
            });
            return false;
        }
        acceptTypeAhead(m_combo);
        return true;
    }

    void arrive()
    {
        if (QAbstractItemView *l = typedList(m_combo))
            l->hide();
        m_combo->hidePopup();
        const QString text = m_combo->currentText();
        const int i = indexFor(text);
        if (i >= 0 && m_combo->currentIndex() != i) {
            m_combo->setCurrentIndex(i);
            m_combo->setEditText(text);
        }
    }

    QComboBox *m_combo;
    TypeAheadSource m_source;
    bool m_listening = false;
    std::optional<QString> m_loadedFor;  // the text the items were read for
    QVariant m_chosenKey;                // the row the user chose, and its text
    QString m_chosenText;
    bool m_navigated = false;
};

Keys *keysOf(QComboBox *combo)
{
    return combo ? static_cast<Keys *>(combo->findChild<QObject *>(QString::fromLatin1(kKeysName), Qt::FindDirectChildrenOnly))
                 : nullptr;
}

} // namespace

void makeTypeAhead(QComboBox *combo)
{
    if (!combo || isTypeAhead(combo))
        return;
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    auto *c = new QCompleter(combo->model(), combo);
    c->setCaseSensitivity(Qt::CaseInsensitive);
    c->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    c->setMaxVisibleItems(8);
    combo->setCompleter(c);
    combo->setMaxVisibleItems(8);
    auto *keys = new Keys(combo);
    combo->installEventFilter(keys);
    combo->lineEdit()->installEventFilter(keys);
    c->popup()->installEventFilter(keys);
    // The combo's own list lives in a frame of its own, the window that
    // holds the mouse while it is open.
    combo->view()->window()->installEventFilter(keys);
    combo->setProperty(kOwner, true);
}

void setTypeAheadSource(QComboBox *combo, TypeAheadSource source)
{
    if (!combo)
        return;
    makeTypeAhead(combo);
    showRowDetails(combo);
    showRowDetails(combo->completer()->popup());
    Keys *keys = keysOf(combo);
    keys->setSource(std::move(source));
    keys->reload(true);
}

void setTypeAheadRows(QComboBox *combo, const QList<TypeAheadRow> &rows)
{
    if (!combo)
        return;
    makeTypeAhead(combo);
    keysOf(combo)->showRows(rows);
}

QVariant typeAheadKey(const QComboBox *combo)
{
    const Keys *keys = keysOf(const_cast<QComboBox *>(combo));
    return keys ? keys->chosenKey() : QVariant();
}

void chooseTypeAhead(QComboBox *combo, const QVariant &key, const QString &text)
{
    Keys *keys = keysOf(combo);
    if (!keys)
        return;
    keys->choose(key, text);
    const int i = keys->indexFor(text);
    if (combo->currentIndex() != i)
        combo->setCurrentIndex(i);
    if (combo->currentText() != text)
        combo->setEditText(text);
    showChosenDetail(combo);
}

void reloadTypeAhead(QComboBox *combo)
{
    if (Keys *keys = keysOf(combo))
        keys->reload(true);
}

bool isTypeAhead(const QComboBox *combo) { return combo && combo->property(kOwner).toBool(); }

bool comboListOpen(const QComboBox *combo)
{
    if (!combo)
        return false;
    if (combo->view() && combo->view()->isVisible())
        return true;
    const QAbstractItemView *l = typedList(combo);
    return l && l->isVisible();
}

void acceptTypeAhead(QComboBox *combo)
{
    if (!combo)
        return;
    Keys *keys = keysOf(combo);
    QString text = combo->currentText();
    if (QAbstractItemView *l = typedList(combo); l && l->isVisible()) {
        const QModelIndex highlighted = l->currentIndex();
        if (highlighted.isValid()) {
            const QString row = highlighted.data(combo->completer()->completionRole()).toString();
            const bool typedIsRow = combo->findText(text, Qt::MatchFixedString) >= 0;
            if (!typedIsRow || row.compare(text, Qt::CaseInsensitive) == 0) {
                text = row;
                // The row the list highlighted by itself is no choice among
                // rows of one name: the user moves to the one he means.
                int same = 0;
                for (int i = 0; i < combo->count(); ++i)
                    same += combo->itemText(i) == row;
                if (keys && (same <= 1 || keys->navigated()))
                    keys->choose(highlighted.data(Qt::UserRole), row);
            }
        }
        l->hide();
    }
    if (!text.isEmpty() && combo->findText(text, Qt::MatchExactly) < 0)
        combo->addItem(text);
    combo->hidePopup();
    const int i = keys ? keys->indexFor(text) : combo->findText(text, Qt::MatchExactly);
    if (i >= 0 && combo->currentIndex() != i)
        combo->setCurrentIndex(i);
    combo->setEditText(text);
    combo->lineEdit()->end(false);
    ui::focusNext(combo);
}

} // namespace ui
