// The house player's enciphered songs: the server's head block in front of the file's
// body, DES over the first 1024 bytes (all of a short song, with the key setting for short
// songs), a byte transform over the rest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/fs/Path.h"
#include "platform/text/Gbk.h"
#include "sound/SysMusic.h"
#include "system/Des.h"
#include "system/File.h"
#include "system/Settings.h"
#include "system/ZorException.h"

namespace {

[[noreturn]] void SongFileError(int line) {
    RaiseError("MusicPlayer", line, "CSysMusic::Decrypt", "%s", plat::Gbk("音乐文件错误"));
}

[[noreturn]] void SettingError(std::string_view name, const char* expected) {
    const std::string text(name);
    ZOR_RAISE("CSysMusic::Decrypt", "The setting %s must be %s", text.c_str(), expected);
}

// Written beside the target and renamed over it: nobody finds half a song under the name,
// and a link standing at the name is replaced, not written through.
void WriteSong(const char* gbkPath, const std::vector<unsigned char>& song) {
    const std::string target = plat::ResolvePathForCreate(gbkPath);
    std::string temp = target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    bool ok = fchmod(fd, 0644) == 0;
    std::size_t done = 0;
    while (ok && done < song.size()) {
        const ssize_t n = write(fd, song.data() + done, song.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), target.c_str()) != 0) {
        unlink(temp.c_str());
    }
}

} // namespace

std::vector<unsigned char> CSysMusic::Decrypt(const char* path, const unsigned char* keyBlock,
                                              const unsigned char* headBlock, int) {
    std::vector<unsigned char> song = DecryptInMemory(path, keyBlock, headBlock);
    if (!song.empty()) {
        WriteSong(path, song);
    }
    return song;
}

std::vector<unsigned char> CSysMusic::DecryptInMemory(const char* path,
                                                      const unsigned char* keyBlock,
                                                      const unsigned char* headBlock) {
    const std::size_t pathLength = path != nullptr ? std::strlen(path) : 0;
    if (pathLength < 4) {
        SongFileError(__LINE__);
    }
    if (keyBlock == nullptr || headBlock == nullptr) {
        return {};
    }
    const std::string vkmPath = std::string(path, pathLength - 4) + ".vkm";
    CDiskFile file;
    const uint32_t size = file.OpenRead(vkmPath.c_str()) ? file.GetSize() : 0;
    if (size <= kVkmPrefixSize || size > kMaxSongFileSize) {
        SongFileError(__LINE__);
    }
    const std::size_t bodySize = size - kVkmPrefixSize;
    const std::size_t length = kHeadBlockSize + bodySize;
    const bool shortSong = length <= kDesPartSize;
    // DES works in whole blocks: a short song is deciphered to its rounded length.
    std::vector<unsigned char> song(shortSong ? (length + 7) / 8 * 8 : length, 0);
    std::memcpy(song.data(), headBlock, kHeadBlockSize);
    file.Seek(static_cast<int32_t>(kVkmPrefixSize), SEEK_ORIGIN_BEGIN);
    if (file.Read(song.data() + kHeadBlockSize, static_cast<uint32_t>(bodySize)) != bodySize) {
        SongFileError(__LINE__);
    }
    file.Close();

    if (shortSong) {
        std::vector<uint8_t> key = zor::GetSettingBytes(zor::kSongShortKey);
        if (key.size() != kKeyBlockSize) {
            SettingError(zor::kSongShortKey, "16 hex digits");
        }
        DesCryptBuffer(song.data(), song.data(), length, key.data(), key.size(), true);
        std::fill(key.begin(), key.end(), 0);
    } else {
        const uint32_t constant = zor::GetSettingU32(zor::kSongByteConstant, 0x100);
        if (constant > 0xFF) {
            SettingError(zor::kSongByteConstant, "a number from 0 to 255");
        }
        DesCryptBuffer(song.data(), song.data(), kDesPartSize, keyBlock, kKeyBlockSize, true);
        for (std::size_t i = kDesPartSize; i < song.size(); ++i) {
            song[i] = static_cast<unsigned char>(constant - song[i]);
        }
    }
    m_exinfo.length = static_cast<uint32_t>(song.size());
    return song;
}
