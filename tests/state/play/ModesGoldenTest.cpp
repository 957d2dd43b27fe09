// What a player sees of the play modes on the sample stage (OpenGL device under Xvfb, every
// clock exact): the team mode's rounds, result show and waiting members, the couples'
// hearts and photo, the item battle, ShowTime and the pets' dance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNotesShow.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/window/WindowSdl.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "state/play/CoupleRules.h"
#include "state/play/PlayDancers.h"
#include "state/play/Replay.h"
#include "state/play/Results.h"
#include "state/play/ScoreFollow.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "state/play/TurnPlateDlg.h"
#include "system/AnimPlayer.h"
#include "system/BillboardAnim.h"
#include "system/BillboardSet.h"
#include "system/Eft3DMgr.h"
#include "system/FontMgr.h"
#include "system/FrameClock.h"
#include "system/LogMgr.h"
#include "system/Random.h"
#include "system/RenderQueue.h"
#include "system/SceneNode.h"
#include "system/TextBillboard.h"
#include "system/UIPicMgr.h"
#include "tests/data/WireBuilders.h"
#include "tests/support/DrawnFigure.h"
#include "tests/support/Golden.h"
#include "tests/support/Keyboard.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/PlayPictures.h"
#include "tests/support/TempDir.h"

namespace {

// A team room of six: places 0-2 team 1 of the first team's sex, 3-5 team 2; the sample
// song every round.
void TeamsOfThree(CRoomMgr& room, uint8_t firstTeamSex) {
    room.mode = 1;
    for (int p = 0; p < 6; ++p) {
        const uint8_t team = p < 3 ? 1 : 2;
        room.placeBytesA[p] = team;
        room.places[p]->team = team;
        room.places[p]->sex = team == 1 ? firstTeamSex : static_cast<uint8_t>(1 - firstTeamSex);
    }
    for (int j = 0; j < 3; ++j) {
        room.songWords[j] = 0;
    }
    for (int j = 1; j < 3; ++j) {
        room.SetNoteHeader(j, room.noteHeaders[0]); // the header of every round's song
    }
}

// The own player's marker picture.
uint32_t MarkerPicture() {
    std::vector<uint32_t> frames;
    g_pUIPicMgr->GetPicture("Arrow\\arrow.an", &frames);
    return frames.empty() ? 0 : frames[0];
}

// A team dancer's marks: its player's name in its team's colour, SimSun 24 bold at a 0.15 scale, 70
// above the feet; the own player's marker, one 5 x 5 board of the arrow's picture, 75 above them;
// each shown or not.
void ExpectTeamMarks(const CDancer& d, uint8_t team, bool own, bool shown) {
    SCOPED_TRACE(d.name);
    ASSERT_NE(d.GetAvatar(), nullptr);
    CTextBillboard* tag = play::NameBillboardOf(d.GetAvatar());
    ASSERT_NE(tag, nullptr);
    tag->UpdateTransform(true); // the replay view's wait outside the scene
    uint32_t simSun = 0;
    g_pFontMgr->GetFont(&simSun, "SimSun", 0, 24, 700, false);
    EXPECT_EQ(tag->GetText(), std::string(d.name));
    EXPECT_EQ(tag->colour, kTeamColours[team]);
    EXPECT_EQ(tag->font, simSun);
    EXPECT_EQ(tag->GetLocalPosition(), D3DXVECTOR3(0, 70, 0));
    EXPECT_NEAR(tag->GetWorldScale().y, 0.15f, 1e-4f);
    EXPECT_EQ(tag->visible, shown);
    const CBillboardSet* marker = play::MarkerBillboardOf(d.GetAvatar(), MarkerPicture());
    ASSERT_EQ(marker != nullptr, own);
    if (marker != nullptr) {
        ASSERT_EQ(marker->Billboards().size(), 1u);
        EXPECT_EQ(marker->Billboards().front()->width, 5.0f);
        EXPECT_EQ(marker->Billboards().front()->height, 5.0f);
        EXPECT_EQ(marker->GetLocalPosition(), D3DXVECTOR3(0, 75, 0));
        EXPECT_EQ(marker->visible, shown);
    }
}

// The team mode hangs its marks on the dancers instead of the flat tags and arrows, which
// stay empty and hidden: the live dancers show theirs, the replay view's wait with theirs
// hidden. Rooms of four and of six, the own player on a slot other than 0.
TEST(ModesGolden, TeamMarksHangOnTheDancers) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    for (const auto& [players, own] : {std::pair{4, uint8_t{2}}, std::pair{6, uint8_t{4}}}) {
        SCOPED_TRACE(testing::Message() << players << " players, own place " << int(own));
        test::PlayPictures pictures([players = players, own = own](CRoomMgr& room) {
            TeamsOfThree(room, 0);
            for (int p = players; p < 6; ++p) {
                room.places[p] = nullptr;
                room.placeNames[p].clear();
                room.placeStates[p] = 0;
                room.placeBytesA[p] = 255;
            }
            for (int p = 0; p < players; ++p) {
                const uint8_t team = p < players / 2 ? 1 : 2;
                room.placeBytesA[p] = team;
                room.places[p]->team = team;
            }
            // The local player (the first record) on its place.
            std::swap(room.places[0], room.places[own]);
            std::swap(room.placeNames[0], room.placeNames[own]);
            std::swap(room.places[0]->team, room.places[own]->team);
            room.ownPlace = own;
        });
        ASSERT_TRUE(pictures.Ready());
        ASSERT_TRUE(pictures.RunUntil([&] {
            const CStateGameplay* p = pictures.Play();
            return p != nullptr && p->playPhase >= 2 && p->playPhase != 7;
        }));
        CStateGameplay* play = pictures.Play();
        ASSERT_EQ(play->roundCount, players / 2);
        ASSERT_NE(play->ownDancer, nullptr);
        EXPECT_EQ(play->ownDancer, play->dancers[own]);
        for (int slot = 0; slot < players; ++slot) {
            const uint8_t team = slot < players / 2 ? 1 : 2;
            ASSERT_NE(play->dancers[slot], nullptr) << slot;
            ASSERT_NE(play->placeDancers[slot], nullptr) << slot;
            ExpectTeamMarks(*play->dancers[slot], team, slot == own, true);
            ExpectTeamMarks(*play->placeDancers[slot], team, slot == own, false);
            // The flat tag and arrow of the slot's layer: the arrow first, then the tag.
            Ctl2D::CCtlBase* anchor =
                g_pZorUIMgr->GetLayer(static_cast<uint32_t>(slot))->GetFirstChild();
            ASSERT_NE(anchor, nullptr);
            for (Ctl2D::CCtlBase* c = anchor->GetFirstChild(); c != nullptr;
                 c = c->GetNextSibling()) {
                auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(c);
                EXPECT_TRUE(!c->IsVisible() || (label != nullptr && label->GetText().empty()))
                    << "a flat mark over slot " << slot;
            }
        }
    }
}

