// Character classes for breaking GBK text into words: single-byte characters other than
// blank and tab form words; bytes of double-byte characters (0x80 and up) never do.
#pragma once

#include <cstdint>

class CCharClass {
public:
    CCharClass();
    ~CCharClass();
    CCharClass(const CCharClass&) = delete;
    CCharClass& operator=(const CCharClass&) = delete;

    // A blank or a tab.
    static bool IsSpace(unsigned char c) { return c == 0x20 || c == 0x09; }
    // Below 0x80 and not a blank or a tab.
    static bool IsAsciiWordChar(unsigned char c) { return c < 0x80 && !IsSpace(c); }
};

extern CCharClass* g_pCharClass;
