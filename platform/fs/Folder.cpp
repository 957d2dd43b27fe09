/*
 * Lists, checks and removes files on disk. ListFolder does the directory reading with UTF-8 names;
 * ListFilesWithSuffix builds on it, resolving a GBK path first and turning the names it keeps back
 * into GBK. RemoveFile resolves its path the same way.
 */
#include "platform/fs/Folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/fs/Path.h"
#include "platform/text/Gbk.h"

namespace plat {

bool ListFolder(const std::string& utf8Folder, std::vector<FolderEntry>& out) {
    out.clear();
    const std::string folder = utf8Folder.empty() ? "." : utf8Folder;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    const std::string prefix = folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder and a dangling one fails
        // here. An entry deleted since readdir is skipped too.
        if (::stat((prefix + name).c_str(), &st) != 0) {
            continue;
        }
        out.push_back({name, S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return a.folder != b.folder ? a.folder : a.name < b.name;
    });
    return true;
}

bool IsReadableFolder(const std::string& utf8Folder) {
    const std::string folder = utf8Folder.empty() ? "." : utf8Folder;
    struct stat st;
    // Read permission lets the names be listed; execute permission is needed to reach the entries,
    // as the stat in ListFolder does.
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.c_str(), R_OK | X_OK) == 0;
}

bool ListFilesWithSuffix(const char* gbkFolder, const char* suffix, std::vector<std::string>& out) {
    out.clear();
    std::vector<FolderEntry> entries;
    if (!ListFolder(ResolvePath(gbkFolder != nullptr ? gbkFolder : ""), entries)) {
        return false;
    }
    const std::string_view tail = suffix != nullptr ? suffix : "";
    for (const FolderEntry& e : entries) {
        // The length test comes first, because the subtraction below would wrap round for a name
        // shorter than the suffix. A null or empty suffix accepts any plain file.
        if (e.folder || e.name.size() < tail.size() ||
            !EqualsIgnoreAsciiCase(std::string_view(e.name).substr(e.name.size() - tail.size()),
                                   tail)) {
            continue;
        }
        std::string gbk = Utf8ToGbk(e.name);
        // A name the client cannot write back would name another file.
        if (!gbk.empty() && GbkToUtf8(gbk) == e.name) {
            out.push_back(std::move(gbk));
        }
    }
    // Sorted again, because GBK byte order differs from the UTF-8 order ListFolder left.
    std::sort(out.begin(), out.end());
    return true;
}

bool RemoveFile(const char* gbkPath) {
    if (gbkPath == nullptr || gbkPath[0] == '\0') {
        return false;
    }
    return std::remove(ResolvePath(gbkPath).c_str()) == 0;
}

std::string CurrentFolder() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) {
        return {};
    }
    std::string path(buffer);
    // Stopping at one character keeps the root folder "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace plat
