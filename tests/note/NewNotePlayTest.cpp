// A whole generated chart played headless from start to end, as the playing state drives
// it: 60 frames a second, presses through the input mapper, the song on the null output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "tests/note/NewNoteTest.h"
#include "tools/makesong/Song.h"

namespace {

using notetest::LongEnd;
using notetest::LongStart;
using notetest::PassOnLog;
using notetest::ReadyWord;
using notetest::Stage;
using notetest::Tap;

// The playing state's part: the song waits, paused, for the chart's ready point.
class SongStarter {
public:
    void OnReady(int, CNewNote*) {
        ++readies;
        g_pSoundMgr->ResumeSong();
    }
    int readies = 0;
};

class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::string& path) {
        if (const char* old = std::getenv("TMPDIR")) {
            m_old = old;
        }
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~ScopedTmpDir() {
        if (m_old) {
            setenv("TMPDIR", m_old->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> m_old;
};

struct Action {
    int32_t at; // position (whole ticks) after which the key event is sent
    int lane;
    bool down;
};

TEST(NewNotePlay, AGeneratedChartPlaysToItsEndWithScriptedPresses) {
    Stage stage;
    ScopedTmpDir tmp(stage.dir.Path());
    CSysMusic music;
    ASSERT_EQ(music.Init(), 1);
    CSoundMgr soundMgr;
    soundMgr.CreateChannels();

    // 120 BPM, measures 0-3 (end tick 768). The ready word sits on a background track.
    const std::string song = stage.WriteChart(
        {
            {0, notetest::kReadyTrack, {ReadyWord()}},
            {1, 2, {Tap(), 0, Tap(), 0}},   // 192, 288
            {1, 3, {0, Tap(), 0, 0}},       // 240
            {1, 4, {0, 0, 0, LongStart()}}, // 336 ...
            {2, 4, {0, LongEnd(), 0, 0}},   // ... to 432
            {2, 5, {Tap(), 0, 0, 0}},       // 384, left unplayed
            {2, 2, {0, 0, Tap(), 0}},       // 480
            {2, 3, {0, 0, 0, Tap()}},       // 528
            {3, 2, {Tap(), 0, 0, 0}},       // 576
            {3, 4, {0, Tap(), 0, 0}},       // 624
            {3, 5, {0, 0, Tap(), 0}},       // 672
        },
        3);
    ASSERT_TRUE(makesong::WriteSong("song.ogg", makesong::SongParams{120.0, 10.0}));
    soundMgr.PlaySong("song.ogg");

    PassOnLog sounds;
    SongStarter starter;
    CNewNote& note = stage.Begin(song);
    note.SetSoundSink(&sounds);
    note.m_onReady.Append(MakeMemberDelegate(&starter, &SongStarter::OnReady));
    bool paused = false;
    soundMgr.songHandle->channel.GetPaused(&paused);
    ASSERT_TRUE(paused) << "the song waits for the chart";

    // A press is sent after the frame that passes its tick, so it lands up to two frames
    // (3.2 ticks) later: perfects aim one tick early, the cool and the bad later.
    const Action script[] = {
        {191, 0, true},  {193, 0, false}, {246, 1, true},  {248, 1, false}, {287, 0, true},
        {289, 0, false}, {335, 2, true},  {431, 2, false}, {491, 0, true},  {493, 0, false},
        {527, 1, true},  {529, 1, false}, {575, 0, true},  {577, 0, false}, {623, 2, true},
        {625, 2, false}, {671, 3, true},  {673, 3, false},
    };
    std::size_t next = 0;
    const uint64_t frame = notetest::kCountsPerSecond / 60;
    float readyBefore = 0.0f, readyAt = 0.0f;
    float overBefore = 0.0f, overAt = 0.0f;
    bool songPlayingAfterReady = false;
    for (int i = 0; i < 2000 && note.GetState() == CNewNote::STATE_PLAYING; ++i) {
        const int32_t position = static_cast<int32_t>(note.GetPosition());
        for (; next < std::size(script) && script[next].at <= position; ++next) {
            script[next].down ? stage.Press(script[next].lane) : stage.Release(script[next].lane);
        }
        const float before = note.GetPosition();
        const int readiesBefore = starter.readies;
        stage.Frame(frame);
        if (starter.readies != readiesBefore) {
            readyBefore = before;
            readyAt = note.GetPosition();
            songPlayingAfterReady =
                soundMgr.songHandle->IsPlaying() && !soundMgr.songHandle->paused;
        }
        if (note.GetState() == CNewNote::STATE_OVER) {
            overBefore = before;
            overAt = note.GetPosition();
        }
    }
    ASSERT_EQ(note.GetState(), CNewNote::STATE_OVER);
    EXPECT_EQ(next, std::size(script)) << "every scripted key was sent";

    EXPECT_EQ(stage.judges.grades, (std::vector<uint32_t>{4, 3, 4, 4, 1, 4, 2, 4, 4, 4, 4}));
    EXPECT_EQ(note.m_combo, 3u);
    EXPECT_EQ(note.m_hitRun, 4u);

    EXPECT_EQ(starter.readies, 1);
    EXPECT_EQ(stage.judges.readies, 1);
    EXPECT_LT(static_cast<int32_t>(readyBefore), 0);
    EXPECT_GE(static_cast<int32_t>(readyAt), 0) << "fired in the frame that passed tick 0";
    EXPECT_TRUE(songPlayingAfterReady);

    EXPECT_LT(overBefore, 768.0f);
    EXPECT_GE(overAt, 768.0f) << "over in the frame that reached the end tick";

    // The controller stops the song once play is over, every frame.
    stage.Frame(frame);
    stage.Frame(frame);
    EXPECT_EQ(sounds.songStops, 2);
    EXPECT_FALSE(soundMgr.songHandle->IsPlaying());
    EXPECT_EQ(sounds.Count(38), 1) << "the ready sign's sound";

    stage.controller.Destroy();
}

} // namespace
