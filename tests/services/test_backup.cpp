// Backup and restore of the shared data folder.
#include "tests/support/testenv.h"
#include "core/services/backup.h"
#include "core/services/backup_base.h"
#include "core/session/sessao.h"
#include "core/shell/dmdb.h"
#include "core/futil/futil.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/zip/archive.h"
#include "schema/schema.h"
#include <QProcess>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// non-empty content.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The names are sorted, so comparisons do not depend on the order in which the archive stores its
// entries.
QStringList entries(const QString &archive)
{
    QStringList names;
    ziparchive::entryNames(archive, &names, nullptr);
    names.sort();
    return names;
}

// Counts only rows whose tabela is 'TESTE'. The tests insert such rows only after taking a backup,
// so a restored database gives 0 and the database after one such insert gives 1.
int countLogs(db::Database *banco)
{
    db::Transaction t(banco);
    t.start();
    db::Query q(&t);
    q.setSql(QStringLiteral("select count(*) as n from logs where tabela = 'TESTE'"));
    q.open();
    return q.field(QStringLiteral("N")).asInteger();
}

// Each byte is drawn uniformly from 0 to 255 by the global generator. Such data does not compress,
// and it differs on every run.
QByteArray randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char &c : b)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return b;
}

// Calls `patch` with the start of each header (local, then central) that
// names the entry `name`; returns how many there were.
int forEachHeader(QByteArray &bytes, const QByteArray &name, const std::function<void(int start, bool central)> &patch)
{
    int found = 0;
    // A hit of name counts as a header's file-name field only when the bytes before it form that
    // header. A local header's fixed part is 30 bytes, starting with PK\3\4, with the name length
    // at offset 26. A central header's is 46 bytes, starting with PK\1\2, with the name length at
    // offset 28. The length check drops hits where name only starts a longer name or lies in file
    // data. Example: "zz.bin" found at 1030, with PK\3\4 at 1000 and length 6, gives a local
    // header at 1000.
    for (int at = 0; (at = bytes.indexOf(name, at)) >= 0; at += name.size()) {
        const bool central = at >= 46 && bytes.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4) &&
                             qFromLittleEndian<quint16>(bytes.constData() + at - 46 + 28) == name.size();
        const bool local = at >= 30 && bytes.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4) &&
                           qFromLittleEndian<quint16>(bytes.constData() + at - 30 + 26) == name.size();
        if (central || local) {
            patch(central ? at - 46 : at - 30, central);
            ++found;
        }
    }
    return found;
}

// Renames an entry of a finished archive to a name of the same length that
// libzip would not write, in its local and central headers alike.
void renameEntry(const QString &archive, const QByteArray &from, const QByteArray &to)
{
    // Equal lengths matter because only the name's bytes are overwritten. The length fields and
    // offsets stay right, and the CRC covers the data, not the name.
    ASSERT_EQ(from.size(), to.size());
    QByteArray bytes = readFile(archive);
    const int n = forEachHeader(bytes, from, [&](int start, bool central) {
        bytes.replace(start + (central ? 46 : 30), from.size(), to);
    });
    // One local and one central header must name the entry; any other count means the placeholder
    // was not a unique entry name.
    ASSERT_EQ(n, 2);
    writeFile(archive, bytes);
}

// The restore's working folders left in the data folder.
QStringList leftovers(const QString &folder)
{
    // Hidden and System make dot names and special files such as links and pipes show up too.
    return QDir(folder).entryList({QStringLiteral(".salvora-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// The data folder, pasta, is the DbTest folder. A full backup of it therefore holds base.fdb plus
// the photo and the workstation ini written here, the three entries several tests expect.
class BackupTest : public testenv::DbTest
{
protected:
    void SetUp() override
    {
        testenv::DbTest::SetUp();
        pasta = dir.path() + QLatin1Char('/');
        writeFile(pasta + QStringLiteral("fotos/1/foto.jpg"), "jpeg bytes");
        writeFile(pasta + QStringLiteral("pc1_agenda.ini"), "[x]\n");
        // Every file dialog the code opens is recorded and answered with escolha. An empty escolha
        // is taken as a cancelled dialog.
        util->Escolhe_Arquivo = [this](const Pedido_Arquivo &p) {
            pedidos << p;
            return escolha;
        };
        // Nobody is logged in until a test says who.
        session() = Session();
    }

    void TearDown() override
    {
        // Resets the session so an administrator flag set by one test does not reach the next.
        session() = Session();
        testenv::DbTest::TearDown();
    }

    QString pasta;
    QString escolha;
    QList<Pedido_Arquivo> pedidos;
    // A folder outside the data folder, for archives and sources, so a backup never sees them.
    QTemporaryDir fora;
};

TEST_F(BackupTest, ProposedNameCarriesTheTitleAndTheDate)
{
    // Worked example: 5 March 2024 becomes "05_03_2024" (day, month, then year), placed after the
    // title and a space.
    EXPECT_EQ(util->Nome_Backup_Proposto(QDate(2024, 3, 5)), QStringLiteral("Backup_Salvora 2019_05_03_2024.zip"));
}

TEST_F(BackupTest, TheSaveDialogProposesTheNameAndAnExistingFileIsReplacedOnlyAfterYes)
{
    escolha = fora.filePath(QStringLiteral("copia.zip"));
    writeFile(escolha, "old");

    responder.answerNo();
    // Faz_Backup returns 0 when nothing was done (answer no, or a cancelled dialog), 1 on failure
    // and 2 on success, as the tests below check.
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false), 0);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_TRUE(pedidos[0].Salvar);
    EXPECT_EQ(pedidos[0].Titulo, QStringLiteral("Salvar Cópia de Segurança"));
    EXPECT_EQ(pedidos[0].Filtro, QStringLiteral("Arquivo Compacto(.zip)|*.zip"));
    EXPECT_EQ(pedidos[0].Nome_Proposto, util->Nome_Backup_Proposto(QDate::currentDate()));
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral(
                                     "Já existe um arquivo chamado \"copia.zip\". Deseja substituir o arquivo existente?")}));
    // The replace question is shown as a warning.
    EXPECT_EQ(responder.shown().at(0).type, ui::MsgType::Warning);
    // After the no, the existing file still holds its old bytes.
    EXPECT_EQ(readFile(escolha), QByteArray("old"));

    responder.clear();
    responder.answerYes();
    // With yes, the old file is replaced by an archive of the three entries.
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false), 2);
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança realizada com sucesso."));
    EXPECT_EQ(entries(escolha), QStringList({QStringLiteral("base.fdb"), QStringLiteral("fotos/1/foto.jpg"),
                                             QStringLiteral("pc1_agenda.ini")}));

    responder.clear();
    escolha.clear();  // cancelled
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false), 0);
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST_F(BackupTest, AnArchiveInsideTheFolderNeverHoldsItselfAndOnlyTheBaseWhenAsked)
{
    const QString alvo = pasta + QStringLiteral("copia.zip");
    // The second run finds the first copia.zip inside the folder it archives. It must still leave
    // that file out, so the entry count stays 3.
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false, alvo), 2);
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false, alvo), 2);
    EXPECT_FALSE(entries(alvo).contains(QStringLiteral("copia.zip")));
    EXPECT_EQ(entries(alvo).size(), 3);

    // So_Base true archives the database alone, even with the earlier archive in the folder.
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, true, alvo), 2);
    EXPECT_EQ(entries(alvo), QStringList({QStringLiteral("base.fdb")}));
}

