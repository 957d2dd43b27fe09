// The single-instance lock: an flock on a file in the user's runtime folder. The lock
// goes with the process, so a crashed copy never leaves a stale one behind.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/Os.h"

namespace plat {
namespace {

std::string LockFolder() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

} // namespace

CInstanceMutex::~CInstanceMutex() {
    Release();
}

bool CInstanceMutex::Create(const char* name, bool& alreadyExisted) {
    Release();
    alreadyExisted = false;
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    std::string file = name;
    for (char& c : file) {
        if (c == '/') {
            c = '_';
        }
    }
    m_path = LockFolder() + "/" + file + ".lock";
    // Read-only is enough for flock and lets other users' copies open a shared /tmp file;
    // no symlinks, since /tmp is writable by everyone.
    const int fd = open(m_path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        if (err == EWOULDBLOCK) {
            alreadyExisted = true; // another copy holds it; we do not
            return true;
        }
        return false;
    }
    m_fd = fd;
    return true;
}

void CInstanceMutex::Release() {
    if (m_fd < 0) {
        return;
    }
    // The file stays: removing it would let a late opener lock an orphaned inode.
    flock(m_fd, LOCK_UN);
    close(m_fd);
    m_fd = -1;
}

} // namespace plat
