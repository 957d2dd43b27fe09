/*
 * Reads a caller's memory block like a file through one moving position, without copying it, so
 * the block must stay alive until the last read.
 */
#include <algorithm>
#include <cstring>

#include "system/File.h"
#include "system/Gbk936.h"

void CMemFile::Attach(const void* buffer, uint32_t size) {
    m_buffer = static_cast<const uint8_t*>(buffer);
    m_size = buffer ? size : 0;
    m_position = 0;
}

uint32_t CMemFile::Read(void* buffer, uint32_t length) {
    if (m_buffer == nullptr || m_position >= m_size) {
        return 0;
    }
    const uint32_t n = std::min(length, m_size - m_position);
    std::memcpy(buffer, m_buffer + m_position, n);
    m_position += n;
    return n;
}

// Negative offsets work by unsigned wrap-around: from 10, an offset of -4 gives 6. Any origin but
// the two tested goes to the end and ignores the offset. Nothing is clamped; reads from beyond the
// size return 0.
uint32_t CMemFile::Seek(int32_t offset, int origin) {
    if (origin == SEEK_ORIGIN_CURRENT) {
        m_position += static_cast<uint32_t>(offset);
    } else if (origin == SEEK_ORIGIN_BEGIN) {
        m_position = static_cast<uint32_t>(offset);
    } else {
        m_position = m_size;
    }
    return m_position;
}

int CMemFile::ReadLine(char* out) {
    if (m_buffer == nullptr || m_position >= m_size) {
        return 0;
    }
    std::memset(out, 0, kLineSize);
    uint32_t length = 0;
    bool cut = false;
    uint32_t p = m_position;
    // Ends at a line feed after some text, at a zero byte or at the end of the buffer.
    while (p < m_size && m_buffer[p] != 0) {
        const char c = static_cast<char>(m_buffer[p++]);
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            if (length > 0) {
                break;
            }
            continue; // an empty line
        }
        if (length < kLineSize - 1) {
            out[length++] = c;
        } else {
            // The rest of an overlong line is still consumed, so the next call starts on the next
            // line.
            cut = true;
        }
    }
    m_position = p;
    if (cut) {
        // Do not leave half of a double-byte character at the cut.
        uint32_t i = 0;
        // Walks from the start because a trail byte alone can look like a lead byte. 'A', 'B',
        // lead stops at 2 and the lead is cleared.
        while (i + 1 < length) {
            i += MbsIsLead(static_cast<unsigned char>(out[i])) ? 2 : 1;
        }
        if (i + 1 == length && MbsIsLead(static_cast<unsigned char>(out[i]))) {
            out[i] = '\0';
        }
    }
    return length > 0 ? 1 : 0;
}
