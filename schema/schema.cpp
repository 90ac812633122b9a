/*
 * Reads the database definition from SQL scripts compiled into the program's Qt resources under
 * :/schema. From them it derives the list of tables, each table's columns with a normalized type,
 * and a new database built by running every script. scriptNames orders the scripts by file name,
 * and the other functions walk them in that order through scriptText. Each entry point registers
 * the resource before its first lookup. tableColumns finds each CREATE TABLE's column list by
 * counting parentheses rather than with a full SQL parser, and tipo reduces each declared type to
 * one kind name.
 */
#include "schema/schema.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/sqlscript.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Q_INIT_RESOURCE must be used outside any namespace, so the registration lives in this file-level
// helper, which every function below calls before reading :/schema.
static void initSchemaResources() { Q_INIT_RESOURCE(schema); }

namespace schema {

QStringList scriptNames()
{
    initSchemaResources();
    // QDir::Name sorts by file name, and that order is the order the scripts run in, so a script
    // that depends on another must sort after it.
    QStringList names = QDir(QStringLiteral(":/schema")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    return names;
}

QString scriptText(const QString &name)
{
    initSchemaResources();
    QFile f(QStringLiteral(":/schema/") + name);
    // A missing script is reported as a DbError, the same exception type that
    // createPracticeDatabase rethrows and the command-line tool catches.
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("Script do banco não encontrado: %1").arg(name));
    return QString::fromUtf8(f.readAll());
}

QStringList tableNames()
{
    // MultilineOption makes ^ match at each line start, so only a CREATE TABLE that begins a line
    // (after blanks) counts. The case-insensitive class also takes lower-case names, which are
    // upper-cased below: "create table agenda" yields AGENDA.
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+([A-Z0-9_$]+)"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::MultilineOption);
    QStringList names;
    for (const QString &script : scriptNames()) {
        QRegularExpressionMatchIterator it = createTable.globalMatch(scriptText(script));
        while (it.hasNext())
            names << it.next().captured(1).toUpper();
    }
    return names;
}

namespace {

// Maps the text after a column name to a kind and sets *length. It recognizes CHAR or VARCHAR
// (also the CHARACTER spellings) with their length, a text or binary BLOB, DOUBLE, NUMERIC or
// DECIMAL, and the listed keywords; anything else becomes its first word. Example: "varchar(60)
// not null" gives VARCHAR with length 60, and "numeric(15,2)" gives NUMERIC with length 0.
QString tipo(const QString &declarado, int *length)
{
    static const QRegularExpression comTamanho(QStringLiteral("^(VAR)?CHAR(ACTER)?\\s*\\(\\s*(\\d+)\\s*\\)"));
    const QString t = declarado.simplified().toUpper();
    *length = 0;
    const QRegularExpressionMatch m = comTamanho.match(t);
    if (m.hasMatch()) {
        *length = m.captured(3).toInt();
        return m.captured(1).isEmpty() ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR");
    }
    if (t.startsWith(QLatin1String("BLOB")))
        return t.startsWith(QLatin1String("BLOB SUB_TYPE 1")) || t.startsWith(QLatin1String("BLOB SUB_TYPE TEXT"))
                   ? QStringLiteral("TEXT")
                   : QStringLiteral("BLOB");
    if (t.startsWith(QLatin1String("DOUBLE")))
        return QStringLiteral("DOUBLE");
    if (t.startsWith(QLatin1String("NUMERIC")) || t.startsWith(QLatin1String("DECIMAL")))
        return QStringLiteral("NUMERIC");
    // Order matters where one keyword is a prefix of another: TIMESTAMP is tried before TIME, so a
    // TIMESTAMP column is not read as TIME.
    for (const char *k : {"INTEGER", "SMALLINT", "BIGINT", "FLOAT", "DATE", "TIMESTAMP", "TIME"})
        if (t.startsWith(QLatin1String(k)))
            return QString::fromLatin1(k);
    // Any other type, such as a domain name, comes back as its first word, upper-cased.
    return t.section(QLatin1Char(' '), 0, 0);
}

} // namespace

// A case-insensitive match against the two table names the program creates itself when a practice
// lacks them.
bool madeWhenMissing(const QString &table)
{
    for (const char *t : {"RASCUNHOS_INFO_ADICIONAIS", "CHAVES_EM_CADASTRO"})
        if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QMap<QString, QList<Column>> tableColumns()
{
    // Unlike the pattern in tableNames, this one also consumes the opening parenthesis, so the
    // scan below starts just inside the column list.
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+([A-Z0-9_$]+)\\s*\\("),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::MultilineOption);
    // Line comments are removed first, so a comma or parenthesis inside a comment can neither
    // split nor end a column list.
    static const QRegularExpression comentario(QStringLiteral("--[^\\n]*"));
    QMap<QString, QList<Column>> tabelas;
    for (const QString &script : scriptNames()) {
        QString texto = scriptText(script);
        texto.remove(comentario);
        QRegularExpressionMatchIterator it = createTable.globalMatch(texto);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // The column list: up to the parenthesis that closes the one opened.
            QStringList itens;
            QString atual;
            int nivel = 0;
            // nivel counts the parentheses opened inside the list, so the comma in NUMERIC(15,2)
            // or inside a CHECK stays within one item. A ')' at level 0 closes the list and ends
            // the scan.
            for (int i = m.capturedEnd(); i < texto.size(); ++i) {
                const QChar ch = texto.at(i);
                if (ch == QLatin1Char('(')) {
                    ++nivel;
                } else if (ch == QLatin1Char(')')) {
                    // The post-decrement tests the level before this ')' is counted, so only the
                    // list's own closing parenthesis breaks out.
                    if (nivel-- == 0)
                        break;
                } else if (ch == QLatin1Char(',') && nivel == 0) {
                    itens << atual;
                    atual.clear();
                    continue;
                }
                atual += ch;
            }
            // The last item has no trailing comma, so it is appended after the loop.
            itens << atual;
            // operator[] creates the table's entry the first time its name is seen, and the
            // columns are appended in declared order.
            QList<Column> &colunas = tabelas[m.captured(1).toUpper()];
            for (const QString &item : std::as_const(itens)) {
                const QString s = item.simplified();
                const QString nome = s.section(QLatin1Char(' '), 0, 0).toUpper();
                // Table-level constraints are skipped by their first word, and so is an empty
                // item.
                if (nome.isEmpty() || nome == QLatin1String("CONSTRAINT") || nome == QLatin1String("PRIMARY") ||
                    nome == QLatin1String("UNIQUE") || nome == QLatin1String("FOREIGN") || nome == QLatin1String("CHECK"))
                    continue;
                Column c;
                c.name = nome;
                // Everything after the name goes to tipo, which reads only the leading type, so
                // DEFAULT and NOT NULL clauses do not affect the kind.
                c.kind = tipo(s.section(QLatin1Char(' '), 1), &c.length);
                colunas << c;
            }
        }
    }
    return tabelas;
}

void createPracticeDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    // createDatabase makes the empty database first; the definition then runs over a separate
    // connection opened with the same credentials.
    db::Database::createDatabase(databaseName, user, password);
    db::Database d;
    d.setDatabaseName(databaseName);
    d.setUserName(user);
    d.setPassword(password);
    d.open();
    for (const QString &name : scriptNames()) {
        try {
            // A script's error is rethrown with that script's name in front and with its codes
            // kept, so the caller can tell which script failed. The remaining scripts are not run.
            db::runSqlScript(d, scriptText(name));
        } catch (const db::DbError &e) {
            throw db::DbError(name + QStringLiteral(": ") + e.message(), e.codes(), e.sqlCode());
        }
    }
    d.close();
}

} // namespace schema
