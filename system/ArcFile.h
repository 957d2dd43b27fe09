// The data archive. Temporary: opening and selecting do nothing yet; the archive reader
// replaces this file.
#pragma once

#include <string>

class CArcFile {
public:
    static bool StartArc(const char* name);
    static void EndArc();
};

// Selects the folder inside the archive that later reads are relative to; null clears it.
void SetCurrentArc(const char* name);
std::string GetCurrentArc();
