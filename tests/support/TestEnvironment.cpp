// Defaults every test program starts with: no sound device, message boxes on standard
// error, the build's folders, software GL without threads, and the sanitizers' settings
// (the leak check's also for the programs a test starts).
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("ZOR_MESSAGEBOX", "stderr", 0);
        setenv("ZOR_SOURCE_DIR", ZOR_SOURCE_DIR, 0);
        setenv("ZOR_BINARY_DIR", ZOR_BINARY_DIR, 0);
        // Software GL draws on the calling thread: llvmpipe's threads would only fight the
        // test programs run side by side for the same cores.
        setenv("LP_NUM_THREADS", "0", 0);
        setenv("LSAN_OPTIONS", ZOR_LEAK_OPTIONS, 0);
    }
};

const TestEnvironment g_environment;

} // namespace

extern "C" {

// The crash record's test installs its own fatal-signal handler. Dynamic TLS is not
// tracked: the leak check at exit otherwise now and then walks a stale thread-vector entry
// of the main thread (left by libraries loaded and unloaded at run time) and its tracer
// dies with SIGSEGV after every test has passed. The shadow of a freed large block is
// cleared in place rather than handed back to the kernel and faulted in again by the next
// picture-sized block: the same shadow, a tenth less processor time.
const char* __asan_default_options() {
    return "allow_user_segv_handler=1:detect_leaks=1:intercept_tls_get_addr=0:"
           "clear_shadow_mmap_threshold=1073741824";
}

// Leaks inside system libraries only, never our own code: the one suppressions file; a leak
// ends the run with a status of its own (tests/CMakeLists.txt).
const char* __lsan_default_options() {
    return ZOR_LEAK_OPTIONS;
}

} // extern "C"
