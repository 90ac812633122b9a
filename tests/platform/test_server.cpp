// Against the Firebird server on this machine (tools/fbserver.sh): what a
// workstation sees when the login is wrong or the server cannot be reached.
#include "platform/db/database.h"
#include "platform/db/dberror.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "schema/schema.h"
#include "tests/support/testenv.h"
#include <QFile>
#include <QTemporaryDir>

// Starts the server if needed, makes a practice database through it, and in TearDown drops that
// database and stops only a server it started itself.
class ServidorLogin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An exit status of 0 means the server was already running.
        wasRunning = testenv::fbServer(QStringLiteral("status")) == 0;
        QString out;
        if (!wasRunning && testenv::fbServer(QStringLiteral("start"), &out) != 0)
            GTEST_SKIP() << "the Firebird server cannot be started on this machine: " << out.toStdString();
        ASSERT_TRUE(dir.isValid());
        // 0x7777 gives read, write and execute to every Qt permission class, so a server running
        // under another account can create the file here.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
        path = dir.path() + QStringLiteral("/base.fdb");
        // The "localhost:" prefix connects through the server instead of opening the file
        // directly.
        schema::createPracticeDatabase(QStringLiteral("localhost:") + path, testenv::kUser, testenv::kPassword);
    }
    void TearDown() override
    {
        // path is empty when SetUp stopped before setting it.
        if (!path.isEmpty()) {
            try {
                db::Database::dropDatabase(QStringLiteral("localhost:") + path, testenv::kUser, testenv::kPassword);
            } catch (const db::DbError &) {
                // Only tidying: the folder goes with the test anyway, and a
                // test that stopped the server leaves nothing to drop.
            }
        }
        if (!wasRunning)
            testenv::fbServer(QStringLiteral("stop"));
    }
    QTemporaryDir dir;
    QString path;
    bool wasRunning = false;
};

TEST_F(ServidorLogin, RightLoginReadsTheSchemaMadeOnTheServer)
{
    db::Database d;
    d.setDatabaseName(QStringLiteral("localhost:") + path);
    d.setPassword(testenv::kPassword);
    d.open();
    db::Transaction tr(&d);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select NOME from MODELOS where COD_MODELO = 0"));
    q.open();
    // The practice schema writes the MODELOS row with code 0.
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("MODELO"));
}

TEST_F(ServidorLogin, WrongPasswordIsALoginFailure)
{
    db::Database d;
    d.setDatabaseName(QStringLiteral("localhost:") + path);
    d.setPassword(QStringLiteral("errada"));
    try {
        d.open();
        FAIL() << "a wrong password was accepted";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.isLoginFailure()) << e.message().toStdString();
        EXPECT_FALSE(e.isConnectionLost());
    }
    EXPECT_FALSE(d.connected());
}

TEST_F(ServidorLogin, UnreachableServerIsAClearError)
{
    db::Database d;
    // Nothing listens on this port.
    d.setDatabaseName(QStringLiteral("localhost/3059:") + path);
    d.setPassword(testenv::kPassword);
    try {
        d.open();
        FAIL() << "connected to a port nobody listens on";
    } catch (const db::DbError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        // Error codes are kept along with the message.
        EXPECT_FALSE(e.codes().isEmpty());
    }
    EXPECT_FALSE(d.connected());
}
