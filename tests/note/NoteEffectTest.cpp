// The effect layer's logic: lists from ".dge" files, slots, the start sequence, banners,
// stage events, held-note glows and the combo counter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "system/TextureMgr.h"
#include "tests/note/NewNoteTest.h"

namespace {

using notetest::Stage;

// Pictures are not needed: the frame lists count their lines, each frame a handle 0.
class Effects : public testing::Test {
protected:
    // WriteList opens its file before WriteAnim makes any folder, and an ofstream does not create
    // folders, so the base folder has to exist first.
    Effects() { std::filesystem::create_directories("Datas/Effect"); }

    // An animation of n frames under the effect archive's folder.
    static void WriteAnim(const std::string& name, int frames) {
        // Names may hold backslashes, as the loader's own names do. They are turned round so that
        // parent_path finds the folder on each platform: "EFT_DRUM\Eft_Hit.an" is written to
        // Datas/Effect/EFT_DRUM/Eft_Hit.an.
        std::string path = "Datas/Effect/" + name;
        for (char& c : path) {
            c = c == '\\' ? '/' : c;
        }
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path);
        for (int i = 0; i < frames; ++i) {
            out << "f" << i << ".png\n";
        }
    }
    // A list whose line i names "l<i>.an" with frames[i] frames.
    static void WriteList(const std::string& name, const std::vector<int>& frames) {
        std::ofstream out("Datas/Effect/" + name);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            std::string an = "l"; // appended to: g++ 12 -O3 misreads "l" + std::to_string(i)
            an += std::to_string(i);
            an += ".an";
            // The names end in a carriage return and a line feed, so the loader must drop the
            // return or it would look for a file that does not exist.
            out << an << "\r\n";
            WriteAnim(an, frames[i]);
        }
    }
    void Advance(uint32_t ms, CNoteEffect& fx) {
        // The clock moves before Update, which then sees exactly ms more than last time. Tests
        // that count frames call this once per frame delay.
        stage.localTime->time += ms;
        fx.Update();
    }

    Stage stage;
    CTextureMgr textures{nullptr};
};

std::vector<int> FramesByLine() {
    // Line i has i + 1 frames, except the hit list (8: two per lane part).
    std::vector<int> frames;
    for (int i = 0; i < 22; ++i) {
        frames.push_back(i == 2 ? 8 : i + 1);
    }
    return frames;
}

TEST_F(Effects, ListsComeFromTheFileWithTheRoomsReplacements) {
    WriteList("list.dge", FramesByLine());
    // These counts are all above 22, the longest list of the file, so a size of 30 or more shows
    // that a replacement was loaded.
    WriteAnim("matchroundstage.an", 40);
    WriteAnim("EFT_DRUM\\Eft_Hit.an", 30);
    WriteAnim("EFT_DRUM\\Eft_Hit_Bn.an", 31);
    WriteAnim("Eft_SHOWTIME\\Eft_Hit.an", 32);
    SetCurrentArc("Datas\\Effect.bin");
    struct Case {
        uint16_t server;
        uint8_t subMode;
        uint8_t showTime;
        std::size_t list2, list16, list22, list23, list24;
    };
    // Lists 22 to 24 lie past the file's 22 lines and stay empty unless the room fills them. In
    // the ShowTime room list 22 is the ordinary hit list with its 8 frames, and list 23 has the 32
    // of the room's own.
    const Case cases[] = {
        {0, 0, 0, 8, 17, 0, 0, 0},
        {6, 0, 0, 8, 40, 0, 0, 0},    // the stage server's round banner
        {0, 4, 0, 30, 17, 31, 0, 30}, // drum hits replace the file's hit list
        {0, 0, 1, 8, 17, 8, 32, 0},   // a ShowTime room keeps the hit list and its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.server << "/" << int{c.subMode} << "/" << int{c.showTime});
        stage.room.currentServer = c.server;
        stage.room.subMode = c.subMode;
        stage.room.showTime = c.showTime;
        // A new object for each room, so lists filled for the one before cannot be mistaken for
        // this room's.
        CNoteEffect fx;
        ASSERT_TRUE(fx.LoadEffectList("list.dge"));
        EXPECT_EQ(fx.List(13).size(), 14u);
        EXPECT_EQ(fx.List(2).size(), c.list2);
        EXPECT_EQ(fx.List(16).size(), c.list16);
        EXPECT_EQ(fx.List(22).size(), c.list22);
        EXPECT_EQ(fx.List(23).size(), c.list23);
        EXPECT_EQ(fx.List(24).size(), c.list24);
    }
    CNoteEffect fx;
    EXPECT_FALSE(fx.LoadEffectList("missing.dge"));
}

