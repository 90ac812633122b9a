#include "platform/ui/keyboard.h"
#include "platform/ui/clickthrough.h"
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QLineEdit>
#include <QTableView>
#include <QTextEdit>

namespace ui {

namespace {

const char *const kTakesTabs = "SalvoraTakesTabs";

void applyTabRule(QWidget *w)
{
    const bool moves = !takesTabs(w);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setTabChangesFocus(moves);
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->setTabChangesFocus(moves);
    else if (auto *grid = qobject_cast<QTableView *>(w))
        grid->setTabKeyNavigation(!moves);
}

bool isTabKey(const QKeyEvent *k)
{
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
           !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The editor of a cell, that `watched` is or lies in, of a grid that passes
// Tab on; its grid in `grid`.
QWidget *cellEditor(QObject *watched, QAbstractItemView **grid)
{
    for (QWidget *w = qobject_cast<QWidget *>(watched); w && !w->isWindow(); w = w->parentWidget()) {
        auto *g = qobject_cast<QTableView *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
        if (g && w->parentWidget() == g->viewport()) {
            *grid = g;
            return g->tabKeyNavigation() ? nullptr : w;
        }
    }
    return nullptr;
}

// Tab in a cell's editor: the cell keeps what was typed, as Enter would
// keep it, and the focus leaves the grid as from the grid itself (the
// editor's own Tab would open the next cell, round and round).
bool leaveGridFromEditor(QAbstractItemView *grid, QWidget *editor, const QKeyEvent *tab)
{
    // A value its field does not accept stays in the editor, with the focus.
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && !line->hasAcceptableInput())
        return true;
    if (QAbstractItemDelegate *delegate = grid->itemDelegateForIndex(grid->currentIndex())) {
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    QKeyEvent again(QEvent::KeyPress, tab->key(), tab->modifiers(), tab->text());
    QCoreApplication::sendEvent(grid, &again);
    return true;
}

// A window of its own that the user works in (a form, a dialog, the main
// window), as opposed to a tool window beside his work (the daily note), a
// pop-up, a tip or the splash, and to one shown on purpose without taking
// the keyboard.
bool takesKeyboardWhenShown(const QWidget *w)
{
    if (!w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating) ||
        w->testAttribute(Qt::WA_DontShowOnScreen) || (w->windowFlags() & Qt::WindowDoesNotAcceptFocus))
        return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// Every widget is polished once before it is first shown: the memos and the
// grids get their Tab rule there, and every drop-down its click-through,
// whichever screen made them.
//
// A window shown is made the active window, modal or not, so the field its
// form focused takes what is typed at once: where no window manager hands a
// new window the keyboard (and Qt by itself hands it only to a modal one), a
// window shown beside another (the booking's transfer) took no key until
// clicked. A window that goes away while active hands the keyboard back to
// the one it was shown over (its parent's, or the one active when it came),
// which otherwise, having no window manager either, took no key until
// clicked.
class Conventions : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && !event->spontaneous() &&
            watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            auto *w = static_cast<QWidget *>(watched);
            if (takesKeyboardWhenShown(w)) {
                if (event->type() == QEvent::Show)
                    shown(w);
                else
                    hidden(w);
            }
        } else if (event->type() == QEvent::Polish && watched->isWidgetType()) {
            applyTabRule(static_cast<QWidget *>(watched));
            if (auto *combo = qobject_cast<QComboBox *>(watched))
                passClicksThrough(combo);
        } else if (event->type() == QEvent::KeyPress && isTabKey(static_cast<QKeyEvent *>(event))) {
            QAbstractItemView *grid = nullptr;
            if (QWidget *editor = cellEditor(watched, &grid))
                return leaveGridFromEditor(grid, editor, static_cast<QKeyEvent *>(event));
        }
        return false;
    }

private:
    void shown(QWidget *w)
    {
        // The window it is shown over: its parent's, or else the one active then.
        QWidget *over = w->parentWidget() ? w->parentWidget()->window() : QApplication::activeWindow();
        m_before.insert(w, over != w ? over : nullptr);
        w->activateWindow();
    }

    void hidden(QWidget *w)
    {
        QPointer<QWidget> before = m_before.take(w);
        if (!before || !before->isVisible())
            before = onlyWindowLeft(w);
        if (!before)
            return;
        // Unless another window has taken the keyboard meanwhile; the modal
        // window it goes back to is the only one that can.
        QWidget *active = QApplication::activeWindow();
        if (active == w || !active || QApplication::activeModalWidget() == before)
            before->activateWindow();
    }

    // What it was shown over is gone (a window shown before any other was
    // active, as the birthdays after the log-in): the modal window now, or
    // else the one window left that takes the keyboard.
    static QWidget *onlyWindowLeft(const QWidget *w)
    {
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != w)
            return modal;
        QWidget *left = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets()) {
            if (t == w || !t->isVisible() || !takesKeyboardWhenShown(t))
                continue;
            if (left)
                return nullptr;
            left = t;
        }
        return left;
    }

    // Each window shown, with the window it was shown over.
    QHash<const QWidget *, QPointer<QWidget>> m_before;
};

} // namespace

void installKeyboardConventions()
{
    auto *app = QCoreApplication::instance();
    const QString name = QStringLiteral("SalvoraKeyboardConventions");
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *conventions = new Conventions(app);
    conventions->setObjectName(name);
    app->installEventFilter(conventions);
}

void setTakesTabs(QWidget *memo, bool on)
{
    if (!memo)
        return;
    memo->setProperty(kTakesTabs, on);
    applyTabRule(memo);
}

void focusNext(QWidget *from)
{
    if (!from)
        return;
    QWidget *window = from->window();
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() != window || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool takesTabs(const QWidget *memo) { return memo && memo->property(kTakesTabs).toBool(); }

} // namespace ui
