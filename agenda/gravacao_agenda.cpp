/*
 * Reads and writes the AGENDA table and its AGENDA_EXAMES rows, always on a transaction the caller
 * owns. The minute queries share one condition (kAtMinute) and one binder (minuteParams): a
 * doctor, the half-open minute from the truncated time to 60 seconds later, and one row key left
 * out. Every write to a row a user saw goes through writeRowIf, which adds the conditions built by
 * loadedCondition to the same statement, so the row count tells whether the row still held what
 * was seen. The row locks go through retryWhileHeld, which repeats a fresh "with lock" select on
 * lock conflicts and throws BookBusy when the conflicts last. Exam edits are written through
 * db::LoadedRow copies and throw db::ChangedElsewhere when the row moved on.
 */
#include "agenda/gravacao_agenda.h"
#include "core/family/insere_altera.h"
#include "patients/nome_paciente.h"
#include "patients/registro_paciente.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/registeronce.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <QHash>
#include <QThread>
#include <QtGlobal>
#include <utility>

namespace agenda {

namespace {

using Params = db::RowValues;
using db::executeStatement;

// The doctor's minute as bound parameters :m, :d0, :d1 (and :x excluded).
const char *const kAtMinute = "cod_medico = :m and data >= :d0 and data < :d1 and cod_agenda <> :x";

// Binds the minute as a range rather than an equality, so a stored time with seconds still
// matches: for 09:30:45, d0 is 09:30:00 and d1 is 09:31:00. The key in x is excluded by
// "cod_agenda <> :x".
Params minuteParams(int doctorCode, const QDateTime &dateTime, int skipRow)
{
    const QDateTime start = minuteOf(dateTime);
    return {{QStringLiteral("m"), doctorCode},
            {QStringLiteral("d0"), start},
            {QStringLiteral("d1"), start.addSecs(60)},
            {QStringLiteral("x"), skipRow}};
}

// An appointment's time is never written empty: a value that did not parse
// is refused here, whatever the caller checked.
QVariant requiredDate(const QDateTime &dateTime, const char *column)
{
    // The check runs while the parameters are built, before any statement, so a refused date
    // leaves the transaction untouched.
    if (!dateTime.isValid())
        throw db::DbError(QStringLiteral("Data inválida em %1: nada foi gravado.").arg(QString::fromLatin1(column)));
    return Valor_Data(dateTime);
}

// One column order serves prepareInsertRow (the column list and its :name placeholders) and
// updateRow (the set list). Each name here must match a key that rowParams produces, because
// parameters are bound by these names.
const char *const kColumns[] = {"cod_medico", "cod_paciente", "compareceu", "primeira_vez", "pago", "data",
                                "data_chegada", "descricao", "valor_consulta", "cod_forma_pagamento",
                                "cod_convenio", "cod_situacao", "paciente", "fones_antigo", "fone", "celular",
                                "cod_usuario"};

Params rowParams(const SlotValues &v)
{
    // A valid slot time that Valor_Data still turns into a null value is refused for DATA.
    // DATA_CHEGADA is checked only for validity, so it may be stored null.
    if (v.dateTime.isValid() && Valor_Data(v.dateTime).isNull())
        throw db::DbError(QStringLiteral("Data inválida em DATA: nada foi gravado."));
    // DATA is stored truncated to the minute, so a slot at 14:20:30 is written as 14:20:00. That
    // keeps it inside the range the minute queries use.
    return {{QStringLiteral("cod_medico"), v.doctorCode},
            {QStringLiteral("cod_paciente"), v.patientCode},
            {QStringLiteral("compareceu"), v.attended},
            {QStringLiteral("primeira_vez"), v.firstVisit},
            {QStringLiteral("pago"), v.paid},
            {QStringLiteral("data"), requiredDate(minuteOf(v.dateTime), "DATA")},
            {QStringLiteral("data_chegada"), requiredDate(v.arrival, "DATA_CHEGADA")},
            {QStringLiteral("descricao"), v.description},
            {QStringLiteral("valor_consulta"), v.fee},
            {QStringLiteral("cod_forma_pagamento"), v.paymentMethodCode},
            {QStringLiteral("cod_convenio"), v.planCode},
            {QStringLiteral("cod_situacao"), v.situationCode},
            {QStringLiteral("paciente"), v.patientName},
            {QStringLiteral("fones_antigo"), v.oldPhones},
            {QStringLiteral("fone"), v.phone},
            {QStringLiteral("celular"), v.mobile},
            {QStringLiteral("cod_usuario"), v.userCode}};
}

// " and cod_paciente = :se_p and cod_medico = :se_m" and the loaded minute (and
// a quick booking's name), with its parameters; empty without ifLoaded.
QString loadedCondition(const SeenSlot *ifLoaded, Params *p)
{
    // Without a loaded snapshot the write is unconditional: the suffix is empty and p is left as
    // it was.
    if (!ifLoaded)
        return QString();
    p->append({QStringLiteral("se_p"), ifLoaded->patientCode});
    p->append({QStringLiteral("se_m"), ifLoaded->doctorCode});
    // The loaded time is compared as a minute range, as in minuteParams, so seconds in either
    // value don't break the match.
    p->append({QStringLiteral("se_d"), minuteOf(ifLoaded->dateTime)});
    p->append({QStringLiteral("se_d1"), minuteOf(ifLoaded->dateTime).addSecs(60)});
    QString sql = QStringLiteral(" and cod_paciente = :se_p and cod_medico = :se_m and data >= :se_d and data < :se_d1");
    // For a quick booking (-3) the name is compared too. coalesce makes a NULL name in the row
    // equal to an empty quickName.
    if (ifLoaded->patientCode == -3) {
        p->append({QStringLiteral("se_n"), ifLoaded->quickName});
        sql += QStringLiteral(" and coalesce(paciente, '') = :se_n");
    }
    return sql;
}

// The one conditional write on a row of the book: `head` ("update agenda set
// ..." or "delete from agenda") on the row `rowKey`, only while it still
// holds what was loaded. Returns the rows written (0 or 1).
int writeRowIf(db::Transaction &trans, const QString &head, int rowKey, Params p, const SeenSlot *ifLoaded)
{
    // The names k_row and se_* differ from every parameter the heads bind (s, c, u, o and the
    // kColumns names), so appending them never overwrites a head's value.
    p.append({QStringLiteral("k_row"), rowKey});
    const QString condition = loadedCondition(ifLoaded, &p);
    try {
        return executeStatement(trans, head + QStringLiteral(" where cod_agenda = :k_row") + condition, p);
    } catch (const db::DbError &e) {
        // Deleted by another workstation while this write was on it: the
        // row is gone, as a row count of 0 says.
        if (ifLoaded && e.isErasedUnderWrite()) {
            // The error is logged and the write is reported as 0 rows, the same result as a row
            // that no longer matched.
            qWarning("%s", qPrintable(e.logText()));
            return 0;
        }
        // Any other error, and any error on an unconditional write, reaches the caller unchanged.
        throw;
    }
}

// The columns of a free slot apart from its doctor, time, patient and user.
const char *const kFreeColumns =
    "cod_convenio = -1, cod_forma_pagamento = -1, cod_situacao = 0, valor_consulta = 0, compareceu = 'N',"
    " primeira_vez = 'N', pago = 'N', descricao = '', paciente = '', fones_antigo = '', fone = '', celular = ''";

} // namespace

// Only the doctor, the time and the arrival are set. Everything else keeps its default: patient 0,
// user -1, "N" flags, no plan and no payment method.
SlotValues SlotValues::freeSlot(int doctorCode, const QDateTime &dateTime)
{
    SlotValues v;
    v.doctorCode = doctorCode;
    v.dateTime = dateTime;
    // The arrival is midnight of the slot's day, so a slot at 14:20 gets an arrival at 00:00 of
    // that day. That is a valid value for requiredDate.
    v.arrival = QDateTime(dateTime.date(), QTime(0, 0));
    return v;
}

QDateTime minuteOf(const QDateTime &dateTime)
{
    // An invalid value is returned unchanged, so requiredDate downstream still sees it as invalid
    // and refuses it.
    if (!dateTime.isValid())
        return dateTime;
    // Rebuilding from the date, the hour and the minute drops the seconds and the milliseconds.
    return QDateTime(dateTime.date(), QTime(dateTime.time().hour(), dateTime.time().minute()));
}

MinuteState readMinute(db::Transaction &trans, int doctorCode, const QDateTime &dateTime, int skipRow)
{
    // A taken row sorts first; otherwise the free row of the lowest key.
    db::Query q(&trans);
    // Taken rows sort before free ones, then by key, so one row answers both questions. Rows 12
    // (free) and 15 (patient 40) give 15 first: taken, freeKey -1. Rows 12 and 9, both free, give
    // 9: not taken, freeKey 9.
    q.setSql(QStringLiteral("select first 1 cod_agenda, cod_paciente from agenda where ") + QString::fromLatin1(kAtMinute) +
             QStringLiteral(" order by iif(cod_paciente <> 0, 0, 1), cod_agenda"));
    for (const auto &p : minuteParams(doctorCode, dateTime, skipRow))
        q.setParam(p.first, p.second);
    q.open();
    MinuteState e;
    // An empty minute leaves taken false and freeKey -1, the case where a booking adds a new row.
    if (!q.isEmpty()) {
        e.taken = q.field(1).asInteger() != 0;
        if (!e.taken)
            e.freeKey = q.field(0).asInteger();
    }
    return e;
}

bool minuteTaken(db::Transaction &trans, int doctorCode, const QDateTime &dateTime, int skipRow)
{
    // A null first value means that no row of the minute holds a patient.
    return !db::firstValue(trans,
                     QStringLiteral("select first 1 cod_agenda from agenda where ") + QString::fromLatin1(kAtMinute) +
                         QStringLiteral(" and cod_paciente <> 0"),
                     minuteParams(doctorCode, dateTime, skipRow))
                .isNull();
}

QString freeRowSql(const QString &alias)
{
    // The alias is pasted into the text by arg(), so it must be a plain SQL alias. The outer row
    // itself has cod_paciente = 0, so it can never satisfy the inner "<> 0" and needs no
    // exclusion.
    return QStringLiteral("%1.cod_paciente = 0 and not exists (select 1 from agenda o where o.cod_medico = %1.cod_medico"
                          " and o.data >= %1.data and o.data < dateadd(1 minute to %1.data) and o.cod_paciente <> 0)")
        .arg(alias);
}

int freeRow(db::Transaction &trans, int doctorCode, const QDateTime &dateTime, int skipRow)
{
    const QVariant k = db::firstValue(trans,
                                QStringLiteral("select first 1 cod_agenda from agenda where ") +
                                    QString::fromLatin1(kAtMinute) + QStringLiteral(" and cod_paciente = 0 order by cod_agenda"),
                                minuteParams(doctorCode, dateTime, skipRow));
    // No free row at the minute gives -1.
    return k.isNull() ? -1 : k.toInt();
}

bool minuteHasRow(db::Transaction &trans, int doctorCode, const QDateTime &dateTime, int skipRow)
{
    // Free rows count here too, unlike minuteTaken.
    return !db::firstValue(trans, QStringLiteral("select first 1 cod_agenda from agenda where ") + QString::fromLatin1(kAtMinute),
                     minuteParams(doctorCode, dateTime, skipRow))
                .isNull();
}

namespace {

// Runs `attempt` until it is not refused by another workstation's pending
// write, a bounded while, each time a fresh statement: a failed attempt
// leaves nothing open. Still refused, BookBusy tells it in `busy`.
template <typename F>
auto retryWhileHeld(const F &attempt, const char *busy)
{
    // n counts attempts from 1. The sleep is reached only after a caught lock conflict, because a
    // success returns from inside the try. At most kLockAttempts tries, about 3 seconds of
    // sleeping at 150 × 20 ms.
    for (int n = 1;; ++n) {
        try {
            return attempt();
        } catch (const db::DbError &e) {
            // Only lock conflicts are retried; any other database error is rethrown on the first
            // attempt.
            if (!e.isLockConflict())
                throw;
            if (n >= kLockAttempts)
                throw BookBusy(QString::fromUtf8(busy), e.codes(), e.sqlCode());
        }
        QThread::msleep(kLockIntervalMs);
    }
}

// Locks the one row `sql` ("select ... with lock") names by :k; false when
// there is none.
bool lockRow(db::Transaction &trans, const char *sql, int key, const char *busy)
{
    return retryWhileHeld(
        [&] {
            // The query is built inside the attempt, so each retry runs a new statement and a
            // failed one leaves nothing open.
            db::Query q(&trans);
            q.setSql(QString::fromLatin1(sql));
            q.setParam(QStringLiteral("k"), key);
            q.open();
            // A missing row returns false at once, without retrying. A row that is returned is
            // locked until the transaction ends.
            return !q.isEmpty();
        },
        busy);
}

} // namespace

bool lockDoctor(db::Transaction &trans, int doctorCode)
{
    // Locking the doctor's USUARIOS row serialises all writers of that doctor's book, even when
    // the minute has no AGENDA row to lock yet.
    return lockRow(trans, "select cod_usuario from usuarios where cod_usuario = :k with lock", doctorCode,
                   "A agenda deste médico está sendo gravada em outro computador; nada foi gravado. Tente novamente.");
}

bool lockPatient(db::Transaction &trans, int patientCode)
{
    return lockRow(trans, "select cod from pacientes where cod = :k with lock", patientCode,
                   "O cadastro deste paciente está sendo gravado em outro computador; nada foi gravado. Tente novamente.");
}

QString nameKey(const QString &name) { return patients::normalizedName(name); }

void holdNewName(db::Transaction &trans, const QString &name)
{
    try {
        patients::holdName(trans, name);
    } catch (const db::HeldElsewhere &e) {
        // A name held by another transaction past its wait reaches the caller as BookBusy, keeping
        // its message, codes and SQL code.
        throw BookBusy(e.message(), e.codes(), e.sqlCode());
    }
}

void prepareInsertRow(db::Query &query)
{
    QStringList columns, names;
    for (const char *c : kColumns) {
        columns << QString::fromLatin1(c);
        names << QLatin1Char(':') + QString::fromLatin1(c);
    }
    // Builds "insert into agenda (cod_medico, ..., cod_usuario, ocupado) values (:cod_medico, ...,
    // 'N') returning cod_agenda", so OCUPADO is always 'N' on insert.
    query.setSql(QStringLiteral("insert into agenda (") + columns.join(QStringLiteral(", ")) +
                 QStringLiteral(", ocupado) values (") + names.join(QStringLiteral(", ")) +
                 QStringLiteral(", 'N') returning cod_agenda"));
}

int insertRow(db::Query &prepared, const SlotValues &values)
{
    // The previous execution is closed before rebinding, so one prepared query can insert a day's
    // rows one after another.
    prepared.close();
    // rowParams throws before any parameter is set if a date is refused, so nothing is executed
    // for that row.
    for (const auto &p : rowParams(values))
        prepared.setParam(p.first, p.second);
    prepared.execSql();
    // The key comes from the insert's own returning clause, not from a separate read.
    return prepared.field(0).asInteger();
}

int insertRow(db::Transaction &trans, const SlotValues &values)
{
    db::Query q(&trans);
    prepareInsertRow(q);
    return insertRow(q, values);
}

int updateRow(db::Transaction &trans, int rowKey, const SlotValues &values, const SeenSlot *ifLoaded)
{
    QStringList sets;
    // The set list comes from kColumns, so OCUPADO, which is not in it, is never touched by an
    // update.
    for (const char *c : kColumns)
        sets << QString::fromLatin1(c) + QStringLiteral(" = :") + QString::fromLatin1(c);
    return writeRowIf(trans, QStringLiteral("update agenda set ") + sets.join(QStringLiteral(", ")), rowKey,
                      rowParams(values), ifLoaded);
}

int setSituation(db::Transaction &trans, int rowKey, int situationCode, const SeenSlot *ifLoaded)
{
    return writeRowIf(trans, QStringLiteral("update agenda set cod_situacao = :s"), rowKey,
                      {{QStringLiteral("s"), situationCode}}, ifLoaded);
}

int releaseRow(db::Transaction &trans, int rowKey, const SeenSlot &loaded)
{
    // The write is always conditional on what was loaded. The arrival is reset to midnight of the
    // loaded day, and the free columns are cleared as in a generated slot.
    const int n = writeRowIf(trans,
                             QStringLiteral("update agenda set cod_paciente = 0, cod_usuario = -1, data_chegada = :c, ") +
                                 QString::fromLatin1(kFreeColumns),
                             rowKey,
                             {{QStringLiteral("c"),
                               requiredDate(QDateTime(loaded.dateTime.date(), QTime(0, 0)), "DATA_CHEGADA")}},
                             &loaded);
    // Exams are deleted only when the row was actually freed, so a lost race leaves the rows of
    // whoever changed it in the meantime untouched.
    if (n > 0)
        deleteExams(trans, rowKey);
    return n;
}

int setAttended(db::Transaction &trans, int rowKey, bool attended, const SeenSlot *ifLoaded)
{
    return writeRowIf(trans, QStringLiteral("update agenda set compareceu = :c"), rowKey,
                      {{QStringLiteral("c"), attended ? QStringLiteral("S") : QStringLiteral("N")}}, ifLoaded);
}

int reserveRow(db::Transaction &trans, int rowKey, int userCode, const SeenSlot &seen)
{
    // Only the free row the user saw: a row moved to another time (or
    // another doctor) meanwhile is not the time he chose.
    if (seen.patientCode != 0)
        return 0;
    // The snapshot has patient 0, so the update matches only a row that is still free. When two
    // workstations reserve one row, the second one's update finds -2 there and returns 0.
    return writeRowIf(trans,
                      QStringLiteral("update agenda set cod_paciente = -2, cod_usuario = :u, data_chegada = :c, ") +
                          QString::fromLatin1(kFreeColumns),
                      rowKey,
                      {{QStringLiteral("u"), userCode},
                       {QStringLiteral("c"), requiredDate(QDateTime(seen.dateTime.date(), QTime(0, 0)), "DATA_CHEGADA")}},
                      &seen);
}

int markInUse(db::Transaction &trans, int rowKey, bool inUse, const SeenSlot *ifLoaded)
{
    // OCUPADO is written as "S" or "N".
    return writeRowIf(trans, QStringLiteral("update agenda set ocupado = :o"), rowKey,
                      {{QStringLiteral("o"), inUse ? QStringLiteral("S") : QStringLiteral("N")}}, ifLoaded);
}

bool rowHolds(db::Transaction &trans, int rowKey, const SeenSlot &loaded)
{
    Params p{{QStringLiteral("k_row"), rowKey}};
    const QString condition = loadedCondition(&loaded, &p);
    // The same conditions as a conditional write, only read: true when the row still matches the
    // snapshot.
    return !db::firstValue(trans, QStringLiteral("select 1 from agenda where cod_agenda = :k_row") + condition, p).isNull();
}

bool dayHolds(db::Transaction &trans, int doctorCode, const QDate &day, const QList<SeenRow> &seen)
{
    // Seen rows are indexed by key. If a key appears twice in seen, the later entry replaces the
    // earlier one.
    QHash<int, SeenSlot> vistos;
    for (const SeenRow &s : seen)
        vistos.insert(s.key, s.row);
    db::Query q(&trans);
    q.setSql(QStringLiteral("select cod_agenda, cod_paciente, cod_medico, data, coalesce(paciente, '') from agenda"
                            " where cod_medico = :m and data >= :a and data < :b and cod_paciente <> 0"));
    q.setParam(QStringLiteral("m"), doctorCode);
    q.setParam(QStringLiteral("a"), QDateTime(day, QTime(0, 0)));
    q.setParam(QStringLiteral("b"), QDateTime(day.addDays(1), QTime(0, 0)));
    bool holds = true;
    int found = 0;
    // The loop stops at the first row that was not seen or no longer matches.
    for (q.open(); holds && !q.eof(); q.next()) {
        const auto it = vistos.constFind(q.field(0).asInteger());
        if (it == vistos.constEnd()) {
            holds = false;
            break;
        }
        const int patient = q.field(1).asInteger();
        // The doctor, the minute, the patient and, for -3, the quick name must all match. A seen
        // entry of another doctor therefore fails.
        holds = it->patientCode == patient && it->doctorCode == q.field(2).asInteger() &&
                minuteOf(it->dateTime) == minuteOf(q.field(3).asDateTime()) &&
                (patient != -3 || it->quickName == q.field(4).asString());
        ++found;
    }
    q.close();
    // Each booking found is a distinct one seen holding its patient: the day
    // lost none when as many were seen.
    int seenBooked = 0;
    // Keys are unique in the table, so each found row matched a distinct seen entry. If three were
    // seen booked and only two are still found, 2 ≠ 3 and the day no longer holds.
    for (const SeenSlot &s : std::as_const(vistos))
        seenBooked += s.patientCode != 0 ? 1 : 0;
    return holds && found == seenBooked;
}

int releasePatient(db::Transaction &trans, int patientCode)
{
    // Codes of 0 or below (free, a reservation -2, a quick booking -3) are left alone and report 0
    // rows.
    if (patientCode <= 0)
        return 0;
    const Params p{{QStringLiteral("p"), patientCode}};
    // His exams first (they would follow the row to its next booking), then
    // the rows themselves, each a free slot of its doctor and time.
    executeStatement(trans,
                     QStringLiteral("delete from agenda_exames where cod_agenda in (select cod_agenda from agenda"
                                    " where cod_paciente = :p and cod_agenda > 0)"),
                     p);
    // Each row's arrival becomes midnight of its own date, through the casts. The count returned
    // is the number of agenda rows freed; deleted exam rows are not counted.
    return executeStatement(trans,
                            QStringLiteral("update agenda set cod_paciente = 0, cod_usuario = -1,"
                                           " data_chegada = cast(cast(data as date) as timestamp), ") +
                                QString::fromLatin1(kFreeColumns) +
                                QStringLiteral(" where cod_paciente = :p and cod_agenda > 0"),
                            p);
}

QString userMessage(const db::DbError &error)
{
    // The program's own words (no engine codes, a busy book, the read-only
    // copy's refusal) are for the user as they stand.
    if (dynamic_cast<const BookBusy *>(&error) || dynamic_cast<const db::HeldElsewhere *>(&error) ||
        error.codes().isEmpty() || error.isReadOnlyWrite())
        return error.message();
    qWarning("%s", qPrintable(error.logText()));
    if (error.isLockConflict())
        return QStringLiteral("O registro está sendo gravado em outro computador. Tente novamente.");
    if (error.isConnectionLost())
        return QStringLiteral("A conexão com o banco de dados foi perdida.");
    if (error.isForeignKeyViolation())
        return QStringLiteral("O registro está associado a outro cadastro no sistema.");
    return QStringLiteral("O banco de dados recusou a operação.");
}

int deleteDay(db::Transaction &trans, int doctorCode, const QDate &day)
{
    // A delete, a cancel or a booking of another workstation in this day
    // waits for the whole day to go, or goes before it.
    lockDoctor(trans, doctorCode);
    const Params p{{QStringLiteral("m"), doctorCode},
                   {QStringLiteral("a"), QDateTime(day, QTime(0, 0))},
                   {QStringLiteral("b"), QDateTime(day.addDays(1), QTime(0, 0))}};
    // Exam rows are deleted first, picked by the same doctor and day range, while the rows they
    // point to still exist.
    executeStatement(trans,
            QStringLiteral("delete from agenda_exames where cod_agenda in (select cod_agenda from agenda where"
                           " cod_medico = :m and data >= :a and data < :b)"),
            p);
    // Only the deleted agenda rows are counted.
    return executeStatement(trans, QStringLiteral("delete from agenda where cod_medico = :m and data >= :a and data < :b"), p);
}

int deleteRow(db::Transaction &trans, int rowKey, const SeenSlot *ifLoaded)
{
    // There are no parameters beyond the key and the snapshot; the exams follow only when a row
    // was actually deleted.
    const int n = writeRowIf(trans, QStringLiteral("delete from agenda"), rowKey, {}, ifLoaded);
    if (n > 0)
        deleteExams(trans, rowKey);
    return n;
}

int writeExam(db::Transaction &trans, bool update, int key, int rowKey, int examCode)
{
    // The update path returns the key it was given; the statement's row count is not read.
    if (update) {
        executeStatement(trans, QStringLiteral("update agenda_exames set cod_agenda = :a, cod_exame = :e where cod = :c"),
                {{QStringLiteral("a"), rowKey}, {QStringLiteral("e"), examCode}, {QStringLiteral("c"), key}});
        return key;
    }
    db::Query q(&trans);
    q.setSql(QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) values (:a, :e) returning cod"));
    q.setParam(QStringLiteral("a"), rowKey);
    q.setParam(QStringLiteral("e"), examCode);
    q.execSql();
    // The new key comes from the insert's returning clause.
    return q.field(0).asInteger();
}

namespace {

// The upper-case names are the ones the LoadedRow copies are keyed by.
const char *const kExamTable = "AGENDA_EXAMES";
const char *const kExamColumn = "COD_EXAME";

[[noreturn]] void examChanged(db::RowWrite what)
{
    // The RowWrite outcome tells the error which case it was, and "Este exame" names the row in
    // its text.
    throw db::ChangedElsewhere(what, {}, QStringLiteral("Este exame"));
}

} // namespace

db::LoadedRow loadedExam(int key, int rowKey, int examCode)
{
    // The appointment is part of the row's identity: an exam moved to
    // another appointment is no longer this one's.
    db::LoadedRow exam(QString::fromLatin1(kExamTable),
                       {{QStringLiteral("COD"), key}, {QStringLiteral("COD_AGENDA"), rowKey}});
    exam.load(QString::fromLatin1(kExamColumn), examCode);
    return exam;
}

void changeExam(db::Transaction &trans, db::LoadedRow &shown, int examCode)
{
    shown.setCurrent(QString::fromLatin1(kExamColumn), examCode);
    // Any result other than ChangedElsewhere or Deleted counts as written.
    const db::RowWrite w = shown.write(trans, db::LoadedRow::Intent::Deliberate);
    if (w == db::RowWrite::ChangedElsewhere || w == db::RowWrite::Deleted) {
        // Before throwing, the shown value is reset to the loaded one, so the copy no longer
        // carries the rejected exam code.
        shown.shown(QString::fromLatin1(kExamColumn), shown.loaded(QString::fromLatin1(kExamColumn)));
        examChanged(w);
    }
    // Recorded only after a successful write, so the copy then holds what is stored.
    shown.written(db::LoadedRow::Intent::Deliberate);
}

void deleteExam(db::Transaction &trans, const db::LoadedRow &shown)
{
    const db::RowWrite w = shown.remove(trans);
    // Any outcome other than Written throws, nothing having been deleted.
    if (w != db::RowWrite::Written)
        examChanged(w);
}

void deleteExams(db::Transaction &trans, int rowKey)
{
    // An unconditional delete of every exam row of the appointment; it is used after a conditional
    // write succeeded.
    executeStatement(trans, QStringLiteral("delete from agenda_exames where cod_agenda = :k"), {{QStringLiteral("k"), rowKey}});
}

void moveExams(db::Transaction &trans, int from, int to)
{
    // Only the appointment key changes; the exam rows keep their own keys.
    executeStatement(trans, QStringLiteral("update agenda_exames set cod_agenda = :para where cod_agenda = :de"),
            {{QStringLiteral("de"), from}, {QStringLiteral("para"), to}});
}

void copyExams(db::Transaction &trans, int from, int to)
{
    // New rows get new keys from the insert; the source appointment's exam rows stay as they are.
    executeStatement(trans,
            QStringLiteral("insert into agenda_exames (cod_agenda, cod_exame) select :para, cod_exame from agenda_exames"
                           " where cod_agenda = :de"),
            {{QStringLiteral("de"), from}, {QStringLiteral("para"), to}});
}

} // namespace agenda
