// The utility service's routines that reach the desktop and the system. The
// clock, firewall and mail routines run their commands through a runner the
// tests replace: nothing here changes the machine.
#include "tests/support/responder.h"
#include "core/futil/futil.h"
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QValueAxis>
#include <gtest/gtest.h>
#include "platform/ui/datagrid.h"
#include <zint.h>

namespace {

// One recorded system command: the program's full path, its arguments and whether the caller
// waited for it to end.
struct Comando
{
    QString programa;
    QStringList argumentos;
    bool aguardou;
};

// A utility service whose system commands are recorded and answered with a
// chosen exit code, on a machine that has exactly the programs listed.
class UtilSistemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every command is recorded; it reports started and finished with the exit code saida, or,
        // when naoInicia is set, not started with code -1.
        util.Executa_Comando = [this](const QString &p, const QStringList &a, bool aguardar) {
            comandos.append({p, a, aguardar});
            os::RunResult r;
            r.started = !naoInicia;
            r.finished = r.started;
            r.exitCode = r.started ? saida : -1;
            return r;
        };
        // A program is found only if its name is listed in programas, at /usr/bin/ followed by the
        // name; any other name gives an empty path.
        util.Localiza_Comando = [this](const QString &p) {
            return programas.contains(p) ? QStringLiteral("/usr/bin/") + p : QString();
        };
        // Whether the user is an administrator comes from the fixture's flag.
        util.Administrador_Sistema = [this] { return administrador; };
    }

    TFUtil util;
    // Collects the texts the service shows and answers its questions, read back through texts()
    // and last().
    ScriptedResponder responder;
    QList<Comando> comandos;
    QStringList programas;
    // Each case below sets these three before calling the service.
    bool administrador = false;
    bool naoInicia = false;
    int saida = 0;
};

// An empty string for a file that cannot be opened makes a missing file compare as empty text.
QString le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Points the user's data and configuration folders at a temporary folder
// for one test.
class PastasUsuario
{
public:
    // The current values are kept before both variables are pointed at the temporary folder, so
    // the destructor can put them back.
    PastasUsuario()
    {
        m_dados = qgetenv("XDG_DATA_HOME");
        m_config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("dados"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }
    // Both variables are restored when the object ends, so no later test sees the temporary
    // folders.
    ~PastasUsuario()
    {
        restaura("XDG_DATA_HOME", m_dados);
        restaura("XDG_CONFIG_HOME", m_config);
    }
    QString dados(const QString &p) const { return dir.filePath(QStringLiteral("dados/") + p); }
    QString config(const QString &p) const { return dir.filePath(QStringLiteral("config/") + p); }
    QTemporaryDir dir;

private:
    static void restaura(const char *nome, const QByteArray &valor)
    {
        // An unset variable comes back from qgetenv as a null array, so it is unset again instead
        // of being set to an empty value.
        if (valor.isNull())
            qunsetenv(nome);
        else
            qputenv(nome, valor);
    }
    QByteArray m_dados, m_config;
};

// Registering writes a MIME package, a desktop entry and the default association under the user's
// folders, then runs the cache tools.
TEST_F(UtilSistemaTest, RegistersAFileTypeWithTheDesktopOfTheUser)
{
    PastasUsuario pastas;
    // An association the user already has stays.
    QDir().mkpath(pastas.config(QString()));
    {
        // The user's list already has a default and an added association; both must survive
        // unchanged.
        QFile f(pastas.config(QStringLiteral("mimeapps.list")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Default Applications]\ntext/plain=editor.desktop\n[Added Associations]\nimage/png=viewer.desktop\n");
    }
    // Both cache tools exist, so both are expected to run.
    programas << QStringLiteral("update-mime-database") << QStringLiteral("update-desktop-database");

    // The description holds XML special characters and the executable path holds a space, a quote
    // and a dollar sign, which exercise the escaping. The leading dot of ".slv" is dropped: the
    // files are named arquivoslv and the glob is *.slv.
    ASSERT_TRUE(util.Registrar_Extensao(QStringLiteral(".slv"), QStringLiteral("Modelo <Salvora> & cia"),
                                        QStringLiteral("Salvora"), QStringLiteral("/opt/sal vora/bin/sal\"vora$")));

    const QString xml = le(pastas.dados(QStringLiteral("mime/packages/arquivoslv.xml")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<mime-type type=\"application/x-arquivoslv\">"))) << qPrintable(xml);
    // The angle brackets and ampersand come out as XML entities.
    EXPECT_TRUE(xml.contains(QStringLiteral("<comment>Modelo &lt;Salvora&gt; &amp; cia</comment>"))) << qPrintable(xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("<glob pattern=\"*.slv\"/>")));

