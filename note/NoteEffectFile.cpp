/*
 * Turns a list file into lines: ReadNoteListFile loads it whole from the archive and hands the
 * bytes to ParseNoteList. Both empty the output first, so a failure leaves no old lines behind.
 */
#include "note/NoteEffectFile.h"

#include "system/File.h"

namespace {

// A list names a few dozen animations; anything far larger is not one.
constexpr uint32_t kMaxListBytes = 64u * 1024u;

} // namespace

bool ReadNoteListFile(const char* name, std::vector<std::string>* lines) {
    lines->clear();
    if (name == nullptr) {
        return false;
    }
    CArcEntryFile file;
    if (!file.Open(name)) {
        return false;
    }
    const uint32_t size = file.GetSize();
    // Checked before the buffer is allocated, so an oversized entry costs no memory.
    if (size > kMaxListBytes) {
        file.Close();
        return false;
    }
    std::vector<char> text(size);
    const uint32_t got = size ? file.Read(text.data(), size) : 0;
    file.Close();
    return ParseNoteList(text.data(), got, lines);
}

bool ParseNoteList(const char* data, std::size_t size, std::vector<std::string>* lines) {
    lines->clear();
    // Null data is accepted with size 0, which an empty file may pass.
    if (size > kMaxListBytes || (data == nullptr && size != 0)) {
        return false;
    }
    CMemFile mem;
    mem.Attach(data, static_cast<uint32_t>(size));
    char line[CMemFile::kLineSize];
    while (mem.ReadLine(line)) {
        lines->emplace_back(line);
    }
    return true;
}
