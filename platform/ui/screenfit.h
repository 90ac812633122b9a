#pragma once
// A window never opens larger than the room its screen has for windows, nor
// partly off it: a size set in code or stored in a placement file for a
// bigger screen is brought within the screen (never below the window's own
// minimum), and the window is moved inside.
class QWidget;

namespace ui {

void fitToScreen(QWidget *window);

} // namespace ui
