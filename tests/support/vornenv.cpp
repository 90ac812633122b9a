/*
 * Builds the Vorn side of the tests. A dialect-1 database is created once per process from
 * vorn.sql in a temporary folder, and each test receives its own copy of that file, reached with
 * the same login. The fake viewer script is installed under the executable name the program
 * starts. The arguments it writes to viewer_args.txt are read back after polling for that file.
 */
#include "tests/support/vornenv.h"
#include "tests/support/testenv.h"
#include "platform/db/database.h"
#include "platform/db/sqlscript.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <stdexcept>

namespace testenv {

namespace {

QString readSource(const QString &relative)
{
    // Throws when the file cannot be opened, so a missing script stops the setup instead of
    // yielding empty text.
    QFile f(sourceRoot() + QLatin1Char('/') + relative);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + relative.toStdString());
    return QString::fromUtf8(f.readAll());
}

QString vornTemplate()
{
    // These statics persist for the whole process. A non-empty path marks the template as built,
    // so later calls return it without creating it again.
    static QTemporaryDir dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString target = dir.path() + QStringLiteral("/vorn-template.fdb");
    db::Database::createDatabase(target, kUser, kVornPassword, QStringLiteral("ISO8859_1"), 1);
    db::Database d;
    d.setDatabaseName(target);
    d.setUserName(kUser);
    d.setPassword(kVornPassword);
    d.setSqlDialect(1);
    d.open();
    db::runSqlScript(d, readSource(QStringLiteral("tests/support/vorn.sql")));
    d.close();
    // The path is set only after the script has run, so a throw from the script leaves it empty.
    path = target;
    return path;
}

} // namespace

QString freshVornDatabase(const QString &dir)
{
    const QString target = dir + QStringLiteral("/vorn.fdb");
    // QFile::copy does not overwrite an existing file, so a leftover copy is removed first.
    QFile::remove(target);
    if (!QFile::copy(vornTemplate(), target))
        throw std::runtime_error("cannot copy the Vorn template database");
    // Owner read and write are set on the copy so it can be opened for writing.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

std::unique_ptr<db::Database> vornConnection(const QString &path)
{
    auto d = std::make_unique<db::Database>();
    d->setDatabaseName(path);
    d->setUserName(kUser);
    d->setPassword(kVornPassword);
    d->setSqlDialect(1);
    d->open();
    return d;
}

void installFakeViewer(const QString &folder)
{
    const QString target = folder + QStringLiteral("/vorn_visualizador.exe");
    QFile::remove(target);
    // The old arguments file is removed too, so fakeViewerArguments only reads output from a run
    // after this install.
    QFile::remove(folder + QStringLiteral("/viewer_args.txt"));
    if (!QFile::copy(sourceRoot() + QStringLiteral("/tests/support/fake_vorn_viewer.sh"), target))
        throw std::runtime_error("cannot install the fake viewer");
    // ExeOwner lets the program start the copied script.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList fakeViewerArguments(const QString &folder)
{
    // The viewer is started detached; give it time to run (not a timing
    // check: the deadline only bounds a viewer that never ran).
    QFile f(folder + QStringLiteral("/viewer_args.txt"));
    // Polls every 20 ms for at most 10000 ms. If the file never appears, the open fails and an
    // empty list is returned.
    QDeadlineTimer deadline(10000);
    while (!f.exists() && !deadline.hasExpired())
        QThread::msleep(20);
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    QStringList args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // A trailing newline leaves an empty last element after split. For example, "a\nb\n" gives
    // {"a","b"}.
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    return args;
}

} // namespace testenv
