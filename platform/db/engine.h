#pragma once

namespace db {

// Stops this process's embedded engine and the client's threads, once every
// connection is closed: at the end of main(), so that nothing of Firebird's
// still runs while the process exits (and the leak checker looks at it).
void shutdownEngine();

} // namespace db
