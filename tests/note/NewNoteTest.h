// A headless stage for the note engine: an exact clock behind the high-resolution timer,
// a frame clock, the room model, the input mapper, a sound recorder and charts written
// into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NewNoteSound.h"
#include "note/NoteController.h"
#include "platform/clock/Clock.h"
#include "system/File.h"
#include "system/HiResTimer.h"
#include "system/InputMapper.h"
#include "system/Kernel.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"
#include "tools/chartmaker/ChartWriter.h"

namespace notetest {

constexpr uint64_t kCountsPerSecond = test::ExactClock::kCountsPerSecond;
using ExactClock = test::ExactClock;

struct KeySoundCall {
    bool play;
    int id;
    int first;
    int second;
    int lane;
    bool operator==(const KeySoundCall&) const = default;
};

class SoundLog : public INoteSoundSink {
public:
    void PlayEffect(int index, bool releaseAll) override {
        effects.push_back(index);
        releaseAlls.push_back(releaseAll);
    }
    void PlayKeySound(int soundId, int first, int second, int lane) override {
        keys.push_back({true, soundId, first, second, lane});
    }
    void StopKeySound(int soundId, int lane) override {
        keys.push_back({false, soundId, 0, 0, lane});
    }
    void PlayScoreVoice(int voice, CSoundObj*) override { voices.push_back(voice); }
    void StopSong() override { ++songStops; }
    void CueSong(double timerSeconds) override { cues.push_back(timerSeconds); }

    int Count(int effect) const {
        int n = 0;
        for (int e : effects) {
            n += e == effect ? 1 : 0;
        }
        return n;
    }

    std::vector<int> effects;
    std::vector<bool> releaseAlls;
    std::vector<KeySoundCall> keys;
    std::vector<int> voices;
    int songStops = 0;
    std::vector<double> cues;
};

// Records what the engine plays and lets the sound manager play it.
class PassOnLog : public SoundLog {
public:
    void PlayEffect(int index, bool releaseAll) override {
        SoundLog::PlayEffect(index, releaseAll);
        DefaultNoteSoundSink().PlayEffect(index, releaseAll);
    }
    void StopSong() override {
        SoundLog::StopSong();
        DefaultNoteSoundSink().StopSong();
    }
    void CueSong(double timerSeconds) override {
        SoundLog::CueSong(timerSeconds);
        DefaultNoteSoundSink().CueSong(timerSeconds);
    }
};

// Grades as the playing state sees them.
class JudgeLog {
public:
    void OnJudge(JudgeReport* report) {
        grades.push_back(report->grade);
        marks.push_back(report->mark);
    }
    void OnReady(int, CNewNote*) { ++readies; }
    void OnMark5(int32_t* mark) { marks5.push_back(*mark); }
    void OnMark6(int32_t* mark) { marks6.push_back(*mark); }
    void OnMeasure(uint32_t measure, uint32_t grade) { measures.push_back({measure, grade}); }
    void OnMarker(int) { ++markers; }

    void Attach(CNewNote& note) {
        note.m_onJudge.Append(MakeMemberDelegate(this, &JudgeLog::OnJudge));
        note.m_onReady.Append(MakeMemberDelegate(this, &JudgeLog::OnReady));
        note.m_onMarkMode5.Append(MakeMemberDelegate(this, &JudgeLog::OnMark5));
        note.m_onMarkMode6.Append(MakeMemberDelegate(this, &JudgeLog::OnMark6));
        note.m_onMeasure.Append(MakeMemberDelegate(this, &JudgeLog::OnMeasure));
        note.m_onKeySoundMarker.Append(MakeMemberDelegate(this, &JudgeLog::OnMarker));
    }