    const QString desktop = le(pastas.dados(QStringLiteral("applications/arquivoslv.desktop")));
    const QStringList linhas = desktop.split(QLatin1Char('\n'));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Name=Abrir com Salvora"))) << qPrintable(desktop);
    // The executable stays one argument whatever characters its path has.
    EXPECT_TRUE(linhas.contains(QStringLiteral("Exec=\"/opt/sal vora/bin/sal\\\\\"vora\\\\$\" %f"))) << qPrintable(desktop);
    EXPECT_TRUE(linhas.contains(QStringLiteral("MimeType=application/x-arquivoslv;")));

    const QString lista = le(pastas.config(QStringLiteral("mimeapps.list")));
    // The new default goes at the end of the [Default Applications] section, before [Added
    // Associations], and every other line stays as it was.
    EXPECT_EQ(lista, QStringLiteral("[Default Applications]\ntext/plain=editor.desktop\n"
                                    "application/x-arquivoslv=arquivoslv.desktop\n"
                                    "[Added Associations]\nimage/png=viewer.desktop\n"));

    // The desktop is told, each cache rebuilt in the user's folder.
    ASSERT_EQ(comandos.size(), 2);
    // Each tool is given the folder of the user's data that it rebuilds, not a system folder.
    EXPECT_EQ(comandos[0].programa, QStringLiteral("/usr/bin/update-mime-database"));
    EXPECT_EQ(comandos[0].argumentos, QStringList{pastas.dados(QStringLiteral("mime"))});
    EXPECT_EQ(comandos[1].programa, QStringLiteral("/usr/bin/update-desktop-database"));
    EXPECT_EQ(comandos[1].argumentos, QStringList{pastas.dados(QStringLiteral("applications"))});

    // Registered again: the entry is replaced, not doubled.
    ASSERT_TRUE(util.Registrar_Extensao(QStringLiteral("slv"), QStringLiteral("Modelo"), QStringLiteral("Salvora"),
                                        QStringLiteral("/usr/bin/salvora")));
    // The second registration, written without the dot, replaces the association: it appears
    // exactly once, and no message is shown at any point.
    EXPECT_EQ(le(pastas.config(QStringLiteral("mimeapps.list"))).count(QStringLiteral("application/x-arquivoslv=")), 1);
    EXPECT_TRUE(responder.texts().isEmpty()) << qPrintable(responder.texts().join(QLatin1Char('|')));
}

TEST_F(UtilSistemaTest, AnExtensionThatIsNotAPlainNameWritesNothing)
{
    PastasUsuario pastas;
    // A path that climbs folders, a name with a space, an empty name and a name with a newline
    // that would start a new section in the desktop entry are each refused with one message.
    for (const char *ext : {"../../x", "a b", "", "slv\n[Desktop Entry]"}) {
        SCOPED_TRACE(ext);
        responder.clear();
        EXPECT_FALSE(util.Registrar_Extensao(QString::fromLatin1(ext), QStringLiteral("d"), QStringLiteral("p"),
                                             QStringLiteral("/bin/p")));
        ASSERT_EQ(responder.texts().size(), 1);
        EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Extensão inválida")));
    }
    // Nothing is written: the data folder is never created and no command runs.
    EXPECT_FALSE(QDir(pastas.dados(QString())).exists());
    EXPECT_TRUE(comandos.isEmpty());
}

