// The end of a match: the results wait for every dancer's end motion, and the recorded
// match plays on behind the open results, where no further round starts, in rooms of two
// and of six.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "character/Avatar.h"
#include "character/Dancer.h"
#include "note/NewNote.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/Replay.h"
#include "state/play/Results.h"
#include "state/play/StatisticDlg.h"
#include "system/AnimPlayer.h"
#include "system/ArcFormat.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "tests/state/match/MatchFixture.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MotWriter.h"

namespace {

using test::MatchWorld;

// The end motions: a one-second turn under every name of the idle, losing and winning
// categories of the motion archive, and a one-bone figure for each dancer.
class EndMotions {
public:
    EndMotions() {
        scenekit::MotTrack turn;
        D3DXQUATERNION q{0, 0, 0, 1};
        turn.rotations = {{0.0f, q}, {30.0f, q}};
        const std::vector<uint8_t> mot = scenekit::BuildMot({turn}, 30.0f);
        ArcKeys keys;
        std::string error;
        EXPECT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        for (uint32_t category : {0u, 4u, 5u}) {
            for (bool male : {true, false}) {
                for (const char* name : CMotionLibrary::CategoryNames(category, male)) {
                    writer.AddData(std::string("Motion\\") + name + ".mot",
                                   std::string(mot.begin(), mot.end()));
                }
            }
        }
        EXPECT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
        library.Load();
        scenekit::HrcBone root;
        root.name = "Bip01";
        D3DXMatrixIdentity(&root.local);
        hrc = scenekit::BuildHrc({root});
    }
    ~EndMotions() {
        library.Unload();
        CArcFile::EndArc();
        ClearCurrentArc();
    }
    // Every dancer of the state gets a figure, and so does the replay dancer of each of
    // the first `players` places, as the set-up makes them.
    void Dress(CStateGameplayMatch& s, int players = 0) {
        for (CDancer*& d : s.m_dancers) {
            if (d == nullptr) {
                continue;
            }
            const uint8_t male = d->isMale;
            const bool own = d == s.m_pMyDancer;
            delete d;
            d = new CDancer(male, Figure());
            d->hp = d->maxHp = 1000;
            if (own) {
                s.m_pMyDancer = d;
            }
        }
        for (int p = 0; p < players; ++p) {
            delete s.m_dancerByPlace[p];
            s.m_dancerByPlace[p] = new CDancer(static_cast<uint8_t>(p % 2), Figure());
        }
    }
    CAvatar* Figure() const {
        auto* skeleton = new CSkeleton;
        skeleton->Parse(hrc.data(), static_cast<uint32_t>(hrc.size()), 0, 0);
        CAvatar* figure = CAvatar::Create(skeleton);
        skeleton->Release(); // the figure holds it
        return figure;
    }

