/*
 * Splits folders off paths and keeps a stack of working directories. PushCurrentDir saves the
 * current directory and may move to a path's folder; PopCurrentDir goes back to the last one
 * saved, so calls should come in pairs. The working directory belongs to the whole process, and
 * the lock guards only the stack and the switch itself.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/fs/Path.h"
#include "system/ArcFormat.h"
#include "system/File.h"
#include "system/Gbk936.h"

namespace {

std::mutex g_dirLock;
std::vector<std::string> g_dirStack; // UTF-8 disk paths

// In GBK the second byte of a character can equal a backslash, so a plain byte search could cut a
// character in half.
const char* LastSeparator(const char* path) {
    const char* back = MbsRChr(path, '\\');
    const char* slash = MbsRChr(path, '/');
    return back > slash ? back : slash;
}

void ChangeDir(const std::string& gbkPath) {
    if (::chdir(plat::ResolvePath(gbkPath.c_str()).c_str()) != 0) {
        // Left where it was: the loader that follows reports the file it cannot find.
    }
}

} // namespace

void ExtractDir(const char* path, char* out) {
    out[0] = '\0';
    if (path == nullptr) {
        return;
    }
    const char* last = LastSeparator(path);
    if (last == nullptr) {
        return;
    }
    // Keeps the separator: "a\b.txt" gives "a\". The cap leaves room for the final zero, so out
    // must hold kArcPathSize bytes.
    const std::size_t length = std::min<std::size_t>(last - path + 1, kArcPathSize - 1);
    std::memcpy(out, path, length);
    out[length] = '\0';
}

std::string ExtractDirStr(const std::string& path) {
    const char* last = LastSeparator(path.c_str());
    return last ? path.substr(0, last - path.c_str() + 1) : std::string();
}

void PushCurrentDir(const char* path) {
    std::lock_guard<std::mutex> guard(g_dirLock);
    std::vector<char> cwd(4096);
    while (::getcwd(cwd.data(), cwd.size()) == nullptr && errno == ERANGE) {
        cwd.resize(cwd.size() * 2);
    }
    // Saved even when path is null, so the matching pop still has its own entry.
    g_dirStack.emplace_back(cwd.data());
    if (path == nullptr) {
        return;
    }
    const char* firstDot = MbsChr(path, '.');
    const char* last = LastSeparator(path);
    // No dot, or a separator after the first dot, means the whole path is a folder, as in
    // "..\data". A bare file name such as "a.txt" changes nothing.
    if (firstDot == nullptr || (last != nullptr && last > firstDot)) {
        ChangeDir(path);
    } else if (last != nullptr) {
        ChangeDir(std::string(path, last - path)); // the folder of a file name
    }
}

void PopCurrentDir() {
    std::lock_guard<std::mutex> guard(g_dirLock);
    if (g_dirStack.empty()) {
        return;
    }
    if (::chdir(g_dirStack.back().c_str()) != 0) {
        // Nothing better to do: the folder was removed while we were away.
    }
    g_dirStack.pop_back();
}
