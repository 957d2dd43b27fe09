/*
 * Encrypts and decrypts buffers with a DES variant, using one key or, from nine key bytes on, two
 * keys in three passes. DesCryptBuffer derives sixteen round keys per key half, then passes each
 * eight-byte block through CryptBlock, independently of the others. The permutations and S-boxes
 * are folded into lookup tables, built on first use and constant afterwards. Bits are numbered
 * from the low end of each byte and the halves are not exchanged at the end, so results differ
 * from standard DES.
 */
#include "system/Des.h"

#include <cstdint>
#include <cstring>

// A block is held in a uint64_t whose bit n - 1 is the block's bit n: loading the eight
// bytes little-endian gives the variant's numbering directly. Each table entry k names the
// 1-based input bit that becomes output bit k.

namespace {

// clang-format off
constexpr uint8_t kIp[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};

// The inverse of kIp: input bit 58 becomes output bit 1 there, and entry 58 here is 1. Decryption
// relies on this to recover both halves.
constexpr uint8_t kFp[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};

constexpr uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// Entries 1 to 28 fill c and 29 to 56 fill d. Multiples of 8 do not occur; in this numbering they
// are the top bits of the key bytes, so those bits have no effect.
constexpr uint8_t kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

constexpr uint8_t kPc2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

constexpr uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};
// clang-format on

uint64_t Permute(uint64_t in, const uint8_t* table, int count) {
    uint64_t out = 0;
    for (int k = 0; k < count; ++k) {
        out |= ((in >> (table[k] - 1)) & 1u) << k;
    }
    return out;
}

// IP and FP as eight byte-indexed tables each, and every S-box merged with P and indexed by
// its 6-bit input with b1 in bit 0.
struct Tables {
    uint64_t ip[8][256];
    uint64_t fp[8][256];
    uint32_t sp[8][64];

