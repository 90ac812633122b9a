/*
 * Routes SIGTERM and SIGINT into a process-wide counter and, once an object is installed, a byte
 * in that object's pipe. The handler counts and writes the signal number to g_writeEnd; the
 * object's socket notifier then runs readPipe in the message loop, which drains the pipe and calls
 * the callback once. install keeps the handlers it first replaced, and the destructor puts them
 * back.
 */
#include "platform/os/shutdownsignals.h"
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace os {

namespace {

// The write end the handler uses: -1 before install and after the object that set it is destroyed,
// so the handler then only counts.
int g_writeEnd = -1;
// How many signals have come; lock-free, so a handler may count.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler counts without a lock");

void onSignal(int signal)
{
    // write may change errno while the interrupted code is in the middle of reading it.
    const int saved = errno;
    g_received.fetch_add(1, std::memory_order_relaxed);
    const unsigned char n = static_cast<unsigned char>(signal);
    if (g_writeEnd >= 0) {
        // Nothing else is allowed in a handler; a full pipe already holds a request.
        [[maybe_unused]] const ssize_t w = ::write(g_writeEnd, &n, 1);
    }
    errno = saved;
}

// Order matches Saved::previous: previous[0] holds SIGTERM's old action, previous[1] SIGINT's.
constexpr int kSignals[] = {SIGTERM, SIGINT};

} // namespace

struct ShutdownSignals::Saved
{
    struct sigaction previous[2];
};

ShutdownSignals::ShutdownSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal)), m_saved(new Saved)
{
    if (::pipe(m_pipe) != 0)
        return;
    // Both ends are non-blocking: the handler's write fails instead of hanging on a full pipe, and
    // readPipe's loop stops once the pipe is empty.
    for (int fd : m_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ShutdownSignals::readPipe);
    install();
}

ShutdownSignals::~ShutdownSignals()
{
    if (m_installed)
        for (int i = 0; i < 2; ++i)
            ::sigaction(kSignals[i], &m_saved->previous[i], nullptr);
    if (g_writeEnd == m_pipe[1])
        g_writeEnd = -1;
    delete m_notifier;
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
    delete m_saved;
}

void ShutdownSignals::install()
{
    if (m_pipe[1] < 0)
        return;
    g_writeEnd = m_pipe[1];
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        // The first handlers seen are the ones given back at the end.
        ::sigaction(kSignals[i], &sa, m_installed ? nullptr : &m_saved->previous[i]);
    }
    m_installed = true;
}

bool ShutdownSignals::received() { return g_received.load(std::memory_order_relaxed) != 0; }

int ShutdownSignals::receivedCount() { return g_received.load(std::memory_order_relaxed); }

void ShutdownSignals::installEarly()
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals)
        ::sigaction(s, &sa, nullptr);
}

void ShutdownSignals::holdDuring(const std::function<void()> &step)
{
    sigset_t held, previous;
    sigemptyset(&held);
    for (int s : kSignals)
        sigaddset(&held, s);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    struct Release
    {
        sigset_t &previous;
        // The mask is restored by a destructor, so it comes back even when step throws; signals
        // held pending are delivered then.
        ~Release() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    } release{previous};
    step();
}

void ShutdownSignals::readPipe()
{
    unsigned char n = 0;
    int last = 0;
    // Several signals that arrived before the message loop ran give one call, with the last
    // signal's number.
    while (::read(m_pipe[0], &n, 1) == 1)
        last = n;
    if (last && m_onSignal)
        m_onSignal(last);
}

} // namespace os
