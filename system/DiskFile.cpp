/*
 * Wraps one POSIX descriptor as a file object with whole-buffer transfers and little-endian
 * integers. OpenRead and OpenWrite put the descriptor in m_fd and Close sets it back to -1, the
 * value the other calls test before they touch the file. Read, ReadAt and Write loop through
 * TransferAll. The integer calls go through Read and Write and so advance the same file position.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/fs/Path.h"
#include "system/File.h"

namespace {

int ToWhence(int origin) {
    switch (origin) {
    case SEEK_ORIGIN_CURRENT:
        return SEEK_CUR;
    case SEEK_ORIGIN_END:
        return SEEK_END;
    // Any other origin counts from the start of the file.
    default:
        return SEEK_SET;
    }
}

// Repeats a transfer until length bytes are done, the end (0) or an error. A short
// transfer is not a failure; an error reports 0, as a failed transfer does.
template <class Step> uint32_t TransferAll(uint32_t length, Step step) {
    uint32_t done = 0;
    while (done < length) {
        // step must go on from the count it is given: a 100-byte read that first yields 60 asks
        // next for the 40 bytes at offset 60.
        const ssize_t n = step(done);
        if (n < 0) {
            // A signal broke in before any data moved, so the same range is asked for again.
            if (errno == EINTR) {
                continue;
            }
            return 0;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    return done;
}

} // namespace

CDiskFile::~CDiskFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool CDiskFile::OpenRead(const char* path) {
    // Closed before path is checked, so a failed open, a null path included, leaves no file open
    // rather than the old one.
    CDiskFile::Close();
    if (path == nullptr) {
        return false;
    }
    m_fd = ::open(plat::ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

bool CDiskFile::OpenWrite(const char* path, int mode) {
    CDiskFile::Close();
    if (path == nullptr) {
        return false;
    }
    // Modes other than WRITE_TRUNCATE keep what the file holds; unless WRITE_APPEND is given,
    // writing then starts at offset 0, over the old bytes.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == WRITE_TRUNCATE ? O_TRUNC : 0);
    m_fd = ::open(plat::ResolvePathForCreate(path).c_str(), flags, 0644);
    // Moves to the end once, without O_APPEND, so a later Seek can still write elsewhere.
    if (m_fd >= 0 && mode == WRITE_APPEND) {
        ::lseek(m_fd, 0, SEEK_END);
    }
    return m_fd >= 0;
}

void CDiskFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second Close, or the destructor after it, do nothing.
        m_fd = -1;
    }
}

uint32_t CDiskFile::GetSize() {
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) {
        return 0;
    }
    constexpr auto kMax = std::numeric_limits<uint32_t>::max();
    // Larger files report 0xFFFFFFFF instead of wrapping: 4 GiB plus 10 bytes would otherwise come
    // out as 10.
    return st.st_size > static_cast<off_t>(kMax) ? kMax : static_cast<uint32_t>(st.st_size);
}

uint32_t CDiskFile::Read(void* buffer, uint32_t length) {
    if (m_fd < 0 || buffer == nullptr) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    return TransferAll(length,
                       [&](uint32_t done) { return ::read(m_fd, out + done, length - done); });
}

// pread leaves the file position alone, so this can be mixed with Read and Tell without a Seek
// back.
uint32_t CDiskFile::ReadAt(uint64_t position, void* buffer, uint32_t length) {
    if (m_fd < 0 || buffer == nullptr) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    return TransferAll(length, [&](uint32_t done) {
        return ::pread(m_fd, out + done, length - done, static_cast<off_t>(position + done));
    });
}

// Gives 0 at the end of the file or with no file open, which cannot be told from a stored 0.
uint8_t CDiskFile::ReadU8() {
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

uint16_t CDiskFile::ReadU16() {
    uint8_t b[2] = {};
    Read(b, sizeof b);
    // Low byte first: the bytes 34 12 give 0x1234. At the end of the file a missing byte counts as
    // 0.
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t CDiskFile::ReadU32() {
    uint8_t b[4] = {};
    Read(b, sizeof b);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

uint32_t CDiskFile::Write(const void* buffer, uint32_t length) {
    if (m_fd < 0 || buffer == nullptr) {
        return 0;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    return TransferAll(length,
                       [&](uint32_t done) { return ::write(m_fd, in + done, length - done); });
}

uint32_t CDiskFile::WriteU8(uint8_t value) {
    return Write(&value, 1);
}

uint32_t CDiskFile::WriteU16(uint16_t value) {
    // Split by shifts, so the byte order does not depend on the host: 0x1234 is stored as 34 12.
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return Write(b, sizeof b);
}

uint32_t CDiskFile::WriteU32(uint32_t value) {
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Write(b, sizeof b);
}

uint32_t CDiskFile::Tell() {
    if (m_fd < 0) {
        return 0;
    }
    return static_cast<uint32_t>(::lseek(m_fd, 0, SEEK_CUR));
}

// Returns the new position from the start of the file. A closed file gives 0, not the all ones of
// a failed move.
uint32_t CDiskFile::Seek(int32_t offset, int origin) {
    if (m_fd < 0) {
        return 0;
    }
    // A failed move reports all ones, as the platform's file pointer call does.
    return static_cast<uint32_t>(::lseek(m_fd, offset, ToWhence(origin)));
}

bool CDiskFile::IsOpen() {
    return m_fd >= 0;
}
