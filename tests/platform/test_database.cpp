#include "dbfixture.h"
#include "platform/db/dberror.h"
#include "platform/os/shutdownsignals.h"
#include "tests/support/testenv.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <sys/resource.h>
#include <csignal>
#include <cstdio>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <thread>

using db::DbError;

TEST(Database, MissingFileGivesAClearErrorAndStaysClosed)
{
    db::Database d;
    d.setDatabaseName(QStringLiteral("/nonexistent/folder/base.fdb"));
    try {
        d.open();
        FAIL() << "opened a database that does not exist";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_FALSE(e.codes().isEmpty());
        EXPECT_FALSE(e.isConnectionLost());
    }
    EXPECT_FALSE(d.connected());
}

TEST_F(ScratchDb, BeforeConnectChoosesTheDatabaseAtEachConnection)
{
    database.close();
    db::Database d;
    int calls = 0;
    d.setPassword(QStringLiteral("x"));
    d.beforeConnect = [&](db::Database &self) {
        ++calls;
        self.setDatabaseName(path);
    };
    d.open();
    EXPECT_TRUE(d.connected());
    d.reconnect();
    EXPECT_TRUE(d.connected());
    EXPECT_EQ(calls, 2);
}

TEST_F(ScratchDb, ManyTransactionsOnOneConnection)
{
    db::Transaction reader(&database), writer(&database), pending(&database);
    reader.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    reader.setReadOnly(true);
    db::Query read(&reader);
    read.setSql(QStringLiteral("select count(*) as N from T"));
    read.open();
    EXPECT_EQ(read.field(QStringLiteral("N")).asInteger(), 0);

    db::Query w(&writer), p(&pending);
    w.setSql(QStringLiteral("insert into T (NOME) values ('COMMITTED')"));
    w.execSql();
    p.setSql(QStringLiteral("insert into T (NOME) values ('PENDING')"));
    p.execSql();
    writer.commit();

    // Read committed: a reopen sees the commit, not the pending row.
    read.close();
    read.open();
    EXPECT_EQ(read.field(QStringLiteral("N")).asInteger(), 1);

    pending.rollback();
    read.close();
    read.open();
    EXPECT_EQ(read.field(QStringLiteral("N")).asInteger(), 1);
}

TEST_F(ScratchDb, CommitAndRollbackCloseTheQueriesOpenedOnThem)
{
    insertNames({"A", "B"});
    for (bool commit : {true, false}) {
        db::Transaction tr(&database);
        db::Query q1(&tr), q2(&tr);
        q1.setSql(QStringLiteral("select * from T"));
        q2.setSql(QStringLiteral("select NOME from T"));
        q1.open();
        q2.open();
        ASSERT_TRUE(q1.active() && q2.active());
        commit ? tr.commit() : tr.rollback();
        EXPECT_FALSE(q1.active());
        EXPECT_FALSE(q2.active());
        EXPECT_FALSE(tr.active());
        // And they can be opened again: the transaction restarts by itself.
        q1.open();
        EXPECT_EQ(q1.field(QStringLiteral("NOME")).asString(), QStringLiteral("A"));
    }
}

TEST_F(ScratchDb, ReadOnlyTransactionRefusesWrites)
{
    db::Transaction tr(&database);
    tr.setReadOnly(true);
    db::Query q(&tr);
    q.setSql(QStringLiteral("insert into T (NOME) values ('X')"));
    EXPECT_THROW(q.execSql(), DbError);
}

