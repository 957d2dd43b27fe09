// Asks the X server to close a window, as a window manager's close button does.
// Usage: xclose <window id>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/platform/window/XCloseRequest.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xclose <window id>\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0) {
        std::fprintf(stderr, "xclose: bad window id %s\n", argv[1]);
        return 2;
    }
    std::string error;
    if (!SendDeleteWindowId(id, error)) {
        std::fprintf(stderr, "xclose: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
