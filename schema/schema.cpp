#include "schema/schema.h"
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/sqlscript.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>

static void initSchemaResources() { Q_INIT_RESOURCE(schema); }

namespace schema {

QStringList scriptNames()
{
    initSchemaResources();
    QStringList names = QDir(QStringLiteral(":/schema")).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    return names;
}

QString scriptText(const QString &name)
{
    initSchemaResources();
    QFile f(QStringLiteral(":/schema/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("Script do banco não encontrado: %1").arg(name));
    return QString::fromUtf8(f.readAll());
}

QStringList tableNames()
{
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

void createPracticeDatabase(const QString &databaseName, const QString &user, const QString &password)
{
    db::Database::createDatabase(databaseName, user, password);
    db::Database d;
    d.setDatabaseName(databaseName);
    d.setUserName(user);
    d.setPassword(password);
    d.open();
    for (const QString &name : scriptNames()) {
        try {
            db::runSqlScript(d, scriptText(name));
        } catch (const db::DbError &e) {
            throw db::DbError(name + QStringLiteral(": ") + e.message(), e.codes(), e.sqlCode());
        }
    }
    d.close();
}

} // namespace schema