TEST_F(BackupTest, AFolderWithoutTheDatabaseIsAFailure)
{
    QTemporaryDir semBase;
    writeFile(semBase.filePath(QStringLiteral("a.txt")), "a");
    const QString alvo = fora.filePath(QStringLiteral("x.zip"));
    // The folder has a.txt but no base.fdb, so the backup fails with an error message and leaves
    // no archive behind.
    EXPECT_EQ(util->Faz_Backup(&dm->Db, semBase.path() + QLatin1Char('/'), false, alvo), 1);
    EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a cópia de segurança."));
    EXPECT_EQ(responder.shown().last().type, ui::MsgType::Error);
    EXPECT_FALSE(QFile::exists(alvo));
}

TEST_F(BackupTest, TheMenuCommandsAreForAdministratorsAndCloseTheWaitWindowAlways)
{
    QStringList eventos;
    // Comando_Backup receives the backup and restore functions, the database, the folder, and the
    // wait-window and reload callbacks, so the menu command can be run with recording lambdas
    // around the real util calls.
    Comando_Backup c;
    c.Faz_Backup = [&](db::Database *Banco, const QString &Pasta, bool So_Base, const QString &Arquivo) {
        return util->Faz_Backup(Banco, Pasta, So_Base, Arquivo);
    };
    c.Restaurar_Backup = [&](db::Database *Banco, const QString &Pasta, const QString &Arquivo) {
        return util->Restaurar_Backup(Banco, Pasta, Arquivo);
    };
    c.Banco = &dm->Db;
    c.Pasta_Dados = pasta;
    c.Mostra_Espera = [&] { eventos << QStringLiteral("mostra"); };
    c.Fecha_Espera = [&] { eventos << QStringLiteral("fecha"); };
    c.Recarrega = [&] { eventos << QStringLiteral("recarrega"); };
    // Without administrator rights the command returns -1, says so, and never shows the wait
    // window.
    EXPECT_EQ(FazerCopiaDeSeguranca(c), -1);
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral("Você não possui acesso a este módulo.")}));
    EXPECT_TRUE(eventos.isEmpty());

    session().Usuario_Logado.Administrador = true;
    escolha.clear();
    // A cancelled dialog still closes the wait window it opened, with no reload.
    EXPECT_EQ(FazerCopiaDeSeguranca(c), 0);
    EXPECT_EQ(eventos, QStringList({QStringLiteral("mostra"), QStringLiteral("fecha")}));
    eventos.clear();
    // With Arquivo set, no dialog decides the target although escolha is empty. A successful
    // backup reloads between showing and closing the wait window.
    c.Arquivo = fora.filePath(QStringLiteral("m.zip"));
    EXPECT_EQ(FazerCopiaDeSeguranca(c), 2);
    EXPECT_EQ(eventos, QStringList({QStringLiteral("mostra"), QStringLiteral("recarrega"), QStringLiteral("fecha")}));
}

TEST_F(BackupTest, RestoreAsksFirstThenReplacesTheFolderAndReconnects)
{
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    // The new log row and the changed photo mark the state after the backup; a restore must bring
    // back neither.
    dm->Db.executeImmediate(QStringLiteral("insert into logs (tabela, operacao) values ('TESTE', 'DEPOIS')"));
    writeFile(pasta + QStringLiteral("fotos/1/foto.jpg"), "changed");
    responder.clear();

    // Missing file, the dialog cancelled, the question answered no: nothing changes.
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, fora.filePath(QStringLiteral("nada.zip"))), 0);
    EXPECT_EQ(responder.last(), QStringLiteral("Arquivo não encontrado."));
    escolha.clear();
    // The open dialog is cancelled. It was asked for with Salvar false and a proposed name without
    // a date.
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta), 0);
    ASSERT_FALSE(pedidos.isEmpty());
    EXPECT_FALSE(pedidos.last().Salvar);
    EXPECT_EQ(pedidos.last().Titulo, QStringLiteral("Abrir Cópia de Segurança"));
    EXPECT_EQ(pedidos.last().Nome_Proposto, QStringLiteral("Backup_Salvora 2019.zip"));
    responder.clear();
    responder.answerNo();
    // Answering no leaves the photo and the row as they are.
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 0);
    EXPECT_EQ(responder.texts(), QStringList({QStringLiteral(
                                     "Esta operação irá sobrescrever todos os dados existentes no sistema. "
                                     "Você realmente deseja realizar esta operação?")}));
    EXPECT_EQ(readFile(pasta + QStringLiteral("fotos/1/foto.jpg")), QByteArray("changed"));
    EXPECT_EQ(countLogs(&dm->Db), 1);

    responder.clear();
    responder.answerYes();
    // Yes restores: the photo gets its backed-up bytes, the row goes, the connection is back, and
    // no working folder is left.
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança restaurada com sucesso."));
    EXPECT_EQ(readFile(pasta + QStringLiteral("fotos/1/foto.jpg")), QByteArray("jpeg bytes"));
    ASSERT_TRUE(dm->Db.connected());
    EXPECT_EQ(countLogs(&dm->Db), 0);
    EXPECT_EQ(leftovers(pasta), QStringList());
}

// A practice made before the program held a new patient's name while a
// booking registers it lacks that table: its backup is still a practice's,
// restored, and the table is made when a booking first needs it.
TEST_F(BackupTest, ABackupOfAPracticeMadeBeforeTheNameHoldsRestores)
{
    // The database loses chaves_em_cadastro and gains the former table before the backup, so the
    // archive holds a database of that earlier shape.
    dm->Db.executeImmediate(QStringLiteral("drop table chaves_em_cadastro"));
    // Its former table of patients' names held, which nothing uses any more.
    dm->Db.executeImmediate(QStringLiteral("create table nomes_em_cadastro (nome varchar(60) not null primary key)"));
    const QString arquivo = fora.filePath(QStringLiteral("antiga.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    dm->Db.executeImmediate(QStringLiteral("insert into logs (tabela, operacao) values ('TESTE', 'DEPOIS')"));
    responder.clear();
    responder.answerYes();
    // The missing table does not stop the restore, which returns 2 and drops the later row.
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança restaurada com sucesso."));
    ASSERT_TRUE(dm->Db.connected());
    EXPECT_EQ(countLogs(&dm->Db), 0);
}

// What a refused or failed restore must leave: the database with the row
// written after the backup, answering, and every file as it was.
class FailedRestoreTest : public BackupTest
{
protected:
    // Takes the good archive boa.zip, then adds one log row and changes the photo. Every failed
    // restore must leave exactly that state, as nothingChanged checks.
    void SetUp() override
    {
        BackupTest::SetUp();
        ASSERT_TRUE(fora.isValid());
        ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, boa()), 2);
        dm->Db.executeImmediate(QStringLiteral("insert into logs (tabela, operacao) values ('TESTE', 'DEPOIS')"));
        writeFile(pasta + QStringLiteral("fotos/1/foto.jpg"), "changed");
        responder.clear();
    }

    QString boa() const { return fora.filePath(QStringLiteral("boa.zip")); }
    // Paths under fora/src, where unpackGood puts the good archive's files.
    QString src(const QString &name) const { return fora.filePath(QStringLiteral("src/") + name); }

    // A copy of the good archive's files under src/, for building bad ones.
    void unpackGood()
    {
        QDir(src(QString())).removeRecursively();
        QDir().mkpath(src(QString()));
        // The src folder is removed and made again first, so no file from an earlier build stays
        // in it.
        const ziparchive::Result r = ziparchive::extract(boa(), src(QString()));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
    }

    void restoreFails(const QString &arquivo)
    {
        responder.clear();
        responder.answerYes();
        // The failure message is the bare one, with no reason appended, and of type Error.
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 1);
        EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a restauração da cópia de segurança."));
        EXPECT_EQ(responder.shown().last().type, ui::MsgType::Error);
        nothingChanged();
    }

    // Checks the state SetUp left, through the test's connection and through a new one.
    void nothingChanged()
    {
        EXPECT_EQ(readFile(pasta + QStringLiteral("fotos/1/foto.jpg")), QByteArray("changed"));
        EXPECT_EQ(readFile(pasta + QStringLiteral("pc1_agenda.ini")), QByteArray("[x]\n"));
        // novo.txt exists only in bad archives; finding it would mean a refused restore wrote a
        // file.
        EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("novo.txt")));
        EXPECT_EQ(leftovers(pasta), QStringList());
        ASSERT_TRUE(dm->Db.connected());
        EXPECT_EQ(countLogs(&dm->Db), 1);
        // The old file is the one in place: another connection reads it too.
        auto outra = testenv::secondConnection(path);
        EXPECT_EQ(countLogs(outra.get()), 1);
    }
};