// Round 2 of six: round 1's fighters out at its start, so the second members (Kai and Sol)
// fight, two of their steps reported in step with the song, the team totals counted up to
// their fighters': the score board ranks the six by what they danced.
TEST(ModesGolden, TeamRoundTwoOfSix) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) { TeamsOfThree(room, 0); });
    ASSERT_TRUE(pictures.Ready());
    // The server's round switch; the test's own messages go out with the next frame.
    std::vector<CMsg> pending;
    std::size_t served = 0;
    pictures.SetServe([&](uint32_t serverMs, const std::vector<CMsg>& sent) {
        std::vector<CMsg> out;
        out.swap(pending);
        for (; served < sent.size(); ++served) {
            if (sent[served].GetID() == 4021) {
                CMsg next;
                next.ID(4022) << serverMs + 3000;
                out.push_back(next);
            }
        }
        return out;
    });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    // Round 1's fighters (places 0 and 3) are out.
    for (uint8_t place : {uint8_t{0}, uint8_t{3}}) {
        CMsg out;
        out.ID(4020) << place;
        pending.push_back(out);
    }
    CStateGameplay* play = pictures.Play();
    ASSERT_TRUE(pictures.RunUntil([&] { return play->round == 1 && play->playPhase == 5; }));
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] {
        return play->swapA.entering < 0 && play->swapB.entering < 0 && FrameTime() - from >= 5600;
    }));
    EXPECT_EQ(play->fighterA, play->dancers[1]);
    EXPECT_EQ(play->fighterB, play->dancers[4]);
    EXPECT_GT(play->dancers[1]->score, 0);
    EXPECT_GT(play->dancers[4]->score, 0);
    // The life bars' fills show the fighters' team pictures, picture team - 1.
    std::vector<uint32_t> teamPictures;
    g_pUIPicMgr->GetPicture("GamePlay\\bloodPKTeam1.an", &teamPictures);
    ASSERT_EQ(teamPictures.size(), 3u) << "one a team";
    const std::pair<const char*, uint32_t> bars[] = {{"lefthp_progress", teamPictures[0]},
                                                     {"righthp_progress", teamPictures[1]}};
    for (const auto& [name, picture] : bars) {
        auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(g_pZorUIMgr->FindControl(name));
        ASSERT_NE(bar, nullptr) << name;
        ASSERT_NE(bar->m_foreground->GetBackground(), nullptr) << name;
        EXPECT_EQ(bar->m_foreground->GetBackground()->GetFrames(), std::vector<uint32_t>{picture})
            << name;
        EXPECT_EQ(bar->m_foreground->m_picture, picture) << name;
    }
    // The waiting members stand at the stage's sides and back, up to 90 units out and 60
    // back, while the fighters stand clear of the lean view's board: their billboards, of the
    // size the game gives them (SimSun 24 at 0.15, 3.6 units), come out some 5 px tall. No
    // view of the six shows every name at 6 px with the fighters clear of that board (the
    // sample cameras' search found 5.3 at best); the fighters' names read.
    test::ExpectGoldenAccepting("modes-team", pictures.Draw(),
                                {"the name tag of Mira has letters",
                                 "the name tag of Nox has letters",
                                 "the name tag of Ren has letters"});
}