TEST_F(UtilSistemaTest, BarcodePicturesAreWrittenAndTheFirstIsCropped)
{
    QTemporaryDir pasta;
    // Both pictures are written in Pasta_Programa.
    util.Pasta_Programa = pasta.path();
    for (bool comTexto : {false, true}) {
        SCOPED_TRACE(comTexto);
        // The returned path is the cropped picture, cod_barra_temp.bmp; the uncropped one stays
        // beside it as cod_barra_temp2.bmp.
        const QString arquivo = util.Criar_Imagem_Codigo_Barras(QStringLiteral("SALVORA-12345"), BARCODE_CODE128, comTexto);
        ASSERT_EQ(arquivo, QDir(pasta.path()).filePath(QStringLiteral("cod_barra_temp.bmp")));
        QImage cortada(arquivo), inteira(QDir(pasta.path()).filePath(QStringLiteral("cod_barra_temp2.bmp")));
        ASSERT_FALSE(cortada.isNull());
        ASSERT_FALSE(inteira.isNull());
        // The crop takes 12 pixels off the width and keeps the height.
        EXPECT_EQ(cortada.width(), inteira.width() - 12);
        EXPECT_EQ(cortada.height(), inteira.height());
        // Bars: dark and white columns along the middle line.
        int escuros = 0;
        // Dark pixels are counted along one row a quarter of the way down: more than 20 and fewer
        // than the width means both dark and light columns are present.
        for (int x = 0; x < cortada.width(); ++x)
            escuros += qGray(cortada.pixel(x, cortada.height() / 4)) < 128;
        EXPECT_GT(escuros, 20);
        EXPECT_LT(escuros, cortada.width());
        // The white side margins lie outside the crop: the uncropped picture
        // begins white.
        EXPECT_GT(qGray(inteira.pixel(0, inteira.height() / 4)), 128);
    }
    // The caption makes the picture taller.
    util.Criar_Imagem_Codigo_Barras(QStringLiteral("SALVORA-12345"), BARCODE_CODE128, false);
    // The height without the caption, compared with the captioned picture just after.
    const int semTexto = QImage(QDir(pasta.path()).filePath(QStringLiteral("cod_barra_temp.bmp"))).height();
    util.Criar_Imagem_Codigo_Barras(QStringLiteral("SALVORA-12345"), BARCODE_CODE128, true);
    EXPECT_GT(QImage(QDir(pasta.path()).filePath(QStringLiteral("cod_barra_temp.bmp"))).height(), semTexto);
    EXPECT_TRUE(responder.texts().isEmpty());

    // A text the type cannot carry (EAN-13 takes digits only) is an error, not a picture.
    QFile::remove(QDir(pasta.path()).filePath(QStringLiteral("cod_barra_temp.bmp")));
    // The letters cannot be drawn as EAN-13: the result is an empty path, no picture file and one
    // message naming the text.
    EXPECT_EQ(util.Criar_Imagem_Codigo_Barras(QStringLiteral("ABC"), BARCODE_EANX, true), QString());
    EXPECT_FALSE(QFile::exists(QDir(pasta.path()).filePath(QStringLiteral("cod_barra_temp.bmp"))));
    ASSERT_EQ(responder.texts().size(), 1);
    EXPECT_TRUE(responder.last().startsWith(QStringLiteral("Não foi possível gerar o código de barras de \"ABC\".")));
}