TEST_F(FailedRestoreTest, AnArchiveThatIsNotAWholeBackupChangesNothing)
{
    unpackGood();
    writeFile(src(QStringLiteral("novo.txt")), "new");
    writeFile(src(QStringLiteral("ruido.fdb")), randomBytes(256 * 1024));
    writeFile(src(QStringLiteral("tarde.bin")), randomBytes(64 * 1024));
    const QString db = src(QStringLiteral("base.fdb"));
    const QString foto = src(QStringLiteral("fotos/1/foto.jpg"));
    const QString novo = src(QStringLiteral("novo.txt"));
    const QString arquivo = fora.filePath(QStringLiteral("ma.zip"));
    struct Case
    {
        const char *name;
        QList<ziparchive::Entry> entries;
    };
    // Case one holds random bytes named base.fdb. Case two has no database. Case three has the
    // database only at copia/base.fdb, not at the top. Case four holds an entry named like one of
    // the restore's own ".salvora-" working names. Each one is refused whole.
    const Case cases[] = {
        {"random bytes as the database",
         {{src(QStringLiteral("ruido.fdb")), QStringLiteral("base.fdb")}, {foto, QStringLiteral("fotos/1/foto.jpg")},
          {novo, QStringLiteral("novo.txt")}}},
        {"no database", {{foto, QStringLiteral("fotos/1/foto.jpg")}, {novo, QStringLiteral("novo.txt")}}},
        {"the database under another name",
         {{db, QStringLiteral("copia/base.fdb")}, {foto, QStringLiteral("fotos/1/foto.jpg")}}},
        {"a file named as the restore's own journal",
         {{db, QStringLiteral("base.fdb")}, {novo, QStringLiteral(".salvora-diario-restauracao")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ziparchive::create(arquivo, c.entries).ok);
        restoreFails(arquivo);
    }
}

TEST_F(FailedRestoreTest, AValidDatabaseOfAnotherSchemaIsRefusedKeepingTheCurrentOne)
{
    unpackGood();
    // Real Firebird databases that are not a practice: no tables of ours, and
    // a practice without its options row.
    const QString alheia = fora.filePath(QStringLiteral("alheia.fdb"));
    // Creates a new empty database. The braced block gives it a foreign table and closes the
    // connection before the file is archived.
    db::Database::createDatabase(alheia, testenv::kUser, testenv::kPassword);
    {
        auto c = testenv::secondConnection(alheia);
        c->executeImmediate(QStringLiteral("create table clientes (id integer, nome varchar(40))"));
    }
    const QString semOpcoes = fora.filePath(QStringLiteral("sem_opcoes.fdb"));
    ASSERT_TRUE(QFile::copy(src(QStringLiteral("base.fdb")), semOpcoes));
    {
        auto c = testenv::secondConnection(semOpcoes);
        // A copy of a practice's database with its options row deleted, also refused.
        c->executeImmediate(QStringLiteral("delete from opcoes"));
    }
    writeFile(src(QStringLiteral("novo.txt")), "new");
    struct Case
    {
        const char *name;
        QString database;
    };
    const Case cases[] = {{"another schema", alheia}, {"no options row", semOpcoes}};
    const QString arquivo = fora.filePath(QStringLiteral("alheia.zip"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ziparchive::create(arquivo, {{c.database, QStringLiteral("base.fdb")},
                                                 {src(QStringLiteral("novo.txt")), QStringLiteral("novo.txt")}})
                        .ok);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 1);
        // Unlike restoreFails, this refusal says why, in the message's second paragraph.
        EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a restauração da cópia de segurança.\n\n"
                                                   "O arquivo escolhido não é uma cópia de segurança deste sistema: a "
                                                   "base de dados que ele contém não é a de um consultório. Nada foi "
                                                   "alterado."));
        nothingChanged();
    }
}

TEST_F(FailedRestoreTest, ADamagedLaterEntryLeavesTheDatabaseAndEarlierFilesInPlace)
{
    unpackGood();
    // Random bytes are stored as they are even when compressed, so a byte of
    // them can be found in the archive and changed.
    const QByteArray late = randomBytes(64 * 1024);
    // The random entry is listed last, after the database and the photo.
    writeFile(src(QStringLiteral("zz_tarde.bin")), late);
    const QString arquivo = fora.filePath(QStringLiteral("danificada.zip"));
    ASSERT_TRUE(ziparchive::create(arquivo, {{src(QStringLiteral("base.fdb")), QStringLiteral("base.fdb")},
                                             {src(QStringLiteral("fotos/1/foto.jpg")), QStringLiteral("fotos/1/foto.jpg")},
                                             {src(QStringLiteral("zz_tarde.bin")), QStringLiteral("zz_tarde.bin")}})
                    .ok);
    // Takes 32 bytes from the middle of the random data. Requiring exactly one occurrence ensures
    // the replace touches only that spot of the archive.
    const QByteArray piece = late.mid(30000, 32);
    QByteArray damaged = piece;
    // XOR with 0x55 always changes the byte, so the entry no longer reads back as it was written.
    damaged[5] = static_cast<char>(damaged[5] ^ 0x55);
    QByteArray bytes = readFile(arquivo);
    ASSERT_EQ(bytes.count(piece), 1);
    bytes.replace(piece, damaged);
    writeFile(arquivo, bytes);
    restoreFails(arquivo);
    // The damaged entry's file does not appear in the data folder.
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("zz_tarde.bin")));
}

TEST_F(FailedRestoreTest, AnArchiveThatWouldFillTheDiskIsRefusedBeforeWriting)
{
    unpackGood();
    writeFile(src(QStringLiteral("zeros.bin")), QByteArray(16 * 1024 * 1024, '\0'));
    writeFile(src(QStringLiteral("pequeno.bin")), QByteArray(1024 * 1024, '\0'));
    const QString db = src(QStringLiteral("base.fdb"));
    const QString arquivo = fora.filePath(QStringLiteral("bomba.zip"));
    // The ratio case allows at most 50 to 1, and 16 MiB of zeros compress far beyond that. The
    // total case allows 8 MiB, below the 16 MiB the zeros unpack to. The third case keeps the
    // default limits and relies on the entry's size lie alone.
    ziparchive::Limits ratio;
    ratio.maxRatio = 50;
    ratio.ratioFloor = 1024 * 1024;
    ziparchive::Limits total;
    total.maxTotalBytes = 8 * 1024 * 1024;
    struct Case
    {
        const char *name;
        ziparchive::Limits limits;
        QString extra;
        bool lie;  // the entry says it holds 1000 bytes
    };
    const Case cases[] = {
        {"compression ratio", ratio, src(QStringLiteral("zeros.bin")), false},
        {"total size", total, src(QStringLiteral("zeros.bin")), false},
        {"an entry larger than it says", ziparchive::Limits(), src(QStringLiteral("pequeno.bin")), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are set on util for each case and reset after the loop, so the good archive
        // then restores under the defaults.
        util->Limites_Restauracao = c.limits;
        ASSERT_TRUE(ziparchive::create(arquivo, {{db, QStringLiteral("base.fdb")}, {c.extra, QStringLiteral("zz.bin")}}).ok);
        if (c.lie) {
            // Uncompressed size 1 MiB (0x00100000) in the local and central
            // headers becomes 1000.
            QByteArray bytes = readFile(arquivo);
            const int n = forEachHeader(bytes, "zz.bin", [&](int start, bool central) {
                // The uncompressed-size field lies at offset 22 of a local header and offset 24 of
                // a central one.
                const int field = start + (central ? 24 : 22);
                EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + field), 1024u * 1024u);
                qToLittleEndian<quint32>(1000u, bytes.data() + field);
            });
            ASSERT_EQ(n, 2);
            writeFile(arquivo, bytes);
        }
        restoreFails(arquivo);
        // The refused entry's name does not appear in the data folder.
        EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("zz.bin")));
    }
    // Within the limits the same folder restores.
    util->Limites_Restauracao = ziparchive::Limits();
    responder.clear();
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, boa()), 2);
}

