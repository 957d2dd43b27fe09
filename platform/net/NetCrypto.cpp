/*
 * Wraps libsodium for one connection's encryption. From its own key pair and the peer's public
 * key, each side derives two session keys, one per direction. Messages are then sealed with
 * ChaCha20-Poly1305 under a nonce built from a counter kept per direction. The counter is not part
 * of the sealed bytes, so the receiver must open messages in exactly the order they were sealed,
 * with none left out.
 */
#include "platform/net/NetCrypto.h"

#include <sodium.h>

#include <cstring>

namespace plat::net {
namespace {

// libsodium writes these sizes without being told how long our buffers are, so a mismatch has to
// stop the build.
static_assert(crypto_kx_PUBLICKEYBYTES == kKeyBytes && crypto_kx_SECRETKEYBYTES == kKeyBytes);
static_assert(crypto_kx_SESSIONKEYBYTES == kKeyBytes);
static_assert(crypto_aead_chacha20poly1305_ietf_KEYBYTES == kKeyBytes);
static_assert(crypto_aead_chacha20poly1305_ietf_ABYTES == kTagBytes);

using Nonce = std::array<uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES>;

// Keys are fresh per connection, so a counter never repeats a nonce under one key (and the
// short nonce of the IETF form is enough: nothing is drawn at random).
Nonce CounterNonce(uint64_t count) {
    // The count fills the first 8 bytes, low byte first, and the rest stay zero: 258 gives 02 01
    // 00 and so on. Both ends must build it alike or nothing opens.
    Nonce nonce{};
    for (std::size_t i = 0; i < 8; ++i) {
        nonce[i] = static_cast<uint8_t>(count >> (8 * i));
    }
    return nonce;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

bool InitSodium() {
    // sodium_init returns 1 when the library is already set up, so repeated calls succeed too.
    return sodium_init() >= 0;
}

void WipeBytes(void* data, std::size_t size) {
    if (data != nullptr && size != 0) {
        // A plain memset could be optimised away when the memory is not read again; sodium_memzero
        // is not.
        sodium_memzero(data, size);
    }
}

void WipeString(std::string& text) {
    // The capacity, not only the size: an earlier longer value may have left bytes there.
    text.resize(text.capacity());
    WipeBytes(text.data(), text.size());
    text.clear();
    // Shrinking comes last because it may free the buffer, which has to be wiped by then.
    text.shrink_to_fit();
}

void NetKeyPair::Wipe() {
    sodium_memzero(secretKey.data(), secretKey.size());
}

bool GenerateKeyPair(NetKeyPair& out) {
    if (!InitSodium()) {
        return false;
    }
    return crypto_kx_keypair(out.publicKey.data(), out.secretKey.data()) == 0;
}

std::string ToHex(const uint8_t* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex.push_back(digits[data[i] >> 4]);
        hex.push_back(digits[data[i] & 0x0F]);
    }
    return hex;
}

bool FromHex(std::string_view hex, uint8_t* out, std::size_t size) {
    // The length must match exactly: 32 bytes need 64 digits.
    if (hex.size() != size * 2) {
        return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            // Bytes before the bad digit are already written, so out is only meaningful when the
            // result is true.
            return false;
        }
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

bool CSessionCipher::DeriveAsClient(const NetKeyPair& own, const uint8_t* serverPublicKey) {
    // Old keys and counters go first, so a failed derivation leaves a cipher that refuses to seal
    // or open.
    Reset();
    m_ready = crypto_kx_client_session_keys(m_rx.data(), m_tx.data(), own.publicKey.data(),
                                            own.secretKey.data(), serverPublicKey) == 0;
    return m_ready;
}

// The server call assigns the two keys the other way round, so its receive key equals the client's
// send key. Both ends using the same call would not understand each other.
bool CSessionCipher::DeriveAsServer(const NetKeyPair& own, const uint8_t* clientPublicKey) {
    Reset();
    m_ready = crypto_kx_server_session_keys(m_rx.data(), m_tx.data(), own.publicKey.data(),
                                            own.secretKey.data(), clientPublicKey) == 0;
    return m_ready;
}

// Counters restart only together with the keys; restarting them under a kept key would repeat
// nonces.
void CSessionCipher::Reset() {
    sodium_memzero(m_rx.data(), m_rx.size());
    sodium_memzero(m_tx.data(), m_tx.size());
    m_rxCount = 0;
    m_txCount = 0;
    m_ready = false;
}

bool CSessionCipher::Seal(const uint8_t* plain, std::size_t size, std::vector<uint8_t>& out) {
    // The sealed message is appended: 5 bytes already in out plus 10 of plain text and a 16-byte
    // tag make 31. On failure out is cut back to its 5 bytes.
    const std::size_t at = out.size();
    out.resize(at + size + kTagBytes);
    if (size > 0) {
        std::memcpy(out.data() + at, plain, size);
    }
    if (!SealInPlace(out.data() + at, size)) {
        out.resize(at);
        return false;
    }
    return true;
}

// Encrypts over the plain text and writes the tag after it, so data must have room for size +
// kTagBytes.
bool CSessionCipher::SealInPlace(uint8_t* data, std::size_t size) {
    // Stopping at the maximum keeps the counter from wrapping to 0 and reusing a nonce.
    if (!m_ready || m_txCount == UINT64_MAX) {
        return false;
    }
    const Nonce nonce = CounterNonce(m_txCount);
    unsigned long long written = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(data, &written, data, size, nullptr, 0, nullptr,
                                              nonce.data(), m_tx.data());
    ++m_txCount;
    return true;
}

bool CSessionCipher::Open(const uint8_t* sealed, std::size_t size, std::vector<uint8_t>& plain) {
    // A size of exactly kTagBytes is valid and opens to an empty message.
    if (!m_ready || size < kTagBytes || m_rxCount == UINT64_MAX) {
        return false;
    }
    const Nonce nonce = CounterNonce(m_rxCount);
    plain.resize(size - kTagBytes);
    unsigned long long written = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &written, nullptr, sealed, size,
                                                  nullptr, 0, nonce.data(), m_rx.data()) != 0) {
        // The counter stays where it was, so a forged or damaged message does not keep the genuine
        // next one from opening.
        plain.clear();
        return false;
    }
    ++m_rxCount;
    return true;
}

} // namespace plat::net
