// Places, players and avatars: seats, the place messages, marks, the screen's buttons by
// who sits where, the depth test and the previews.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "character/RoomChar.h"
#include "character/StageScene.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "state/room/StateMatchRoom_Stage.h"
#include "system/AnimPlayer.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/StateMgr.h"
#include "tests/data/WireBuilders.h"
#include "tests/state/RoomFixture.h"

namespace roomtest {
namespace {

// SetUp makes the local player known and stops there. The tests seat the players themselves and
// build the state afterwards, because it is made from the places, the own place and the room's
// settings as they stand then.
class RoomPlaces : public RoomWorld {
protected:
    void SetUp() override { SetLocal("own"); }
    bool Shown(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && c->IsShown();
    }
    // Says nothing about visibility: in a full room the play button is shown and disabled at once,
    // so tests that need both ask both.
    bool Enabled(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        return c != nullptr && !c->IsDisabled();
    }
    std::string LastLine() {
        auto* list = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl("AllChatList"));
        if (list == nullptr || list->GetItemCount() == 0) {
            return {};
        }
        return plat::GbkToUtf8(list->GetRow(list->GetItemCount() - 1)->text);
    }
};

// A 3004 as the server sends it.
Msg Entered(uint8_t place, const char* name, uint8_t sex, uint8_t pose, float x, float z) {
    // The order and width of the fields must stay as the room reads them, or the ones after a
    // changed one shift. x and z are the walk position, at height 0.
    Msg m(3004);
    m << uint8_t{0} << place << name << uint32_t{5} << uint32_t{0} << sex << uint8_t{0}
      << uint8_t{0} << uint8_t{0} << uint8_t{1} << uint8_t{0} << pose << uint8_t{2} << uint8_t{1};
    m.F(x).F(0).F(z);
    m << uint8_t{0} << "" << int16_t{-1} << uint32_t{2147483647};
    for (int i = 0; i < 4 + 11; ++i) {
        m << uint32_t{2147483647};
    }
    m << int32_t{-1};
    return m;
}

// The cases come in pairs: place 14 differs by the layout byte, 12 by sex, 6 by pose, 15 by layout
// and pose together. At 12 the seat goes from z 70 for sex 0 to -70 for sex 1; at 6 a guest with
// pose 0 stands at x -132 and one with pose 2 at -123.
TEST_F(RoomPlaces, SpectatorsSitBySexLayoutAndOutfit) {
    const struct {
        int place;
        uint8_t sex;
        uint8_t layout;
        uint8_t pose;
        float x, z;
    } cases[] = {
        {14, 1, 1, 255, 124, -158}, {14, 1, 0, 255, 98, -99},  {12, 0, 1, 255, 49, 70},
        {12, 1, 1, 255, 49, -70},   {6, 1, 0, 2, -123, 2},     {6, 1, 0, 0, -132, 31},
        {15, 0, 0, 4, 144, -111},   {15, 0, 1, 3, 141, -110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "place " << c.place << " sex " << int{c.sex}
                                        << " layout " << int{c.layout} << " pose " << int{c.pose});
        // The old state goes before the places are cleared, so none is alive while its players
        // vanish.
        state.reset();
        for (auto& p : room->places) {
            p = nullptr;
        }
        Seat(0, {"own"});
        Seat(c.place, {"guest", c.sex, 0, 0, 0, c.pose});
        room->roomStateByte = c.layout;
        Enter();
        CRoomChar* ch = state->roomChars[c.place];
        ASSERT_NE(ch, nullptr);
        EXPECT_FLOAT_EQ(ch->position.x, c.x);
        EXPECT_FLOAT_EQ(ch->position.z, c.z);
        // The name tag's anchor is 20 units nearer than the character: for z -158 it is at -178.
        EXPECT_FLOAT_EQ(ch->tagAnchor.z, c.z - 20);
    }
}

// Place 2 is among the players and place 9 among the spectators, which decides the chat line, to
// play or to watch, and where the newcomer stands. When ann leaves, her character, name tag and
// bubble go with her.
TEST_F(RoomPlaces, EnteringAndLeavingPlayersAreAnnouncedAndPlaced) {
    Seat(0, {"own"});
    Enter();
    Msg player = Entered(2, "ann", 0, 3, 10, 20);
    Deliver(player);
    ASSERT_NE(state->roomChars[2], nullptr);
    EXPECT_FLOAT_EQ(state->roomChars[2]->position.x, 10.0f) << "where the walk position says";
    EXPECT_FLOAT_EQ(state->roomChars[2]->position.y, 1.0f) << "raised by one";
    EXPECT_FLOAT_EQ(state->roomChars[2]->position.z, 20.0f);
    EXPECT_FLOAT_EQ(state->roomChars[2]->tagAnchor.x, 10.0f);
    EXPECT_FLOAT_EQ(state->roomChars[2]->tagAnchor.z, 0.0f) << "the tag's anchor 20 nearer";
    EXPECT_EQ(LastLine(), "ann 进入房间游戏");
    EXPECT_EQ(state->placeBubbles[2], state->femaleBubbles[2]);
    EXPECT_TRUE(state->femaleBubbles[2]->IsVisible()) << "the bound bubble shows its lines";
    EXPECT_FALSE(state->maleBubbles[2]->IsVisible());
    Msg spectator = Entered(9, "bob", 1, 255, 0, 0);
    Deliver(spectator);
    EXPECT_EQ(LastLine(), "bob 进入房间旁观");
    ASSERT_NE(state->roomChars[9], nullptr);
    // Bob's message says x 0, but a spectator is put at his seat.
    EXPECT_FLOAT_EQ(state->roomChars[9]->position.x, -51);
    Msg left(3007);
    left << uint8_t{2} << uint8_t{0} << uint8_t{0};
    Deliver(left);
    EXPECT_EQ(state->roomChars[2], nullptr);
    EXPECT_EQ(LastLine(), "ann 离开房间");
    EXPECT_FALSE(state->nameTagWindows[2]->IsShown());
    EXPECT_FALSE(state->femaleBubbles[2]->IsVisible());
}

TEST_F(RoomPlaces, RefusedKickShowsTheCardTextAndStillAppliesThePlaces) {
    Seat(0, {"own"});
    Seat(1, {"b"});
    Enter();
    // Set directly in the model, with no message to the state, so the closed mark shown below
    // comes from the refresh that the refused kick brings.
    room->placeStates[4] = CRoomMgr::kPlaceClosed;
    Msg m(3009);
    // 255 in the second byte means the kick was refused: the box tells why and place 1 keeps its
    // character.
    m << uint8_t{1} << uint8_t{255};
    Deliver(m);
    EXPECT_EQ(BoxText(), "该玩家装备防踢卡，无法踢出房间");
    EXPECT_TRUE(Shown("close4"));
    EXPECT_NE(state->roomChars[1], nullptr);
    Msg kick(3009);
    // With 3 instead of 255 the player is out, and his place gets no closed mark.
    kick << uint8_t{1} << uint8_t{3};
    Deliver(kick);
    EXPECT_EQ(state->roomChars[1], nullptr);
    EXPECT_FALSE(Shown("close1"));
}

TEST_F(RoomPlaces, LooksOfAnOutfitWearerChangeTheRecordNotTheAvatar) {
    Seat(0, {"own"});
    CPlayerInfo* rec = Seat(1, {"b", 1, 0, 0, 0, 2});
    Enter();
    CAvatar* avatar = state->roomChars[1]->GetAvatar();
    ASSERT_NE(avatar, nullptr);
    // Kept as a pointer: the same part after the message means the outfit was not taken apart and
    // built again.
    const CModelInstance* part = avatar->GetPart(1);
    Msg m(3024);
    // After the place comes 2, which ends up in skinTone, and later 55, which ends up as the item
    // of slot 14. Both go into the record although the avatar doesn't change.
    m << uint8_t{1} << uint8_t{2} << uint8_t{1} << uint32_t{7} << uint32_t{55};
    for (int i = 0; i < 11; ++i) {
        m << uint32_t{2147483647};
    }
    Deliver(m);
    EXPECT_EQ(rec->skinTone, 2);
    EXPECT_EQ(rec->functionItems[14].itemId, 55);
    EXPECT_EQ(state->roomChars[1]->GetAvatar(), avatar);
    EXPECT_EQ(avatar->GetPart(1), part) << "the outfit stays";
    Msg beyond(3024);
    beyond << uint8_t{16} << uint8_t{9};
    Deliver(beyond); // a place beyond the sixteen: nothing
    EXPECT_EQ(rec->skinTone, 2);
}

TEST_F(RoomPlaces, MarksFollowOwnerReadyPetAndDevice) {
    Seat(0, {"own", 1, 0, 1});
    // b differs from own in the value after his sex, 2 against 0, and shows lightla instead of
    // lightha. Then come ready, the device (0 the dance mat, 1 the keyboard), the pose and the
    // pet.
    Seat(1, {"b", 1, 2, 1, 0, 255, true});
    Seat(2, {"c", 1, 0, 0, 1});
    Enter();
    Frame();
    EXPECT_FALSE(Shown("charready0")) << "the owner's ready mark stays hidden";
    EXPECT_TRUE(Shown("master0"));
    EXPECT_TRUE(Shown("lightha0"));
    EXPECT_FALSE(Shown("lightla0"));
    EXPECT_TRUE(Shown("charready1"));
    EXPECT_TRUE(Shown("havepet1"));
    EXPECT_FALSE(Shown("lightha1"));
    EXPECT_TRUE(Shown("lightla1"));
    EXPECT_FALSE(Shown("charready2"));
    EXPECT_FALSE(Shown("charready3")) << "an empty place shows nothing";
    state->RefreshControls();
    EXPECT_TRUE(Shown("paduser1")) << "dance mat";
    EXPECT_FALSE(Shown("paduser2")) << "keyboard";
}

// One situation and what the screen must show in it. The fields from own to server are put into
// the room before Enter; the flags after them are expected results. ready_, arrows and teams stand
// for two conditions each, and the flag is true when both hold.
struct ControlsCase {
    const char* name;
    uint8_t own;
    uint8_t ready;
    uint8_t subMode;
    uint8_t speedSync;
    uint16_t server;
    bool start, ready_, arrows, songselect, help, teams, look, play;
};

// Four cases change one thing from a plain one, and one flag follows: subMode 3 takes the owner's
// song arrows, ready takes a player's help, speedSync takes his arrows and server 5 his team
// buttons. The spectator has help and the play button and nothing else of these.
TEST_F(RoomPlaces, ButtonsByWhoSitsWhere) {
    const ControlsCase cases[] = {
        {"owner", 0, 0, 0, 0, 0, true, false, true, true, true, true, true, false},
        {"owner MoveUp", 0, 0, 3, 0, 0, true, false, false, true, true, true, true, false},
        {"player", 1, 0, 0, 0, 0, false, true, true, false, true, true, true, false},
        {"ready player", 1, 1, 0, 0, 0, false, true, true, false, false, true, true, false},
        {"player, speed synced", 1, 0, 0, 1, 0, false, true, false, false, true, true, true, false},
        {"spectator", 7, 0, 0, 0, 0, false, false, false, false, true, false, false, true},
        {"player, match server", 1, 0, 0, 0, 5, false, true, true, false, true, false, true, false},
    };
    for (const ControlsCase& c : cases) {
        SCOPED_TRACE(c.name);
        state.reset();
        for (auto& p : room->places) {
            p = nullptr;
        }
        Seat(0, {c.own == 0 ? "own" : "boss"});
        Seat(c.own, {"own", 1, 0, c.ready});
        room->ownPlace = c.own;
        room->subMode = c.subMode;
        room->speedSync = c.speedSync;
        room->currentServer = c.server;
        Enter();
        EXPECT_EQ(Shown("start"), c.start);
        EXPECT_EQ(Shown("ready") && Enabled("ready"), c.ready_);
        EXPECT_EQ(Enabled("songpre") && Enabled("songnext"), c.arrows);
        EXPECT_EQ(Enabled("songselect"), c.songselect);
        EXPECT_EQ(Enabled("help"), c.help);
        EXPECT_EQ(Enabled("teamA") && Enabled("teamFreedom"), c.teams);
        EXPECT_EQ(Shown("look"), c.look);
        EXPECT_EQ(Shown("play"), c.play);
    }
}

// The button is there because he is a spectator, and disabled because places 0 to 5 are taken, so
// he has nowhere to move.
TEST_F(RoomPlaces, ASpectatorCannotPlayWhileSixPlayersSit) {
    for (int p = 0; p < 6; ++p) {
        std::string name(1, 'p'); // appended in place: g++ 12 at -O3 wrongly warns otherwise
        name += std::to_string(p);
        Seat(p, {name.c_str()});
    }
    Seat(8, {"own"});
    room->ownPlace = 8;
    Enter();
    EXPECT_TRUE(Shown("play"));
    EXPECT_FALSE(Enabled("play"));
}

TEST_F(RoomPlaces, CharactersNearerThan35UnitsToTheEyeAreNotDrawn) {
    Seat(0, {"own"});
    Seat(1, {"b"});
    Enter();
    // With the eye at z -240 the two cases are z -205.1 and -205: at 34.9 units the character is
    // hidden, at exactly 35 he is drawn.
    const float eyeZ = -240;
    for (const auto& [z, drawn] : {std::pair{eyeZ + 34.9f, false}, std::pair{eyeZ + 35, true}}) {
        state->roomChars[1]->position = D3DXVECTOR3(0, 0, z);
        state->UpdateCharacters();
        EXPECT_EQ(state->roomChars[1]->GetAvatar()->IsDrawn(), drawn) << z;
        EXPECT_EQ(g_pZorUIMgr->GetLayer(1)->IsVisible(), drawn) << z;
    }
}

// familyId picks the emblem frame by index: 2 gives emblemFrames[2], while -1 and 500 lie outside
// the list and give the last frame. The bubbles of both sexes keep the same limits in each of the
// six places.
TEST_F(RoomPlaces, EmblemsAndBubbles) {
    CPlayerInfo* a = Seat(0, {"own"});
    a->familyPost = 1;
    a->familyId = -1;
    CPlayerInfo* b = Seat(1, {"b"});
    b->familyPost = 1;
    b->familyId = 2;
    CPlayerInfo* c = Seat(2, {"c"});
    c->familyPost = 1;
    c->familyId = 500;
    Enter();
    ASSERT_GT(state->emblemFrames.size(), 2u);
    auto shown = [&](int p) {
        return state->emblemPictures[p]->GetBackground()->GetFrames();
    };
    EXPECT_EQ(shown(0), std::vector<uint32_t>{state->emblemFrames.back()});
    EXPECT_EQ(shown(1), std::vector<uint32_t>{state->emblemFrames[2]});
    EXPECT_EQ(shown(2), std::vector<uint32_t>{state->emblemFrames.back()}) << "beyond: last";
    for (int p = 0; p < 6; ++p) {
        for (Ctl2D::CCtlChatBubble* bubble : {state->maleBubbles[p], state->femaleBubbles[p]}) {
            ASSERT_NE(bubble, nullptr);
            EXPECT_EQ(bubble->GetChainLimit(), 4);
            ASSERT_NE(bubble->GetEdit(), nullptr);
            EXPECT_EQ(bubble->GetEdit()->GetLimitText(), 50);
        }
    }
}

// The frame step runs outside the frame's scene, where the device draws nothing: the
// previews open a scene of their own and end it (the golden image shows what they draw).
TEST_F(RoomPlaces, PreviewsAreDrawnInASceneOfTheirOwn) {
    Seat(0, {"own"});
    Seat(3, {"b"});
    Enter();
    const gfx::DeviceRecord* rec = gfx::RecordOf(render->GetDevice());
    ASSERT_NE(rec, nullptr);
    // The device's record counts scenes. One more after the frame means the two previews share a
    // single scene.
    const uint32_t before = rec->frame.scenes;
    Frame();
    EXPECT_EQ(rec->frame.scenes, before + 1);
    IDirect3DDevice9* device = render->GetDevice();
    // Direct3D 9 refuses BeginScene while a scene is open, so success here shows that the frame
    // closed its own.
    EXPECT_EQ(device->BeginScene(), D3D_OK) << "the previews' scene is ended";
    device->EndScene();
    // Inside an open scene they draw in it.
    const uint32_t open = rec->frame.scenes;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    Frame();
    // This succeeds if the frame left the outer scene open. The one scene counted below is that
    // outer one, so the previews began none.
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(rec->frame.scenes, open + 1);
}

// The previews draw each player as he stands: in a frame of the main loop (the state's
// step, then the scene's update) his motion moves on by the frame's time once.
TEST_F(RoomPlaces, APreviewDrawsThePlayerWithoutSteppingHisMotion) {
    CMotionLibrary motions;
    // Loaded before Enter so that the avatars have a motion to step; the two players differ in
    // sex.
    motions.Load();
    Seat(0, {"own"});
    Seat(3, {"b", 0});
    Enter();
    Frame();
    queue->UpdateTransforms();
    for (int place : {0, 3}) {
        SCOPED_TRACE(place);
        CAnimPlayer* player = state->roomChars[place]->GetAvatar()->GetAnimPlayer();
        ASSERT_NE(player->GetMotion(), nullptr);
        const float before = player->GetTime();
        Frame(20);
        queue->UpdateTransforms();
        // 20 ms at the player's speed. Had the preview stepped the motion too, the difference
        // would be larger, 40 at speed 1 instead of 20.
        EXPECT_FLOAT_EQ(player->GetTime() - before, 20 * player->GetSpeed());
    }
}

TEST_F(RoomPlaces, PreviewsAreFetchedAgainAfterALostDevice) {
    Seat(0, {"own"});
    Seat(3, {"b"});
    Enter();
    Frame();
    EXPECT_EQ(state->previewsDirty, 0);
    EXPECT_NE(state->previewSurfaces[0], nullptr);
    // Views are numbered from 1 and places from 0, so the players at 0 and 3 fill AvatarView1 and
    // AvatarView4.
    EXPECT_TRUE(Shown("AvatarView1"));
    EXPECT_TRUE(Shown("AvatarView4"));
    EXPECT_FALSE(Shown("AvatarView2"));
    IDirect3DSurface9* target = nullptr;
    render->GetRenderTarget(0, &target);
    EXPECT_EQ(target, state->savedBackBuffer) << "the device's own target is back";
    if (target != nullptr) {
        target->Release();
    }
    // Recovery takes two frames: the first clears the flag, drops the preview surfaces and marks
    // them dirty, the second fetches them again.
    render->SetResetFailed(true);
    Frame();
    EXPECT_FALSE(render->IsResetFailed());
    EXPECT_EQ(state->previewsDirty, 1);
    EXPECT_EQ(state->previewSurfaces[0], nullptr);
    Frame();
    EXPECT_EQ(state->previewsDirty, 0);
    EXPECT_NE(state->previewSurfaces[0], nullptr);
}

} // namespace
} // namespace roomtest

