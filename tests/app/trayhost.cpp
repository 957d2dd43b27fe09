// A system-tray host as a program, for the app tests: owns the display's tray selection
// and docks icons until it is killed.
#include <unistd.h>

#include <cstdio>

#include "tests/support/TrayHost.h"

int main() {
    test::TrayHost host(0, 0);
    if (!host.Ok()) {
        std::fprintf(stderr, "trayhost: no display or the tray is taken\n");
        return 1;
    }
    std::printf("tray ready\n");
    std::fflush(stdout);
    for (;;) {
        host.Pump();
        usleep(20000);
    }
}