TEST_F(Effects, ReadyAndGoDriveTheStartSequence) {
    WriteList("list.dge", FramesByLine()); // ready 14 frames, go 15
    SetCurrentArc("Datas\\Effect.bin");
    CNoteEffect fx;
    ASSERT_TRUE(fx.LoadEffectList("list.dge"));
    fx.StartReady(400, 300, 100);
    EXPECT_EQ(fx.m_state, CNoteEffect::STATE_READY);
    // Thirteen steps lead from frame 0 to frame 13, the last of 14. That frame also stays its full
    // 100 ms: at 1399 ms the state is still ready, and at 1400 it is done.
    for (int i = 0; i < 13; ++i) {
        Advance(100, fx);
    }
    EXPECT_EQ(fx.m_state, CNoteEffect::STATE_READY);
    EXPECT_EQ(fx.Slot(CNoteEffect::kReadySlot).frame, 13);
    Advance(99, fx);
    EXPECT_EQ(fx.m_state, CNoteEffect::STATE_READY);
    Advance(1, fx);
    EXPECT_EQ(fx.m_state, CNoteEffect::STATE_READY_DONE);
    EXPECT_FALSE(fx.Slot(CNoteEffect::kReadySlot).active);
    fx.StartGo(400, 300, 100);
    // The state is checked before each step, so the sequence may end neither early nor on the
    // fourteenth step; the fifteenth ends it.
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(fx.m_state, CNoteEffect::STATE_GO);
        Advance(100, fx);
    }
    EXPECT_EQ(fx.m_state, CNoteEffect::STATE_GO_DONE);
}

TEST_F(Effects, BannersSlideFiftyStepsThenFreeTheStart) {
    CNoteEffect fx;
    // No list is loaded: the banner's end depends on its step count and not on frames. The first
    // argument is the picture, kept in the slot's frame.
    fx.StartBanner(3, 100);
    EXPECT_EQ(fx.m_state, CNoteEffect::STATE_BANNER);
    EXPECT_EQ(fx.Slot(CNoteEffect::kBannerSlot).frame, 3);
    for (int i = 0; i < 49; ++i) {
        Advance(100, fx);
    }
    EXPECT_EQ(fx.m_bannerStep, 49);
    EXPECT_EQ(fx.Slot(CNoteEffect::kBannerSlot).frame, 3) << "a banner shows one picture";
    Advance(100, fx);
    EXPECT_EQ(fx.m_state, CNoteEffect::STATE_IDLE);
    fx.StartRoundBanner(0, 100);
    EXPECT_EQ(fx.m_state, CNoteEffect::STATE_ROUND_BANNER);
}

// Stands in for the listeners of the effect layer's three delegates and keeps each report in
// order, so a test can check both the arguments and how often a report came.
class EventLog {
public:
    void OnEventDone(int kind) { done.push_back(kind); }
    // held is 0 when StartHit reports and 1 when StartHeld does.
    void OnHitStarted(int lane, int held) { hits.push_back({lane, held}); }
    void OnHeldEnded(int lane) { heldEnds.push_back(lane); }
    std::vector<int> done;
    std::vector<std::pair<int, int>> hits;
    std::vector<int> heldEnds;
};

TEST_F(Effects, AStageEventAnnouncesItselfForThreeSeconds) {
    CNoteEffect fx;
    EventLog log;
    fx.m_onEventDone.Append(MakeMemberDelegate(&log, &EventLog::OnEventDone));
    // At 50 ms a step, three seconds are 60 steps: after 59 (2950 ms) there is no report yet, and
    // the next one brings it. The kind, 2, picks the slot and is also the value reported.
    fx.StartStageEvent(2, 50);
    for (int i = 0; i < 59; ++i) {
        Advance(50, fx);
    }
    EXPECT_TRUE(log.done.empty());
    EXPECT_TRUE(fx.Slot(CNoteEffect::kStageEventSlot + 2).active);
    Advance(50, fx);
    EXPECT_EQ(log.done, std::vector<int>{2});
    EXPECT_FALSE(fx.Slot(CNoteEffect::kStageEventSlot + 2).active);
}

