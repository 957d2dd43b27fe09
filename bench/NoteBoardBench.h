// The 2-D note board at its busiest, for benchmarks: a dense chart (every lane track 192
// steps a measure) at speed 1 in sub-mode 0, mid-song, with all 100 spark slots, the held
// glows, the combo and a grade running. Time stands still: the engine's high-resolution
// clock and the frame clock are exact fakes, so every frame draws the same board. The
// pictures are drawn by noteart into a temporary working folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteEffect.h"
#include "platform/clock/Clock.h"
#include "system/ClientConfig.h"
#include "system/HiResTimer.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tools/chartmaker/ChartWriter.h"
#include "tools/noteart/NoteArt.h"

namespace benchboard {

constexpr uint64_t kCountsPerSecond = 1440000;

class FixedClock : public plat::IClockSource {
public:
    uint64_t Counter() override { return counter; }
    uint64_t Frequency() override { return kCountsPerSecond; }
    uint32_t TickCount() override {
        return static_cast<uint32_t>(counter * 1000 / kCountsPerSecond);
    }
    uint32_t MilliTime() override { return TickCount(); }
    void Sleep(uint32_t ms) override { counter += uint64_t{ms} * kCountsPerSecond / 1000; }
    uint64_t counter = 5 * kCountsPerSecond;
};

// Needs the render system and the UI manager's draw list; owns everything else.
class BusyBoard {
public:
    BusyBoard() {
        char name[] = "/tmp/bench-noteboard-XXXXXX";
        if (mkdtemp(name) != nullptr) {
            m_dir = name;
            m_previous = std::filesystem::current_path().string();
            std::filesystem::current_path(m_dir);
        }
        std::string error;
        std::vector<noteart::ArtFile> files = noteart::BoardFiles();
        const std::vector<noteart::ArtFile> skins = noteart::SkinFiles();
        files.insert(files.end(), skins.begin(), skins.end());
        if (!noteart::WriteFiles("Datas", files, error)) {
            std::fprintf(stderr, "noteboard: %s\n", error.c_str());
        }
        plat::SetClockSource(&m_clock);
        m_timer = std::make_unique<CHiResTimer>();
        m_localTime = new test::FakeLocalTime;
        m_localTime->time = m_clock.TickCount();
        m_kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, m_localTime,
                                             new test::FakeNetHandler);
        m_config = std::make_unique<CClientConfig>();
        m_config->SetNotesPadPos(1);
        m_config->SetTransparence(255);
        m_room.noteSkin = 1;
        m_room.deviceList = 1;
    }
    ~BusyBoard() {
        m_controller.Destroy();
        m_config.reset();
        m_kernel.reset();
        m_timer.reset();
        plat::SetClockSource(nullptr);
        if (!m_dir.empty()) {
            std::filesystem::current_path(m_previous);
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }
    BusyBoard(const BusyBoard&) = delete;
    BusyBoard& operator=(const BusyBoard&) = delete;

    // Loads the dense chart and plays it (drawing nothing) to the middle. False on failure.
    bool Start() {
        chartmaker::ChartSource source;
        source.tempo = 120.0f;
        source.kind = chartmaker::ChartKind::Gn;
        source.difficulties[0].lastMeasure = 12;
        for (uint32_t m = 1; m <= 12; ++m) {
            for (uint16_t track = 2; track <= 5; ++track) {
                chartmaker::ChartRecordSource r{m, track, std::vector<uint32_t>(192)};
                for (uint32_t& w : r.words) {
                    w = chartmaker::Word(1, chart::kKindTap);
                }
                source.difficulties[0].records.push_back(r);
            }
        }
        const chartmaker::ChartImage image = chartmaker::BuildChart(source);
        if (!chartmaker::WriteBinaryFile("dense.ogn", image.file)) {
            return false;
        }
        NoteHeader header = image.header;
        m_controller.Create();
        CNewNote& note = *m_controller.GetNote();
        note.SetSpeed(0);
        note.SetDifficulty(0);
        if (!note.LoadNote("dense.ogg", &header)) {
            return false;
        }
        m_header = header;
        note.Start(0);
        const uint64_t frame = kCountsPerSecond / 60;
        for (int i = 0; i < 20000 && note.GetPosition() < 1000.0f; ++i) {
            m_clock.counter += frame;
            m_localTime->time = m_clock.TickCount();
            m_controller.Update(false);
        }
        if (note.GetState() != CNewNote::STATE_PLAYING || note.GetPosition() < 1000.0f) {
            return false;
        }
        // Every spark slot, the four held glows, the combo and a grade.
        CNoteEffect& fx = *note.Effects();
        for (int i = 0; i < CNoteEffect::kHitSlots; ++i) {
            const int lane = i % 4;
            fx.StartHit(note.m_receptorAnchor[lane].x, note.m_receptorAnchor[lane].y, 1000000,
                        CNoteEffect::kListHit, static_cast<int8_t>(lane));
        }
        for (int lane = 0; lane < 4; ++lane) {
            fx.StartHeld(note.m_receptorAnchor[lane].x, note.m_receptorAnchor[lane].y, 1000000,
                         CNoteEffect::kListHit, static_cast<int8_t>(lane));
        }
        fx.ShowCombo(1000000, 1234);
        fx.ShowGrade(5, 1000000);
        return true;
    }

    CNoteController& Controller() { return m_controller; }
    CNewNote& Note() { return *m_controller.GetNote(); }
    // The chart's header as the engine's load left it (the 3-D board reads it).
    const NoteHeader& Header() const { return m_header; }

private:
    std::string m_dir;
    std::string m_previous;
    FixedClock m_clock;
    std::unique_ptr<CHiResTimer> m_timer;
    test::FakeLocalTime* m_localTime = nullptr;
    std::unique_ptr<CKernel> m_kernel;
    std::unique_ptr<CClientConfig> m_config;
    CRoomMgr m_room;
    CNoteController m_controller;
    NoteHeader m_header{};
};

} // namespace benchboard
