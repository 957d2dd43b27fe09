// The server and channel selection against the loopback server: the requests it makes,
// the pages, load bars and busy markers it shows, entering a channel and the ways out.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "2DControl/CtlProgressBar.h"
#include "character/StageScene.h"
#include "data/RoomMgr.h"
#include "platform/text/Gbk.h"
#include "state/dialog/NewPlayerDlg.h"
#include "state/lobby/StateLobbySel.h"
#include "state/play/TeachingDlg.h"
#include "system/InputMgrDInput.h"
#include "tests/state/EntryClient.h"

namespace {

using entrytest::EntryClient;
using ConnId = CLoopbackServer::ConnId;

// One channel as a test describes it to ChannelList. The load test uses the extremes on purpose: a
// capacity of 0 and user counts that need all 32 bits.
struct Channel {
    uint16_t server;
    uint16_t index;
    uint32_t capacity;
    uint32_t users;
};

// Builds a 1003: the number of channels, the flag, then one record for each channel, with a name
// made from its index such as "ch2" and two zero values at the end. The tests send flag 1 with a
// part that has more to follow and 0 with the last part.
CMsg ChannelList(const std::vector<Channel>& channels, uint8_t flag) {
    CMsg msg;
    msg.ID(1003) << static_cast<uint32_t>(channels.size()) << flag;
    for (const Channel& c : channels) {
        msg << c.server << c.index << ("ch" + std::to_string(c.index)) << c.capacity << c.users
            << uint32_t{0} << uint32_t{0};
    }
    return msg;
}

// Fixture that reaches the selection through a real login against the loopback server. A test
// calls EnterSelection first, then WaitOpened before it clicks servers or channels, because input
// is not taken until the list is complete.
class SelectionState : public EntryClient {
protected:
    // Null while the current state is of another type, so it is for use only while state 2 is
    // current.
    CStateLobbySel* Sel() const {
        return dynamic_cast<CStateLobbySel*>(g_pStateMgr->GetCurrentState());
    }
    // Logs in (with or without a character) and waits for the selection to run, with
    // the server answering the names and, when given, the channel list.
    void EnterSelection(const std::vector<Channel>& channels, uint8_t created = 1,
                        bool answerList = true, uint8_t stageVariant = 0) {
        // The remembered server and channel live outside the state object, so without this the
        // choice of an earlier test would be checked here.
        CStateLobbySel::ResetRemembered();
        // The answers are in place before OK is clicked, since the later requests follow the login
        // without another step of the test. With created 0 the account has no character yet.
        server.SetReply(1000, [created](ConnId, CMsg&) {
            CMsg reply;
            reply.ID(1001) << int32_t{0} << uint16_t{6} << uint16_t{0} << uint8_t{0} << created
                           << "Mira" << uint8_t{1};
            return std::vector<CMsg>{reply};
        });
        server.SetReply(2066, [stageVariant](ConnId, CMsg&) {
            CMsg scene;
            scene.ID(2067) << stageVariant;
            return std::vector<CMsg>{scene};
        });
        server.SetReply(1018, [](ConnId, CMsg&) {
            CMsg names;
            names.ID(1019);
            // Fifty names, "S0" to "S49", where the number is the server's index; the room
            // manager's serverName is later compared with "S0".
            for (int i = 0; i < 50; ++i) {
                // Appended in place: "S" + to_string(i) trips a false g++ 12 warning at -O3.
                std::string name = "S";
                name += std::to_string(i);
                names << name;
            }
            return std::vector<CMsg>{names};
        });
        // Otherwise no answer to 1002 is set here, and the test pushes the 1003 itself, in parts
        // or at a moment it chooses.
        if (answerList) {
            server.SetReply(1002, [channels](ConnId, CMsg&) {
                return std::vector<CMsg>{ChannelList(channels, 0)};
            });
        }
        // A failed ASSERT in this helper returns only from the helper. The test goes on, and its
        // own next check has to stop it.
        ASSERT_TRUE(RunningState(1));
        TypeLogin("dancer1", "step1234");
        Click("OK");
        ASSERT_TRUE(RunningState(2));
    }
    // Until the opening transition has ended and the list is shown.
    void WaitOpened() {
        // Waits for both, as the transition and the arrival of the list are separate things: the
        // selection stays disabled until the last part has come.
        ASSERT_TRUE(FrameUntil([this] { return Sel()->IsOpeningEnded() && Sel()->IsSelectionEnabled(); }));
        Frames(2);
    }
    // Counts over all that Received returns, the login's messages included. Tests therefore
    // compare with an earlier count or allow for the login's own 2066.
    int Count(uint16_t id) const {
        const std::vector<uint16_t> ids = Received();
        return static_cast<int>(std::count(ids.begin(), ids.end(), id));
    }
    // format must take exactly one int. The name has room for 31 characters, and snprintf would
    // cut a longer one, which would then name another control or none.
    static Ctl2D::CCtl3StateButton* Button(const char* format, int i) {
        char name[32];
        std::snprintf(name, sizeof name, format, i);
        return Find<Ctl2D::CCtl3StateButton>(name);
    }
    void ClickIndexed(const char* format, int i) {
        char name[32];
        std::snprintf(name, sizeof name, format, i);
        Click(name);
    }
};

TEST_F(SelectionState, AsksInOrderAndWaitsBehindTheBoxForTheLastPartOfTheList) {
    EnterSelection({}, 1, false); // the parts of the list are pushed by hand
    ASSERT_TRUE(ServerGot(2041));
    const std::vector<uint16_t> ids = Received();
    // The login's messages come before 1018, so the order is checked from there on.
    const auto at = std::find(ids.begin(), ids.end(), 1018);
    ASSERT_NE(at, ids.end());
    // Keeps at + 3 below within the list.
    ASSERT_GE(ids.end() - at, 3);
    EXPECT_EQ((std::vector<uint16_t>(at, at + 3)), (std::vector<uint16_t>{1018, 1002, 2041}));
    const ConnId conn = server.Clients().front();
    // The first part, with flag 1. Forty frames later the box must still stand, the selection must
    // still be closed and no second 2066 may have gone out.
    server.Push(conn, ChannelList({{0, 0, 100, 5}}, 1));
    Frames(40);
    EXPECT_EQ(BoxText(), plat::Gbk("与服务器连接中……"));
    EXPECT_FALSE(Sel()->IsSelectionEnabled());
    EXPECT_EQ(Count(2066), 1) << "only the login's";
    // The last part, with flag 0, opens the selection, closes the box and brings the second 2066.
    server.Push(conn, ChannelList({{0, 1, 100, 5}}, 0));
    ASSERT_TRUE(FrameUntil([this] { return Sel()->IsSelectionEnabled(); }));
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
    ASSERT_TRUE(ServerGot(2066));
    EXPECT_TRUE(FrameUntil([this] { return Count(2066) == 2; }));
    EXPECT_EQ(Button("Channel%d", 1)->GetText(), "ch1");
}

TEST_F(SelectionState, PagesLoadBarsAndBusyMarkers) {
    std::vector<Channel> channels;
    // Server 0: 31 channels; the first six carry the load cases.
    const Channel loads[] = {{0, 0, 100, 79},  {0, 1, 100, 80}, {0, 2, 100, 100},
                             {0, 3, 100, 0},   {0, 4, 0, 0},    {0, 5, 0xFFFFFFFFu, 0x80000000u},
                             {0, 6, 300, 290}};
    channels.assign(std::begin(loads), std::end(loads));
    // 7 channels above and 24 here make 31. At 15 to a page that is three pages, the last with
    // channel 30 alone.
    for (uint16_t i = 7; i < 31; ++i) {
        channels.push_back({0, i, 100, 10});
    }
    channels.push_back({1, 3, 100, 10}); // server 1 lists only channel 3
    EnterSelection(channels);
    WaitOpened();
    CStateLobbySel* sel = Sel();
    EXPECT_EQ(sel->GetChannelPages(), 3);
    struct Row {
        int value;
        bool busy;
    };
    // Bar value and busy marker for each load: 79 of 100 gives 8 without a marker, 80 gives 9 with
    // one, and both a full channel and one of capacity 0 give 0 with a marker. The sixth is just
    // over half full and gives 6; its 0x80000000 users times 10 would wrap to 0 in 32 bits, so it
    // also guards the width of the calculation.
    const Row rows[] = {{8, false}, {9, true}, {0, true}, {0, false}, {0, true}, {6, false}, {9, true}};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        auto* bar = Find<Ctl2D::CCtlProgressBar>(("exp_progress" + std::to_string(k)).c_str());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->m_pos, rows[k].value);
        EXPECT_EQ(g_pZorUIMgr->FindControl("ChannelState" + std::to_string(k))->IsVisible(),
                  rows[k].busy);
    }
    EXPECT_TRUE(g_pZorUIMgr->FindControl("hint")->IsVisible()) << "more than one page";

    Click("btright");
    Click("btright");
    // Pages count from 1. Two clicks lead from page 1 to page 3, where the first button stands for
    // channel 2 * 15 + 0 = 30.
    EXPECT_EQ(sel->GetChannelPage(), 3);
    EXPECT_FALSE(g_pZorUIMgr->FindControl("hint")->IsVisible());
    EXPECT_EQ(Button("Channel%d", 0)->GetText(), "ch30");
    EXPECT_FALSE(Button("Channel%d", 0)->IsDisabled());
    for (int k = 1; k < 15; ++k) {
        EXPECT_TRUE(Button("Channel%d", k)->IsDisabled()) << k;
        EXPECT_EQ(Button("Channel%d", k)->GetText(), "") << k;
    }
    Click("btright"); // no fourth page
    EXPECT_EQ(sel->GetChannelPage(), 3);

    ClickIndexed("Server%d", 1);
    EXPECT_EQ(sel->GetChannelPages(), 1);
    // Channel 3 keeps the button of its own index and does not move up to the first, so the
    // buttons before it stay as disabled gaps.
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(Button("Channel%d", k)->IsDisabled()) << k;
    }
    EXPECT_FALSE(Button("Channel%d", 3)->IsDisabled());
    EXPECT_TRUE(Button("Channel%d", 4)->IsVisible());
    EXPECT_TRUE(Button("Channel%d", 4)->IsDisabled()) << "beyond the list";
}

