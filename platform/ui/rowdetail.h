#pragma once
// What tells a row of a list of names apart from another of the same name
// (a patient's registration number, birth date or phone): kept in the row
// under RowDetailRole and drawn beside its name, dimmer, in the list; never
// part of the name the row puts into its box.
#include <Qt>

class QAbstractItemView;
class QComboBox;

namespace ui {

constexpr int RowDetailRole = Qt::UserRole + 40;

// The rows of `view` show their detail beside the text.
void showRowDetails(QAbstractItemView *view);
// The combo's own list shows them, and the combo's tooltip reads the chosen
// row's detail (nothing when it has none).
void showRowDetails(QComboBox *combo);
// The detail of the combo's chosen row as its tooltip, for a caller that
// chose a row without the combo saying so.
void showChosenDetail(QComboBox *combo);
// The combo's lists (its own, and the one typing opens) open at least as
// wide as its widest row with its detail (within the screen), so a narrow
// box's list still shows both apart. Called when the rows change.
void fitRowDetails(QComboBox *combo);

} // namespace ui
