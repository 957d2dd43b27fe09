// The tutorial state (9) on the sample archive and the sample lessons: the timeline from
// loading through the introduction, the steps and a first pass reported with 1013 to the
// way back to state 2; a lesson passed before and a fail at exactly four fifths; "left"
// while loading; a lesson byte past the tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "state/play/StateTeaching.h"
#include "state/play/TeachingRules.h"
#include "system/BillboardAnim.h"
#include "system/MotionLibrary.h"
#include "system/ZorException.h"
#include "tests/state/EntryClient.h"

namespace fs = std::filesystem;

namespace {

using entrytest::EntryClient;

// Each test runs the client against a live test server: SetUp brings up state 1 and the
// connection, Start writes the lesson into the config and enters state 9, and the tests then push
// the lesson on by moving the clock and drawing frames. Judgements and the note's end are fed in
// by hand, so no song has to play.
class TutorialState : public EntryClient {
protected:
    // Links the built sample's archive and music into the working directory under the names given,
    // relative to it. The links only point at the sample, so a missing build has to be caught
    // first.
    void WriteArchive() override {
        const fs::path sample = fs::path(ZOR_BINARY_DIR) / "sample";
        ASSERT_TRUE(fs::exists(sample / "Datas.sai")) << "build the sample first";
        for (const char* name : {"Datas.sai", "Datas.sac", "music"}) {
            fs::create_symlink(sample / name, name);
        }
    }
    // The order matters: state 1 must be running before the connection is opened, and frames are
    // drawn until it is up. The first-pass test needs it, as its 1013 report has to reach the
    // server.
    void SetUp() override {
        EntryClient::SetUp();
        ASSERT_TRUE(RunningState(1));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(FrameUntil([this] { return net->IsConnected(); }));
    }
    // The tutorial with lesson and progress, running.
    CStateTeaching* Start(uint8_t lesson, uint8_t progress) {
        // Both values are set before the change of state, so that state 9 finds them when it
        // starts.
        g_pClientConfig->tutorialLesson = lesson;
        g_pClientConfig->tutorialProgress = progress;
        g_pStateMgr->ChangeState(9);
        EXPECT_TRUE(RunningState(9));
        // The cast gives null if another state is current, which is why each caller checks the
        // pointer before using it.
        return dynamic_cast<CStateTeaching*>(g_pStateMgr->GetCurrentState());
    }
    // Grades count downwards into GetCounts: the first test sees grade 4 in count 0 and grade 1 in
    // count 3.
    static JudgeReport Grade(uint32_t g) { return {g, 0}; }
};

TEST_F(TutorialState, AFirstPassIsReportedAndLeadsBackToTheSelection) {
    CStateTeaching* st = Start(0, 0);
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(FrameUntil([st] { return st->GetLessonPhase() != 0; }));
    EXPECT_EQ(st->GetLessonPhase(), 3);
    EXPECT_EQ(st->GetTimeUnit(), 500) << "level length 8, header 4, last measure 4";
    // One step is four time units: 4 * 500 = 2000 ms, the amount the clock is moved for each step
    // below.
    EXPECT_EQ(st->GetStepDuration(), 2000);
    EXPECT_EQ(st->GetSign(), teaching::SignFrame(0, teaching::Sign::Intro));
    ASSERT_NE(st->GetSignBoard(), nullptr);
    EXPECT_NE(st->GetSignBoard()->GetSet(), nullptr) << "the sign hangs on the dancer";
    Frames(3);
    EXPECT_EQ(st->GetLessonPhase(), 3) << "ten seconds from construction";

    // Moving the clock replaces the real wait; the phase changes only in the frame drawn after it.
    clock->time += CStateTeaching::kLoadingMs;
    Frame(); // the introduction voice and dance
    EXPECT_EQ(st->GetLessonPhase(), 4);
    ASSERT_TRUE(FrameUntil([st] { return st->GetLessonPhase() == 5; }));
    // The extra millisecond puts the clock past the limit, not just on it.
    clock->time += CStateTeaching::kLoadingMs + 1;
    Frame();
    ASSERT_EQ(st->GetLessonPhase(), 6);
    EXPECT_EQ(st->GetSign(), teaching::kPlayingSign);
    CNewNote* note = st->GetController()->GetNote();
    EXPECT_EQ(note->GetState(), CNewNote::STATE_PLAYING);
    note->SetState(CNewNote::STATE_IDLE); // the grades come from the test, not the clock

    // The call alone does not start the steps: the next frame takes the lesson from phase 6 to 7,
    // at step 0.
    st->OnMusicReady(0, 0);
    Frame();
    ASSERT_EQ(st->GetLessonPhase(), 7);
    EXPECT_EQ(st->GetStep(), 0);
    EXPECT_EQ(st->GetStepLength(), 2.0f);
    JudgeReport miss = Grade(1);
    st->OnJudge(&miss); // a miss in step 0
    clock->time += 2000;
    Frame();
    EXPECT_EQ(st->GetStep(), 1);
    EXPECT_EQ(st->GetStepLength(), 2.0f) << "steps 0 and 1 keep their length";
    clock->time += 2000;
    Frame();
    EXPECT_EQ(st->GetStep(), 2);
    EXPECT_EQ(st->GetStepLength(), 2.0f) << "the first accuracy taken came before the miss";
    clock->time += 2000;
    Frame();
    EXPECT_EQ(st->GetStep(), 3);
    EXPECT_EQ(st->GetStepLength(), 0.0f) << "after a miss later steps are not danced";

    // With the miss above this makes 20 judgements, 19 of them perfect: 19 / 20 = 0.95, over the
    // four fifths a pass needs.
    for (int i = 0; i < 19; ++i) {
        JudgeReport perfect = Grade(4);
        st->OnJudge(&perfect);
    }
    EXPECT_EQ(st->GetCounts()[0], 19u);
    EXPECT_EQ(st->GetCounts()[3], 1u);
    // Ends the song by hand; the next frame sees the note over and works out the result.
    note->SetState(CNewNote::STATE_OVER);
    Frame();
    EXPECT_TRUE(st->IsPassed());
    EXPECT_EQ(st->GetLessonPhase(), 7) << "waiting for the server";
    // The report crosses a real connection, so it is waited for before the received messages are
    // read.
    ASSERT_TRUE(ServerGot(1013));
    const auto& got = server.ReceivedMessages();
    for (const auto& m : got) {
        if (m.id == 1013) {
            ASSERT_GE(m.body.size(), 1u);
            EXPECT_EQ(m.body[0], 1) << "lesson 0 passed: 1";
        }
    }
    // The reply is handed straight to the state with an empty body. Only then are the raised
    // progress, the sign and phase 8 expected.
    CMsg reply;
    reply.ID(1014);
    st->OnNetMessage(reply);
    EXPECT_EQ(g_pClientConfig->tutorialProgress, 1);
    EXPECT_EQ(st->GetSign(), teaching::SignFrame(0, teaching::Sign::Passed));
    EXPECT_EQ(st->GetLessonPhase(), 8);
    ASSERT_TRUE(FrameUntil([st] { return st->GetLessonPhase() == 10; })) << "the result dance";
    EXPECT_EQ(st->GetNextState(), 2);
    EXPECT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 2; }));
}

