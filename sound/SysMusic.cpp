/*
 * Owns the audio system and keeps a locked set of the handles in use, so that closing the system
 * can empty those still held elsewhere. The sound, stream, memory and data-file calls all end in
 * the private Play, which registers the handle, replaces its sound through a creator function and
 * puts it on a new channel. Replay skips the creation and only starts the existing sound again.
 * Sounds need Init first; before it a play merely drops the old sound and channel. The constructor
 * publishes the global pointer and the destructor clears it.
 */
#include "sound/SysMusic.h"

#include <unistd.h>

#include "sound/TempFolder.h"
#include "system/File.h"

CSysMusic* g_pSysMusic = nullptr;

namespace {

namespace audio = plat::audio;

// Oldest audio layer the player works with.
constexpr uint32_t kMinVersion = 0x00040202;
// Same order as the TempFile enum, since the constructor pairs names and paths by index.
constexpr const char* kTempNames[CSysMusic::kTempFileCount] = {"gamemusic.ogg", "bgmusic.ogg",
                                                               "expmusic.ogg"};

// The creators share one signature so that Play can take any of them; the two that take a path
// ignore the size.
audio::Result CreateFileSound(audio::System& system, const void* path, std::size_t,
                              audio::Mode mode, audio::Sound** sound) {
    return system.CreateSound(static_cast<const char*>(path), mode, sound);
}

audio::Result CreateFileStream(audio::System& system, const void* path, std::size_t,
                               audio::Mode mode, audio::Sound** sound) {
    return system.CreateStream(static_cast<const char*>(path), mode, sound);
}

audio::Result CreateMemorySound(audio::System& system, const void* data, std::size_t size,
                                audio::Mode mode, audio::Sound** sound) {
    return system.CreateSoundFromMemory(data, size, mode, sound);
}

} // namespace

CSysMusic::CSysMusic() {
    g_pSysMusic = this;
    const std::string folder = PrivateTempFolder();
    // Without a private folder the paths stay empty, and the destructor skips them.
    if (!folder.empty()) {
        for (int i = 0; i < kTempFileCount; ++i) {
            m_tempPaths[i] = folder + "/" + kTempNames[i];
        }
    }
}

CSysMusic::~CSysMusic() {
    {
        // Their sounds and channels die with the system.
        std::lock_guard<std::mutex> lock(m_handlesLock);
        // The handles themselves are not deleted: their holders still own them and free them later
        // through FreeSoundHandle.
        for (CSoundHandle* handle : m_handles) {
            handle->sound = nullptr;
            handle->channel = audio::Channel();
        }
        m_handles.clear();
    }
    if (m_system) {
        m_system->Close();
        m_system.reset();
    }
    for (const std::string& path : m_tempPaths) {
        if (!path.empty()) {
            unlink(path.c_str());
        }
    }
    // Cleared only if it still points here, so destroying this player does not unset another one
    // made since.
    if (g_pSysMusic == this) {
        g_pSysMusic = nullptr;
    }
}

int CSysMusic::Init(const audio::InitOptions& options) {
    if (m_system) {
        return 1;
    }
    m_system = std::make_unique<audio::System>();
    // Starts at 0 so that a version that could not be read counts as too old.
    uint32_t version = 0;
    m_system->GetVersion(&version);
    if (version < kMinVersion) {
        return 0;
    }
    m_system->Init(32, options);
    return 1;
}

void CSysMusic::Update() {
    if (m_system) {
        m_system->Update();
    }
}

CSoundHandle* CSysMusic::CreateHandle() {
    auto* handle = new CSoundHandle;
    std::lock_guard<std::mutex> lock(m_handlesLock);
    handle->id = m_handleCount++;
    m_handles.insert(handle);
    return handle;
}

