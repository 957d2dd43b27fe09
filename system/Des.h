// The client's DES: the published tables and rounds, but bits are numbered from the least
// significant bit of each byte, the S-box outputs are taken least significant bit first
// and the halves are not exchanged before the final permutation, so it does not match
// standard DES. Files made for the client must be enciphered with exactly this variant.
#pragma once

#include <cstddef>

// Processes ceil(length / 8) blocks in ECB mode from in to out. Keys of up to 8 bytes give
// single DES, 9 to 16 bytes two-key triple DES (bytes past 16 are ignored). out must hold
// the rounded-up length; in is read for length bytes only (the last block is padded with
// zeros). in and out may be the same buffer. False, with nothing done, when out, in or key
// is null or length is 0. The key schedule lives on the caller's stack, so calls from
// several threads do not disturb each other.
bool DesCryptBuffer(void* out, const void* in, std::size_t length, const void* key,
                    std::size_t keyLength, bool decrypt);