TEST_F(UtilSistemaTest, TheClockIsSetWhereTheUserMayAndRefusedClearly)
{
    // Tomorrow's date makes the day differ from today's. The expected value drops the seconds, 52
    // becoming 00, so the clock is set to the minute.
    const QDateTime amanha(QDate::currentDate().addDays(1), QTime(14, 37, 52));
    const QString valor = amanha.toString(QStringLiteral("yyyy-MM-dd 14:37:00"));
    const QString recusa = QStringLiteral("Este usuário não tem permissão para acertar o relógio do computador.");
    const QString negado = QStringLiteral("O relógio do computador não foi acertado: o sistema recusou o pedido (timedatectl).");
    struct Caso
    {
        const char *nome;
        bool administrador;
        QStringList programas;
        int saida;
        QString programa;      // "" : nothing runs
        QStringList argumentos;
        bool resultado;
        QString mensagem;
    };
    // Traced per case: an administrator with date runs date --set; a user with timedatectl asks it
    // without a password prompt; exit code 1 from it gives false and the refusal text; and a user
    // without timedatectl runs nothing and is told why.
    const QList<Caso> casos{
        {"administrator sets it directly", true, {QStringLiteral("date"), QStringLiteral("timedatectl")}, 0,
         QStringLiteral("/usr/bin/date"), {QStringLiteral("--set=") + valor}, true, QString()},
        {"a user asks the system's policy", false, {QStringLiteral("date"), QStringLiteral("timedatectl")}, 0,
         QStringLiteral("/usr/bin/timedatectl"), {QStringLiteral("--no-ask-password"), QStringLiteral("set-time"), valor},
         true, QString()},
        {"the policy refuses", false, {QStringLiteral("date"), QStringLiteral("timedatectl")}, 1,
         QStringLiteral("/usr/bin/timedatectl"), {QStringLiteral("--no-ask-password"), QStringLiteral("set-time"), valor},
         false, negado},
        {"no way for a user", false, {QStringLiteral("date")}, 0, QString(), {}, false, recusa},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        comandos.clear();
        responder.clear();
        administrador = c.administrador;
        programas = c.programas;
        saida = c.saida;
        // Each command that runs must have been waited for, so its exit code decides the result.
        EXPECT_EQ(util.Setar_Horario_Windows(amanha), c.resultado);
        if (c.programa.isEmpty()) {
            EXPECT_TRUE(comandos.isEmpty());
        } else {
            ASSERT_EQ(comandos.size(), 1);
            EXPECT_EQ(comandos[0].programa, c.programa);
            EXPECT_EQ(comandos[0].argumentos, c.argumentos);
            EXPECT_TRUE(comandos[0].aguardou);
        }
        EXPECT_EQ(responder.texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    }
    // Today's day of the month: the clock is left alone.
    comandos.clear();
    // Even for an administrator with date available, a time on today's date runs no command and
    // returns true.
    administrador = true;
    programas = {QStringLiteral("date")};
    EXPECT_TRUE(util.Setar_Horario_Windows(QDateTime(QDate::currentDate(), QTime(3, 0))));
    EXPECT_TRUE(comandos.isEmpty());
}

TEST_F(UtilSistemaTest, ThePortIsOpenedThroughTheFirewallToolTheMachineHas)
{
    const QString nenhum = QStringLiteral("Nenhum firewall (ufw, firewall-cmd ou nft) foi encontrado neste computador: "
                                          "a porta 3050 não foi aberta.");
    struct Caso
    {
        const char *nome;
        QStringList programas;
        int saida;
        QList<QStringList> esperados;  // program, then its arguments
        bool resultado;
        QString mensagem;
    };
    // Tools are tried as ufw, then firewall-cmd, then nft, whatever order the machine lists them
    // in. firewall-cmd takes a permanent rule and then a reload; when the rule is refused the
    // reload never runs and the message names the tool.
    const QList<Caso> casos{
        {"ufw first", {QStringLiteral("nft"), QStringLiteral("ufw")}, 0,
         {{QStringLiteral("/usr/bin/ufw"), QStringLiteral("allow"), QStringLiteral("3050/tcp"), QStringLiteral("comment"),
           QStringLiteral("firebird")}},
         true, QString()},
        {"firewalld: permanent rule, then reload", {QStringLiteral("firewall-cmd"), QStringLiteral("nft")}, 0,
         {{QStringLiteral("/usr/bin/firewall-cmd"), QStringLiteral("--permanent"), QStringLiteral("--add-port=3050/tcp")},
          {QStringLiteral("/usr/bin/firewall-cmd"), QStringLiteral("--reload")}},
         true, QString()},
        {"nftables", {QStringLiteral("nft")}, 0,
         {{QStringLiteral("/usr/bin/nft"), QStringLiteral("add"), QStringLiteral("rule"), QStringLiteral("inet"),
           QStringLiteral("filter"), QStringLiteral("input"), QStringLiteral("tcp"), QStringLiteral("dport"),
           QStringLiteral("3050"), QStringLiteral("accept"), QStringLiteral("comment"), QStringLiteral("\"firebird\"")}},
         true, QString()},
        {"the tool refuses: nothing more runs", {QStringLiteral("firewall-cmd")}, 1,
         {{QStringLiteral("/usr/bin/firewall-cmd"), QStringLiteral("--permanent"), QStringLiteral("--add-port=3050/tcp")}},
         false,
         QStringLiteral("O firewall (firewall-cmd) recusou abrir a porta 3050: é preciso ser administrador do sistema.")},
        {"no firewall at all", {}, 0, {}, false, nenhum},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        comandos.clear();
        responder.clear();
        programas = c.programas;
        saida = c.saida;
        EXPECT_EQ(util.AddFirewall3050(), c.resultado);
        QList<QStringList> feitos;
        // Each recorded command is flattened to its program followed by its arguments, the same
        // shape as the expected lists.
        for (const Comando &k : comandos)
            feitos.append(QStringList{k.programa} + k.argumentos);
        EXPECT_EQ(feitos, c.esperados);
        EXPECT_EQ(responder.texts(), c.mensagem.isEmpty() ? QStringList() : QStringList{c.mensagem});
    }
}

TEST_F(UtilSistemaTest, MailGoesToTheDesktopMailProgramWithItsAttachment)
{
    QTemporaryDir pasta;
    const QString anexo = QDir(pasta.path()).filePath(QStringLiteral("laudo.pdf"));
    {
        QFile f(anexo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    programas << QStringLiteral("xdg-email");
    // The address is trimmed and passed last; --utf8 comes first and the attachment follows
    // --attach.
    EXPECT_TRUE(util.enviarEmailViaOutlook(QStringLiteral("Laudo"), QStringLiteral("Segue o laudo."),
                                           QStringLiteral("Ana"), QStringLiteral(" ana@example.org "), anexo));
    ASSERT_EQ(comandos.size(), 1);
    EXPECT_EQ(comandos[0].programa, QStringLiteral("/usr/bin/xdg-email"));
    EXPECT_EQ(comandos[0].argumentos,
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Laudo"),
                           QStringLiteral("--body"), QStringLiteral("Segue o laudo."), QStringLiteral("--attach"), anexo,
                           QStringLiteral("ana@example.org")}));
    // The mail program may stay open: it is not waited for.
    EXPECT_FALSE(comandos[0].aguardou);
    EXPECT_TRUE(responder.texts().isEmpty());

    // No address, no attachment: neither is passed.
    comandos.clear();
    // With no address and no attachment, the arguments stop after the body.
    EXPECT_TRUE(util.enviarEmailViaOutlook(QStringLiteral("A"), QStringLiteral("B"), QString(), QString(), QString()));
    ASSERT_EQ(comandos.size(), 1);
    EXPECT_EQ(comandos[0].argumentos, (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                                                   QStringLiteral("A"), QStringLiteral("--body"), QStringLiteral("B")}));

    struct Falha { const char *nome; QStringList programas; bool naoInicia; QString anexo; QString mensagem; };
    // No mail program and a program that cannot start both show code -1; a missing attachment is
    // reported with a code of its own.
    const QList<Falha> falhas{
        {"no mail program", {}, false, anexo, QStringLiteral("Erro ao enviar e-mail (-1).")},
        {"it cannot start", {QStringLiteral("xdg-email")}, true, anexo, QStringLiteral("Erro ao enviar e-mail (-1).")},
        {"the attachment is missing", {QStringLiteral("xdg-email")}, false, anexo + QStringLiteral(".nada"),
         QStringLiteral("Erro ao enviar e-mail (11).")},
    };
    for (const Falha &f : falhas) {
        SCOPED_TRACE(f.nome);
        responder.clear();
        programas = f.programas;
        naoInicia = f.naoInicia;
        // Every failure returns false and shows exactly one message.
        EXPECT_FALSE(util.enviarEmailViaOutlook(QStringLiteral("A"), QStringLiteral("B"), QString(),
                                                QStringLiteral("a@b.c"), f.anexo));
        EXPECT_EQ(responder.texts(), QStringList{f.mensagem});
    }
}

