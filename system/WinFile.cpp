/*
 * Reads plain files through a POSIX descriptor, with -1 standing for no open file. ReadBytes does
 * the reading and reports how much arrived; the other read methods build on it and succeed only
 * with the full length.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/Path.h"
#include "system/File.h"
#include "system/Gbk936.h"

bool CWinFile::OpenRead(const char* path) {
    Close();
    if (path == nullptr) {
        return false;
    }
    m_fd = ::open(plat::ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        return false;
    }
    // The name is kept only for a file that did open; Close empties it again.
    MbsCopy(m_name, sizeof m_name, path);
    return true;
}

uint32_t CWinFile::ReadBytes(void* buffer, uint32_t length) {
    if (buffer == nullptr || length == 0 || m_fd < 0) {
        return 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(m_fd, out + done, length - done);
        // A signal interrupted the call before any data came, so it is simply repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // 0 is the end of the file, a negative value an error; both return the bytes gathered so
        // far.
        if (n <= 0) {
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    return done;
}

int CWinFile::Read(void* buffer, uint32_t length) {
    return ReadBytes(buffer, length) == length ? 1 : 0;
}

int CWinFile::ReadU8(uint8_t* out) {
    return out ? Read(out, 1) : 0;
}

int CWinFile::ReadU16(uint16_t* out) {
    if (out == nullptr) {
        return 0;
    }
    // Low byte first: 34 12 gives 0x1234. A short read leaves out unchanged.
    uint8_t b[2];
    if (!Read(b, sizeof b)) {
        return 0;
    }
    *out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return 1;
}

bool CWinFile::Seek(int32_t offset, int origin) {
    if (m_fd < 0) {
        return false;
    }
    // An origin other than current or end counts as the start.
    const int whence = origin == SEEK_ORIGIN_CURRENT ? SEEK_CUR
                       : origin == SEEK_ORIGIN_END   ? SEEK_END
                                                     : SEEK_SET;
    return ::lseek(m_fd, offset, whence) >= 0;
}

void CWinFile::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_name[0] = '\0';
}
