#include "platform/ui/keyboard.h"
#include "platform/ui/clickthrough.h"
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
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

// Every widget is polished once before it is first shown: the memos and the
// grids get their Tab rule there, and every drop-down its click-through,
// whichever screen made them.
class Conventions : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType()) {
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
