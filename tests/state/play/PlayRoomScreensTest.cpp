// What the play screen of each room kind shows as the server's messages arrive (OpenGL
// device under Xvfb, every clock exact): a spectator's panels, the name tag of a dancer
// moved by a leave, the item icons after a rank change, the song time before the start
// and the drum's end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteFile.h"
#include "platform/window/WindowSdl.h"
#include "state/play/ScoreFollow.h"
#include "state/play/StateGameplay.h"
#include "system/BillboardAnim.h"
#include "system/CameraMgr.h"
#include "tests/support/Golden.h"
#include "tests/support/Keyboard.h"
#include "tests/support/PlayPictures.h"

namespace {

// Rooms of six: places 0-2 on team 1, 3-5 on team 2.
void TwoTeams(CRoomMgr& room) {
    for (int p = 0; p < 6; ++p) {
        const uint8_t team = p < 3 ? 1 : 2;
        room.placeBytesA[p] = team;
        room.places[p]->team = team;
    }
}

// A room of six in a mode (1: two teams of three, every round the sample song), the local
// player on own.
void ModeRoom(CRoomMgr& room, uint8_t mode, uint8_t own) {
    room.mode = mode;
    room.ownPlace = own;
    if (mode == 1) {
        TwoTeams(room);
        for (int j = 0; j < 3; ++j) {
            room.songWords[j] = 0;
        }
        for (int j = 1; j < 3; ++j) {
            room.SetNoteHeader(j, room.noteHeaders[0]);
        }
    }
}

bool Started(const test::PlayPictures& pictures, uint32_t phase) {
    const CStateGameplay* p = pictures.Play();
    return p != nullptr && p->playPhase >= phase;
}

// A spectator (place 7) sees neither mode's panel: not the normal rooms' nor the team
// rooms' (each mode's frame hides the other mode's).
TEST(PlayRoomScreens, ASpectatorSeesNeitherModesPanel) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    struct Case {
        uint8_t mode, own;
        const char* panel;
        bool shown;
    };
    const Case cases[] = {{0, 7, "normalgame", false}, {1, 7, "PKgame", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " own " << int{c.own});
        test::PlayPictures pictures([&c](CRoomMgr& room) { ModeRoom(room, c.mode, c.own); });
        ASSERT_TRUE(pictures.Ready());
        ASSERT_TRUE(pictures.RunUntil([&] { return Started(pictures, 3); }));
        pictures.Frame();
        Ctl2D::CCtlBase* panel = g_pZorUIMgr->FindControl(c.panel);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->IsVisible(), c.shown);
        EXPECT_EQ(pictures.Play()->spectator, c.own >= 6 ? 1 : 0);
    }
}

// The own rank and the player count stand only where the scoreboard sets them: for a player
// of a room without the team fight, not for a spectator nor in a team fight (whose board
// sets neither).
TEST(PlayRoomScreens, TheOwnRankAndCountOnlyWhereTheBoardSetsThem) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    struct Case {
        uint8_t mode, own;
        bool shown;
    };
    const Case cases[] = {{0, 0, true}, {0, 7, false}, {1, 0, false}, {1, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " own " << int{c.own});
        test::PlayPictures pictures([&c](CRoomMgr& room) { ModeRoom(room, c.mode, c.own); });
        ASSERT_TRUE(pictures.Ready());
        ASSERT_TRUE(pictures.RunUntil([&] { return Started(pictures, 5); }));
        pictures.Frame();
        for (const char* name : {"MyCurRank", "PlayerCount"}) {
            auto* number = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl(name));
            ASSERT_NE(number, nullptr) << name;
            EXPECT_EQ(number->IsShown(), c.shown) << name;
        }
        if (c.shown) {
            auto* count =
                dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl("PlayerCount"));
            EXPECT_EQ(count->m_value, 6);
        }
    }
}

// A team room's leaver: the last dancer moves into its slot, and the slot's name tag takes
// the moved dancer's name in its team's colour.
TEST(PlayRoomScreens, ADancerMovedByALeaveWearsItsTeamColour) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.teamLayout = 1;
        TwoTeams(room);
    });
    ASSERT_TRUE(pictures.Ready());
    bool sent = false;
    pictures.SetServe([&](uint32_t, const std::vector<CMsg>&) {
        std::vector<CMsg> out;
        if (!sent && Started(pictures, 5)) {
            sent = true;
            CMsg left;
            left.ID(3007) << uint8_t{1} << uint8_t{0} << uint8_t{0};
            out.push_back(left);
        }
        return out;
    });
    CStateGameplay* play = nullptr;
    ASSERT_TRUE(pictures.RunUntil([&] {
        play = pictures.Play();
        return play != nullptr && play->playerCount == 5;
    }));
    pictures.Frame();
    // The slot's tag hangs on the slot's layer, under its anchor beside the own marker.
    ASSERT_NE(play->dancers[1], nullptr);
    Ctl2D::CCtlBase* anchor = g_pZorUIMgr->GetLayer(1)->GetFirstChild();
    ASSERT_NE(anchor, nullptr);
    Ctl2D::CCtlLabel* tag = nullptr;
    for (Ctl2D::CCtlBase* c = anchor->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(c);
        if (label != nullptr && play->dancers[1]->name == std::string(label->GetText())) {
            tag = label;
        }
    }
    ASSERT_NE(tag, nullptr) << "place 5's dancer named on slot 1";
    EXPECT_EQ(play->seatToDancer[5], 1);
    EXPECT_EQ(tag->m_textColour, 0xFF4FE400u) << "team 2's colour";
}

