// Defaults every test program starts with: no sound device, message boxes on standard
// error, the build's folders, and the sanitizers' settings.
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ZOR_MESSAGEBOX", "stderr", 0);
        setenv("ZOR_SOURCE_DIR", ZOR_SOURCE_DIR, 0);
        setenv("ZOR_BINARY_DIR", ZOR_BINARY_DIR, 0);
    }
};

const TestEnvironment g_environment;

} // namespace

extern "C" {

// The crash record's test installs its own fatal-signal handler.
const char* __asan_default_options() {
    return "allow_user_segv_handler=1:detect_leaks=1";
}

// Leaks inside system libraries only, never our own code: the one suppressions file.
const char* __lsan_default_options() {
    return "suppressions=" ZOR_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
}

} // extern "C"
