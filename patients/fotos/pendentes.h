#pragma once
// Files this program places in the shared data folder for a row that is not
// committed yet (a photograph or an attachment of a patient not saved yet,
// or one whose row is committed just after its file is in place). A program
// killed meanwhile leaves such a file with no row: nobody sees it, and it
// would go into every backup.
//
// Each program keeps a record of them, written before the file is placed,
// in a file of its own in this user's configuration folder on this
// computer, apart for each practice (by its data folder: two practices may
// share the configuration folder). The next start of a practice removes the
// files of its records left by a program that no longer runs, and only
// those: a file is removed only when its name is still the one the program
// gives to that row, no committed row owns it, and it lies in the practice's
// folder itself, reached without following a link. Nothing else in the
// folder, and nothing of another practice, is ever touched.
#include <QString>

namespace db { class Database; }

namespace pendentes {

enum class Tipo { Foto, Anexo };

// Records that `Caminho` is about to be placed for the pending row `Codigo`.
// False when the record could not be written (then nothing is placed).
bool Registra(Tipo Tipo_Arquivo, int Codigo, const QString &Caminho);
// The row is committed (or the file gone): the record is dropped.
void Esquece(const QString &Caminho);

// At start: removes the files left by programs of this user on this
// computer, on this practice, that ended without committing their rows. Returns how many
// files were removed. Errors are logged; nothing stops the start.
int Remove_Orfaos(db::Database &Banco);

// The folder of the records (for tests).
QString Pasta_Registros();

} // namespace pendentes
