#pragma once
// Keyboard conventions that hold for every window of the program, whether or
// not its form configures the keyboard itself:
//  - a memo passes Tab and Shift+Tab on to the next or previous control (Enter
//    still makes a new line there), unless it is marked as taking tabs;
//  - so does every grid, also from the editor of a cell (which keeps what was
//    typed, as Enter keeps it); the arrow keys move between its cells;
//  - a drop-down whose list is open lets a click elsewhere through
//    (clickthrough.h): the list closes and the button clicked is pressed;
//  - a window shown (a form, a dialog, modal or not; not a tool window such
//    as the daily note, nor one shown without activating) is made the active
//    window, so the field its form focused takes what is typed at once, and
//    when it goes away while active the window it was shown over takes the
//    keyboard back: where no window manager does either, they took no key
//    until clicked.

class QWidget;

namespace ui {

// Installs the conventions on the application; once is enough.
void installKeyboardConventions();

// Moves the focus to the next control in tab order of `from`'s window that
// can take it (enabled, shown, reached by Tab).
void focusNext(QWidget *from);

// A memo whose text is tab-separated keeps Tab as a character; a grid marked
// so moves between its cells by Tab.
void setTakesTabs(QWidget *memo, bool on = true);
bool takesTabs(const QWidget *memo);

} // namespace ui