TEST_F(UtilSistemaTest, ASecondCopyRaisesTheFirstWindowAndIsToldToEnd)
{
    QTemporaryDir pasta;
    // The database path is part of the instance name, so one copy may run per database.
    const QString banco = QDir(pasta.path()).filePath(QStringLiteral("base.fdb"));
    const QString titulo = QStringLiteral("Salvora teste %1").arg(QCoreApplication::applicationPid());
    QWidget primeira;
    primeira.setWindowTitle(QStringLiteral("Salvora 2019"));
    primeira.show();
    // The first window is minimised so that raising it can be observed later.
    primeira.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(primeira.isMinimized());

    // Nothing runs yet, so the first copy gets false and carries on; its window is the one later
    // copies ask to raise.
    EXPECT_FALSE(util.Verifica_Sistema_Rodando(titulo, &primeira, true, banco));
    // The first copy's caption and the application's name are back.
    EXPECT_EQ(primeira.windowTitle(), QStringLiteral("Salvora 2019"));

    // Another database is another practice: no copy of it runs yet.
    TFUtil outroBanco;
    // Nome_Instancia is built from the title and the database, so a different database gives a
    // different name.
    EXPECT_NE(TFUtil::Nome_Instancia(titulo, banco), TFUtil::Nome_Instancia(titulo, banco + QStringLiteral("2")));
    // The copy on the other database also gets false and does not touch the first window.
    EXPECT_FALSE(outroBanco.Verifica_Sistema_Rodando(titulo, nullptr, true, banco + QStringLiteral("2")));
    EXPECT_TRUE(primeira.isMinimized());

    TFUtil segunda;
    QWidget janelaSegunda;
    janelaSegunda.setWindowTitle(QStringLiteral("segunda"));
    // Same title and same database: the second copy gets true and the message, and its own
    // window's caption is not changed.
    EXPECT_TRUE(segunda.Verifica_Sistema_Rodando(titulo, &janelaSegunda, true, banco));
    EXPECT_EQ(janelaSegunda.windowTitle(), QStringLiteral("segunda"));
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Este sistema já está aberto.")});

    // The first copy answers from its event loop.
    QElapsedTimer t;
    t.start();
    // The first copy raises its window from its event loop, so events are processed for up to five
    // seconds while waiting.
    while (primeira.isMinimized() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(primeira.isMinimized());
    EXPECT_TRUE(primeira.isVisible());

    // Without the message flag, nothing is shown.
    responder.clear();
    TFUtil terceira;
    // A later copy still gets true with the flag off, but no text is shown.
    EXPECT_TRUE(terceira.Verifica_Sistema_Rodando(titulo, nullptr, false, banco));
    EXPECT_TRUE(responder.texts().isEmpty());
}

TEST(UtilGrafico, TheLeftAxisSpansTheSeriesWithItsMargins)
{
    // Each case gives the upper and lower margin and the left axis minimum and maximum expected.
    struct Caso { const char *nome; double superior, inferior, minimo, maximo; };
    // Values 3.7, -2.5 and 10.2 in a line and 4 in a bar: the smallest, cut
    // to its whole part, is -2.
    const Caso casos[] = {
        {"margins", 5, 1, -3, 15.2},
        {"no margins", 0, 0, -2, 10.2},
        {"from zero", 2, -12345, 0, 12.2},
    };
    // Traced: margins of 5 and 1 move -2 down to -3 and 10.2 up to 15.2; zero margins keep -2 and
    // 10.2; and a lower margin of -12345 makes the axis start at 0, while 2 gives 12.2 at the top.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QChart grafico;
        auto *linha = new QLineSeries;
        linha->append(0, 3.7);
        linha->append(1, -2.5);
        linha->append(2, 10.2);
        auto *barras = new QBarSeries;
        auto *conjunto = new QBarSet(QStringLiteral("b"));
        *conjunto << 4;
        barras->append(conjunto);
        grafico.addSeries(linha);
        grafico.addSeries(barras);
        auto *esquerdo = new QValueAxis, *direito = new QValueAxis;
        grafico.addAxis(esquerdo, Qt::AlignLeft);
        grafico.addAxis(direito, Qt::AlignRight);
        // The right axis gets its own range so that any change to it would show.
        direito->setRange(100, 200);
        // The bar's 4 lies between the line's values, so the extremes come from the line series
        // alone.
        TFUtil::Set_Range_Grafico(&grafico, c.superior, c.inferior);
        EXPECT_DOUBLE_EQ(esquerdo->min(), c.minimo);
        EXPECT_DOUBLE_EQ(esquerdo->max(), c.maximo);
        // Only the left axis moves.
        EXPECT_DOUBLE_EQ(direito->min(), 100);
        EXPECT_DOUBLE_EQ(direito->max(), 200);
    }
}

