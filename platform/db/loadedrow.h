#pragma once
// What a form loaded of one row, and the one way it is written back.
//
// A form loads a row, the user changes some of it, and meanwhile another
// workstation may change or delete the same row. The loaded copy holds each
// column as it was stored when loaded, as the form showed it then, as the
// form holds it now and, once a write was refused, as another workstation
// stored it. A write sends only the columns the user changed, each on
// condition that the row still holds what was loaded there, so a change made
// elsewhere to a column this form did not touch is kept, and one made to a
// column it did touch refuses the write.
//
// A refusal holds: after it, the copy is refreshed from the row, a column
// changed only elsewhere takes the stored value, and a column changed at both
// places is in conflict. An automatic write leaves a column in conflict
// alone and goes on writing the rest. A deliberate write (the user's own
// save) writes it, over what is stored elsewhere, only once the user was
// shown that stored value in a box (told()): a status line or a banner never
// counts, and a value stored there since is news again. Or the user takes
// the value stored now. Every form, grid, page and dialog of the program
// writes an existing row through this type.
#include "platform/db/dberror.h"
#include "platform/db/unitofwork.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace db {

// What a write of a loaded copy came to.
enum class RowWrite {
    NothingChanged,   // no column to write: nothing was sent
    Written,          // every written column held what was loaded
    ChangedElsewhere, // a column to write no longer holds what was loaded: nothing was written
    Deleted           // the row is gone: nothing was written
};

// Whether two values of one column are the same for a write: nulls and empty
// texts of a form are one thing, and numbers compare by value.
bool sameColumnValue(const QVariant &a, const QVariant &b);

// What a user reads when a loaded copy no longer holds. `subject` names the
// record ("Este paciente", "Este recibo"; "Este registro" when empty);
// `fields` are the captions of what was changed at both places, which stay as
// the user typed them. The one sentence of the program for it.
QString changedElsewhereText(RowWrite what, const QString &subject = QString(),
                             const QStringList &fields = QStringList());

// What a form shows, for as long as they last, beside the fields a refused
// write left in conflict: `fields` name each with what is stored elsewhere.
QString conflictText(const QStringList &fields);

// The error a writer raises when a loaded copy no longer holds (a refused
// write of any form, dialog, grid or page): nothing of the unit of work was
// written. `columns` are the columns changed at both places (empty for a
// deleted row, and when the writer did not refresh its copy).
class ChangedElsewhere : public DbError
{
public:
    explicit ChangedElsewhere(RowWrite what, const QStringList &columns = QStringList(),
                              const QString &subject = QString());
    bool deleted() const { return m_what == RowWrite::Deleted; }
    RowWrite kind() const { return m_what; }
    const QStringList &columns() const { return m_columns; }

private:
    RowWrite m_what;
    QStringList m_columns;
};

class LoadedRow
{
public:
    // Who asks for the write: the timer's writes leave a conflict alone; the
    // user's own save writes it once he was told.
    enum class Intent { Automatic, Deliberate };

    LoadedRow() = default;
    // `table` and the key's column names come from code (checked as plain
    // identifiers when written).
    LoadedRow(const QString &table, const RowValues &key);

    const QString &table() const { return m_table; }
    const RowValues &key() const { return m_key; }
    void setKey(const RowValues &key) { m_key = key; }
    // No row loaded (a record being inserted).
    bool isEmpty() const { return m_columns.empty(); }
    void clear();

    // Every field of the current row of `q`, as stored and as shown.
    void loadFrom(const Query &q);
    // One column as stored when loaded, and as the form shows it (a control
    // may read a stored value otherwise: a date as the start of its day).
    void load(const QString &column, const QVariant &stored);
    void load(const QString &column, const QVariant &stored, const QVariant &shown);
    bool has(const QString &column) const;
    QStringList columns() const;
    QVariant loaded(const QString &column) const;

    // What the form holds now (a column not loaded is loaded as empty).
    void setCurrent(const QString &column, const QVariant &value);
    void setCurrent(const RowValues &values);
    QVariant current(const QString &column) const;

    // The user changed the column since it was loaded (or since his last
    // write of it, or since he took the stored value).
    bool isChanged(const QString &column) const;
    QStringList changedColumns() const;