    Tables() {
        // A permutation moves each bit on its own, so the result for a block is the OR of the
        // results for its bytes. For byte 0 with value 2, input bit 2 is set; kIp names it in its
        // eighth entry, so ip[0][2] is 0x80.
        for (int byte = 0; byte < 8; ++byte) {
            for (int v = 0; v < 256; ++v) {
                const uint64_t in = static_cast<uint64_t>(v) << (8 * byte);
                ip[byte][v] = Permute(in, kIp, 64);
                fp[byte][v] = Permute(in, kFp, 64);
            }
        }
        for (int box = 0; box < 8; ++box) {
            for (int x = 0; x < 64; ++x) {
                const int b1 = x & 1, b2 = (x >> 1) & 1, b3 = (x >> 2) & 1;
                const int b4 = (x >> 3) & 1, b5 = (x >> 4) & 1, b6 = (x >> 5) & 1;
                // b1 and b6 choose the row, b2 to b5 the column with b2 the highest. For box 0 and
                // x = 2, row 0 and column 8 give 3; kP sends those two bits to positions 8 and 16,
                // so sp[0][2] is 0x10100.
                const uint8_t v = kSBoxes[box][2 * b1 + b6][8 * b2 + 4 * b3 + 2 * b4 + b5];
                // v's bit 0 becomes the first of the box's four output bits.
                const uint64_t placed = static_cast<uint64_t>(v) << (4 * box);
                sp[box][x] = static_cast<uint32_t>(Permute(placed, kP, 32));
            }
        }
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

uint64_t ApplyByteTables(const uint64_t (&table)[8][256], uint64_t in) {
    uint64_t out = 0;
    for (int byte = 0; byte < 8; ++byte) {
        out |= table[byte][(in >> (8 * byte)) & 0xFF];
    }
    return out;
}

uint32_t RotateRight(uint32_t v, int n) {
    // Boxes 1 to 7 pass 35 to 59, which the mask brings below 32. A count of 0 is handled apart,
    // because shifting a 32-bit value by 32 is undefined.
    n &= 31;
    return n == 0 ? v : (v >> n) | (v << (32 - n));
}

uint32_t RoundFunction(const Tables& t, uint32_t r, uint64_t k) {
    uint32_t out = 0;
    for (int box = 0; box < 8; ++box) {
        // Expansion group j takes bits 4j .. 4j + 5 (1-based, cyclic) of r.
        const uint32_t group = RotateRight(r, 4 * box + 31) & 63;
        // Box 0 rotates by 31, which puts bits 32 and 1 to 5 of r into the group; box 1 rotates by
        // 3 and gets 4 to 9. The boxes fill different output bits, so OR joins them.
        out |= t.sp[box][group ^ ((k >> (6 * box)) & 63)];
    }
    return out;
}

using RoundKeys = uint64_t[16];

void MakeRoundKeys(const uint8_t* key8, RoundKeys& keys) {
    uint64_t k64 = 0;
    for (int i = 0; i < 8; ++i) {
        k64 |= static_cast<uint64_t>(key8[i]) << (8 * i);
    }
    const uint64_t cd = Permute(k64, kPc1, 56);
    uint32_t c = static_cast<uint32_t>(cd & 0xFFFFFFF);
    uint32_t d = static_cast<uint32_t>(cd >> 28);
    for (int round = 0; round < 16; ++round) {
        // A left rotation in the table's numbering moves bit k + 1 to bit k.
        const int s = kRotations[round];
        c = ((c >> s) | (c << (28 - s))) & 0xFFFFFFF;
        d = ((d >> s) | (d << (28 - s))) & 0xFFFFFFF;
        keys[round] =
            Permute(static_cast<uint64_t>(c) | (static_cast<uint64_t>(d) << 28), kPc2, 48);
    }
}

uint64_t CryptBlock(const Tables& t, uint64_t block, const RoundKeys& keys, bool decrypt) {
    const uint64_t permuted = ApplyByteTables(t.ip, block);
    uint32_t l = static_cast<uint32_t>(permuted);
    uint32_t r = static_cast<uint32_t>(permuted >> 32);
    if (!decrypt) {
        for (int i = 0; i < 16; ++i) {
            const uint32_t next = l ^ RoundFunction(t, r, keys[i]);
            l = r;
            r = next;
        }
    } else {
        // Undoes the rounds from the last to the first: l holds what r was before the round, so
        // the round function can be computed again from it.
        for (int i = 15; i >= 0; --i) {
            const uint32_t next = r ^ RoundFunction(t, l, keys[i]);
            r = l;
            l = next;
        }
    }
    // L then R: no exchange before the final permutation.
    return ApplyByteTables(t.fp, static_cast<uint64_t>(l) | (static_cast<uint64_t>(r) << 32));
}

} // namespace

// Returns false for a null pointer or zero length. Output is written in whole blocks: length 13
// writes 16 bytes, so out needs room for the length rounded up to a multiple of 8. out may equal
// in, as each block is copied before it is written.
bool DesCryptBuffer(void* out, const void* in, std::size_t length, const void* key,
                    std::size_t keyLength, bool decrypt) {
    if (!out || !in || !key || length == 0) {
        return false;
    }
    const Tables& t = GetTables();

    uint8_t keyBytes[16] = {};
    // A shorter key is filled up with zeros and a longer one cut to 16 bytes.
    std::memcpy(keyBytes, key, keyLength < 16 ? keyLength : 16);
    RoundKeys keys1;
    RoundKeys keys2;
    MakeRoundKeys(keyBytes, keys1);
    const bool triple = keyLength >= 9;
    if (triple) {
        MakeRoundKeys(keyBytes + 8, keys2);
    }
    std::memset(keyBytes, 0, sizeof(keyBytes));

    const auto* src = static_cast<const uint8_t*>(in);
    auto* dst = static_cast<uint8_t*>(out);
    for (std::size_t offset = 0; offset < length; offset += 8) {
        uint8_t bytes[8] = {};
        const std::size_t n = length - offset < 8 ? length - offset : 8;
        std::memcpy(bytes, src + offset, n);
        uint64_t block = 0;
        for (int i = 0; i < 8; ++i) {
            block |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        }
        if (!triple) {
            block = CryptBlock(t, block, keys1, decrypt);
        } else {
            // Encryption runs encrypt, decrypt, encrypt; decryption flips each pass, and since the
            // outer two share keys1, the same order undoes it. Equal key halves reduce this to a
            // single pass.
            block = CryptBlock(t, block, keys1, decrypt);
            block = CryptBlock(t, block, keys2, !decrypt);
            block = CryptBlock(t, block, keys1, decrypt);
        }
        for (int i = 0; i < 8; ++i) {
            dst[offset + i] = static_cast<uint8_t>(block >> (8 * i));
        }
    }
    return true;
}