// Both rows have 20 judgements. 17 / 20 = 0.85 passes, but progress 3 is already beyond lesson 2,
// so there is nothing to report. 16 / 20 = 0.8 fails, which shows that a pass needs more than four
// fifths, not just that much.
TEST_F(TutorialState, ALessonPassedBeforeIsNotReportedAndAFailShowsItsSign) {
    const struct {
        uint8_t lesson, progress;
        uint32_t perfect, others;
        uint32_t sign;
    } rows[] = {
        {2, 3, 17, 3, teaching::SignFrame(2, teaching::Sign::Passed)}, // 0.85, passed before
        {1, 1, 16, 4, teaching::SignFrame(1, teaching::Sign::Failed)}, // exactly 0.8
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lesson);
        // The previous lesson first goes back to the selection by itself.
        ASSERT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() != 9; }));
        CStateTeaching* st = Start(row.lesson, row.progress);
        ASSERT_NE(st, nullptr);
        ASSERT_TRUE(FrameUntil([st] { return st->GetLessonPhase() != 0; }));
        clock->time += CStateTeaching::kLoadingMs;
        ASSERT_TRUE(FrameUntil([st] { return st->GetLessonPhase() == 5; }));
        clock->time += CStateTeaching::kLoadingMs + 1;
        Frame();
        ASSERT_EQ(st->GetLessonPhase(), 6);
        CNewNote* note = st->GetController()->GetNote();
        note->SetState(CNewNote::STATE_IDLE);
        for (uint32_t i = 0; i < row.perfect + row.others; ++i) {
            // The first judgements get grade 4 and the rest grade 2, so the second group lowers
            // the accuracy without being misses of grade 1.
            JudgeReport r = Grade(i < row.perfect ? 4 : 2);
            st->OnJudge(&r);
        }
        note->SetState(CNewNote::STATE_OVER);
        Frame();
        EXPECT_EQ(st->GetSign(), row.sign);
        EXPECT_EQ(g_pClientConfig->tutorialProgress, row.progress);
        // No reply is awaited here: the frame that finds the note over already leads past phase 7,
        // where a first pass would stay until 1014.
        EXPECT_GE(st->GetLessonPhase(), 8);
        for (const auto& m : server.ReceivedMessages()) {
            EXPECT_NE(m.id, 1013);
        }
    }
}

