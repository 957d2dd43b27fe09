// loopback-server --port N: serves the game protocol on 127.0.0.1 until SIGTERM or
// SIGINT. The first line on stdout is "port N" (the port really used), the second
// "key HEX", the server's public key for clients that check it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/loopback/LoopbackServer.h"

int main(int argc, char** argv) {
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                std::fprintf(stderr, "loopback-server: bad port %s\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(value);
        } else {
            std::fprintf(stderr, "usage: loopback-server [--port N]\n");
            return 2;
        }
    }

    // Blocked before the server thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CLoopbackServer server;
    if (!server.Start(port)) {
        std::fprintf(stderr, "loopback-server: %s\n", server.LastError().c_str());
        return 1;
    }
    std::printf("port %d\nkey %s\n", server.Port(), server.PublicKeyHex().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.Stop();
    return 0;
}
