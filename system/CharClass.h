// Character classes for text layout.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CCharClass {
public:
    CCharClass();
    ~CCharClass();
    CCharClass(const CCharClass&) = delete;
    CCharClass& operator=(const CCharClass&) = delete;
};

extern CCharClass* g_pCharClass;
