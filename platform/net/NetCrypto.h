// Keys and sealing for the network library: an X25519 key exchange (libsodium kx) gives
// each connection one key per direction; sealed frames use ChaCha20-Poly1305 (IETF) with
// a per-direction frame counter as nonce, so a replayed, dropped or reordered sealed frame
// fails to open. (The extended-nonce form costs a quarter more per small message and buys
// nothing with counter nonces under per-connection keys.)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::net {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kTagBytes = 16;

// False when libsodium cannot start; nothing may be sealed then.
bool InitSodium();

// Zeroes memory that held a secret (never optimised away).
void WipeBytes(void* data, std::size_t size);
// Zeroes the whole buffer of text, then empties it and gives the buffer back.
void WipeString(std::string& text);

struct NetKeyPair {
    std::array<uint8_t, kKeyBytes> publicKey{};
    std::array<uint8_t, kKeyBytes> secretKey{};

    NetKeyPair() = default;
    NetKeyPair(const NetKeyPair&) = default;
    NetKeyPair& operator=(const NetKeyPair&) = default;
    ~NetKeyPair() { Wipe(); }
    void Wipe();
};

bool GenerateKeyPair(NetKeyPair& out);

std::string ToHex(const uint8_t* data, std::size_t size);
// Exactly 2 * size hex digits, either case.
bool FromHex(std::string_view hex, uint8_t* out, std::size_t size);

// The two session keys of one connection and the frame counters of both directions.
class CSessionCipher {
public:
    CSessionCipher() = default;
    CSessionCipher(const CSessionCipher&) = delete;
    CSessionCipher& operator=(const CSessionCipher&) = delete;
    ~CSessionCipher() { Reset(); }

    // False when the peer's public key is unusable.
    bool DeriveAsClient(const NetKeyPair& own, const uint8_t* serverPublicKey);
    bool DeriveAsServer(const NetKeyPair& own, const uint8_t* clientPublicKey);
    bool Ready() const { return m_ready; }
    void Reset();

    // Appends size + kTagBytes bytes to out.
    bool Seal(const uint8_t* plain, std::size_t size, std::vector<uint8_t>& out);
    // Seals the size bytes at data where they lie, so no plain copy is left behind; data
    // has room for kTagBytes more.
    bool SealInPlace(uint8_t* data, std::size_t size);
    // Replaces plain with the opened bytes; false when the frame does not authenticate.
    bool Open(const uint8_t* sealed, std::size_t size, std::vector<uint8_t>& plain);

private:
    std::array<uint8_t, kKeyBytes> m_rx{};
    std::array<uint8_t, kKeyBytes> m_tx{};
    uint64_t m_rxCount = 0;
    uint64_t m_txCount = 0;
    bool m_ready = false;
};

} // namespace plat::net
