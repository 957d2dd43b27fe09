// The replay state in process, headless: a song danced by six under the whole-song harness,
// its replay saved and played again in state 17, traced; capture on the recording video
// fake; damaged and hostile replay files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "platform/window/WindowSdl.h"
#include "platform/video/VideoRecording.h"
#include "sound/SysMusic.h"
#include "state/play/Replay.h"
#include "state/play/StateGameplay.h"
#include "state/play/StateReplay.h"
#include "state/play/StatisticDlg.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/AnimPlayer.h"
#include "system/Eft3DMgr.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "tests/support/Golden.h"
#include "tests/support/Keyboard.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/PlayPictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/replaykit/ReplayKit.h"
#include "tools/scenekit/CameraWriter.h"

namespace {

using test::PlayHarness;

struct Recorded {
    std::vector<ReplayEvent> events;
    int32_t startOffset = 0;
    std::vector<ReplayPlayerRecord> records[6];
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Six dance the harness song to its press script; the replay file's bytes.
Recorded DanceAndSave(PlayHarness& h, std::vector<uint8_t>* file) {
    h.skipped = {3, 10, 20};
    EXPECT_TRUE(h.RunUntil([&] { return h.Play() != nullptr && h.Play()->playPhase == 6; }));
    Recorded r;
    CStateGameplay* play = h.Play();
    if (play == nullptr || play->replay == nullptr) {
        return r;
    }
    r.events = play->replay->Events();
    r.startOffset = play->replay->GetStartOffset();
    for (int p = 0; p < 6; ++p) {
        r.records[p] = play->replay->Records(p, 0);
    }
    *file = play->replay->Serialize();
    return r;
}

// Frames until done (the harness's own wait gives up after 15 s of wall time, which a
// capture under the sanitizers can take).
// Frames spent while a state loads do not count: its loader runs in real time.
bool RunFrames(PlayHarness& h, const std::function<bool()>& done, int limit) {
    const auto end = std::chrono::steady_clock::now() + test::kDeadline;
    for (int i = 0; i < limit; ++i) {
        if (done()) {
            return true;
        }
        IState* state = h.states->GetCurrentState();
        if (state == nullptr || state->GetPhase() == STATE_LOADING) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            // Polled without a frame: the frame clock's phase then does not depend on how
            // long the loader took, so two playbacks see the same times.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            h.states->Update();
            --i;
            continue;
        }
        h.Frame();
    }
    return done();
}

struct Playback {
    std::vector<ReplayTraceEntry> trace;
    bool ended = false;
};

// State 17 on record/<name> in a fresh harness (the clock from its start, so two playbacks
// see the same times) until it asks for the house.
Playback PlayBack(const std::vector<uint8_t>& file, bool capture,
                  const std::string& name = "080329201503.rec", int limit = 3000) {
    PlayHarness h(1);
    CClientConfig config;
    WriteFile("record/" + name, file);
    Playback out;
    CStateReplay::SetTraceHook([&](const ReplayTraceEntry& e) { out.trace.push_back(e); });
    config.replayFileName = name;
    config.recordVideo = capture ? 1 : 0;
    h.states->ChangeState(CStateReplay::kStateId);
    out.ended = RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, limit);
    EXPECT_EQ(config.recordVideo, 0);
    CStateReplay::SetTraceHook(nullptr);
    return out;
}

// State 17 on record/<name>, written with the file's bytes, once it has prepared its
// stage; null when it did not.
CStateReplay* StartReplay(PlayHarness& h, const std::vector<uint8_t>& file,
                          const std::string& name) {
    WriteFile("record/" + name, file);
    g_pClientConfig->replayFileName = name;
    h.states->ChangeState(CStateReplay::kStateId);
    CStateReplay* state = nullptr;
    const bool started = RunFrames(
        h,
        [&] {
            state = dynamic_cast<CStateReplay*>(h.states->GetCurrentState());
            return state != nullptr && state->GetStarted() != 0;
        },
        400);
    return started ? state : nullptr;
}

testing::AssertionResult SameTrace(const std::vector<ReplayTraceEntry>& a,
                                   const std::vector<ReplayTraceEntry>& b) {
    if (a.size() != b.size()) {
        return testing::AssertionFailure() << a.size() << " entries against " << b.size();
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].what != b[i].what || a[i].time != b[i].time || a[i].place != b[i].place ||
            a[i].kind != b[i].kind || a[i].group != b[i].group || a[i].length != b[i].length ||
            a[i].score != b[i].score) {
            return testing::AssertionFailure()
                   << "entry " << i << ": " << a[i].what << a[i].time << " place " << a[i].place
                   << " against " << b[i].what << b[i].time << " place " << b[i].place;
        }
    }
    return testing::AssertionSuccess();
}