// Team rooms: "PlayerCount" counts the front spots that hold a dancer. A team whose last
// member leaves gives up its spot; a leader that leaves hands the spot to a teammate.
TEST(PlayRoomScreens, ThePlayerCountLeavesOutATeamThatHasLeft) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    struct Case {
        uint8_t layout;
        uint8_t teams[6];
        std::vector<uint8_t> leavers;
        int32_t before, after;
    };
    const Case cases[] = {
        {3, {1, 1, 2, 2, 3, 3}, {4, 5}, 3, 2},
        {2, {1, 1, 1, 2, 2, 2}, {5, 3, 4}, 2, 1},
        {3, {1, 1, 2, 2, 3, 3}, {4}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << int{c.layout} << ", "
                                        << c.leavers.size() << " leave");
        test::PlayPictures pictures([&c](CRoomMgr& room) {
            room.teamLayout = c.layout;
            for (int p = 0; p < 6; ++p) {
                room.placeBytesA[p] = c.teams[p];
                room.places[p]->team = c.teams[p];
            }
        });
        ASSERT_TRUE(pictures.Ready());
        const auto shown = [] {
            auto* count =
                dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl("PlayerCount"));
            EXPECT_NE(count, nullptr);
            return count != nullptr && count->IsVisible() ? count->m_value : -1;
        };
        std::size_t left = 0;
        bool leaving = false;
        pictures.SetServe([&](uint32_t, const std::vector<CMsg>&) {
            std::vector<CMsg> out;
            if (leaving && left < c.leavers.size()) {
                CMsg msg;
                msg.ID(3007) << c.leavers[left++] << uint8_t{0} << uint8_t{0};
                out.push_back(msg);
            }
            return out;
        });
        ASSERT_TRUE(pictures.RunUntil([&] { return Started(pictures, 5); }));
        pictures.Frame();
        EXPECT_EQ(shown(), c.before);
        leaving = true;
        const auto players = static_cast<uint32_t>(6 - c.leavers.size());
        ASSERT_TRUE(pictures.RunUntil([&] { return pictures.Play()->playerCount == players; }));
        // A second for a teammate to take the spot and the scores to come round again.
        for (int f = 0; f < 60; ++f) {
            pictures.Frame();
        }
        EXPECT_EQ(shown(), c.after);
    }
}

// A couple room of six: the camera follows the own couple's big heart (60 below it), not
// a dancer.
TEST(PlayRoomScreens, TheCameraFollowsTheOwnCouplesBigHeart) {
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
    });
    ASSERT_TRUE(pictures.Ready());
    ASSERT_TRUE(pictures.RunUntil([&] { return Started(pictures, 5); }));
    CStateGameplay* play = pictures.Play();
    int own = -1;
    for (int c = 0; c < 3; ++c) {
        for (uint8_t j : play->couples[c]) {
            own = j == play->ownDisplayIndex ? c : own;
        }
    }
    ASSERT_GE(own, 0);
    pictures.Frame();
    ASSERT_NE(play->hearts[own].big, nullptr);
    const D3DXVECTOR3 at = play->hearts[own].big->GetPosition();
    for (int c = 0; c < 3; ++c) {
        if (c != own && play->hearts[c].big != nullptr) {
            ASSERT_NE(play->hearts[c].big->GetPosition(), at) << "couple " << c;
        }
    }
    EXPECT_FLOAT_EQ(g_pCameraMgr->stageOffset.x, at.x);
    EXPECT_FLOAT_EQ(g_pCameraMgr->stageOffset.y, at.y - 60);
    EXPECT_FLOAT_EQ(g_pCameraMgr->stageOffset.z, at.z);
    EXPECT_EQ(g_pCameraMgr->followObject, nullptr) << "no dancer is followed";
}

