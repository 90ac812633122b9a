#pragma once
#include <QSet>
#include <QString>

namespace db { class Database; }

// The in-use marks this workstation holds.
//
// A patient's mark belongs to the connection that set it: a session context
// variable of that connection, which the other connections see through the
// engine's monitoring tables. So each workstation that shows the patient
// holds a mark of its own and clears only its own, and a connection that
// ends, however it ends (a killed program, a lost network), takes its marks
// with it: a mark whose holder is gone counts as free by itself. The
// monitoring tables show a connection the attachments of the same database
// user, which is how every workstation of a practice connects.
//
// The booking's marks (AGENDA.OCUPADO = 'S') are rows: a screen notes each
// once it is committed and forgets it once cleared. An orderly exit (SIGTERM
// included) clears what is left of both kinds.
namespace softlocks {

enum class Table { Pacientes, Agenda };

// Marks the patient as shown by this connection, or clears this
// connection's mark; another connection's mark is never touched. Errors
// reach the caller.
void markPatient(db::Database &database, int key);
void unmarkPatient(db::Database &database, int key);
// Some other connection, still attached, holds the patient's mark.
bool patientHeldElsewhere(db::Database &database, int key);

void held(Table table, int key);
void released(Table table, int key);
int heldCount();

// Clears every mark still held, in one transaction of its own on
// `database`, and forgets them. Errors reach the caller (the marks are then
// kept).
void releaseAll(db::Database &database);

// This running copy of the program has an identity of its own, so two
// copies on one computer (or two computers of one cloned image, which share
// its name) are told apart: what one keeps for itself (a draft) is never
// taken by the other while it runs. Each connection of the copy carries the
// identity as a session variable, which the other connections see through
// the monitoring tables for as long as it stays attached, and which goes
// with it however it ends.
QString copyIdentity();
// Tests stand for another copy by taking its identity.
void setCopyIdentity(const QString &identity);
// Marks the connection as this copy's. Errors reach the caller.
void markCopy(db::Database &database);
// Makes sure the connection carries this copy's mark (setting it when a
// reconnection could not): true when it does. Errors of the marking are
// logged, and false.
bool ensureCopyMark(db::Database &database);
// The identities of the copies attached now, this one's included (read in a
// transaction of its own, so it is the monitoring tables' state of now).
QSet<QString> runningCopies(db::Database &database);

// A new connection of this copy (the first one, or the one a reconnection
// opened): it is marked as this copy's, and every patient this workstation
// still holds in use is marked on it again, since the lost connection took
// its marks with it. The booking's marks are rows and need nothing.
void remarkAll(db::Database &database);

} // namespace softlocks
