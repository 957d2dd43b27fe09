// The players' pets on the stage, in a whole song of each room kind with a pet for every
// player: beside their players until the song begins and in the view after the results, or
// dancing themselves in a pet room (OpenGL device under Xvfb, every clock exact). Each test
// plays the sample song to its end, about five seconds on the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/window/WindowSdl.h"
#include "state/play/Replay.h"
#include "state/play/ReplayReader.h"
#include "state/play/ScoreFollow.h"
#include "state/play/StateGameplay.h"
#include "state/play/StateReplay.h"
#include "system/ClientConfig.h"
#include "system/AnimPlayer.h"
#include "system/FrameClock.h"
#include "system/ModelInstance.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/SceneNode.h"
#include "system/StateMgr.h"
#include "tests/support/Golden.h"
#include "tests/support/PlayPictures.h"
#include "tests/support/TempDir.h"
#include "tools/replaykit/ReplayKit.h"

namespace {

// Kinds with a look of their own in the sample.
constexpr int32_t kPetKinds[6] = {1000000, 1000002, 1000003, 1000005, 1000007, 1000002};

CPetEntry g_pets[6];

void GivePets(CRoomMgr& room) {
    for (int p = 0; p < 6; ++p) {
        g_pets[p] = CPetEntry{};
        g_pets[p].petKind = kPetKinds[p];
        g_pets[p].petValue = kPetKinds[p];
        std::snprintf(g_pets[p].petName, sizeof g_pets[p].petName, "Pet%d", p);
        room.places[p]->shownPet = &g_pets[p];
    }
}

// One of the figure's parts went into the render queue's buckets in the last draw.
bool Drawn(const CAvatar* figure) {
    if (figure == nullptr || g_pRenderQueue == nullptr) {
        return false;
    }
    for (int slot = 0; slot < CAvatar::kSlotCount; ++slot) {
        const CRenderable* part = figure->GetPart(slot);
        for (int b = 0; part != nullptr && b < CRenderQueue::kBucketCount; ++b) {
            const auto& bucket = g_pRenderQueue->Bucket(b);
            if (std::find(bucket.begin(), bucket.end(), part) != bucket.end()) {
                return true;
            }
        }
    }
    return false;
}

// The pet of each of the six dancers of the list, as a room shows it (beside its player,
// or the pet room's dancer itself).
std::vector<const CAvatar*> PetsOf(CDancer* const (&list)[6]) {
    std::vector<const CAvatar*> pets;
    for (const CDancer* d : list) {
        if (d != nullptr) {
            pets.push_back(d->GetCompanion() != nullptr ? d->GetCompanion() : d->GetPetAvatar());
        }
    }
    return pets;
}

testing::AssertionResult AllDrawn(const std::vector<const CAvatar*>& pets) {
    if (pets.size() != 6) {
        return testing::AssertionFailure() << pets.size() << " pets";
    }
    for (size_t i = 0; i < pets.size(); ++i) {
        if (pets[i] == nullptr || !Drawn(pets[i])) {
            return testing::AssertionFailure() << "pet " << i << " not drawn";
        }
    }
    return testing::AssertionSuccess();
}

bool ViewShown(const test::PlayPictures& pictures) {
    const CStateGameplay* p = pictures.Play();
    return p != nullptr && p->replayViewStarted != 0;
}

// A normal room: the pets idle beside their players through the countdown, go as the song
// begins and come back for the closing dances in a puff of smoke, playing their own win or
// lose action at the front of the queue; the view after the results shows them again
// without a second puff.
TEST(PetsOnStage, ANormalRoomBeforeTheSongAndInTheViewAfterIt) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures(GivePets);
    ASSERT_TRUE(pictures.Ready());
    // The countdown: the note engine runs, the song's first note not yet reached.
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase == 4;
    }));
    CStateGameplay* play = pictures.Play();
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 500; }));
    ASSERT_EQ(play->songMarkerSeen, 0);
    for (const CDancer* d : play->dancers) {
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->GetCompanion(), nullptr);
        EXPECT_NE(d->GetCompanion()->GetAnimPlayer()->GetMotion(), nullptr)
            << "an idle clip of its kind";
    }
    const test::Picture countdown = pictures.Draw();
    EXPECT_TRUE(AllDrawn(PetsOf(play->dancers)));
    test::ExpectGolden("pets-countdown", countdown);

    ASSERT_TRUE(pictures.RunUntil([&] { return play->playPhase == 5; }));
    pictures.Draw();
    for (const CAvatar* pet : PetsOf(play->dancers)) {
        EXPECT_FALSE(Drawn(pet)) << "gone as the song begins";
    }

    ASSERT_TRUE(pictures.RunUntil([&] { return play->resultStep == 5; }));
    pictures.Draw();
    EXPECT_TRUE(AllDrawn(PetsOf(play->dancers))) << "back for the closing dances";
    int atFront = 0;
    for (const CSceneNode* n = g_pRenderQueue->GetRoot()->GetFirstChild(); n != nullptr;
         n = n->GetNextSibling(), ++atFront) {
        const auto pets = PetsOf(play->dancers);
        if (std::find(pets.begin(), pets.end(), n) == pets.end()) {
            break;
        }
    }
    EXPECT_EQ(atFront, 6) << "the pets head the queue root's children";
    int actions[8] = {};
    for (const CDancer* d : play->dancers) {
        EXPECT_TRUE(d->IsSmokeRunning()) << "back in a puff of smoke";
        const CMotion* clip = d->GetCompanion()->GetAnimPlayer()->GetMotion();
        for (uint32_t action = 0; action < 8; ++action) {
            for (uint32_t i = 0; i < 16; ++i) {
                if (clip != nullptr &&
                    g_pMotionLibrary->GetPetMotion(action, d->petKind, i) == clip) {
                    ++actions[action];
                }
            }
        }
    }
    EXPECT_EQ(actions[5], 1) << "the winner's pet cheers";
    EXPECT_EQ(actions[4], 5) << "the others' pets sulk";
    EXPECT_EQ(play->petSmokeOnView, 0);

    ASSERT_TRUE(pictures.RunUntil([&] { return ViewShown(pictures); }));
    pictures.Frame();
    pictures.Draw();
    EXPECT_TRUE(AllDrawn(PetsOf(play->placeDancers)));
    for (const CDancer* d : play->placeDancers) {
        EXPECT_TRUE(d != nullptr && !d->IsSmokeRunning()) << "no second puff";
    }
}

