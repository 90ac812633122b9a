// An outside program run and waited for: it goes with every process it
// started when the program is told to end while it waits, as it does at its
// time limit.
#include "platform/os/process.h"
#include "platform/os/shutdownsignals.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs on: neither gone nor a zombie that no one has reaped yet.
bool runs(const QByteArray &pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    const int end = stat.lastIndexOf(')');
    return end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z' && stat.at(end + 2) != 'X';
}

TEST(RunProgram, TermOrInterruptWhileWaitingEndsTheProgramWithWhatItStarted)
{
    for (int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pid = dir.filePath(QStringLiteral("filho.pid"));
        const QString feito = dir.filePath(QStringLiteral("feito"));
        // A program that starts one of its own, which would act two seconds later.
        const QString script = QStringLiteral("(echo $BASHPID > \"%1\"; sleep 2; echo feito > \"%2\") &\nsleep 30\n")
                                   .arg(pid, feito);
        QList<int> recebidos;
        os::ShutdownSignals sinais([&](int s) { recebidos << s; });
        std::thread pede([sinal, &pid] {
            for (int i = 0; i < 200 && !QFile::exists(pid); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            ::kill(::getpid(), sinal);
        });
        const os::RunResult r =
            os::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}, dir.path(), 60000);
        pede.join();
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.interrupted) << r.error.toStdString();
        EXPECT_FALSE(r.timedOut);
        EXPECT_FALSE(r.finished);

        const QByteArray filho = readAll(pid).trimmed();
        ASSERT_FALSE(filho.isEmpty());
        for (int i = 0; i < 20 && runs(filho); ++i)
            QThread::msleep(50);
        EXPECT_FALSE(runs(filho)) << "the program's own process still runs";
        // Past the moment it would have acted.
        QThread::msleep(2500);
        EXPECT_FALSE(QFile::exists(feito));
        if (runs(filho))
            ::kill(filho.toInt(), SIGKILL);

        // The request itself still reaches this program's handler.
        for (int i = 0; i < 50 && recebidos.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(recebidos, QList<int>{sinal});
    }
}

// A program that ends at once and leaves a process of its own to act later
// (a mailer handing the message to a sender in the background): the run is
// over when the call returns, and what it left goes with it. The exit status
// is given as it was.
TEST(RunProgram, WhatAProgramLeavesRunningWhenItEndsIsEndedWithIt)
{
    struct Case { const char *name; int exitCode; };
    const Case cases[] = {{"ends with success", 0}, {"ends with an error", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pid = dir.filePath(QStringLiteral("filho.pid"));
        const QString feito = dir.filePath(QStringLiteral("feito"));
        const QString script = QStringLiteral("(echo $BASHPID > \"%1.tmp\"; mv \"%1.tmp\" \"%1\"; sleep 2; "
                                              "echo feito > \"%2\") &\n"
                                              "while [ ! -e \"%1\" ]; do sleep 0.01; done\n"
                                              "exit %3\n")
                                   .arg(pid, feito)
                                   .arg(c.exitCode);
        const os::RunResult r =
            os::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}, dir.path(), 60000);
        EXPECT_TRUE(r.started);
        EXPECT_TRUE(r.finished) << r.error.toStdString();
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode);

        const QByteArray filho = readAll(pid).trimmed();
        ASSERT_FALSE(filho.isEmpty());
        for (int i = 0; i < 20 && runs(filho); ++i)
            QThread::msleep(50);
        EXPECT_FALSE(runs(filho)) << "the program's own process still runs";
        // Past the moment it would have acted.
        QThread::msleep(2500);
        EXPECT_FALSE(QFile::exists(feito));
        if (runs(filho))
            ::kill(filho.toInt(), SIGKILL);
    }
}

} // namespace