// Note skin 11 in a team room of six: the local fighter of round 0 plays its round's chart
// on the 3-D board, a little lower than the other rooms' board, over the stage; the judge
// and combo texts show over the board.
TEST(ModesGolden, TeamRoundOnTheThreeDimensionalBoard) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        TeamsOfThree(room, 0);
        room.noteSkin = 11;
    });
    ASSERT_TRUE(pictures.Ready());
    pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        const CNewNote* note =
            p != nullptr && !p->roundNotes.empty() ? p->roundNotes[0]->GetNote() : nullptr;
        return note != nullptr && p->playPhase == 5 && note->GetPosition() >= 5 * 192 + 96;
    }));
    const CStateGameplay* play = pictures.Play();
    EXPECT_EQ(play->ownIsFighter, 1);
    ASSERT_NE(play->notes3D[0], nullptr);
    const test::Picture picture = pictures.Draw();
    EXPECT_FALSE(play->notes3D[0]->Queued().empty()) << "notes in view mid-round";
    // The waiting members' names are small as in the fight of six above.
    test::ExpectGoldenAccepting("modes-team-notes3d", picture,
                                {"the name tag of Kai has letters",
                                 "the name tag of Sol has letters",
                                 "the name tag of Ren has letters"});
}

// Men against women, six players with their pets: the women's team wins (4015's team
// scores); the show brings the pets back on stage, and the turntable's answer dresses the
// three men in costumes 0, 1 and 4 with new pets, each in its pose, once the wheel has
// closed; they stand whole in them where they lined up until the results dialog follows.
TEST(ModesGolden, LosersInTheirCostumes) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    // The clips drawn for the cheers and poses as in a process of its own, whatever ran
    // before.
    std::srand(1);
    GameRandom() = NewGameRandom();
    static CPetEntry pets[6];
    test::PlayPictures pictures([](CRoomMgr& room) {
        TeamsOfThree(room, 1);
        room.sexSplit = 1;
        for (int p = 0; p < 6; ++p) {
            pets[p].petKind = 1000002;
            pets[p].petValue = 1000002;
            room.places[p]->shownPet = &pets[p];
        }
    });
    ASSERT_TRUE(pictures.Ready());
    // The server: each round's fighters out as it starts, the other clients' fighters
    // having reported their round (the women better; the local fighter, out at once, sends
    // nothing), the round switch and the turntable's answer; the team scores and the
    // results are what the fighters reported.
    const uint8_t costumes[6] = {0, 1, 4, 255, 255, 255};
    std::size_t served = 0;
    int32_t outRound = -1;
    pictures.SetServe([&](uint32_t serverMs, const std::vector<CMsg>& sent) {
        std::vector<CMsg> out;
        for (; served < sent.size(); ++served) {
            if (sent[served].GetID() == 4021) {
                CMsg next;
                next.ID(4022) << serverMs + 3000;
                out.push_back(next);
            } else if (sent[served].GetID() == 4025) {
                CMsg result;
                result.ID(4026);
                for (uint8_t c : costumes) {
                    result << c;
                }
                out.push_back(result);
            }
        }
        CStateGameplay* play = pictures.Play();
        if (play != nullptr && play->playPhase == 5 && play->round > outRound) {
            outRound = play->round;
            for (int32_t place : {outRound, outRound + 3}) {
                const auto p = static_cast<uint32_t>(place);
                const play::StepCounts counts = place < 3 ? play::StepCounts{1 + p, p, 2, 6 - p}
                                                          : play::StepCounts{2 + p, 3, p - 3, 1};
                const uint32_t score = 100 * counts.perfect + 50 * counts.cool;
                if (place != 0) {
                    out.push_back(pictures.Report(static_cast<uint8_t>(place),
                                                  play::StepReport(0, 0.0f, counts, score, 1000)));
                }
                CMsg gone;
                gone.ID(4020) << static_cast<uint8_t>(place);
                out.push_back(gone);
            }
        }
        return out;
    });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = pictures.Play();
    // The round's end plays the fighters' motions at the animation player's own pace,
    // whatever pace their dance steps had set.
    CDancer* const fighters[] = {play->fighterA, play->fighterB};
    const auto slowDown = [](CDancer* d) {
        if (d != nullptr && d->GetAvatar() != nullptr) {
            d->GetAvatar()->GetAnimPlayer()->SetSpeed(0.5f);
        }
    };
    ASSERT_TRUE(pictures.RunUntil([&] {
        if (play->roundEnded == 0) {
            for (CDancer* f : fighters) {
                slowDown(f);
            }
        }
        return play->roundEnded != 0;
    }));
    for (CDancer* f : fighters) {
        ASSERT_NE(f->GetAvatar(), nullptr);
        EXPECT_EQ(f->GetAvatar()->GetAnimPlayer()->GetSpeed(), CAnimPlayer::kSpeed);
    }
    // Each wait within its own deadline: three rounds, the show's effects, the turntable.
    for (int32_t r = 1; r < 3; ++r) {
        ASSERT_TRUE(pictures.RunUntil([&] { return play->round == r && play->playPhase == 5; }))
            << "round " << play->round << " phase " << play->playPhase;
    }
    ASSERT_TRUE(pictures.RunUntil([&] { return play->resultStep == 2; }))
        << "show step " << play->resultStep << " phase " << play->playPhase;
    D3DXVECTOR3 linedUp[3]; // where the losers stand before the wheel
    for (int s = 0; s < 3; ++s) {
        ASSERT_NE(play->dancers[s], nullptr);
        linedUp[s] = play->dancers[s]->stagePosition;
    }
    const auto drawn = [](const CSceneNode* node) {
        for (const CSceneNode* n = g_pRenderQueue->GetRoot()->GetFirstChild(); n != nullptr;
             n = n->GetNextSibling()) {
            if (n == node) {
                return true;
            }
        }
        return false;
    };
    for (int s = 0; s < 6; ++s) {
        ASSERT_NE(play->dancers[s], nullptr);
        ASSERT_NE(play->dancers[s]->GetCompanion(), nullptr) << s;
        EXPECT_TRUE(drawn(play->dancers[s]->GetCompanion())) << "pet " << s;
    }
    for (CDancer* d : play->dancers) {
        slowDown(d);
    }
    // The wheel turns to its end and closes before anyone cheers or changes costume.
    int wheelSound = -1;
    ASSERT_TRUE(pictures.RunUntil([&] {
        if (play->turnPlate != nullptr) {
            wheelSound = play->turnPlate->resultSound;
        }
        return play->resultStep == 3;
    })) << "show step "
        << play->resultStep;
    EXPECT_EQ(play->turnPlate, nullptr) << "costumes under the wheel";
    EXPECT_EQ(wheelSound, 59) << "the wheel went before its result";
    EXPECT_GT(play->teamTotal[1], play->teamTotal[0]);
    for (int s = 3; s < 6; ++s) {
        ASSERT_NE(play->dancers[s], nullptr);
        EXPECT_EQ(play->dancers[s]->GetAvatar()->GetAnimPlayer()->GetSpeed(), CAnimPlayer::kSpeed)
            << "winner " << s;
    }
    for (int s = 0; s < 6; ++s) {
        // The name and the marker stay over the player in costume.
        ASSERT_NE(play->dancers[s], nullptr);
        ExpectTeamMarks(*play->dancers[s], s < 3 ? 1 : 2, s == 0, true);
    }
    for (int s = 0; s < 3; ++s) {
        ASSERT_NE(play->dancers[s], nullptr);
        EXPECT_EQ(play->dancers[s]->poseIndex, costumes[s]) << s;
        EXPECT_TRUE(drawn(play->dancers[s]->GetAvatar())) << s;
        ASSERT_NE(play->dancers[s]->GetCompanion(), nullptr) << s;
        EXPECT_TRUE(drawn(play->dancers[s]->GetCompanion())) << "new pet " << s;
    }
    // Late in the poses (the last ends some 3.1 s in), before the results cover them: each
    // loser in its costume, whole where it stood in the line-up.
    const uint32_t posing = FrameTime();
    ASSERT_TRUE(
        pictures.RunUntil([&] { return play->resultStep != 3 || FrameTime() - posing >= 2700; }));
    ASSERT_EQ(play->resultStep, 3) << "the poses ended before the picture";
    const test::Picture show = pictures.Draw();
    test::ExpectGolden("modes-costumes-show", show);
    for (int s = 0; s < 3; ++s) {
        EXPECT_TRUE(test::DrawsFigureWholeAt(
            *play->dancers[s]->GetAvatar(), [&] { return pictures.Draw(); }, linedUp[s]))
            << "the costume of slot " << s;
    }
    // Not whole at another loser's place, nor when it is not drawn.
    CAvatar& first = *play->dancers[0]->GetAvatar();
    EXPECT_FALSE(test::DrawsFigureWholeAt(
        first, [&] { return pictures.Draw(); }, linedUp[1]));
    first.SetDrawn(false);
    EXPECT_FALSE(test::DrawsFigureWholeAt(
        first, [&] { return pictures.Draw(); }, linedUp[0]));
    first.SetDrawn(true);
    // Their poses played, the results dialog follows on the one dialog screen; the results
    // (4018) fill its rows and start the replay view behind it, whose dancers carry the
    // name tags.
    ASSERT_TRUE(pictures.RunUntil(
        [&] { return play->resultsDialog != nullptr && play->resultsDialog->IsOpened(); }));
    EXPECT_NE(g_pZorUIMgr->FindControl("ok"), nullptr);
    ASSERT_TRUE(pictures.RunUntil([&] { return play->replayViewStarted != 0; }));
    // The view's dancers show their marks, the own its marker; the live ones went.
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(play->dancers[p], nullptr) << p;
        ASSERT_NE(play->placeDancers[p], nullptr) << p;
        ExpectTeamMarks(*play->placeDancers[p], p < 3 ? 1 : 2, p == 0, true);
    }
    const uint32_t viewFrom = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - viewFrom >= 1000; }));
    // The replay view sees them by the fight's list, as the fight above: the billboards of
    // the members at the sides and back come out some 5 px tall; Mira's and Nox's, nearer,
    // read.
    test::ExpectGoldenAccepting("modes-costumes", pictures.Draw(),
                                {"the name tag of Ren has letters",
                                 "the name tag of Sol has letters",
                                 "the name tag of Kai has letters"});
    // The view's dancers carry their floor rings: each under its dancer, at the rings'
    // scale.
    for (int p = 0; p < 6; ++p) {
        const CDancer* d = play->placeDancers[p];
        ASSERT_NE(d, nullptr) << p;
        ASSERT_TRUE(d->IsRingRunning()) << p;
        const int instance = d->GetRingHandle().GetInstance();
        ASSERT_GE(instance, 0) << p;
        const EftInstance& ring = g_pEft3DMgr->Instance(instance);
        ASSERT_EQ(ring.owner, &d->GetRingHandle()) << p;
        EXPECT_EQ(ring.scale.x, 20.0f) << p;
        EXPECT_LT(
            std::hypot(ring.position.x - d->stagePosition.x, ring.position.z - d->stagePosition.z),
            10.0f)
            << p << " ring at (" << ring.position.x << ", " << ring.position.z << "), dancer at ("
            << d->stagePosition.x << ", " << d->stagePosition.z << ")";
    }
}

