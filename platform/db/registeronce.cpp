#include "platform/db/registeronce.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/db/unitofwork.h"
#include <QThread>
#include <optional>

namespace db {

namespace {

const char *const kTable = "CHAVES_EM_CADASTRO";

// The table of holds, made when a practice made before it lacks it. Two
// workstations making it at once: the one that loses finds it made.
void ensureHoldTable(Transaction &tr)
{
    const QString exists = QStringLiteral("select 1 from rdb$relations where rdb$relation_name = :t");
    const RowValues t{{QStringLiteral("t"), QString::fromLatin1(kTable)}};
    if (!firstValue(tr, exists, t).isNull())
        return;
    Database *database = tr.defaultDatabase();
    try {
        database->executeImmediate(holdTableDefinition());
    } catch (const DbError &e) {
        if (firstValue(tr, exists, t).isNull())
            throw;
        qWarning("%s", qPrintable(e.logText()));
    }
}

} // namespace

QString holdTable() { return QString::fromLatin1(kTable); }

QString holdTableDefinition()
{
    return QStringLiteral("CREATE TABLE CHAVES_EM_CADASTRO (TIPO VARCHAR(%1) NOT NULL, CHAVE VARCHAR(%2) NOT NULL,"
                          " CONSTRAINT PK_CHAVES_EM_CADASTRO PRIMARY KEY (TIPO, CHAVE))")
        .arg(kHoldKindLength)
        .arg(kHoldKeyLength);
}

namespace {

// A key the table cannot take would be cut or refused by the engine in
// words about a column nobody typed into.
void checkPair(const QString &kind, const QString &key)
{
    if (kind.isEmpty() || kind.size() > kHoldKindLength || key.size() > kHoldKeyLength)
        throw DbError(QStringLiteral("Um texto é longo demais para o seu campo; nada foi gravado."));
}

// One attempt, a fresh statement each: true when held; an error of another
// transaction's hold (a lock conflict, or a unique key as the engine reports
// a key another transaction is about to free) in `refused`.
bool attempt(Transaction &tr, const RowValues &pair, std::optional<DbError> *refused)
{
    try {
        // The row is gone again at once: what holds the pair is this
        // transaction's claim on its key, which the engine keeps until the
        // transaction ends (another insert of it meets the pending delete
        // and is refused until then), so no row is ever left.
        executeStatement(tr, QStringLiteral("insert into chaves_em_cadastro (tipo, chave) values (:t, :c)"), pair);
        executeStatement(tr, QStringLiteral("delete from chaves_em_cadastro where tipo = :t and chave = :c"), pair);
        return true;
    } catch (const DbError &e) {
        if (!e.isLockConflict() && !e.isUniqueViolation())
            throw;
        refused->emplace(e);
        return false;
    }
}

} // namespace

void holdOnce(Transaction &tr, const QString &kind, const QString &key, const QString &busy)
{
    checkPair(kind, key);
    ensureHoldTable(tr);
    const RowValues pair{{QStringLiteral("t"), kind}, {QStringLiteral("c"), key}};
    std::optional<DbError> refused;
    for (int n = 1;; ++n) {
        if (attempt(tr, pair, &refused))
            return;
        if (n >= kHoldAttempts)
            throw HeldElsewhere(busy.isEmpty() ? DbError::lockConflictMessage() : busy, refused->codes(),
                                refused->sqlCode());
        QThread::msleep(kHoldIntervalMs);
    }
}

bool holdOnceIfFree(Transaction &tr, const QString &kind, const QString &key)
{
    checkPair(kind, key);
    ensureHoldTable(tr);
    std::optional<DbError> refused;
    return attempt(tr, {{QStringLiteral("t"), kind}, {QStringLiteral("c"), key}}, &refused);
}

} // namespace db
