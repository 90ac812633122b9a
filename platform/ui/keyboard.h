#pragma once
// Keyboard conventions that hold for every window of the program, whether or
// not its form configures the keyboard itself:
//  - a memo passes Tab and Shift+Tab on to the next or previous control (Enter
//    still makes a new line there), unless it is marked as taking tabs.

class QWidget;

namespace ui {

// Installs the conventions on the application; once is enough.
void installKeyboardConventions();

// Moves the focus to the next control in tab order of `from`'s window that
// can take it (enabled, shown, reached by Tab).
void focusNext(QWidget *from);

// A memo whose text is tab-separated keeps Tab as a character.
void setTakesTabs(QWidget *memo, bool on = true);
bool takesTabs(const QWidget *memo);

} // namespace ui