    // After a refused write: a column the user changed that another
    // workstation changed too. It holds until the user decides.
    bool isConflict(const QString &column) const;
    QStringList conflicts() const;
    QVariant storedElsewhere(const QString &column) const;
    // The user was shown, in a box, what is stored elsewhere in a column in
    // conflict (as storedElsewhere() holds it now): his next deliberate write
    // sends his value over it. A refresh that finds another value there
    // makes it untold again.
    void told(const QString &column);
    bool isTold(const QString &column) const;
    // The columns in conflict that the user changed and was not told of: a
    // deliberate write leaves them alone until he is.
    QStringList untold() const;

    // Writes the columns to write (changed; a conflict only when Deliberate
    // and told) to the row, each while it still holds what was loaded (a
    // conflict: what is stored elsewhere). Nothing is committed; the copy is
    // left as it was until written() is called after the unit of work
    // committed.
    RowWrite write(Transaction &tr, Intent intent) const;
    // The columns write() would send.
    QStringList columnsToWrite(Intent intent) const;
    // Deletes the row while every column loaded still holds what was loaded
    // (a conflict: what was stored elsewhere): Written when it was deleted;
    // otherwise nothing was deleted, ChangedElsewhere or Deleted telling why.
    // Nothing is committed.
    RowWrite remove(Transaction &tr) const;
    // The unit of work that wrote the row committed: what was written is what
    // is loaded now, and the conflicts it wrote have ended.
    void written(Intent intent);

    // Reads the row again after a refused write (on `tr`, which must see what
    // other workstations committed). A column changed only elsewhere takes
    // the stored value, returned in `taken` for the form to show (then
    // shown() sets how the form shows it); one changed at both places is in
    // conflict. Deleted when the row is gone.
    struct Refresh
    {
        bool deleted = false;
        QStringList taken;
        QStringList conflicts;
    };
    // A copy without a key (a row not stored yet) reads nothing.
    Refresh refresh(Transaction &tr);
    // write(); when refused, the copy is refreshed on a read-only transaction
    // of its own on tr's database (one that sees what other workstations
    // committed) and, when that found nothing of what the write sent in
    // conflict (the other workstation changed other columns, or stored the
    // same value), what is left is written again without a word. What the
    // refreshes took and found, for the form to show, goes to `found`.
    // ChangedElsewhere (conflicts in `found`) or Deleted when refused.
    RowWrite writeRefreshing(Transaction &tr, Intent intent, Refresh *found = nullptr);
    // How the form shows a column it has just put on screen (after refresh()
    // or takeStored()): the user's later changes count from it.
    void shown(const QString &column, const QVariant &value);
    // The user takes what is stored now in the columns in conflict (every
    // one when `columns` is empty): the row is read again on `tr`, so a value
    // stored there since the refusal is the one taken. Their conflicts end
    // and they count as unchanged; `taken` names them with whatever else the
    // reading took, for the form to show. A copy without a key takes what it
    // last found.
    Refresh takeStored(Transaction &tr, const QStringList &columns = QStringList());
    // What a caller that read the row itself found stored elsewhere in a
    // column (a grid reading all its cells at once): as refresh() does for
    // one column. Whether the column is in conflict now.
    bool setStoredElsewhere(const QString &column, const QVariant &stored);

private:
    struct Column
    {
        QString name;
        QVariant loaded;    // as stored when loaded (the write's condition)
        QVariant shown;     // as the form showed it then (changes count from it)
        QVariant current;   // as the form holds it now
        QVariant elsewhere; // as another workstation stored it, in conflict
        bool conflict = false;
        bool told = false;  // the user was shown `elsewhere` in a box
    };
    enum class Compared { Same, Taken, Conflict };
    Compared compare(Column &c, const QVariant &stored);
    Column *find(const QString &column);
    const Column *find(const QString &column) const;
    static void take(Column &c);
    bool toWrite(const Column &c, Intent intent) const;
    bool exists(Transaction &tr) const;

    QString m_table;
    RowValues m_key;
    std::vector<Column> m_columns;
};

// One column of a row as a form loaded it and as it stands in the form now.
struct LoadedColumn
{
    QString column;
    QVariant loaded;
    QVariant current;
};

// Writes to the row of `table` named by `key` only the columns whose current
// value differs from the loaded one, and only while each of those columns
// still holds what was loaded: a loaded copy made and written at once, for a
// writer that has its values at hand. Deleted when the row is gone.
RowWrite updateChangedColumns(Transaction &tr, const QString &table, const RowValues &key,
                              const QList<LoadedColumn> &columns);

} // namespace db
