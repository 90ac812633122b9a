// The updater window: the version page, then the download over FTP from a
// server on this computer, checked against the digest of the settings.
#include "services_support.h"
#include "tests/support/testenv.h"
#include "core/services/atualizador.h"
#include "platform/net/transfer.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Replaces the whole content of the file at path with data. Unlike the backup tests' helper of the
// same name it makes no folders, so the folder must already exist.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

// Each test gets three temporary folders: programa for atualizador.ini and the downloaded program,
// dados for versao.ini, and web for the version page, which is read through a file URL. The
// window's starting and ending of programs are replaced by lambdas that only record the calls, so
// a test checks what would run without running anything.
class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test when a folder could not be made, since every path the tests build comes
        // from these three.
        ASSERT_TRUE(programa.isValid() && dados.isValid() && web.isValid());
        janela.Pasta_Programa = programa.path();
        janela.Pasta_Dados = dados.path() + QLatin1Char('/');
        // Records each program the window asks to start and reports that it started, so the
        // download test can compare the request with baixado().
        janela.Inicia_Programa = [this](const QString &p) {
            iniciados << p;
            return true;
        };
        // Counts the requests to end the program: a checked download expects exactly one, every
        // refused download none.
        janela.Encerra_Programa = [this] { ++encerrado; };
    }

    // Writes atualizador.ini with one [Atualizacao] section. The user is always salvora and the
    // default password is the one the FTP server of FtpUpdaterTest accepts. servidor and sha
    // default to empty, which the download reports as not configured.
    void config(const QString &pagina, const QString &servidor = QString(), const QString &sha = QString(),
                const QString &senha = QStringLiteral("s3nha"))
    {
        writeFile(QDir(programa.path()).filePath(QStringLiteral("atualizador.ini")),
                  QStringLiteral("[Atualizacao]\nPagina=%1\nServidor=%2\nUsuario=salvora\nSenha=%3\nSHA256=%4\n")
                      .arg(pagina, servidor, senha, sha)
                      .toUtf8());
    }

    // Writes the page into the web folder and returns its file URL, so the check fetches a local
    // file. Each call overwrites the page the previous call wrote.
    QString pagina(const QString &corpo)
    {
        const QString p = web.filePath(QStringLiteral("versao.html"));
        writeFile(p, corpo.toUtf8());
        return QUrl::fromLocalFile(p).toString();
    }

    // The version becomes the first line of versao.ini, ended by CRLF.
    void instalada(const QByteArray &v) { writeFile(dados.filePath(QStringLiteral("versao.ini")), v + "\r\n"); }

    QTemporaryDir programa, dados, web;
    TFAtualizador janela;
    QStringList iniciados;
    int encerrado = 0;
    // Records every message the window shows and gives the answers a test sets. Tests clear it
    // just before the call whose messages they compare.
    ScriptedResponder responder;
};

