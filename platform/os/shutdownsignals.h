#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace os {

// Turns SIGTERM and SIGINT (a desktop log-out, `kill`, Ctrl+C) into a call on
// the thread that made this object: the handler only writes the signal's
// number into a pipe, and a socket notifier reads it in the message loop.
// One at a time; the previous handlers come back when it is destroyed.
class ShutdownSignals : public QObject
{
    Q_OBJECT
public:
    explicit ShutdownSignals(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    ~ShutdownSignals() override;

    // Takes both signals (again). The database client library installs its
    // own handlers at its first attach: make it do so first (see
    // db::prepareClient), or call this again after the first connection.
    void install();
    // A signal has arrived since the program began (its handler ran), even
    // if no message loop has read it yet.
    static bool received();
    // How many have arrived since the program began: one that comes while
    // something waits is seen by the count moving.
    static int receivedCount();
    // Before anything else of the program (no message loop yet): a signal
    // from here on is only noted (see received) until an object of this
    // class takes it.
    static void installEarly();
    // Runs `step` with the two signals held pending in this thread, then
    // lets them through: a library that sets its own handlers during the
    // step (the database client does at its first attach) never takes one,
    // and one that came meanwhile reaches the handlers in place afterwards.
    // Threads the step starts keep them blocked, so they reach this thread.
    static void holdDuring(const std::function<void()> &step);

private:
    void readPipe();

    std::function<void(int)> m_onSignal;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
    struct Saved;
    Saved *m_saved;
};

} // namespace os
