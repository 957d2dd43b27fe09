// One sound a state or character keeps (a voice, a jingle, the house player's song): its
// own handle and, for an enciphered song, the deciphered bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "sound/SoundHandle.h"

class CSoundObj {
public:
    CSoundObj();
    ~CSoundObj();
    CSoundObj(const CSoundObj&) = delete;
    CSoundObj& operator=(const CSoundObj&) = delete;

    // Releases the previous sound and opens a data file: as a sample at the effect volume,
    // else streamed at the background-music volume; it starts unless paused. Paths are
    // wide, or GBK. Returns 1.
    int Open(const wchar_t* path, int loop, bool paused, bool asSample);
    int Open(const char* path, int loop, bool paused, bool asSample);
    // As Open, but a song (not a sample) is deciphered from the ".vkm" beside path with the
    // server's key and head blocks and played from memory. A bad song file raises.
    int OpenEncrypted(const wchar_t* path, const unsigned char* keyBlock,
                      const unsigned char* headBlock, int loop, bool paused, bool asSample);
    int OpenEncrypted(const char* path, const unsigned char* keyBlock,
                      const unsigned char* headBlock, int loop, bool paused, bool asSample);
    // A sound opened paused plays again on a new channel at the effect volume.
    void Play();
    void Stop();
    bool IsPlaying() const;

    CSoundHandle* GetHandle() const { return m_handle; }
    const std::vector<unsigned char>& GetSongBytes() const { return m_song; }

private:
    uint8_t m_prepared = 0;
    std::vector<unsigned char> m_song;
    CSoundHandle* m_handle;
};