TEST(ReplayState, SixDancersAreReplayedInOrderAndAgainTheSame) {
    std::vector<uint8_t> file;
    Recorded rec;
    {
        PlayHarness h(6);
        rec = DanceAndSave(h, &file);
    }
    ASSERT_FALSE(rec.events.empty());
    ASSERT_FALSE(rec.records[0].empty());

    const Playback first = PlayBack(file, false);
    EXPECT_TRUE(first.ended);

    // Every event shown once, in order, within a frame of when it fell due (one is shown
    // a frame: one due with another waits its turn).
    std::vector<ReplayTraceEntry> shown;
    std::map<int, std::vector<ReplayTraceEntry>> steps;
    for (const ReplayTraceEntry& e : first.trace) {
        if (e.what == 'E') {
            shown.push_back(e);
        } else {
            steps[e.place].push_back(e);
        }
    }
    ASSERT_EQ(shown.size(), rec.events.size());
    const auto offset = static_cast<uint32_t>(rec.startOffset);
    uint32_t previous = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const ReplayEvent& e = rec.events[i];
        EXPECT_EQ(shown[i].kind, e.kind) << i;
        EXPECT_EQ(shown[i].place, e.place) << i;
        const auto time = static_cast<uint32_t>(e.time);
        if (time > offset) {
            EXPECT_GE(shown[i].time, time - offset) << i;
            EXPECT_LE(shown[i].time, std::max(time - offset, previous) + 17) << i;
        }
        previous = shown[i].time;
    }
    // Each place steps through what the playing state recorded from 4015.
    for (int p = 0; p < 6; ++p) {
        const auto& want = rec.records[p];
        const auto& got = steps[p];
        ASSERT_EQ(got.size(), want.size()) << "place " << p;
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_EQ(got[k].group, want[k].step) << p << "/" << k;
            EXPECT_EQ(got[k].length, want[k].length) << p << "/" << k;
            EXPECT_EQ(got[k].score, want[k].score) << p << "/" << k;
        }
    }

    // A second playback, and one capturing on the fake, trace the same.
    const Playback second = PlayBack(file, false);
    EXPECT_TRUE(SameTrace(first.trace, second.trace));
    plat::RecordingVideoBackend video;
    plat::SetVideoBackend(&video);
    const Playback filmed = PlayBack(file, true);
    plat::SetVideoBackend(nullptr);
    EXPECT_TRUE(filmed.ended);
    EXPECT_TRUE(SameTrace(first.trace, filmed.trace));

    // The library's calls in the Part's order; the song's track from the first frame.
    ASSERT_GE(video.calls.size(), 8u);
    EXPECT_EQ(video.calls[0].op, "CreateObj");
    EXPECT_EQ(video.calls[1].op, "Open");
    EXPECT_EQ(video.calls[2].Text(), "SetFrameRate 20");
    int64_t frames = 0;
    size_t i = 3;
    for (; i < video.calls.size() && video.calls[i].op == "AddFrame"; ++i) {
        EXPECT_TRUE(video.calls[i].result);
        ++frames;
    }
    EXPECT_GT(frames, 100);
    const int64_t ms = frames * 1000 / 20;
    std::vector<std::string> tail;
    for (; i < video.calls.size(); ++i) {
        tail.push_back(video.calls[i].Text());
    }
    ASSERT_EQ(tail.size(), 6u);
    EXPECT_EQ(tail[0], "Stop");
    EXPECT_EQ(tail[1], "SetFormat 800 600 32");
    EXPECT_EQ(tail[2], "SetDuration " + std::to_string(ms) + " 0");
    EXPECT_EQ(tail[3].rfind("AddSound music", 0), 0u) << tail[3];
    // The first running frame follows the first captured one.
    EXPECT_NE(tail[3].find("vktm0001.ogg 50 "), std::string::npos) << tail[3];
    EXPECT_EQ(tail[4].rfind("Save record", 0), 0u) << tail[4];
    EXPECT_EQ(tail[5], "Delete");
}

replaykit::ReplaySource KitSource(int version) {
    replaykit::ReplaySource s;
    s.version = version;
    s.song = 0;
    s.players.push_back({0, "Dancer0", 0, -1, 1, {}});
    s.players.push_back({1, "Dancer1", 1, -1, 1, {}});
    for (uint32_t k = 0; k < 4; ++k) {
        s.records.push_back({0, 0, static_cast<int32_t>(k), 0, 1.0f, 100 * static_cast<int32_t>(k), 1000});
        s.records.push_back({1, 0, static_cast<int32_t>(k), 0, 1.0f, 50, 1000});
    }
    s.events.push_back({6, 0, 100, 2, 0, 0, 0});
    s.events.push_back({7, 255, 400, 0, 0, 0, 0});
    return s;
}

// Frames refused: the first sends the player home at once and saves nothing; a later one
// fails the capture (nothing saved, the temporary file kept).
TEST(ReplayState, RefusedFramesSaveNothing) {
    replaykit::ReplaySource source = KitSource(4);
    source.events.back().time = 2000; // the end after 40 video frames
    const std::vector<uint8_t> file = replaykit::BuildReplay(source);
    struct Case {
        int64_t refuseFrom;
        bool saveResult;
        bool saved;
    };
    for (const Case c : {Case{0, true, false}, Case{30, true, false}, Case{-1, false, true}}) {
        plat::RecordingVideoBackend video;
        video.refuseFrom = c.refuseFrom;
        video.saveResult = c.saveResult;
        plat::SetVideoBackend(&video);
        const Playback p = PlayBack(file, true);
        plat::SetVideoBackend(nullptr);
        EXPECT_TRUE(p.ended);
        int adds = 0, saves = 0;
        for (const auto& call : video.calls) {
            adds += call.op == "AddFrame" ? 1 : 0;
            saves += call.op == "Save" ? 1 : 0;
        }
        EXPECT_EQ(saves, c.saved ? 1 : 0) << c.refuseFrom;
        if (c.refuseFrom == 0) {
            EXPECT_EQ(adds, 1); // home at once
        }
        ASSERT_FALSE(video.calls.empty());
        EXPECT_EQ(video.calls.back().op, "Delete");
    }
}

