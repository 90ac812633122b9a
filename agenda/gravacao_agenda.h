#pragma once
// The appointment book's writes and its one rule on a doctor's time, in one
// place: every path that books, moves, frees, reserves or generates goes
// through these, on the transaction of its own unit of work.
//
// The rule: a doctor's minute is taken when any AGENDA row of that doctor at
// that minute holds a patient code other than 0 (a reservation -2 and a
// quick booking -3 included), whatever free rows lie beside it. A booking
// that claims a time takes the doctor's lock first (lockDoctor), asks the
// rule, then reuses a free row at that minute or, when there is none, adds
// one; so two workstations never book one time twice, with or without a
// slot row.
//
// A write to a row that a list showed or a form loaded is conditional on
// what the user saw (SeenSlot: patient code, doctor, time and a quick
// booking's name), checked in the same statement, and tells by its row count
// whether that still held: every such write goes through one conditional
// write here, so no command acts on a row that changed under it. (The
// registered patient the booking dialog shows beside the row is written by
// the patient row's own writer, through the database layer's loaded copy.)
#include "platform/db/dberror.h"
#include "platform/db/loadedrow.h"
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace db { class Query; class Transaction; }

namespace agenda {

// The columns of one AGENDA row that a write sets (OCUPADO is "N" on insert
// and is left alone by an update).
struct SlotValues
{
    int doctorCode = -1;
    int patientCode = 0;
    QDateTime dateTime;      // the slot's day and time; required
    QDateTime arrival;       // the day plus the arrival time; required (a day on or before 01/01/1900 is stored NULL)
    QString attended = QStringLiteral("N");
    QString firstVisit = QStringLiteral("N");
    QString paid = QStringLiteral("N");
    QString description;
    double fee = 0;
    int paymentMethodCode = -1;
    int planCode = -1;
    int situationCode = 0;
    int userCode = -1;
    QString patientName, oldPhones, phone, mobile;