// A team room of six (no men against women): the pets step on stage in a puff of smoke and
// stand beside their players until the first round begins, come back with the result show,
// and stand beside the view's dancers after the results.
TEST(PetsOnStage, ATeamRoomBeforeTheFirstRoundAndInTheViewAfterTheGame) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        GivePets(room);
        room.mode = 1;
        for (int p = 0; p < 6; ++p) {
            const uint8_t team = p < 3 ? 1 : 2;
            room.placeBytesA[p] = team;
            room.places[p]->team = team;
        }
        for (int j = 0; j < 3; ++j) {
            room.songWords[j] = 0;
        }
        for (int j = 1; j < 3; ++j) {
            room.SetNoteHeader(j, room.noteHeaders[0]);
        }
    });
    ASSERT_TRUE(pictures.Ready());
    // The server: each round's fighters out as it starts, and the round switch.
    std::size_t served = 0;
    int32_t outRound = -1;
    pictures.SetServe([&](uint32_t serverMs, const std::vector<CMsg>& sent) {
        std::vector<CMsg> out;
        for (; served < sent.size(); ++served) {
            if (sent[served].GetID() == 4021) {
                CMsg next;
                next.ID(4022) << serverMs + 1000;
                out.push_back(next);
            }
        }
        CStateGameplay* play = pictures.Play();
        if (play != nullptr && play->playPhase == 5 && play->round > outRound) {
            outRound = play->round;
            for (int32_t place : {outRound, outRound + 3}) {
                CMsg gone;
                gone.ID(4020) << static_cast<uint8_t>(place);
                out.push_back(gone);
            }
        }
        return out;
    });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->playPhase >= 3;
    }));
    CStateGameplay* play = pictures.Play();
    ASSERT_EQ(play->songMarkerSeen, 0);
    pictures.Draw();
    EXPECT_TRUE(AllDrawn(PetsOf(play->dancers)));
    for (const CDancer* d : play->dancers) {
        EXPECT_TRUE(d != nullptr && d->IsSmokeRunning()) << "on stage in a puff of smoke";
    }

    // The result show's line-up: each pet back in a puff of smoke.
    ASSERT_TRUE(pictures.RunUntil([&] { return play->resultsShown != 0 && play->resultStep == 5; }))
        << "round " << play->round << " phase " << play->playPhase;
    for (const CDancer* d : play->dancers) {
        EXPECT_TRUE(d != nullptr && d->IsSmokeRunning()) << "back with the show";
    }
    ASSERT_TRUE(pictures.RunUntil([&] { return ViewShown(pictures); }))
        << "round " << play->round << " phase " << play->playPhase;
    pictures.Frame();
    pictures.Draw();
    EXPECT_TRUE(AllDrawn(PetsOf(play->placeDancers)));
    // The result show brought the pets back in their puff: the view shows them without one.
    for (const CDancer* d : play->placeDancers) {
        EXPECT_TRUE(d != nullptr && !d->IsSmokeRunning()) << "no second puff";
    }
}