// Versions 1 to 4 and a file without magic play to their end event; damaged files give
// the box and the house; events naming slots past the state's are skipped.
TEST(ReplayState, FilesOfEveryVersionAndDamagedOnes) {
    for (int version : {0, 1, 2, 3, 4}) {
        const replaykit::ReplaySource source = KitSource(version);
        const std::string name = replaykit::FileName(source).substr(7);
        const Playback p = PlayBack(replaykit::BuildReplay(source), false, name);
        int ends = 0;
        for (const auto& e : p.trace) {
            ends += e.what == 'E' && e.kind == 7 ? 1 : 0;
        }
        EXPECT_EQ(ends, 1) << version;
        EXPECT_TRUE(p.ended) << version;
    }
    PlayHarness h(1);
    CClientConfig config;
    for (auto damage : {replaykit::Damage::Short, replaykit::Damage::HugeRounds,
                        replaykit::Damage::BadPlace, replaykit::Damage::HugeCount,
                        replaykit::Damage::HugeEvents}) {
        WriteFile("record/bad.rec", replaykit::BuildReplay(KitSource(4), damage));
        h.states->ChangeState(CStateReplay::kStateId);
        g_pClientConfig->replayFileName = "bad.rec";
        ASSERT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kStateId; }, 5));
        bool unreadable = false, started = false;
        ASSERT_TRUE(RunFrames(
            h,
            [&] {
                if (auto* state = dynamic_cast<CStateReplay*>(h.states->GetCurrentState())) {
                    unreadable |= state->FileUnreadable();
                    started |= state->GetStarted() != 0;
                }
                return h.CurrentState() == CStateReplay::kHouseState;
            },
            400));
        EXPECT_TRUE(unreadable) << static_cast<int>(damage);
        EXPECT_FALSE(started) << static_cast<int>(damage);
    }
    // A missing file too.
    {
        h.states->ChangeState(CStateReplay::kStateId);
        g_pClientConfig->replayFileName = "missing.rec";
        ASSERT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kStateId; }, 5));
        EXPECT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, 400));
    }

    // Hostile indexes: each of these is skipped, counted, and the rest still plays.
    replaykit::ReplaySource s = KitSource(4);
    s.mode = 0;
    s.events.insert(s.events.begin(), {
                                          {15, 3, 10, 0, 0, 0, 0},   // couple 3
                                          {12, 243, 20, 0, 0, 0, 0}, // couple 3 by 240 + n
                                          {21, 0, 30, 7, 0, 0, 0},   // costume 7
                                          {24, 0, 40, 300, 0, 0, 0}, // routine group 300
                                          {10, 255, 50, 0, 0, 0, 0}, // a round's end in mode 0
                                      });
    CStateReplay::SetTraceHook(nullptr);
    CStateReplay* state = StartReplay(h, replaykit::BuildReplay(s), "hostile.rec");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetDroppedEvents(), 5u);
    EXPECT_EQ(state->GetReplay()->Events().size(), 2u);

    // 2070: five entries kept of nine, prepared once, a refusal ignored, a cut one harmless.
    CMsg nine;
    nine.ID(2070) << uint32_t{0} << uint8_t{9};
    const std::vector<uint8_t> entry(520, 7);
    for (int i = 0; i < 9; ++i) {
        nine.WriteData(entry.data(), entry.size());
    }
    for (int twice = 0; twice < 2; ++twice) {
        CMsg copy = nine;
        copy.Clear();
        state->OnNetMessage(copy);
    }
    EXPECT_EQ(state->GetSongDataCount(), 5u);
    CMsg refused;
    refused.ID(2070) << uint32_t{1} << uint8_t{1};
    state->OnNetMessage(refused);
    CMsg cut;
    cut.ID(2070) << uint32_t{0} << uint8_t{3};
    cut.WriteData(entry.data(), 100);
    state->OnNetMessage(cut);
    EXPECT_EQ(state->GetSongDataCount(), 5u);
    EXPECT_EQ(state->GetReplay()->Events().size(), 2u);
    EXPECT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, 400));
}

// The replay's dancers read the room's mode from the file; the room's own comes back when
// the replay ends: a normal replay watched from a pet room, a pet replay from a normal one.
TEST(ReplayState, TheRoomKeepsItsModeAfterAReplay) {
    struct Case {
        uint8_t room, file;
    };
    for (const Case c : {Case{6, 0}, Case{0, 6}, Case{2, 1}}) {
        SCOPED_TRACE(testing::Message() << "room " << int(c.room) << " file " << int(c.file));
        PlayHarness h(1);
        CClientConfig config;
        h.room.mode = c.room;
        replaykit::ReplaySource s = KitSource(4);
        s.mode = c.file;
        ASSERT_NE(StartReplay(h, replaykit::BuildReplay(s), "mode.rec"), nullptr);
        EXPECT_EQ(int(h.room.mode), int(c.file));
        ASSERT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; },
                              1000));
        EXPECT_EQ(int(h.room.mode), int(c.room));
    }
}

} // namespace

namespace {

// Every kind at every kind of place, in every mode: shown or skipped, never a read past
// what the state holds (the sanitizers watch).
TEST(ReplayState, AnyEventInAnyModeIsSafe) {
    for (uint8_t mode : {0, 1, 2, 3, 4, 6}) {
        SCOPED_TRACE(static_cast<int>(mode));
        replaykit::ReplaySource s = KitSource(4);
        s.mode = mode;
        s.unit = 100;
        s.events.clear();
        int32_t time = 10;
        for (int32_t kind = 0; kind <= 26; ++kind) {
            if (kind == 7) {
                continue;
            }
            for (uint8_t place : {0, 1, 5, 6, 224, 240, 242, 255}) {
                for (int32_t d : {-1, 0, 300}) {
                    s.events.push_back({kind, place, time, d, 9, 40, 255});
                    time += 5;
                }
            }
        }
        s.events.push_back({7, 255, time + 100, 0, 0, 0, 0});
        const Playback p = PlayBack(replaykit::BuildReplay(s), false, "080329201503.rec", 4000);
        EXPECT_TRUE(p.ended);
    }
}

} // namespace

