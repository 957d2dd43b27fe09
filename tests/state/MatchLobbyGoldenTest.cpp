// The match lobby of a stage-match server as the player sees it on the sample pack, against
// tests/golden/match-lobby.png: the clock, the mode picture, the user lists with offline
// grey rows, the NPC notice line; the own panel has no avatar preview.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/Control.h"
#include "data/ChatMgr.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "state/lobby/StateMatchLobby.h"
#include "system/ClientConfig.h"
#include "system/Kernel.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "tests/state/LobbyGoldenParts.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Golden.h"
#include "tests/support/SampleClient.h"
#include "tests/support/TempDir.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobby.h"
#include "tools/loopback/WorldLobbyUsers.h"

namespace {

// Calls the lobby's loading, message and step functions itself, with the room data filled in
// first, and compares one drawn frame with the stored picture. The order matters: the own player
// and the user list come before the friend list, the leave and the chat that refer to them, and
// both clocks are set before the step that uses them. On a machine with no display the test is
// skipped, not failed.
TEST(MatchLobbyGolden, TheStageMatchHallWithItsClockListsAndNotice) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    test::SampleClient scene(true);
    ASSERT_TRUE(scene.OpenGl()) << "expected the OpenGL device";
    const lobbygolden::DressTables dress;
    ASSERT_TRUE(dress.loaded);
    auto models = std::make_unique<lobbygolden::LobbyModels>();
    // Server type 6 is the stage server, the one whose lobby adds the NPC line; both values must
    // be in place before the lobby loads.
    models->room.currentServer = 6;
    models->room.matchPicture = 1;
    scene.pictures->LoadPics("lobbysel\\");
    auto lobby = std::make_unique<CStateMatchLobby>();
    lobby->PreLoad();
    lobby->Load2DInterface();
    lobby->Initialize();

    world::OwnPlayer own;
    own.name = "Mira";
    own.level = 3;
    own.experience = 900;
    own.wins = 12;
    own.losses = 5;
    lobbygolden::Route(*lobby, world::OwnInfo(own));
    lobbygolden::Route(*lobby, world::Bag({}));
    std::vector<world::User> users;
    world::User me;
    me.name = "Mira";
    me.level = 3;
    users.push_back(me);
    for (const char* name : {"Kai", "Nox", "Quill"}) {
        world::User u;
        u.name = name;
        u.level = 20;
        u.sex = name[0] == 'N' ? 0 : 1;
        // The first letter picks the variation: Kai is listed and in room 7, Nox is listed with
        // sex 0, Quill is not listed.
        u.listed = name[0] == 'Q' ? 0 : 1;
        u.room = name[0] == 'K' ? 7 : -1;
        users.push_back(u);
    }
    lobbygolden::Route(*lobby, world::UserList(users));
    // Kai stays in the channel, Nox leaves it on the next line and the third name is in no user
    // list, so present and absent friends are drawn together.
    lobbygolden::Route(*lobby, world::NameList(2032, {"Kai", "Nox", plat::Utf8ToGbk("星月")}));
    lobbygolden::Route(*lobby, world::ChannelLeave("Nox"));
    // The handler takes the control as a plain number, so the pointer is first cast to the
    // interface: with several base classes the address can differ.
    lobby->Dialogs().OnUserTabClick(1, reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(
                                 g_pZorUIMgr->FindControl("FriendButton"))),
                          0);
    lobbygolden::Route(*lobby, world::ChannelChat("Kai", plat::Utf8ToGbk("加油")));
    auto* timer = dynamic_cast<test::FakeNormalTimer*>(scene.kernel->GetNormalTimer());
    ASSERT_NE(timer, nullptr);
    timer->now = 100000;
    // The message carries an end time, not a duration: 195000 against a clock of 100000 leaves 95
    // seconds, drawn as 1:35.
    lobbygolden::Route(*lobby, world::MatchTime(100000 + 95000));
    lobby->UpdateMatchClock();
    scene.clock->time = 60000; // the frame clock of a client that has run a while
    lobby->MainStep();         // the first step: the NPC notice
    test::ExpectGolden("match-lobby", lobbygolden::Draw(scene), test::GoldenMode::Exact);

    // Taken down in reverse order: the lobby goes while its models still exist.
    lobby->Leave();
    lobby.reset();
    models.reset();
}

} // namespace