    std::vector<uint32_t> grades;
    std::vector<uint32_t> marks;
    std::vector<int32_t> marks5;
    std::vector<int32_t> marks6;
    std::vector<std::pair<uint32_t, uint32_t>> measures;
    int readies = 0;
    int markers = 0;
};

// Lane keys as the input mapper hands them on.
constexpr uint32_t kLaneKeys[7] = {31, 32, 33, 57, 36, 37, 38};

constexpr uint32_t Tap(uint32_t value = 1) {
    return chartmaker::Word(value, chart::kKindTap);
}
constexpr uint32_t LongStart(uint32_t value = 1) {
    return chartmaker::Word(value, chart::kKindLongStart);
}
constexpr uint32_t LongEnd(uint32_t value = 1) {
    return chartmaker::Word(value, chart::kKindLongEnd);
}
// The "ready" word, as fixture charts carry it: on a background key-sound track.
constexpr uint32_t kReadyTrack = 9;
constexpr uint32_t ReadyWord() {
    return chartmaker::Word(chart::kValueReady) | 1u << 26;
}

class Stage {
public:
    Stage() {
        plat::SetClockSource(&clock);
        timer = std::make_unique<CHiResTimer>();
        localTime = new test::FakeLocalTime;
        localTime->time = clock.TickCount();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, localTime,
                                           new test::FakeNetHandler);
        for (uint32_t key : kLaneKeys) {
            mapper.Bind(key, key);
        }
        room.deviceList = 1;
    }
    ~Stage() {
        ClearCurrentArc();
        kernel.reset();
        timer.reset();
        plat::SetClockSource(nullptr);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // A one-difficulty chart at tempo bpm; returns the song path the loader is given.
    std::string WriteChart(const std::vector<chartmaker::ChartRecordSource>& records,
                           uint32_t lastMeasure, float bpm = 120.0f,
                           const std::string& song = "song.ogg") {
        chartmaker::ChartSource source;
        source.tempo = bpm;
        source.kind = room.subMode == 3 || room.subMode == 4 ? chartmaker::ChartKind::NewGn
                                                             : chartmaker::ChartKind::Gn;
        source.difficulties[0].lastMeasure = lastMeasure;
        source.difficulties[0].records = records;
        const chartmaker::ChartImage image = chartmaker::BuildChart(source);
        header = image.header;
        const std::string chartPath =
            song.substr(0, song.size() - 2) +
            (source.kind == chartmaker::ChartKind::NewGn ? "newGn" : "gn");
        EXPECT_TRUE(chartmaker::WriteBinaryFile(chartPath, image.file));
        return song;
    }

    // One frame of the playing state: time passes, the controller runs, the board walks.
    void Frame(uint64_t counts) {
        clock.counter += counts;
        localTime->time = clock.TickCount();
        if (controller.GetNote()) {
            controller.Update(true);
            controller.Render(true);
        }
    }
    // One tick's time at bpm.
    static uint64_t TickCounts(float bpm) {
        return static_cast<uint64_t>(kCountsPerSecond * 60 / (bpm * 48.0f) + 0.5f);
    }

    // Key events for the next frame, as the input mapper hands them on.
    void Press(int lane) { mapper.OnRawEvent({INPUT_KEY_DOWN, kLaneKeys[lane], 0}); }
    void Release(int lane) { mapper.OnRawEvent({INPUT_KEY_UP, kLaneKeys[lane], 0}); }

    // Creates the engine through the controller, loads the chart and starts it.
    CNewNote& Begin(const std::string& song, uint32_t speedIndex = 0) {
        controller.Create();
        CNewNote& note = *controller.GetNote();
        note.SetSoundSink(&sounds);
        note.SetSpeed(speedIndex);
        note.SetDifficulty(0);
        NoteHeader copy = header;
        EXPECT_TRUE(note.LoadNote(song.c_str(), &copy));
        judges.Attach(note);
        note.Start(0);
        return note;
    }

    // Frames until the board's position reaches tick (whole part), at most limit frames.
    bool RunTo(int32_t tick, uint64_t counts, int limit = 10000) {
        CNewNote* note = controller.GetNote();
        for (int i = 0; i < limit && note->GetState() == CNewNote::STATE_PLAYING; ++i) {
            if (static_cast<int32_t>(note->GetPosition()) >= tick && note->Effects() &&
                note->Effects()->GetState() == CNoteEffect::STATE_GO_DONE) {
                return static_cast<int32_t>(note->GetPosition()) == tick;
            }
            Frame(counts);
        }
        return false;
    }

    // Frames until the position has reached tick, wherever the last frame lands.
    bool RunPast(int32_t tick, uint64_t counts, int limit = 10000) {
        CNewNote* note = controller.GetNote();
        for (int i = 0; i < limit && note->GetState() == CNewNote::STATE_PLAYING; ++i) {
            if (static_cast<int32_t>(note->GetPosition()) >= tick) {
                return true;
            }
            Frame(counts);
        }
        return false;
    }

    test::ScopedTempDir dir;
    ExactClock clock;
    std::unique_ptr<CHiResTimer> timer;
    test::FakeLocalTime* localTime = nullptr;
    std::unique_ptr<CKernel> kernel;
    CRoomMgr room;
    CInputMapper mapper;
    SoundLog sounds;
    JudgeLog judges;
    NoteHeader header;
    CNoteController controller;
};

} // namespace notetest
