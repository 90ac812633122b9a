/*
 * Implements optimistic writes of one table row. For each column, LoadedRow keeps the value loaded
 * from the database, the value shown on screen and the value the user now holds. When another
 * workstation changed the column, it also keeps that stored value and whether the user was told of
 * it. `write` sends an UPDATE of only the changed columns, each guarded by a condition that it
 * still holds what was last seen. The affected-row count plus an existence check then tell
 * written, deleted or changed elsewhere. `refresh` rereads the row and merges each column through
 * `compare`; `writeRefreshing` alternates the two for up to three rounds, and `takeStored` adopts
 * the stored values.
 */
#include "platform/db/loadedrow.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <QDateTime>
#include <QRegularExpression>
#include <stdexcept>

namespace db {

namespace {

// Table, key and column names are pasted into SQL text, so only plain identifiers pass; anything
// else throws invalid_argument. "NOME" passes; "A B" and "X;Y" throw.
void requireIdentifier(const QString &name, const char *what)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    if (!plain.match(name).hasMatch())
        throw std::invalid_argument(std::string("loaded row: bad ") + what + " name '" + name.toStdString() + "'");
}

// A text as a comparison reads it: the blanks a fixed-width column pads
// it with are no part of it.
QString text(const QVariant &v)
{
    QString t = v.toString();
    // Only trailing spaces are removed; leading ones stay part of the text.
    while (!t.isEmpty() && t.back() == QLatin1Char(' '))
        t.chop(1);
    return t;
}

bool isEmptyValue(const QVariant &v)
{
    // Null or invalid values, blank-only text and empty byte arrays count as empty. A zero number
    // does not.
    if (v.isNull() || !v.isValid())
        return true;
    const int type = v.typeId();
    if (type == QMetaType::QString)
        return text(v).isEmpty();
    if (type == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    return false;
}

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// A number a form holds as text ("150,00" in an amount's edit).
bool asNumber(const QVariant &v, double &out)
{
    if (isNumber(v)) {
        out = v.toDouble();
        return true;
    }
    if (v.typeId() != QMetaType::QString)
        return false;
    QString t = v.toString().trimmed();
    // Example: "1.500,25" becomes "1500,25", then "1500.25", giving 1500.25. A text without a
    // comma, such as "1.5", is parsed as it stands.
    if (t.contains(QLatin1Char(',')))
        t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

// The condition that a column still holds `value`. A text the form showed as
// empty (blanks only among them) may be stored as null, as an empty text or
// as blanks (the engine compares texts without their trailing blanks); each
// still holds it.
QString holds(const QString &column, const QVariant &value, const QString &param, RowValues &params)
{
    // Example: a value of "  " on column NOME gives "(NOME is null or NOME = '')" and adds no
    // parameter. A non-empty value adds one parameter named by `param`.
    if (value.typeId() == QMetaType::QString && text(value).isEmpty())
        return QStringLiteral("(%1 is null or %1 = '')").arg(column);
    if (isEmptyValue(value))
        return QStringLiteral("%1 is null").arg(column);
    params << qMakePair(param, value);
    return QStringLiteral("%1 = :%2").arg(column, param);
}

// Parameters are named k0, k1, …, apart from the n and o names `write` uses. Example: key {ID 7,
// EMP 1} gives "ID = :k0 and EMP = :k1".
QString keyCondition(const RowValues &key, RowValues &params)
{
    QStringList parts;
    int k = 0;
    for (const auto &part : key) {
        requireIdentifier(part.first, "key");
        const QString name = QStringLiteral("k%1").arg(k++);
        parts << QStringLiteral("%1 = :%2").arg(part.first, name);
        params << qMakePair(name, part.second);
    }
    return parts.join(QStringLiteral(" and "));
}

} // namespace

bool sameColumnValue(const QVariant &a, const QVariant &b)
{
    // A null and an empty text compare as equal. An empty value never equals a non-empty one.
    const bool emptyA = isEmptyValue(a), emptyB = isEmptyValue(b);
    if (emptyA || emptyB)
        return emptyA == emptyB;
    double x = 0, y = 0;
    // Example: 150.0 against "150,00" parses both sides to 150 and compares equal. A text that
    // does not parse falls through to the later rules.
    if ((isNumber(a) || isNumber(b)) && asNumber(a, x) && asNumber(b, y))
        return x == y;
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // A date a form holds against the timestamp column that stores it.
    const auto isDateLike = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    // A date equals a timestamp only when the timestamp is that date's start of day.
    if (isDateLike(a) && isDateLike(b) && a.typeId() != b.typeId()) {
        const QDateTime da = a.typeId() == QMetaType::QDate ? a.toDate().startOfDay() : a.toDateTime();
        const QDateTime db_ = b.typeId() == QMetaType::QDate ? b.toDate().startOfDay() : b.toDateTime();
        return da == db_;
    }
    // Two values of the same non-text type use QVariant equality. Anything else compares as text
    // without trailing blanks, so "ABC  " equals "ABC".
    if (a.typeId() == b.typeId() && a.typeId() != QMetaType::QString)
        return a == b;
    return text(a) == text(b);
}

QString changedElsewhereText(RowWrite what, const QString &subject, const QStringList &fields)
{
    const QString quem = subject.isEmpty() ? QStringLiteral("Este registro") : subject;
    if (what == RowWrite::Deleted)
        return QStringLiteral("%1 foi excluído em outro computador; nada foi gravado.").arg(quem);
    QString t = QStringLiteral("%1 foi alterado em outro computador; nada foi gravado.").arg(quem);
    if (fields.isEmpty())
        return t;
    return t + QStringLiteral(" Alterado nos dois computadores: %1. O que você digitou continua marcado na tela, "
                              "ao lado do que foi gravado lá; confirme de novo para gravar o seu, ou fique com o "
                              "que foi gravado lá.")
                   .arg(fields.join(QStringLiteral(", ")));
}

QString conflictText(const QStringList &fields)
{
    return QStringLiteral("Alterado também em outro computador: %1. O que você digitou está marcado e não é gravado "
                          "automaticamente: confirme para gravá-lo, ou fique com o que foi gravado lá.")
        .arg(fields.join(QStringLiteral(", ")));
}

// The message is built from `what` and `subject` only. The columns are kept apart, in m_columns.
ChangedElsewhere::ChangedElsewhere(RowWrite what, const QStringList &columns, const QString &subject)
    : DbError(changedElsewhereText(what, subject)), m_what(what), m_columns(columns)
{
}

LoadedRow::LoadedRow(const QString &table, const RowValues &key) : m_table(table), m_key(key) {}

void LoadedRow::clear()
{
    m_columns.clear();
}

LoadedRow::Column *LoadedRow::find(const QString &column)
{
    for (Column &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const LoadedRow::Column *LoadedRow::find(const QString &column) const
{
    // Reuses the non-const search; names are matched ignoring letter case.
    return const_cast<LoadedRow *>(this)->find(column);
}

void LoadedRow::loadFrom(const Query &q)
{
    for (int i = 0; i < q.fieldCount(); ++i) {
        const Field f = q.field(i);
        // Calculated fields are skipped: they are no table column to guard or write.
        if (!f.isCalculated())
            load(f.fieldName(), f.value());
    }
}

void LoadedRow::load(const QString &column, const QVariant &stored)
{
    load(column, stored, stored);
}

void LoadedRow::load(const QString &column, const QVariant &stored, const QVariant &shown)
{
    Column *c = find(column);
    if (!c) {
        // Names are stored upper-cased. A new column starts with every value empty and no
        // conflict.
        m_columns.push_back({column.toUpper(), {}, {}, {}, {}, false, false});
        c = &m_columns.back();
    }
    // Loading resets the column, so loaded, shown and current agree and any earlier conflict is
    // forgotten.
    c->loaded = stored;
    c->shown = shown;
    c->current = shown;
    c->elsewhere = QVariant();
    c->conflict = false;
    c->told = false;
}

bool LoadedRow::has(const QString &column) const
{
    return find(column) != nullptr;
}

QStringList LoadedRow::columns() const
{
    QStringList r;
    for (const Column &c : m_columns)
        r << c.name;
    return r;
}

QVariant LoadedRow::loaded(const QString &column) const
{
    const Column *c = find(column);
    return c ? c->loaded : QVariant();
}

void LoadedRow::setCurrent(const QString &column, const QVariant &value)
{
    Column *c = find(column);
    if (!c) {
        // A column never loaded is created with a null loaded value, so any non-empty value set
        // here counts as a change.
        load(column, QVariant());
        c = find(column);
    }
    c->current = value;
}

void LoadedRow::setCurrent(const RowValues &values)
{
    for (const auto &v : values)
        setCurrent(v.first, v.second);
}

QVariant LoadedRow::current(const QString &column) const
{
    const Column *c = find(column);
    return c ? c->current : QVariant();
}

bool LoadedRow::isChanged(const QString &column) const
{
    const Column *c = find(column);
    // A change is measured against what was shown, not against what was loaded.
    return c && !sameColumnValue(c->current, c->shown);
}

QStringList LoadedRow::changedColumns() const
{
    QStringList r;
    for (const Column &c : m_columns)
        if (!sameColumnValue(c.current, c.shown))
            r << c.name;
    return r;
}

bool LoadedRow::isConflict(const QString &column) const
{
    const Column *c = find(column);
    return c && c->conflict;
}

QStringList LoadedRow::conflicts() const
{
    QStringList r;
    for (const Column &c : m_columns)
        if (c.conflict)
            r << c.name;
    return r;
}

QVariant LoadedRow::storedElsewhere(const QString &column) const
{
    const Column *c = find(column);
    return c && c->conflict ? c->elsewhere : QVariant();
}

void LoadedRow::told(const QString &column)
{
    if (Column *c = find(column); c && c->conflict)
        c->told = true;
}

bool LoadedRow::isTold(const QString &column) const
{
    const Column *c = find(column);
    return c && c->conflict && c->told;
}

QStringList LoadedRow::untold() const
{
    QStringList r;
    for (const Column &c : m_columns)
        if (c.conflict && !c.told && !sameColumnValue(c.current, c.shown))
            r << c.name;
    return r;
}

// Example: a conflicting column the user edited is skipped under Intent::Automatic. It is written
// under Intent::Deliberate only once told() was called for it.
bool LoadedRow::toWrite(const Column &c, Intent intent) const
{
    if (sameColumnValue(c.current, c.shown))
        return false;
    // Over a value stored elsewhere only on purpose, and only one the user
    // was shown: what he never saw is not his to replace.
    return !c.conflict || (intent == Intent::Deliberate && c.told);
}

bool LoadedRow::exists(Transaction &tr) const
{
    RowValues params;
    const QString where = keyCondition(m_key, params);
    return firstValue(tr, QStringLiteral("select 1 from %1 where %2").arg(m_table, where), params).isValid();
}

RowWrite LoadedRow::write(Transaction &tr, Intent intent) const
{
    requireIdentifier(m_table, "table");
    if (m_key.isEmpty())
        throw std::invalid_argument("loaded row: a row needs its key");
    QStringList sets, conditions;
    RowValues params;
    int n = 0;
    for (const Column &c : m_columns) {
        if (!toWrite(c, intent))
            continue;
        requireIdentifier(c.name, "column");
        // Each written column gets nN for its new value and oN for its guard. Example: NOME edited
        // from "A" to "B" with key ID 7 gives "update T set NOME = :n0 where ID = :k0 and NOME =
        // :o0", with n0 = "B" and o0 = "A".
        const QString now = QStringLiteral("n%1").arg(n), was = QStringLiteral("o%1").arg(n);
        ++n;
        sets << QStringLiteral("%1 = :%2").arg(c.name, now);
        params << qMakePair(now, c.current);
        // In conflict, the guard is the value seen stored elsewhere, which the user chose to
        // replace; otherwise it is the loaded value.
        conditions << holds(c.name, c.conflict ? c.elsewhere : c.loaded, was, params);
    }
    // Nothing changed, so no statement is sent at all.
    if (sets.isEmpty())
        return RowWrite::NothingChanged;
    conditions.prepend(keyCondition(m_key, params));
    const QString sql = QStringLiteral("update %1 set %2 where %3")
                            .arg(m_table, sets.join(QStringLiteral(", ")), conditions.join(QStringLiteral(" and ")));
    // Exactly one row updated means every guard held. Otherwise exists() separates a row gone from
    // a guarded column that moved.
    if (executeStatement(tr, sql, params) == 1)
        return RowWrite::Written;
    return exists(tr) ? RowWrite::ChangedElsewhere : RowWrite::Deleted;
}

RowWrite LoadedRow::remove(Transaction &tr) const
{
    requireIdentifier(m_table, "table");
    if (m_key.isEmpty())
        throw std::invalid_argument("loaded row: a row needs its key");
    RowValues params;
    QStringList conditions{keyCondition(m_key, params)};
    int n = 0;
    for (const Column &c : m_columns) {
        requireIdentifier(c.name, "column");
        // Every column is guarded, changed or not, so any change made elsewhere blocks the delete.
        conditions << holds(c.name, c.conflict ? c.elsewhere : c.loaded, QStringLiteral("o%1").arg(n++), params);
    }
    const QString sql =
        QStringLiteral("delete from %1 where %2").arg(m_table, conditions.join(QStringLiteral(" and ")));
    if (executeStatement(tr, sql, params) == 1)
        return RowWrite::Written;
    return exists(tr) ? RowWrite::ChangedElsewhere : RowWrite::Deleted;
}

QStringList LoadedRow::columnsToWrite(Intent intent) const
{
    QStringList r;
    for (const Column &c : m_columns)
        if (toWrite(c, intent))
            r << c.name;
    return r;
}

void LoadedRow::written(Intent intent)
{
    for (Column &c : m_columns) {
        if (!toWrite(c, intent))
            continue;
        // Only the written columns take their new value as the baseline. Conflicting columns left
        // unwritten keep their conflict.
        c.loaded = c.current;
        c.shown = c.current;
        c.elsewhere = QVariant();
        c.conflict = false;
        c.told = false;
    }
}

void LoadedRow::take(Column &c)
{
    // Adopts the value stored elsewhere in all three slots, discarding what the user typed.
    c.loaded = c.elsewhere;
    c.shown = c.elsewhere;
    c.current = c.elsewhere;
    c.elsewhere = QVariant();
    c.conflict = false;
    c.told = false;
}

// Example, no conflict with loaded "A": stored "B" and no edit takes "B" (Taken). An edit to "C"
// becomes a Conflict holding "B". An edit to "B" is Same, with "B" as the new loaded value.
LoadedRow::Compared LoadedRow::compare(Column &c, const QVariant &stored)
{
    const bool mine = !sameColumnValue(c.current, c.shown);
    if (c.conflict) {
        if (mine && sameColumnValue(stored, c.current)) {
            // The other workstation now holds what this user typed.
            c.loaded = stored;
            c.shown = c.current;
            c.elsewhere = QVariant();
            c.conflict = false;
            c.told = false;
            return Compared::Same;
        }
        if (!mine) {
            // The user put back what he was shown: the stored value shows.
            c.elsewhere = stored;
            take(c);
            return Compared::Taken;
        }
        if (sameColumnValue(stored, c.loaded)) {
            // The other change was undone: his alone is left.
            c.elsewhere = QVariant();
            c.conflict = false;
            c.told = false;
            return Compared::Same;
        }
        // Still in conflict until the user decides; what is stored there
        // may have moved on again, and that he was not shown.
        if (!sameColumnValue(stored, c.elsewhere))
            c.told = false;
        c.elsewhere = stored;
        return Compared::Conflict;
    }
    if (sameColumnValue(stored, c.loaded))
        return Compared::Same;
    if (mine && sameColumnValue(stored, c.current)) {
        // Both typed the same: nothing to decide.
        c.loaded = stored;
        c.shown = c.current;
        return Compared::Same;
    }
    if (mine) {
        c.conflict = true;
        c.told = false;
        c.elsewhere = stored;
        return Compared::Conflict;
    }
    c.loaded = stored;
    c.shown = stored;
    c.current = stored;
    return Compared::Taken;
}

bool LoadedRow::setStoredElsewhere(const QString &column, const QVariant &stored)
{
    Column *c = find(column);
    return c && compare(*c, stored) == Compared::Conflict;
}

LoadedRow::Refresh LoadedRow::refresh(Transaction &tr)
{
    Refresh r;
    requireIdentifier(m_table, "table");
    QStringList names;
    for (const Column &c : m_columns) {
        requireIdentifier(c.name, "column");
        names << c.name;
    }
    if (names.isEmpty() || m_key.isEmpty())
        return r;
    RowValues params;
    const QString where = keyCondition(m_key, params);
    Query q(&tr);
    // Columns are selected in m_columns order, so field i below matches m_columns[i].
    q.setSql(QStringLiteral("select %1 from %2 where %3").arg(names.join(QStringLiteral(", ")), m_table, where));
    for (const auto &p : params)
        q.setParam(p.first, p.second);
    q.open();
    // No row for the key means the row was deleted; the columns are left untouched.
    if (q.isEmpty()) {
        q.close();
        r.deleted = true;
        return r;
    }
    for (int i = 0; i < int(m_columns.size()); ++i) {
        Column &c = m_columns[size_t(i)];
        switch (compare(c, q.field(i).value())) {
        case Compared::Conflict:
            r.conflicts << c.name;
            break;
        case Compared::Taken:
            r.taken << c.name;
            break;
        case Compared::Same:
            break;
        }
    }
    q.close();
    return r;
}

void LoadedRow::shown(const QString &column, const QVariant &value)
{
    if (Column *c = find(column)) {
        c->shown = value;
        c->current = value;
    }
}

RowWrite LoadedRow::writeRefreshing(Transaction &tr, Intent intent, Refresh *found)
{
    // Another workstation may go on changing other columns between the
    // reading and the write: a few rounds, then the refusal stands.
    for (int round = 0;; ++round) {
        // Records what this round meant to write. A conflict in one of these columns needs the
        // user; conflicts only in other columns let the loop try again.
        const QStringList sent = columnsToWrite(intent);
        const RowWrite w = write(tr, intent);
        if (w == RowWrite::Written || w == RowWrite::NothingChanged)
            return w;
        // Read on a transaction of its own: the writer's may hold a snapshot
        // older than the other workstation's commit.
        Transaction reading(tr.defaultDatabase());
        // Only reads, so the separate transaction changes nothing when rolled back.
        reading.setReadOnly(true);
        const Refresh r = refresh(reading);
        rollbackQuietly(reading, "the refresh of a refused row");
        if (found) {
            found->deleted = r.deleted;
            // `taken` accumulates across rounds without duplicates, while `conflicts` holds only
            // the latest round's.
            for (const QString &c : r.taken)
                if (!found->taken.contains(c))
                    found->taken << c;
            found->conflicts = r.conflicts;
        }
        if (r.deleted)
            return RowWrite::Deleted;
        bool decide = false;
        for (const QString &c : r.conflicts)
            decide |= sent.contains(c);
        // Rounds 0, 1 and 2 give at most three write attempts before the refusal is returned.
        if (decide || round == 2)
            return RowWrite::ChangedElsewhere;
    }
}

LoadedRow::Refresh LoadedRow::takeStored(Transaction &tr, const QStringList &columns)
{
    // Refreshes first, so each conflict holds the latest stored value before it is adopted.
    Refresh r = refresh(tr);
    if (r.deleted)
        return r;
    QStringList still;
    for (Column &c : m_columns) {
        if (!c.conflict)
            continue;
        // An empty list means every conflicting column. Unlisted columns stay in conflict and are
        // returned as `conflicts`.
        if (!columns.isEmpty() && !columns.contains(c.name, Qt::CaseInsensitive)) {
            still << c.name;
            continue;
        }
        take(c);
        if (!r.taken.contains(c.name))
            r.taken << c.name;
    }
    r.conflicts = still;
    return r;
}

// Builds a one-off row whose shown value is the loaded one, then writes with Intent::Automatic.
// With no conflict marks, every column whose current value differs is written, guarded by its
// loaded value.
RowWrite updateChangedColumns(Transaction &tr, const QString &table, const RowValues &key,
                              const QList<LoadedColumn> &columns)
{
    if (key.isEmpty())
        throw std::invalid_argument("updateChangedColumns: a row needs its key");
    LoadedRow row(table, key);
    for (const LoadedColumn &c : columns) {
        requireIdentifier(c.column, "column");
        row.load(c.column, c.loaded);
        row.setCurrent(c.column, c.current);
    }
    return row.write(tr, LoadedRow::Intent::Automatic);
}

} // namespace db
