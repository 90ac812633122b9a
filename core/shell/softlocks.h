#pragma once

namespace db { class Database; }

// The in-use marks (OCUPADO = 'S') this workstation holds on rows of
// PACIENTES and AGENDA. A screen notes each mark once it is committed and
// forgets it once cleared; an orderly exit (SIGTERM included) clears what is
// left, so a form still open then does not leave its row "in use" for the
// other workstations.
namespace softlocks {

enum class Table { Pacientes, Agenda };

void held(Table table, int key);
void released(Table table, int key);
int heldCount();

// Clears every mark still held, in one transaction of its own on `database`,
// and forgets them. Errors reach the caller (the marks are then kept).
void releaseAll(db::Database &database);

} // namespace softlocks
