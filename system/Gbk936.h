// Code page 936 text stepping: a lead byte 0x81..0xFE and the byte after it form one
// character, so a trail byte that looks like '\' or a letter is never taken for one.
#pragma once

#include <cstddef>

constexpr bool MbsIsLead(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

// The start of the character after p (p must not point at the terminator).
const char* MbsInc(const char* p);
// The start of the character before p within text (text itself when p is at the start).
const char* MbsDec(const char* text, const char* p);
// Upper-cases the single-byte letters a..z in place; double-byte characters are left alone.
char* MbsUpr(char* text);
// The first / last single-byte c in text, or null.
const char* MbsChr(const char* text, char c);
const char* MbsRChr(const char* text, char c);
// Copies at most size - 1 bytes of src into out without splitting a character; always
// terminates out (size > 0).
void MbsCopy(char* out, std::size_t size, const char* src);
