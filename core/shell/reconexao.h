#pragma once
// The reconnection's steps that say more than startup.h's: the reason of a
// failed reconnection, and the closing of every form after a restore
// elsewhere.
#include <QString>

namespace db { class Database; }

namespace startup {

// As Forca_Abertura_Base_De_Dados; each failed attempt's reason goes to the
// log, the last one into Motivo (the words a user may read).
bool Forca_Abertura_Com_Motivo(db::Database &Banco, QString *Motivo);
// As Fecha_Formularios_Abertos, the forms that keep what was typed across a
// reconnection included: after a restore elsewhere what they hold belongs to
// no practice, so they close without asking to save it (pratica::Descarte).
void Fecha_Todos_Formularios();

} // namespace startup
