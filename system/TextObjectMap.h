// Text-object map.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CTextObjectMap {
public:
    CTextObjectMap();
    ~CTextObjectMap();
    CTextObjectMap(const CTextObjectMap&) = delete;
    CTextObjectMap& operator=(const CTextObjectMap&) = delete;
};

extern CTextObjectMap* g_pTextObjectMap;