// A waiting member (place 1; round 0's fighters are places 0 and 3) on the server's echoes:
// a cheer plays its gesture to the end and idle takes over, so a second cheer and a walk
// follow, each recorded; a cheer key past the ten is dropped with a warning.
TEST(TeamStage, AWaitingMemberCheersAgainAndWalksOnTheEchoes) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::ScopedTempDir logDir; // the log's file goes there
    CLogMgr log;
    test::PlayPictures pictures([](CRoomMgr& room) { TeamsOfThree(room, 0); });
    ASSERT_TRUE(pictures.Ready());
    std::vector<CMsg> pending;
    pictures.SetServe([&](uint32_t, const std::vector<CMsg>&) {
        std::vector<CMsg> out;
        out.swap(pending);
        return out;
    });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = pictures.Play();
    CDancer* member = play->dancers[1];
    ASSERT_NE(member, nullptr);
    const auto recorded = [&](int32_t kind) {
        return std::count_if(play->replay->Events().begin(), play->replay->Events().end(),
                             [&](const ReplayEvent& e) { return e.place == 1 && e.kind == kind; });
    };
    // Frames until done() or ms of game time.
    const auto within = [&](uint32_t ms, const std::function<bool()>& done) {
        const uint32_t from = FrameTime();
        return pictures.RunUntil([&] { return done() || FrameTime() - from >= ms; }) && done();
    };
    const auto cheer = [&](uint8_t key) {
        CMsg m;
        m.ID(4032) << uint8_t{1} << key;
        pending.push_back(m);
    };
    const auto walk = [&](uint8_t kind, const D3DXVECTOR3& at) {
        CMsg m;
        m.ID(4034) << uint8_t{1} << uint8_t{1} << kind;
        play::WriteF32(m, at.x);
        play::WriteF32(m, at.y);
        play::WriteF32(m, at.z);
        pending.push_back(m);
    };

    for (uint8_t key : {uint8_t{2}, uint8_t{5}}) {
        const auto before = recorded(5);
        cheer(key);
        ASSERT_TRUE(within(500, [&] { return recorded(5) == before + 1; })) << int(key);
        EXPECT_EQ(member->gesturePlaying, 1) << int(key);
        EXPECT_TRUE(within(8000, [&] { return member->gesturePlaying == 0; }))
            << "the cheer " << int(key) << " never gave way to idle";
    }

    const D3DXVECTOR3 from = member->stagePosition;
    walk(0, from);
    ASSERT_TRUE(within(500, [&] { return recorded(8) == 1; }));
    EXPECT_EQ(member->walking, 1);
    const D3DXVECTOR3 stop{from.x - 5.0f, from.y, from.z};
    walk(1, stop);
    ASSERT_TRUE(within(3000, [&] { return recorded(9) == 1 && member->walking == 0; }));
    EXPECT_EQ(member->stagePosition.x, stop.x);

    const uint32_t warnings = log.CurrentSink()->EventCount();
    cheer(10);
    const uint32_t sent = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - sent >= 100; }));
    EXPECT_EQ(recorded(5), 2);
    EXPECT_EQ(member->gesturePlaying, 0);
    EXPECT_EQ(log.CurrentSink()->EventCount(), warnings + 1);
}

