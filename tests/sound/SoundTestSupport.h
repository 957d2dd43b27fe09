// Helpers for the music player and sound manager tests: a private working folder (also
// the temporary folder), the music player on OpenAL Soft's null output, generated songs
// and effects whose lengths tell them apart.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/ScopedEnv.h"
#include "sound/SoundTable.h"
#include "sound/SysMusic.h"
#include "system/File.h"
#include "system/Settings.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/makesong/Song.h"

namespace soundtest {

using plat::ScopedEnv;

using test::WaitFor;

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline makesong::SongParams Song(double seconds) {
    makesong::SongParams params;
    params.seconds = seconds;
    return params;
}

// Sound-table entries get lengths that tell them apart, long enough to be still playing
// when a busy machine gets round to looking: effects 1000 + 5 * index ms, tracks
// 2000 + 50 * (index - 144) ms.
inline uint32_t EntryLengthMs(int index) {
    return index < kFirstTeachingTrack ? 1000 + 5 * index
                                       : 2000 + 50 * (index - kFirstTeachingTrack);
}

inline int EntryOfLength(uint32_t ms) {
    if (ms < 2000) {
        return static_cast<int>(std::lround((static_cast<double>(ms) - 1000.0) / 5.0));
    }
    return kFirstTeachingTrack +
           static_cast<int>(std::lround((static_cast<double>(ms) - 2000.0) / 50.0));
}

// The bytes of an entry's file. WAV even under the tracks' ".ogg" names (the audio layer
// goes by the content): quick to make, and the songs' tests play real Ogg.
inline std::vector<uint8_t> EntryFile(int index) {
    return makesong::EncodeSong(Song(EntryLengthMs(index) / 1000.0), makesong::Format::Wav);
}

// Writes the entry's file into the working folder, where the table's names are found.
inline void WriteEntry(int index) {
    std::string name = SoundTableName(index);
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    WriteBytes(name, EntryFile(index));
}

// The table entry a handle holds, told by its sound's length; -1 without a sound.
inline int EntryOf(const CSoundHandle* handle) {
    uint32_t ms = 0;
    if (handle == nullptr || handle->sound == nullptr ||
        handle->sound->GetLength(&ms) != plat::audio::Result::Ok) {
        return -1;
    }
    return EntryOfLength(ms);
}

inline float Volume(const CSoundHandle* handle) {
    float volume = -1.0f;
    handle->channel.GetVolume(&volume);
    return volume;
}

// A working folder that is also the temporary folder, data read from disk, and a music
// player on the null output.
class MusicTest : public testing::Test {
protected:
    MusicTest() { ClearCurrentArc(); }
    ~MusicTest() override { zor::LoadSettings("missing.ini"); }

    void SetUp() override { ASSERT_EQ(music.Init(), 1); }

    test::ScopedTempDir dir;
    ScopedEnv tmp{"TMPDIR", dir.Path().c_str()};
    ScopedEnv runtime{"XDG_RUNTIME_DIR", nullptr};
    CSysMusic music;
};

} // namespace soundtest
