#include "platform/os/process.h"
#include "platform/os/shutdownsignals.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace os {

RunResult runProgram(const QString &program, const QStringList &arguments, const QString &workingFolder,
                     int timeoutMs, const QByteArray &input)
{
    RunResult result;
    // A request to end this program from here on ends the wait.
    const int endRequests = ShutdownSignals::receivedCount();
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so that whatever it starts can be ended with it
    // (and a Ctrl+C meant for this program reaches it only through us).
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(qMax(1000, qMin(timeoutMs, 30000)))) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    // Let the window repaint once before blocking on the program.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    const qint64 group = process.processId();
    QElapsedTimer waited;
    waited.start();
    bool finished = false;
    // In slices, to notice a request to end this program meanwhile.
    while (!(finished = process.waitForFinished(int(qBound(qint64(1), timeoutMs - waited.elapsed(), qint64(100))))) &&
           process.state() != QProcess::NotRunning && waited.elapsed() < timeoutMs) {
        if (ShutdownSignals::receivedCount() != endRequests) {
            result.interrupted = true;
            break;
        }
    }
    // Whatever it started goes with it, however it ended: a program that
    // exits at once and leaves a child to do its work (a mailer's own sender,
    // say) must not act after the caller has taken its exit as the outcome.
    // The group outlives its first process while any member is left, and its
    // number is not given to another process meanwhile.
    const auto endGroup = [group] {
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
    };
    if (!finished) {
        const bool running = process.state() != QProcess::NotRunning;
        result.timedOut = running && !result.interrupted;
        result.error =
            result.interrupted ? QStringLiteral("interrupted: this program is ending") : process.errorString();
        endGroup();
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    endGroup();
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    if (!result.finished)
        result.error = process.errorString();
    return result;
}

bool startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

QString hostName()
{
    return QSysInfo::machineHostName();
}

} // namespace os
