#pragma once
// An open combo list holds the mouse: a press outside it would only close
// it, and what the user aimed at (the next field, a button) would need a
// second click, while what he typed next went into the list. Here the list
// closes and the press goes on to what lies under the pointer.
class QComboBox;
class QMouseEvent;
class QWidget;

namespace ui {

// For every press outside the combo's own list while it is open; a second
// call for the same combo does nothing. The program's conventions
// (keyboard.h) give it to every drop-down when it is first shown.
void passClicksThrough(QComboBox *combo);
// For one press that reached `list`, the combo's own list or another list
// it opened, from an event filter of the caller's; true when the press fell
// outside the list and was handled here.
bool passClickThrough(QComboBox *combo, QWidget *list, QMouseEvent *event);

} // namespace ui
