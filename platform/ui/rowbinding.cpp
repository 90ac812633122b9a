/*
 * Binds form fields to columns of db::LoadedRow copies and carries the user's values and the
 * stored ones between them around a refused write. read() copies what the fields hold into the
 * rows; showTaken(), showRefreshed() and showMarks() put stored values back and mark conflicts.
 * confirmOverwrite() and useStored() refresh rows in a read-only transaction on m_database, then
 * roll it back. A form bound with bindForm() instead compares three snapshots of its fields, taken
 * by readFields(): m_formShown from formShown(), what was typed, and what refill() shows.
 * formShown() must run before tellFormRefusal(), which compares against it.
 */
#include "platform/ui/rowbinding.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include "platform/ui/messages.h"
#include <QLabel>
#include <QWidget>
#include <stdexcept>

namespace ui {

QString storedThere(const QString &caption, const QString &stored)
{
    // An empty stored value reads "vazio": storedThere("Cidade", "") gives "Cidade (gravado lá:
    // vazio)".
    return QStringLiteral("%1 (gravado lá: %2)").arg(caption, stored.isEmpty() ? QStringLiteral("vazio") : stored);
}

QString fieldCaption(QWidget *field)
{
    // Every label in the field's window is searched, and the first whose buddy is this field gives
    // the caption: "&Nome (*):" loses "&", "(*)" and ":" and becomes "Nome".
    for (QLabel *l : field->window()->findChildren<QLabel *>())
        if (l->buddy() == field) {
            QString t = l->text();
            t.remove(QLatin1Char('&'));
            t.remove(QStringLiteral("(*)"));
            t.remove(QLatin1Char(':'));
            return t.trimmed();
        }
    return field->objectName();
}

QString replaceQuestion(const QStringList &fields)
{
    return QStringLiteral("Alterado também em outro computador: %1. Gravar o que você digitou no lugar do que está "
                          "gravado lá? Não: nada é gravado, e o que você digitou continua marcado na tela.")
        .arg(fields.join(QStringLiteral(", ")));
}

void RowBinding::bind(const Field &field)
{
    m_fields << field;
}

void RowBinding::bind(db::LoadedRow *row, const QString &column, QWidget *widget, const QString &caption)
{
    Field f;
    f.row = row;
    f.column = column;
    f.widget = widget;
    f.caption = caption;
    m_fields << f;
}

void RowBinding::bindSource(std::function<QList<Field>()> source)
{
    m_sources << std::move(source);
}

void RowBinding::clear()
{
    m_fields.clear();
    m_sources.clear();
}

// Sources are called on every call, so each pass works on the grid cells or pages that exist right
// then; duplicates between fixed fields and sources are kept.
QList<RowBinding::Field> RowBinding::fields() const
{
    QList<Field> r = m_fields;
    for (const auto &source : m_sources)
        r += source();
    return r;
}

// A value function wins over the widget; a field with neither gives an invalid QVariant.
QVariant RowBinding::valueOf(const Field &f) const
{
    if (f.value)
        return f.value();
    return f.widget ? fieldValue(f.widget) : QVariant();
}

void RowBinding::putInto(const Field &f, const QVariant &stored) const
{
    if (f.put)
        f.put(stored);
    else if (f.widget)
        setFieldValue(f.widget, stored);
}

QString RowBinding::textOf(const Field &f, const QVariant &stored) const
{
    if (f.text)
        return f.text(stored);
    return f.widget ? fieldText(f.widget, stored) : stored.toString();
}

// Callers pass only fields with a row, since the stored text is read from f.row; a mark or unmark
// function wins over the widget's own marking.
void RowBinding::markOf(const Field &f, bool conflict) const
{
    if (conflict) {
        const QString stored = textOf(f, f.row->storedElsewhere(f.column));
        if (f.mark)
            f.mark(stored);
        else
            markConflict(f.widget, stored);
    } else if (f.unmark) {
        f.unmark();
    } else {
        clearConflict(f.widget);
    }
}

// Each row appears once, in the order its first field was bound.
QList<db::LoadedRow *> RowBinding::rowsOf(const QList<Field> &fields) const
{
    QList<db::LoadedRow *> rows;
    for (const Field &f : fields)
        if (f.row && !rows.contains(f.row))
            rows << f.row;
    return rows;
}

// Fields with neither a value function nor a widget are display-only and leave their copy
// untouched.
void RowBinding::read()
{
    for (const Field &f : fields())
        if (f.row && (f.value || f.widget))
            f.row->setCurrent(f.column, valueOf(f));
}

QStringList RowBinding::conflicts() const
{
    QStringList r;
    for (const Field &f : fields())
        if (f.row && f.row->isConflict(f.column))
            r << storedThere(f.caption, textOf(f, f.row->storedElsewhere(f.column)));
    return r;
}

void RowBinding::showMarks()
{
    for (const Field &f : fields())
        if (f.row)
            markOf(f, f.row->isConflict(f.column));
}

void RowBinding::showTaken(const db::LoadedRow *row, const QStringList &columns)
{
    for (const Field &f : fields()) {
        if (f.row != row || !columns.contains(f.column, Qt::CaseInsensitive))
            continue;
        putInto(f, f.row->current(f.column));
        // The field's own reading of it is where the user's changes count from.
        f.row->shown(f.column, valueOf(f));
    }
}

// Columns the copy lacks, columns in conflict and columns the user changed are skipped, so only
// fields the user left alone take the refreshed value.
void RowBinding::showRefreshed()
{
    for (const Field &f : fields()) {
        if (!f.row || !f.row->has(f.column) || f.row->isConflict(f.column) || f.row->isChanged(f.column))
            continue;
        putInto(f, f.row->current(f.column));
        f.row->shown(f.column, valueOf(f));
    }
    showMarks();
}

QString RowBinding::refusalText(db::RowWrite what, const QString &subject, const QStringList &more) const
{
    // A deleted row's refusal names no conflicts and ignores `more`.
    if (what == db::RowWrite::Deleted)
        return db::changedElsewhereText(what, subject);
    return db::changedElsewhereText(db::RowWrite::ChangedElsewhere, subject, conflicts() + more);
}

void RowBinding::tellRefusal(db::RowWrite what, const QString &subject, QWidget *parent, const QStringList &more)
{
    const QString text = refusalText(what, subject, more);
    Messages::warning(text, parent);
    // After a deleted row nothing stays to write over, so the conflicts are not told.
    if (what != db::RowWrite::Deleted)
        told();
}

void RowBinding::told()
{
    for (const Field &f : fields())
        if (f.row && f.row->isConflict(f.column))
            f.row->told(f.column);
}

bool RowBinding::confirmOverwrite(QWidget *parent)
{
    // The copies must hold what is on screen now before the untold columns are asked for.
    read();
    const auto untold = [this] {
        QList<Field> r;
        for (const Field &f : fields())
            if (f.row && f.row->untold().contains(f.column, Qt::CaseInsensitive))
                r << f;
        return r;
    };
    QList<Field> pending = untold();
    if (pending.isEmpty())
        return true;
    // The box names what is stored there now: another workstation may have
    // stored a newer value since the refusal.
    if (m_database) {
        db::Transaction reading(m_database);
        reading.setReadOnly(true);
        for (db::LoadedRow *row : rowsOf(pending)) {
            const db::LoadedRow::Refresh r = row->refresh(reading);
            // A row gone is the save's to tell.
            if (r.deleted) {
                db::rollbackQuietly(reading, "the reading before a deliberate save");
                return true;
            }
            showTaken(row, r.taken);
        }
        db::rollbackQuietly(reading, "the reading before a deliberate save");
        showMarks();
        // The refresh can resolve conflicts or find new ones, so the untold fields are gathered
        // again.
        pending = untold();
        if (pending.isEmpty())
            return true;
    }
    // Without a database, the question names the values kept at the refusal.
    QStringList words;
    for (const Field &f : pending)
        words << storedThere(f.caption, textOf(f, f.row->storedElsewhere(f.column)));
    // Any answer but "Sim", closing the box included, returns false and tells nothing.
    if (Messages::show(replaceQuestion(words), MsgType::Warning, BtnYes | BtnNo, parent) != ModalResult::Yes)
        return false;
    for (const Field &f : pending)
        f.row->told(f.column);
    return true;
}

// No conflicts: only the marks are redrawn, and the result is true. With conflicts but no
// database, a std::logic_error is thrown.
bool RowBinding::useStored()
{
    const QList<Field> all = fields();
    QList<Field> inConflict;
    for (const Field &f : all)
        if (f.row && f.row->isConflict(f.column))
            inConflict << f;
    bool whole = true;
    if (!inConflict.isEmpty()) {
        if (!m_database)
            throw std::logic_error("RowBinding::useStored: no database to read what is stored now");
        // The copies take the fields' current values first, so the take starts from what is on
        // screen.
        read();
        db::Transaction reading(m_database);
        reading.setReadOnly(true);
        for (db::LoadedRow *row : rowsOf(inConflict)) {
            QStringList columns;
            for (const Field &f : inConflict)
                if (f.row == row)
                    columns << f.column;
            const db::LoadedRow::Refresh r = row->takeStored(reading, columns);
            // A deleted row makes the result false, but the remaining rows are still taken.
            if (r.deleted) {
                whole = false;
                continue;
            }
            showTaken(row, r.taken);
        }
        db::rollbackQuietly(reading, "the reading of what is stored now");
    }
    showMarks();
    return whole;
}

void RowBinding::bindForm(QWidget *area, db::LoadedRow *row)
{
    m_area = area;
    m_formRow = row;
}

void RowBinding::formShown()
{
    m_formShown = readFields(m_area);
    for (auto i = m_formShown.cbegin(); i != m_formShown.cend(); ++i)
        clearConflict(i.key());
}

void RowBinding::tellFormRefusal(const QString &subject, QWidget *parent, const std::function<bool()> &refill)
{
    // Read before refill(), which overwrites the fields with what is stored.
    const FieldValues typed = readFields(m_area);
    if (!refill()) {
        // What the user typed stays on screen; nothing of it can be written.
        for (auto i = typed.cbegin(); i != typed.cend(); ++i)
            setFieldValue(i.key(), i.value());
        Messages::warning(db::changedElsewhereText(db::RowWrite::Deleted, subject), parent);
        return;
    }
    const FieldValues stored = readFields(m_area);
    QStringList words;
    // Example: shown "SANTOS", typed "RIO", stored "SÃO PAULO". The field was changed, so "RIO" is
    // put back; stored differs from both, so it is marked and named "Cidade (gravado lá: SÃO
    // PAULO)". Had stored stayed "SANTOS", the field would be left unmarked. Had it become "RIO",
    // the mark would be cleared.
    for (auto i = typed.cbegin(); i != typed.cend(); ++i) {
        QWidget *field = i.key();
        const QVariant shown = m_formShown.value(field);
        // A field still marked from an earlier refusal is still in conflict.
        const bool marked = isConflictMarked(field);
        if (db::sameColumnValue(i.value(), shown) && !marked)
            continue;
        // What the user changed stays as he typed it.
        setFieldValue(field, i.value());
        const QVariant there = stored.value(field);
        if (db::sameColumnValue(there, i.value())) {
            clearConflict(field);
            continue;
        }
        if (db::sameColumnValue(there, shown) && !marked)
            continue;
        const QString text = fieldText(field, there);
        markConflict(field, text);
        words << storedThere(fieldCaption(field), text);
    }
    // The next refusal compares from what is stored now, not from what the form first showed.
    m_formShown = stored;
    Messages::warning(db::changedElsewhereText(db::RowWrite::ChangedElsewhere, subject, words), parent);
    // The box named every field changed at both places: the copy's
    // conflicts are told.
    if (m_formRow)
        for (const QString &c : m_formRow->conflicts())
            m_formRow->told(c);
}

} // namespace ui