TEST_F(ScratchDb, AWriteRefusedAsReadOnlyIsToldInTheProgramsWordsWithTheEnginesKeptApart)
{
    // Every transaction on a read-only database is started read-only.
    database.setReadOnly(true);
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("insert into T (NOME) values ('X')"));
    try {
        q.execSql();
        FAIL() << "the write went through";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isReadOnlyWrite());
        EXPECT_EQ(e.message(), DbError::readOnlyMessage());
        EXPECT_EQ(QString::fromStdString(e.what()), DbError::readOnlyMessage());
        EXPECT_TRUE(e.engineText().contains(QStringLiteral("read-only"))) << e.engineText().toStdString();
    }
    // Other engine errors read in the program's words too; the log has the
    // server's text.
    database.setReadOnly(false);
    db::Transaction tr2(&database);
    db::Query ruim(&tr2);
    ruim.setSql(QStringLiteral("select * from TABELA_QUE_NAO_EXISTE"));
    try {
        ruim.open();
        FAIL() << "the statement ran";
    } catch (const DbError &e) {
        EXPECT_FALSE(e.isReadOnlyWrite());
        EXPECT_EQ(e.message(), DbError::otherEngineErrorMessage());
        EXPECT_TRUE(e.engineText().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")));
        EXPECT_TRUE(e.logText().contains(QStringLiteral("TABELA_QUE_NAO_EXISTE")));
    }
}

TEST_F(ScratchDb, NowaitConflictFailsAtOnceAndKeepsCommittedData)
{
    insertNames({"ORIGINAL"});
    auto other = std::make_unique<db::Database>();
    other->setDatabaseName(path);
    other->setPassword(QStringLiteral("x"));
    other->open();

    db::Transaction mine(&database);
    mine.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query up(&mine);
    up.setSql(QStringLiteral("update T set NOME = 'MINE' where ID = 1"));
    up.execSql();

    db::Transaction theirs(other.get());
    theirs.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    db::Query clash(&theirs);
    clash.setSql(QStringLiteral("update T set NOME = 'THEIRS' where ID = 1"));
    try {
        clash.execSql();
        FAIL() << "a conflicting write did not fail";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    theirs.rollback();

    // Rec_version: the other workstation still reads the committed value.
    db::Query look(&theirs);
    look.setSql(QStringLiteral("select NOME from T where ID = 1"));
    look.open();
    EXPECT_EQ(look.field(QStringLiteral("NOME")).asString(), QStringLiteral("ORIGINAL"));
    theirs.rollback();

    mine.commit();
    look.open();
    EXPECT_EQ(look.field(QStringLiteral("NOME")).asString(), QStringLiteral("MINE"));
}

TEST_F(ScratchDb, ForcedCloseAndReconnectRevivesQueries)
{
    insertNames({"A"});
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select NOME from T"));
    q.open();
    database.forceClose();
    EXPECT_FALSE(database.connected());
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(tr.active());
    database.open();
    q.open();  // prepared again on the new attachment
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("A"));
}

// A module that owns a query may be destroyed after the module that owns
// its database (the program's shut-down, a test fixture): the query must not
// reach the freed database, and it works again once given a new transaction.
TEST_F(ScratchDb, AQueryOutlivesItsDatabaseWithoutReachingIt)
{
    insertNames({"A"});
    auto other = std::make_unique<db::Database>();
    other->setDatabaseName(path);
    other->setPassword(QStringLiteral("x"));
    auto tr = std::make_unique<db::Transaction>(other.get());
    db::Query q(tr.get());
    q.setSql(QStringLiteral("select NOME from T"));
    q.open();
    ASSERT_TRUE(q.prepared());

    other.reset();
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.database(), nullptr);
    EXPECT_FALSE(q.prepared());
    tr.reset();
    EXPECT_FALSE(q.prepared());

    db::Transaction mine(&database);
    q.setTransaction(&mine);
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("A"));
}