    test::ScopedTempDir dir;
    CResourceMgr cache;
    CMotionLibrary library;
    std::vector<uint8_t> hrc;
};

// One 16-ms frame of the state, its figures animated as the stage animates them.
void Frame(MatchWorld& w, CStateGameplayMatch& s) {
    w.local().time += 16;
    w.local().elapsed = 16;
    s.MainStep();
    for (CDancer* d : s.m_dancers) {
        if (d != nullptr && d->GetActor() != nullptr) {
            d->GetActor()->UpdateTransform(false);
        }
    }
}

// The last round's song has ended.
void EndLastRound(CStateGameplayMatch& s) {
    s.m_currentRound = 4;
    s.m_roundPhase = 5;
    s.RoundNote(4)->SetState(CNewNote::STATE_OVER);
}

// The recorder as the rounds left it: the room's players, round 0 started at 1 s.
CReplay* Recording(MatchWorld& w, CStateGameplayMatch& s) {
    s.m_pReplay = new CReplay;
    s.m_pReplay->StartRecording();
    for (int p = 0; p < 6; ++p) {
        if (w.room.places[p] != nullptr) {
            s.m_pReplay->AddPlayer(*w.room.places[p], p);
        }
    }
    s.m_pReplay->AddEvent(1000, 0, 4, 0, 0, 0, 0);
    return s.m_pReplay;
}

// Frames (at most `frames`) until the results dialog opens, then the server's results
// (4018) of every player, ranked by place: true when the recorded match plays back.
bool ResultsThenPlayback(MatchWorld& w, CStateGameplayMatch& s, int players, int frames) {
    for (int i = 0; i < frames && s.m_pResultDlg == nullptr; ++i) {
        Frame(w, s);
    }
    if (s.m_pResultDlg == nullptr) {
        return false;
    }
    std::vector<ResultRow> rows(static_cast<std::size_t>(players));
    for (int p = 0; p < players; ++p) {
        rows[p].place = static_cast<uint8_t>(p);
        rows[p].rank = static_cast<uint8_t>(p + 1);
    }
    CMsg results = ResultsMsg(rows, ResultsLayout{});
    s.OnNetMessage(results);
    return s.PlaybackRunning();
}

TEST(MatchEnd, TheResultsWaitForEveryDancersEndMotion) {
    for (int players : {2, 6}) {
        SCOPED_TRACE(players);
        EndMotions motions;
        MatchWorld w(players, 0, 0, 0, 0);
        CStateGameplayMatch& s = test::Seated(w, players, 0);
        motions.Dress(s);
        for (int i = 0; i < players; ++i) {
            s.m_dancers[i]->GetActor()->GetAnimPlayer()->SetSpeed(0.09f); // a quick last step
        }
        EndLastRound(s);
        for (int i = 0; i < 10 && s.m_resultPhase != 5; ++i) {
            Frame(w, s);
        }
        ASSERT_EQ(s.m_resultPhase, 5);
        for (int i = 0; i < players; ++i) {
            EXPECT_TRUE(s.m_dancers[i]->GetActor()->IsMotionPlaying()) << i;
            EXPECT_FLOAT_EQ(s.m_dancers[i]->GetActor()->GetAnimPlayer()->GetSpeed(),
                            CAnimPlayer::kSpeed)
                << i << ": the end motion at the figures' own speed";
        }
        // The motions last a second: the results open after it, not before.
        uint32_t waited = 0;
        while (s.m_pResultDlg == nullptr && waited < 2000) {
            Frame(w, s);
            waited += 16;
        }
        ASSERT_NE(s.m_pResultDlg, nullptr);
        EXPECT_GE(waited, 1000u) << "the results opened before the end motions ended";
        EXPECT_EQ(s.m_resultMotionsDone, static_cast<uint32_t>(players));
    }
}

// Behind the open results the recorded match stands on the stage: the players' dancers
// leave it and each place's replay dancer is put into the scene in their stead.
TEST(MatchEnd, TheRecordedMatchPlaysOnBehindTheOpenResults) {
    for (int players : {2, 6}) {
        SCOPED_TRACE(players);
        EndMotions motions;
        CRenderQueue queue;
        MatchWorld w(players, 0, 0, 0, 0);
        CStateGameplayMatch& s = test::Seated(w, players, 0);
        motions.Dress(s, players);
        for (CDancer* d : s.m_dancers) {
            if (d != nullptr) {
                queue.GetRoot()->AddChild(d->GetAvatar()); // as the set-up puts them
            }
        }
        // What the rounds recorded: the first round's start, its end and the next start.
        CReplay* replay = Recording(w, s);
        replay->AddEvent(8000, 0, 10, 0, 0, 0, 0);
        replay->AddEvent(9000, 0, 4, 0, 0, 0, 0);
        EndLastRound(s);
        ASSERT_TRUE(ResultsThenPlayback(w, s, players, 200));
        Frame(w, s);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(s.m_dancers[i], nullptr) << i;
        }
        for (int p = 0; p < players; ++p) {
            ASSERT_NE(s.m_dancerByPlace[p], nullptr) << p;
            EXPECT_EQ(s.m_dancerByPlace[p]->GetAvatar()->GetParent(), queue.GetRoot())
                << "the replay dancer of place " << p << " on the stage";
        }
        int onStage = 0;
        for (CSceneNode* n = queue.GetRoot()->GetFirstChild(); n != nullptr;
             n = n->GetNextSibling()) {
            ++onStage;
        }
        EXPECT_EQ(onStage, players) << "the players' own dancers left the stage";
        for (int i = 0; i < 700 && s.m_playbackRound < 1; ++i) {
            Frame(w, s);
        }
        EXPECT_EQ(s.m_playbackRound, 1) << "both recorded rounds played back";
        EXPECT_EQ(s.m_roundPhase, 6);
        EXPECT_NE(s.m_pResultDlg, nullptr);
    }
}

// Every dancer out in round 1: the results open at once and the recorded match plays on
// behind them; the server's next round (4022) arriving then starts no round behind the
// results.
TEST(MatchEnd, NoRoundStartsBehindTheResultsOfAnEarlyEnd) {
    for (int players : {2, 6}) {
        SCOPED_TRACE(players);
        MatchWorld w(players, 0, 0, 0, 0);
        CStateGameplayMatch& s = test::Seated(w, players, 0);
        Recording(w, s);
        s.m_currentRound = 1;
        s.m_roundPhase = 5;
        s.m_songStarted = 1;
        for (int i = 0; i < players; ++i) {
            s.m_dancers[i]->hp = -150;
        }
        ASSERT_TRUE(ResultsThenPlayback(w, s, players, 200));
        Frame(w, s);
        ASSERT_EQ(s.m_roundPhase, 6);
        CMsg next;
        next.ID(4022) << uint32_t{123456};
        s.OnNetMessage(next);
        Frame(w, s);
        EXPECT_EQ(s.m_currentRound, 1);
        EXPECT_EQ(s.m_roundPhase, 6);
        EXPECT_NE(s.m_roundStartTime, 123456u);
        EXPECT_NE(s.m_pResultDlg, nullptr);
    }
}

} // namespace
