#include "system/ArcFormat.h"

#include <bit>
#include <cstring>

#include "system/Checksum.h"
#include "system/Gbk936.h"
#include "system/Settings.h"

uint32_t ArcHashName(const char* text) {
    // The shifts repeat every five bytes: whole groups keep the additions independent.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    auto term = [](unsigned char c, int shift) {
        return static_cast<uint32_t>(static_cast<uint8_t>(c - 32)) << shift;
    };
    uint32_t sum = 0;
    for (;;) {
        if (p[0] == 0) {
            break;
        }
        if (p[1] == 0) {
            return (sum + term(p[0], 0)) % kArcHashModulus;
        }
        if (p[2] == 0) {
            return (sum + term(p[0], 0) + term(p[1], 5)) % kArcHashModulus;
        }
        if (p[3] == 0) {
            return (sum + term(p[0], 0) + term(p[1], 5) + term(p[2], 10)) % kArcHashModulus;
        }
        if (p[4] == 0) {
            return (sum + term(p[0], 0) + term(p[1], 5) + term(p[2], 10) + term(p[3], 15)) %
                   kArcHashModulus;
        }
        sum += term(p[0], 0) + term(p[1], 5) + term(p[2], 10) + term(p[3], 15) + term(p[4], 20);
        p += 5;
    }
    return sum % kArcHashModulus;
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;

// The high bit of every byte of x that is zero.
constexpr uint64_t ZeroBytes(uint64_t x) {
    return ~(((x & ~kHighs) + ~kHighs) | x) & kHighs;
}

// Eight single-byte characters at once: upper-cased, '/' made '\'. Returns the position
// after the last separator among them, 0 without one.
std::size_t StoreWord(uint64_t w, char* out) {
    const uint64_t geA = w + kOnes * (0x80 - 'a'); // no byte carries: all are below 0x80
    const uint64_t gtZ = w + kOnes * (0x80 - 'z' - 1);
    w ^= (geA & ~gtZ & kHighs) >> 2; // 0x20 off each lower-case letter
    const uint64_t slashes = ZeroBytes(w ^ (kOnes * '/'));
    const uint64_t separators = slashes | ZeroBytes(w ^ (kOnes * '\\'));
    w ^= (slashes >> 7) * ('/' ^ '\\');
    std::memcpy(out, &w, 8);
    return separators ? (63 - std::countl_zero(separators)) / 8 + 1 : 0;
}

} // namespace

std::size_t ArcStoredName(const char* path, char* out, std::size_t* folderLength) {
    // Look-ups run this for every file opened: plain ASCII goes eight bytes at a time.
    const std::size_t size = std::strlen(path);
    std::size_t n = 0;
    std::size_t folder = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (n + 8 <= size && n + 8 <= kArcPathSize - 1) {
            uint64_t w;
            std::memcpy(&w, path + n, 8);
            if ((w & kHighs) != 0) {
                break; // a double-byte character: byte by byte from here
            }
            if (const std::size_t after = StoreWord(w, out + n)) {
                folder = n + after;
            }
            n += 8;
        }
    }
    while (n < size) {
        const auto c = static_cast<unsigned char>(path[n]);
        if (MbsIsLead(c) && n + 1 < size) {
            if (n + 2 > kArcPathSize - 1) {
                break;
            }
            out[n] = path[n];
            out[n + 1] = path[n + 1];
            n += 2;
            continue;
        }
        if (n + 1 > kArcPathSize - 1) {
            break;
        }
        char stored = path[n];
        if (c >= 'a' && c <= 'z') {
            stored = static_cast<char>(c - 'a' + 'A');
        } else if (c == '/' || c == '\\') {
            stored = '\\';
            folder = n + 1;
        }
        out[n++] = stored;
    }
    out[n] = '\0';
    if (folderLength != nullptr) {
        *folderLength = folder;
    }
    return n;
}

namespace {

// A setting that does not parse gives the fallback, so two different fallbacks tell.
bool ReadU32(std::string_view name, uint32_t& value, std::string& error) {
    value = zor::GetSettingU32(name, 0);
    if (value != zor::GetSettingU32(name, 1)) {
        error = "The setting " + std::string(name) + " is not a 32-bit number";
        return false;
    }
    return true;
}

} // namespace

bool ReadArcKeys(ArcKeys& keys, std::string& error) {
    if (!ReadU32(zor::kArchiveSeed, keys.seed, error) ||
        !ReadU32(zor::kScrambleMultiplier, keys.multiplier, error)) {
        return false;
    }
    if (!IsValidScrambleMultiplier(keys.multiplier)) {
        error = "The setting " + std::string(zor::kScrambleMultiplier) +
                " must be odd: an even multiplier cannot be undone";
        return false;
    }
    return true;
}