TEST_F(FailedRestoreTest, DegenerateOrRepeatedEntryNamesAreRefused)
{
    unpackGood();
    writeFile(src(QStringLiteral("novo.txt")), "new");
    const QString arquivo = fora.filePath(QStringLiteral("nomes.zip"));
    // Names libzip will not write are made by rewriting a placeholder of the
    // same length in the finished archive.
    struct Case
    {
        const char *name;
        QByteArray placeholder;
        QByteArray actual;
    };
    // Each placeholder has the same length as its final name. "novX.txt" becomes "novo.txt", which
    // repeats the third entry. "fotoX" becomes "fotos", a file where fotos/1/foto.jpg makes a
    // folder.
    const Case cases[] = {
        {"a dot", "X", "."},
        {"a dot folder", "XY", "./"},
        {"a dot inside", "fotos/X/a.txt", "fotos/./a.txt"},
        {"an empty part", "fotosX/a.txt", "fotos//a.txt"},
        {"a slash alone", "X", "/"},
        {"a dot-dot", "XY", ".."},
        {"the same name twice", "novX.txt", "novo.txt"},
        {"a file that is also a folder", "fotoX", "fotos"},
        {"a control character", "novX.txt", "nov\x01.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ziparchive::create(arquivo, {{src(QStringLiteral("base.fdb")), QStringLiteral("base.fdb")},
                                                 {src(QStringLiteral("fotos/1/foto.jpg")), QStringLiteral("fotos/1/foto.jpg")},
                                                 {src(QStringLiteral("novo.txt")), QStringLiteral("novo.txt")},
                                                 {src(QStringLiteral("novo.txt")), QString::fromLatin1(c.placeholder)}})
                        .ok);
        renameEntry(arquivo, c.placeholder, c.actual);
        restoreFails(arquivo);
    }
}

TEST_F(FailedRestoreTest, AFailureDuringTheSwapPutsEveryFileBack)
{
    unpackGood();
    writeFile(src(QStringLiteral("novo.txt")), "new");
    writeFile(src(QStringLiteral("x.txt")), "x");
    const QString arquivo = fora.filePath(QStringLiteral("troca.zip"));
    struct Case
    {
        const char *name;
        QString failAt;  // the step the swap breaks at; "" after the database opened
    };
    // (A folder of the archive that is a file here is refused before the
    // swap: AnEntryOfAnotherKindIsRefusedAndWhatTheArchiveLacksIsKept.)
    const Case cases[] = {
        {"at a later file", QStringLiteral("fotos/1/foto.jpg")},
        {"at the last file", QStringLiteral("novo.txt")},
        {"after the restored database opened", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The archive holds novo.txt, which the folder lacks, so undoing the swap must also take
        // that file away.
        QList<ziparchive::Entry> e = {{src(QStringLiteral("base.fdb")), QStringLiteral("base.fdb")},
                                      {src(QStringLiteral("fotos/1/foto.jpg")), QStringLiteral("fotos/1/foto.jpg")},
                                      {src(QStringLiteral("pc1_agenda.ini")), QStringLiteral("pc1_agenda.ini")},
                                      {src(QStringLiteral("novo.txt")), QStringLiteral("novo.txt")}};
        ASSERT_TRUE(ziparchive::create(arquivo, e).ok);
        QStringList steps;
        // Antes_De_Trocar is called with each name before it is swapped in, and returning false
        // breaks the swap there. With an empty failAt, only a call with an empty name fails, the
        // step the Case comment places after the restored database opened.
        util->Antes_De_Trocar = [&](const QString &nome) {
            steps << nome;
            return nome != c.failAt;
        };
        restoreFails(arquivo);
        // The database is always the first step, so every case breaks after it was swapped in and
        // must put it back.
        EXPECT_EQ(steps.value(0), QStringLiteral("base.fdb"));  // the database had been swapped in
        // The fotos/1 that was put back is a real folder, not a link.
        EXPECT_FALSE(QFileInfo(pasta + QStringLiteral("fotos/1")).isSymLink());
    }
}

TEST_F(FailedRestoreTest, ALinkPlantedAtAnOldTemporaryNameIsNeverFollowed)
{
    unpackGood();
    writeFile(src(QStringLiteral("novo.txt")), "new");
    const QString alvo = fora.filePath(QStringLiteral("alvo.txt"));
    writeFile(alvo, "original");
    const QString arquivo = fora.filePath(QStringLiteral("link.zip"));
    ASSERT_TRUE(ziparchive::create(arquivo, {{src(QStringLiteral("base.fdb")), QStringLiteral("base.fdb")},
                                             {src(QStringLiteral("novo.txt")), QStringLiteral("novo.txt")}})
                    .ok);
    // Links at the ".part" names of two entries lead to alvo, outside the folder. Neither the
    // extraction nor the restore may write into alvo.
    for (const QString &nome : {QStringLiteral("novo.txt.part"), QStringLiteral("base.fdb.part")})
        ASSERT_TRUE(QFile::link(alvo, pasta + nome));

    // Straight into a folder, and through a whole restore.
    QFile::remove(src(QStringLiteral("novo.txt")));
    ASSERT_TRUE(QFile::link(alvo, src(QStringLiteral("novo.txt.part"))));
    const ziparchive::Result r = ziparchive::extract(arquivo, src(QString()));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readFile(alvo), QByteArray("original"));
    EXPECT_EQ(readFile(src(QStringLiteral("novo.txt"))), QByteArray("new"));
    // The link itself stays in place, and novo.txt gets the archive's content.
    EXPECT_TRUE(QFileInfo(src(QStringLiteral("novo.txt.part"))).isSymLink());

    responder.clear();
    responder.answerYes();
    // The links do not stop the restore: it succeeds, and alvo keeps "original".
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    EXPECT_EQ(readFile(pasta + QStringLiteral("novo.txt")), QByteArray("new"));
    EXPECT_EQ(readFile(alvo), QByteArray("original"));
    // The restored database lacks the row written after the backup.
    EXPECT_EQ(countLogs(&dm->Db), 0);
    EXPECT_EQ(leftovers(pasta), QStringList());
}