// Three couples on stage 0, the camera on the local dancer's couple, once every note has
// been judged and reported: the local half all lit (every note perfect), the partner's
// with 19 small hearts (two of its notes cool, rate 0.94), the tip and the middle heart (sum
// 1.94); the score board shows what each dancer reported.
TEST(ModesGolden, CoupleHearts) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    // The idle poses drawn as in a process of its own, whatever ran before.
    std::srand(1);
    GameRandom() = NewGameRandom();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.mode = 2;
        for (int p = 0; p < 6; ++p) {
            const auto team = static_cast<uint8_t>(1 + p / 2); // a man and a woman each
            room.placeBytesA[p] = team;
            room.places[p]->team = team;
        }
    });
    ASSERT_TRUE(pictures.Ready());
    // The local player's partner (place 1) misses a perfect once in sixteen notes.
    pictures.Server().dancers[1] = test::ScriptedDancer(1, "PPPPPPPPPPPPPPPC");
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5 && p->inputEnabled != 0;
    }));
    CStateGameplay* play = pictures.Play();
    ASSERT_EQ(play->coupleCount, 3);
    int own = -1;
    for (int c = 0; c < 3; ++c) {
        if (play->couples[c][0] == play->ownDisplayIndex ||
            play->couples[c][1] == play->ownDisplayIndex) {
            own = c;
        }
    }
    ASSERT_GE(own, 0);
    const uint32_t notes = play->noteCount;
    ASSERT_GT(notes, 0u);
    const auto judged = [&](const CDancer& d) {
        return d.perfectCount + d.coolCount + d.badCount + d.missCount;
    };
    ASSERT_TRUE(pictures.RunUntil([&] {
        for (uint8_t j : play->couples[own]) {
            if (play->dancers[j] == nullptr || judged(*play->dancers[j]) < notes) {
                return false;
            }
        }
        return true;
    }));
    // The score board's numbers counted up to the last reports.
    const uint32_t reported = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - reported >= 1200; }));
    ASSERT_EQ(play->playPhase, 5u) << "the song ended before the picture";
    int32_t lit[2] = {};
    for (int seat = 0; seat < 2; ++seat) {
        const uint8_t j = play->couples[own][seat];
        lit[seat] = play::LitHearts(play::PerfectRate(play->dancers[j]->perfectCount, notes));
        EXPECT_EQ(lit[seat], j == play->ownDisplayIndex ? 20 : 19) << "seat " << seat;
    }
    // Each half's lit hearts show a heart's picture (their own clip, or the wink once it has
    // played), the others none; the middle heart, of one picture, the wink.
    std::vector<uint32_t> clip;
    std::vector<uint32_t> wink;
    g_pUIPicMgr->GetPicture("Hearts\\small_heart.an", &clip);
    g_pUIPicMgr->GetPicture("Hearts\\small_heart_wink.an", &wink);
    ASSERT_EQ(clip.size(), 2u);
    ASSERT_FALSE(wink.empty());
    for (int k = 1; k <= 40; ++k) {
        const CBillboardAnim* heart = play->hearts[own].small[k].get();
        const bool shown = k <= 20 ? k <= lit[0] : k - 20 <= lit[1];
        EXPECT_EQ(heart->IsVisible(), shown) << k;
        const uint32_t texture = heart->GetSet()->texture;
        EXPECT_TRUE(!shown || std::count(clip.begin(), clip.end(), texture) +
                                      std::count(wink.begin(), wink.end(), texture) ==
                                  1)
            << k;
    }
    EXPECT_EQ(play->hearts[own].small[41]->GetSet()->texture, wink[0]);
    test::ExpectGolden("modes-hearts", pictures.Draw());
}

