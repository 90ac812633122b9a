/*
 * Keeps windows within their screen's available area. fitToScreen shrinks a window to that area
 * less its frame, not below its minimum size, and pulls a moved window back inside;
 * placementWithin clamps a stored place and size per axis in 64 bits, and placeWithinScreen
 * chooses the screen and applies the clamped rectangle.
 */
#include "platform/ui/screenfit.h"
#include <QGuiApplication>
#include <algorithm>
#include <climits>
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
    // Before the native window exists the frame is unknown, so no room is kept for it.
    const QSize decoration = window->testAttribute(Qt::WA_WState_Created)
                                 ? frame.size() - window->size()
                                 : QSize(0, 0);
    // The minimum wins over the room, so a window with a large minimum may still overhang the
    // screen.
    const QSize most = (room.size() - decoration).expandedTo(window->minimumSize());
    if (window->width() > most.width() || window->height() > most.height())
        window->resize(window->size().boundedTo(most));
    // Moved inside only once it has a place of its own (a dialog not yet
    // placed is centred over its owner when shown).
    if (!window->testAttribute(Qt::WA_Moved))
        return;
    const QRect now = window->frameGeometry();
    QPoint p = now.topLeft();
    // With a room 1920 wide at 0 and a frame 800 wide at 1500, the right edge 2299 passes 1919, so
    // x becomes 1920 - 800 = 1120.
    if (now.right() > room.right())
        p.setX(room.right() - now.width() + 1);
    if (now.bottom() > room.bottom())
        p.setY(room.bottom() - now.height() + 1);
    p.setX(std::max(p.x(), room.left()));
    p.setY(std::max(p.y(), room.top()));
    if (p != now.topLeft())
        window->move(p);
}

QRect placementWithin(qint64 left, qint64 top, qint64 width, qint64 height, const QRect &room, const QSize &minimum,
                      const QSize &decoration)
{
    // Along one axis: the length within the room, then the place.
    auto axis = [](qint64 place, qint64 length, qint64 roomStart, qint64 roomLength, qint64 least, qint64 frame,
                   int *outPlace, int *outLength) {
        const qint64 most = std::max<qint64>(1, roomLength - frame);
        // Length 2147483647 in a room of 1080 with a frame of 30 gives min(2147483647, 1050) =
        // 1050.
        const qint64 n = std::max(std::clamp<qint64>(length, 1, most), std::max<qint64>(least, 0));
        // The last place keeps frame and window inside; in that example it is 0, so a place of
        // -5000000 becomes 0.
        const qint64 last = roomStart + roomLength - (n + frame);
        *outPlace = int(std::max(roomStart, std::min(place, last)));
        *outLength = int(std::min<qint64>(n, QWIDGETSIZE_MAX));
    };
    int x = 0, y = 0, w = 0, h = 0;
    axis(left, width, room.x(), room.width(), minimum.width(), decoration.width(), &x, &w);
    axis(top, height, room.y(), room.height(), minimum.height(), decoration.height(), &y, &h);
    return QRect(x, y, w, h);
}

void placeWithinScreen(QWidget *window, qint64 left, qint64 top, qint64 width, qint64 height, bool ownArea)
{
    if (!window || !window->isWindow())
        return;
    QScreen *screen = nullptr;
    // screenAt takes only int coordinates, so a place outside that range falls back to the
    // window's own screen.
    if (left >= INT_MIN && left <= INT_MAX && top >= INT_MIN && top <= INT_MAX)
        screen = QGuiApplication::screenAt(QPoint(int(left), int(top)));
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize decoration = window->testAttribute(Qt::WA_WState_Created)
                                 ? window->frameGeometry().size() - window->size()
                                 : QSize(0, 0);
    const QRect r = placementWithin(left, top, width, height, screen->availableGeometry(), window->minimumSize(),
                                    decoration);
    if (ownArea) {
        // The frame was left room above.
        window->setGeometry(r);
    } else {
        // Here the place is the frame's: move positions the frame, while resize sets only the
        // window's own area.
        window->resize(r.size());
        window->move(r.topLeft());
    }
}

} // namespace ui
