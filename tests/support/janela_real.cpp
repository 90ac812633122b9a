/*
 * Runs the current test executable again against a private Xvfb server on the xcb platform,
 * limited by a gtest filter, and gathers its exit code and merged output into a RealWindowRun.
 * Each missing prerequisite (no Xvfb, no xcb plugin, a server that won't start or names no
 * display) returns early with only `skipped` set, so callers check that first. The child learns
 * its platform through SALVORA_TEST_QPA, which the test main reads. The server is stopped once the
 * child has finished or been killed.
 */
#include "tests/support/janela_real.h"
#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace testenv {

RealWindowRun runOnRealWindowSystem(const QString &filter)
{
    RealWindowRun run;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        run.skipped = QStringLiteral("no Xvfb on this computer (tools/packages.txt installs it)");
        return run;
    }
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so"))) {
        run.skipped = QStringLiteral("Qt's xcb platform is not installed");
        return run;
    }
    // A server of its own, on a free display it names itself.
    QProcess servidor;
    // -displayfd 1 makes Xvfb choose a free display and write its number on standard output, which
    // is why standard output is read below; -nolisten tcp keeps it local.
    servidor.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1000x680x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    if (!servidor.waitForStarted()) {
        run.skipped = QStringLiteral("Xvfb did not start");
        return run;
    }
    QByteArray tela;
    // Reads until a newline arrives, since the number may come in pieces; each wait gives up after
    // 30 s without data. For example "7\n" becomes DISPLAY ":7".
    while (!tela.contains('\n') && servidor.waitForReadyRead(30000))
        tela += servidor.readAllStandardOutput();
    // Killing before reading standard error collects all of Xvfb's complaint for the skip text.
    if (tela.trimmed().isEmpty()) {
        servidor.kill();
        servidor.waitForFinished();
        run.skipped = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(servidor.readAllStandardError());
        return run;
    }
    QProcess copia;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SALVORA_TEST_QPA"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(tela.trimmed()));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The session bus library the xcb platform loads keeps a block until the
    // process ends; leaks are the offscreen runs' to find.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Appends to any existing options: "halt_on_error=1" becomes "halt_on_error=1:detect_leaks=0",
    // and an empty value becomes just "detect_leaks=0".
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    copia.setProcessEnvironment(env);
    copia.setProcessChannelMode(QProcess::MergedChannels);
    // Disabled tests are allowed so a DISABLED_ test named by the filter actually runs.
    copia.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
    // Five-minute limit; on timeout the child is killed and `finished` stays false, but its exit
    // code and output are still read.
    run.finished = copia.waitForFinished(300000);
    if (!run.finished) {
        copia.kill();
        copia.waitForFinished();
    }
    run.exitCode = copia.exitCode();
    run.output = QString::fromLocal8Bit(copia.readAll());
    servidor.terminate();
    servidor.waitForFinished();
    return run;
}

} // namespace testenv
