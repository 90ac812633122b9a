// The built program itself, started as a practice starts it, up to its
// log-in dialog: what its start leaves in the process.
#include "platform/db/database.h"
#include "tests/support/testenv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QByteArray readProc(qint64 pid, const char *file)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// A program folder, a data folder and a practice, with or without a user.
struct Pratica
{
    explicit Pratica(bool comUsuario)
    {
        pasta = dir.filePath(QStringLiteral("programa"));
        dados = dir.filePath(QStringLiteral("dados"));
        QDir().mkpath(pasta);
        QDir().mkpath(dados + QStringLiteral("/fluxograma"));
        const QString banco = testenv::freshDatabase(dados);
        if (comUsuario) {
            db::Database d;
            d.setDatabaseName(banco);
            d.setUserName(testenv::kUser);
            d.setPassword(testenv::kPassword);
            d.open();
            d.executeImmediate(QStringLiteral(
                "insert into usuarios (nome, descricao, administrador) values ('DR TESTE', 'M', 'S')"));
            d.close();
        }
        programa = pasta + QStringLiteral("/salvora");
        QFile::copy(QStringLiteral(SALVORA_PROGRAM), programa);
        QFile config(pasta + QStringLiteral("/config.ini"));
        if (config.open(QIODevice::WriteOnly | QIODevice::Text))
            config.write((banco + QLatin1Char('\n') + dados + QStringLiteral("/fluxograma/\n") + dados +
                          QStringLiteral("/\n")).toUtf8());
    }

    void inicia(QProcess &p, const QList<QPair<QString, QString>> &extra = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto &[nome, valor] : extra)
            env.insert(nome, valor);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("salvora.startup.info=true"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, {});
    }

    QTemporaryDir dir;
    QString pasta, dados, programa;
};

// Waits for a line of the program's start-up log; false when it ended first.
bool espera(QProcess &p, const QByteArray &marca, QByteArray *saida)
{
    QElapsedTimer t;
    t.start();
    while (!saida->contains(marca) && t.elapsed() < 120000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        *saida += p.readAll();
    }
    return saida->contains(marca);
}

// The program asked to end: it ends on its own, in order, within 5 s.
void terminaEmOrdem(QProcess &p, int sinal, QByteArray *saida)
{
    ::kill(static_cast<pid_t>(p.processId()), sinal);
    const bool terminou = p.waitForFinished(5000);
    *saida += p.readAll();
    if (!terminou) {
        p.kill();
        p.waitForFinished(30000);
    }
    EXPECT_TRUE(terminou) << "still running 5 s after the signal:\n" << saida->constData();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << saida->constData();
}

} // namespace

TEST(ProgramaReal, ReachesTheLogInWithoutImagePluginsOrTheCamera)
{
    Pratica pratica(true);
    QProcess p;
    pratica.inicia(p);
    ASSERT_TRUE(p.waitForStarted(30000));
    QByteArray saida;
    ASSERT_TRUE(espera(p, "log-in dialog shown", &saida)) << saida.constData();

    // Its pictures are read by the format their names give, and Qt's own by
    // the style: no image-format plugin is asked about any of them.
    const QByteArray mapas = readProc(p.processId(), "maps");
    ASSERT_TRUE(mapas.contains("libQt6Widgets")) << "the process's mappings were not read";
    EXPECT_FALSE(mapas.contains("/imageformats/")) << mapas.constData();
    // The camera plugin, and Qt Multimedia with it, wait for the first capture.
    EXPECT_FALSE(mapas.contains("salvora_camera")) << mapas.constData();
    EXPECT_FALSE(mapas.contains("libQt6Multimedia")) << mapas.constData();

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    saida += p.readAll();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << saida.constData();
}

// SIGTERM (a desktop log-out, `kill`) and SIGINT (Ctrl+C) end the program at
// any moment: at the first-run message, at the log-in, and at moments of the
// start-up before either (the database's attach among them), each within 5 s
// and in order.
TEST(ProgramaReal, TermAndInterruptEndTheProgramAtEveryMomentOfItsStart)
{
    for (int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        // The first-run message of a practice with no user, and the log-in.
        for (const auto &[comUsuario, marca] : {std::pair{false, "first-run message shown"},
                                                std::pair{true, "log-in dialog shown"}}) {
            SCOPED_TRACE(marca);
            Pratica pratica(comUsuario);
            QProcess p;
            pratica.inicia(p);
            ASSERT_TRUE(p.waitForStarted(30000));
            QByteArray saida;
            ASSERT_TRUE(espera(p, marca, &saida)) << saida.constData();
            terminaEmOrdem(p, sinal, &saida);
        }
    }
    // Moments of the start before the log-in, from the program's first line
    // on (the database's attach among them): spread over the time it takes
    // to reach the log-in, the first at once.
    const int momentos[] = {0, 30, 60, 100, 150, 250, 400, 600, 900, 1300};
    Pratica pratica(true);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(momentos[i]);
        QProcess p;
        pratica.inicia(p);
        ASSERT_TRUE(p.waitForStarted(30000));
        QByteArray saida;
        ASSERT_TRUE(espera(p, "program started", &saida)) << saida.constData();
        QThread::msleep(static_cast<unsigned long>(momentos[i]));
        terminaEmOrdem(p, i % 2 ? SIGINT : SIGTERM, &saida);
    }
}

// A signal that comes while the program's libraries are still being set up,
// before its first line runs, ends it in order as one that comes later does:
// also when its parent left SIGINT ignored, as a shell does for a program it
// starts in the background, where such a signal used to be lost and the
// program went on to its log-in.
TEST(ProgramaReal, ASignalWhileItsLibrariesAreSetUpEndsItInOrder)
{
    Pratica pratica(true);
    struct Caso
    {
        const char *nome;
        int sinal;
        bool ignoradoPeloPai;
    };
    const Caso casos[] = {
        {"SIGINT ignored by the parent", SIGINT, true},
        {"SIGINT", SIGINT, false},
        {"SIGTERM", SIGTERM, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QProcess p;
        if (c.ignoradoPeloPai)
            p.setChildProcessModifier([] { ::signal(SIGINT, SIG_IGN); });
        pratica.inicia(p, {{QStringLiteral("LD_PRELOAD"), QStringLiteral(SALVORA_SINAL_NO_CARREGAMENTO)},
                           {QStringLiteral("SALVORA_TESTE_SINAL"), QString::number(c.sinal)},
                           // The sanitizers' runtime, when there is one, comes after the library.
                           {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0")}});
        ASSERT_TRUE(p.waitForStarted(30000));
        QByteArray saida;
        const bool seguiu = espera(p, "log-in dialog shown", &saida);
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(30000);
        }
        saida += p.readAll();
        EXPECT_FALSE(seguiu) << saida.constData();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << saida.constData();
        EXPECT_EQ(p.exitCode(), 0) << saida.constData();
    }
}
