#include "sound/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// A folder of ours that nobody else can enter. A folder we own but left open is closed
// now: nobody else could have made it ours.
bool MakePrivate(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    if (ok && (st.st_mode & 077) != 0) {
        ok = fchmod(fd, 0700) == 0;
    }
    close(fd);
    return ok;
}

bool IsPrivate(const char* path) {
    struct stat st {};
    return path != nullptr && path[0] == '/' && lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::string PrivateTempFolder() {
    std::string base;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsPrivate(runtime)) {
        base = runtime;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
    }
    const std::string folder = base + "/zoronline-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return MakePrivate(folder) ? folder : std::string();
}