// Three couples; the local couple (team 1) holds the couple item 100892 and a perfect
// song, the others dance too poorly to pose: the photo of pose 37 under frame style 1,
// gone with the next couple and not shown again over the results (the whole song, the
// lover test and the view after it: some ten seconds).
TEST(ModesGolden, CouplePhotoUnderItsFrame) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.mode = 2;
        for (int p = 0; p < 6; ++p) {
            const auto team = static_cast<uint8_t>(1 + p / 2); // a man and a woman each
            room.placeBytesA[p] = team;
            room.places[p]->team = team;
        }
        room.roomValues3037[0] = 100892;
    });
    ASSERT_TRUE(pictures.Ready());
    pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = pictures.Play();
    play->photoFrameStyle = 1;
    ASSERT_EQ(play->coupleCount, 3);
    const auto hold = [&] {
        for (int c = 0; c < 3; ++c) {
            const bool own = play->couples[c][0] == play->ownDisplayIndex ||
                             play->couples[c][1] == play->ownDisplayIndex;
            for (uint8_t j : play->couples[c]) {
                if (j < 6 && play->dancers[j] != nullptr) {
                    play->dancers[j]->perfectCount = own ? play->noteCount : 0;
                }
            }
        }
    };
    ASSERT_TRUE(pictures.RunUntil([&] {
        hold();
        return play->testStep == 7;
    }));
    EXPECT_NE(play->photoFrame, nullptr);
    EXPECT_EQ(play->photoFrame->ShownWindow(), 1);
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 500; }));
    EXPECT_EQ(play->testStep, 7u);
    test::ExpectGolden("modes-photo", pictures.Draw());

    // The next couple takes the frame away: its screen closes and the state's takes input.
    ASSERT_TRUE(
        pictures.RunUntil([&] { return play->testCouple >= 1 && play->photoFrame == nullptr; }));
    EXPECT_EQ(g_pZorUIMgr->FindControl("PhotoWin2"), nullptr);
    EXPECT_FALSE(g_pZorUIMgr->GetScreen(CZorUIMgr::SCREEN_STATE)->IsDisabled());
    // The view after the results plays the photo again under the results dialog, which
    // keeps the dialog screen.
    const auto played = [&](int kind) {
        for (const ReplayEvent& e : play->replay->Events()) {
            if (e.kind == kind && e.state >= ReplayEvent::PLAYED && play->replayViewStarted) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(pictures.RunUntil([&] { return played(17); }));
    pictures.Frame();
    ASSERT_NE(play->resultsDialog, nullptr);
    EXPECT_NE(play->resultsDialog->GetRoot(), nullptr);
    EXPECT_EQ(play->photoFrame, nullptr);
}

// The server clock follows the frames (a serve hook), as the rooms' intros wait on it.
void FollowTheFrames(test::PlayPictures& pictures) {
    pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
}

// The item battle of six: the attack of slot 0 held, the protection of slot 1 in use with
// its timer running.
TEST(ModesGolden, ItemBattleSlotAndTimer) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.mode = 5;
        std::vector<uint8_t> cells;
        for (int row = 0; row < 6; ++row) {
            cells.push_back(0 << 6 | 3);  // window 0: attack 3 in slot 0
            cells.push_back(1 << 6 | 14); // window 1: protection 14 in slot 1
        }
        room.SetItemGrid(2, cells);
    });
    ASSERT_TRUE(pictures.Ready());
    FollowTheFrames(pictures);
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = pictures.Play();
    for (int32_t window : {0, 1}) {
        int32_t lane = window;
        play->OnItemNoteHit(&lane);
    }
    // Each slot opens once its flash has ended; then the protection is used.
    ASSERT_TRUE(pictures.RunUntil([&] { return play->UseItemKey(1); }));
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 1500; }));
    EXPECT_EQ(play->longItem, 14);
    test::ExpectGolden("play-itembattle", pictures.Draw());
}