namespace {

// Lit small hearts of a couple's display: tip (0), member 1 (1-20), member 2 (21-40),
// middle (41).
struct Lit {
    bool tip = false, middle = false;
    int first = 0, second = 0;
    bool operator==(const Lit&) const = default;
};

Lit LitOf(const CStateReplay::Couple& c) {
    Lit l;
    if (c.display == nullptr) {
        return l;
    }
    l.tip = c.display->shown[0];
    l.middle = c.display->shown[41];
    for (int k = 1; k <= 20; ++k) {
        l.first += c.display->shown[k] ? 1 : 0;
        l.second += c.display->shown[20 + k] ? 1 : 0;
    }
    return l;
}

// Two couples' hearts from the recorded events: counters and markers light them; the two
// kind-2 heart moves of a swap exchange the couples' displays, counters, markers and
// places; a player who leaves frees its place, and the last one takes the display along;
// kind 14 deletes them all.
TEST(ReplayState, CoupleHeartsFollowTheRecordedEvents) {
    replaykit::ReplaySource s;
    std::string error;
    ASSERT_TRUE(replaykit::ParseSource(
        "mode 2\nunit 100\nplayer 0 Ann 0\nplayer 1 Ben 1\nplayer 2 Cat 0\nplayer 3 Dan 1\n"
        "couple 0 0 1 0\ncouple 1 2 3 1\n"
        "event 12 0 10 0 0 0 0\nevent 12 0 20 0 0 0 0\nevent 12 0 30 0 0 0 0\n"
        "event 12 3 40 0 0 0 0\nevent 12 3 50 0 0 0 0\nevent 12 240 60 0 0 0 0\n"
        "event 12 225 70 0 0 0 0\nevent 11 255 100 0 0 0 0\n"
        "event 2 241 200 0 0 0 0\nevent 2 240 210 0 0 0 0\nevent 11 255 300 0 0 0 0\n"
        "event 1 2 400 0 0 0 0\nevent 1 0 410 0 0 0 0\nevent 1 1 420 0 0 0 0\n"
        "event 11 255 500 0 0 0 0\nevent 14 255 600 0 0 0 0\nevent 11 255 700 0 0 0 0\n"
        "event 7 255 800 0 0 0 0\n",
        s, error))
        << error;
    PlayHarness h(1);
    CClientConfig config;
    WriteFile("record/couple.rec", replaykit::BuildReplay(s));
    g_pClientConfig->replayFileName = "couple.rec";
    int checkpoints = 0;
    CStateReplay::SetTraceHook([&](const ReplayTraceEntry& e) { checkpoints += e.kind == 11; });
    h.states->ChangeState(CStateReplay::kStateId);
    const struct {
        Lit couple0, couple1;
        uint8_t places0[2], places1[2];
    } expected[] = {
        {{true, false, 3, 0}, {false, true, 0, 2}, {0, 1}, {2, 3}},
        {{false, true, 0, 2}, {true, false, 3, 0}, {2, 3}, {0, 1}},
        {{false, true, 0, 2}, {}, {255, 3}, {255, 255}},
        {{}, {}, {255, 3}, {255, 255}},
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(RunFrames(h, [&] { return checkpoints > k; }, 600));
        h.Frame(); // the hearts are shown at the start of the next frame
        auto* state = dynamic_cast<CStateReplay*>(h.states->GetCurrentState());
        ASSERT_NE(state, nullptr);
        const auto& c0 = state->GetCouple(0);
        const auto& c1 = state->GetCouple(1);
        EXPECT_EQ(LitOf(c0), expected[k].couple0);
        EXPECT_EQ(LitOf(c1), expected[k].couple1);
        EXPECT_EQ(c0.places[0], expected[k].places0[0]);
        EXPECT_EQ(c0.places[1], expected[k].places0[1]);
        EXPECT_EQ(c1.places[0], expected[k].places1[0]);
        EXPECT_EQ(c1.places[1], expected[k].places1[1]);
        EXPECT_EQ(state->GetCouple(2).display, nullptr) << "no one sits in couple 2";
        EXPECT_EQ(state->GetPendingCouple(), 255);
        if (k == 0) {
            EXPECT_EQ(c0.display->chaseStyle, 0u);
            EXPECT_EQ(c1.display->chaseStyle, 1u);
        }
    }
    CStateReplay::SetTraceHook(nullptr);
    EXPECT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, 600));
}

} // namespace

namespace {

// Kind 13 moves the place's couple by its action (shifts, or fixed spots and facings for
// the poses 37-39); kind 15 sends everyone off the stage but the photographed couple,
// placed at x = -20 (woman) and 20 (man).
TEST(ReplayState, CoupleActionsPlaceTheCouple) {
    replaykit::ReplaySource s;
    std::string error;
    ASSERT_TRUE(replaykit::ParseSource(
        "mode 2\nunit 100\nplayer 0 Ann 0\nplayer 1 Ben 1\nplayer 2 Cat 0\nplayer 3 Dan 1\n"
        "at 0 -10 0 5\nat 1 10 0 5\nat 2 -100 0 100\nat 3 -80 0 100\n"
        "couple 0 0 1 0\ncouple 1 2 3 0\n"
        "event 13 0 10 0 0 15 0\nevent 11 255 20 0 0 0 0\n"
        "event 13 1 30 0 0 14 1\nevent 11 255 40 0 0 0 0\n"
        "event 13 3 50 0 0 37 0\nevent 11 255 60 0 0 0 0\n"
        "event 15 1 70 0 0 0 0\nevent 11 255 80 0 0 0 0\n"
        "event 7 255 900 0 0 0 0\n",
        s, error))
        << error;
    PlayHarness h(1);
    CClientConfig config;
    WriteFile("record/actions.rec", replaykit::BuildReplay(s));
    g_pClientConfig->replayFileName = "actions.rec";
    int checkpoints = 0;
    CStateReplay::SetTraceHook([&](const ReplayTraceEntry& e) { checkpoints += e.kind == 11; });
    h.states->ChangeState(CStateReplay::kStateId);
    // x and z of places 0-3, and the facings of places 2 and 3.
    const struct {
        float x[4], z[4];
        bool turned;
        float facing[2];
    } expected[] = {
        {{-6.5f, 6.5f, -100, -80}, {5, 5, 100, 100}, false, {}},
        {{-6.5f, -33.5f, -100, -80}, {5, 5, 100, 100}, false, {}},
        {{-6.5f, -33.5f, -29.958f, 4.5f}, {5, 5, -20, -20}, true, {-90, 90}},
        {{0, 0, -20, 20}, {-500, -500, 0, 0}, true, {0, 0}},
    };
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(RunFrames(h, [&] { return checkpoints > k; }, 600));
        auto* state = dynamic_cast<CStateReplay*>(h.states->GetCurrentState());
        ASSERT_NE(state, nullptr);
        for (int p = 0; p < 4; ++p) {
            ASSERT_NE(state->GetDancer(p), nullptr);
            EXPECT_FLOAT_EQ(state->GetDancer(p)->stagePosition.x, expected[k].x[p]) << p;
            EXPECT_FLOAT_EQ(state->GetDancer(p)->stagePosition.z, expected[k].z[p]) << p;
        }
        if (expected[k].turned) {
            EXPECT_FLOAT_EQ(state->GetDancer(2)->GetFacing(), expected[k].facing[0]);
            EXPECT_FLOAT_EQ(state->GetDancer(3)->GetFacing(), expected[k].facing[1]);
        }
    }
    CStateReplay::SetTraceHook(nullptr);
    EXPECT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, 600));
}

} // namespace

