/*
 * Checks DesCryptBuffer against a second, slow DES kept in this file. ReferenceDes first proves
 * itself in standard mode on known key, plain and cipher triples; the same tables, read with the
 * other bit numbering, then give the blocks DesCryptBuffer must produce for random single keys and
 * for longer keys. The later tests call DesCryptBuffer directly or through Crypt and pin its
 * behaviour around the cipher: round trips, padding, work in place, the choice of mode by key
 * length, and refused arguments. The random data comes from generators with constant seeds, so a
 * failing trial can be repeated.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "system/Des.h"

namespace {

// A plain DES written bit by bit from the algorithm's description, independent of the
// implementation: bit arrays indexed from 1, tables applied literally. `standard` selects
// the published numbering (most significant bit first, S-box output most significant bit
// first, halves exchanged before the final permutation).
class ReferenceDes {
public:
    // Derives the sixteen round keys from the eight bytes at key8. kPc1 picks 56 of the 64 key
    // bits, its first 28 entries filling c and the rest d; positions 8, 16 and so on up to 64
    // appear nowhere in it, so those bits have no effect. In standard mode c[1] is key bit 57, the
    // top bit of the last byte; in the variant the same position is that byte's lowest bit.
    ReferenceDes(const uint8_t* key8, bool standard) : m_standard(standard) {
        Bits<64> key = Load(key8);
        Bits<28> c, d;
        for (int k = 1; k <= 28; ++k) {
            c[k] = key[kPc1[k - 1]];
            d[k] = key[kPc1[k + 27]];
        }
        for (int round = 0; round < 16; ++round) {
            for (int s = 0; s < kShifts[round]; ++s) {
                // The first bit of each half is kept aside because the shift below overwrites it;
                // it comes back in at position 28, which makes the shift a rotation.
                const int c1 = c[1], d1 = d[1];
                for (int k = 1; k < 28; ++k) {
                    c[k] = c[k + 1];
                    d[k] = d[k + 1];
                }
                c[28] = c1;
                d[28] = d1;
            }
            for (int k = 1; k <= 48; ++k) {
                // kPc2 numbers c and d as one run of 56 bits: entry 14 reads c[14], while entry 41
                // reads d[13].
                const int from = kPc2[k - 1];
                m_keys[round][k] = from <= 28 ? c[from] : d[from - 28];
            }
        }
    }

    // Runs the sixteen rounds on the eight bytes at `in` and returns the result, leaving the
    // object unchanged, so one instance can serve many blocks.
    std::array<uint8_t, 8> Block(const uint8_t* in, bool decrypt) const {
        const Bits<64> input = Load(in);
        Bits<32> l, r;
        for (int k = 1; k <= 32; ++k) {
            l[k] = input[kIp[k - 1]];
            r[k] = input[kIp[k + 31]];
        }
        for (int i = 0; i < 16; ++i) {
            if (!decrypt) {
                const Bits<32> f = F(r, m_keys[i]);
                // The new half goes to a temporary because the old r must still move into l before
                // it is replaced.
                Bits<32> next;
                for (int k = 1; k <= 32; ++k) {
                    next[k] = l[k] ^ f[k];
                }
                l = r;
                r = next;
            } else {
                // Undoes one encrypting round: the last round left the old r in l, so F of l with
                // the same key gives back the mask that was mixed into r. The keys run from 15
                // down to 0 for that reason. This relies on l and r starting as encryption left
                // them, which holds for the variant, where the halves are joined without an
                // exchange.
                const Bits<32> f = F(l, m_keys[15 - i]);
                Bits<32> next;
                for (int k = 1; k <= 32; ++k) {
                    next[k] = r[k] ^ f[k];
                }
                r = l;
                l = next;
            }
        }
        Bits<64> joined;
        for (int k = 1; k <= 32; ++k) {
            // Besides the bit order in Load, Store and F, this exchange of halves is the one place
            // where the two modes part.
            joined[k] = m_standard ? r[k] : l[k];
            joined[k + 32] = m_standard ? l[k] : r[k];
        }
        Bits<64> output;
        for (int k = 1; k <= 64; ++k) {
            // kFp reverses kIp: input bit 1 goes to position 40 by kIp[39], and output bit 1 is
            // read back from position 40 by kFp[0].
            output[k] = joined[kFp[k - 1]];
        }
        return Store(output);
    }

private:
    // One int per bit, with an extra slot so that indexes run from 1 to N and the tables need no
    // adjustment. Slot 0 carries no data.
    template <int N> using Bits = std::array<int, N + 1>;

    // Spreads eight bytes into bits 1 to 64. Bit 10, for example, is in byte 1: standard mode
    // shifts that byte right by 6, the variant by 1.
    Bits<64> Load(const uint8_t* bytes) const {
        Bits<64> bits{};
        for (int n = 1; n <= 64; ++n) {
            const int i = n - 1;
            bits[n] = (bytes[i / 8] >> (m_standard ? 7 - i % 8 : i % 8)) & 1;
        }
        return bits;
    }

    // The inverse of Load, with the same shifts; the two must change together. The bytes have to
    // start at zero, since the bits are ORed in one at a time.
    std::array<uint8_t, 8> Store(const Bits<64>& bits) const {
        std::array<uint8_t, 8> bytes{};
        for (int n = 1; n <= 64; ++n) {
            const int i = n - 1;
            bytes[i / 8] |= static_cast<uint8_t>(bits[n] << (m_standard ? 7 - i % 8 : i % 8));
        }
        return bytes;
    }

    // The round function: widens the half to 48 bits, mixes in the round key, shrinks each group
    // of six bits to four through its S-box and scatters the 32 results with kP.
    Bits<32> F(const Bits<32>& r, const Bits<48>& key) const {
        Bits<48> e;
        for (int k = 1; k <= 48; ++k) {
            // kE uses half of the positions twice, so neighbouring S-boxes share input bits: r[32]
            // feeds both e[1] and e[47].
            e[k] = r[kE[k - 1]] ^ key[k];
        }
        Bits<32> s;
        for (int j = 0; j < 8; ++j) {
            const int* b = &e[6 * j]; // b[1] .. b[6]
            // The outer two bits choose the row and the inner four the column. Bits 101100 give
            // row 2 and column 6, which in the first box holds 2.
            const int v = kS[j][2 * b[1] + b[6]][8 * b[2] + 4 * b[3] + 2 * b[4] + b[5]];
            for (int q = 0; q < 4; ++q) {
                // The value 2 is written as 0, 0, 1, 0 in standard mode and as 0, 1, 0, 0 in the
                // variant.
                s[4 * j + 1 + q] = (v >> (m_standard ? 3 - q : q)) & 1;
            }
        }
        Bits<32> out;
        for (int k = 1; k <= 32; ++k) {
            out[k] = s[kP[k - 1]];
        }
        return out;
    }

    // In this and the other position tables, the entry's place is the destination and its value is
    // the source position, counted from 1.
    static constexpr int kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
    static constexpr int kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
    static constexpr int kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                   12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                   22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
    static constexpr int kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                   2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
    static constexpr int kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                     10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                     63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                     14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
    // The first 24 entries are all 28 or less and the last 24 all above it, so c supplies the key
    // bits of the first four S-boxes and d those of the other four.
    static constexpr int kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                     23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                     41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                     44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
    // The shifts add up to 28, so after the last round both halves are back where they began.
    static constexpr int kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
    // Indexed by box, row and column, all from 0, unlike the bit arrays.
    static constexpr int kS[8][4][16] = {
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

    bool m_standard;
    // Kept in encrypting order; decryption walks them backwards instead of storing a second set.
    std::array<Bits<48>, 16> m_keys{};
};

// Turns pairs of hex digits into bytes. A last unpaired digit is dropped, and std::stoi throws if
// a pair does not start with a digit it can read.
std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Keeps the low eight bits of each draw. Every byte advances rng, so adding or reordering calls
// changes all the data a test draws afterwards.
std::vector<uint8_t> Random(std::mt19937& rng, std::size_t n) {
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

// Rounds the output up to whole blocks, 9 bytes in giving 16 out, but passes the true input
// length, so the padding is left to DesCryptBuffer. A refusal is recorded as a failure without
// stopping the test, and the buffer is still returned.
std::vector<uint8_t> Crypt(const std::vector<uint8_t>& in, const std::vector<uint8_t>& key,
                           bool decrypt) {
    std::vector<uint8_t> out((in.size() + 7) / 8 * 8);
    EXPECT_TRUE(DesCryptBuffer(out.data(), in.data(), in.size(), key.data(), key.size(), decrypt));
    return out;
}

// The reference itself is checked against published DES results (FIPS 46 worked example,
// and vectors from an outside DES).
TEST(DesReference, StandardModeMatchesPublishedDes) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
        {"6fdb881fabbbb77e", "58aadc95f1128e5f", "f5eddc4e8bcfdb92"},
        {"801a32792ce5c599", "bec571d4f2f000b5", "284707f766b00f5a"},
        {"7c71921dcfd777c1", "e509c373950219d6", "1db89ce80390f15e"},
        {"a7988a7bd02643e8", "7c693536898b4b55", "61cd0ce60514041c"},
        {"7052f733e588fc76", "5ffff5c94aff8c80", "89a3620524358e0f"},
        {"c52500dd88cd72b5", "4d892f665f8919ac", "9c0e09392e74ef12"},
        {"ad36e3b919c2ceaa", "44df8e056b4df810", "dcd00f0ed4597a97"},
        {"4e51aae45f0dfb96", "6d4e3005f7684fa1", "f6b22ce05907314e"},
        {"4ac9b201cd32ae6b", "1be2c115df88f512", "8ba39d3d373214bd"},
        {"3acaa6023d87c657", "d412a9aa15fe6b2e", "7793ad539c83d84e"},
        {"85b38d761dad8911", "037c017c5c24fac1", "e1ff75337c415958"},
        {"199c1a44cc23cee3", "c4760fe38314e7f6", "e0b880528d07d5e1"},
    };
    for (const auto& c : cases) {
        const auto key = Hex(c.key);
        const auto plain = Hex(c.plain);
        // `true` selects the published numbering. A match here vouches for the tables and the
        // round logic that the variant shares.
        const auto got = ReferenceDes(key.data(), true).Block(plain.data(), false);
        EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), Hex(c.cipher)) << c.key;
    }
}

TEST(Des, VariantMatchesTheBitByBitReference) {
    std::mt19937 rng(20240611);
    for (int trial = 0; trial < 64; ++trial) {
        const auto key = Random(rng, 8);
        const auto block = Random(rng, 8);
        const ReferenceDes ref(key.data(), false);
        // The same random block serves as plaintext and as ciphertext, since any eight bytes are
        // valid input in either direction.
        for (const bool decrypt : {false, true}) {
            const auto want = ref.Block(block.data(), decrypt);
            EXPECT_EQ(Crypt(block, key, decrypt), std::vector<uint8_t>(want.begin(), want.end()))
                << "trial " << trial << " decrypt " << decrypt;
        }
    }
}

TEST(Des, TripleKeyIsEncryptDecryptEncryptWithTheReference) {
    std::mt19937 rng(7);
    // Lengths 9 and 12 leave the second key partly filled, 16 fills it exactly, and 20 has four
    // bytes too many.
    for (const std::size_t keyLength : {9u, 12u, 16u, 20u}) {
        auto key = Random(rng, keyLength);
        const auto block = Random(rng, 8);
        // With 12 key bytes the second key is bytes 8 to 11 followed by four zeros; with 20, bytes
        // 16 to 19 are left out, so DesCryptBuffer must ignore them too.
        std::vector<uint8_t> k2(key.begin() + 8,
                                key.begin() + std::min<std::size_t>(16, keyLength));
        k2.resize(8, 0);
        const ReferenceDes r1(key.data(), false), r2(k2.data(), false);
        // The first key is used on both outer steps and the second only for the decryption between
        // them.
        auto step = r1.Block(block.data(), false);
        step = r2.Block(step.data(), true);
        step = r1.Block(step.data(), false);
        EXPECT_EQ(Crypt(block, key, false), std::vector<uint8_t>(step.begin(), step.end()))
            << keyLength;
    }
}

TEST(Des, VariantDiffersFromStandardDes) {
    const auto key = Hex("133457799bbcdff1");
    const auto plain = Hex("0123456789abcdef");
    const auto variant = Crypt(plain, key, false);
    // This is the standard cipher for the same key and plaintext, taken from the first case of the
    // published table above.
    EXPECT_NE(variant, Hex("85e813540f0ab405"));
    EXPECT_EQ(Crypt(variant, key, true), plain);
}

TEST(Des, RoundTripsForSingleAndTripleKeysAndAnyLength) {
    std::mt19937 rng(99);
    struct Case {
        std::size_t keyLength;
        std::size_t length;
    };
    // Lengths 9 and 23 end in a partial block, a 3-byte key is shorter than one DES key, and an
    // 11-byte key reaches only partly into the second.
    const Case cases[] = {{8, 8}, {8, 9}, {8, 1000}, {16, 16}, {16, 23}, {3, 8}, {11, 64}};
    for (const auto& c : cases) {
        const auto key = Random(rng, c.keyLength);
        auto data = Random(rng, c.length);
        const auto cipher = Crypt(data, key, false);
        data.resize(cipher.size(), 0); // the tail of the last block was taken as zeros
        EXPECT_NE(cipher, data);
        EXPECT_EQ(Crypt(cipher, key, true), data) << c.keyLength << " " << c.length;
    }
}

TEST(Des, InPlaceMatchesSeparateBuffers) {
    std::mt19937 rng(5);
    const auto key = Random(rng, 8);
    const auto data = Random(rng, 40);
    auto inPlace = data;
    // The 40 bytes are exactly five blocks, so rounding up cannot write past the end of the shared
    // buffer.
    ASSERT_TRUE(
        DesCryptBuffer(inPlace.data(), inPlace.data(), inPlace.size(), key.data(), 8, false));
    EXPECT_EQ(inPlace, Crypt(data, key, false));
}

TEST(Des, LengthNineWritesTwoBlocks) {
    const std::vector<uint8_t> key(8, 0x42);
    std::vector<uint8_t> in(9, 0x11);
    // One block more than the call may write; the 0xEE fill shows which blocks were touched.
    std::vector<uint8_t> out(24, 0xEE);
    ASSERT_TRUE(DesCryptBuffer(out.data(), in.data(), 9, key.data(), 8, false));
    EXPECT_NE(std::vector<uint8_t>(out.begin() + 8, out.begin() + 16),
              std::vector<uint8_t>(8, 0xEE));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.end()), std::vector<uint8_t>(8, 0xEE));
}

TEST(Des, EightZeroKeyBytesMoreMakeItTriple) {
    const auto key8 = Hex("0123456789abcdef");
    auto key16 = key8;
    // The first eight key bytes stay the same, so a differing result shows that the key length
    // itself selects the triple mode.
    key16.resize(16, 0);
    const auto plain = Hex("4e6f772069732074");
    EXPECT_NE(Crypt(plain, key8, false), Crypt(plain, key16, false));
}

TEST(Des, RejectsNullBuffersKeyAndEmptyLength) {
    uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t key[8] = {};
    EXPECT_FALSE(DesCryptBuffer(nullptr, buf, 8, key, 8, false));
    EXPECT_FALSE(DesCryptBuffer(buf, nullptr, 8, key, 8, false));
    EXPECT_FALSE(DesCryptBuffer(buf, buf, 8, nullptr, 8, false));
    EXPECT_FALSE(DesCryptBuffer(buf, buf, 0, key, 8, false));
    // The refused calls had this buffer as source or target, so its first and last bytes must
    // still hold their starting values.
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[7], 8);
}

} // namespace