TEST_F(UpdaterTest, TheVersionPageDecidesWhetherAnUpdateIsOffered)
{
    const QString erro = QStringLiteral(
        "Erro ao buscar informação sobre novas versões na internet. O servidor do programa pode estar fora do ar, "
        "ou você pode estar sem conexão com a internet.");
    const QString igual = QStringLiteral(
        "Não existem novas versões disponíveis na internet. Você já está utilizando a versão mais atual do programa.");
    // A null installed means no versao.ini at all. The published version is the field after
    // "versao;" in the page, whether or not it sits in a paragraph. A page without that field
    // gives the fetch error and an empty published label.
    struct Case { const char *installed; const char *page; QString message; bool offered; const char *published; };
    // The second case offers 1.30.04 although 1.30.05 is installed. What decides the offer is that
    // the two versions differ, not which one is newer.
    const Case cases[] = {
        {"1.30.05", "<html><body><p>versao;1.30.05;a;b;c;</p></body></html>", igual, false, "1.30.05"},
        {"1.30.05", "<html><body><p>versao;1.30.04;a;b;c;</p></body></html>", QString(), true, "1.30.04"},
        {nullptr, "<html><body>versao;1.02.00;x;y;z;</body></html>", QString(), true, "1.02.00"},
        {"1.30.05", "<html><body><h1>404 Not Found</h1></body></html>", erro, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        // Removing the file first makes the null case run without one. Otherwise the previous
        // case's versao.ini would still be read.
        QFile::remove(dados.filePath(QStringLiteral("versao.ini")));
        if (c.installed)
            instalada(c.installed);
        config(pagina(QString::fromUtf8(c.page)));
        responder.clear();
        // FormShow hides the update button and TimerTimer runs the check, so the button is tested
        // between the two calls.
        janela.FormShow();
        EXPECT_FALSE(janela.BtAtualizar->isVisibleTo(&janela));
        janela.TimerTimer();
        // With no versao.ini the installed version is shown as "Anterior a 1.02.00" instead of a
        // blank.
        EXPECT_EQ(janela.LbVersao_Atual->text(),
                  c.installed ? QString::fromLatin1(c.installed) : QStringLiteral("Anterior a 1.02.00"));
        EXPECT_EQ(janela.LbVersao_Internet->text(), QString::fromLatin1(c.published));
        EXPECT_EQ(responder.texts(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
        EXPECT_EQ(janela.BtAtualizar->isVisibleTo(&janela), c.offered);
        // Fechado() is true exactly when no update is offered, in every case of the table.
        EXPECT_EQ(janela.Fechado(), !c.offered);
        if (c.offered) {
            EXPECT_TRUE(janela.LbStatus->text().startsWith(
                QStringLiteral("Existe uma nova versão disponível na internet para você atualizar o programa.")));
        }
    }
    // An unreachable page is the same error.
    config(QStringLiteral("http://127.0.0.1:%1/versao.html").arg(services_test::freePort()));
    // The port freePort returns has no listener, so the HTTP request fails at connect. Clearing
    // responder after config keeps only this check's message.
    responder.clear();
    janela.FormShow();
    janela.TimerTimer();
    EXPECT_EQ(responder.texts(), QStringList({erro}));
}

// Bytes this process has read from files and pipes so far.
qint64 bytesLidos()
{
    // rchar counts the bytes this process got from read-like calls, files and pipes alike,
    // including the page the check fetches. It exists only on Linux. The -1 return makes the
    // caller's ASSERT fail instead of comparing a meaningless number.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // For the line "rchar: 123456", mid(6) gives " 123456", which is trimmed and converted to
    // 123456.
    for (const QByteArray &linha : io.readAll().split('\n'))
        if (linha.startsWith("rchar:"))
            return linha.mid(6).trimmed().toLongLong();
    return -1;
}

// "versao.ini" comes from the shared folder, where anything may be put: its
// first line is a version, a few characters. A first line longer than any
// version is refused in words, and what follows the first bytes is never
// read; a version followed by anything is read as the version.
TEST_F(UpdaterTest, AVersionLineBeyondItsLimitIsRefusedWithoutReadingItWhole)
{
    const QString erro = QStringLiteral("A primeira linha do arquivo \"versao.ini\" da pasta de dados não é uma "
                                        "versão: tem mais de %1 caracteres.")
                             .arg(TFAtualizador::Tamanho_Maximo_Versao);
    const QString igual = QStringLiteral(
        "Não existem novas versões disponíveis na internet. Você já está utilizando a versão mais atual do programa.");
    // One MiB of 'x' with no line break in it. The 20-megabyte cases write it 20 times.
    const QByteArray mega(1 << 20, 'x');
    struct Case { const char *name; QByteArray start; int megabytes; QString label; QString message; };
    // In the first case the whole 20 MB is the first line. In the second, the first line is one
    // character past the limit and then ends. In the third, the version line ends before the 20
    // MB.
    const Case cases[] = {
        {"a first line of 20 MB", QByteArray(), 20, QString(), erro},
        {"one character over the limit", QByteArray(TFAtualizador::Tamanho_Maximo_Versao + 1, '1') + "\r\n", 0,
         QString(), erro},
        {"a version, then 20 MB", "1.30.05\r\n", 20, QStringLiteral("1.30.05"), igual},
    };
    // The page publishes 1.30.05, so the third case, whose installed version is the same, expects
    // the "no new version" message.
    config(pagina(QStringLiteral("versao;1.30.05;a;b;c;")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The braces close f before the window reads the file, so everything written is on
            // disk.
            QFile f(dados.filePath(QStringLiteral("versao.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.start);
            for (int i = 0; i < c.megabytes; ++i)
                ASSERT_EQ(f.write(mega), mega.size());
        }
        responder.clear();
        janela.FormShow();
        // Reading rchar right before and right after the check bounds what the check read: less
        // than one MiB, though the file holds twenty.
        const qint64 antes = bytesLidos();
        ASSERT_GE(antes, 0);
        janela.TimerTimer();
        EXPECT_LT(bytesLidos() - antes, 1 << 20);
        EXPECT_EQ(responder.texts(), QStringList{c.message});
        // The start is enough to tell, and a failure does not print megabytes.
        EXPECT_LE(janela.LbVersao_Atual->text().size(), TFAtualizador::Tamanho_Maximo_Versao);
        EXPECT_EQ(janela.LbVersao_Atual->text().left(80), c.label);
        EXPECT_TRUE(janela.Fechado());
        EXPECT_FALSE(janela.BtAtualizar->isVisibleTo(&janela));
    }
}

// "versao.ini" lies in the shared folder, where anything may be put under its
// name. Only a regular file is read, never waited on; what cannot be read as
// a version is said in words and never offered as an update, which any
// published version would differ from. A byte order mark is no part of the
// version.
TEST_F(UpdaterTest, AVersionFileThatCannotBeReadIsSaidAndNeverOfferedAnUpdate)
{
    const QString igual = QStringLiteral(
        "Não existem novas versões disponíveis na internet. Você já está utilizando a versão mais atual do programa.");
    // Builds the failure message around a reason; each case below passes its own.
    auto naoLido = [](const char *motivo) {
        return QStringLiteral("Não foi possível ler o arquivo de versão \"versao.ini\" da pasta de dados: ") +
               QString::fromUtf8(motivo) + QStringLiteral(". A versão instalada não pôde ser conferida.");
    };
    const QString arquivo = dados.filePath(QStringLiteral("versao.ini"));
    struct Case
    {
        const char *name;
        std::function<void()> make;
        QString message;
        QString label;
    };
    // Each make builds, at the versao.ini path, what its case needs: a FIFO, a folder, a dangling
    // link, a link to /proc/self/mem, or a file of given bytes.
    const Case cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(arquivo).constData(), 0644), 0); },
         naoLido("ele não é um arquivo comum"), QString()},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(arquivo)); }, naoLido("ele é uma pasta"), QString()},
        {"a link to nothing",
         [&] { ASSERT_TRUE(QFile::link(dados.filePath(QStringLiteral("sumiu.ini")), arquivo)); },
         naoLido("ele é um atalho (link) para um arquivo que não existe"), QString()},
        // A file the system refuses to read (this process's own memory at
        // address 0): as a file of a failing disk would.
        {"a file that gives a read error", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), arquivo)); },
         naoLido("houve um erro de leitura"), QString()},
        {"an empty file", [&] { writeFile(arquivo, QByteArray()); }, naoLido("ele está vazio"), QString()},
        {"a byte order mark alone", [&] { writeFile(arquivo, "\xEF\xBB\xBF"); }, naoLido("ele está vazio"), QString()},
        {"an empty first line", [&] { writeFile(arquivo, "\r\n1.30.05\r\n"); },
         naoLido("a primeira linha, que traz a versão, está vazia"), QString()},
        {"a byte order mark before the version", [&] { writeFile(arquivo, "\xEF\xBB\xBF" "1.30.05\r\n"); }, igual,
         QStringLiteral("1.30.05")},
        {"the version", [&] { instalada("1.30.05"); }, igual, QStringLiteral("1.30.05")},
    };
    config(pagina(QStringLiteral("versao;1.30.05;a;b;c;")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. A folder needs removeRecursively; a file, FIFO or
        // link needs QFile::remove.
        QDir(arquivo).removeRecursively();
        QFile::remove(arquivo);
        c.make();
        // Should the window open the FIFO and wait on it, a writer lets it go
        // on, so that this test fails instead of hanging.
        std::atomic<bool> fim{false};
        // Opening a FIFO for writing with O_NONBLOCK fails until a reader has it open. Once the
        // window opens it for reading, this open succeeds and its close gives the reader end of
        // file. On a regular file the open succeeds at once and writes nothing, as there is no
        // O_TRUNC. Where the open keeps failing, the loop polls every 50 ms until fim is set.
        std::thread soltaFifo([&] {
            while (!fim) {
                const int fd = ::open(QFile::encodeName(arquivo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        responder.clear();
        janela.FormShow();
        janela.TimerTimer();
        // fim is set only after the check returns, and join comes before the case ends, because
        // the thread refers to fim and arquivo by reference.
        fim = true;
        soltaFifo.join();
        EXPECT_EQ(responder.texts(), QStringList{c.message});
        EXPECT_EQ(janela.LbVersao_Atual->text(), c.label);
        EXPECT_FALSE(janela.BtAtualizar->isVisibleTo(&janela));
        EXPECT_TRUE(janela.Fechado());
    }
}

// A file this user may not read is said as well. Permission bits do not stop
// root, so the case is made only for another user.
TEST_F(UpdaterTest, AVersionFileThisUserMayNotReadIsSaid)
{
    // geteuid gives the effective user id, which is 0 for root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: the file's permissions do not stop root from reading it (the read-error "
                        "case of the table above stands for it)";
    instalada("1.30.05");
    // An empty permission set is mode 000, so a user other than root cannot open the file.
    ASSERT_TRUE(QFile::setPermissions(dados.filePath(QStringLiteral("versao.ini")), QFileDevice::Permissions()));
    config(pagina(QStringLiteral("versao;1.30.05;a;b;c;")));
    janela.FormShow();
    janela.TimerTimer();
    EXPECT_EQ(responder.texts(),
              QStringList{QStringLiteral("Não foi possível ler o arquivo de versão \"versao.ini\" da pasta de dados: "
                                         "não há permissão para lê-lo. A versão instalada não pôde ser conferida.")});
    EXPECT_FALSE(janela.BtAtualizar->isVisibleTo(&janela));
    EXPECT_TRUE(janela.Fechado());
}

// Parses a listing that mixes Unix ls lines with DOS-style lines. Four entries are expected from
// five lines: "total 12" is not an entry, and names holding spaces come through whole in both
// styles.
TEST_F(UpdaterTest, ListingsOfBothServerKindsGiveNamesAndSizes)
{
    const QByteArray listing =
        "-rw-r--r--   1 owner    group      123456 Dec 12 14:00 Atualizador Salvora.exe\r\n"
        "drwxr-xr-x   2 owner    group        4096 Jan  1  2019 pasta\r\n"
        "01-31-19  10:00AM               777 outro.txt\r\n"
        "01-31-19  10:00AM       <DIR>          Sub Pasta\r\n"
        "total 12\r\n";
    const QList<net::ListingEntry> e = net::parseListing(listing);
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[0].name, QStringLiteral("Atualizador Salvora.exe"));
    EXPECT_EQ(e[0].size, 123456);
    EXPECT_FALSE(e[0].folder);
    EXPECT_TRUE(e[1].folder);
    EXPECT_EQ(e[2].name, QStringLiteral("outro.txt"));
    EXPECT_EQ(e[2].size, 777);
    EXPECT_EQ(e[3].name, QStringLiteral("Sub Pasta"));
    EXPECT_TRUE(e[3].folder);
}

class FtpUpdaterTest : public UpdaterTest
{
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        ASSERT_TRUE(ftpDir.isValid());
        port = services_test::freePort();
        server = std::make_unique<services_test::ServerProcess>(
            QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                        QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"), ftpDir.path(),
                        QStringLiteral("-u"), QStringLiteral("salvora"), QStringLiteral("-P"), QStringLiteral("s3nha")});
        ASSERT_TRUE(server->started());
        ASSERT_TRUE(services_test::waitForPort(port, 10000)) << server->output().toStdString();
        // The installed 1.30.05 differs from the 1.31.00 that oferece publishes, so the button
        // appears there.
        instalada("1.30.05");
    }

    // The published program: big enough to arrive in several blocks.
    QByteArray publica()
    {
        QByteArray program = "#!/bin/sh\necho atualizado\n";
        program += QByteArray(3 * 1024 * 1024, '#');
        writeFile(QDir(ftpDir.path()).filePath(QStringLiteral("Atualizador Salvora.exe")), program);
        // Returns the hex SHA-256 of the published bytes, the form that the settings' SHA256 key
        // holds.
        return QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex();
    }

    // Points the settings at the FTP server with the given digest and password and runs the check
    // so the button appears. It then clears responder so only the download's messages are
    // compared.
    void oferece(const QString &sha, const QString &senha = QStringLiteral("s3nha"))
    {
        config(pagina(QStringLiteral("<p>versao;1.31.00;a;b;c;</p>")), QStringLiteral("ftp://127.0.0.1:%1/").arg(port), sha,
               senha);
        janela.FormShow();
        janela.TimerTimer();
        ASSERT_TRUE(janela.BtAtualizar->isVisibleTo(&janela));
        responder.clear();
    }

    // The download goes into the program folder under the name it has on the server.
    QString baixado() const { return QDir(programa.path()).filePath(QStringLiteral("Atualizador Salvora.exe")); }

    QTemporaryDir ftpDir;
    int port = 0;
    std::unique_ptr<services_test::ServerProcess> server;
};

TEST_F(FtpUpdaterTest, TheCheckedDownloadIsStartedAndTheProgramEnds)
{
    const QString sha = QString::fromLatin1(publica());
    oferece(sha);
    janela.BtAtualizar->click();
    EXPECT_TRUE(responder.texts().isEmpty()) << responder.texts().join(QLatin1Char('|')).toStdString();
    // Exactly one start was requested, of the downloaded file, along with the one end.
    EXPECT_EQ(iniciados, QStringList({baixado()}));
    EXPECT_EQ(encerrado, 1);
    QFile f(baixado());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex(), sha.toLatin1());
    // Whole percentages, rising, ending at 100%.
    const QList<int> &p = janela.Percentuais();
    // At least two percentages are needed for the sorted check to say anything about rising.
    ASSERT_GE(p.size(), 2);
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
    EXPECT_EQ(p.last(), 100);
    EXPECT_EQ(janela.LbProgress->text(), QStringLiteral("100%"));
    EXPECT_EQ(janela.Progress->value(), janela.Progress->maximum());
}

TEST_F(FtpUpdaterTest, NothingRunsUnlessTheServerAndTheDigestAgree)
{
    const QString sha = QString::fromLatin1(publica());
    struct Case { QString sha; QString senha; bool apagar; QString message; };
    // The cases, in order: a digest that does not match the file, no digest at all, a password the
    // server refuses, and the file removed from the server. The removal is not undone, so that
    // case stays last.
    const Case cases[] = {
        {QString(64, QLatin1Char('0')), QStringLiteral("s3nha"), false,
         QStringLiteral("O arquivo de atualização recebido não confere com o publicado. A atualização foi cancelada.")},
        {QString(), QStringLiteral("s3nha"), false,
         QStringLiteral("A atualização não está configurada neste computador (servidor e código de verificação do arquivo).")},
        {sha, QStringLiteral("errada"), false, QStringLiteral("Erro ao conectar-se no servidor.")},
        {sha, QStringLiteral("s3nha"), true, QStringLiteral("Erro ao buscar arquivo no servidor.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        if (c.apagar)
            QFile::remove(QDir(ftpDir.path()).filePath(QStringLiteral("Atualizador Salvora.exe")));
        oferece(c.sha, c.senha);
        janela.BtAtualizar->click();
        EXPECT_EQ(responder.texts(), QStringList({c.message}));
        EXPECT_TRUE(janela.Fechado());
        EXPECT_TRUE(iniciados.isEmpty());
        EXPECT_EQ(encerrado, 0);
        // After any refusal, neither the final file nor its ".part" name is left in the program
        // folder.
        EXPECT_FALSE(QFile::exists(baixado()));
        EXPECT_FALSE(QFile::exists(baixado() + QStringLiteral(".part")));
    }
}

TEST_F(FtpUpdaterTest, TheDownloadNeverWritesThroughALinkPlantedInTheProgramFolder)
{
    QTemporaryDir elsewhere;
    const QString outside = QDir(elsewhere.path()).filePath(QStringLiteral("alvo"));
    writeFile(outside, "outside");
    // A link at the ".part" name leads to a file outside the program folder. It stays for both
    // cases, so each download runs with it in place.
    ASSERT_TRUE(QFile::link(outside, baixado() + QStringLiteral(".part")));
    const QString sha = QString::fromLatin1(publica());
    struct Case { const char *name; QString sha; bool runs; };
    const Case cases[] = {{"a download that does not check", QString(64, QLatin1Char('0')), false},
                          {"a checked download", sha, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // oferece does not reset iniciados, so each case counts only its own starts.
        iniciados.clear();
        oferece(c.sha);
        janela.BtAtualizar->click();
        EXPECT_EQ(iniciados.size(), c.runs ? 1 : 0);
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("outside"));
        // The link itself is still there afterwards, in both cases.
        EXPECT_TRUE(QFileInfo(baixado() + QStringLiteral(".part")).isSymLink());
        // No half download is left behind under any name.
        EXPECT_EQ(QDir(programa.path()).entryList({QStringLiteral(".atualizacao-*")}, QDir::Files | QDir::Hidden),
                  QStringList());
    }
    // After the checked case, the program's own name holds a regular file, not a link.
    EXPECT_TRUE(QFileInfo(baixado()).isFile());
}

} // namespace
