// Linked into the tests and the program only in the sanitizer build: the
// sanitizers read these defaults at start-up, so a plain run of a test binary
// or of ctest behaves as tools/test.sh does, without environment variables.
// The environment still wins (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS).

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
    // scanning them crashes the checker. Only the C and glib runtimes keep
    // blocks reachable from there alone (lsan.supp).
    return "use_tls=0:suppressions=" SALVORA_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

} // extern "C"
