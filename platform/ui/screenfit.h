#pragma once
// Brings a window within the room its screen has for windows: a size set in
// code or kept in a placement file for a bigger screen shrinks to the screen
// (never below the window's own minimum), and a window placed partly off the
// screen moves inside. Mostra_Modal applies it to every dialog it shows.
class QWidget;

namespace ui {

void fitToScreen(QWidget *window);

} // namespace ui
