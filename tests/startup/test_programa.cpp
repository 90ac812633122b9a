// The built program itself, started as a practice starts it, up to its
// log-in dialog: what its start leaves in the process.
#include "platform/db/database.h"
#include "tests/support/testenv.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readProc(qint64 pid, const char *file)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProgramaReal, ReachesTheLogInWithoutImagePluginsOrTheCamera)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pasta = dir.filePath(QStringLiteral("programa"));
    const QString dados = dir.filePath(QStringLiteral("dados"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    ASSERT_TRUE(QDir().mkpath(dados + QStringLiteral("/fluxograma")));
    const QString banco = testenv::freshDatabase(dados);
    {
        db::Database d;
        d.setDatabaseName(banco);
        d.setUserName(testenv::kUser);
        d.setPassword(testenv::kPassword);
        d.open();
        d.executeImmediate(QStringLiteral(
            "insert into usuarios (nome, descricao, administrador) values ('DR TESTE', 'M', 'S')"));
        d.close();
    }
    const QString programa = pasta + QStringLiteral("/salvora");
    ASSERT_TRUE(QFile::copy(QStringLiteral(SALVORA_PROGRAM), programa));
    QFile config(pasta + QStringLiteral("/config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Text));
    config.write((banco + QLatin1Char('\n') + dados + QStringLiteral("/fluxograma/\n") + dados + QStringLiteral("/\n")).toUtf8());
    config.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("salvora.startup.info=true"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, {});
    ASSERT_TRUE(p.waitForStarted(30000));
    QByteArray saida;
    QElapsedTimer t;
    t.start();
    while (!saida.contains("log-in dialog shown") && t.elapsed() < 120000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        saida += p.readAll();
    }
    ASSERT_TRUE(saida.contains("log-in dialog shown")) << saida.constData();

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
