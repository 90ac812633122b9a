// Configuration files and the checks of the data folder and of the
// connection: what goes wrong is told with the program's texts and ends this
// program only.
#include "inicio_fixture.h"
#include <QProcess>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <memory>

namespace {

// The data-folder messages below break lines with a bare carriage return, so expected texts must
// be built with it rather than with "\n".
const QString CR = QStringLiteral("\r");

// Builds the full expected text for a data folder that fails the start-up check. The parenthesised
// reason line appears only when `motivo` is non-empty, and "base.gdb" is appended straight to
// `pasta`, so `pasta` must end with a slash. For example, `motivo` "Pasta não encontrada" gives
// header, CR, "(Pasta não encontrada)", CR, CR, then the rest; an empty `motivo` gives header, CR,
// CR, then the rest.
QString mensagemServidorArquivos(const QString &pasta, const QString &motivo)
{
    QString m = QStringLiteral("Erro ao estabelecer a conexão com o servidor de arquivos.");
    if (!motivo.isEmpty())
        m += CR + QStringLiteral("(") + motivo + QStringLiteral(")");
    return m + CR + CR +
           QStringLiteral("Não foi encontrado a base de dados no caminho indicado pela 3ª linha do arquivo de configuração.") +
           CR + QStringLiteral("(\"") + pasta + QStringLiteral("base.gdb\")") + CR + CR + QStringLiteral("Possíveis causas:") +
           CR + QStringLiteral("                  1- O servidor de arquivos do sistema não está acessível.") + CR +
           QStringLiteral("                  2- O usuário não tem permissão de acesso ao servidor.") + CR +
           QStringLiteral("                  3- A pasta de armazenamento não está compartilhada.") + CR +
           QStringLiteral("                  4- 3ª linha do arquivo de configuração do sistema é inválida.");
}

// The program's connection message goes on after this text, so the case that uses it sets
// `prefixo` and compares only this start.
const QString kMensagemConexao = QStringLiteral(
    "Não foi possível estabelecer conexão com a base de dados.\r\rPossíveis causas:\r"
    "              » O sistema gerenciador de banco de dados, Firebird, não está ativo.\r"
    "              » O servidor de banco de dados do sistema não está acessível.\r"
    "              » Firewall do servidor está bloqueando a comunicação. Você deve liberar a porta TCP nº 3050.\r"
    "              » Você está utilizando uma versão antiga do Firebird.\r"
    "              » Há mais de uma versão do Firebird instalada ou sua dll (gds32.dll) está na pasta do sistema.\r"
    "              » 1ª linha do arquivo de configuração do sistema é inválida.\r"
    "\r\r\r*Para fazer o download do Firebird acesse ");

} // namespace

// One start-up that must fail: how to prepare the folders and what the single error box must say.
struct CasoFalha
{
    // Shown by SCOPED_TRACE so a failing expectation names its case.
    const char *nome;
    // Prepares the program folder; returns the message expected (a prefix
    // when `prefixo`).
    std::function<QString(Inicio &)> prepara;
    // When true, only the start of the shown text is compared with the prepared one.
    bool prefixo = false;
    // Whether "log_db.txt" must exist afterwards with some text; when false it must not exist at
    // all.
    bool logDb = false;
};

class InicioConfiguracao : public Inicio
{
public:
    void escreveConfig(const QStringList &linhas) { escreve(arquivo(QStringLiteral("config.ini")), linhas); }
    // Lives past `prepara` so the database stays open in the other process while FormCreate runs.
    // It is ended only after `destroi()`, at the bottom of the loop.
    std::unique_ptr<QProcess> outroPrograma;
};