namespace roomtest {
namespace {

TEST_F(RoomPlaces, TheRoomSceneComesFromTheSampleWithItsFloorAndObjects) {
    Seat(0, {"own"});
    Enter();
    ASSERT_NE(state->roomScene, nullptr);
    EXPECT_EQ(state->roomScene->sceneType, CStageScene::kRoom);
    EXPECT_NE(state->roomScene->sceneMesh, nullptr);
    EXPECT_GT(state->roomScene->walkMask.GetBitCount(), 0u);
    EXPECT_EQ(state->roomScene->GetObjectCount(), 14u);
}

// In a frame with no dialog open nothing refreshes the places: a sticker runs through its
// frames and a pet's mood shows, in each kind of room.
TEST_F(RoomPlaces, StickersAnimateAndPetMoodsShowInFramesWithoutADialog) {
    // The table entry is put in before the states are built; bob's item 202001 finds it by that
    // number, and displayModelName names the picture that his label animates.
    DressEntry sticker;
    sticker.displayModelName = "BannerBack1.an"; // two frames
    GetDressTable().Put(202001, sticker);
    SetCurrentArc("Datas\\UI.bin");
    pictures->PreloadCommon(); // the item pictures and the pets' faces, as at start
    const struct {
        const char* kind;
        uint8_t server;
        std::function<CStateRoom*()> make;
    } kinds[] = {
        {"room", 0, [] { return new CStateRoom; }},
        {"match room", 5, [] { return new CStateMatchRoom; }},
        {"stage room", 6, [] { return new CStateMatchRoom_Stage; }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        room->currentServer = k.server;
        Seat(0, {"own"});
        CPlayerInfo* bob = Seat(1, {"bob", 1, 0, 0, 0, 255, true});
        bob->functionItems[14].itemId = 202001;
        // Enter isn't used, since the kinds differ in class: the test creates the state and runs
        // PreLoad and Initialize itself.
        state.reset(k.make());
        state->PreLoad();
        state->Initialize();
        Frame();
        CRoomChar* ch = state->roomChars[1];
        ASSERT_NE(ch, nullptr);
        ASSERT_NE(ch->GetPetAvatar(), nullptr);
        auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("AvatarDatoutie2"));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->GetBackground(), nullptr);
        EXPECT_TRUE(label->IsShown());
        EXPECT_EQ(label->GetBackground()->GetFrames().size(), 2u);
        Msg mood(3033);
        mood << uint8_t{1} << int16_t{10} << int16_t{50}; // a sad pet
        Deliver(mood);
        // 60 frames of 50 ms make 3 seconds. The sticker must be seen on both of its frames, and
        // the mood in at least one frame on either of the two board pictures, since it needn't
        // show all the time.
        std::set<std::size_t> stickerFrames;
        bool moodShown = false;
        for (int i = 0; i < 60; ++i) {
            Frame(50);
            stickerFrames.insert(label->GetBackground()->GetCurrent());
            moodShown = moodShown || ch->GetBoardPicture(0) != 0 || ch->GetBoardPicture(1) != 0;
        }
        EXPECT_EQ(stickerFrames.size(), 2u) << "the sticker animates";
        EXPECT_TRUE(moodShown) << "the pet's mood shows";
        state->Leave();
        state.reset();
    }
    // The table isn't this test's own, so the sticker has to be taken out again for the tests that
    // run after it.
    GetDressTable().Clear();
}

} // namespace
} // namespace roomtest

