#include "platform/ui/clickthrough.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>

namespace ui {

namespace {

// Takes the next release of the mouse button, wherever the window system
// delivers it, to one widget; then goes.
class ReleaseTo : public QObject
{
public:
    explicit ReleaseTo(QWidget *target) : QObject(qApp), m_target(target) { qApp->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease || !watched->isWindowType())
            return false;
        qApp->removeEventFilter(this);
        deleteLater();
        if (!m_target)
            return false;
        const auto *e = static_cast<QMouseEvent *>(event);
        const QPointF global = e->globalPosition();
        QMouseEvent release(QEvent::MouseButtonRelease, m_target->mapFromGlobal(global), global, e->button(),
                            e->buttons(), e->modifiers());
        QCoreApplication::sendEvent(m_target, &release);
        // The toolkit still sees it, to end the press on its side (a widget
        // that got no press ignores a release).
        return false;
    }

private:
    QPointer<QWidget> m_target;
};

// The filter on the frame that holds a combo's own list.
class OwnList : public QObject
{
public:
    explicit OwnList(QComboBox *combo) : QObject(combo), m_combo(combo) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        return passClickThrough(m_combo, qobject_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
    }

private:
    QComboBox *m_combo;
};

} // namespace

void passClicksThrough(QComboBox *combo)
{
    // Once per combo, however many ways it is reached (its own class, the
    // program's conventions for every drop-down).
    static const char *const kDone = "SalvoraClicksThrough";
    if (!combo || combo->property(kDone).toBool())
        return;
    combo->setProperty(kDone, true);
    // The combo's own list lives in a frame of its own, the window that
    // holds the mouse while it is open.
    combo->view()->window()->installEventFilter(new OwnList(combo));
}

bool passClickThrough(QComboBox *combo, QWidget *list, QMouseEvent *event)
{
    if (!combo || !list || !list->isVisible() || list->rect().contains(event->position().toPoint()))
        return false;
    const QPoint global = event->globalPosition().toPoint();
    if (list == combo->view() || list->isAncestorOf(combo->view()))
        combo->hidePopup();
    else
        list->hide();
    QWidget *target = QApplication::widgetAt(global);
    // Not into another popup, nor past a modal window that blocks the
    // target; and a click on the box itself only closes its list, as it
    // always has (passed on, it would open the list again).
    QWidget *modal = QApplication::activeModalWidget();
    if (!target || target == list || list->isAncestorOf(target) || target == combo || combo->isAncestorOf(target) ||
        QApplication::activePopupWidget() || (modal && !modal->isAncestorOf(target)))
        return true;
    // The toolkit gives the focus only for a press from the window system:
    // the field clicked takes it here, as a real click would give it, so
    // what is typed next goes there.
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
            w->setFocus(Qt::MouseFocusReason);
            break;
        }
        if (w->isWindow())
            break;
    }
    QMouseEvent press(QEvent::MouseButtonPress, target->mapFromGlobal(global), global, event->button(),
                      event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(target, &press);
    // The toolkit keeps the release of a press that closed a list from the
    // window below: it is handed to the same target.
    new ReleaseTo(target);
    return true;
}

} // namespace ui