// A pet room of six where place 5 leaves during the song: in the view after it, the
// leaver's pet, its dancer there, leaves the stage when the leave falls due.
TEST(PetsOnStage, APetRoomLeaversPetLeavesTheView) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        GivePets(room);
        room.mode = 6;
        room.petGameByte = 1;
    });
    ASSERT_TRUE(pictures.Ready());
    bool sent = false;
    pictures.SetServe([&](uint32_t, const std::vector<CMsg>&) {
        std::vector<CMsg> out;
        const CStateGameplay* p = pictures.Play();
        if (!sent && p != nullptr && p->playPhase == 5 && p->stepIndex >= 1) {
            sent = true;
            CMsg left;
            left.ID(3007) << uint8_t{5} << uint8_t{0} << uint8_t{0};
            out.push_back(left);
        }
        return out;
    });
    ASSERT_TRUE(pictures.RunUntil([&] { return ViewShown(pictures); }));
    CStateGameplay* play = pictures.Play();
    ASSERT_TRUE(sent);
    ASSERT_TRUE(pictures.RunUntil(
        [&] { return play->replay->GetPlaceState(5) == CReplay::LEFT; }));
    pictures.Frame();
    pictures.Draw();
    ASSERT_NE(play->placeDancers[5], nullptr);
    EXPECT_FALSE(Drawn(play->placeDancers[5]->GetPetAvatar()));
    for (int place = 0; place < 5; ++place) {
        ASSERT_NE(play->placeDancers[place], nullptr);
        EXPECT_TRUE(Drawn(play->placeDancers[place]->GetPetAvatar())) << place;
    }
}

