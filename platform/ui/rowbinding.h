#pragma once
// The fields of a form bound to the columns of what it loaded, and the one way
// a refusal is shown.
//
// A form binds each of its fields (an edit, a box, a tick, a grid cell, a
// page's text) to one column of a db::LoadedRow, once. From then on the
// binding reads what the fields hold into the copy; after a refused write it
// shows what the refresh found: a column changed only elsewhere shows the
// stored value, one changed at both places keeps what the user typed, marked
// with what is stored there; it names those fields, "Cidade (gravado lá:
// SANTOS)", in the refusal's words; "Usar o gravado lá" takes what is stored
// now; and before a deliberate save it asks, in a box naming each field with
// what is stored there now, whether to write over a value the user was never
// shown. Only a box counts as shown: a status line or a banner does not.
#include "platform/db/loadedrow.h"
#include "platform/ui/fieldstate.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;
namespace db { class Database; }

namespace ui {

// A field in conflict as every refusal names it: its caption and what is
// stored elsewhere ("vazio" when nothing is), "Cidade (gravado lá: SANTOS)".
QString storedThere(const QString &caption, const QString &stored);

// A field as its label names it ("Nome (*):" gives "Nome"); its object name
// when no label is its buddy.
QString fieldCaption(QWidget *field);

// The question a deliberate save asks before it writes over values stored
// elsewhere that its user was never shown (`fields` as storedThere names them).
QString replaceQuestion(const QStringList &fields);

class RowBinding
{
public:
    // One field of the form and the column it shows.
    struct Field
    {
        db::LoadedRow *row = nullptr;
        QString column;
        QString caption;
        // Read, put back and marked as fieldstate does, unless the functions
        // below say otherwise.
        QWidget *widget = nullptr;
        std::function<QVariant()> value;               // what the form holds, as the column stores it
        std::function<void(const QVariant &)> put;     // shows a stored value
        std::function<QString(const QVariant &)> text; // a stored value as the user reads it
        std::function<void(const QString &)> mark;     // marks it with what is stored there (a grid cell)
        std::function<void()> unmark;
    };

    // `database`: where "what is stored now" is read (a read-only
    // transaction of the binding's own, which sees what other workstations
    // committed); confirmOverwrite() and useStored() need it.
    explicit RowBinding(db::Database *database = nullptr) : m_database(database) {}
    void setDatabase(db::Database *database) { m_database = database; }

    void bind(const Field &field);
    void bind(db::LoadedRow *row, const QString &column, QWidget *widget, const QString &caption);
    // Fields that come and go (the cells of a grid in conflict, the pages of
    // the patient shown): asked for each time.
    void bindSource(std::function<QList<Field>()> source);
    void clear();
    QList<Field> fields() const;

    // What the fields hold now, into their copies.
    void read();
    // The fields in conflict as the refusal names them.
    QStringList conflicts() const;
    // Marks every field in conflict with what is stored there; clears the rest.
    void showMarks();
    // The columns of `row` that a refresh (or a take) gave the stored value:
    // shown in their fields, the user's later changes counting from there.
    void showTaken(const db::LoadedRow *row, const QStringList &columns);

    // After a refused write whose copies were refreshed: every field the
    // user left as it was shows what its copy holds now (the stored value
    // where only the other workstation changed it); marks as they stand.
    void showRefreshed();

    // The words of a refusal (`more`: what else it names). Shown in a status
    // line they tell nobody: nothing counts as told.
    QString refusalText(db::RowWrite what, const QString &subject, const QStringList &more = QStringList()) const;
    // Shows the refusal in a box: the conflicts it names count as told, so
    // the user's next deliberate save writes his values over them.
    void tellRefusal(db::RowWrite what, const QString &subject, QWidget *parent,
                     const QStringList &more = QStringList());
    // The conflicts now shown count as told (a refusal shown in a box of the
    // caller's own).
    void told();

    // Before a deliberate save: when it would write over a value stored
    // elsewhere that the user was not shown in a box, what is stored there
    // now is read and he is asked, naming each field with it. False when he
    // answers "Não": nothing of the save may be written, and what he typed
    // stays marked. True when there was nothing to ask or he answered "Sim"
    // (those values count as told).
    bool confirmOverwrite(QWidget *parent);

    // "Usar o gravado lá": every field in conflict takes what is stored now
    // (read again, not what was stored at the refusal). False when a row is
    // gone: nothing of it could be taken.
    bool useStored();

    // ---- a form that fills its fields from its record by itself (the
    // catalogue family's dialogs): its fields are found under `area`, and
    // told of by comparing what was shown, what is typed and what is stored.
    void bindForm(QWidget *area, db::LoadedRow *row);
    // The fields as the record shows them now: what the user changes counts
    // from here; marks are cleared.
    void formShown();
    // After a refused write of such a form: `refill` shows what is stored now
    // in the fields (false: the row is gone). What the user changed is put
    // back; a field changed at both places is marked and named. The refusal
    // is shown in a box, and its conflicts count as told.
    void tellFormRefusal(const QString &subject, QWidget *parent, const std::function<bool()> &refill);

private:
    QString textOf(const Field &f, const QVariant &stored) const;
    QVariant valueOf(const Field &f) const;
    void putInto(const Field &f, const QVariant &stored) const;
    void markOf(const Field &f, bool conflict) const;
    QList<db::LoadedRow *> rowsOf(const QList<Field> &fields) const;

    db::Database *m_database = nullptr;
    QList<Field> m_fields;
    QList<std::function<QList<Field>()>> m_sources;
    QWidget *m_area = nullptr;
    db::LoadedRow *m_formRow = nullptr;
    FieldValues m_formShown;
};

} // namespace ui
