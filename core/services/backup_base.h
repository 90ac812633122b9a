#pragma once
#include <QString>
#include <functional>

namespace db { class Database; }

// A consistent copy of a database file that other connections keep writing
// to: the engine is told to hold the file still (its changes go to a side
// file meanwhile), the file is copied, the engine is released, and the copy
// is marked as an ordinary database again.
// Returns false (with `error`) when any step fails; the engine is released in
// every case once it was held. `meanwhile` runs while the file is held.
// The side file is never where another user could have planted a link: in
// this user's private folder for this process's own engine; for a server,
// beside the database only after checking that nothing but a plain file is
// at its name there (otherwise `motivo` tells the user why nothing was done).
bool Copia_Base_Consistente(db::Database *banco, const QString &origem, const QString &destino, QString *error,
                            const std::function<void()> &meanwhile = {}, QString *motivo = nullptr);

// The database is held still for a copy (its backup state) while no copy of
// this program is running: left by a backup cut off by a lost connection or
// an ended process. The engine's own command ends it, merging what was
// written meanwhile into the database; the side file is never touched by
// hand. Returns true when it found and ended such a state. Throws the
// engine's error (a lost connection goes on to the reconnection).
bool Encerra_Backup_Pendente(db::Database *banco);
// A copy of this program holds the database still right now.
bool Backup_Em_Andamento();
// The engine holds the database still for a copy right now (its backup state
// is not normal), whoever began it: its side file is in use. Throws the
// engine's error.
bool Base_Retida_Para_Copia(db::Database *banco);

// Clears the "backup in progress" state from the header of a copied database
// file, as the engine's own fix-up does. False when the file is not a
// database of the on-disk structure this engine writes.
bool Normaliza_Cabecalho_Copia(const QString &arquivo, QString *error);

// The file name (without folder) of the database a connection uses, whether
// a plain path or "host:/path".
QString Nome_Arquivo_Base(const QString &databaseName);
