// The plain-text picture lists of the note board: ".dgn" skins and ".dge" effect lists,
// one ".an" name per line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The non-empty lines of a list in the current archive (CR and LF stripped); false when
// the file is missing or too large to be a list.
bool ReadNoteListFile(const char* name, std::vector<std::string>* lines);
// The same from bytes in memory: false when they are too many to be a list.
bool ParseNoteList(const char* data, std::size_t size, std::vector<std::string>* lines);