namespace {

// The couple's path cameras in the harness's archive (a short orbit each).
PlayHarness::ArcFiles CoupleCameraFiles() {
    PlayHarness::ArcFiles files;
    for (const char* name : {"Camera\\Couple\\TakePhoto.cv", "Camera\\Couple\\lovertest.cv"}) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(scenekit::BuildCameraFile(scenekit::OrbitPath(3, 2000, 4, 100, 40, 0, 90, 30),
                                              bytes, error))
            << error;
        files.emplace_back(name, bytes);
    }
    return files;
}

// The photo and path cameras by the lover-test flag: a pose of 38 sets it, every other
// action clears it; kind 16 takes the lover-test path with it and the take-photo path
// without, kind 15 the lover-test path or the photo camera. Action 16 starts the couple's
// effect (template 26) and moves member 1; kind 15 deletes the effect.
TEST(ReplayState, LoverTestFlagChoosesThePhotoCameras) {
    replaykit::ReplaySource s;
    std::string error;
    ASSERT_TRUE(replaykit::ParseSource(
        "mode 2\nunit 100\nplayer 0 Ann 0\nplayer 1 Ben 1\nplayer 2 Cat 0\nplayer 3 Dan 1\n"
        "at 0 -10 0 5\nat 1 10 0 5\nat 2 -100 0 100\nat 3 -80 0 100\n"
        "couple 0 0 1 0\ncouple 1 2 3 0\n"
        "event 16 255 10 0 0 0 0\nevent 11 255 20 0 0 0 0\n"
        "event 13 0 30 0 0 38 0\nevent 11 255 40 0 0 0 0\n"
        "event 16 255 50 0 0 0 0\nevent 11 255 60 0 0 0 0\n"
        "event 15 0 70 0 0 0 0\nevent 11 255 80 0 0 0 0\n"
        "event 13 2 90 0 0 16 0\nevent 11 255 100 0 0 0 0\n"
        "event 15 1 110 0 0 0 0\nevent 11 255 120 0 0 0 0\n"
        "event 16 255 130 0 0 0 0\nevent 11 255 140 0 0 0 0\n"
        "event 13 3 150 0 0 16 1\nevent 11 255 160 0 0 0 0\n"
        "event 13 2 170 0 0 16 2\nevent 11 255 180 0 0 0 0\n"
        "event 7 255 900 0 0 0 0\n",
        s, error))
        << error;
    PlayHarness h(1, 0, CoupleCameraFiles());
    CClientConfig config;
    WriteFile("record/lover.rec", replaykit::BuildReplay(s));
    g_pClientConfig->replayFileName = "lover.rec";
    int checkpoints = 0;
    CStateReplay::SetTraceHook([&](const ReplayTraceEntry& e) { checkpoints += e.kind == 11; });
    h.states->ChangeState(CStateReplay::kStateId);
    enum Shown { Photo, TakePhoto, Lover };
    const struct {
        Shown camera;
        bool flag;
        bool effect;
        float x2; // member 1 of couple 1 (place 2), moved by action 16
    } expected[] = {
        {TakePhoto, false, false, -100}, // kind 16 without the flag
        {Photo, true, false, -100},      // pose 38
        {Lover, true, false, -100},      // kind 16 with the flag
        {Lover, true, false, 0},         // kind 15 with the flag: place 2 off the stage
        {Photo, false, true, 5},         // action 16, choice 0: effect and member 1 + 5
        {Photo, false, false, -20},      // kind 15: effect gone, couple 1 placed
        {TakePhoto, false, false, -20},  // kind 16: the flag stayed clear
        {Photo, false, true, -15},       // action 16, choice 1 (member 2 - 35)
        {Photo, false, true, -15},       // action 16, another choice: no move
    };
    for (int k = 0; k < static_cast<int>(std::size(expected)); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(RunFrames(h, [&] { return checkpoints > k; }, 600));
        auto* state = dynamic_cast<CStateReplay*>(h.states->GetCurrentState());
        ASSERT_NE(state, nullptr);
        ASSERT_NE(state->GetTakePhotoCamera(), nullptr);
        ASSERT_NE(state->GetLoverCamera(), nullptr);
        const CCamera* want[] = {state->GetPhotoCamera(), state->GetTakePhotoCamera(),
                                 state->GetLoverCamera()};
        EXPECT_EQ(state->GetShownCamera(), want[expected[k].camera]);
        EXPECT_EQ(state->GetLoverTest(), expected[k].flag);
        EXPECT_EQ(state->GetCoupleEffect() != nullptr && state->GetCoupleEffect()->GetTemplate() == 26,
                  expected[k].effect);
        EXPECT_FLOAT_EQ(state->GetDancer(2)->stagePosition.x, expected[k].x2);
    }
    CStateReplay::SetTraceHook(nullptr);
    EXPECT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, 600));
}

} // namespace

