/*
 * Prepares databases for tests. A template is built once from the schema scripts and shared across
 * processes, and each test gets a private copy of it. Extra connections act as other workstations,
 * and the DbTest fixture points the globals DmDB and FUtil at a fresh copy. Helpers on DbTest use
 * dm->Db, so SetUp must have run; TearDown destroys util and dm and clears the globals.
 * CaughtErrors redirects the ui error handler while it lives.
 */
#include "tests/support/testenv.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/dberror.h"
#include "platform/ui/errorsink.h"
#include "schema/schema.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>

namespace testenv {

QString sourceRoot() { return QStringLiteral(SALVORA_SOURCE_DIR); }

int fbServer(const QString &command, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {sourceRoot() + QStringLiteral("/tools/fbserver.sh"), command});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (output)
        *output = QString::fromUtf8(p.readAll()).trimmed();
    // A crash counts as -1 like a timeout, so the script's exit code is used only after a normal
    // exit.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString templateDatabase()
{
    // Per-process cache: after the first success, later calls skip hashing and locking.
    static QString cached;
    if (!cached.isEmpty())
        return cached;
    // The file name comes from SHA-1 over every script's name and text, first 16 hex digits, so
    // changing any script selects a new template.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &name : schema::scriptNames()) {
        hash.addData(name.toUtf8());
        hash.addData(schema::scriptText(name).toUtf8());
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/salvora-tests");
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/template-") + QString::fromLatin1(hash.result().toHex().left(16)) +
                           QStringLiteral(".fdb");
    QLockFile lock(target + QStringLiteral(".lock"));
    // With 0 the lock is not judged stale by its age, so a long build in another process is waited
    // for rather than broken.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        throw std::runtime_error("cannot lock the template database");
    // Checked only under the lock, since another process may have built it while this one waited.
    if (!QFile::exists(target)) {
        // Built under a temporary name and renamed only when complete, so the target never holds a
        // half-made file; a leftover from an earlier build is removed first.
        const QString building = target + QStringLiteral(".building");
        QFile::remove(building);
        schema::createPracticeDatabase(building, kUser, kPassword);
        if (!QFile::rename(building, target))
            throw std::runtime_error("cannot move the template database into place");
    }
    cached = target;
    return cached;
}

QString freshDatabase(const QString &dir)
{
    const QString target = dir + QStringLiteral("/base.fdb");
    QFile::remove(target);
    // QFile::copy won't overwrite, hence the remove above.
    if (!QFile::copy(templateDatabase(), target))
        throw std::runtime_error("cannot copy the template database");
    // The copy is made read-write for owner and group whatever mode the template had.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return target;
}

std::unique_ptr<db::Database> secondConnection(const QString &path)
{
    auto d = std::make_unique<db::Database>();
    d->setDatabaseName(path);
    d->setUserName(kUser);
    d->setPassword(kPassword);
    d->open();
    return d;
}

namespace {

// Runs `sql` through `q` with its named parameters.
void run(db::Query &q, const QString &sql, const QVariantMap &params)
{
    q.setSql(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    q.execSql();
}

} // namespace

OtherWorkstation::OtherWorkstation(const QString &path)
    : database(secondConnection(path)), transaction(database.get())
{
    transaction.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
}

void OtherWorkstation::execute(const QString &sql, const QVariantMap &params)
{
    db::Query q(&transaction);
    run(q, sql, params);
}

int insertReturningKey(db::Database &database, const QString &sql, const QVariantMap &params)
{
    db::Transaction tr(&database);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query q(&tr);
    run(q, sql, params);
    // The key is the first column of the row the "returning" clause yields; the query is closed
    // before the commit.
    const int key = q.field(0).asInteger();
    q.close();
    tr.commit();
    return key;
}

void DbTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    path = freshDatabase(dir.path());
    dm = std::make_unique<TDmDB>();
    util = std::make_unique<TFUtil>();
    // Code under test reaches these objects through the globals; TearDown nulls them after the
    // objects are destroyed.
    DmDB = dm.get();
    FUtil = util.get();
    // The path is set before open so the connection goes to this test's private copy.
    dm->Caminho_Base = path;
    dm->Db.open();
}

void DbTest::exec(const QString &sql) { dm->Db.executeImmediate(sql); }

QVariant DbTest::scalar(const QString &sql)
{
    db::Transaction tr(&dm->Db);
    tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query q(&tr);
    q.setSql(sql);
    q.open();
    // An empty result gives a null QVariant, which count turns into 0.
    const QVariant v = q.isEmpty() ? QVariant() : q.field(0).value();
    q.close();
    tr.commit();
    return v;
}

// fromWhere is pasted into the SQL text as is.
int DbTest::count(const QString &fromWhere) { return scalar(QStringLiteral("select count(*) from ") + fromWhere).toInt(); }

int DbTest::insertReturningKey(const QString &sql, const QVariantMap &params)
{
    return testenv::insertReturningKey(dm->Db, sql, params);
}

void DbTest::TearDown()
{
    // Destroyed in reverse order of creation, util before dm.
    util.reset();
    dm.reset();
    DmDB = nullptr;
    FUtil = nullptr;
}

CaughtErrors::CaughtErrors()
{
    // Rethrows the stored exception to sort it: a DbError contributes its message(), any other
    // std::exception its what() read as UTF-8.
    ui::setErrorHandler([this](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const db::DbError &d) {
            texts << d.message();
        } catch (const std::exception &x) {
            texts << QString::fromUtf8(x.what());
        }
    });
}

// An empty handler undoes the redirection.
CaughtErrors::~CaughtErrors() { ui::setErrorHandler({}); }

} // namespace testenv
