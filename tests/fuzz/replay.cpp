// A replay file from memory. The first byte: its top bit picks the date the reader takes
// from the file name (for version 3's body size); bit 6 plays the file too, bit 5 films it
// on the recording video fake. The rest is the file.
// Read alone: loaded or refused, never a read past the end; whatever is loaded is walked.
// Played: the replay state prepares it on the recording device with the sample pack and
// runs up to 2,000 frames of 50 ms; every event it shows was in the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "platform/video/VideoRecording.h"
#include "sound/SoundMgr.h"
#include "state/play/Replay.h"
#include "state/play/ReplayReader.h"
#include "state/play/StateReplay.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/UIPicMgr.h"
#include "tests/fuzz/common/FuzzFeed.h"
#include "tests/support/FakeServices.h"

namespace {

constexpr uint8_t kPlayBit = 0x40;
constexpr uint8_t kFilmBit = 0x20;
constexpr int kFrames = 2000;

void CheckRead(const uint8_t* data, std::size_t size, const ReplayFileData& file) {
    std::size_t records = 0;
    for (const auto& list : file.records) {
        records += list.size();
    }
    for (const auto& player : file.players) {
        if (player != nullptr && strnlen(player->name, sizeof player->name) == sizeof player->name) {
            std::fprintf(stderr, "a name without its terminator\n");
            std::abort();
        }
    }
    if (file.roundCount > 5 || records > size / 56) {
        std::fprintf(stderr, "more read than the file holds\n");
        std::abort();
    }
    (void)data;
}

// The client's managers on the recording device, the sample pack's archive and song list,
// in a scratch folder that sees the sample's files and holds its own "record".
struct Stage {
    test::FakeLocalTime* clock = new test::FakeLocalTime;
    CKernel kernel{new test::FakeNormalTimer, clock, new test::FakeNetHandler};
    CRenderSysD3D render;
    CResourceMgr cache;
    CRenderQueue queue;
    CCameraMgr cameras;
    CMotionLibrary motions;
    CUIPicMgr pictures;
    CSoundMgr sound;
    CZorUIMgr ui;
    CClientConfig config;
    CRoomMgr room;
    CSongMgr songs;
    plat::RecordingVideoBackend video;
    bool ready = false;

    Stage() {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::filesystem::path sample = exe.parent_path().parent_path() / "sample";
        if (error || !std::filesystem::exists(sample / "Datas.sai")) {
            std::fprintf(stderr, "fuzz-replay: no sample pack beside the program: "
                                 "files are only read\n");
            return;
        }
        const std::string scratch = fuzz::ScratchFolder("fuzz-replay");
        for (const auto& entry : std::filesystem::directory_iterator(sample, error)) {
            const std::string name = entry.path().filename().string();
            if (name != "record") {
                std::filesystem::create_directory_symlink(entry.path(), scratch + "/" + name,
                                                          error);
            }
        }
        std::filesystem::create_directories(scratch + "/record", error);
        if (chdir(scratch.c_str()) != 0) {
            return;
        }
        clock->step = 50;
        CArcFile::StartArc((sample / "Datas").c_str());
        render.Initialize();
        queue.ReserveBuckets();
        pictures.PreloadCommon();
        ui.Initialize();
        songs.Init();
        motions.Load();
        ready = LoadDressTable();
        plat::SetVideoBackend(&video);
    }
};

Stage* TheStage() {
    // Kept for the whole run, taken down at exit before the pools it draws from.
    static const std::unique_ptr<Stage> stage = std::make_unique<Stage>();
    return stage->ready ? stage.get() : nullptr;
}

void Play(Stage& s, const uint8_t* data, std::size_t size, bool early, bool film,
          std::size_t fileEvents) {
    // The reader takes the date from the name: yymmdd at positions 7-12 of "record\...".
    const char* name = early ? "080319201503.rec" : "080320201503.rec";
    {
        std::ofstream out(std::string("record/") + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    s.config.replayFileName = name;
    s.config.recordVideo = film ? 1 : 0;
    s.video.calls.clear();
    s.video.lastFrame.reset();
    std::size_t shown = 0;
    CStateReplay::SetTraceHook([&shown](const ReplayTraceEntry& e) { shown += e.what == 'E'; });
    {
        auto state = std::make_unique<CStateReplay>();
        state->PreLoad();
        state->Initialize();
        for (int frame = 0; frame < kFrames && state->GetStarted() != 0; ++frame) {
            s.clock->Update();
            state->MainStep();
            state->Render();
            if (state->GetPlaybackPhase() == 4) {
                break; // the end event: only the fade is left
            }
        }
        state->Leave();
    }
    CStateReplay::SetTraceHook(nullptr);
    if (shown > fileEvents) {
        std::fprintf(stderr, "%zu events shown of %zu in the file\n", shown, fileEvents);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const uint8_t form = data[0];
    const uint32_t date = form < 128 ? 80319 : 80320;
    ReplayFileData file;
    if (ReadReplayBytes(data + 1, size - 1, date, &file)) {
        return 0;
    }
    CheckRead(data + 1, size - 1, file);
    if ((form & kPlayBit) == 0) {
        return 0;
    }
    if (Stage* stage = TheStage()) {
        Play(*stage, data + 1, size - 1, form < 128, (form & kFilmBit) != 0, file.events.size());
    }
    return 0;
}