TEST_F(SelectionState, EnteringSendsOneRequestAndEachRefusalHasItsAnswer) {
    EnterSelection({{0, 0, 100, 10}, {0, 1, 100, 10}, {0, 2, 100, 10}});
    WaitOpened();
    struct Row {
        int32_t reason;
        const char* text; // null: no box, the screen takes input again
    };
    const Row rows[] = {{-6, "等级超过30级，不能进入初级频道！"},
                        {-2, "频道不存在"},
                        {-1, "频道已满,请尝试其他频道"},
                        {-3, nullptr}};
    ConnId conn = server.Clients().front();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        // The count goes on growing from row to row, so each row compares with its own start.
        const int before = Count(1004);
        ClickIndexed("Channel%d", 2);
        Click("EnterRoom");
        EXPECT_TRUE(Find<Ctl2D::CCtlBase>("EnterRoom")->IsDisabled()) << "in flight: not again";
        // Waits for the one new request; the five frames after it would let a second one show.
        ASSERT_TRUE(FrameUntil([&] { return Count(1004) == before + 1; }));
        Frames(5);
        EXPECT_EQ(Count(1004), before + 1);
        EXPECT_TRUE(Sel()->IsRequestInFlight());
        CMsg refusal;
        // A refusal is a nonzero result followed by the reason. The acceptance further down
        // carries the result 0 alone.
        refusal.ID(1005) << int32_t{1} << row.reason;
        server.Push(conn, refusal);
        ASSERT_TRUE(FrameUntil([this] { return !Sel()->IsRequestInFlight(); }));
        if (row.text) {
            EXPECT_EQ(BoxText(), plat::Gbk(row.text));
            EXPECT_EQ(BoxType(), 1);
        } else {
            EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
        }
        // Being told that the channel is full also sets its marker, although the 10 of 100 users
        // from the list would not.
        if (row.reason == -1) {
            EXPECT_TRUE(g_pZorUIMgr->FindControl("ChannelState2")->IsVisible());
        }
        if (row.text) {
            Dismiss();
        }
    }
    const auto& last = server.ReceivedMessages();
    // Searched from the back to find the latest 1004.
    auto it = std::find_if(last.rbegin(), last.rend(), [](const auto& r) { return r.id == 1004; });
    ASSERT_NE(it, last.rend());
    // Server 0 and channel 2 as two 16-bit numbers, low byte first.
    EXPECT_EQ(it->body, (std::vector<uint8_t>{0, 0, 2, 0}));

    CMsg accepted;
    accepted.ID(1005) << int32_t{0};
    // No channel is clicked again: the one chosen before the refusals must still be checked.
    Click("EnterRoom");
    server.Push(conn, accepted);
    ASSERT_TRUE(RunningState(3));
    EXPECT_EQ(g_pRoomMgr->currentServer, 0);
    EXPECT_EQ(g_pRoomMgr->currentChannel, 2);
    EXPECT_EQ(g_pRoomMgr->serverName, "S0");
    EXPECT_EQ(g_pRoomMgr->channelName, "ch2");

    // Back from the lobby: the same server and channel are checked again.
    g_pStateMgr->ChangeState(2);
    ASSERT_TRUE(RunningState(2));
    WaitOpened();
    // This is the remembered choice, which ResetRemembered clears at the start of EnterSelection.
    EXPECT_TRUE(Button("Server%d", 0)->IsChecked());
    EXPECT_TRUE(Button("Channel%d", 2)->IsChecked());
    EXPECT_FALSE(Button("Channel%d", 0)->IsChecked());
}

