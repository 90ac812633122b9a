#include "platform/ui/keyboard.h"
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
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
}

// Every widget is polished once before it is first shown: the memos get
// their Tab rule there, whichever screen made them.
class Conventions : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            applyTabRule(static_cast<QWidget *>(watched));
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