// A restore writes the archive's files and nothing else: a folder or file the
// archive does not name stays, and an entry of another kind than what is at
// its name (a file for a folder, a folder for a file) is refused first.
TEST_F(FailedRestoreTest, AnEntryOfAnotherKindIsRefusedAndWhatTheArchiveLacksIsKept)
{
    unpackGood();
    // Fifty files in an arquivos folder, which no archive below names as a folder.
    for (int i = 0; i < 50; ++i)
        writeFile(pasta + QStringLiteral("arquivos/%1.pdf").arg(i), QByteArray::number(i));
    // A regular file named arquivos, to be archived under the name that is a folder in the data
    // folder.
    writeFile(src(QStringLiteral("arquivos")), "um arquivo comum");
    writeFile(src(QStringLiteral("x.txt")), "x");
    const QString db = src(QStringLiteral("base.fdb"));
    const QString arquivo = fora.filePath(QStringLiteral("tipos.zip"));
    struct Case
    {
        const char *name;
        QList<ziparchive::Entry> entries;
        QString motivo;
    };
    const Case cases[] = {
        {"a file where the folder has a folder",
         {{db, QStringLiteral("base.fdb")}, {src(QStringLiteral("arquivos")), QStringLiteral("arquivos")}},
         QStringLiteral("A cópia de segurança tem o arquivo \"arquivos\", mas na pasta de dados \"arquivos\" é uma "
                        "pasta, que não seria mantida. Nada foi alterado.")},
        {"a folder where the folder has a file",
         {{db, QStringLiteral("base.fdb")}, {src(QStringLiteral("x.txt")), QStringLiteral("pc1_agenda.ini/x.txt")}},
         QStringLiteral("A cópia de segurança tem a pasta \"pc1_agenda.ini\", mas na pasta de dados "
                        "\"pc1_agenda.ini\" é um arquivo. Nada foi alterado.")},
    };
    auto anexos = [&] {
        return QDir(pasta + QStringLiteral("arquivos")).entryList(QDir::Files).size();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ziparchive::create(arquivo, c.entries).ok);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 1);
        EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a restauração da cópia de segurança.\n\n") + c.motivo);
        nothingChanged();
        // Each refusal keeps all fifty files.
        EXPECT_EQ(anexos(), 50);
    }
    // An archive of the database alone restores it and keeps every other file.
    ASSERT_TRUE(ziparchive::create(arquivo, {{db, QStringLiteral("base.fdb")}}).ok);
    responder.clear();
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    EXPECT_EQ(countLogs(&dm->Db), 0);
    EXPECT_EQ(anexos(), 50);
    EXPECT_EQ(readFile(pasta + QStringLiteral("fotos/1/foto.jpg")), QByteArray("changed"));
    EXPECT_EQ(readFile(pasta + QStringLiteral("pc1_agenda.ini")), QByteArray("[x]\n"));
    EXPECT_EQ(leftovers(pasta), QStringList());
}

// The practice's tables with the right names are not enough: every column the
// program reads must be there, of its type.
TEST_F(FailedRestoreTest, ADatabaseWithThePracticesTableNamesButOtherColumnsIsRefused)
{
    unpackGood();
    // Copies the good database, runs the commands on the copy through its own connection (closed
    // when the lambda ends) and returns the copy's path.
    auto copia = [&](const QString &nome, const QStringList &comandos) {
        const QString f = fora.filePath(nome);
        EXPECT_TRUE(QFile::copy(src(QStringLiteral("base.fdb")), f));
        auto c = testenv::secondConnection(f);
        for (const QString &sql : comandos)
            c->executeImmediate(sql);
        return f;
    };
    const QString soNomes = fora.filePath(QStringLiteral("so_nomes.fdb"));
    db::Database::createDatabase(soNomes, testenv::kUser, testenv::kPassword);
    {
        auto c = testenv::secondConnection(soNomes);
        // Every table of the schema exists with one integer column, and opcoes has a row, so only
        // the columns differ from a practice's database.
        for (const QString &t : schema::tableNames())
            c->executeImmediate(QStringLiteral("create table %1 (x integer)").arg(t));
        c->executeImmediate(QStringLiteral("insert into opcoes (x) values (1)"));
    }
    struct Case
    {
        const char *name;
        QString database;
    };
    // Apart from the first case, each copy differs from the good database in one column: logs
    // lacks registro, opcoes.smtp is an integer, or logs.registro is varchar(5).
    const Case cases[] = {
        {"every table with one dummy column", soNomes},
        {"one column missing", copia(QStringLiteral("sem_coluna.fdb"), {QStringLiteral("alter table logs drop registro")})},
        {"one column of another type",
         copia(QStringLiteral("outro_tipo.fdb"),
               {QStringLiteral("alter table opcoes drop smtp"), QStringLiteral("alter table opcoes add smtp integer")})},
        {"a text column narrower",
         copia(QStringLiteral("estreita.fdb"), {QStringLiteral("alter table logs drop registro"),
                                                QStringLiteral("alter table logs add registro varchar(5)")})},
    };
    const QString arquivo = fora.filePath(QStringLiteral("colunas.zip"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ziparchive::create(arquivo, {{c.database, QStringLiteral("base.fdb")}}).ok);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 1);
        EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a restauração da cópia de segurança.\n\n"
                                                   "O arquivo escolhido não é uma cópia de segurança deste sistema: a "
                                                   "base de dados que ele contém não é a de um consultório. Nada foi "
                                                   "alterado."));
        nothingChanged();
    }
}

// The restored database takes the live one's group and mode: a server that
// runs under its own account reaches it as it reached the one it replaces.
TEST_F(BackupTest, TheRestoredDatabaseKeepsTheGroupAndModeOfTheOneItReplaces)
{
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    const QByteArray base = QFile::encodeName(pasta + QStringLiteral("base.fdb"));
    // Sets a group number on the live file and mode 0660; the restored file must carry both
    // afterwards.
    constexpr gid_t kGrupoDoServidor = 4321;
    ASSERT_EQ(::chown(base.constData(), uid_t(-1), kGrupoDoServidor), 0);
    ASSERT_EQ(::chmod(base.constData(), 0660), 0);
    responder.clear();
    responder.answerYes();
    ASSERT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    struct stat st;
    ASSERT_EQ(::stat(base.constData(), &st), 0);
    EXPECT_EQ(st.st_gid, kGrupoDoServidor);
    // The 07777 mask keeps the permission bits together with setuid, setgid and sticky, dropping
    // the file-type bits.
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

// The database of the data folder as a link is not copied (a link may lead
// out of the folder): the backup says so instead of a bare failure.
TEST_F(BackupTest, ADatabaseThatIsALinkFailsTheBackupWithTheReason)
{
    QTemporaryDir ligada;
    // In this folder, base.fdb is a link to the live test database.
    ASSERT_TRUE(QFile::link(path, ligada.filePath(QStringLiteral("base.fdb"))));
    writeFile(ligada.filePath(QStringLiteral("a.txt")), "a");
    const QString alvo = fora.filePath(QStringLiteral("x.zip"));
    EXPECT_EQ(util->Faz_Backup(&dm->Db, ligada.path() + QLatin1Char('/'), false, alvo), 1);
    EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a cópia de segurança.\n\nNa pasta de dados, a base de "
                                               "dados \"base.fdb\" é um atalho (link). A cópia de segurança não segue "
                                               "atalhos, para não copiar arquivos de fora da pasta: coloque na pasta de "
                                               "dados o próprio arquivo da base de dados e faça a cópia novamente."));
    // No archive is left behind after the refusal.
    EXPECT_FALSE(QFile::exists(alvo));
}

TEST_F(BackupTest, RestoreKeepsTheCurrentFolderAndRefusesWhileAnotherWorkstationIsConnected)
{
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    const QString antes = QDir::currentPath();
    {
        // While a second connection is open, the restore returns 0 with the other-computers
        // message and the first connection stays up. The second connection closes at the end of
        // the block.
        auto outra = testenv::secondConnection(path);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 0);
        EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Existem outros computadores conectados")));
        EXPECT_TRUE(dm->Db.connected());
    }
    responder.clear();
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    // The restore leaves the process's current folder where it was.
    EXPECT_EQ(QDir::currentPath(), antes);
}

