/*
 * Gives each object one handle for its whole life: made in the constructor, reused by each open,
 * freed in the destructor. The wide-path overloads convert the path to GBK and forward to the
 * narrow ones, which release the handle, have the music player fill it and then set the volume.
 * Play starts the sound again only if it was last opened paused. With no music player the opens
 * load nothing yet still return 1, so the result does not tell whether anything sounds.
 */
#include "sound/SoundObj.h"

#include <string>

#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"

namespace {

// Wide text (UTF-32 here) to the client's GBK, through UTF-8.
std::string WideToGbk(const wchar_t* text) {
    std::string utf8;
    for (; text != nullptr && *text != L'\0'; ++text) {
        auto c = static_cast<uint32_t>(*text);
        // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so they become '?'.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = '?';
        }
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+4E2D becomes E4 B8 AD.
            utf8 += static_cast<char>(0xE0 | (c >> 12));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (c >> 18));
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return plat::Utf8ToGbk(utf8);
}

int EffectVolume() {
    return g_pSoundMgr != nullptr ? g_pSoundMgr->GetEffectVolume() : 255;
}

int BgmVolume() {
    return g_pSoundMgr != nullptr ? g_pSoundMgr->GetBgmVolume() : 255;
}

} // namespace

CSoundObj::CSoundObj() : m_handle(NewSoundHandle()) {}

CSoundObj::~CSoundObj() {
    m_handle->Stop();
    FreeSoundHandle(m_handle);
}

int CSoundObj::Open(const wchar_t* path, int loop, bool paused, bool asSample) {
    return Open(WideToGbk(path).c_str(), loop, paused, asSample);
}

int CSoundObj::Open(const char* path, int loop, bool paused, bool asSample) {
    m_handle->Release();
    if (g_pSysMusic != nullptr) {
        // The player's last argument asks for streaming, the opposite of asSample.
        g_pSysMusic->PlayDataFile(path, m_handle, loop, paused, !asSample);
        m_handle->SetVolume(asSample ? EffectVolume() : BgmVolume());
    }
    m_prepared = paused ? 1 : 0;
    return 1;
}

int CSoundObj::OpenEncrypted(const wchar_t* path, const unsigned char* keyBlock,
                             const unsigned char* headBlock, int loop, bool paused, bool asSample) {
    return OpenEncrypted(WideToGbk(path).c_str(), keyBlock, headBlock, loop, paused, asSample);
}

int CSoundObj::OpenEncrypted(const char* path, const unsigned char* keyBlock,
                             const unsigned char* headBlock, int loop, bool paused, bool asSample) {
    // Samples are never enciphered: the path is opened as it stands and both key blocks are
    // ignored.
    if (asSample) {
        return Open(path, loop, paused, true);
    }
    // The old sound goes before the bytes it was made from are cleared.
    m_handle->Release();
    m_song.clear();
    if (g_pSysMusic != nullptr) {
        m_song = g_pSysMusic->Decrypt(path, keyBlock, headBlock, 0);
        if (!m_song.empty()) {
            // No length is passed: the player uses that of the song it deciphered last, so no
            // other Decrypt may come between these two calls.
            g_pSysMusic->PlayMemory(m_song.data(), m_handle, loop, paused);
            m_handle->SetVolume(BgmVolume());
        }
    }
    m_prepared = paused ? 1 : 0;
    return 1;
}

void CSoundObj::Play() {
    // The flag stays set, so a sound opened paused can be played any number of times.
    if (m_prepared != 0 && g_pSysMusic != nullptr) {
        g_pSysMusic->Replay(m_handle);
        m_handle->SetVolume(EffectVolume());
    }
}

void CSoundObj::Stop() {
    m_handle->Stop();
}

bool CSoundObj::IsPlaying() const {
    return m_handle->IsPlaying();
}