// A pet room with the ShowTime flag: through the five-second intro the pets already stand
// on their points and their expressions run, the song panel opens once the logo's last
// effect has played, and the notes start at 5000 ms with no ShowTime gauge; after the
// results the view's pets dance on the stage.
TEST(PetsOnStage, APetRoomThroughItsIntroAndInTheViewAfterTheSong) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        GivePets(room);
        room.mode = 6;
        room.petGameByte = 1;
        room.showTime = 1;
    });
    ASSERT_TRUE(pictures.Ready());
    pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CStateGameplay* p = pictures.Play();
        return p != nullptr && p->petIntroStep >= 1;
    }));
    CStateGameplay* play = pictures.Play();
    const uint32_t start = play->startTime;
    play->ShowMilestoneAnimation(0, 0);
    const uint32_t first = play->ExpressionPicture(0);
    Ctl2D::CCtlBase* panel = g_pZorUIMgr->FindControl("s_musiclevel");
    ASSERT_NE(panel, nullptr);
    bool panelBeforeLogo = false;
    bool panelBeforeNotes = false;
    bool expressionRan = false;
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CNewNote* note = play->noteController->GetNote();
        if (note->GetState() == CNewNote::STATE_PLAYING) {
            return true;
        }
        panelBeforeLogo = panelBeforeLogo || (panel->IsVisible() && play->petIntroStep < 7);
        panelBeforeNotes = panelBeforeNotes || panel->IsVisible();
        expressionRan = expressionRan || play->ExpressionPicture(0) != first;
        if (FrameTime() - start >= 2000) {
            // Each pet on its point, its player's name over it.
            for (const CDancer* d : play->dancers) {
                EXPECT_NEAR(d->GetPetAvatar()->GetLocalPosition().x, d->stagePosition.x, 1.0f);
                EXPECT_NEAR(d->GetPetAvatar()->GetLocalPosition().z, d->stagePosition.z, 1.0f);
            }
        }
        return false;
    }));
    EXPECT_GE(FrameTime() - start, 5000u);
    EXPECT_LE(FrameTime() - start, 5020u) << "the notes start at 5000 ms";
    EXPECT_TRUE(expressionRan);
    EXPECT_FALSE(panelBeforeLogo);
    EXPECT_TRUE(panelBeforeNotes) << "the panel follows the pet logo";
    EXPECT_EQ(play->showTimeIntroShown, 0) << "no ShowTime gauge";
    Ctl2D::CCtlBase* energy = g_pZorUIMgr->FindControl("WinMyEnergy");
    EXPECT_TRUE(energy == nullptr || !energy->IsVisible());

    // Each pet's closing clip over, it idles in its own action 0 as the results open.
    ASSERT_TRUE(pictures.RunUntil([&] { return play->resultsDialog != nullptr; }));
    for (const CDancer* d : play->dancers) {
        ASSERT_NE(d, nullptr);
        ASSERT_NE(g_pMotionLibrary->GetPetMotion(0, d->petKind, 0), nullptr);
        const CMotion* clip = d->GetPetAvatar()->GetAnimPlayer()->GetMotion();
        bool idle = false;
        for (uint32_t i = 0; i < 16; ++i) {
            idle = idle || (clip != nullptr && g_pMotionLibrary->GetPetMotion(0, d->petKind, i) == clip);
        }
        EXPECT_TRUE(idle) << d->name;
    }

    ASSERT_TRUE(pictures.RunUntil([&] { return ViewShown(pictures); }));
    pictures.Frame();
    pictures.Draw();
    EXPECT_TRUE(AllDrawn(PetsOf(play->placeDancers)));
}

