#include "platform/ui/screenfit.h"
#include <QGuiApplication>
#include <algorithm>
#include <QScreen>
#include <QWidget>

namespace ui {

void fitToScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    const QWidget *onde = window->parentWidget() ? window->parentWidget()->window() : window;
    QScreen *screen = onde->screen() ? onde->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // The window manager's frame (title bar, borders) also needs room.
    const QRect frame = window->frameGeometry();
    const QSize decoration = window->testAttribute(Qt::WA_WState_Created)
                                 ? frame.size() - window->size()
                                 : QSize(0, 0);
    const QSize most = (room.size() - decoration).expandedTo(window->minimumSize());
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most));
    // Moved inside only once it has a place of its own (a dialog not yet
    // placed is centred over its owner when shown).
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    const QRect now = window->frameGeometry();
    QPoint p = now.topLeft();
    if (now.right() > room.right())
        p.setX(room.right() - now.width() + 1);
    if (now.bottom() > room.bottom())
        p.setY(room.bottom() - now.height() + 1);
    p.setX(std::max(p.x(), room.left()));
    p.setY(std::max(p.y(), room.top()));
    if (p != now.topLeft())
        window->move(p);
}

} // namespace ui