TEST_F(TutorialState, ABadLessonByteAndLeftWhileLoadingGoBackToTheSelection) {
    g_pClientConfig->tutorialLesson = 7; // past the lesson tables: straight back
    g_pStateMgr->ChangeState(9);
    ASSERT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 9; }));
    ASSERT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 2; }));

    CStateTeaching* st = Start(0, 0);
    ASSERT_NE(st, nullptr);
    ASSERT_NE(g_pZorUIMgr->FindControl("left"), nullptr);
    Click("left");
    // The click records the next state at once, while state 9 is still current.
    EXPECT_EQ(st->GetNextState(), 2);
    clock->time += CStateTeaching::kLoadingMs; // the switch waits for the introduction
    EXPECT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 2; }));
}

// The lesson's routine brings its motions into the motion library and takes them away
// when the player leaves: a lesson played twice leaves the library as it was.
TEST_F(TutorialState, ALessonPlayedTwiceLeavesTheMotionLibraryAsItWas) {
    // Counts indices from 0 until both lookups give null at the same index, so n follows the
    // longer of the two lists.
    const auto added = [] {
        uint32_t n = 0;
        while (g_pMotionLibrary->GetAddedMotion(n, true) != nullptr ||
               g_pMotionLibrary->GetAddedMotion(n, false) != nullptr) {
            ++n;
        }
        return n;
    };
    // Taken once, before the first round, so that motions left behind by either round show up
    // against the same number.
    const uint32_t before = added();
    for (int time = 0; time < 2; ++time) {
        CStateTeaching* st = Start(1, 1);
        ASSERT_NE(st, nullptr);
        // Without this wait the final comparison could hold simply because no motion had been
        // added yet.
        ASSERT_TRUE(FrameUntil([&] { return added() > before; })) << "the routine's motions";
        Click("left");
        clock->time += CStateTeaching::kLoadingMs;
        ASSERT_TRUE(FrameUntil([] { return g_pStateMgr->GetCurrentStateId() == 2; }));
        EXPECT_EQ(added(), before) << "lesson played " << time + 1 << " times";
    }
}

} // namespace
