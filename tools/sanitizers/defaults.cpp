// Linked into the tests and the program only in the sanitizer build: the
// sanitizers read these defaults at start-up, so a plain run of a test binary
// or of ctest behaves as tools/test.sh does, without environment variables.
// The environment still wins (ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS).

extern "C" {

const char *__asan_default_options()
{
    // Report and fail at the first memory error. Leak checking is off by
    // default: its tracer crashed in about one test in twenty while stopping
    // the embedded engine's threads at exit. Run with ASAN_OPTIONS=detect_leaks=1
    // to check leaks (lsan.supp then applies).
    return "detect_leaks=0:halt_on_error=1";
}

const char *__lsan_default_options()
{
    return "suppressions=" SALVORA_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

} // extern "C"
