#pragma once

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

} // namespace softlocks