// A prepared statement belongs to the attachment it was prepared on: a query
// moved to a transaction of another connection prepares again there.
TEST_F(ScratchDb, AQueryMovedToAnotherConnectionPreparesThere)
{
    insertNames({"A"});
    db::Database other;
    other.setDatabaseName(path);
    other.setPassword(QStringLiteral("x"));
    db::Transaction first(&database);
    db::Transaction second(&other);
    db::Query q(&first);
    q.setSql(QStringLiteral("select NOME from T"));
    q.open();

    struct Case { const char *name; std::function<void()> move; };
    const Case cases[] = {
        {"the query changes transaction", [&] { q.setTransaction(&second); }},
        {"its transaction changes database", [&] {
             q.setTransaction(&first);
             q.open();
             first.commit();
             first.setDefaultDatabase(&other);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.move();
        ASSERT_NO_THROW(q.open());
        EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("A"));
        // The statement answers on the second connection: it is still open
        // after the first one closes.
        database.close();
        EXPECT_TRUE(q.active());
        EXPECT_TRUE(q.prepared());
        database.open();
    }
}

TEST_F(ScratchDb, DeletingTheFileUnderAClosedDatabaseIsReportedOnOpen)
{
    database.close();
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_THROW(database.open(), DbError);
}

// The embedded engine keeps writing into the file it opened after another
// file took its name or the name went away: a commit then is a lost
// connection, and nothing of it reaches the file now at the name.
TEST_F(ScratchDb, ACommitOnAReplacedOrDeletedFileIsALostConnection)
{
    insertNames({"ANTES"});
    const QString copia = dir.path() + QStringLiteral("/copia.fdb");
    ASSERT_TRUE(QFile::copy(path, copia));
    struct Caso
    {
        const char *nome;
        std::function<void()> mexe;
    };
    const Caso casos[] = {
        {"a copy moved over it", [&] {
             const QString nova = dir.path() + QStringLiteral("/nova.fdb");
             ASSERT_TRUE(QFile::copy(copia, nova));
             ASSERT_EQ(::rename(QFile::encodeName(nova).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"the file removed", [&] { ASSERT_TRUE(QFile::remove(path)); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        db::Transaction tr(&database);
        db::Query q(&tr);
        q.setSql(QStringLiteral("insert into T (NOME) values ('DEPOIS')"));
        q.execSql();
        c.mexe();
        try {
            tr.commit();
            ADD_FAILURE() << "committed into a file nobody sees";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
        }
        EXPECT_TRUE(tr.active());  // nothing committed, nothing closed
        // Reading is no write: a read-only transaction still ends normally.
        db::Transaction leitura(&database);
        leitura.setReadOnly(true);
        leitura.start();
        EXPECT_NO_THROW(leitura.commit());

        // The lost-connection path: a new attachment on the file at the name.
        database.forceClose();
        if (!QFile::exists(path)) {
            ASSERT_TRUE(QFile::copy(copia, path));
        }
        database.open();
        db::Transaction de_novo(&database);
        db::Query ins(&de_novo);
        ins.setSql(QStringLiteral("insert into T (NOME) values ('DEPOIS')"));
        ins.execSql();
        EXPECT_NO_THROW(de_novo.commit());
        db::Transaction ver(&database);
        db::Query conta(&ver);
        conta.setSql(QStringLiteral("select count(*) from T where NOME = 'DEPOIS'"));
        conta.open();
        EXPECT_EQ(conta.field(0).asInteger(), 1);
        ver.commit();
        database.executeImmediate(QStringLiteral("delete from T where NOME = 'DEPOIS'"));
    }
}

// Run alone by ScratchDb.TheUserReadsTheProgramsWordsAndTheLogTheEngines: a save on a disk that is full for
// this process (its file-size limit is the database's size now).
TEST(DiskFullChild, SavesUntilTheDiskIsFull)
{
    const QString caminho = qEnvironmentVariable("SALVORA_DISCO_CHEIO");
    if (caminho.isEmpty())
        GTEST_SKIP() << "started only by ScratchDb.TheUserReadsTheProgramsWordsAndTheLogTheEngines";
    db::Database banco;
    banco.setDatabaseName(caminho);
    banco.setPassword(QStringLiteral("x"));
    banco.open();
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite;
    limite.rlim_cur = limite.rlim_max = static_cast<rlim_t>(QFileInfo(caminho).size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    try {
        for (int vez = 0; vez < 200; ++vez) {
            db::Transaction tr(&banco);
            db::Query q(&tr);
            q.setSql(QStringLiteral("insert into T (MEMO) values (:memo)"));
            q.setParam(QStringLiteral("memo"), QString(60000, QLatin1Char('x')));
            for (int i = 0; i < 20; ++i)
                q.execSql();
            tr.commit();
        }
    } catch (const DbError &e) {
        std::printf("MENSAGEM[%s]\nMOTOR[%s]\nLOG[%s]\n", e.message().toUtf8().constData(),
                    e.engineText().toUtf8().constData(), e.logText().toUtf8().constData());
        std::fflush(stdout);
        std::_Exit(0);
    }
    FAIL() << "the disk never filled up";
}

// A full disk during a save, or a database file that is gone: the user reads
// the program's words; the engine's text (English, with the server's paths)
// goes to the log only.
TEST_F(ScratchDb, TheUserReadsTheProgramsWordsAndTheLogTheEngines)
{
    struct Caso
    {
        const char *nome;
        QString mensagem;
        QString motor;  // some text of the engine's own, in the log
    };
    const Caso casos[] = {
        {"disk full during a save", DbError::fileErrorMessage(true), QStringLiteral("I/O error")},
        {"the database file removed", DbError::fileErrorMessage(false), QStringLiteral("I/O error")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QString mensagem, motor, log;
        if (QString::fromLatin1(c.nome).startsWith(QLatin1String("disk"))) {
            database.close();
            QProcess filho;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("SALVORA_DISCO_CHEIO"), path);
            filho.setProcessEnvironment(env);
            filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DiskFullChild.*")});
            ASSERT_TRUE(filho.waitForFinished(300000));
            const QString saida = QString::fromUtf8(filho.readAllStandardOutput());
            const auto entre = [&saida](const QString &marca) {
                const QRegularExpression re(marca + QStringLiteral("\\[(.*?)\\]\\n"),
                                            QRegularExpression::DotMatchesEverythingOption);
                return re.match(saida).captured(1);
            };
            mensagem = entre(QStringLiteral("MENSAGEM"));
            motor = entre(QStringLiteral("MOTOR"));
            log = entre(QStringLiteral("LOG"));
            ASSERT_FALSE(mensagem.isEmpty()) << saida.toStdString();
        } else {
            database.close();
            ASSERT_TRUE(QFile::remove(path));
            try {
                database.open();
                ADD_FAILURE() << "a removed file opened";
            } catch (const DbError &e) {
                mensagem = e.message();
                motor = e.engineText();
                log = e.logText();
            }
        }
        EXPECT_EQ(mensagem, c.mensagem);
        EXPECT_FALSE(mensagem.contains(QStringLiteral("error"), Qt::CaseInsensitive));
        EXPECT_TRUE(motor.contains(c.motor)) << motor.toStdString();
        EXPECT_TRUE(log.contains(c.motor)) << log.toStdString();
    }
}

TEST_F(ScratchDb, ErrorsCarryFirebirdCodes)
{
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("insert into T (ID, NOME) values (1, 'A')"));
    q.execSql();
    try {
        q.execSql();
        FAIL() << "duplicate key accepted";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
        EXPECT_TRUE(e.engineText().contains(QStringLiteral("PRIMARY")) || e.engineText().contains(QStringLiteral("unique")))
            << e.engineText().toStdString();
        EXPECT_EQ(e.message(), DbError::uniqueMessage());
    }
}

TEST(Database, DialectOneDatabaseForTheSiblingProgram)
{
    // The sibling program's database speaks dialect 1: DATE holds a time too.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/vorn.fdb");
    db::Database::createDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("x"), QStringLiteral("ISO8859_1"), 1);
    db::Database d;
    d.setDatabaseName(path);
    d.setPassword(QStringLiteral("x"));
    d.setSqlDialect(1);
    d.open();
    d.executeImmediate(QStringLiteral("create table LAUDOS (COD integer, DATA date, NOME varchar(40))"));
    db::Transaction tr(&d);
    db::Query q(&tr);
    q.setSql(QStringLiteral("insert into LAUDOS (COD, DATA, NOME) values (:cod, :data, :nome)"));
    q.setParam(QStringLiteral("cod"), 7);
    q.setParam(QStringLiteral("data"), QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
    q.setParam(QStringLiteral("nome"), QStringLiteral("JOÃO"));
    q.execSql();
    q.setParam(QStringLiteral("cod"), 8);
    q.setParam(QStringLiteral("data"), QDate(2026, 12, 13));
    q.execSql();
    tr.commit();
    q.setSql(QStringLiteral("select * from LAUDOS order by COD"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("DATA")).asDateTime(), QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("JOÃO"));
    q.next();
    EXPECT_EQ(q.field(QStringLiteral("DATA")).asDate(), QDate(2026, 12, 13));
}

TEST(ShutdownSignals, TermAndInterruptReachTheMessageLoopEvenAfterTheClientLibraryLoaded)
{
    // An embedded attachment loads the client library, which takes the signals.
    QTemporaryDir pasta;
    const QString banco = testenv::freshDatabase(pasta.path());
    auto conexao = testenv::secondConnection(banco);
    ASSERT_TRUE(conexao->connected());

    QList<int> recebidos;
    {
        os::ShutdownSignals sinais([&](int s) { recebidos << s; });
        for (int sinal : {SIGTERM, SIGINT}) {
            ::raise(sinal);
            EXPECT_TRUE(recebidos.isEmpty() || recebidos.last() != sinal);  // nothing runs inside the handler
            for (int i = 0; i < 50 && (recebidos.isEmpty() || recebidos.last() != sinal); ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }
    EXPECT_EQ(recebidos, (QList<int>{SIGTERM, SIGINT}));
}

namespace {
volatile sig_atomic_t g_tomadoPelaBiblioteca = 0;
void handlerDaBiblioteca(int) { g_tomadoPelaBiblioteca = 1; }
} // namespace

// A signal that comes while a library puts its own handler in place (the
// database client at its first attach) is held and reaches the program's
// handler set in the same step, never the library's.
TEST(ShutdownSignals, ASignalWhileALibrarySetsItsHandlersReachesTheProgramsAfterwards)
{
    QList<int> recebidos;
    struct sigaction antes = {};
    ::sigaction(SIGTERM, nullptr, &antes);
    std::unique_ptr<os::ShutdownSignals> sinais;
    os::ShutdownSignals::holdDuring([&] {
        struct sigaction biblioteca = {};
        biblioteca.sa_handler = handlerDaBiblioteca;
        sigemptyset(&biblioteca.sa_mask);
        ::sigaction(SIGTERM, &biblioteca, nullptr);
        ::raise(SIGTERM);
        sinais = std::make_unique<os::ShutdownSignals>([&](int s) { recebidos << s; });
    });
    for (int i = 0; i < 50 && recebidos.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(g_tomadoPelaBiblioteca, 0);
    EXPECT_EQ(recebidos, QList<int>{SIGTERM});
    sinais.reset();
    ::sigaction(SIGTERM, &antes, nullptr);
}

// A lock conflict of SELECT ... WITH LOCK surfaces at the first fetch, not at
// the opening: the query must not be left open then, or a retry's open()
// returns at once and the caller goes on as if it held the lock.
TEST_F(ScratchDb, AnOpenWhoseFirstFetchFailsLeavesTheQueryClosedAndARetryRunsAgain)
{
    insertNames({"DOUTOR"});
    auto other = std::make_unique<db::Database>();
    other->setDatabaseName(path);
    other->setPassword(QStringLiteral("x"));
    other->open();
    const QStringList nowait{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};

    db::Transaction holder(other.get());
    holder.setParams(nowait);
    db::Query held(&holder);
    held.setSql(QStringLiteral("select ID from T where ID = 1 with lock"));
    held.open();

    db::Transaction mine(&database);
    mine.setParams(nowait);
    db::Query q(&mine);
    q.setSql(QStringLiteral("select ID from T where ID = 1 with lock"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            q.open();
            FAIL() << "the row is locked by the other connection";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
        }
        EXPECT_FALSE(q.active());
        EXPECT_TRUE(q.isEmpty());
    }
    // Once the other lets go, the same query takes the lock for real: the
    // other connection now conflicts.
    holder.commit();
    q.open();
    ASSERT_TRUE(q.active());
    EXPECT_EQ(q.field(0).asInteger(), 1);
    db::Transaction again(other.get());
    again.setParams(nowait);
    db::Query clash(&again);
    clash.setSql(QStringLiteral("update T set NOME = 'X' where ID = 1"));
    try {
        clash.execSql();
        FAIL() << "the lock was not held";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.isLockConflict()) << e.message().toStdString();
    }
    again.rollback();
    mine.commit();
}

// Two connections of this process, each used by a thread of its own, at the
// same time: each thread reads and writes through its own connection, and
// every error is that thread's own (no status shared between threads).
TEST_F(ScratchDb, TwoConnectionsOnTwoThreadsWorkAtTheSameTime)
{
    insertNames({"CONTADOR"});
    constexpr int rounds = 150;
    auto work = [this](int who, QStringList *errors) {
        db::Database d;
        d.setDatabaseName(path);
        d.setPassword(QStringLiteral("x"));
        try {
            d.open();
            for (int i = 0; i < rounds; ++i) {
                db::Transaction t(&d);
                t.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
                db::Query ins(&t);
                ins.setSql(QStringLiteral("insert into T (NOME, GRANDE) values (:n, :g) returning ID"));
                ins.setParam(QStringLiteral("n"), QStringLiteral("T%1").arg(who));
                ins.setParam(QStringLiteral("g"), i);
                ins.execSql();
                // Both threads fight for one row: a conflict is an expected
                // error of this thread, with its own code and text.
                db::Query up(&t);
                up.setSql(QStringLiteral("update T set GRANDE = coalesce(GRANDE, 0) + 1 where ID = 1"));
                try {
                    up.execSql();
                } catch (const DbError &e) {
                    if (!e.isLockConflict() || e.message().isEmpty())
                        errors->append(e.message().isEmpty() ? QStringLiteral("(empty error)") : e.message());
                }
                db::Query sel(&t);
                sel.setSql(QStringLiteral("select count(*) from T where NOME = :n"));
                sel.setParam(QStringLiteral("n"), QStringLiteral("T%1").arg(who));
                sel.open();
                if (sel.field(0).asInteger() != i + 1)
                    errors->append(QStringLiteral("count %1 at %2").arg(sel.field(0).asInteger()).arg(i));
                sel.close();
                // A statement that cannot prepare: its error names the table,
                // while the other thread's calls succeed meanwhile.
                for (int k = 0; k < 10; ++k) {
                    db::Query bad(&t);
                    bad.setSql(QStringLiteral("select * from NO_SUCH_TABLE_%1").arg(who));
                    try {
                        bad.open();
                        errors->append(QStringLiteral("a missing table opened"));
                    } catch (const DbError &e) {
                        if (!e.engineText().contains(QStringLiteral("NO_SUCH_TABLE_%1").arg(who)))
                            errors->append(e.message().isEmpty() ? QStringLiteral("(empty error)") : e.message());
                    }
                }
                t.commit();
            }
            d.close();
        } catch (const DbError &e) {
            errors->append(e.message().isEmpty() ? QStringLiteral("(empty error)") : e.message());
        }
    };
    QStringList errorsA, errorsB;
    std::thread a(work, 1, &errorsA);
    std::thread b(work, 2, &errorsB);
    a.join();
    b.join();
    EXPECT_TRUE(errorsA.isEmpty()) << errorsA.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errorsB.isEmpty()) << errorsB.join(QLatin1Char('\n')).toStdString();
    db::Transaction tr(&database);
    db::Query q(&tr);
    q.setSql(QStringLiteral("select count(*) from T where NOME in ('T1', 'T2')"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2 * rounds);
}