TEST_F(InicioConfiguracao, EachFailureIsToldWithItsTextAndEndsThisProgram)
{
    // This folder exists but holds no database file, so the check finds the folder and reports no
    // reason line.
    const QString semBase = dados.path() + QStringLiteral("/vazia/");
    QDir().mkpath(semBase);
    // Never created, so the folder check reports "Pasta não encontrada".
    const QString inexistente = dados.path() + QStringLiteral("/nao_existe/");
    const QList<CasoFalha> casos = {
        {"config.ini ausente", [](Inicio &) { return QStringLiteral("Não foi encontrado o arquivo de configuração."); }},
        {"config.ini com duas linhas",
         [this](Inicio &) {
             // One line short of the three required.
             escreveConfig({banco, pastaFluxo});
             return QStringLiteral("O arquivo de configuração \"config.ini\" está incompleto: ele deve ter pelo menos 3 "
                                   "linhas (1ª base de dados, 2ª pasta de cópia do fluxograma, 3ª pasta de dados).");
         }},
        {"config.ini vazio",
         [this](Inicio &) {
             // With no lines at all only the message's start is fixed, hence `prefixo` on this
             // case.
             escreveConfig({});
             return QStringLiteral("O arquivo de configuração \"config.ini\" está incompleto");
         },
         true},
        {"pasta de dados inexistente",
         [&](Inicio &) {
             escreveConfig({banco, pastaFluxo, inexistente});
             return mensagemServidorArquivos(inexistente, QStringLiteral("Pasta não encontrada"));
         }},
        {"pasta de dados sem a base",
         [&](Inicio &) {
             escreveConfig({banco, pastaFluxo, semBase});
             return mensagemServidorArquivos(semBase, QString());
         }},
        {"base inacessível",
         [this](Inicio &) {
             // The data folder is valid, so only the connection to the missing database file
             // fails; this is the case that writes the log.
             escreveConfig({dados.path() + QStringLiteral("/nao_existe.fdb"), pastaFluxo, pastaDados});
             return kMensagemConexao;
         },
         true, true},
        // Another program holds the file with its own embedded engine (a
        // second copy of the program, here Firebird's isql): the real reason.
        {"base aberta em outro programa",
         [this](Inicio &) {
             escreveConfig({banco, pastaFluxo, pastaDados});
             // The process reads its statements from stdin. Waiting until it echoes the marker
             // proves it has the file open before the start-up tries to connect. Each wait is
             // capped at 30 s; on timeout the loop ends and the expectation below fails with
             // whatever output came.
             outroPrograma = std::make_unique<QProcess>();
             outroPrograma->setProcessChannelMode(QProcess::MergedChannels);
             outroPrograma->start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), testenv::kUser,
                                                              QStringLiteral("-password"), testenv::kPassword, banco});
             outroPrograma->write("select 'ABERTA' from rdb$database;\n");
             QByteArray saida;
             while (!saida.contains("ABERTA") && outroPrograma->waitForReadyRead(30000))
                 saida += outroPrograma->readAll();
             EXPECT_TRUE(saida.contains("ABERTA")) << saida.toStdString();
             return QStringLiteral("A base de dados está aberta em outro programa neste computador.\r(\"") + banco +
                    QStringLiteral("\")\r\rSem o servidor Firebird, só um programa por vez pode usar a base de dados. "
                                   "Feche o outro programa, ou, para usar o sistema em várias estações ao mesmo tempo, "
                                   "instale o servidor Firebird como explica o README.");
         },
         false, true},
    };
    for (const CasoFalha &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts with no configuration file, no log and empty records, so nothing from
        // the previous case can satisfy this one.
        QFile::remove(arquivo(QStringLiteral("config.ini")));
        QFile::remove(arquivo(QStringLiteral("log_db.txt")));
        startup::Limpa_Encerramento();
        encerramentos.clear();
        responder.clear();
        // Runs before `cria()` so the files are in place when FormCreate reads them.
        const QString esperado = caso.prepara(*this);
        cria();
        EXPECT_FALSE(FPrincipal->FormCreate());
        // Exactly one box: a second one would mean the failure was reported twice or a later step
        // still ran.
        ASSERT_EQ(responder.shown().size(), 1) << responder.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(responder.shown()[0].type, ui::MsgType::Error);
        if (caso.prefixo)
            EXPECT_TRUE(responder.last().startsWith(esperado)) << responder.last().toStdString();
        else
            EXPECT_EQ(responder.last(), esperado);
        // The program is ended exactly once, with code 1.
        EXPECT_EQ(encerramentos, QList<int>{1});
        EXPECT_FALSE(FPrincipal->Timer->enabled());
        EXPECT_FALSE(DmDB->Db.connected());
        // The connection error goes to the log; nothing else writes one.
        EXPECT_EQ(QFile::exists(arquivo(QStringLiteral("log_db.txt"))), caso.logDb);
        if (caso.logDb) {
            EXPECT_FALSE(le(arquivo(QStringLiteral("log_db.txt"))).trimmed().isEmpty());
        }
        destroi();
        if (outroPrograma) {
            // Closing stdin lets the other process reach the end of its input and exit by itself;
            // it is killed only if it has not finished after 10 s.
            outroPrograma->closeWriteChannel();
            if (!outroPrograma->waitForFinished(10000))
                outroPrograma->kill();
            outroPrograma.reset();
        }
    }
}

