// The lobby's life cycle: the start-up exchange, the wait box, Esc, the departures and the
// serverconfig.dat transfer.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "2DControl/CtlButton.h"
#include "2DControl/NoticeBoxDlg.h"
#include "data/ItemBag.h"
#include "platform/text/Gbk.h"
#include "state/item/ItemDlg.h"
#include "state/dialog/OptionDlg.h"
#include "system/ArcFormat.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/ZorException.h"
#include "tests/support/Fixtures.h"
#include "tests/support/WaitFor.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/UIPack.h"
#include "tests/state/LobbyWorld.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobby.h"

namespace {

using test::World;

// The suite builds one world and its tests share it, so whatever a test leaves in the client's
// globals, the clock or the current state is there when the next one starts. Each test therefore
// enters or leaves the lobby itself before it checks anything.
class LobbyStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_world = new test::LobbyWorld; }
    static void TearDownTestSuite() {
        delete s_world;
        s_world = nullptr;
    }
    static test::LobbyWorld* s_world;
};
test::LobbyWorld* LobbyStart::s_world = nullptr;

// An empty result covers both no open box and no State-Label of the label type. A match with a
// non-empty text therefore also proves that a box is open.
std::string BoxText() {
    CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("State-Label"));
    return box && label ? label->GetText() : std::string();
}

TEST_F(LobbyStart, SendsItsRequestsInOrderAndAsksForOptionsOnlyWithoutThePrompt) {
    struct Case {
        uint8_t prompt;
        std::vector<uint16_t> sent;
        bool optionsOpen;
    };
    // Prompt 0 sends 2073 right after 2000 and opens no dialog. Prompt 1 leaves 2073 out and opens
    // dialog 5 instead; the other seven ids keep their order.
    const Case cases[] = {
        {0, {2000, 2073, 2010, 2002, 2031, 2071, 2059, 6000}, false},
        {1, {2000, 2010, 2002, 2031, 2071, 2059, 6000}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.prompt});
        // The value has to be in place before the lobby starts. The start-up leaves it at 0 in
        // both cases, so each pass sets it again.
        g_pClientConfig->optionsPrompt = c.prompt;
        World().LeaveLobby();
        g_pStateMgr->ChangeState(3);
        // The id alone is not enough: the state must also have reached its running phase before
        // its requests are compared.
        ASSERT_TRUE(World().FrameUntil([] {
            return g_pStateMgr->GetCurrentStateId() == 3 &&
                   g_pStateMgr->GetCurrentState()->GetPhase() == STATE_RUNNING;
        }));
        auto* lobby = dynamic_cast<CStateLobby*>(g_pStateMgr->GetCurrentState());
        ASSERT_NE(lobby, nullptr);
        std::vector<uint16_t> startup;
        // The comparison below is of the exact sequence, so 2029 is filtered out and may come any
        // number of times at any place.
        for (uint16_t id : World().SentIds()) {
            if (id != 2029) {
                startup.push_back(id);
            }
        }
        EXPECT_EQ(startup, c.sent);
        EXPECT_EQ(lobby->OpenDialog(5) != nullptr, c.optionsOpen);
        EXPECT_EQ(g_pClientConfig->optionsPrompt, 0);
        const CMsg* version = World().LastSent(2071);
        ASSERT_NE(version, nullptr);
        // Only the size of the version message is checked, four bytes, not its value.
        EXPECT_EQ(version->Body().size(), 4u);
    }
}

// The same empty item list is delivered twice. With dialog 10 open it leaves the wait box alone;
// once that dialog is closed it takes the box away.
TEST_F(LobbyStart, TheWaitBoxStaysUntilTheItemListUnlessTheBagIsOpen) {
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(BoxText(), plat::Gbk("与服务器连接中……"));
    World().Frames(3);
    EXPECT_NE(g_pZorUIMgr->GetMessageBox(), nullptr);

    World().Own();
    lobby->Dialogs().OnItemsButtonClick(0, 0, 0);
    World().Deliver(world::Bag({}));
    EXPECT_NE(g_pZorUIMgr->GetMessageBox(), nullptr) << "the bag is open";
    lobby->OnEscape(); // closes the bag
    // The bag must really be gone before the second list arrives, or that delivery would only
    // repeat the case above.
    World().Frames(2);
    ASSERT_EQ(lobby->OpenDialog(10), nullptr);
    World().Deliver(world::Bag({}));
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
}