namespace {

// A later round of a team game takes its step unit from its song's length and last measure
// at the game's level (the harness song: 20 s and 10 measures at level 0, a dance set of
// header 4: 500 ms), not from the file's first unit; a level or a song the list lacks
// gives no unit.
TEST(ReplayState, LaterRoundsTakeTheirSongsStepUnit) {
    struct Case {
        uint8_t level;
        int32_t secondSong;
        uint32_t unit;
    };
    for (const Case c : {Case{0, 0, 500}, Case{2, 0, 0}, Case{0, 7, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.level) * 100 + c.secondSong);
        replaykit::ReplaySource s;
        std::string error;
        ASSERT_TRUE(replaykit::ParseSource(
            "mode 1\nunit 100\nrounds 2\nplayer 0 Ann 0\nplayer 1 Ben 1\nplayer 2 Cat 0\n"
            "player 3 Dan 1\nevent 10 255 500 0 0 0 0\nevent 4 255 600 0 0 0 0\n"
            "event 11 255 700 0 0 0 0\nevent 7 255 900 0 0 0 0\n",
            s, error))
            << error;
        std::vector<uint8_t> file = replaykit::BuildReplay(s);
        ASSERT_GT(file.size(), 12u + 364u);
        file[12 + 40] = c.level;
        file[12 + 41] = 1; // the harness's song is on the keyboard list
        std::memcpy(&file[12 + 184], &c.secondSong, 4);
        PlayHarness h(1);
        CClientConfig config;
        bool checkpoint = false;
        CStateReplay::SetTraceHook([&](const ReplayTraceEntry& e) { checkpoint |= e.kind == 11; });
        CStateReplay* state = StartReplay(h, file, "team.rec");
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetStepUnit(), 100u);
        ASSERT_TRUE(RunFrames(h, [&] { return checkpoint; }, 600));
        state = dynamic_cast<CStateReplay*>(h.states->GetCurrentState());
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetStepUnit(), c.unit);
        EXPECT_EQ(state->GetIntroLength(), 4 * c.unit);
        CStateReplay::SetTraceHook(nullptr);
        EXPECT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, 600));
    }
}

} // namespace

namespace {

// The scene camera lists a replay of mode 0 loads, by scene and player count: each list
// file of the harness's archive names one camera whose key count tells its row (row + 2).
TEST(ReplayState, SceneCameraListsBySceneAndPlayerCount) {
    const uint32_t rows[] = {0, 1, 6, 9, 26, 27, 28, 29, 38, 39, 50, 51};
    PlayHarness::ArcFiles files;
    for (uint32_t row : rows) {
        const std::string camera = "row" + std::to_string(row) + ".cv";
        files.emplace_back(std::string("Camera\\") + CCameraMgr::kSceneCameraLists[row],
                           scenekit::BuildCameraList({camera}));
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(scenekit::BuildCameraFile(
            scenekit::OrbitPath(3, 1000, row + 2, 100, 40, 0, 90, 30), bytes, error))
            << error;
        files.emplace_back("Camera\\" + camera, bytes);
    }
    PlayHarness h(1, 0, files);
    CClientConfig config;
    CCameraMgr cameras;
    struct Case {
        uint32_t scene, players;
        std::vector<uint32_t> main; // then the ShowTime list (9) on the alternate side
    };
    const Case cases[] = {
        {19, 1, {38, 6}}, {19, 3, {38, 1}}, {19, 4, {39, 0}}, {25, 2, {50, 1}},
        {25, 6, {51, 0}}, {14, 2, {28}},    {14, 6, {29}},    {12, 3, {26}},
        {3, 1, {6}},      {3, 5, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scene) + " with " + std::to_string(c.players));
        replaykit::ReplaySource s = KitSource(4);
        s.scene = c.scene;
        s.players.clear();
        s.records.clear();
        for (uint32_t p = 0; p < c.players; ++p) {
            s.players.push_back({p, "Dancer" + std::to_string(p), 0, -1, 1, {}});
        }
        ASSERT_NE(StartReplay(h, replaykit::BuildReplay(s), "cameras.rec"), nullptr);
        std::vector<uint32_t> main;
        for (const CCamera* camera : cameras.GetMainCameras()) {
            main.push_back(camera->keyCount - 2);
        }
        EXPECT_EQ(main, c.main);
        ASSERT_EQ(cameras.GetAlternateCameras().size(), 1u);
        EXPECT_EQ(cameras.GetAlternateCameras()[0]->keyCount, 11u);
        ASSERT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, 400));
    }
}

// Files of version 1 and without magic time every event from the clock's start: a combo
// at time 0 shows. From version 2 on, a combo at or before the start offset never does.
TEST(ReplayState, OldFilesTimeEventsFromTheClocksStart) {
    for (int version : {0, 1, 2, 4}) {
        SCOPED_TRACE(version);
        replaykit::ReplaySource source = KitSource(version);
        source.events.insert(source.events.begin(), {6, 1, 0, 3, 0, 0, 0});
        const std::string name = replaykit::FileName(source).substr(7);
        const Playback p = PlayBack(replaykit::BuildReplay(source), false, name);
        EXPECT_TRUE(p.ended);
        int combos = 0;
        for (const auto& e : p.trace) {
            combos += e.what == 'E' && e.kind == 6 ? 1 : 0;
        }
        EXPECT_EQ(combos, version <= 1 ? 2 : 1);
    }
}

// Filming a replay that is left before its first frame (its file cannot be read) saves no
// video and leaves no temporary file behind (the real video library).
TEST(ReplayState, AFilmLeftBeforeItsFirstFrameLeavesNoFile) {
    PlayHarness h(1);
    CClientConfig config;
    WriteFile("record/bad.rec", replaykit::BuildReplay(KitSource(4), replaykit::Damage::Short));
    config.replayFileName = "bad.rec";
    config.recordVideo = 1;
    h.states->ChangeState(CStateReplay::kStateId);
    ASSERT_TRUE(RunFrames(h, [&] { return h.CurrentState() == CStateReplay::kHouseState; }, 400));
    EXPECT_EQ(config.recordVideo, 0);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator("record")) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"bad.rec"});
}

} // namespace

namespace {

// State 17 on the sample stage, over a replay written from replaykit's text as record/<name>;
// its kind-11 events count as checkpoints.
class SampleStageReplay {
public:
    explicit SampleStageReplay(const std::string& name)
        : pictures(
              [name](CRoomMgr&) {
                  g_pClientConfig->replayFileName = name;
                  g_pClientConfig->recordVideo = 0;
              },
              CStateReplay::kStateId),
          m_name(name) {}
    ~SampleStageReplay() { CStateReplay::SetTraceHook(nullptr); }