TEST_F(BackupTest, AnArchiveWithAnEntryOutsideTheFolderIsRefusedWhole)
{
    const QString arquivo = fora.filePath(QStringLiteral("mau.zip"));
    writeFile(fora.filePath(QStringLiteral("src/a.txt")), "inside");
    writeFile(fora.filePath(QStringLiteral("src/b.txt")), "outside");
    struct Case { const char *evil; };
    // The cases: a parent step at the start, a parent step after a folder, an absolute path, and a
    // drive-letter path.
    const Case cases[] = {{"../fora.txt"}, {"fotos/../../fora.txt"}, {"/tmp/fora.txt"}, {"C:/fora.txt"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.evil);
        // novo.txt is listed first, so its absence afterwards shows the refusal came before any
        // file was written.
        ASSERT_TRUE(ziparchive::create(arquivo, {{fora.filePath(QStringLiteral("src/a.txt")), QStringLiteral("novo.txt")},
                                                 {fora.filePath(QStringLiteral("src/b.txt")), QString::fromLatin1(c.evil)}})
                        .ok);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 1);
        EXPECT_EQ(responder.last(), QStringLiteral("Erro ao realizar a restauração da cópia de segurança."));
        EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("novo.txt")));
        // The parent of the data folder gets no fora.txt.
        EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../fora.txt")));
        EXPECT_TRUE(dm->Db.connected());
    }
    // A folder of the target that links elsewhere is refused as well.
    QTemporaryDir alheia;
    // A link inside the data folder leads to a folder elsewhere. Extracting link/x.txt must fail
    // and write nothing there.
    ASSERT_TRUE(QFile::link(alheia.path(), pasta + QStringLiteral("link")));
    ASSERT_TRUE(ziparchive::create(arquivo, {{fora.filePath(QStringLiteral("src/b.txt")), QStringLiteral("link/x.txt")}}).ok);
    const ziparchive::Result r = ziparchive::extract(arquivo, pasta);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(QFile::exists(alheia.filePath(QStringLiteral("x.txt"))));
}

// The archive reads each file itself, by its name and never through a link:
// a name that became a link, a folder or a pipe after the folder was listed
// stops the archive, names the file, and leaves no archive behind (a pipe
// would otherwise wait for ever).
TEST_F(BackupTest, AnArchiveRefusesASourceThatIsNoLongerAPlainFile)
{
    const QString segredo = fora.filePath(QStringLiteral("segredo.txt"));
    const QString bom = fora.filePath(QStringLiteral("src/bom.txt"));
    writeFile(segredo, "segredo");
    writeFile(bom, "bom");
    const QString link = fora.filePath(QStringLiteral("src/link.txt"));
    ASSERT_TRUE(QFile::link(segredo, link));
    const QString cano = fora.filePath(QStringLiteral("src/cano"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(cano).constData(), 0600), 0);
    struct Case
    {
        const char *nome;
        QString fonte;
    };
    // The cases: a link to a file, the src folder itself, and a FIFO, each listed after a plain
    // file.
    const Case cases[] = {{"a link to a file", link}, {"a folder", fora.filePath(QStringLiteral("src"))}, {"a pipe", cano}};
    const QString arquivo = fora.filePath(QStringLiteral("copia.zip"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nome);
        const ziparchive::Result r = ziparchive::create(arquivo, {{bom, QStringLiteral("bom.txt")}, {c.fonte, QStringLiteral("x")}});
        EXPECT_FALSE(r.ok);
        // The error begins with the path of the refused source.
        EXPECT_TRUE(r.error.startsWith(c.fonte)) << r.error.toStdString();
        EXPECT_FALSE(QFile::exists(arquivo));
    }
    // Plain files still go in whole.
    const ziparchive::Result r = ziparchive::create(arquivo, {{bom, QStringLiteral("bom.txt")}});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    QTemporaryDir destino;
    ASSERT_TRUE(ziparchive::extract(arquivo, destino.path()).ok);
    EXPECT_EQ(readFile(destino.filePath(QStringLiteral("bom.txt"))), QByteArray("bom"));
}

