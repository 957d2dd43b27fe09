// Bounds-checked reading of the little-endian model, skeleton and motion files: every read
// is checked against the bytes left, and a short file raises CZorException naming what
// was being read.
#pragma once

#include <cstdint>
#include <cstring>

#include "system/ZorException.h"

class CByteReader {
public:
    CByteReader(const uint8_t* data, uint32_t size, const char* function)
        : m_data(data), m_size(size), m_function(function) {}

    uint32_t Left() const { return m_size - m_position; }
    uint32_t Position() const { return m_position; }

    // Raises unless count items of itemSize bytes are left.
    void Need(uint32_t count, uint32_t itemSize, const char* what) const {
        if (static_cast<uint64_t>(count) * itemSize > Left()) {
            RaiseError(__FILE__, __LINE__, m_function, "File too short for %s: ", what);
        }
    }
    const uint8_t* Take(uint32_t bytes, const char* what) {
        Need(bytes, 1, what);
        const uint8_t* p = m_data + m_position;
        m_position += bytes;
        return p;
    }
    void Copy(void* out, uint32_t bytes, const char* what) {
        const uint8_t* from = Take(bytes, what);
        if (bytes != 0) {
            std::memcpy(out, from, bytes);
        }
    }
    uint32_t U32(const char* what) {
        uint32_t v = 0;
        Copy(&v, 4, what);
        return v;
    }
    float F32(const char* what) {
        float v = 0;
        Copy(&v, 4, what);
        return v;
    }
    void Skip(uint32_t bytes, const char* what) { Take(bytes, what); }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
    const char* m_function;
};