    testing::AssertionResult Start(const char* source) {
        if (!pictures.Ready()) {
            return testing::AssertionFailure() << "no device";
        }
        m_dir.emplace(); // the replay's folder; the sample's archive stays open
        replaykit::ReplaySource s;
        std::string error;
        if (!replaykit::ParseSource(source, s, error)) {
            return testing::AssertionFailure() << error;
        }
        WriteFile("record/" + m_name, replaykit::BuildReplay(s));
        CStateReplay::SetTraceHook(
            [this](const ReplayTraceEntry& e) { checkpoints += e.kind == 11; });
        return testing::AssertionSuccess();
    }
    bool RunUntilCheckpoint(int n) {
        return pictures.RunUntil([&] { return checkpoints >= n; });
    }
    CStateReplay* State() const { return dynamic_cast<CStateReplay*>(pictures.State()); }

    test::PlayPictures pictures;
    int checkpoints = 0;

private:
    std::string m_name;
    std::optional<test::ScopedTempDir> m_dir;
};

// On the sample stage: the costume dancer of place 0 ends a stage round with its costume's
// own clip (kind 13, action 5); a place that is out (kind 3) keeps its overhead anchor
// hidden; a costume change (kind 21) keeps the dancer with its pet, ring and facing.
TEST(ReplayState, CostumeClipsChangesAndPlacesOutOnTheSampleStage) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    SampleStageReplay replay("costume.rec");
    ASSERT_TRUE(replay.Start(
        "mode 0\nunit 500\nplayer 0 Queen 0\nplayer 1 Kai 1 1000000\nplayer 2 Ivy 0\n"
        "at 0 -40 0 0\nat 1 0 0 0\nat 2 40 0 0\n"
        "event 9 1 100 0 3 0 0\nevent 11 255 101 0 0 0 0\n"
        "event 13 0 200 0 0 5 0\nevent 11 255 201 0 0 0 0\n"
        "event 3 2 300 0 0 0 0\nevent 11 255 301 0 0 0 0\n"
        "event 21 1 400 0 0 0 0\nevent 11 255 401 0 0 0 0\n"
        "event 7 255 3000 0 0 0 0\n"));
    const auto state = [&] { return replay.State(); };
    ASSERT_TRUE(replay.RunUntilCheckpoint(1));
    CDancer* kai = state()->GetDancer(1);
    ASSERT_NE(kai, nullptr);
    const CAvatar* pet = kai->GetCompanion();
    const CAvatar* body = kai->GetAvatar();
    const float facing = kai->GetFacing();
    ASSERT_NE(pet, nullptr);
    ASSERT_NE(facing, 0.0f);
    EXPECT_TRUE(kai->IsRingRunning());

    ASSERT_TRUE(replay.RunUntilCheckpoint(2));
    const CMotion* own = g_pMotionLibrary->GetCostumeMotion(0);
    ASSERT_NE(own, nullptr);
    CAvatar* queen = state()->GetDancer(0)->GetAvatar();
    ASSERT_NE(queen, nullptr);
    EXPECT_EQ(queen->GetAnimPlayer()->GetMotion(), own) << "the costume's win of round 0";

    ASSERT_TRUE(replay.RunUntilCheckpoint(3));
    replay.pictures.Frame();
    EXPECT_FALSE(state()->GetAnchor(2)->IsVisible()) << "place 2 is out";
    EXPECT_TRUE(state()->GetAnchor(0)->IsVisible());

    ASSERT_TRUE(replay.RunUntilCheckpoint(4));
    EXPECT_EQ(state()->GetDancer(1), kai) << "the same dancer in another figure";
    EXPECT_NE(kai->GetAvatar(), body);
    EXPECT_NE(kai->GetAvatar(), nullptr);
    EXPECT_EQ(kai->poseIndex, 0);
    EXPECT_EQ(kai->GetCompanion(), pet);
    EXPECT_TRUE(kai->IsRingRunning());
    EXPECT_EQ(kai->GetFacing(), facing);
}

// A recorded photo (kind 17) opens its frame over the replay, frame style 2 showing the
// third window; the next couple's turn (kind 15) takes it away with its screen.
TEST(ReplayState, APhotoShowsItsFrameUntilTheNextCouple) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    SampleStageReplay replay("photo.rec");
    ASSERT_TRUE(replay.Start(
        "mode 2\nunit 500\nplayer 0 Ann 0\nplayer 1 Ben 1\ncouple 0 0 1 0\n"
        "event 17 255 100 2 0 0 0\nevent 11 255 101 0 0 0 0\n"
        "event 15 1 300 0 0 0 0\nevent 11 255 301 0 0 0 0\n"
        "event 7 255 3000 0 0 0 0\n"));
    ASSERT_TRUE(replay.RunUntilCheckpoint(1));
    replay.pictures.Frame();
    Ctl2D::CCtlBase* frame = g_pZorUIMgr->FindControl("PhotoWin3");
    ASSERT_NE(frame, nullptr) << "the frame is shown";
    EXPECT_TRUE(frame->IsVisible());
    EXPECT_TRUE(g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_STATE)->IsDisabled());

    ASSERT_TRUE(replay.RunUntilCheckpoint(2));
    replay.pictures.Frame();
    EXPECT_EQ(g_pZorUIMgr->FindControl("PhotoWin3"), nullptr);
    EXPECT_FALSE(g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_STATE)->IsDisabled());
}

