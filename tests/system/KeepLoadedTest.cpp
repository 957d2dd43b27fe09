// The test programs keep every library opened at run time loaded until they end: a block
// such a library keeps is never reported as a leak, while a block our own code drops is.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace {

bool LeakCheckRuns() {
    return __lsan_do_leak_check != nullptr;
}

// Opened and closed, as each display opens and closes the GL driver.
void OpenAndClose() {
    void* module = dlopen(ZOR_KEPT_BLOCK_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "cannot open the module: %s\n", dlerror());
        std::_Exit(2);
    }
    dlclose(module);
}

void* volatile g_droppedBlock = nullptr;

// A block of a size no library takes, dropped by our own code.
__attribute__((noinline)) void DropABlock() {
    g_droppedBlock = std::malloc(4099);
    g_droppedBlock = nullptr;
}

bool EndedWithAnError(int status) {
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(KeepLoadedDeathTest, ALibrarysKeptBlockIsNoLeakWhileOurOwnDroppedBlockIs) {
    if (!LeakCheckRuns()) {
        GTEST_SKIP() << "no leak check in this build";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OpenAndClose();
            OpenAndClose();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            DropABlock();
            std::exit(0);
        },
        EndedWithAnError, "Direct leak of 4099 byte");
}

} // namespace
