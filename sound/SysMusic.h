// The music player: owns the audio system, hands out sound handles, opens sounds and
// streams from files or memory onto free channels, and deciphers the house player's
// enciphered songs.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "sound/SoundHandle.h"

class CSysMusic {
public:
    // Layout of an enciphered song file: one byte and two song records, then the body.
    static constexpr std::size_t kVkmPrefixSize = 1 + 2 * 756;
    static constexpr std::size_t kHeadBlockSize = 512;
    static constexpr std::size_t kKeyBlockSize = 8;
    // Songs deciphered to at most this many bytes are wholly DES; longer ones only here.
    static constexpr std::size_t kDesPartSize = 1024;
    // Larger song files are refused rather than read into memory.
    static constexpr uint32_t kMaxSongFileSize = 256u << 20;

    enum TempFile { TEMP_GAME_MUSIC = 0, TEMP_BG_MUSIC = 1, TEMP_EXP_MUSIC = 2, kTempFileCount };

    CSysMusic();
    // Closes the audio system (handles still held elsewhere lose their sound and channel)
    // and deletes the temporary song files.
    ~CSysMusic();
    CSysMusic(const CSysMusic&) = delete;
    CSysMusic& operator=(const CSysMusic&) = delete;

    // 1 when the audio layer is recent enough (the output may still have failed: every
    // later call then fails quietly), else 0. Options are for tests and benchmarks.
    int Init(const plat::audio::InitOptions& options = {});
    void Update();
    int Shutdown() { return 1; }

    CSoundHandle* CreateHandle();
    void ReleaseHandle(CSoundHandle* handle);

    // loop 0 plays once, 1 repeats; any other value opens nothing and plays the handle's
    // sound again. A sound the handle still holds is released before a new one is made.
    void PlaySound(const char* path, CSoundHandle* handle, int loop, bool paused);
    void PlayStream(const char* path, CSoundHandle* handle, int loop, bool paused);
    // Plays the song Decrypt produced last (its length is kept here).
    void PlayMemory(const unsigned char* data, CSoundHandle* handle, int loop, bool paused);
    // A file of the game's data: an archive entry of the current selection is read into
    // memory and decoded whole; otherwise the file on disk plays, streamed when asked.
    void PlayDataFile(const char* path, CSoundHandle* handle, int loop, bool paused, bool stream);
    // The handle's sound again, on a free channel, not paused.
    void Replay(CSoundHandle* handle);

    // Deciphers the ".vkm" beside path (path's last four characters replaced) with the
    // server's 8-byte key block and 512-byte head block, writes the plain song to path
    // and returns it. A missing, short or oversized file raises "音乐文件错误"; a song
    // that cannot be written is still returned.
    std::vector<unsigned char> Decrypt(const char* path, const unsigned char* keyBlock,
                                       const unsigned char* headBlock, int unused = 0);
    // The same without writing the song anywhere (the companion plays it from memory).
    std::vector<unsigned char> DecryptInMemory(const char* path, const unsigned char* keyBlock,
                                               const unsigned char* headBlock);

    // Empty when no private temporary folder could be made.
    const std::string& GetTempPath(int which) const { return m_tempPaths[which]; }
    int GetHandleCount() const { return m_handleCount; }
    bool GetLastPaused() const { return m_lastPaused; }
    // Null before Init.
    plat::audio::System* GetSystem() const { return m_system.get(); }

private:
    struct SoundExInfo {
        uint32_t size = sizeof(SoundExInfo);
        uint32_t length = 0;
    };

    using Creator = plat::audio::Result (*)(plat::audio::System&, const void*, std::size_t,
                                            plat::audio::Mode, plat::audio::Sound**);
    void Play(CSoundHandle* handle, int loop, bool paused, const void* source, std::size_t size,
              Creator create);

    std::string m_tempPaths[kTempFileCount];
    std::unique_ptr<plat::audio::System> m_system;
    int m_handleCount = 0;
    bool m_lastPaused = false;
    SoundExInfo m_exinfo;
    // Handles may be made on loader threads.
    std::mutex m_handlesLock;
    std::set<CSoundHandle*> m_handles;
};

extern CSysMusic* g_pSysMusic;

// A handle from the music player, or a bare one when there is none (it then plays
// nothing); and its release.
CSoundHandle* NewSoundHandle();
void FreeSoundHandle(CSoundHandle* handle);