// An item battle: an attack item on place 4 shows beside its row; when place 4's score
// takes it to the top row, the icon goes with it and its old row shows the empty picture.
TEST(PlayRoomScreens, AnItemIconFollowsItsDancerToItsNewRow) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) { room.mode = 5; });
    ASSERT_TRUE(pictures.Ready());
    std::vector<CMsg> pending;
    pictures.SetServe([&](uint32_t, const std::vector<CMsg>&) {
        std::vector<CMsg> out;
        out.swap(pending);
        return out;
    });
    ASSERT_TRUE(pictures.RunUntil([&] { return Started(pictures, 5); }));
    CStateGameplay* play = pictures.Play();
    const uint8_t d = play->seatToDancer[4];
    ASSERT_LT(d, 6);
    const auto frames = [](uint8_t row) {
        char name[16];
        std::snprintf(name, sizeof name, "item%d", row);
        auto* icon = dynamic_cast<Ctl2D::CCtlStatic*>(g_pZorUIMgr->FindControl(name));
        EXPECT_NE(icon, nullptr) << name;
        return icon != nullptr && icon->GetBackground() != nullptr
                   ? icon->GetBackground()->GetFrames()
                   : std::vector<uint32_t>{};
    };
    // Place 1 puts attack 3 on place 4.
    CMsg used;
    used.ID(4053) << uint8_t{1} << uint8_t{4} << uint8_t{3} << uint8_t{0};
    pending.push_back(used);
    ASSERT_TRUE(pictures.RunUntil([&] { return play->attackMark[d] == 3; }));
    const uint8_t before = play->resultRow[d];
    ASSERT_NE(before, 0) << "place 4 starts below the top row";
    const std::vector<uint32_t> marked = frames(before);
    const std::vector<uint32_t> empty = frames(0);
    ASSERT_NE(marked, empty);

    play::PlaceScore top;
    top.place = 4;
    top.score = 1000000;
    top.life = 900;
    pending.push_back(play::PlaceScoreMsg(top, false, 0));
    ASSERT_TRUE(pictures.RunUntil([&] { return play->resultRow[d] == 0; }));
    EXPECT_EQ(frames(0), marked) << "the icon on place 4's new row";
    EXPECT_EQ(frames(before), empty) << "its old row's dancer carries nothing";
}

// The drum room: a big hit (Enter) in the last measures starts the drum's effects; the
// song's end stops them before the result poses.
TEST(PlayRoomScreens, TheDrumsEndStopsItsEffects) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr& room) {
        room.subMode = 4;
        // The sample's drum chart and its header.
        std::ifstream file("headers/vktm0001d.newGn.hdr", std::ios::binary);
        NoteHeader header{};
        file.read(reinterpret_cast<char*>(&header), sizeof header);
        ASSERT_EQ(file.gcount(), static_cast<std::streamsize>(sizeof header));
        room.SetNoteHeader(0, &header);
    });
    ASSERT_TRUE(pictures.Ready());
    pictures.SetServe([](uint32_t, const std::vector<CMsg>&) { return std::vector<CMsg>{}; });
    const auto noteOf = [&]() -> CNewNote* {
        CStateGameplay* p = pictures.Play();
        return p != nullptr && p->noteController != nullptr ? p->noteController->GetNote()
                                                            : nullptr;
    };
    ASSERT_TRUE(pictures.RunUntil([&] {
        const CNewNote* note = noteOf();
        return note != nullptr && pictures.Play()->playPhase == 5 &&
               note->GetPosition() + 192 >= static_cast<float>(note->GetLastMeasure() * 192);
    }));
    CStateGameplay* play = pictures.Play();
    constexpr uint32_t kEnter = 28;
    test::PressCode(*g_pZorUIMgr, kEnter, 0);
    ASSERT_EQ(play->drumOn[play->ownDisplayIndex], 1) << "the big hit";
    ASSERT_EQ(play->playEffects[0].GetTemplate(), 91) << "the drum's effect";
    ASSERT_TRUE(pictures.RunUntil([&] { return noteOf()->GetState() == CNewNote::STATE_OVER; }));
    EXPECT_LT(play->playPhase, 6u) << "still before the result poses' end";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(play->playEffects[i].GetTemplate(), -1) << "stopped: " << i;
    }
}

// Before the start the song time shows the song's length: a couple room puts it first, the
// other rooms after the dashes of the time still to play.
TEST(PlayRoomScreens, TheSongTimeBeforeTheStartByRoom) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    struct Case {
        uint8_t mode;
        bool lengthFirst;
    };
    for (const Case c : {Case{0, false}, Case{2, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode});
        test::PlayPictures pictures([&c](CRoomMgr& room) {
            room.mode = c.mode;
            for (int p = 0; p < 6; ++p) {
                const auto team = static_cast<uint8_t>(1 + p / 2); // a man and a woman each
                room.placeBytesA[p] = team;
                room.places[p]->team = team;
            }
        });
        ASSERT_TRUE(pictures.Ready());
        ASSERT_TRUE(pictures.RunUntil([&] { return Started(pictures, 2); }));
        ASSERT_LT(pictures.Play()->playPhase, 5u);
        auto* time = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("musictime"));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->GetText(), c.lengthFirst ? "0 : 20    -- : --" : "-- : --    0 : 20");
    }
}

} // namespace
