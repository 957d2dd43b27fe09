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

// The plain files of a folder (a GBK path, resolved as ResolvePath does) whose names end
// in suffix, ASCII case ignored; names in GBK, sorted. A name without a GBK form is left
// out. False, out emptied, when the folder cannot be read.
bool ListFilesWithSuffix(const char* gbkFolder, const char* suffix, std::vector<std::string>& out);

// Removes a file (a GBK path); false when it could not be removed (it stays).
bool RemoveFile(const char* gbkPath);

// The working folder (UTF-8, absolute, without a trailing '/'); empty when unknown.
std::string CurrentFolder();

} // namespace plat
