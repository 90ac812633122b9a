#pragma once

namespace db {

// Stops this process's embedded engine and the client's threads, once every
// connection is closed: at the end of main(), so that nothing of Firebird's
// still runs while the process exits (and the leak checker looks at it).
void shutdownEngine();

// Makes the database client library set itself up now, before any database
// is attached: it takes SIGTERM and SIGINT for itself at its first attach
// (and would turn either into a failed connection), so a program that
// wants them installs its own handlers after this.
void prepareClient();

} // namespace db
