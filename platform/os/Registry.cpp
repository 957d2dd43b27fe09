// The registry values the client writes (and never reads) go to an ini-style file:
// "[root\subkey]" sections with "name=value" lines.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Os.h"

namespace plat {
namespace {

// A relative XDG_CONFIG_HOME is passed over. Without HOME the password entry gives the home
// folder; an empty result makes WriteValue give up.
std::string ConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    return home != nullptr ? std::string(home) + "/.config" : std::string();
}

// Creates each prefix in turn: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the leading
// slash.
bool MakeFolders(const std::string& path) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            const std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    // EEXIST also comes back when a plain file has the name, so the end result is checked.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folds ASCII letters only; other bytes must match exactly, whatever the locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != s.npos;
}

// A value is one line; like a registry string it ends at the first zero byte.
std::string Escape(const std::string& value) {
    std::string out;
    for (char c : std::string_view(value.c_str())) {
        switch (c) {
        // Doubled, so a backslash followed by n in the value stays distinct from an escaped line
        // break.
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// A file that does not exist yet gives an empty list, so the first write starts from nothing.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Puts line into the section, replacing the first entry of the same name. Header and name match
// without regard to case.
void SetValue(std::vector<std::string>& lines, const std::string& section, const std::string& name,
              const std::string& line) {
    const std::string header = "[" + section + "]";
    std::size_t pos = 0;
    while (pos < lines.size() && !EqualNoCase(lines[pos], header)) {
        ++pos;
    }
    if (pos == lines.size()) {
        if (!lines.empty() && !lines.back().empty()) {
            lines.emplace_back();
        }
        lines.push_back(header);
        lines.push_back(line);
        return;
    }
    std::size_t end = pos + 1;
    // A section runs to the next line that starts with '[', which is why WriteValue refuses names
    // beginning with it.
    for (; end < lines.size() && (lines[end].empty() || lines[end][0] != '['); ++end) {
        const std::string& cur = lines[end];
        const std::size_t eq = cur.find('=');
        if (eq != cur.npos && EqualNoCase(std::string_view(cur).substr(0, eq), name)) {
            lines[end] = line;
            return;
        }
    }
    // After the section's last value, before the blank lines that part it from the next.
    while (end > pos + 1 && lines[end - 1].empty()) {
        --end;
    }
    // With "[A]", "x=1", "", "[B]" the scan stops at 3 and steps back to 2, so the new line lands
    // right after "x=1".
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), line);
}

bool WriteValue(const char* root, const char* subkey, const char* name, const std::string& text) {
    // A '=' in the name would move the split between name and value, and a line break would add
    // lines of its own.
    if (root == nullptr || subkey == nullptr || name == nullptr || name[0] == '\0' ||
        name[0] == '[' || std::string_view(name).find('=') != std::string_view::npos ||
        HasLineBreak(root) || HasLineBreak(subkey) || HasLineBreak(name)) {
        return false;
    }
    const std::string home = ConfigHome();
    if (home.empty()) {
        return false;
    }
    const std::string folder = home + "/ZorOnline";
    if (!MakeFolders(folder)) {
        return false;
    }
    // Two copies of the client may write at once; the folder lock keeps both values.
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return false;
    }
    // Held from before the read until after the rename. It sits on the folder because the rename
    // puts a new inode in the file's place, and a lock on the old one would no longer keep others
    // out.
    flock(dirFd, LOCK_EX);

    const std::string path = folder + "/registry.ini";
    std::vector<std::string> lines = ReadLines(path);
    const std::string section =
        subkey[0] != '\0' ? std::string(root) + "\\" + subkey : std::string(root);
    SetValue(lines, section, name, std::string(name) + "=" + text);

    std::ostringstream body;
    for (const std::string& line : lines) {
        body << line << '\n';
    }
    const std::string data = body.str();
    // Made in the same folder, so the rename stays on one filesystem and swaps the whole file in
    // one step.
    std::string tmp = path + ".XXXXXX";
    bool ok = false;
    if (const int fd = mkostemp(tmp.data(), O_CLOEXEC); fd >= 0) {
        std::size_t done = 0;
        // write may take only part of the data; any stop before the end leaves done short, which
        // fails the check below.
        while (done < data.size()) {
            const ssize_t n = write(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // The close comes first so the descriptor is released even after a short write; the rename
        // runs only once everything before it succeeded.
        ok = close(fd) == 0 && done == data.size() && rename(tmp.c_str(), path.c_str()) == 0;
        if (!ok) {
            unlink(tmp.c_str());
        }
    }
    flock(dirFd, LOCK_UN);
    close(dirFd);
    return ok;
}

} // namespace

bool RegWriteString(const char* root, const char* subkey, const char* name,
                    const std::string& value) {
    return WriteValue(root, subkey, name, Escape(value));
}

// Stored in decimal, 255 as "name=255"; digits need no escaping.
bool RegWriteDword(const char* root, const char* subkey, const char* name, uint32_t value) {
    return WriteValue(root, subkey, name, std::to_string(value));
}

} // namespace plat