TEST_F(SelectionState, AMatchServerGoesToTheWebPageWithoutAChannelRequest) {
    EnterSelection({{0, 0, 100, 10}, {5, 0, 100, 40}});
    WaitOpened();
    ClickIndexed("Server%d", 5);
    ClickIndexed("Channel%d", 0);
    // The entry starts from the channel button itself here, not from EnterRoom.
    ASSERT_TRUE(test::Press(*g_pZorUIMgr, "Channel0", 3));
    ASSERT_TRUE(RunningState(16));
    EXPECT_EQ(Count(1004), 0);
    EXPECT_EQ(g_pClientConfig->webPageCode, 10);
    EXPECT_EQ(g_pRoomMgr->currentServer, 5);
}

TEST_F(SelectionState, NothingIsEnteredWithoutACheckedChannelAndQuitReturnsToLogin) {
    EnterSelection({}); // a server without channels: none to check
    WaitOpened();
    for (int k = 0; k < 15; ++k) {
        EXPECT_FALSE(Button("Channel%d", k)->IsChecked()) << k;
    }
    // With no channel checked the click must neither send a 1004 nor mark a request as in flight,
    // which would leave the button disabled with no answer to come.
    Click("EnterRoom");
    Frames(5);
    EXPECT_EQ(Count(1004), 0);
    EXPECT_FALSE(Sel()->IsRequestInFlight());

    // No mat attached: the keyboard stays chosen.
    Click("blanketmode");
    EXPECT_EQ(BoxText(), plat::Gbk("请插入Quenta专用USB接口跳舞毯"));
    // The two mode buttons exclude each other, and a choice that fails must leave the earlier one
    // checked.
    EXPECT_TRUE(Find<Ctl2D::CCtl3StateButton>("keyboardmode")->IsChecked());
    EXPECT_FALSE(Find<Ctl2D::CCtl3StateButton>("blanketmode")->IsChecked());
    Dismiss();

    test::PressKey(*g_pZorUIMgr, test::Key::Escape);
    EXPECT_EQ(BoxText(), plat::Gbk("退回登录界面……"));
    ASSERT_TRUE(RunningState(1));
}

