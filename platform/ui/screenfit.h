#pragma once
// Brings a window within the room its screen has for windows: a size set in
// code or kept in a placement file for a bigger screen shrinks to the screen
// (never below the window's own minimum), and a window placed partly off the
// screen moves inside. Mostra_Modal applies it to every dialog it shows.
#include <QRect>
#include <QSize>
#include <QtGlobal>

class QWidget;

namespace ui {

void fitToScreen(QWidget *window);

// A placement read from a file (left, top, width, height), brought within
// `room` before anything is made of it: the size no bigger than the room less
// the window manager's `decoration` (nor smaller than `minimum`), and the
// window, decoration included, inside the room. Values of any size are taken
// without overflow, so a file saying 2147483647 x 2147483647, or a place far
// off to the left, still gives a window on the screen. The result's top left
// is the place, its size the window's size.
QRect placementWithin(qint64 left, qint64 top, qint64 width, qint64 height, const QRect &room,
                      const QSize &minimum = QSize(0, 0), const QSize &decoration = QSize(0, 0));

// Places `window` where a placement file puts it, brought within the
// available room of the screen that place is on (the window's own screen when
// none is): the only way a stored place and size reaches a window.
// The place is the window's frame, as the daily note stores it; a placement
// of the window's own area (the form placement files) passes `ownArea`.
void placeWithinScreen(QWidget *window, qint64 left, qint64 top, qint64 width, qint64 height,
                       bool ownArea = false);

} // namespace ui
