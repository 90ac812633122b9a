#pragma once
// The reconnection's steps that say more than startup.h's: the reason of a
// failed reconnection, and the closing of every form after a restore
// elsewhere.
#include <QString>
#include <functional>

class QObject;
namespace db { class Database; }

namespace startup {

// As Forca_Abertura_Base_De_Dados; each failed attempt's reason goes to the
// log, the last one into Motivo (the words a user may read).
bool Forca_Abertura_Com_Motivo(db::Database &Banco, QString *Motivo);
// As Fecha_Formularios_Abertos, the forms that keep what was typed across a
// reconnection included: after a restore elsewhere what they hold belongs to
// no practice, so they close without asking to save it (pratica::Descarte).
void Fecha_Todos_Formularios();

// True while the reconnection closes the open forms: a form that asks before
// it closes ("Salvar paciente aberto?") says that the connection was lost.
bool closingForReconnection();
// What a form chose at that question to do once the connection is back (its
// save): run when the reconnection in course gets the connection back on the
// same practice, while Owner still exists; dropped when it fails or finds
// another practice there.
void afterReconnection(QObject *Owner, std::function<void()> Action);
// The main window's reconnection ends: runs or drops what was left for it.
void reconnectionEnded(bool BackOnSamePractice);

} // namespace startup