TEST_F(Effects, HitSparksTakeFreeSlotsAndHiddenLanesStillReport) {
    WriteList("list.dge", FramesByLine());
    SetCurrentArc("Datas\\Effect.bin");
    CNoteEffect fx;
    ASSERT_TRUE(fx.LoadEffectList("list.dge"));
    EventLog log;
    fx.m_onHitStarted.Append(MakeMemberDelegate(&log, &EventLog::OnHitStarted));
    fx.m_onHeldEnded.Append(MakeMemberDelegate(&log, &EventLog::OnHeldEnded));
    // Lanes go round 0 to 3 while slots fill from 0 up, so slot 5 holds lane 5 % 4 = 1. The 101st
    // hit finds slots 0 to 99 taken but is still reported to the listeners.
    for (int i = 0; i < 101; ++i) {
        fx.StartHit(10, 20, 30, 2, static_cast<int8_t>(i % 4));
    }
    EXPECT_EQ(log.hits.size(), 101u);
    EXPECT_TRUE(fx.Slot(99).active);
    EXPECT_FALSE(fx.Slot(100).active) << "the 101st spark is dropped";
    EXPECT_EQ(fx.Slot(5).part, 1);
    EXPECT_EQ(fx.Slot(5).frameCount, 2) << "a quarter of the list per lane";
    Advance(30, fx);
    Advance(30, fx);
    EXPECT_FALSE(fx.Slot(0).active) << "a spark runs its part once";

    fx.StartHeld(1, 2, 30, 2, 3);
    EXPECT_TRUE(fx.Slot(CNoteEffect::kHeldSlot + 3).loop);
    for (int i = 0; i < 5; ++i) {
        Advance(30, fx);
    }
    EXPECT_TRUE(fx.Slot(CNoteEffect::kHeldSlot + 3).active) << "a held glow loops";
    // The first call stops the glow, starts the ending effect and reports the lane. The second
    // finds no active glow and must not report again.
    fx.EndHeld(3);
    fx.EndHeld(3);
    EXPECT_EQ(log.heldEnds, std::vector<int>{3});
    EXPECT_FALSE(fx.Slot(CNoteEffect::kHeldSlot + 3).active);
    EXPECT_TRUE(fx.Slot(CNoteEffect::kHeldEndSlot).active);
    EXPECT_EQ(fx.Slot(CNoteEffect::kHeldEndSlot).list, CNoteEffect::kListHeldEnd);

    // The slots are emptied first, so that slot 0 being inactive below shows that the hidden hit
    // took none.
    fx.ClearAll();
    fx.m_hideLaneEffects = 1;
    log.hits.clear();
    fx.StartHit(10, 20, 30, 2, 1);
    fx.StartHeld(10, 20, 30, 2, 2);
    EXPECT_EQ(log.hits, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}}));
    EXPECT_FALSE(fx.Slot(0).active);
    EXPECT_TRUE(fx.Slot(CNoteEffect::kHeldSlot + 2).active) << "marked, but neither stepped";
    EXPECT_EQ(fx.Slot(CNoteEffect::kHeldSlot + 2).frameCount, 0);
}

TEST_F(Effects, TheComboCounterLoopsOverItsLastFramesOnceItHasRun) {
    std::vector<int> frames = FramesByLine();
    // With 24 frames the 24th step runs off the last one, 23. The counter goes back to frame 19
    // instead of 0, so the frames from 19 on are what repeats.
    frames[10] = 24;
    WriteList("list.dge", frames);
    SetCurrentArc("Datas\\Effect.bin");
    CNoteEffect fx;
    ASSERT_TRUE(fx.LoadEffectList("list.dge"));
    fx.ShowCombo(10, 7);
    EXPECT_EQ(fx.m_comboValue, 7);
    for (int i = 0; i < 24; ++i) {
        Advance(10, fx);
    }
    EXPECT_EQ(fx.GetLoops(CNoteEffect::kComboSlot), 1);
    EXPECT_TRUE(fx.m_comboLooped);
    EXPECT_EQ(fx.Slot(CNoteEffect::kComboSlot).frame, 19);
    // The loop count and mark go with the slot, otherwise the next combo would start as if it had
    // already run through once.
    fx.ClearCombo();
    EXPECT_FALSE(fx.Slot(CNoteEffect::kComboSlot).active);
    EXPECT_FALSE(fx.m_comboLooped);
    EXPECT_EQ(fx.GetLoops(CNoteEffect::kComboSlot), 0);
}

TEST_F(Effects, PopupsSitByLayout) {
    struct Case {
        uint8_t subMode;
        uint8_t padPos; // unused without a client configuration: the pad is left
        float comboX, comboY, gradeX, gradeY;
    };
    const Case cases[] = {
        {0, 0, 170, 286, 170, 216},
        {1, 0, 413, 286, 413, 216}, // the falling board is always centred
        {3, 0, 120, 386, 385, 372},
        {4, 0, 130, 286, 130, 536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.subMode});
        stage.room.subMode = c.subMode;
        // No list is loaded: the popups' places are set from the room's sub-mode even when there
        // are no frames to show.
        CNoteEffect fx;
        fx.ShowCombo(10, 1);
        fx.ShowGrade(5, 10);
        EXPECT_FLOAT_EQ(fx.Slot(CNoteEffect::kComboSlot).x, c.comboX);
        EXPECT_FLOAT_EQ(fx.Slot(CNoteEffect::kComboSlot).y, c.comboY);
        EXPECT_FLOAT_EQ(fx.Slot(CNoteEffect::kGradeSlot).x, c.gradeX);
        EXPECT_FLOAT_EQ(fx.Slot(CNoteEffect::kGradeSlot).y, c.gradeY);
    }
}

} // namespace