TEST_F(LobbyStart, EscReachesTheFirstOpenDialogThenLeavesForTheServerSelection) {
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    // The bag is opened before the options, yet the first Esc closes the options. The order comes
    // from the lobby, not from which dialog was opened last.
    lobby->Dialogs().OnItemsButtonClick(0, 0, 0);
    lobby->Dialogs().OnSettingClick(0, 0, 0);
    World().Frame();
    lobby->OnEscape();
    World().Frames(2);
    EXPECT_EQ(lobby->OpenDialog(5), nullptr) << "options first";
    EXPECT_NE(lobby->OpenDialog(10), nullptr) << "the bag stays";
    lobby->OnEscape();
    World().Frames(2);
    EXPECT_EQ(lobby->OpenDialog(10), nullptr);
    // Both Esc presses so far were spent on dialogs, one each. Only the third, with nothing left
    // to close, starts a departure.
    EXPECT_FALSE(lobby->Departure().Started());

    lobby->OnEscape();
    World().Frame();
    EXPECT_EQ(lobby->Departure().NextState(), 2);
    EXPECT_EQ(BoxText(), plat::Gbk("退回服务器选择界面……"));
}

TEST_F(LobbyStart, DeparturesSwitchAfterTheFadeAndOnlyTheWayBackSends1009) {
    struct Case {
        void (CStateLobby::*button)(uintptr_t, uintptr_t, uintptr_t);
        uint32_t next;
    };
    // Each button is paired with the state it leads to. State 2 is the way back to the server
    // selection and the one row that expects a 1009.
    const Case cases[] = {
        {&CStateLobby::OnReturnLobbySelClick, 2}, {&CStateLobby::OnEnterShopClick, 13},
        {&CStateLobby::OnEnterMyHouseClick, 14},  {&CStateLobby::OnCommunityClick, 15},
        {&CStateLobby::OnHelpClick, 16},
    };
    World().clock->step = 100; // the fade and the transforms in a few frames
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        CStateLobby* lobby = World().EnterLobby();
        ASSERT_NE(lobby, nullptr);
        // Entering the lobby sends messages of its own; clearing them leaves only what the
        // departure sends to be counted.
        World().ClearSent();
        (lobby->*c.button)(0, 0, 0);
        // A switch may be requested and carried out within one frame, so the wait accepts either a
        // pending request or a state that is no longer 3. The two frames further down finish a
        // switch that is still pending.
        ASSERT_TRUE(World().FrameUntil([] { return g_pStateMgr->GetRequestedStateId() != 0 ||
                                                   g_pStateMgr->GetCurrentStateId() != 3; }));
        EXPECT_EQ(World().CountSent(1009), c.next == 2 ? 1 : 0);
        World().Frames(2);
        EXPECT_EQ(g_pStateMgr->GetCurrentStateId(), c.next);
        if (c.next == 16) {
            EXPECT_EQ(g_pClientConfig->webPageCode, 5);
        }
    }
    // The clock belongs to the shared world, so the large step must not reach the tests that
    // follow.
    World().clock->step = 16;
}