TEST_F(SelectionState, WithAMatAttachedTheMatIsChosenAndReported) {
    // A virtual controller, attached before the click as a player's mat would be.
    struct VirtualMat {
        // Attaches a device with no axes, 12 buttons and no hats. If the subsystem or the device
        // fails, index stays negative and the ASSERT below prints SDL's reason.
        VirtualMat() {
            if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
                index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 12, 0);
            }
        }
        // Runs also when an ASSERT leaves the test early, so no later test finds a mat. The device
        // is detached while the joystick subsystem is still up.
        ~VirtualMat() {
            if (index >= 0) {
                SDL_JoystickDetachVirtual(index);
            }
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
        int index = -1;
    } mat;
    ASSERT_GE(mat.index, 0) << SDL_GetError();
    EnterSelection({{0, 0, 100, 10}});
    WaitOpened();
    // Taken before the click, so that a report sent earlier is not mistaken for the one the click
    // causes.
    const int reports = Count(1007);
    Click("blanketmode");
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr) << BoxText();
    EXPECT_TRUE(g_pInputMgr->HasDanceRug());
    EXPECT_TRUE(Find<Ctl2D::CCtl3StateButton>("blanketmode")->IsChecked());
    EXPECT_FALSE(Find<Ctl2D::CCtl3StateButton>("keyboardmode")->IsChecked());
    EXPECT_EQ(g_pRoomMgr->deviceList, 0);
    ASSERT_TRUE(FrameUntil([&] { return Count(1007) > reports; }));
    // A copy, so both reverse iterators below belong to the same list.
    const auto received = server.ReceivedMessages();
    const auto last = std::find_if(received.rbegin(), received.rend(),
                                   [](const CLoopbackServer::Received& r) { return r.id == 1007; });
    ASSERT_NE(last, received.rend());
    EXPECT_EQ(last->body, (std::vector<uint8_t>{0})) << "the mat";
}

