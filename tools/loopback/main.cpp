// loopback-server [--port N] [--world FILE] [--key-file F] [--trace]: serves the game
// protocol on 127.0.0.1 until SIGTERM or SIGINT, with the world of FILE when given. The
// first line on stdout is "port N" (the port really used), the second "key HEX", the
// server's public key for clients that check it. --key-file serves with the key pair of
// F (else a new pair each start); --trace then prints one line per message each way and
// per connection (CLoopbackServer::SetTrace), never a body. --headers DIR: the start
// answers carry the chart headers of DIR (the sample build's).
//
// --pages DIR: the sample's web pages, the files of DIR, over HTTP on 127.0.0.1 at the port
// of --web-port N (0, the default, picks a free one); a third line on stdout, "web N", names
// it. With --trace each request is a line "page METHOD PATH STATUS".
//
// loopback-server --make-key F: writes a new key pair to F (mode 0600) unless F exists,
// prints "key HEX" (its public half) and ends.
//
// loopback-server --world FILE --write-frames DIR: writes every message of one visit to the
// world as a plain frame (the recorded form the fuzz targets read; a connection takes only
// sealed ones), one file each (DIR/seed-NNN-ID) and all of them in order in DIR/seed-visit,
// and ends; with --companion the messages of the desktop companion's road.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "platform/net/NetCrypto.h"
#include "platform/net/NetFrame.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/PageServer.h"
#include "tools/loopback/WorldCompanion.h"
#include "tools/loopback/WorldRoom.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int WriteFrames(const world::World& w, const std::string& dir, bool companion) {
    std::vector<uint8_t> visit;
    int n = 0;
    for (const CMsg& msg : companion ? world::CompanionMessages(w) : world::SampleMessages(w)) {
        std::vector<uint8_t> frame;
        if (!plat::net::AppendPlainMsgFrame(msg, frame)) {
            std::fprintf(stderr, "loopback-server: message %u too large for a frame\n",
                         static_cast<unsigned>(msg.GetID()));
            return 1;
        }
        char name[64];
        std::snprintf(name, sizeof name, "/seed-%03d-%u", n++, static_cast<unsigned>(msg.GetID()));
        if (!WriteFile(dir + name, frame)) {
            std::fprintf(stderr, "loopback-server: cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
        visit.insert(visit.end(), frame.begin(), frame.end());
    }
    if (!WriteFile(dir + "/seed-visit", visit)) {
        std::fprintf(stderr, "loopback-server: cannot write %s/seed-visit\n", dir.c_str());
        return 1;
    }
    return 0;
}

// Key files: "public HEX" and "secret HEX" lines.
bool ReadKeyFile(const std::string& path, plat::net::NetKeyPair& keys, std::string& error) {
    std::ifstream in(path);
    std::string word, hex;
    bool havePublic = false, haveSecret = false;
    while (in >> word >> hex) {
        if (word == "public") {
            havePublic = plat::net::FromHex(hex, keys.publicKey.data(), keys.publicKey.size());
        } else if (word == "secret") {
            haveSecret = plat::net::FromHex(hex, keys.secretKey.data(), keys.secretKey.size());
        }
        plat::net::WipeString(hex);
    }
    if (!havePublic || !haveSecret) {
        error = "cannot read a key pair from " + path;
        return false;
    }
    return true;
}

int MakeKey(const std::string& path) {
    plat::net::NetKeyPair keys;
    std::string error;
    if (access(path.c_str(), F_OK) == 0) {
        if (!ReadKeyFile(path, keys, error)) {
            std::fprintf(stderr, "loopback-server: %s\n", error.c_str());
            return 1;
        }
    } else {
        if (!plat::net::GenerateKeyPair(keys)) {
            std::fprintf(stderr, "loopback-server: cannot make a key pair\n");
            return 1;
        }
        // Created owner-only, never widened afterwards.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        if (fd < 0) {
            std::fprintf(stderr, "loopback-server: cannot create %s\n", path.c_str());
            return 1;
        }
        std::string text = "public " + plat::net::ToHex(keys.publicKey.data(), keys.publicKey.size()) +
                           "\nsecret " +
                           plat::net::ToHex(keys.secretKey.data(), keys.secretKey.size()) + "\n";
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        plat::net::WipeString(text);
        if (close(fd) != 0 || !written) {
            std::fprintf(stderr, "loopback-server: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("key %s\n", plat::net::ToHex(keys.publicKey.data(), keys.publicKey.size()).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string worldPath;
    std::string framesDir;
    std::string keyFile;
    bool trace = false;
    std::string headersDir;
    bool companion = false;
    std::string pagesDir;
    int webPort = 0;
    for (int i = 1; i < argc; ++i) {
        if ((std::strcmp(argv[i], "--port") == 0 || std::strcmp(argv[i], "--web-port") == 0) &&
            i + 1 < argc) {
            const bool web = argv[i][2] == 'w';
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 65535) {
                std::fprintf(stderr, "loopback-server: bad port %s\n", argv[i]);
                return 2;
            }
            (web ? webPort : port) = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
            pagesDir = argv[++i];
        } else if (std::strcmp(argv[i], "--world") == 0 && i + 1 < argc) {
            worldPath = argv[++i];
        } else if (std::strcmp(argv[i], "--write-frames") == 0 && i + 1 < argc) {
            framesDir = argv[++i];
        } else if (std::strcmp(argv[i], "--make-key") == 0 && i + 1 < argc) {
            return MakeKey(argv[++i]);
        } else if (std::strcmp(argv[i], "--key-file") == 0 && i + 1 < argc) {
            keyFile = argv[++i];
        } else if (std::strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (std::strcmp(argv[i], "--headers") == 0 && i + 1 < argc) {
            headersDir = argv[++i];
        } else if (std::strcmp(argv[i], "--companion") == 0) {
            companion = true;
        } else {
            std::fprintf(stderr, "usage: loopback-server [--port N] [--world FILE] "
                                 "[--key-file F] [--trace] [--write-frames DIR [--companion]] "
                                 "[--headers DIR] [--pages DIR [--web-port N]] | --make-key F\n");
            return 2;
        }
    }

    world::World w;
    if (!worldPath.empty()) {
        std::string error;
        if (!w.Load(worldPath, error)) {
            std::fprintf(stderr, "loopback-server: %s\n", error.c_str());
            return 1;
        }
    }
    if (!headersDir.empty()) {
        std::string error;
        if (!world::LoadChartHeaders(headersDir, w, error) ||
            !world::LoadCompanionSongs(headersDir, w, error)) {
            std::fprintf(stderr, "loopback-server: %s\n", error.c_str());
            return 1;
        }
    }
    if (!framesDir.empty()) {
        if (worldPath.empty()) {
            std::fprintf(stderr, "loopback-server: --write-frames needs --world\n");
            return 2;
        }
        return WriteFrames(w, framesDir, companion);
    }

    // Blocked before the server thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    if (!worldPath.empty()) {
        served = std::make_unique<CLoopbackWorld>(std::move(w));
        served->Attach(server);
    }
    plat::net::NetKeyPair keys;
    if (!keyFile.empty()) {
        std::string error;
        if (!ReadKeyFile(keyFile, keys, error)) {
            std::fprintf(stderr, "loopback-server: %s\n", error.c_str());
            return 1;
        }
    }
    if (!server.Start(port, keyFile.empty() ? nullptr : &keys)) {
        std::fprintf(stderr, "loopback-server: %s\n", server.LastError().c_str());
        return 1;
    }
    CPageServer pages;
    if (!pagesDir.empty() && !pages.Start(pagesDir, webPort, trace ? stdout : nullptr)) {
        std::fprintf(stderr, "loopback-server: %s\n", pages.LastError().c_str());
        return 1;
    }
    std::printf("port %d\nkey %s\n", server.Port(), server.PublicKeyHex().c_str());
    if (!pagesDir.empty()) {
        std::printf("web %d\n", pages.Port());
    }
    std::fflush(stdout);
    if (trace) {
        server.SetTrace(stdout);
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    pages.Stop();
    server.Stop();
    return 0;
}