namespace roomtest {
namespace {

// A player as the room list and an entry carry him: standing at (x, 0, z) with a pet.
wire::RoomPlayer StandingWithPet(const char* name, float x, float z, int32_t pet) {
    wire::RoomPlayer p;
    p.name = name;
    p.flagB = 1; // stopped where he stands
    // The value slots take the bits of the float as they are; an assignment to an integer slot
    // would convert the number instead. Slot 1, between x and z, keeps its default.
    std::memcpy(&p.values[0], &x, sizeof x);
    std::memcpy(&p.values[2], &z, sizeof z);
    p.pet = pet;
    p.petEntry.uid = pet;
    return p;
}

// Every player's pet, as drawn, stands where AttachPet puts a pet: 20 units behind its owner
// (z - 20) on the floor, on the owner's spot where no floor is there; and each owner where
// the server put him (raised by one).
void ExpectPetsBesideOwners(const CStateRoom& s,
                            const std::vector<std::pair<int, D3DXVECTOR3>>& at) {
    for (const auto& [p, where] : at) {
        SCOPED_TRACE(testing::Message() << "place " << p);
        const CRoomChar* ch = s.roomChars[p];
        ASSERT_NE(ch, nullptr);
        EXPECT_FLOAT_EQ(ch->position.x, where.x);
        EXPECT_FLOAT_EQ(ch->position.y, where.y + 1);
        EXPECT_FLOAT_EQ(ch->position.z, where.z);
        ASSERT_NE(ch->GetPetAvatar(), nullptr);
        const D3DXVECTOR3 behind(ch->position.x, ch->position.y, ch->position.z - 20);
        // The floor test decides which: an owner at z 40 has his pet at 20, while for one at z 10
        // it would be at -10, off the floor, and so it stands on his own spot.
        const D3DXVECTOR3 expected = ch->IsWalkable(behind) ? behind : ch->position;
        const D3DXVECTOR3& pet = ch->GetPetAvatar()->GetLocalPosition();
        EXPECT_FLOAT_EQ(pet.x, expected.x);
        EXPECT_FLOAT_EQ(pet.y, expected.y);
        EXPECT_FLOAT_EQ(pet.z, expected.z);
    }
}

// Pets come with their owners when the room is built, when a player enters, and when one
// changes places: each stands beside its owner, none on the room's origin. The floor runs
// 0 to 45 deep: most owners stand with floor behind them, a few on its front edge.
TEST_F(RoomPlaces, EveryPetStandsBesideItsOwner) {
    struct Player {
        int place;
        const char* name;
        float x, z; // where he stands, for a move where he goes
    };
    struct Step {
        uint16_t id; // 3004 (place enters), 3007 (place leaves) or 3022 (place moves to)
        Player player;
        int to = -1;
    };
    // The steps build on one another. In the room of six, e leaves place 5, a moves from 0 to 5
    // and the newcomer takes the freed place 0, so their order matters. In the room of two the
    // guest moves from 4 to 0, which was empty from the start.
    const struct {
        const char* room;
        int own;
        std::vector<Player> players;
        std::vector<Step> steps;
    } rooms[] = {
        {"two",
         1,
         {{1, "own", -30, 30}, {4, "guest", 48, 40}},
         {{3004, {2, "newcomer", -60, 25}}, {3022, {4, "guest", 10, 35}, 0}}},
        {"six",
         2,
         {{0, "a", -75, 40},
          {1, "b", -45, 30},
          {2, "own", -15, 42},
          {3, "c", 15, 10},
          {4, "d", 45, 38},
          {5, "e", 75, 32}},
         {{3007, {5, "e", 75, 32}}, {3022, {0, "a", 70, 26}, 5}, {3004, {0, "newcomer", -70, 44}}}},
    };
    CPlayerInfo* me = users->GetLocalPlayer();
    // 88 is the same number the room list below gives for the own place, so his pet record and his
    // seat name one pet.
    me->pets[0]->petUid = 88;
    me->pets[0]->carried = 1;
    me->pets[0]->petKind = me->pets[0]->petValue = 1000003;
    for (const auto& r : rooms) {
        SCOPED_TRACE(testing::Message() << "a room of " << r.room);
        wire::Header header;
        header.ownPlace = static_cast<uint8_t>(r.own);
        std::vector<std::pair<uint8_t, wire::RoomPlayer>> seated;
        std::vector<std::pair<int, D3DXVECTOR3>> at;
        for (const Player& p : r.players) {
            seated.emplace_back(
                p.place, StandingWithPet(p.name, p.x, p.z, p.place == r.own ? 88 : 70 + p.place));
            at.emplace_back(p.place, D3DXVECTOR3(p.x, 0, p.z));
        }
        CMsg list = wire::RoomList(3003, header, wire::Places(seated)).msg;
        ASSERT_TRUE(CStateMgr::RouteToModels(list));
        Enter();
        Frame();
        ExpectPetsBesideOwners(*state, at);
        for (const Step& step : r.steps) {
            SCOPED_TRACE(testing::Message() << step.id << " for place " << step.player.place);
            const auto p = static_cast<uint8_t>(step.player.place);
            // Looked up before the step. On a 3004 the place is free, so this is the end iterator
            // and isn't used; the emplace_back there could invalidate it anyway. 3007 and 3022
            // need an entry for the place, which the order of the steps provides.
            const auto was =
                std::find_if(at.begin(), at.end(), [&](const auto& a) { return a.first == p; });
            if (step.id == 3004) {
                // 60 + p keeps the newcomer's pet number apart from the 70 + place of the first
                // players: at place 0 he gets 60 while a's pet, now at place 5, is still 70.
                Deliver(wire::PlayerIn3004(
                            0, p,
                            StandingWithPet(step.player.name, step.player.x, step.player.z, 60 + p))
                            .msg);
                at.emplace_back(p, D3DXVECTOR3(step.player.x, 0, step.player.z));
            } else if (step.id == 3007) {
                Deliver(wire::PlaceBytes(3007, p, {0, 0}).msg);
                at.erase(was);
            } else {
                // From, to, owner place, layout byte, then the mover's walk at the new place.
                Msg moved(3022);
                moved << p << static_cast<uint8_t>(step.to) << uint8_t{0} << uint8_t{0}
                      << uint8_t{1} << uint8_t{1};
                moved.F(step.player.x).F(0).F(step.player.z);
                Deliver(moved);
                *was = {step.to, D3DXVECTOR3(step.player.x, 0, step.player.z)};
            }
            Frame();
            // Checks everyone in the list, not just the player of this step, so a pet put wrong by
            // another player's move shows too.
            ExpectPetsBesideOwners(*state, at);
        }
        state->Leave();
        state.reset();
    }
}

} // namespace
} // namespace roomtest
