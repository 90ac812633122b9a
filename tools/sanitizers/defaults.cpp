// Linked into the tests and the program only in the sanitizer build: the
// sanitizers read these defaults at start-up, so a plain run of a test binary
// or of ctest behaves as tools/test.sh does, without environment variables.
// The environment still wins (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS).
#include <sanitizer/lsan_interface.h>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The checker does not scan thread-local storage (see below), so a block
// that only a thread's thread-specific value points at would pass for a
// leak: glib keeps its per-thread data so (the slice allocator's magazines,
// a thread's own record), in the main thread and in its worker threads that
// are still waiting when the process ends. Those values are roots, as they
// are for a checker that scans thread-local storage: before the check at
// exit (which runs after every exit handler registered later than its own),
// each thread hands its values over and they are marked as not leaked.
// Nothing else is hidden: a block of ours is leaked unless something points
// at it.
constexpr int kMaxValues = 4096;
std::atomic<int> valueCount{0};
void *values[kMaxValues];
std::atomic<int> threadsDone{0};

void collectOwnValues()
{
    for (unsigned key = 0; key < PTHREAD_KEYS_MAX; ++key) {
        void *value = pthread_getspecific(static_cast<pthread_key_t>(key));
        if (!value)
            continue;
        const int i = valueCount.fetch_add(1);
        if (i < kMaxValues)
            values[i] = value;
    }
}

// Runs in another thread, interrupted at exit: only reads and atomic writes.
void onCollectSignal(int)
{
    collectOwnValues();
    threadsDone.fetch_add(1);
}

void markThreadSpecificValues()
{
    collectOwnValues();
    const int signal = SIGRTMAX - 3;
    struct sigaction action = {};
    action.sa_handler = onCollectSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    int asked = 0;
    if (sigaction(signal, &action, nullptr) == 0) {
        const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
        if (DIR *tasks = opendir("/proc/self/task")) {
            while (dirent *e = readdir(tasks)) {
                const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
                if (tid > 0 && tid != self && syscall(SYS_tgkill, getpid(), tid, signal) == 0)
                    ++asked;
            }
            closedir(tasks);
        }
    }
    // A thread that blocks the signal never answers: its blocks stay reported.
    for (int waited = 0; threadsDone.load() < asked && waited < 1000; ++waited) {
        const timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
    }
    const int n = valueCount.load() < kMaxValues ? valueCount.load() : kMaxValues;
    for (int i = 0; i < n; ++i)
        __lsan_ignore_object(values[i]);
}

const int registered = std::atexit(markThreadSpecificValues);

} // namespace

extern "C" {

const char *__asan_default_options()
{
    // Report and fail at the first memory error; leaks are checked at exit.
    return "detect_leaks=1:halt_on_error=1";
}

const char *__lsan_default_options()
{
    // Thread-local storage is not scanned: a thread's table of thread-local
    // blocks has stale entries for libraries another thread loaded later
    // (the embedded engine, loaded by the thread that attaches first), and
    // scanning them crashes the checker. Every thread's thread-specific
    // values are marked as roots instead (above); the C runtime's blocks
    // reachable from thread-local storage alone are in lsan.supp.
    return "use_tls=0:suppressions=" SALVORA_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

} // extern "C"
