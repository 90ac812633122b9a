#pragma once
// The free-text combos of names (patients, health plans): typing opens the
// list, all of it, with the first name that starts with what was typed
// highlighted, while the text stays as typed.
//
// Enter takes the highlighted row of the open list, so "UNI" with "UNIMED"
// highlighted gives UNIMED; a text that is a row itself, or that no row
// starts with, is kept as typed (and added to the items, so the next visit
// finds it). The list closes, the caret goes to the end and the focus moves
// on. Down and Delete open the list; Esc only closes it, never the window;
// arriving chooses the item the text names.
//
// A combo with a source (a register of many names) holds only a screen of
// names: the source's names from what was typed on, read afresh whenever
// the text is edited or the list opens, never the whole register.
#include <QStringList>
#include <functional>

class QComboBox;

namespace ui {

void makeTypeAhead(QComboBox *combo);
// The names from a typed text on, in the list's order: a screen of them.
using TypeAheadSource = std::function<QStringList(const QString &typed)>;
// Makes the combo a type-ahead one reading its names from `source`, and
// reads the first screen for the text it shows now.
void setTypeAheadSource(QComboBox *combo, TypeAheadSource source);
// Reads the combo's screen again for the text it shows, keeping the text
// and the caret; nothing for a combo without a source.
void reloadTypeAhead(QComboBox *combo);
bool isTypeAhead(const QComboBox *combo);
// The combo's own list or the list that typing opened is showing.
bool comboListOpen(const QComboBox *combo);
// What Enter does (above).
void acceptTypeAhead(QComboBox *combo);

} // namespace ui