// Links planted in the shared folder by anyone who can write there: a file
// link, a folder link, and one at the name of the engine's side file.
TEST_F(BackupTest, LinksInTheFolderAreNeitherFollowedNorArchivedAndTheBackupSaysSo)
{
    const QString segredo = fora.filePath(QStringLiteral("segredo.txt"));
    const QString vitima = fora.filePath(QStringLiteral("vitima.txt"));
    writeFile(segredo, "segredo");
    writeFile(vitima, "original");
    writeFile(fora.filePath(QStringLiteral("alheia/x.txt")), "x");
    ASSERT_TRUE(QFile::link(segredo, pasta + QStringLiteral("fotos/1/link.jpg")));
    ASSERT_TRUE(QFile::link(fora.filePath(QStringLiteral("alheia")), pasta + QStringLiteral("fotos/alheia")));
    // A link at the name of the engine's side file, leading to vitima outside the folder; vitima
    // must keep its bytes.
    ASSERT_TRUE(QFile::link(vitima, pasta + QStringLiteral("base.fdb.delta")));

    // Another workstation writes while the copy is taken: the engine's side
    // file gets pages then.
    auto outra = testenv::secondConnection(path);
    // Runs during the database copy: another connection commits 200 rows in one transaction.
    util->Durante_Copia_Base = [&] {
        db::Transaction t(outra.get());
        t.start();
        for (int i = 0; i < 200; ++i)
            outra->executeImmediate(QStringLiteral("insert into logs (tabela, operacao, registro) values ('TESTE', 'I', '%1')")
                                        .arg(QString(100, QLatin1Char('x'))),
                                    &t);
        t.commit();
    };
    const QString arquivo = fora.filePath(QStringLiteral("links.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    EXPECT_EQ(readFile(vitima), QByteArray("original"));
    EXPECT_EQ(readFile(segredo), QByteArray("segredo"));
    EXPECT_EQ(entries(arquivo), QStringList({QStringLiteral("base.fdb"), QStringLiteral("fotos/1/foto.jpg"),
                                             QStringLiteral("pc1_agenda.ini")}));
    // Two messages: a warning listing the three links, one per line, then the success message.
    ASSERT_EQ(responder.texts().size(), 2);
    EXPECT_EQ(responder.shown().at(0).type, ui::MsgType::Warning);
    EXPECT_EQ(responder.texts().at(0), QStringLiteral("Atalhos (links) da pasta de dados não são copiados para a cópia "
                                                      "de segurança: o conteúdo deles pode estar fora da pasta. Ficaram "
                                                      "de fora:\nbase.fdb.delta\nfotos/1/link.jpg\nfotos/alheia"));
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança realizada com sucesso."));
    // The 200 rows written during the copy are in the live database afterwards.
    EXPECT_EQ(countLogs(outra.get()), 200);

    // The copy is an ordinary database again: restored elsewhere it takes a
    // backup of its own, its side file where that engine puts it.
    QTemporaryDir vazia;
    responder.clear();
    responder.answerYes();
    // Restores into an empty folder with no open database.
    ASSERT_EQ(util->Restaurar_Backup(nullptr, vazia.path(), arquivo), 2);
    auto restaurada = testenv::secondConnection(vazia.filePath(QStringLiteral("base.fdb")));
    {
        db::Transaction t(restaurada.get());
        t.start();
        db::Query q(&t);
        // rdb$files is the Firebird system table of a database's secondary, shadow and difference
        // files; the restored copy records none.
        q.setSql(QStringLiteral("select count(*) as n from rdb$files"));
        q.open();
        EXPECT_EQ(q.field(QStringLiteral("N")).asInteger(), 0);
    }
    restaurada.reset();
    {
        auto banco = testenv::secondConnection(vazia.filePath(QStringLiteral("base.fdb")));
        responder.clear();
        // A database-only backup of the restored copy succeeds as well.
        EXPECT_EQ(util->Faz_Backup(banco.get(), vazia.path() + QLatin1Char('/'), true, fora.filePath(QStringLiteral("r.zip"))), 2);
    }
}

// A second workstation keeps writing while the copy is taken; the restored
// database opens and holds every row committed before the backup.
TEST_F(BackupTest, ABackupTakenWhileAnotherWorkstationWritesRestoresEveryCommittedRow)
{
    auto outra = testenv::secondConnection(path);
    // Inserts n rows of 100 characters in one transaction of the second connection, commits if
    // asked, and returns the transaction. An uncommitted transaction thus stays open while the
    // caller holds it.
    auto insere = [&outra](int n, bool commit) {
        auto t = std::make_unique<db::Transaction>(outra.get());
        t->start();
        for (int i = 0; i < n; ++i)
            outra->executeImmediate(QStringLiteral("insert into logs (tabela, operacao, registro) values ('TESTE', 'I', '%1')")
                                        .arg(QString(100, QLatin1Char('x'))),
                                    t.get());
        if (commit)
            t->commit();
        return t;
    };
    insere(500, true);
    auto pendente = insere(50, false);  // never committed
    // The counts: 500 rows committed before the backup, 50 pending, and 300 committed during the
    // copy. The live database ends at 800 once the pending rows roll back, while the restored copy
    // holds only the 500.
    util->Durante_Copia_Base = [&] { insere(300, true); };

    const QString arquivo = fora.filePath(QStringLiteral("vivo.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    // The pending transaction is rolled back only after the backup ends, so it was open throughout
    // the copy.
    pendente->rollback();
    EXPECT_EQ(countLogs(outra.get()), 800);  // the writes made during the copy were merged back

    QTemporaryDir vazia;
    responder.clear();
    responder.answerYes();
    ASSERT_EQ(util->Restaurar_Backup(nullptr, vazia.path(), arquivo), 2);
    auto restaurada = testenv::secondConnection(vazia.filePath(QStringLiteral("base.fdb")));
    EXPECT_EQ(countLogs(restaurada.get()), 500);
    // And it takes writes again.
    restaurada->executeImmediate(QStringLiteral("insert into logs (tabela) values ('TESTE')"));
    EXPECT_EQ(countLogs(restaurada.get()), 501);
}

// The side file a Firebird server writes beside the database while a backup
// holds it ("base.fdb.delta") is no part of a practice: left in the data
// folder it makes the server refuse every later backup. A restore never puts
// one there, and takes away one it finds, unless a backup is holding the
// database at that moment.
const QString kPerguntaRestaurar = QStringLiteral(
    "Esta operação irá sobrescrever todos os dados existentes no sistema. Você realmente deseja realizar esta "
    "operação?");
const QString kRestaurada = QStringLiteral("Cópia de segurança restaurada com sucesso.");

TEST_F(BackupTest, TheServersSideFileInAnArchiveIsLeftOutAndSaid)
{
    const QString boa = fora.filePath(QStringLiteral("boa.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, boa), 2);
    const QString src = fora.filePath(QStringLiteral("src"));
    ASSERT_TRUE(QDir().mkpath(src));
    ASSERT_TRUE(ziparchive::extract(boa, src).ok);
    writeFile(fora.filePath(QStringLiteral("sobra.delta")), "paginas de uma copia em andamento");
    // The side file is recognised in upper case too, and with the .gdb extension.
    for (const char *nome : {"base.fdb.delta", "BASE.GDB.DELTA"}) {
        SCOPED_TRACE(nome);
        const QString arquivo = fora.filePath(QStringLiteral("com_delta.zip"));
        QFile::remove(arquivo);
        const QList<ziparchive::Entry> entradas{
            {src + QStringLiteral("/base.fdb"), QStringLiteral("base.fdb")},
            {src + QStringLiteral("/fotos/1/foto.jpg"), QStringLiteral("fotos/1/foto.jpg")},
            {fora.filePath(QStringLiteral("sobra.delta")), QString::fromLatin1(nome)}};
        ASSERT_TRUE(ziparchive::create(arquivo, entradas).ok);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
        const QString deixado = QStringLiteral("A cópia de segurança contém o arquivo \"%1\", que o servidor do "
                                               "banco de dados cria durante uma cópia de segurança e que impediria as "
                                               "próximas cópias: ele não foi restaurado. Os demais arquivos foram "
                                               "restaurados.")
                                    .arg(QString::fromLatin1(nome));
        // The notice sits between the question and the success message, and no .delta name is left
        // in the folder.
        EXPECT_EQ(responder.texts(), (QStringList{kPerguntaRestaurar, deixado, kRestaurada}));
        EXPECT_EQ(QDir(pasta).entryList({QStringLiteral("*.delta")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                  QStringList());
        EXPECT_EQ(leftovers(pasta), QStringList());
        ASSERT_TRUE(dm->Db.connected());
        EXPECT_EQ(countLogs(&dm->Db), 0);
    }
}

TEST_F(BackupTest, ASideFileLeftInTheFolderGoesWithARestore)
{
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    // A side file left by an interrupted copy, with no backup holding the database.
    writeFile(pasta + QStringLiteral("base.fdb.delta"), "sobra de uma copia interrompida");
    responder.clear();
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
    EXPECT_EQ(responder.texts(), (QStringList{kPerguntaRestaurar, kRestaurada}));
    EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("base.fdb.delta")));
    EXPECT_EQ(leftovers(pasta), QStringList());
    ASSERT_TRUE(dm->Db.connected());
    responder.clear();
    // Once the restore has taken the side file away, a new backup succeeds.
    EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false, fora.filePath(QStringLiteral("depois.zip"))), 2);
    EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança realizada com sucesso."));
}

// A folder of the side file's name ("base.fdb.delta/"), with whatever it
// holds, is no more part of a practice than the file: left in the data
// folder it stops every server backup. A restore leaves it out of the
// archive and says so, takes away one it finds in the data folder, and the
// backups after it work and never carry such a folder.
TEST_F(BackupTest, AnArchivesSideFolderIsLeftOutSaidAndRemovedAndTheNextBackupWorks)
{
    const QString boa = fora.filePath(QStringLiteral("boa.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, boa), 2);
    const QString src = fora.filePath(QStringLiteral("src"));
    ASSERT_TRUE(QDir().mkpath(src));
    ASSERT_TRUE(ziparchive::extract(boa, src).ok);
    const QString sobra = fora.filePath(QStringLiteral("sobra"));
    writeFile(sobra, "paginas de uma copia em andamento");
    const QString motivo = QStringLiteral("que o servidor do banco de dados cria durante uma cópia de segurança e que "
                                          "impediria as próximas cópias");
    struct Case
    {
        const char *name;
        QList<ziparchive::Entry> laterais;
        QString message;
    };
    // In the second case the notice lists both the file and the folder, the folder with a trailing
    // slash.
    const Case cases[] = {
        {"a folder",
         {{sobra, QStringLiteral("base.fdb.delta/pagina")}, {sobra, QStringLiteral("base.fdb.delta/sub/outra")}},
         QStringLiteral("A cópia de segurança contém a pasta \"base.fdb.delta\", com o nome do arquivo ") + motivo +
             QStringLiteral(": ela não foi restaurada, nem o que há nela. Os demais arquivos foram restaurados.")},
        {"a folder and a file",
         {{sobra, QStringLiteral("base.fdb.delta/pagina")}, {sobra, QStringLiteral("BASE.GDB.DELTA")}},
         QStringLiteral("A cópia de segurança contém arquivos ou pastas com o nome do arquivo ") + motivo +
             QStringLiteral("; eles não foram restaurados, nem o que há nas pastas. Os demais arquivos foram "
                            "restaurados. Ficaram de fora:\nBASE.GDB.DELTA\nbase.fdb.delta/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString arquivo = fora.filePath(QStringLiteral("com_delta.zip"));
        QFile::remove(arquivo);
        QList<ziparchive::Entry> entradas{{src + QStringLiteral("/base.fdb"), QStringLiteral("base.fdb")},
                                          {src + QStringLiteral("/fotos/1/foto.jpg"), QStringLiteral("fotos/1/foto.jpg")}};
        entradas += c.laterais;
        ASSERT_TRUE(ziparchive::create(arquivo, entradas).ok);
        // What a restore of such an archive left before.
        writeFile(pasta + QStringLiteral("base.fdb.delta/velha/pagina"), "sobra de uma restauracao");
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 2);
        EXPECT_EQ(responder.texts(), (QStringList{kPerguntaRestaurar, c.message, kRestaurada}));
        EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("base.fdb.delta")));
        EXPECT_FALSE(QFileInfo::exists(pasta + QStringLiteral("BASE.GDB.DELTA")));
        EXPECT_EQ(readFile(pasta + QStringLiteral("fotos/1/foto.jpg")), QByteArray("jpeg bytes"));
        EXPECT_EQ(leftovers(pasta), QStringList());
        ASSERT_TRUE(dm->Db.connected());

        // The next backup works, and carries no such folder even when one
        // has come back into the data folder meanwhile.
        writeFile(pasta + QStringLiteral("base.fdb.delta/outra"), "sobra");
        const QString depois = fora.filePath(QStringLiteral("depois.zip"));
        QFile::remove(depois);
        responder.clear();
        EXPECT_EQ(util->Faz_Backup(&dm->Db, pasta, false, depois), 2);
        EXPECT_EQ(responder.last(), QStringLiteral("Cópia de segurança realizada com sucesso."));
        EXPECT_EQ(entries(depois), QStringList({QStringLiteral("base.fdb"), QStringLiteral("fotos/1/foto.jpg"),
                                                QStringLiteral("pc1_agenda.ini")}));
        // Removes the folder so the next case starts without it.
        QDir(pasta + QStringLiteral("base.fdb.delta")).removeRecursively();
    }
}

// On a server the engine writes its side file beside the database and
// refuses to hold the database for a copy when something else is at that
// name. A folder there is never the engine's: the backup takes it away
// before it asks the server to hold the database (no server answers here, so
// the backup goes no further than that).
TEST_F(BackupTest, AFolderAtTheSideFilesNameIsTakenAwayBeforeAServerBackup)
{
    // A folder at the side file's name, with a file inside, next to the live database.
    writeFile(path + QStringLiteral(".delta/pagina"), "sobra de uma restauracao");
    db::Database servidor;
    // A server-style name (host, then port 1, then the path) where nothing answers, so the copy
    // stops at the server step.
    servidor.setDatabaseName(QStringLiteral("127.0.0.1/1:") + path);
    servidor.setUserName(testenv::kUser);
    servidor.setPassword(testenv::kPassword);
    QString erro, motivo;
    // The folder is gone even though the copy failed, and the reason does not mention it.
    EXPECT_FALSE(Copia_Base_Consistente(&servidor, path, fora.filePath(QStringLiteral("copia.fdb")), &erro, {}, &motivo));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".delta")));
    EXPECT_FALSE(motivo.contains(QStringLiteral("base.fdb.delta"))) << motivo.toStdString();
}

// Another workstation's backup holds the database, its side file beside it:
// the restore is refused and the side file, which holds what is written
// meanwhile, stays where the engine needs it.
TEST_F(BackupTest, TheSideFileOfABackupInProgressIsLeftAlone)
{
    const QString arquivo = fora.filePath(QStringLiteral("b.zip"));
    ASSERT_EQ(util->Faz_Backup(&dm->Db, pasta, false, arquivo), 2);
    auto outra = testenv::secondConnection(path);
    // Begins a backup through another connection, which makes the engine create its side file
    // beside the database.
    outra->executeImmediate(QStringLiteral("alter database begin backup"));
    ASSERT_TRUE(QFileInfo(path + QStringLiteral(".delta")).isFile());
    // A row written while the database is held, which must still be there after the backup ends.
    dm->Db.executeImmediate(QStringLiteral("insert into logs (tabela, operacao) values ('TESTE', 'DURANTE')"));
    responder.clear();
    responder.answerYes();
    EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 0);
    EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Existem outros computadores conectados")));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral(".delta")).isFile());
    outra->executeImmediate(QStringLiteral("alter database end backup"));
    outra.reset();
    // Ending the backup removes the side file by the time the connection closes, and the row
    // written meanwhile is in the database.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".delta")));
    EXPECT_EQ(countLogs(&dm->Db), 1);
}

} // namespace