// A "config.ini" that is a FIFO would keep the start waiting for a writer
// before any window; a link to /dev/zero would never end. Both are refused
// at once. (A watcher opens the FIFO's other end whenever a reader waits on
// it, so a start that does wait still ends, reading nothing.)
TEST_F(InicioConfiguracao, ASettingsFileThatIsNotARegularFileIsRefusedAtOnce)
{
    // Removed before each case's `prepara` and again at the end, because both `mkfifo` and
    // `QFile::link` fail when the path already exists.
    const QString config = arquivo(QStringLiteral("config.ini"));
    struct Caso
    {
        const char *nome;
        std::function<void()> prepara;
    };
    const Caso casos[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(config).constData(), 0644), 0); }},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), config)); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(config);
        c.prepara();
        std::atomic<bool> fim{false};
        // A non-blocking write open of a FIFO fails while no reader is waiting, so this open
        // succeeds only while the start-up is blocked reading. Closing at once then gives that
        // reader end-of-file, so a start that waits still returns. On the /dev/zero link the open
        // simply succeeds and closes every 20 ms.
        std::thread vigia([&] {
            while (!fim) {
                const int fd = ::open(QFile::encodeName(config).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                QThread::msleep(20);
            }
        });
        startup::Limpa_Encerramento();
        encerramentos.clear();
        responder.clear();
        cria();
        const bool criado = FPrincipal->FormCreate();
        // Stopped and joined before any expectation, so the thread never outlives the `config` and
        // `fim` it captures by reference.
        fim = true;
        vigia.join();
        EXPECT_FALSE(criado);
        EXPECT_EQ(responder.texts(),
                  QStringList{QStringLiteral("O arquivo de configuração \"config.ini\" não é um arquivo comum e não "
                                             "pode ser lido.")});
        EXPECT_EQ(encerramentos, QList<int>{1});
        destroi();
    }
    QFile::remove(config);
}

// A configuration value of thousands of characters would make a box wider
// than any screen: messages keep its start and end only.
TEST_F(InicioConfiguracao, VeryLongConfigurationValuesAreShortenedInMessages)
{
    // 3000 "p" characters make the path far longer than any box. The message must stay under 1000
    // characters yet still show both the temporary folder at the start and "pp/fim/base.gdb" at
    // the end.
    const QString pasta = dados.path() + QLatin1Char('/') + QString(3000, QLatin1Char('p')) + QStringLiteral("/fim/");
    escreveConfig({banco, pastaFluxo, pasta});
    cria();
    EXPECT_FALSE(FPrincipal->FormCreate());
    ASSERT_EQ(responder.shown().size(), 1);
    const QString m = responder.last();
    EXPECT_TRUE(m.startsWith(QStringLiteral("Erro ao estabelecer a conexão com o servidor de arquivos."))) << m.toStdString();
    EXPECT_LT(m.size(), 1000);
    EXPECT_TRUE(m.contains(dados.path())) << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("pp/fim/base.gdb"))) << m.toStdString();
}

