#pragma once
// Who may see and write the clinical pages of the patient form: the
// additional-information pages, the laboratory and physical values and the
// reasons of the patients' reminders. One place, so showing, loading and
// saving ask the same question of the session's logged user.
#include <QString>

namespace info_access {

// Sees the pages and the values (administrators and users with the
// additional-information right); they are loaded and saved only for him.
bool sees();
// Writes new entries and values (administrators and doctors who see them);
// never on the read-only copy, as the two below.
bool writes();
// Edits the history of a page itself (administrators).
bool editsHistory();
// The save writes the pages and the values.
bool saves();
// At a save that would write them: the user's rights as his row holds them
// now (another workstation may have taken them since the log-in or the last
// refresh), then whether he still sees the pages. The answers above follow
// what this read.
bool stillSees();
// What he reads when the pages he typed were not written for that reason.
QString Mensagem_Paginas_Retiradas();
// The doctor whose texts he reads and writes: himself when the practice
// keeps the texts per doctor, else the shared -1.
int textsDoctor();

} // namespace info_access
