// Makes a new, empty practice database from the built-in definition:
//   salvora-mkdb <database> [user]
// <database> is a file path (embedded engine) or "host:/path" on a server.
// The password is taken from ISC_PASSWORD, as Firebird's own tools do, so it
// never shows in the process list; without it the program's default is used.
#include "schema/schema.h"
#include "platform/db/dberror.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "uso: salvora-mkdb <banco> [usuario]\n");
        return 2;
    }
    const QString user = args.size() > 2 ? args[2] : QStringLiteral("SYSDBA");
    const QString password = qEnvironmentVariableIsSet("ISC_PASSWORD") ? qEnvironmentVariable("ISC_PASSWORD")
                                                                      : QStringLiteral("quolvinbe");
    try {
        schema::createPracticeDatabase(args[1], user, password);
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", args[1].toLocal8Bit().constData());
    return 0;
}
