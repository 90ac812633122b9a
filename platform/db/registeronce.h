#pragma once
// "Register this once": a name or a number that a table keeps unique (a new
// patient's name or registration number, a catalogue's name) is held by the
// transaction that is about to write it, so that what that transaction
// then checks (is it taken?) and writes is one step for every workstation.
//
// A hold is a pair (kind, key): the kind says what is unique (usually the
// table and column, "PACIENTES.NOME"), the key the value as the check
// compares it. It is taken in the writing transaction, before the check,
// and kept until that transaction ends, committed or rolled back (a
// savepoint rolled back to lets it go too). Another workstation holding
// the same pair meanwhile waits, a bounded while, for the first to end,
// and then checks what the first one wrote: it is told the record exists,
// or finds it, never writes a second one. The engine enforces it: the hold
// is the transaction's claim on a primary-key value, so a workstation that
// crashes lets go with its transaction, and no row is ever left behind.
#include "platform/db/dberror.h"
#include <QString>

namespace db {

class Transaction;

// Another workstation kept the same (kind, key) held for longer than a hold
// waits: nothing was held here. Its message is the caller's words for it;
// its codes are the engine's last refusal (a lock conflict or, as the
// engine reports a key another transaction is about to free, a unique
// key), for the log.
class HeldElsewhere : public DbError
{
public:
    using DbError::DbError;
};

// Holds (kind, key) until `tr` ends, waiting for a hold of another
// workstation to end: each attempt a fresh statement, kHoldAttempts times
// kHoldIntervalMs apart; past that, HeldElsewhere with `busy` as its message
// (a general one when empty). A practice made before the table of holds
// existed gets it here, made as the practice's definition has it. A key
// longer than kHoldKeyLength is refused (DbError), nothing held.
void holdOnce(Transaction &tr, const QString &kind, const QString &key, const QString &busy = QString());

// The same hold without waiting: false, nothing held, when another
// transaction holds the pair now (a caller that can take another key, as
// the next free number, need not wait for it).
bool holdOnceIfFree(Transaction &tr, const QString &kind, const QString &key);

constexpr int kHoldAttempts = 150;
constexpr int kHoldIntervalMs = 20;
constexpr int kHoldKindLength = 31;
constexpr int kHoldKeyLength = 100;

// The table the holds are claimed in, and its definition (the practice's
// definition makes it the same way).
QString holdTable();
QString holdTableDefinition();

} // namespace db
