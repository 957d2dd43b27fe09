// File names: the client names files in GBK, with '\' or '/' and in any letter case; the
// disk holds UTF-8 names in one case. Every file access goes through here.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The UTF-8 form of a GBK path with '/' as the only separator. Only a single-byte '\' is a
// separator: the trail byte of a double-byte character may be 0x5C too.
std::string GbkPathToUtf8(const char* gbkPath);

// True when a and b differ at most in the case of ASCII letters.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);

// The disk path (UTF-8) of a GBK path: each component that is not on disk as written is
// matched against its folder ignoring the case of ASCII letters (an exact match wins).
// From the first component found in neither way on, the rest is kept as given.
std::string ResolvePath(const char* gbkPath);
// The same for a UTF-8 path with '/' separators.
std::string ResolveUtf8Path(std::string_view utf8Path);
// For creating a file: existing folders (and an existing file) are matched as above; a
// new last component keeps the case given. The same matching, named for clarity.
inline std::string ResolvePathForCreate(const char* gbkPath) {
    return ResolvePath(gbkPath);
}

} // namespace plat
