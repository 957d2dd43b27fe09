// Ends as a start-up error does: a reason on stderr and status 1. With "leak" its error path
// first drops a block, as one that forgets to free would; the leak check must then end the
// run with a status of its own, so that a test expecting 1 fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* volatile g_dropped = nullptr;

// A block of a size no library takes, dropped by our own code.
__attribute__((noinline)) void DropABlock() {
    g_dropped = std::malloc(4099);
    g_dropped = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0) {
        DropABlock();
    }
    std::fputs("errorexit: cannot start\n", stderr);
    return 1;
}