// The serverconfig.dat transfer is judged by the file it leaves.
TEST_F(LobbyStart, ServerConfigTransfersWriteTheFileOnlyWhenWhole) {
    const std::string file = "serverconfig.dat";
    using world::ServerConfigPart;
    struct Case {
        const char* what;
        std::vector<CMsg> parts;
        std::string expected; // empty: no file
    };
    const std::string total = "ABCDEFGHIJ";
    // Kind 2 means more parts follow, kind 1 marks the last, and the first part carries the total.
    // Three parts give 4 + 3 + 3 = 10 bytes, a whole file. "ABCDEF" and "GHIJKL" make 12, over the
    // total; "ABCD" and "EF" make 6, short of it. In the last case 11 bytes overrun a total of 10,
    // and the transfer after it must still succeed.
    const Case cases[] = {
        {"three parts",
         {ServerConfigPart(2, true, 10, "ABCD"), ServerConfigPart(2, false, 0, "EFG"),
          ServerConfigPart(1, false, 0, "HIJ")},
         total},
        {"one part", {ServerConfigPart(1, true, 10, total)}, total},
        {"kind 0 ignored", {ServerConfigPart(0, true, 10, total)}, ""},
        {"a part beyond the total",
         {ServerConfigPart(2, true, 10, "ABCDEF"), ServerConfigPart(1, false, 0, "GHIJKL")},
         ""},
        {"the last part short",
         {ServerConfigPart(2, true, 10, "ABCD"), ServerConfigPart(1, false, 0, "EF")}, ""},
        {"over a mebibyte", {ServerConfigPart(1, true, (1u << 20) + 1, "A")}, ""},
        {"no bytes at all", {ServerConfigPart(1, true, 0, "")}, ""},
        {"a dropped transfer does not swallow the next",
         {ServerConfigPart(2, true, 10, "ABCDEFGHIJK"), ServerConfigPart(1, true, 10, total)},
         total},
    };
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a file written by an earlier case would pass for the result of this one.
        std::filesystem::remove(file);
        for (const CMsg& part : c.parts) {
            World().Deliver(part);
        }
        const bool exists = std::filesystem::exists(file);
        EXPECT_EQ(exists, !c.expected.empty());
        if (exists) {
            // Binary mode keeps line-end translation out of the byte comparison.
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, c.expected);
        }
        // The temporary name must not remain, whether the transfer was completed or dropped.
        EXPECT_FALSE(std::filesystem::exists(file + ".new"));
        EXPECT_EQ(g_pClientConfig->serverConfigTotal, 0u) << "no transfer left open";
    }
    std::filesystem::remove(file);
}

TEST_F(LobbyStart, ATransferLeftOpenBeforeTheLobbyIsDropped) {
    // These fields imitate a transfer stopped after 4 of 10 bytes. They are set before the lobby
    // is entered, because it is the entry that must reset them.
    g_pClientConfig->serverConfigTotal = 10;
    g_pClientConfig->serverConfigReceived = 4;
    g_pClientConfig->serverConfigBuffer.assign(10, 'x');
    CStateLobby* lobby = World().EnterLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(g_pClientConfig->serverConfigTotal, 0u);
    EXPECT_TRUE(g_pClientConfig->serverConfigBuffer.empty());
}

// A layout without one of the row controls: the loader's error comes out on the main
// thread with the control's name.
TEST_F(LobbyStart, AMissingRowControlIsTheLoadersError) {
    // The lobby is left first so that the later change to state 3 is a new entry, which reads its
    // layout from the rewritten archive.
    World().LeaveLobby();
    ArcKeys keys;
    std::string error;
    ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
    CArcWriter writer(keys);
    test::AddUIFolders(writer, test::SampleUIFolders(true));
    std::vector<makeui::PackedFile> files;
    ASSERT_TRUE(makeui::PackLayouts(std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts", files,
                                    error))
        << error;
    bool edited = false;
    for (makeui::PackedFile& file : files) {
        const std::size_t at = file.data.find("name=\"roomname3\"");
        // The path is lowered so that the match ignores its case. The cast to unsigned char is
        // needed because tolower is undefined for negative values other than EOF.
        std::string lower = file.path;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower.find("zorlobby") != std::string::npos && at != std::string::npos) {
            // Both names have the same length, so nothing else in the layout moves.
            file.data.replace(at, std::strlen("name=\"roomname3\""), "name=\"roomnameX\"");
            edited = true;
        }
        // Every packed file goes into the archive, edited or not, so the renamed control is the
        // one difference in the layouts.
        writer.AddData("UI\\" + file.path, std::move(file.data));
    }
    // If the layout ever loses this control name, the test stops here instead of waiting for an
    // error that cannot come.
    ASSERT_TRUE(edited);
    // The archive is closed before Datas is written over and opened again afterwards, so the
    // client reads the new contents.
    CArcFile::EndArc();
    ASSERT_TRUE(writer.Write("Datas", error)) << error;
    CArcFile::StartArc("Datas");

    g_pStateMgr->ChangeState(3);
    std::string raised;
    // Every frame under the catch: the loader's error reaches whichever frame comes next.
    const auto end = std::chrono::steady_clock::now() + test::kDeadline;
    // The loop ends at the first error or at the deadline. After a timeout the text is still empty
    // and the comparison below fails.
    while (raised.empty() && std::chrono::steady_clock::now() < end) {
        try {
            World().Frame();
        } catch (const CZorException& e) {
            raised = e.what();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The error names the control the lobby asked for, not the roomnameX that the layout now
    // holds.
    EXPECT_EQ(raised, "Can't find control: Name=roomname3");
    World().LeaveLobby();
}

} // namespace
