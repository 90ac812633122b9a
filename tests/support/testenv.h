#pragma once
#include "tests/support/printers.h"
#include "tests/support/responder.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/transaction.h"
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

namespace db { class Database; }

namespace testenv {

inline const QString kUser = QStringLiteral("SYSDBA");
inline const QString kPassword = QStringLiteral("quolvinbe");

// The source tree (for the scripts and programs the tests run).
QString sourceRoot();

// Runs tools/fbserver.sh with `command` (start, stop, status): its exit code,
// its output in `output`. -1 when it could not run.
int fbServer(const QString &command, QString *output = nullptr);

// The database made from the schema scripts: built once per version of the
// scripts and reused by every test process.
QString templateDatabase();
// A private copy of the template at `dir`/base.fdb; returns its path.
QString freshDatabase(const QString &dir);
// Opens a second connection to the same file: another workstation.
std::unique_ptr<db::Database> secondConnection(const QString &path);

// Another workstation: a connection of its own to the database at `path`
// and a transaction on it as the program's writers open theirs (read
// committed, no wait). What it writes holds its rows until it commits; it is
// rolled back when it goes.
struct OtherWorkstation
{
    explicit OtherWorkstation(const QString &path);
    // Runs `sql` with its named parameters in the transaction, uncommitted.
    void execute(const QString &sql, const QVariantMap &params = {});

    std::unique_ptr<db::Database> database;
    db::Transaction transaction;
};

// Runs `sql`, an "insert ... returning <key>", with its named parameters in a
// committed transaction of its own on `database`; returns the key. Fixtures
// write the rows a test starts from this way, straight into the tables.
int insertReturningKey(db::Database &database, const QString &sql, const QVariantMap &params = {});

// While it lives, what reaches the program's error handler (an error raised
// inside Qt's event delivery) is kept here, a database error by its message,
// any other by its text, instead of being thrown on.
class CaughtErrors
{
public:
    CaughtErrors();
    ~CaughtErrors();
    CaughtErrors(const CaughtErrors &) = delete;
    CaughtErrors &operator=(const CaughtErrors &) = delete;
    QStringList texts;
};

// A practice database of the test's own, with DmDB and FUtil on it and the
// scripted responder answering for the user.
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement in a transaction of its own, committed.
    void exec(const QString &sql);
    // The first column of the first row as another reader sees it now; null
    // when there is no row.
    QVariant scalar(const QString &sql);
    // Rows of "table [where ...]", e.g. count("usuarios where cod_usuario > 0").
    int count(const QString &fromWhere);
    // testenv::insertReturningKey on the test's database.
    int insertReturningKey(const QString &sql, const QVariantMap &params = {});

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDmDB> dm;
    std::unique_ptr<TFUtil> util;
    ScriptedResponder responder;
};

} // namespace testenv