// A ShowTime room once the own gauge has reached its first level.
TEST(ModesGolden, ShowTimeLevelReached) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) { room.showTime = 1; });
    ASSERT_TRUE(pictures.Ready());
    FollowTheFrames(pictures);
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5 && p->showTimeLevel != 255;
    }));
    CStateGameplay* play = pictures.Play();
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 700; }));
    EXPECT_NE(play->showTimeLevel, 255);
    // Once the gauge's flash of the level has run, the level's mark, its light and the key's
    // stand in the gauge.
    char mark[32];
    std::snprintf(mark, sizeof mark, "EnergyLevel%d", play->showTimeLevel + 1);
    ASSERT_TRUE(pictures.RunUntil([&] {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(mark);
        return c != nullptr && c->IsShown() && play->levelFlashClock == 0;
    }));
    EXPECT_TRUE(g_pZorUIMgr->FindControl("space")->IsShown());
    test::ExpectGolden("play-showtime", pictures.Draw());
}

// Space with the own gauge full: the ShowTime start's banner over the screen's top, its two
// side effects over the lanes' foot, the level's marks in the gauge.
TEST(ModesGolden, ShowTimeStartsAtAFullGauge) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) { room.showTime = 1; });
    ASSERT_TRUE(pictures.Ready());
    FollowTheFrames(pictures);
    const auto full = [&] {
        CStateGameplay* p = pictures.Play();
        if (p != nullptr && p->ownDancer != nullptr) {
            p->ownDancer->gauge = p->ownDancer->GetLevelValue(2);
        }
        return p != nullptr && p->playPhase == 5 && p->showTimeLevel == 2;
    };
    ASSERT_TRUE(pictures.RunUntil(full));
    CStateGameplay* play = pictures.Play();
    test::PressCode(*g_pZorUIMgr, 57);
    ASSERT_EQ(play->showTimeActive, 1u);
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 500; }));
    test::ExpectGolden("play-showtime-start", pictures.Draw());
}

