// The lobby as the player sees it on the sample pack, fed the loopback world's messages,
// against tests/golden/lobby.png (the waiting view, the friend list, chat in every colour
// with expressions, the own panel with the player's figure) and
// tests/golden/lobby-all-rooms.png (page two of all rooms with a row selected, the friend
// chat).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlScrollBar.h"
#include "data/ChatMgr.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "state/lobby/StateLobby.h"
#include "system/ClientConfig.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "tests/state/LobbyGoldenParts.h"
#include "tests/support/Golden.h"
#include "tests/support/PreviewPixels.h"
#include "tests/support/SampleClient.h"
#include "tests/support/TempDir.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobby.h"

namespace {

using lobbygolden::Draw;
using lobbygolden::LobbyModels;
using lobbygolden::Route;

world::LobbyRoom GoldenRoom(uint32_t number, uint8_t status, uint8_t badge, const char* name) {
    world::LobbyRoom r;
    r.number = number;
    r.status = status;
    r.badge = badge;
    r.priority = number;
    r.name = plat::Utf8ToGbk(name);
    r.mode = static_cast<uint8_t>(number % 7);
    r.subMode = static_cast<uint8_t>(number % 3);
    r.device = static_cast<uint8_t>(number % 2);
    r.password = static_cast<uint8_t>(number % 4 == 0);
    r.players = static_cast<uint8_t>(1 + number % 6);
    r.males = static_cast<uint8_t>(r.players / 2);
    r.songLevel = static_cast<uint8_t>(number % 3);
    return r;
}

uintptr_t Address(const char* name) {
    return reinterpret_cast<uintptr_t>(
        static_cast<Ctl2D::IControl*>(g_pZorUIMgr->FindControl(name)));
}

// The own preview shows the player's figure, head included.
void ExpectOwnFigure(test::SampleClient& scene) {
    auto* show = dynamic_cast<Ctl2D::CCtlAvtShow*>(g_pZorUIMgr->FindControl("AvatarShow"));
    ASSERT_NE(show, nullptr);
    const std::vector<test::PreviewPixels> drawn =
        test::DrawnByPreviews({show}, [&scene] { return Draw(scene); });
    EXPECT_TRUE(test::DrawsFigureFromHead(*show, drawn.front()));
}

TEST(LobbyGolden, TheWaitingViewAndThenPageTwoOfAllRooms) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    test::ScopedTempDir dir;
    test::SampleClient scene(true);
    ASSERT_TRUE(scene.OpenGl()) << "expected the OpenGL device";
    const lobbygolden::DressTables dress;
    ASSERT_TRUE(dress.loaded);
    auto models = std::make_unique<LobbyModels>();
    scene.pictures->LoadPics("expressions\\");
    auto lobby = std::make_unique<CStateLobby>();
    lobby->PreLoad();
    lobby->Load2DInterface();
    lobby->Initialize();

    world::OwnPlayer own;
    own.name = "Mira";
    own.level = 3;
    own.experience = 900;
    own.wins = 12;
    own.draws = 3;
    own.losses = 5;
    own.rank = 1888;
    own.mCoins = 350;
    own.gCoins = 12800;
    // A player who bought no clothes: the server sends the basic ones (bag slot -2).
    for (int slot : {1, 2, 3, 5}) {
        own.equipSlots[slot] = -2;
    }
    Route(*lobby, world::OwnInfo(own));
    Route(*lobby, world::Bag({}));
    std::vector<world::LobbyRoom> rooms;
    const char* names[] = {"周五练习", "Speed Run", "钻石大厅", "Ring Room", "大师", "Locked",
                           "满员", "道具战", "宠物派对", "ShowTime", "镜像", "倾斜"};
    for (uint32_t n = 0; n < 12; ++n) {
        rooms.push_back(GoldenRoom(n + 1, n % 4 == 3 ? 2 : 1,
                                   static_cast<uint8_t>(n % 5 == 0 ? 2 : (n % 5 == 1 ? 1 : 0)),
                                   names[n]));
    }
    Route(*lobby, world::LobbyRooms(rooms, true));
    for (const char* name : {"Kai", "Nox"}) {
        CPlayerInfo rec;
        std::snprintf(rec.name, sizeof rec.name, "%s", name);
        rec.inChannel = 1;
        rec.level = 20;
        rec.sex = name[0] == 'K' ? 1 : 0;
        rec.roomNumber = name[0] == 'K' ? 7 : -1;
        g_pUserMgr->AddUser(&rec, false, true);
    }
    Route(*lobby, world::NameList(2032, {"Kai", "Nox", plat::Utf8ToGbk("星月")}));
    lobby->Dialogs().OnUserTabClick(1, Address("FriendButton"), 0);

    std::string smile;
    CChatMgr::GetExpressionCommand(0, smile);
    Route(*lobby, world::ChannelChat("Kai", plat::Utf8ToGbk("大家好 hello ") + smile));
    Route(*lobby, world::WhisperReply(0, "Mira", plat::Utf8ToGbk("好友们好"), 1));
    Route(*lobby, world::WhisperReply(0, "Nox", "psst", 0));
    Route(*lobby, world::WhisperPush("Nox", plat::Utf8ToGbk("收到 ") + smile));
    for (uint32_t item : {100070u, 100071u, 100072u, 100069u}) {
        Route(*lobby, world::SpeakerLine(item == 100071u, 0, "Kai", item, plat::Utf8ToGbk("喇叭")));
    }
    Route(*lobby, world::FamilyChat("", "Kai", plat::Utf8ToGbk("家族聚会")));
    // The own figure is 3-D: compared as drawn pictures are, edges within a pixel.
    test::ExpectGolden("lobby", Draw(scene));
    ExpectOwnFigure(scene);

    lobby->OnShowAllRoomClick(1, 0, 0);
    scene.ui->Update(); // the bar reports the view's first page
    // The player drags the bar to the second page.
    dynamic_cast<Ctl2D::CCtlScrollBar*>(g_pZorUIMgr->FindControl("roomscroll"))->SetPos(6);
    lobby->OnRoomRowClick(1, Address("roomchk1"), 0);
    lobby->Chat().OnChatModeClick(1, Address("chatmode_friend"), 0);
    test::ExpectGolden("lobby-all-rooms", Draw(scene));

    lobby->Leave();
    lobby.reset();
    models.reset();
}

} // namespace
