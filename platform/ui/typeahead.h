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
//
// A row may stand for a record (its key): the box then knows which record
// the user chose, also among rows of the same name (each row's detail, drawn
// beside it, tells them apart). A row is chosen by a click in either list,
// by Up or Down in the box, or by Enter on the row the user highlighted; a
// text typed is no choice, even when it reads as a row does, and neither is
// Enter on the row the list highlighted by itself when another row bears the
// same name.
#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>

class QComboBox;

namespace ui {

void makeTypeAhead(QComboBox *combo);
// One row of the list: the text it puts into the box, the key of the record
// it stands for (none: a name only) and what tells it apart from rows of the
// same text (shown beside it, never put into the box).
struct TypeAheadRow
{
    QVariant key;
    QString text;
    QString detail{};
};
// The rows from a typed text on, in the list's order: a screen of them.
using TypeAheadSource = std::function<QList<TypeAheadRow>(const QString &typed)>;
// Makes the combo a type-ahead one reading its rows from `source`, and
// reads the first screen for the text it shows now.
void setTypeAheadSource(QComboBox *combo, TypeAheadSource source);
// The combo's rows, for a combo without a source; the text shown stays.
void setTypeAheadRows(QComboBox *combo, const QList<TypeAheadRow> &rows);
// The key of the row the user chose, while the box still shows that row's
// text; an invalid QVariant when the text was typed, or edited since.
QVariant typeAheadKey(const QComboBox *combo);
// The program chooses for the user (a record it loaded): the box shows
// `text` as the row of `key`. An invalid key forgets any choice.
void chooseTypeAhead(QComboBox *combo, const QVariant &key, const QString &text);
// Reads the combo's screen again for the text it shows, keeping the text
// and the caret; nothing for a combo without a source.
void reloadTypeAhead(QComboBox *combo);
bool isTypeAhead(const QComboBox *combo);
// The combo's own list or the list that typing opened is showing.
bool comboListOpen(const QComboBox *combo);
// What Enter does (above).
void acceptTypeAhead(QComboBox *combo);

} // namespace ui