// The replay state on record/<name>, written with the bytes, once it has prepared its
// stage; null when it did not (an unreadable file sends the player to the house).
CStateReplay* WatchReplay(test::PlayPictures& pictures, const std::string& name,
                          const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories("record");
    std::ofstream("record/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    g_pClientConfig->replayFileName = name;
    g_pClientConfig->recordVideo = 0;
    const IState* before = pictures.State();
    g_pStateMgr->ChangeState(CStateReplay::kStateId);
    CStateReplay* replay = nullptr;
    const bool started = pictures.RunUntil([&] {
        auto* state = dynamic_cast<CStateReplay*>(pictures.State());
        replay = state != nullptr && state != before && state->GetStarted() != 0 ? state : nullptr;
        return replay != nullptr || pictures.CurrentState() == CStateReplay::kHouseState;
    });
    return started ? replay : nullptr;
}

uint32_t FloatBits(float f) {
    uint32_t v = 0;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// A normal replay watched from a room whose last game was a pet game (the room keeps its
// mode): Ann walks to where the file sends her.
void NormalReplayAfterAPetGame(const std::vector<uint8_t>& bytes) {
    test::PlayPictures pictures(
        [](CRoomMgr& room) {
            room.mode = 6;
            g_pClientConfig->replayFileName = "081215101600.rec";
            g_pClientConfig->recordVideo = 0;
        },
        CStateReplay::kStateId);
    ASSERT_TRUE(pictures.Ready());
    test::ScopedTempDir dir;
    std::filesystem::create_directories("record");
    std::ofstream("record/081215101600.rec", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    CStateReplay* replay = nullptr;
    ASSERT_TRUE(pictures.RunUntil([&] {
        replay = dynamic_cast<CStateReplay*>(pictures.State());
        return replay != nullptr && replay->GetStarted() != 0;
    }));
    const CDancer* ann = replay->GetDancer(0);
    ASSERT_NE(ann, nullptr);
    ASSERT_NE(ann->GetAvatar(), nullptr);
    EXPECT_TRUE(pictures.RunUntil([&] {
        const D3DXVECTOR3 at = ann->GetAvatar()->GetLocalPosition();
        return std::abs(at.x - 25) < 0.5f && std::abs(at.z - 30) < 0.5f;
    })) << "Ann walks to her mark";
}

// A pet room with the ShowTime flag, its replay as the playing state writes it: read back
// whole, and watched, its six pets dance on the stage under their own names. A normal
// replay watched after a pet game walks its dancers where the file sends them.
TEST(PetsOnStage, APetRoomsReplayShowsItsPetsAndANormalOneAfterItMoves) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    {
    test::PlayPictures pictures([](CRoomMgr& room) {
        GivePets(room);
        for (CPetEntry& pet : g_pets) {
            pet.petKind = -1; // the room's pet records carry the kind in their value only
        }
        room.mode = 6;
        room.petGameByte = 1;
        room.showTime = 1;
    });
    ASSERT_TRUE(pictures.Ready());
    pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
    ASSERT_TRUE(pictures.RunUntil([&] { return ViewShown(pictures); }));
    const std::vector<uint8_t> bytes = pictures.Play()->replay->Serialize();
    ReplayFileData file;
    ASSERT_FALSE(ReadReplayBytes(bytes.data(), bytes.size(), 0, &file));
    EXPECT_EQ(file.petDance, 1);
    for (int p = 0; p < 6; ++p) {
        ASSERT_NE(file.players[p], nullptr) << p;
        ASSERT_NE(file.players[p]->shownPet, nullptr) << p;
        EXPECT_EQ(file.players[p]->shownPet->petValue, kPetKinds[p]);
        EXPECT_STREQ(file.players[p]->name, g_pRoomMgr->places[p]->name);
    }

    test::ScopedTempDir dir; // the replays' folder; the sample's archive stays open
    CStateReplay* replay = WatchReplay(pictures, "081215101500.rec", bytes);
    ASSERT_NE(replay, nullptr) << "the file reads";
    ASSERT_TRUE(pictures.RunUntil([&] { return replay->GetPlaybackPhase() == 2; }));
    pictures.Frame();
    pictures.Draw();
    for (int p = 0; p < 6; ++p) {
        const CDancer* d = replay->GetDancer(p);
        ASSERT_NE(d, nullptr) << p;
        EXPECT_TRUE(Drawn(d->GetPetAvatar())) << "pet " << p;
        const Ctl2D::CCtlLabel* tag = nullptr;
        // The anchor's label other than the arrow marker.
        for (Ctl2D::CCtlBase* c = replay->GetAnchor(p)->GetFirstChild();
             c != nullptr && tag == nullptr; c = c->GetNextSibling()) {
            if (c != replay->GetArrow(p)) {
                tag = dynamic_cast<const Ctl2D::CCtlLabel*>(c);
            }
        }
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->GetText(), g_pets[p].petName) << p;
    }

    }
    replaykit::ReplaySource normal;
    normal.unit = 500;
    normal.players.push_back({0, "Ann", 0, -1, 1, {}});
    normal.players.push_back({1, "Ben", 1, -1, 1, {}});
    normal.at[0][0] = -40;
    normal.at[1][0] = 40;
    normal.events.push_back({2, 0, 100, -1, 0, 0, 0, FloatBits(25), 0, FloatBits(30)});
    normal.events.push_back({7, 255, 5000, 0, 0, 0, 0});
    NormalReplayAfterAPetGame(replaykit::BuildReplay(normal));
}

} // namespace