TEST_F(SelectionState, ANewAccountMakesItsCharacterThenMayChooseALesson) {
    // Confirms only skin 0, shape 1 and hair 900002. The starting values 9, 9 and 0 cannot match,
    // so a request that lacks these fields gets no 1016 and the wait for the lesson dialog fails.
    server.SetReply(1015, [](ConnId, CMsg& request) {
        uint8_t skin = 9, shape = 9;
        int32_t hair = 0;
        request >> skin >> shape >> hair;
        CMsg done;
        done.ID(1016);
        return skin == 0 && shape == 1 && hair == 900002 ? std::vector<CMsg>{done}
                                                         : std::vector<CMsg>{};
    });
    EnterSelection({{0, 0, 100, 10}}, 0);
    ASSERT_NE(Sel()->GetNewPlayerDlg(), nullptr);
    EXPECT_EQ(g_pClientConfig->tutorialProgress, 0);
    // The dialog object may exist before its controls do, so the button is waited for.
    ASSERT_TRUE(FrameUntil([] { return g_pZorUIMgr->FindControl("OK") != nullptr; }));
    // Nothing is chosen in the dialog first, so the 1015 carries the values it starts with.
    Click("OK");
    ASSERT_TRUE(FrameUntil([this] { return Sel()->GetTeachingDlg() != nullptr; }));
    EXPECT_EQ(Sel()->GetNewPlayerDlg(), nullptr);
    EXPECT_EQ(g_pClientConfig->characterCreated, 1);
    ASSERT_TRUE(FrameUntil([] { return g_pZorUIMgr->FindControl("Close") != nullptr; }));
    Click("Close");
    ASSERT_TRUE(FrameUntil([this] { return Sel()->GetTeachingDlg() == nullptr; }));
    // Frames in which a switch to the tutorial would have time to happen.
    Frames(80);
    EXPECT_TRUE(Running(2)) << "cancelled: no tutorial";
}

// Stage 12 is a day stage only where the server says so: the body of 2067, the answer to
// the login's 2066 and to the one the server list sends once its channels are in, is what
// the stage scene reads (1 keeps 12, anything else makes it 13).
TEST_F(SelectionState, TheStageVariantOf2067ReachesTheStageScene) {
    EnterSelection({}, 1, false, 1); // the list is pushed by hand
    {
        CStageScene stage(12);
        EXPECT_EQ(stage.sceneType, 12) << "from the answer to the login";
    }
    // Replaced only after the login has used the first answer, so the 0 can come only from the
    // request that follows the server list.
    server.SetReply(2066, [](ConnId, CMsg&) {
        CMsg variant;
        variant.ID(2067) << uint8_t{0};
        return std::vector<CMsg>{variant};
    });
    const ConnId conn = server.Clients().front();
    server.Push(conn, ChannelList({{0, 0, 100, 5}}, 0));
    ASSERT_TRUE(FrameUntil([this] { return Count(2066) == 2; }));
    // The count above shows that the request arrived; this waits until the client has also read
    // the answer.
    ASSERT_TRUE(FrameUntil([] { return g_pRoomMgr->stageVariantByte == 0; }));
    {
        CStageScene stage(12);
        EXPECT_EQ(stage.sceneType, 13) << "from the answer to the server list";
    }
    // Later bodies, as the server may send them.
    for (const auto& [variant, type] : {std::pair{1, 12}, std::pair{2, 13}}) {
        SCOPED_TRACE(variant);
        CMsg pushed;
        pushed.ID(2067) << static_cast<uint8_t>(variant);
        server.Push(conn, pushed);
        // The init capture is needed because C++17 does not let a lambda capture a structured
        // binding by name.
        ASSERT_TRUE(FrameUntil([v = variant] { return g_pRoomMgr->stageVariantByte == v; }));
        // A new scene for each variant, built only once the byte has arrived.
        CStageScene stage(12);
        EXPECT_EQ(stage.sceneType, type);
    }
    EXPECT_TRUE(Running(2));
}

} // namespace
