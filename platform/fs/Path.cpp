/*
 * Turns the client's GBK paths into UTF-8 paths that fit the names on disk. ResolvePath converts
 * the encoding and separators, then ResolveUtf8Path walks the components from the left, taking
 * each as written if it exists and otherwise searching its folder without regard to ASCII case.
 * The result depends on what is on disk at the time of the call.
 */
#include "platform/fs/Path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/text/Gbk.h"

namespace plat {
namespace {

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as an existing name.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, std::string_view name) {
    if (folder.empty()) {
        // An empty folder stands for the working folder; adding '/' here would turn a relative
        // path into one from the root.
        return std::string(name);
    }
    std::string out = folder;
    if (out.back() != '/') {
        out.push_back('/');
    }
    out.append(name);
    return out;
}

// The entry of folder that equals name ignoring ASCII case; the smallest one when several
// do, so the choice does not depend on the directory's order. Empty when none does.
std::string FindIgnoringCase(const std::string& folder, std::string_view name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        // Comparison is by bytes, where capitals come before small letters: of "Map.dat" and
        // "map.dat" the first is chosen.
        if (EqualsIgnoreAsciiCase(candidate, name) && (best.empty() || candidate < best)) {
            best = candidate;
        }
    }
    ::closedir(dir);
    return best;
}

} // namespace

std::string GbkPathToUtf8(const char* gbkPath) {
    if (gbkPath == nullptr) {
        return {};
    }
    std::string gbk(gbkPath);
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        // A lead byte at the very end has no trail byte to skip and is left for GbkToUtf8.
        if (IsGbkLeadByte(b) && i + 1 < gbk.size()) {
            ++i; // the trail byte is part of the character, whatever its value
        } else if (b == '\\') {
            gbk[i] = '/';
        }
    }
    return GbkToUtf8(gbk);
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string ResolvePath(const char* gbkPath) {
    return ResolveUtf8Path(GbkPathToUtf8(gbkPath));
}

std::string ResolveUtf8Path(std::string_view utf8Path) {
    const std::string given(utf8Path);
    // A path that exists as written needs no folder searches.
    if (given.empty() || Exists(given)) {
        return given;
    }
    std::vector<std::string_view> parts;
    for (std::size_t pos = 0; pos < utf8Path.size();) {
        std::size_t next = utf8Path.find('/', pos);
        if (next == std::string_view::npos) {
            next = utf8Path.size();
        }
        // Empty components are dropped, so "a//b/" gives "a" and "b"; the closing '/' is put back
        // at the end.
        if (next > pos) {
            parts.push_back(utf8Path.substr(pos, next - pos));
        }
        pos = next + 1;
    }
    std::string current = utf8Path.front() == '/' ? "/" : "";
    std::size_t i = 0;
    // If the disk holds "data/ui", then "Data/UI/new.tga" becomes "data/ui" after two steps, and
    // the loop stops at "new.tga" with i = 2.
    for (; i < parts.size(); ++i) {
        const std::string exact = Join(current, parts[i]);
        if (parts[i] == "." || parts[i] == ".." || Exists(exact)) {
            current = exact;
            continue;
        }
        const std::string found = FindIgnoringCase(current, parts[i]);
        if (found.empty()) {
            break;
        }
        current = Join(current, found);
    }
    // Nothing below a missing component can be looked up, so the remaining ones are added
    // unchanged; in the example this gives "data/ui/new.tga".
    for (; i < parts.size(); ++i) {
        current = Join(current, parts[i]);
    }
    if (utf8Path.back() == '/' && (current.empty() || current.back() != '/')) {
        current.push_back('/');
    }
    return current;
}

} // namespace plat
