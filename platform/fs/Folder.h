// Folder listing for the client's choosers: what a disk folder holds, by UTF-8 name.
#pragma once

#include <string>
#include <vector>

namespace plat {

struct FolderEntry {
    std::string name; // UTF-8, as on disk
    bool folder = false;
};

// The entries of a folder (a UTF-8 disk path; empty is the working folder), "." and ".."
// left out, folders first, each group sorted by name. Links count as what they point to; a
// dangling link is left out. False, out emptied, when the folder cannot be read.
bool ListFolder(const std::string& utf8Folder, std::vector<FolderEntry>& out);

// True when the path names a folder the process may list.
bool IsReadableFolder(const std::string& utf8Folder);

// The working folder (UTF-8, absolute, without a trailing '/'); empty when unknown.
std::string CurrentFolder();

} // namespace plat
