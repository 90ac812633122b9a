#pragma once
// Helpers shared by the tests of the reminder e-mail, backup, restore and updater.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace services_test {

// The source tree's folder (for the shipped mailer script).
QString sourceRoot();
// A TCP port on 127.0.0.1 that nobody listens on right now.
int freePort();
// Waits until something accepts connections on 127.0.0.1:port.
bool waitForPort(int port, int timeoutMs);
// Writes an executable shell script.
void writeScript(const QString &path, const QString &body);

// A server process of the test, ended (by its own id) when the object goes.
class ServerProcess
{
public:
    ServerProcess(const QString &program, const QStringList &arguments, const QString &folder = QString());
    ~ServerProcess();
    bool started() const { return m_started; }
    QByteArray output();  // what it printed so far
private:
    QProcess m_process;
    bool m_started = false;
    QByteArray m_output;
};

} // namespace services_test