// The pet room of six, each place's pet as the server shows it in the room (3032), all of
// one kind, at the level and experience given.
void SixPetsShown(CRoomMgr& room, uint8_t level, uint32_t exp) {
    room.mode = 6;
    room.petGameByte = 1;
    static const char* const kPetNames[6] = {"Tuft", "Bell", "Pip", "Moss", "Rue", "Fig"};
    for (int p = 0; p < 6; ++p) {
        wire::Pet pet;
        pet.name = kPetNames[p];
        pet.value = 1000002;
        pet.uid = 900 + p;
        pet.level = level;
        pet.exp = exp;
        wire::Built shown = wire::PetChange3032(static_cast<uint8_t>(p), pet.uid, pet);
        ASSERT_TRUE(room.OnNetMessage(shown.msg));
        ASSERT_NE(room.places[p]->shownPet, nullptr) << p;
    }
}

// A pet room of six shown pets dancing the sample's second pet routine, the cookie bar at
// 80 (four cookies); the scoreboard names the pets.
TEST(ModesGolden, PetCookieBarAtEighty) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) { SixPetsShown(room, 1, 0); });
    ASSERT_TRUE(pictures.Ready());
    FollowTheFrames(pictures);
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    CStateGameplay* play = pictures.Play();
    for (int k = 0; k < 4; ++k) {
        play->OnPetCookyNote(nullptr);
    }
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 1500; }));
    EXPECT_EQ(play->cookyCount, 4);
    // The scoreboard names the pets, not their players (text the golden's solid areas miss).
    std::set<std::string> names;
    for (int row = 0; row < 6; ++row) {
        auto* nick =
            dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("nick" + std::to_string(row)));
        ASSERT_NE(nick, nullptr) << row;
        names.insert(nick->GetText());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Bell", "Fig", "Moss", "Pip", "Rue", "Tuft"}));
    test::ExpectGolden("modes-pet", pictures.Draw());
}

// The pet room's results, the pets' rows ranked by their dance: under the rows the own
// pet's cookies, its mood and the experience it gained, each number under its caption and
// clear of it, the gain counted onto the pet's bar.
TEST(ModesGolden, PetResultsUnderTheirCaptions) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayServer server;
    test::PlayServer::Room served;
    test::PlayPictures pictures([&served](CRoomMgr& room) {
        SixPetsShown(room, 12, 120);
        served = test::PlayServer::RoomOf(room, 6);
    });
    ASSERT_TRUE(pictures.Ready());
    // The server's results carry the pet values: the own pet gained 30 of the 264 its level
    // needs, and has 4 cookies and a mood of 37.
    pictures.ServeAlone([&](uint32_t ms, const std::vector<CMsg>& sent) {
        std::vector<CMsg> answers = server.Answer(sent, ms, served);
        for (CMsg& m : answers) {
            if (m.GetID() != kMsgResults) {
                continue;
            }
            std::vector<ResultRow> rows;
            m.Clear();
            EXPECT_TRUE(ReadResults(m, served.layout, &rows));
            for (ResultRow& row : rows) {
                row.petValue = row.place == served.own ? 30 : 10;
                row.resultByte = 12; // the pet's level
                row.petValues[0] = 4;
                row.petValues[1] = 37;
                row.shownValue = 120;
            }
            m = ResultsMsg(rows, served.layout);
        }
        return answers;
    });
    // The pets eat the four cookies the results count.
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 5;
    }));
    for (int k = 0; k < 4; ++k) {
        pictures.Play()->OnPetCookyNote(nullptr);
    }
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->resultsDialog != nullptr && p->resultsDialog->RevealPhase() >= 7;
    }));
    const auto text = [](const char* name) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
        return label != nullptr ? std::string(label->GetText()) : std::string("?");
    };
    EXPECT_EQ(text("petexp_num"), "+30 EXP");
    auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(g_pZorUIMgr->FindControl("pro_exp"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_pos, (120 + 30) * 100 / 264);
    test::ExpectGolden("modes-pet-results", pictures.Draw());
}

} // namespace