// A child form with one data grid of three columns.
QWidget *formularioComGrid(const QString &titulo)
{
    // The caller owns the returned form. Its title and the grid's object name make up the layout
    // file's name, so "Pacientes" is saved as "Pacientes_grid.ini".
    auto *w = new QWidget;
    w->setWindowTitle(titulo);
    auto *grid = new ui::DataGrid(w);
    grid->setObjectName(QStringLiteral("grid"));
    auto *modelo = new QStandardItemModel(1, 3, grid);
    modelo->setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    grid->setModel(modelo);
    return w;
}

TEST(UtilMdi, AChildReplacesTheCurrentOneAndKeepsItsGridLayout)
{
    QTemporaryDir pasta;
    // The trailing slash matters: the folder text is used as a prefix for the layout file names.
    const QString arquivos = pasta.path() + QLatin1Char('/');
    QMainWindow principal;
    auto *area = new QMdiArea;
    principal.setCentralWidget(area);
    auto *titulo = new QLabel(&principal);
    auto *botao = new QPushButton(&principal);
    principal.show();
    TFUtil util;

    QWidget *form = nullptr;
    // Cria_MDI_Form builds the form through the factory and stores it in form. It puts the title
    // in the label, enables the button and shows the form in a maximised, frameless sub-window.
    QPointer<QWidget> primeiro =
        util.Cria_MDI_Form([] { return formularioComGrid(QStringLiteral("Pacientes")); }, form, &principal, botao,
                           titulo, arquivos);
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(form, primeiro.data());
    EXPECT_EQ(titulo->text(), QStringLiteral("Pacientes"));
    EXPECT_TRUE(botao->isEnabled());
    ASSERT_EQ(area->subWindowList().size(), 1);
    QMdiSubWindow *janela = area->subWindowList().first();
    EXPECT_TRUE(janela->isMaximized());
    EXPECT_TRUE(janela->windowFlags() & Qt::FramelessWindowHint);
    // Column 1 is widened to 177 so the saved layout can be recognised later.
    primeiro->findChild<ui::DataGrid *>()->horizontalHeader()->resizeSection(1, 177);

    // The next child takes its place; the first one's layout is saved.
    QWidget *segundo = util.Cria_MDI_Form([] { return formularioComGrid(QStringLiteral("Agenda")); }, form, &principal,
                                          botao, titulo, arquivos);
    // The replaced form is deleted later, not at once, so deferred deletions are run before
    // checking that the guarded pointer is now null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(primeiro);
    ASSERT_EQ(area->subWindowList().size(), 1);
    EXPECT_EQ(area->subWindowList().first()->widget(), segundo);
    EXPECT_EQ(titulo->text(), QStringLiteral("Agenda"));
    // The first form's layout was saved under its title and the grid name when it was replaced.
    EXPECT_TRUE(QFile::exists(arquivos + QStringLiteral("Pacientes_grid.ini")));

    // The first form again: its layout comes back.
    QWidget *terceiro = util.Cria_MDI_Form([] { return formularioComGrid(QStringLiteral("Pacientes")); }, form,
                                           &principal, botao, titulo, arquivos);
    // A form with the same title reads that file back, so column 1 has its 177 pixels again.
    EXPECT_EQ(terceiro->findChild<ui::DataGrid *>()->horizontalHeader()->sectionSize(1), 177);

    // Not re-entrant: a call from inside the factory does nothing.
    QWidget *dentro = reinterpret_cast<QWidget *>(1);
    bool desabilitado = false;
    util.Cria_MDI_Form(
        [&] {
            // While the factory runs the button is disabled; it is enabled again after the outer
            // call.
            desabilitado = !botao->isEnabled();
            QWidget *f = nullptr;
            dentro = util.Cria_MDI_Form([] { return new QWidget; }, f, &principal, botao, titulo, arquivos);
            return formularioComGrid(QStringLiteral("Exames"));
        },
        form, &principal, botao, titulo, arquivos);
    EXPECT_EQ(dentro, nullptr);
    EXPECT_TRUE(desabilitado);
    EXPECT_TRUE(botao->isEnabled());
    // Only the outer call added a form: one sub-window remains.
    EXPECT_EQ(area->subWindowList().size(), 1);
}

} // namespace