    // A free slot of the doctor at that time, as every generator writes it.
    static SlotValues freeSlot(int doctorCode, const QDateTime &dateTime);
};

// What the user saw of an appointment slot (a list's line, the booking
// dialog's loading): a write to it goes through only while the row still
// holds this patient code, doctor and minute and, for a quick booking (-3),
// this name: another workstation may have cancelled a quick booking and
// booked another name in its place.
struct SeenSlot
{
    int patientCode = 0;
    int doctorCode = -1;
    QDateTime dateTime;
    QString quickName{};  // compared only when patientCode is -3
};

// The row still holds what was loaded (read now, on `trans`).
bool rowHolds(db::Transaction &trans, int rowKey, const SeenSlot &loaded);

// A row of a list as the user saw it: its key and what it held.
struct SeenRow
{
    int key = -1;
    SeenSlot row;
};
// The doctor's day holds the bookings of `seen` and no other: every row of
// the day that holds a patient (a reservation and a quick booking included)
// is one of `seen` and still holds what was seen there, and every row seen
// holding a patient still does, at its doctor and minute. No booking was
// made, moved, cancelled or deleted in the day since the list was shown.
// Free rows are not asked about.
bool dayHolds(db::Transaction &trans, int doctorCode, const QDate &day, const QList<SeenRow> &seen);

// Locks the patient's row until `trans` ends, waiting a bounded while for a
// write or a delete of another workstation to end (BookBusy past it). False
// when there is no such patient.
bool lockPatient(db::Transaction &trans, int patientCode);

// Holds a patient's name while a booking looks it up and, when nobody has
// it, registers it: until `trans` ends, another workstation holding the same
// name (the same letters, whatever their case and spacing) waits, a bounded
// while (BookBusy past it), and then finds the patient registered here. Run
// before the look-up; the hold goes with the transaction, committed or
// rolled back (a savepoint rolled back to lets it go too). The patient
// form holds a new patient's name the same way (patients::holdName), so a
// booking and a form registering one name at once make one patient. A
// practice made before this hold existed gets what it needs here.
void holdNewName(db::Transaction &trans, const QString &name);
// The key a name is held by, looked up by and stored as
// (patients::normalizedName).
QString nameKey(const QString &name);

// The doctor's book is being written by another workstation (its lock was not
// obtained): the text is the program's own, for the user as it stands.
class BookBusy : public db::DbError
{
public:
    using db::DbError::DbError;
};

// What a user reads of a database error met while writing the book: the
// program's own words as they stand; for an engine error, Portuguese words
// for its kind, the engine's text going to the log only.
QString userMessage(const db::DbError &error);

// Slots are kept to the minute: seconds dropped.
QDateTime minuteOf(const QDateTime &dateTime);

// The rule: some row of the doctor at that minute, other than skipRow, holds
// a patient code other than 0.
bool minuteTaken(db::Transaction &trans, int doctorCode, const QDateTime &dateTime, int skipRow = -1);
// The rule and the free row to reuse, read by one statement: taken as
// minuteTaken; freeKey as freeRow, and -1 whenever the minute is taken.
struct MinuteState
{
    bool taken = false;
    int freeKey = -1;
};
MinuteState readMinute(db::Transaction &trans, int doctorCode, const QDateTime &dateTime, int skipRow = -1);
// The lowest key of a free row (patient 0) of the doctor at that minute,
// other than skipRow; -1 when there is none.
int freeRow(db::Transaction &trans, int doctorCode, const QDateTime &dateTime, int skipRow = -1);
// The same rule as an SQL condition on the row alias `alias` of a list: the
// row is free and no other row of its doctor at its minute is taken.
QString freeRowSql(const QString &alias);
// Some row of the doctor at that minute, free or not, other than skipRow.
bool minuteHasRow(db::Transaction &trans, int doctorCode, const QDateTime &dateTime, int skipRow = -1);

// Serialises the writes on one doctor's book: locks the doctor's USUARIOS row
// until `trans` ends. A lock held elsewhere is waited for a bounded while,
// each attempt a fresh statement; when it is still held BookBusy says so
// (isLockConflict() too), it is never assumed. False when the doctor does not exist.
bool lockDoctor(db::Transaction &trans, int doctorCode);
// How many times, and how far apart, the lock is asked for.
constexpr int kLockAttempts = 150;
constexpr int kLockIntervalMs = 20;

// Inserts a row and returns the key the insert itself gave it. A dateTime or
// an arrival that is not a valid date-time is refused (DbError), nothing
// written.
int insertRow(db::Transaction &trans, const SlotValues &values);
// The same insert on a query prepared once (prepareInsertRow) for a caller
// that writes many rows: a day's slots.
void prepareInsertRow(db::Query &query);
int insertRow(db::Query &prepared, const SlotValues &values);
// Updates the row; with `ifLoaded`, only while it still holds what was
// loaded. Returns the rows changed (0 or 1). Dates as in insertRow.
int updateRow(db::Transaction &trans, int rowKey, const SlotValues &values, const SeenSlot *ifLoaded = nullptr);
// Sets the situation; with `ifLoaded`, only while the row holds what was loaded.
int setSituation(db::Transaction &trans, int rowKey, int situationCode, const SeenSlot *ifLoaded = nullptr);
// Takes the row to a free slot at the same doctor and time, only while it
// holds the loaded patient code (a reservation -2 or an appointment); its
// exam rows are deleted with it. Returns the rows changed.
int releaseRow(db::Transaction &trans, int rowKey, const SeenSlot &loaded);
// Sets COMPARECEU ("S" or "N"); with `ifLoaded`, only while the row holds what was loaded.
int setAttended(db::Transaction &trans, int rowKey, bool attended, const SeenSlot *ifLoaded = nullptr);
// Marks a free row reserved (-2) for userCode, only while it still is the
// free row the user saw (free, same doctor and minute). Returns the rows changed.
int reserveRow(db::Transaction &trans, int rowKey, int userCode, const SeenSlot &seen);
// Sets or clears the row's in-use mark; with `ifLoaded`, only while the row
// holds what was loaded. Returns the rows changed.
int markInUse(db::Transaction &trans, int rowKey, bool inUse, const SeenSlot *ifLoaded = nullptr);
// Frees every appointment row of a registered patient who is going away:
// each becomes a free slot at its doctor and time, with no exam rows left of
// him. Returns the rows freed.
int releasePatient(db::Transaction &trans, int patientCode);
// Deletes the doctor's rows of the day with their exam rows, under the
// doctor's lock (lockDoctor; BookBusy when another workstation keeps it);
// the rows deleted.
int deleteDay(db::Transaction &trans, int doctorCode, const QDate &day);
// Deletes the row and its exam rows; with `ifLoaded`, only while the row
// still holds what was loaded. The rows deleted (0 or 1).
int deleteRow(db::Transaction &trans, int rowKey, const SeenSlot *ifLoaded = nullptr);

// ---- exams of an appointment
// Inserts (returns the new key) or updates (returns key) one exam row.
int writeExam(db::Transaction &trans, bool update, int key, int rowKey, int examCode);
// An exam row as a list showed it: its key and appointment (or temporary
// key), the exam it held. The loaded copy a change or a delete is written
// through.
db::LoadedRow loadedExam(int key, int rowKey, int examCode);
// Gives the shown exam row another exam, and deletes it, each only while it
// is still of that appointment and holds the exam shown: otherwise
// db::ChangedElsewhere ("Este exame"), nothing written. On success `shown`
// holds what is written.
void changeExam(db::Transaction &trans, db::LoadedRow &shown, int examCode);
void deleteExam(db::Transaction &trans, const db::LoadedRow &shown);
void deleteExams(db::Transaction &trans, int rowKey);
// Moves every exam row of one appointment (or temporary key) to another.
void moveExams(db::Transaction &trans, int from, int to);
// Copies the exams of one appointment to another (new rows, COD_VORN -1).
void copyExams(db::Transaction &trans, int from, int to);

} // namespace agenda
