/*
 * Splits an isql-style script into single statements and runs them in order. splitSqlScript walks
 * the text line by line, gathering lines into the current statement until one ends with the
 * current terminator, which a SET TERM line between statements may change. runSqlScript passes
 * each statement to Database::executeImmediate and, when it fails, rethrows the engine's error
 * with the statement appended.
 */
#include "platform/db/sqlscript.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"

namespace db {

QStringList splitSqlScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Blank and "--" lines are dropped here only between statements; inside one, a "--" line
        // is dropped below but a blank line is kept.
        if (current.trimmed().isEmpty() && (line.isEmpty() || line.startsWith(QLatin1String("--"))))
            continue;
        // Only between statements: mid(9) skips "SET TERM ", so for "SET TERM ^ ;" while ";" is
        // current, rest is "^ ;", the trailing old terminator is chopped and "^" becomes the
        // terminator.
        if (current.trimmed().isEmpty() && line.startsWith(QLatin1String("SET TERM "), Qt::CaseInsensitive)) {
            // "SET TERM ^ ;" or "SET TERM ; ^": the new terminator, then the old one.
            QString rest = line.mid(9).trimmed();
            if (rest.endsWith(term))
                rest.chop(term.size());
            term = rest.trimmed();
            if (term.isEmpty())
                throw DbError(QStringLiteral("SET TERM sem terminador: %1").arg(line));
            continue;
        }
        if (line.startsWith(QLatin1String("--")))
            continue;
        current += rawLine;
        current += QLatin1Char('\n');
        if (line.endsWith(term)) {
            QString stmt = current.trimmed();
            stmt.chop(term.size());
            stmt = stmt.trimmed();
            if (!stmt.isEmpty())
                out << stmt;
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        throw DbError(QStringLiteral("Comando sem terminador no fim do script: %1").arg(current.trimmed().left(80)));
    return out;
}

void runSqlScript(Database &database, const QString &script)
{
    for (const QString &stmt : splitSqlScript(script)) {
        try {
            database.executeImmediate(stmt);
        } catch (const DbError &e) {
            // Whoever builds a database reads what the engine said about
            // which statement.
            throw DbError(e.engineText() + QStringLiteral("\n-- no comando:\n") + stmt.left(400), e.codes(), e.sqlCode());
        }
    }
}

} // namespace db