void CSysMusic::ReleaseHandle(CSoundHandle* handle) {
    if (handle == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_handlesLock);
        // Taken out of the set before deletion, so the destructor cannot reach a dead handle. A
        // bare handle that never played here is not in the set and leaves the count alone, but is
        // deleted all the same.
        if (m_handles.erase(handle) != 0) {
            --m_handleCount;
        }
    }
    handle->Release();
    delete handle;
}

// Common path of all plays that may make a sound. With loop 0 or 1 the old sound is released and a
// new one made from source; a null source only releases. With another value, such as 2, source and
// creator are ignored and the sound already on the handle starts again.
void CSysMusic::Play(CSoundHandle* handle, int loop, bool paused, const void* source,
                     std::size_t size, Creator create) {
    if (handle == nullptr) {
        return;
    }
    {
        // A handle made before the player existed must lose its sound with the system too.
        std::lock_guard<std::mutex> lock(m_handlesLock);
        // insert reports true only the first time, so a handle played repeatedly is counted once.
        if (m_handles.insert(handle).second) {
            ++m_handleCount;
        }
    }
    if (loop == 0 || loop == 1) {
        // An old sound left on the handle would play on unreachable.
        handle->Release();
        if (m_system && source != nullptr) {
            create(*m_system, source, size, loop == 1 ? audio::kLoopNormal : audio::kLoopOff,
                   &handle->sound);
        }
    }
    // Reset first, so that a play that cannot start leaves no old channel on the handle.
    handle->channel = audio::Channel();
    if (m_system && handle->sound != nullptr) {
        m_system->PlaySound(handle->sound, paused, &handle->channel);
    }
    m_lastPaused = paused;
}

void CSysMusic::PlaySound(const char* path, CSoundHandle* handle, int loop, bool paused) {
    Play(handle, loop, paused, path, 0, CreateFileSound);
}

void CSysMusic::PlayStream(const char* path, CSoundHandle* handle, int loop, bool paused) {
    Play(handle, loop, paused, path, 0, CreateFileStream);
}

void CSysMusic::PlayMemory(const unsigned char* data, CSoundHandle* handle, int loop, bool paused) {
    // A length of 0 means no deciphered song; the null source then makes Play release the old
    // sound and create nothing.
    Play(handle, loop, paused, m_exinfo.length != 0 ? data : nullptr, m_exinfo.length,
         CreateMemorySound);
}

void CSysMusic::PlayDataFile(const char* path, CSoundHandle* handle, int loop, bool paused,
                             bool stream) {
    if (handle == nullptr) {
        return;
    }
    // Any other loop value opens no file, so the archive is not searched and the calls below just
    // replay the handle's sound.
    if ((loop == 0 || loop == 1) && path != nullptr) {
        CArcEntryFile file;
        if (file.Open(path) && file.GetEntry() != nullptr) {
            std::vector<uint8_t> bytes;
            const uint32_t size = file.GetSize();
            // An oversized entry or a short read leaves bytes empty. Play then gets a null source
            // and nothing new sounds; the file on disk is not tried instead.
            if (size <= kMaxSongFileSize) {
                bytes.resize(size);
                if (file.Read(bytes.data(), size) != size) {
                    bytes.clear();
                }
            }
            Play(handle, loop, paused, bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                 CreateMemorySound);
            return;
        }
    }
    if (stream) {
        PlayStream(path, handle, loop, paused);
    } else {
        PlaySound(path, handle, loop, paused);
    }
}

void CSysMusic::Replay(CSoundHandle* handle) {
    if (handle == nullptr) {
        return;
    }
    handle->channel = audio::Channel();
    if (m_system && handle->sound != nullptr) {
        m_system->PlaySound(handle->sound, false, &handle->channel);
    }
}

// A bare handle made here joins the player's set at its first play, if a player exists by then.
CSoundHandle* NewSoundHandle() {
    return g_pSysMusic != nullptr ? g_pSysMusic->CreateHandle() : new CSoundHandle;
}

void FreeSoundHandle(CSoundHandle* handle) {
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->ReleaseHandle(handle);
    } else {
        delete handle;
    }
}
