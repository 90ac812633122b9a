#pragma once
// The logged user's rights as his row says now. The log-in reads them once;
// another workstation may take one away at any moment, so the refresh (F5,
// the timer) re-reads them, and every protected action re-reads them where
// it writes.
#include <QString>

namespace db { class Database; }

namespace direitos {

// The practice database the rights are read from (the connection module
// sets it; null: nothing is re-read).
void Define_Banco(db::Database *banco);

// Re-reads the logged user's name, role and rights from his row into the
// session; false (nothing changed) when his row is gone. True and nothing
// read when nobody is logged in or there is no database. The engine's errors
// go on (a lost connection to the reconnection).
bool Rele_Usuario();
// Re-read first: whether the logged user holds that right now. Direito is a
// column of USUARIOS: "ADMINISTRADOR", "ACESSO_INFO_ADICIONAL" or
// "ACESSO_AGENDAR".
bool Vigente(const QString &Direito);
// Whether the logged user holds that right as last read.
bool Tem(const QString &Direito);

// A screen that needs a right carries its name in this dynamic property: the
// refresh closes it, with a word, once the user no longer holds it.
inline constexpr const char *Propriedade_Necessario = "Direito_Necessario";

// What a user reads when a protected action is refused, and when a screen
// closes because its right was taken away.
QString Mensagem_Sem_Acesso();
QString Mensagem_Acesso_Retirado();

} // namespace direitos