// An archive whose database takes no writes would be called restored and
// then refuse every save: a database marked read-only, or shut down, is
// refused before anything moves, in words, and nothing changes.
TEST_F(FailedRestoreTest, ADatabaseThatTakesNoWritesIsRefusedBeforeTheSwap)
{
    unpackGood();
    struct Case
    {
        const char *name;
        QStringList gfix;
        QString reason;
    };
    // gfix puts a copy of the good database into read_only mode or a forced single-user shutdown.
    // Only the read-only case checks the exact reason.
    const Case cases[] = {
        {"read-only", {QStringLiteral("-mode"), QStringLiteral("read_only")},
         QStringLiteral("A base de dados da cópia de segurança está marcada como somente leitura, e nada poderia ser "
                        "gravado nela. Nada foi alterado.")},
        {"shut down", {QStringLiteral("-shut"), QStringLiteral("single"), QStringLiteral("-force"), QStringLiteral("0")},
         QString()},
    };
    const QString arquivo = fora.filePath(QStringLiteral("naograva.zip"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString copia = fora.filePath(QStringLiteral("naograva.fdb"));
        QFile::remove(copia);
        ASSERT_TRUE(QFile::copy(src(QStringLiteral("base.fdb")), copia));
        QProcess gfix;
        // gfix gets the mode arguments, then the credentials, then the file. It has a minute to
        // finish, and a failed run prints its error output.
        gfix.start(QStringLiteral("gfix"), c.gfix + QStringList{QStringLiteral("-user"), testenv::kUser,
                                                                QStringLiteral("-password"), testenv::kPassword, copia});
        ASSERT_TRUE(gfix.waitForFinished(60000));
        ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
        ASSERT_TRUE(ziparchive::create(arquivo, {{copia, QStringLiteral("base.fdb")}}).ok);
        responder.clear();
        responder.answerYes();
        EXPECT_EQ(util->Restaurar_Backup(&dm->Db, pasta, arquivo), 1);
        EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Erro ao realizar a restauração da cópia de segurança.\n\n")))
            << responder.last().toStdString();
        // Both cases end with "Nada foi alterado.", and nothingChanged confirms it.
        EXPECT_TRUE(responder.last().endsWith(QStringLiteral("Nada foi alterado."))) << responder.last().toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_TRUE(responder.last().endsWith(c.reason)) << responder.last().toStdString();
        }
        nothingChanged();
    }
}
