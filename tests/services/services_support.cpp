/*
 * Helpers for tests that start an external server: they pick a free loopback TCP port, poll until
 * something accepts connections on it, write an owner-executable script, and run a program as a
 * child process. ServerProcess starts the program in its constructor, merges stdout and stderr,
 * and output() adds whatever has arrived to a buffer kept between calls. The destructor stops a
 * still-running child, asking first and then killing it.
 */
#include "services_support.h"
#include "tests/support/testenv.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace services_test {

QString sourceRoot() { return testenv::sourceRoot(); }

namespace {
// Each attempt uses a new socket that is closed afterwards; a successful connect means something
// is listening.
bool connectTo(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}
} // namespace

int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Port 0 lets the kernel choose an unused port, and getsockname reads back which one it chose.
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    const int port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool waitForPort(int port, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Polls every 50 ms until a connection succeeds or the timeout elapses.
    while (t.elapsed() < timeoutMs) {
        if (connectTo(port))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void writeScript(const QString &path, const QString &body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(body.toUtf8());
    f.close();
    // Owner-only read, write and execute, so the script can be run.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ServerProcess::ServerProcess(const QString &program, const QStringList &arguments, const QString &folder)
{
    m_process.setProgram(program);
    m_process.setArguments(arguments);
    if (!folder.isEmpty())
        m_process.setWorkingDirectory(folder);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    // m_started stays false if the process has not started within 10 seconds.
    m_started = m_process.waitForStarted(10000);
}

ServerProcess::~ServerProcess()
{
    // Ask the process to terminate, and kill it only if it has not exited within 3 seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QByteArray ServerProcess::output()
{
    // Waits up to 100 ms for new data, then adds it to the buffer, so each call returns everything
    // received so far.
    m_process.waitForReadyRead(100);
    m_output += m_process.readAll();
    return m_output;
}

} // namespace services_test
