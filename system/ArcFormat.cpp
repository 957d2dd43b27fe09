#include "system/ArcFormat.h"

#include <array>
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
std::size_t StoreWord(uint64_t& w) {
    const uint64_t geA = w + kOnes * (0x80 - 'a'); // no byte carries: all are below 0x80
    const uint64_t gtZ = w + kOnes * (0x80 - 'z' - 1);
    w ^= (geA & ~gtZ & kHighs) >> 2; // 0x20 off each lower-case letter
    const uint64_t slashes = ZeroBytes(w ^ (kOnes * '/'));
    const uint64_t separators = slashes | ZeroBytes(w ^ (kOnes * '\\'));
    w ^= (slashes >> 7) * ('/' ^ '\\');
    return separators ? (63 - std::countl_zero(separators)) / 8 + 1 : 0;
}

// The first count (1 to 8) of eight stored bytes into the hash, with no branch: the shifts
// a byte gets, by the hasher's place in its five-byte cycle.
void HashWord(uint64_t w, std::size_t count, ArcHasher& hasher) {
    static constexpr auto kShifts = [] {
        std::array<std::array<uint8_t, 8>, 5> shifts{};
        for (int phase = 0; phase < 5; ++phase) {
            for (int j = 0; j < 8; ++j) {
                shifts[phase][j] = static_cast<uint8_t>(5 * ((phase + j) % 5));
            }
        }
        return shifts;
    }();
    const auto& shifts = kShifts[hasher.shift / 5];
    uint32_t sum = 0;
    for (std::size_t j = 0; j < 8; ++j) {
        const auto byte = static_cast<uint8_t>(w >> (8 * j));
        const uint32_t term = uint32_t{static_cast<uint8_t>(byte - 32)} << shifts[j];
        sum += term & (0u - static_cast<uint32_t>(j < count));
    }
    hasher.sum += sum;
    hasher.shift = shifts[count % 5];
}

// Every file opened runs this: plain ASCII goes eight bytes at a time, the rest byte by
// byte.
template <bool kHash>
std::size_t StoreName(const char* path, char* out, std::size_t& folder, ArcHasher& hasher) {
    const std::size_t size = std::strlen(path);
    std::size_t n = 0;
    folder = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (n + 8 <= size && n + 8 <= kArcPathSize - 1) {
            uint64_t w;
            std::memcpy(&w, path + n, 8);
            if ((w & kHighs) != 0) {
                break; // a double-byte character: byte by byte from here
            }
            const std::size_t after = StoreWord(w);
            folder = after ? n + after : folder;
            std::memcpy(out + n, &w, 8);
            if constexpr (kHash) {
                HashWord(w, 8, hasher);
            }
            n += 8;
        }
        // The last few bytes as one word too: the eight ending the name, shifted down.
        const std::size_t rest = size - n;
        if (rest != 0 && rest < 8 && size >= 8 && n + 8 <= kArcPathSize - 1) {
            uint64_t w;
            std::memcpy(&w, path + size - 8, 8);
            w >>= 8 * (8 - rest); // zeros above: no letters, no separators
            if ((w & kHighs) == 0) {
                const std::size_t after = StoreWord(w);
                folder = after ? n + after : folder;
                std::memcpy(out + n, &w, 8);
                if constexpr (kHash) {
                    HashWord(w, rest, hasher);
                }
                n = size;
            }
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
            if constexpr (kHash) {
                hasher.Add(c);
                hasher.Add(static_cast<unsigned char>(path[n + 1]));
            }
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
        if constexpr (kHash) {
            hasher.Add(static_cast<unsigned char>(stored));
        }
    }
    out[n] = '\0';
    return n;
}

} // namespace

std::size_t ArcStoredName(const char* path, char* out, std::size_t* folderLength,
                          ArcHasher* hasher) {
    std::size_t folder = 0;
    ArcHasher unused;
    const std::size_t n = hasher ? StoreName<true>(path, out, folder, *hasher)
                                 : StoreName<false>(path, out, folder, unused);
    if (folderLength != nullptr) {
        *folderLength = folder;
    }
    return n;
}

void ArcKey::Set(const char* stored) {
    MbsCopy(text, kArcPathSize, stored);
    length = std::strlen(text);
    hash = ArcHashName(text);
    Pad();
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
