#include "platform/os/process.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

namespace os {

RunResult runProgram(const QString &program, const QStringList &arguments, const QString &workingFolder,
                     int timeoutMs, const QByteArray &input)
{
    RunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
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
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = process.state() != QProcess::NotRunning;
        result.error = process.errorString();
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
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
