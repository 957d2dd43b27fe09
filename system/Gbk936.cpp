/*
 * Steps through, searches, upper-cases and copies text that mixes one-byte and two-byte
 * characters. IsPair decides the length of each step, so a walk has to start at a character's
 * first byte.
 */
#include "system/Gbk936.h"

namespace {

// A lead byte before the terminator does not pair with it.
bool IsPair(const char* p) {
    return MbsIsLead(static_cast<unsigned char>(p[0])) && p[1] != '\0';
}

} // namespace

const char* MbsInc(const char* p) {
    return IsPair(p) ? p + 2 : p + 1;
}

const char* MbsDec(const char* text, const char* p) {
    const char* prev = text;
    // A byte cannot be classified by looking backwards, so the walk starts at text and keeps the
    // last start before p.
    for (const char* q = text; q < p; q = MbsInc(q)) {
        prev = q;
    }
    return prev;
}

char* MbsUpr(char* text) {
    for (char* p = text; *p != '\0';) {
        if (IsPair(p)) {
            p += 2;
            continue;
        }
        if (*p >= 'a' && *p <= 'z') {
            *p = static_cast<char>(*p - 'a' + 'A');
        }
        ++p;
    }
    return text;
}

const char* MbsChr(const char* text, char c) {
    for (const char* p = text; *p != '\0'; p = MbsInc(p)) {
        if (*p == c) {
            return p;
        }
    }
    return nullptr;
}

const char* MbsRChr(const char* text, char c) {
    const char* found = nullptr;
    for (const char* p = text; *p != '\0'; p = MbsInc(p)) {
        if (*p == c) {
            found = p;
        }
    }
    return found;
}

void MbsCopy(char* out, std::size_t size, const char* src) {
    std::size_t n = 0;
    while (src[n] != '\0') {
        const std::size_t step = IsPair(src + n) ? 2 : 1;
        // With size 4 and two double-byte characters, the second would bring n to 4, above 3, so
        // only the first is copied.
        if (n + step > size - 1) {
            break;
        }
        n += step;
    }
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = src[i];
    }
    out[n] = '\0';
}
