/*
 * Runs fuzz input through the client's own frame reader over a local socket pair and hands the
 * messages that parse to a callback. It also lends fuzz targets a temporary folder and checks
 * after the fact that room places still point at live users, aborting if not, which a fuzzer
 * reports as a crash.
 */
#include "tests/fuzz/common/FuzzFeed.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <span>

#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/net/NetFrame.h"
#include "platform/net/Netvio.h"

namespace fuzz {

void FeedFrames(const uint8_t* data, std::size_t size, const std::function<void(CMsg&)>& deliver) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        return;
    }
    // This thread is both writer and reader, so a blocking send into a full buffer would never
    // return.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    plat::net::CNetLink link(fds[1]);
    std::size_t offset = 0;
    bool done = false;
    while (!done) {
        if (offset < size) {
            const ssize_t n = ::send(fds[0], data + offset, size - offset, MSG_NOSIGNAL);
            if (n > 0) {
                offset += static_cast<std::size_t>(n);
            }
        }
        // Closing the write side lets the link see the end of the stream; otherwise an incomplete
        // last frame would keep the loop waiting.
        if (offset >= size) {
            ::shutdown(fds[0], SHUT_WR);
        }
        std::string error;
        const auto status = link.Receive(plat::net::kReadBudget, error);
        for (;;) {
            std::span<const uint8_t> payload;
            const auto frame = link.NextFrame(payload, error);
            if (frame == plat::net::CNetLink::FrameStatus::Frame) {
                CMsg msg;
                if (plat::net::ReadPlainMsgFrame(payload, msg, error)) {
                    msg.Clear();
                    deliver(msg);
                }
                continue;
            }
            if (frame == plat::net::CNetLink::FrameStatus::Bad) {
                done = true; // the client drops the connection here
            }
            break;
        }
        // Tested only after the frames are taken out, so those that came with the last read are
        // still delivered.
        if (status != plat::net::CNetLink::ReadStatus::Open) {
            done = true;
        }
    }
    ::close(fds[0]);
}

namespace {

struct Folder {
    std::string path;
    explicit Folder(const char* prefix) {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        path = made ? std::string(made) + "/" : std::string("./");
    }
    ~Folder() {
        // The fallback is the working directory, which must not be deleted.
        if (path != "./") {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

} // namespace

const std::string& ScratchFolder(const char* prefix) {
    // Removed when the process ends; one a prefix.
    static std::map<std::string, std::unique_ptr<Folder>> folders;
    std::unique_ptr<Folder>& folder = folders[prefix];
    if (!folder) {
        folder = std::make_unique<Folder>(prefix);
    }
    return folder->path;
}

void CheckPlaces(const CRoomMgr& room, CUserMgr& users) {
    for (CPlayerInfo* place : room.places) {
        if (!place) {
            continue;
        }
        bool live = false;
        CUserMgr::Iterator it;
        for (CPlayerInfo* p = users.GetFirstUser(&it); p && !live; p = users.GetNextUser(&it)) {
            // Compares addresses only; place may dangle, so it must not be dereferenced.
            live = p == place;
        }
        if (!live) {
            std::fprintf(stderr, "a room place points at no user record\n");
            std::abort();
        }
    }
}

} // namespace fuzz