// A recorded MoveUp step (kind 24) half a second into a group of the sample's routine: the
// dancer stands on the group's second step (four of 0.5 s each) with the rest of the group
// still to dance, as the dancer it was recorded from did.
TEST(ReplayState, ARecordedStepIntoAGroupPlacesTheDancerThere) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    SampleStageReplay replay("seek.rec");
    ASSERT_TRUE(replay.Start("mode 0\nunit 500\nplayer 0 Ivy 0\nat 0 0 0 0\n"
                             "routine 0 100 1 500 2.0\nevent 11 255 101 0 0 0 0\n"
                             "event 7 255 3000 0 0 0 0\n"));
    ASSERT_TRUE(replay.RunUntilCheckpoint(1));
    const CDancer* ivy = replay.State()->GetDancer(0);
    ASSERT_NE(ivy, nullptr);
    ASSERT_NE(ivy->GetAvatar(), nullptr);
    ASSERT_NE(ivy->GetRoutine(), nullptr);
    ASSERT_EQ(ivy->GetRoutine()->steps.size(), 4u);
    EXPECT_EQ(ivy->GetStepIndex(), 2u) << "the second step started";
    EXPECT_FLOAT_EQ(ivy->GetStepBudget(), 1.0f) << "the last two steps to come";
    // The second step's clip runs from 15 to 30 motion units.
    const float at = ivy->GetAvatar()->GetAnimPlayer()->GetTime();
    EXPECT_GE(at, 15.0f);
    EXPECT_LT(at, 30.0f);
}

// A couple's greeting (kind 13, action 12) is danced by both partners with one clip: the
// recorded index, or one drawn for both. A team game's start (kind 18) plays its voice.
TEST(ReplayState, ACouplesGreetingIsDancedByBothPartners) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    SampleStageReplay replay("greeting.rec");
    ASSERT_TRUE(replay.Start(
        "mode 2\nunit 500\nplayer 0 Ann 0\nplayer 1 Ben 1\ncouple 0 0 1 0\n"
        "event 13 1 200 0 0 12 1\nevent 11 255 201 0 0 0 0\n"
        "event 13 0 400 0 0 12 255\nevent 11 255 401 0 0 0 0\n"
        "event 7 255 3000 0 0 0 0\n"));
    const auto greets = [&](uint32_t index) {
        const CDancer* ann = replay.State()->GetDancer(0);
        const CDancer* ben = replay.State()->GetDancer(1);
        const CMotion* woman = g_pMotionLibrary->GetMotion(12, index, false);
        const CMotion* man = g_pMotionLibrary->GetMotion(12, index, true);
        return woman != nullptr && man != nullptr &&
               ann->GetAvatar()->GetAnimPlayer()->GetMotion() == woman &&
               ben->GetAvatar()->GetAnimPlayer()->GetMotion() == man;
    };
    ASSERT_TRUE(replay.RunUntilCheckpoint(1));
    EXPECT_TRUE(greets(1)) << "the recorded clip, by both";
    ASSERT_TRUE(replay.RunUntilCheckpoint(2));
    EXPECT_TRUE(greets(0) || greets(1) || greets(2)) << "one drawn clip, by both";
}

TEST(ReplayState, ATeamGamesStartPlaysItsVoice) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    CSysMusic music; // the audio the voice plays on, outliving the state
    ASSERT_EQ(music.Init(), 1);
    SampleStageReplay replay("team.rec");
    ASSERT_TRUE(replay.Start("mode 1\nunit 500\nplayer 0 Ann 0\nplayer 1 Ben 1\n"
                             "event 18 255 100 0 0 0 0\nevent 11 255 101 0 0 0 0\n"
                             "event 7 255 3000 0 0 0 0\n"));
    // The sample's effects beside the replay's folder.
    std::filesystem::create_directory_symlink(std::string(ZOR_BINARY_DIR) + "/sample/SE", "SE");
    ASSERT_TRUE(replay.RunUntilCheckpoint(1));
    EXPECT_TRUE(replay.State()->GetVoice().IsPlaying());
}

// F2 pressed through the replay screen's key list walks the six fixed cameras and back to
// the camera list; F1 changes nothing; once the lover test took the cameras, F2 does
// nothing.
TEST(ReplayState, F2CyclesTheFixedCameras) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    SampleStageReplay replay("keys.rec");
    ASSERT_TRUE(replay.Start("mode 0\nunit 500\nplayer 0 Ann 0\nplayer 1 Ben 1\n"
                             "event 11 255 100 0 0 0 0\n"
                             "event 14 255 1500 0 0 0 0\nevent 11 255 1501 0 0 0 0\n"
                             "event 7 255 3000 0 0 0 0\n"));
    ASSERT_TRUE(replay.RunUntilCheckpoint(1));
    const auto press = [&](uint32_t code) {
        test::PressCode(*g_pZorUIMgr, code);
        replay.pictures.Frame();
        return replay.State()->GetFixedCamera();
    };
    std::vector<int> seen;
    for (int i = 0; i < 7; ++i) {
        seen.push_back(press(60));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, -1}));
    EXPECT_EQ(press(59), -1);
    ASSERT_TRUE(replay.RunUntilCheckpoint(2));
    EXPECT_EQ(press(60), -1);
}

// A couple replay's F2 waits for its music, which starts an intro before the file's start
// offset.
TEST(ReplayState, ACoupleReplaysF2WaitsForItsMusic) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    SampleStageReplay replay("couple-keys.rec");
    ASSERT_TRUE(replay.Start("mode 2\nunit 100\nstart 3000\nplayer 0 Ann 0\nplayer 1 Ben 1\n"
                             "couple 0 0 1 0\nevent 11 255 100 0 0 0 0\n"
                             "event 11 255 3000 0 0 0 0\nevent 7 255 5000 0 0 0 0\n"));
    ASSERT_TRUE(replay.RunUntilCheckpoint(1));
    ASSERT_LT(replay.State()->GetIntroLength(), 2900u);
    test::PressCode(*g_pZorUIMgr, 60);
    EXPECT_EQ(replay.State()->GetFixedCamera(), -1) << "before the music";
    ASSERT_TRUE(replay.RunUntilCheckpoint(2));
    test::PressCode(*g_pZorUIMgr, 60);
    EXPECT_EQ(replay.State()->GetFixedCamera(), 0) << "with the music";
}

} // namespace