// The normal start with the fixture's three configuration lines: no message, no ending, connected
// to that database and the timer armed.
TEST_F(InicioConfiguracao, ANormalStartConnectsWithTheDefaultLoginAndArmsTheTimer)
{
    configNormal();
    cria();
    ASSERT_TRUE(FPrincipal->FormCreate());
    EXPECT_TRUE(responder.shown().isEmpty()) << responder.last().toStdString();
    EXPECT_TRUE(encerramentos.isEmpty());
    EXPECT_TRUE(DmDB->Db.connected());
    EXPECT_EQ(DmDB->Caminho_Base, banco);
    EXPECT_EQ(FPrincipal->windowTitle(), QStringLiteral("Salvora 2019"));
    EXPECT_EQ(FPrincipal->Status->panelText(3), QStringLiteral("  Versão 1.30.05"));
    EXPECT_EQ(session().Pasta_Dados(), pastaDados);
    EXPECT_FALSE(session().Somente_Leitura);
    EXPECT_TRUE(FPrincipal->LsConfig_Vorn.isEmpty());
    EXPECT_TRUE(FPrincipal->Timer->enabled());
    // A 1 ms interval, so the start-up sequence comes as soon as the event loop runs.
    EXPECT_EQ(FPrincipal->Timer->interval(), 1);
    EXPECT_FALSE(FPrincipal->AtualizarDadosLocaiscomoServidor1->isEnabled());
    // A successful connection leaves no log.
    EXPECT_FALSE(QFile::exists(arquivo(QStringLiteral("log_db.txt"))));
}

// The first line of "config_vorn.ini" names a database that FormCreate must reach; unreachable, it
// ends the program with code 1.
TEST_F(InicioConfiguracao, TheVornProbeEndsTheProgramWhenItsDatabaseIsUnreachable)
{
    configNormal();
    struct Caso { const char *nome; QString vorn; bool conecta; };
    const Caso casos[] = {
        {"Vorn acessível", banco, true},
        {"Vorn inacessível", dados.path() + QStringLiteral("/vorn_nao_existe.fdb"), false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        responder.clear();
        encerramentos.clear();
        startup::Limpa_Encerramento();
        // Rewritten before each `cria()`, since FormCreate reads it; the second case overwrites
        // the first case's file.
        escreve(arquivo(QStringLiteral("config_vorn.ini")), {c.vorn});
        cria();
        EXPECT_EQ(FPrincipal->FormCreate(), c.conecta);
        if (c.conecta) {
            EXPECT_TRUE(responder.shown().isEmpty());
            EXPECT_EQ(FPrincipal->LsConfig_Vorn, QStringList{c.vorn});
            EXPECT_TRUE(FPrincipal->Timer->enabled());
        } else {
            // With the reason the link failed, not only that it did.
            ASSERT_EQ(responder.texts().size(), 1);
            EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Não foi possível fazer a conexão com o Vorn.\n\n")))
                << responder.last().toStdString();
            // Longer than the fixed header, which shows that a reason follows it.
            EXPECT_GT(responder.last().size(), QStringLiteral("Não foi possível fazer a conexão com o Vorn.\n\n").size());
            EXPECT_EQ(encerramentos, QList<int>{1});
            EXPECT_FALSE(FPrincipal->Timer->enabled());
        }
        destroi();
    }
}

// `Motivo_Pasta` gives "Pasta não encontrada" for a missing path, a path through a regular file
// and an empty path. For an existing folder it gives an empty reason, even when the folder holds
// no database.
TEST_F(InicioConfiguracao, TheDataFolderCheckNamesWhyTheFolderCannotBeUsed)
{
    QTemporaryDir raiz;
    const QString arquivoComum = raiz.path() + QStringLiteral("/arquivo");
    escreve(arquivoComum, {QStringLiteral("x")});
    struct Caso { QString pasta; QString motivo; };
    const Caso casos[] = {
        {raiz.path() + QStringLiteral("/nao/existe/"), QStringLiteral("Pasta não encontrada")},
        {arquivoComum + QLatin1Char('/'), QStringLiteral("Pasta não encontrada")},
        {QString(), QStringLiteral("Pasta não encontrada")},
        {raiz.path() + QLatin1Char('/'), QString()},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(startup::Motivo_Pasta(c.pasta), c.motivo) << c.pasta.toStdString();
    // Quietly: no message and the program goes on.
    EXPECT_FALSE(startup::Verifica_Config({QString(), QString(), raiz.path() + QLatin1Char('/')}, 2, false));
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_TRUE(encerramentos.isEmpty());
    // Either database file name will do.
    escreve(raiz.path() + QStringLiteral("/base.gdb"), {QString()});
    EXPECT_TRUE(startup::Verifica_Config({QString(), QString(), raiz.path() + QLatin1Char('/')}, 2, true));
}
