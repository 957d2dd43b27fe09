// The stage result dialog on its layout: the ten-second choice, the quit question, the
// results table's reveal and timed close, the play-time notices and the prize message.
#include <gtest/gtest.h>

#include <cstdio>

#include "2DControl/CtlNumLabel.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "state/ScreenUi.h"
#include "state/match/StatisticStageDlg.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/UIPicMgr.h"
#include "tests/state/dialog/DialogFixture.h"
#include "tests/support/ScreenControls.h"

namespace dlgtest {
namespace {

// Three paths are expected to end in this question: the ten seconds running out, the stop button
// and a failed stage. Answer(3) then closes the dialog with quit set; Answer(4) closes it with
// quit clear, for a player who stays to watch.
constexpr const char* kQuitText = "您现在可以退出游戏或者旁观,\n要退出游戏么?";

// Each test opens the dialog for one stage, gives it a verdict or result rows as the stage state
// would, and then moves time on by frames. Outcomes are read from the messages sent, the named
// controls and the dialog's own flags. Nothing here waits for real time, so a deadline is reached
// only by stepping past it.
class StageDlgTest : public DialogWorld {
protected:
    StageDlgTest() {
        SetCurrentArc("Datas\\UI.bin");
        pictures->LoadPics("MatchStatisStage\\");
        me = SetLocal("dancer1");
        room->ownPlace = 1;
        // The two clocks share one base.
        clock->time = milli.ms;
    }
    // Stage numbers count from 0, so 4 is the fifth stage. The number is set before Open because
    // the opening already depends on it: stage_OK is shown for 4 and hidden for 1.
    CStatisticStageDlg* OpenStage(uint8_t stage, uint8_t tableMode) {
        auto* d = new CStatisticStageDlg(0, tableMode);
        d->stageNumber = stage;
        return Open(d);
    }
    // Frames of 100 ms up to ms.
    void Run(uint32_t ms) {
        // A time that is no multiple of 100 is rounded up to the next whole frame.
        for (uint32_t t = 0; t < ms; t += 100) {
            Step(100);
        }
    }
    CPlayerInfo Record(const char* name, int32_t experience, int32_t minutes = 0,
                       uint8_t warning = 0) {
        // A name too long for the field is cut and still terminated. The name matters to the
        // dialog: the play-time notices pick out the own row by it.
        CPlayerInfo r;
        std::snprintf(r.name, sizeof r.name, "%s", name);
        r.experience = experience;
        r.onlineMinutes = minutes;
        r.onlineTimeMode = warning;
        return r;
    }
    CPlayerInfo* me = nullptr;
};

TEST_F(StageDlgTest, PassedAndNoChoiceCountsDownThenStopsAndAsksToQuit) {
    auto* d = OpenStage(1, 0);
    EXPECT_EQ(SentBody(4016), (std::vector<uint8_t>{1, 0}));
    // Opening alone sends 4016 and sets the server; neither waits for the verdict.
    EXPECT_EQ(room->currentServer, 6);
    EXPECT_TRUE(Shown("stage_win"));
    EXPECT_FALSE(Shown("stage_OK"));
    EXPECT_FALSE(Enabled("ItemOK"));
    Run(500);
    EXPECT_EQ(Text("stage_time"), ""); // no countdown before the verdict

    d->SetStagePassed(true);
    EXPECT_TRUE(Enabled("ItemOK"));
    std::vector<std::string> shown;
    // At most 100 frames of 100 ms, the whole ten seconds. A text is kept only when it differs
    // from the last one, so each second appears once in the list. The frame that opens the box is
    // compared too, so a "...0 " there would fail the test.
    for (int i = 0; i < 100 && !BoxOpen(); ++i) {
        Step(100);
        if (shown.empty() || shown.back() != Text("stage_time")) {
            shown.push_back(Text("stage_time"));
        }
    }
    const std::vector<std::string> countdown = {"...10 ", "...9 ", "...8 ", "...7 ",
                                                "...6 ",  "...5 ", "...4 ", "...3 ",
                                                "...2 ",  "...1 "};
    EXPECT_EQ(shown, countdown);
    // Letting the time run out sends the same choice, 0, as pressing stop; continuing sends 1.
    EXPECT_EQ(SentBody(4056), std::vector<uint8_t>{0});
    EXPECT_EQ(CountSent(4056), 1);
    EXPECT_EQ(BoxText(), kQuitText);
    EXPECT_TRUE(d->stopped);
    EXPECT_FALSE(d->continued);
    EXPECT_FALSE(d->IsClosed());
    Answer(3);
    EXPECT_TRUE(d->IsClosed());
    EXPECT_TRUE(d->quit);
}

TEST_F(StageDlgTest, ContinueSendsOneChoiceAndIsDoneAtOnce) {
    auto* d = OpenStage(1, 0);
    d->SetStagePassed(true);
    Run(4000);
    Fire("stage_continute");
    EXPECT_TRUE(d->IsClosed());
    EXPECT_TRUE(d->continued);
    EXPECT_EQ(CountSent(4056), 1);
    EXPECT_EQ(SentBody(4056), std::vector<uint8_t>{1});
    EXPECT_FALSE(BoxOpen());
}

TEST_F(StageDlgTest, AFailedStageAsksAtOnceAndSendsNoChoice) {
    auto* d = OpenStage(1, 0);
    d->SetStagePassed(false);
    // The verdict is followed by a single frame: a failed stage has no countdown to wait for.
    Step();
    EXPECT_EQ(BoxText(), kQuitText);
    EXPECT_EQ(CountSent(4056), 0);
    EXPECT_FALSE(Shown("stage_win"));
    Answer(4); // No: the player watches
    EXPECT_TRUE(d->IsClosed());
    EXPECT_FALSE(d->quit);
}

TEST_F(StageDlgTest, StopAndThePrizesOkAreTakenByTheirButtons) {
    // Stop within the ten seconds: one choice, then the quit question.
    auto* d = OpenStage(1, 0);
    d->SetStagePassed(true);
    Run(2000);
    Fire("stage_over");
    EXPECT_EQ(SentBody(4056), std::vector<uint8_t>{0});
    EXPECT_EQ(CountSent(4056), 1);
    EXPECT_TRUE(d->stopped);
    EXPECT_FALSE(d->continued);
    EXPECT_FALSE(Shown("stage_win"));
    EXPECT_EQ(BoxText(), kQuitText);
    Answer(4);
    EXPECT_TRUE(d->IsClosed());
    EXPECT_FALSE(d->quit);

    // The prize panel's OK, once the stage state shows it: the results table of the run.
    auto* last = OpenStage(4, 1);
    last->SetStagePassed(true);
    screenui::Show("GetItem", true);
    Step();
    Fire("ItemOK");
    EXPECT_TRUE(Shown("statictable"));
    EXPECT_FALSE(Shown("stage_win"));
    EXPECT_TRUE(Enabled("ok"));
    EXPECT_FALSE(last->IsClosed());
}

TEST_F(StageDlgTest, AStepBegunAheadOfTheFrameClockIsNotOverAtOnce) {
    // The verdict arrives mid-frame: the millisecond clock has moved past the frame's time.
    auto* d = OpenStage(1, 0);
    // The step starts 7 ms after the frame time it is compared with. Taken as an unsigned 32-bit
    // difference, the elapsed time would be -7, which wraps to about 4.29 billion ms and would end
    // the ten seconds at once.
    milli.ms = clock->time + 7;
    d->SetStagePassed(true);
    // Show is called directly, because Step would first move the time on and hide the case.
    d->Show();
    EXPECT_FALSE(BoxOpen());
    EXPECT_EQ(CountSent(4056), 0);
    EXPECT_EQ(Text("stage_time"), "...10 ");
}

TEST_F(StageDlgTest, TheFifthStageHidesTheChoiceAndShowsTheTableAfterTenSeconds) {
    auto* d = OpenStage(4, 1);
    EXPECT_TRUE(Shown("stage_OK"));
    d->SetStagePassed(true);
    Run(1000);
    EXPECT_FALSE(Shown("stage_continute"));
    EXPECT_FALSE(Shown("stage_over"));
    // The button is hidden by now, so its handler is called directly.
    d->OnContinueClick(); // from the fifth stage on: nothing
    EXPECT_FALSE(d->IsClosed());
    // With the first second this makes 10.5 s, just past the limit. The table replaces the choice,
    // and no 4056 is sent.
    Run(9500);
    EXPECT_TRUE(Shown("statictable"));
    EXPECT_FALSE(Shown("stage_win"));
    EXPECT_TRUE(Enabled("ok"));
    EXPECT_EQ(CountSent(4056), 0);
    EXPECT_FALSE(BoxOpen());
    Fire("ok");
    EXPECT_TRUE(d->IsClosed());
    // Closing by the button sets the page code to 10; the timed close in the next test leaves it
    // at 0.
    EXPECT_EQ(config->webPageCode, 10);
}

TEST_F(StageDlgTest, TheTableRevealsItsRowsAndClosesItselfThirtySecondsAfterTheFirst) {
    struct Case {
        uint8_t rank;
        uint8_t passed;
        int32_t experience;
        bool won;
        int32_t counted;
    };
    // A win takes both a rank other than 255 and all five stages: the second case fails on four
    // stages, the third on its rank. The experience shown stops at 99999, so 250000 counts to
    // 99999 while 120 stays 120.
    for (const Case& c : {Case{1, 5, 250000, true, 99999}, Case{1, 4, 120, false, 120},
                          Case{255, 5, 0, false, 0}}) {
        SCOPED_TRACE(testing::Message() << int(c.rank) << " " << int(c.passed));
        auto* d = OpenStage(4, 1);
        d->OnPrizeOkClick();
        d->SetRowCount(3);
        const CPlayerInfo other = Record("other", 10);
        const CPlayerInfo own = Record("dancer1", c.experience);
        d->AddRow(other, 2, 2, 0, 5, 0);
        // Row indexes count from 0 and control names from 1, so index 1 fills nick2 and the pass2
        // marks.
        d->AddRow(own, 1, c.rank, 1, c.passed, 0);
        d->AddRow(other, 3, 255, 7, 1, 0); // past the table: counted, not shown
        // The reveal is started by hand; the frames below carry it on to phase 7.
        d->revealPhase = 1;
        EXPECT_EQ(Text("nick2"), "dancer1");
        // The fifth stage's mark is shown in the second case as well, where only four were passed:
        // a stage not passed has a mark of its own.
        EXPECT_TRUE(Shown("pass2_4"));
        Run(1000);
        EXPECT_EQ(d->RevealedRows(), 3);
        Run(5000);
        EXPECT_EQ(d->revealPhase, 7u);
        EXPECT_EQ(d->Won(), c.won);
        EXPECT_EQ(Shown("YouWin"), c.won);
        EXPECT_EQ(Shown("YouLose"), !c.won);
        auto* exp = test::Find<Ctl2D::CCtlNumLabel>("exp");
        ASSERT_NE(exp, nullptr);
        EXPECT_TRUE(Shown("exp"));
        // The target is where the count ends, whatever value has been reached so far. With no
        // experience the shown value itself must be 0.
        EXPECT_EQ(c.counted == 0 ? exp->m_value : exp->m_target, c.counted);
        EXPECT_FALSE(d->IsClosed());
        // 1 + 5 + 24.5 s make 30.5 s, just past the thirty; at 6 s the dialog was still open.
        Run(24500);
        EXPECT_TRUE(d->IsClosed());
        EXPECT_EQ(config->webPageCode, 0); // the timed close keeps the page code
        CloseFrames();
        dlg.reset();
    }
}

TEST_F(StageDlgTest, PlayTimeNoticesFollowTheOwnRowsMinutesAndFlag) {
    auto* d = OpenStage(4, 1);
    d->SetRowCount(1);
    const char* three = "您的游戏已经时间超过3小时，为了您的健康请注意休息拉！";
    const char* five = "您的游戏时间已超过5个小时 已无法在游戏内获得经验值 请切换到zazevav挂机";
    struct Case {
        const char* name;
        int32_t minutes;
        uint8_t warning;
        const char* box; // null: none
    };
    // 200 minutes lie past three hours (180), and 300 are exactly five hours, which already
    // counts. A set flag, another player's name or negative minutes give no notice.
    const Case cases[] = {
        {"dancer1", 200, 0, three}, {"dancer1", 200, 0, nullptr}, // once per run
        {"dancer1", 300, 0, five},  {"dancer1", 300, 0, five},    // every result
        {"dancer1", 300, 1, nullptr}, {"other", 300, 0, nullptr},
        {"dancer1", -600, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.minutes);
        d->AddRow(Record(c.name, 0, c.minutes, c.warning), 1, 1, 0, 5, 0);
        EXPECT_EQ(BoxText(), c.box != nullptr ? c.box : "");
        // A box left open would still give its text to the next case, which may expect none.
        g_pZorUIMgr->CloseMessageBox();
    }
    dlg->OnEscape(); // nothing
    EXPECT_FALSE(d->IsClosed());
}

TEST_F(StageDlgTest, APrizeMessageCutShortIsDroppedWithOneWarning) {
    auto* d = OpenStage(4, 1);
    // The whole body has 4 + 1 + 1 + 1 = 7 bytes, so the cuts run from 0 to 6 and each must warn
    // exactly once.
    const Bytes full = Bytes().U32(0).U8(3).U8(1).U8(2);
    for (std::size_t cut = 0; cut < full.b.size(); ++cut) {
        const uint32_t before = Warnings();
        Hand(d, MsgOf(2507, {full.b.begin(), full.b.begin() + static_cast<long>(cut)}));
        EXPECT_EQ(Warnings(), before + 1) << cut;
    }
    // A result other than 0 and medals outside 1-12 show nothing and warn nothing.
    const uint32_t before = Warnings();
    // With a result other than 0 the body may end after it; the three medal bytes are not missed.
    Hand(d, MsgOf(2507, Bytes().U32(5).b));
    Hand(d, MsgOf(2507, Bytes().U32(0).U8(13).U8(0).U8(0).b));
    Hand(d, MsgOf(2507, full.b));
    EXPECT_EQ(Warnings(), before);
    EXPECT_FALSE(d->IsClosed());
}

} // namespace
} // namespace dlgtest
