// The web page state in the whole client: the page it opens for each way in, the match
// page's channel entry and its answers, the notice after a match, and the page set-up once
// per visit, with or without a position control. Pages go to a recording web backend.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "2DControl/CtlWebBrowse.h"
#include "data/RoomMgr.h"
#include "platform/text/Gbk.h"
#include "platform/web/WebRecording.h"
#include "sound/SoundMgr.h"
#include "state/lobby/StateLobbySel.h"
#include "state/lobby/StateWeb.h"
#include "system/ArcFormat.h"
#include "system/LogMgr.h"
#include "system/Settings.h"
#include "tests/state/EntryClient.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldWeb.h"

namespace {

using entrytest::EntryClient;
// Written to the settings file and reused in the expected addresses, so both sides change
// together.
constexpr const char* kPagesSite = "https://pages.example";

// Runs the client with a web backend that records pages instead of showing them. The login screen
// makes a page of its own, so tests note the page count before entering state 16 and look at what
// was added after that.
class WebState : public EntryClient {
protected:
    // The backend is installed before the client starts, so that the login screen's page is
    // recorded as well. The temporary stream closes at the end of its statement, which means
    // LoadSettings reads a complete file.
    void SetUp() override {
        plat::SetWebBackend(&pages);
        EntryClient::SetUp();
        std::ofstream(dir.Path() + "/settings.ini") << "web_site = " << kPagesSite << "\n";
        zor::LoadSettings(dir.Path() + "/settings.ini");
    }
    // The client is torn down while the recording backend is still installed, and the backend is
    // detached before the pages member is destroyed.
    void TearDown() override {
        EntryClient::TearDown();
        zor::LoadSettings("no-such-settings.ini");
        plat::SetWebBackend(nullptr);
    }
    // Null unless the current state is the web page, so wait for state 16 before using the result.
    static CStateWeb* Web() { return dynamic_cast<CStateWeb*>(g_pStateMgr->GetCurrentState()); }
    // From the login screen (no connection needed) with a page code and query.
    void OpenFromLogin(uint8_t code, const std::string& query) {
        // The code and query have to be in place before the change is requested, as the state
        // picks its page from them. Reaching state 16 is not enough for the checks: the page is
        // set up on a frame of its own, hence the second wait.
        ASSERT_TRUE(RunningState(1));
        g_pClientConfig->webPageCode = code;
        g_pClientConfig->webPageAddress = query;
        before = pages.pages.size(); // the login screen's own page
        g_pStateMgr->ChangeState(16);
        ASSERT_TRUE(RunningState(16));
        ASSERT_TRUE(FrameUntil([] { return Web()->IsPageSetUp(); }));
        Frames(2);
    }
    // After the login screen's start, which closes the connection.
    void ConnectRaw() {
        ASSERT_TRUE(RunningState(1));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(FrameUntil([this] { return net->IsConnected(); }));
    }
    // False for a control that is missing as well as for one that is hidden, so a negative check
    // does not prove that the control exists.
    static bool Shown(const char* name) {
        Ctl2D::CCtlBase* control = g_pZorUIMgr->FindControl(name);
        return control && control->IsVisible();
    }
    // Hands a reply straight to the current state, bypassing the network and the manager's
    // filters. Clear puts the copy back to its start and keeps its body, which the state then
    // reads.
    static void Deliver(CMsg msg) {
        msg.Clear();
        g_pStateMgr->GetCurrentState()->OnNetMessage(msg);
    }
    // The latest address of the latest page, or an empty string when there is no page or it has
    // not been sent anywhere.
    std::string Navigated() const {
        if (pages.pages.empty() || pages.pages.back().navigations.empty()) {
            return {};
        }
        return pages.pages.back().navigations.back().first;
    }
    // Pages the web state made.
    std::size_t Made() const { return pages.pages.size() - before; }
    // The first page made after the count was taken. It stays the web state's page even when the
    // login screen makes another one later; at() throws if there is none.
    const plat::RecordingWebBackend::PageLog& Page() const { return pages.pages.at(before); }

    plat::RecordingWebBackend pages;
    // Has to be set just before the change to state 16; tests that do not go through OpenFromLogin
    // do it themselves.
    std::size_t before = 0;
};

TEST_F(WebState, RegistrationFromLoginCarriesTheAreaAndCloseReturnsToLogin) {
    // Set before the page opens, because the number becomes part of the address: area 3 gives
    // "areaid=3".
    g_pClientConfig->areaNumber = 3;
    OpenFromLogin(0, "");
    ASSERT_EQ(Made(), 1u);
    EXPECT_EQ(Navigated(), std::string(kPagesSite) + "/client/index.php?areaid=3");
    EXPECT_TRUE(Shown("close"));
    EXPECT_FALSE(Shown("next"));
    EXPECT_TRUE(Shown("NormalWeb"));
    EXPECT_FALSE(Shown("MatchWeb"));
    EXPECT_FALSE(Shown("enter")) << "the match page's buttons go with its panel";
    EXPECT_FALSE(Shown("back"));
    EXPECT_EQ(Web()->GetPreviousState(), 1);
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr);
    Click("close");
    // Checked before waiting for the login state: the close button itself removes the page and
    // marks the state as leaving, and the switch follows.
    EXPECT_TRUE(Page().destroyed);
    EXPECT_TRUE(Web()->IsLeaving());
    ASSERT_TRUE(RunningState(1));
}

TEST_F(WebState, AClickInTheRegistrationPageKeepsTheKeyboardThere) {
    OpenFromLogin(0, "");
    pages.pageHasKeyboard = true; // the player clicks in the page to fill its form
    // Several frames pass because a frame that took the keyboard back would interrupt typing in
    // the page's form.
    Frames(5);
    EXPECT_TRUE(pages.pageHasKeyboard);
    Click("close"); // a click on the game window takes it back
    EXPECT_FALSE(pages.pageHasKeyboard);
}

TEST_F(WebState, TheAccountNameTravelsEncodedAndTheQueryIsEmptiedAfterReading) {
    // A name that would add a parameter and a fragment, with GBK bytes.
    OpenFromLogin(7, "id=a&b=c d#\xC0\xEE");
    // Only the first "=" is kept as the separator. In the value "&" becomes %26, the second "="
    // %3D, the space %20 and "#" %23, while the two GBK bytes are escaped as they are, without
    // conversion to UTF-8.
    EXPECT_EQ(Navigated(), std::string(kPagesSite) + "/client/mobile.html?id=a%26b%3Dc%20d%23%C0%EE");
    // Emptied so that a later visit does not send the same account again.
    EXPECT_TRUE(g_pClientConfig->webPageAddress.empty());
    Click("close");
    ASSERT_TRUE(RunningState(1));
}

TEST_F(WebState, AnUnusableSiteOrCodeMakesThePageWithoutAnAddress) {
    // The site is replaced after the client has started, so the address must be built from the
    // settings in force when the page opens. A site that is not a web address leaves the page
    // without any navigation.
    std::ofstream(dir.Path() + "/settings.ini") << "web_site = javascript:alert(1)\n";
    zor::LoadSettings(dir.Path() + "/settings.ini");
    OpenFromLogin(5, "");
    ASSERT_EQ(Made(), 1u) << "the control is still made";
    EXPECT_TRUE(Page().navigations.empty());
    EXPECT_TRUE(Web()->GetAddress().empty());
    EXPECT_EQ(g_pStateMgr->GetCurrentStateId(), 16u);
}

TEST_F(WebState, AnswersToTheMatchEntryShowTheirTextsAndKeepThePicture) {
    OpenFromLogin(10, "");
    EXPECT_FALSE(Shown("close"));
    EXPECT_FALSE(Shown("next"));
    EXPECT_FALSE(Shown("NormalWeb"));
    EXPECT_TRUE(Shown("MatchWeb"));
    ASSERT_EQ(Web()->GetPositionControl(), g_pZorUIMgr->FindControl("MatchWebPos"));
    struct Row {
        int32_t reason;
        const char* text;
    };
    // Reason -9 stands for a code without a text: the box still opens, with nothing in it. The
    // texts are converted to GBK before the comparison, as that is how the box holds them.
    const Row rows[] = {{-5, "G币/M币不足,请检查"}, {-4, "比赛时间不能进入"}, {-3, "非开放时间"},
                        {-2, "频道不存在"},        {-1, "频道已满"},        {-9, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        Deliver(world::WebEnterReply(1, row.reason, 0));
        Frames(2);
        EXPECT_EQ(BoxType(), 1);
        EXPECT_EQ(BoxText(), plat::Gbk(row.text));
        EXPECT_FALSE(Web()->GetPositionControl()->IsVisible());
        EXPECT_FALSE(Page().shown) << "the page is hidden behind the box";
        Dismiss();
        Frames(2);
        EXPECT_TRUE(Page().shown);
        EXPECT_FALSE(Web()->IsLeaving());
    }
    // The picture is the last decimal digit of the byte, and a digit above 3 counts as 0: 12 gives
    // 2 here, and 17 gives 0 below.
    Deliver(world::WebEnterReply(2, 0, 12)); // neither entered nor refused: the picture only
    EXPECT_EQ(g_pRoomMgr->matchPicture, 2);
    EXPECT_FALSE(Web()->IsLeaving());
    Deliver(world::WebEnterReply(0, 0, 17)); // 7 is above 3
    EXPECT_EQ(g_pRoomMgr->matchPicture, 0);
    EXPECT_TRUE(Web()->IsLeaving());
    EXPECT_EQ(Web()->GetNextState(), 4);
    EXPECT_TRUE(Page().destroyed);
}

TEST_F(WebState, AfterAMatchTheNoticeShowsOnceAndCloseLeadsToTheServerList) {
    ConnectRaw();
    g_pStateMgr->ChangeState(11);
    ASSERT_TRUE(RunningState(11));
    g_pClientConfig->webPageCode = 5;
    before = pages.pages.size();
    g_pStateMgr->ChangeState(16);
    ASSERT_TRUE(RunningState(16));
    ASSERT_TRUE(FrameUntil([] { return Web()->IsPageSetUp(); }));
    // The state that was really left is 11, but the way back is set to the server list, which is
    // where close leads.
    EXPECT_EQ(Web()->GetPreviousState(), 2);
    EXPECT_EQ(BoxType(), 1);
    EXPECT_EQ(BoxText(), plat::Gbk("本轮大赛已经结束,相关大赛信息请关注官方公告"));
    Frames(2);
    EXPECT_FALSE(Page().shown);
    // The tune changes once, not on every frame of the visit.
    const uint32_t started = g_pSoundMgr->bgmStartTime;
    // Set-up starts the tune, so an unchanged start time after 30 frames shows that set-up did not
    // run again.
    Frames(30);
    EXPECT_EQ(g_pSoundMgr->bgmStartTime, started);
    EXPECT_EQ(Made(), 1u);
    Dismiss();
    Frames(2);
    EXPECT_TRUE(Page().shown);
    Click("close");
    ASSERT_TRUE(RunningState(2));
}

TEST_F(WebState, BrokenChannelAnswersLeaveThePageAsItWas) {
    OpenFromLogin(10, "");
    // Joins what a reply could alter into one string: the way out, the page's visibility, the
    // picture, the box text and the fade. One comparison then catches a change in any of them.
    auto snapshot = [] {
        std::ostringstream s;
        CStateWeb* web = Web();
        CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
        s << web->IsLeaving() << ' ' << web->GetNextState() << ' '
          << web->GetPositionControl()->IsVisible() << ' ' << int{g_pRoomMgr->matchPicture}
          << ' ' << (box ? box->GetText() : std::string("-")) << ' ' << g_pZorUIMgr->IsFading();
        return s.str();
    };
    // None of the replies below carries picture 3, so a cut reply that still stored its picture
    // would show in the snapshot.
    g_pRoomMgr->matchPicture = 3;
    for (const auto& [result, reason, picture] :
         {std::tuple{0, 0, 1}, std::tuple{1, -3, 0}, std::tuple{2, 0, 2}}) {
        const std::size_t whole = world::WebEnterReply(result, reason, static_cast<uint8_t>(picture))
                                      .Body()
                                      .size();
        // Tries every length shorter than the whole body, from empty to one byte missing. The
        // whole reply is left out because it is valid and would take effect.
        for (uint32_t n = 0; n < whole; ++n) {
            SCOPED_TRACE(std::to_string(result) + " cut at " + std::to_string(n));
            // This local string hides the fixture's page count of the same name inside the loop.
            const std::string before = snapshot();
            const uint32_t events = g_pLogMgr->CurrentSink()->EventCount();
            Deliver(world::WebEnterReply(result, reason, static_cast<uint8_t>(picture),
                                         {world::Break::Cut, n}));
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(g_pLogMgr->CurrentSink()->EventCount(), events + 1) << "one warning";
        }
    }
}

TEST_F(WebState, EnterAnswersAgainAfterACutOrRefusedReplyAndTheOtherWaysOutLead) {
    ConnectRaw();
    // The server's answers to 1004, in turn: cut short, then refused twice.
    const std::vector<CMsg> answers = {world::WebEnterReply(0, 0, 1, {world::Break::Cut, 2}),
                                       world::WebEnterReply(1, -1, 0),
                                       world::WebEnterReply(1, -3, 0)};
    // Atomic because the reply handler counts on the server's thread while the test reads the
    // count between frames.
    std::atomic<std::size_t> asked{0};
    // The handler refers to local variables of this test, so it must be removed before they go out
    // of scope. Requests after the third get no answer.
    server.SetReply(1004, [&](CLoopbackServer::ConnId, CMsg&) {
        const std::size_t n = asked++;
        return n < answers.size() ? std::vector<CMsg>{answers[n]} : std::vector<CMsg>{};
    });
    OpenFromLogin(10, "");
    Click("enter");
    ASSERT_TRUE(FrameUntil([&] { return asked == 1; }));
    Click("enter"); // after the cut answer
    // The count rises when the server handles the request, before the client has seen the answer,
    // so the wait also asks for the box.
    ASSERT_TRUE(FrameUntil([&] { return asked == 2 && BoxType() == 1; }));
    EXPECT_EQ(BoxText(), plat::Gbk("频道已满"));
    Dismiss();
    Click("enter"); // after a refusal
    ASSERT_TRUE(FrameUntil([&] { return asked == 3 && BoxType() == 1; }));
    EXPECT_EQ(BoxText(), plat::Gbk("非开放时间"));
    // Removes the handler while the variables it refers to are still alive.
    server.SetReply(1004, nullptr);
    Dismiss();
    EXPECT_FALSE(Web()->IsLeaving());
    // The page was opened from the login screen, so back returns there and not to the server list.
    Click("back");
    ASSERT_TRUE(RunningState(1));

    // The star page's next leads to the server list.
    ConnectRaw();
    OpenFromLogin(1, "");
    EXPECT_FALSE(Shown("close"));
    Click("next");
    ASSERT_TRUE(RunningState(2));
}

// The page's layout without its position control.
class WebWithoutPosition : public WebState {
protected:
    // Packs the sample UI again with the WebPos window taken out. The other layouts, folders and
    // shop bodies still have to go in, because this archive is the one the client runs with.
    void WriteArchive() override {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        test::AddUIFolders(writer, test::SampleUIFolders(true));
        std::vector<makeui::PackedFile> files;
        ASSERT_TRUE(makeui::PackLayouts(std::string(ZOR_SOURCE_DIR) + "/sample/UI/layouts", files,
                                        error))
            << error;
        bool cut = false;
        for (makeui::PackedFile& file : files) {
            // Both quotes belong to the search text, so MatchWebPos does not match and the match
            // page keeps its control.
            const std::string line = "<Window name=\"WebPos\"";
            const std::size_t at = file.data.find(line);
            if (at != std::string::npos) {
                // Erases the tag together with its closing "/>". With the tag at 100 and "/>" at
                // 140, that is 140 + 2 - 100 = 42 characters. The window must be a self-closing
                // tag for this to remove exactly one element.
                file.data.erase(at, file.data.find("/>", at) + 2 - at);
                cut = true;
            }
            writer.AddData("UI\\" + file.path, std::move(file.data));
        }
        // Fails here if the sample layout no longer has the window in this form; otherwise the
        // test would run on an untouched page.
        ASSERT_TRUE(cut);
        test::AddShopBodies(writer);
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
    }
};

TEST_F(WebWithoutPosition, AfterAMatchThePageIsSetUpOnceWithoutABrowser) {
    ConnectRaw();
    g_pStateMgr->ChangeState(12);
    ASSERT_TRUE(RunningState(12));
    g_pClientConfig->webPageCode = 5;
    before = pages.pages.size();
    g_pStateMgr->ChangeState(16);
    ASSERT_TRUE(RunningState(16));
    // Set-up has to count as done even though no browser can be made, or it would be tried again
    // on each frame and restart the tune.
    ASSERT_TRUE(FrameUntil([] { return Web()->IsPageSetUp(); }));
    EXPECT_EQ(Web()->GetPositionControl(), nullptr);
    EXPECT_EQ(Web()->GetBrowser(), nullptr);
    EXPECT_EQ(g_pZorUIMgr->GetMessageBox(), nullptr) << "no notice without the page";
    Frames(2);
    const uint32_t started = g_pSoundMgr->bgmStartTime;
    Frames(30);
    EXPECT_EQ(g_pSoundMgr->bgmStartTime, started) << "the tune must not restart every frame";
    EXPECT_EQ(Made(), 0u);
    Click("close");
    ASSERT_TRUE(RunningState(2));
}

// The road of a match server over the loopback world: selection, the match page, enter.
class WebWorld : public WebState {
protected:
    // The world is attached before the client starts, so the server can already answer from it
    // when the client connects.
    void SetUp() override {
        std::string error;
        world::World w;
        ASSERT_TRUE(w.Load(std::string(ZOR_SOURCE_DIR) + "/sample/world.txt", error)) << error;
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
        WebState::SetUp();
    }
    // The server's thread ticks the world: it stops before the world goes.
    void TearDown() override {
        // The served member belongs to this class and is destroyed before anything the base
        // classes hold, so the server's thread has to be stopped here, after the client has gone.
        WebState::TearDown();
        server.Stop();
    }
    std::unique_ptr<CLoopbackWorld> served;
};

TEST_F(WebWorld, AMatchServerIsEnteredFromItsPageAndLeadsToTheMatchLobby) {
    ASSERT_TRUE(RunningState(1));
    TypeLogin("dancer1", "step1234");
    Click("OK");
    ASSERT_TRUE(RunningState(2));
    // Until the opening transition has ended and the list is shown.
    ASSERT_TRUE(FrameUntil([] {
        // The cast gives null while another state is current, and the wait simply goes on.
        auto* sel = dynamic_cast<CStateLobbySel*>(g_pStateMgr->GetCurrentState());
        return sel && sel->IsOpeningEnded() && sel->IsSelectionEnabled();
    }));
    Frames(2);
    Click("Server5");
    Click("Channel0");
    ASSERT_TRUE(test::Press(*g_pZorUIMgr, "Channel0", 3));
    ASSERT_TRUE(RunningState(16));
    ASSERT_TRUE(FrameUntil([] { return Web()->IsPageSetUp(); }));
    EXPECT_EQ(Navigated(), std::string(kPagesSite) + "/gameweb/client/paiming/index_1.html");
    EXPECT_TRUE(Shown("enter"));
    // A starting value that differs from the expected one, so the 2 at the end must have come from
    // the server's reply.
    g_pRoomMgr->matchPicture = 3;
    Click("enter");
    ASSERT_TRUE(RunningState(4));
    EXPECT_EQ(g_pRoomMgr->matchPicture, 2) << "the world's byte 12";
}

TEST_F(WebWorld, OnEachPageScreenThePageLeavesTheFrameTheGameWindowMovesAndComesBackThere) {
    // The page of the screen now running, moved as a window manager moves the game window.
    const auto followsAMove = [this](const char* screen) {
        SCOPED_TRACE(screen);
        Frames(2);
        // The newest page belongs to the screen now running. The index is fixed here, and the
        // lambda below fetches the record afresh on each call, so the counts saved beforehand can
        // be compared with later ones.
        const std::size_t made = pages.pages.size() - 1;
        const auto page = [&] { return pages.pages.at(made); };
        ASSERT_TRUE(page().shown);
        const int hides = page().hides, moves = page().moves, x = page().rect.x;
        // Shifting the origin by 40 must cost exactly one hide and one move: a page at x 100 with
        // 2 hides ends at x 140 with 3, and further frames add none.
        pages.originX += 40;
        Frames(1);
        EXPECT_EQ(page().hides, hides + 1);
        EXPECT_EQ(page().moves, moves + 1);
        EXPECT_EQ(page().rect.x, x + 40);
        EXPECT_TRUE(page().shown) << "its control's frame shows it at its new place";
        Frames(2);
        EXPECT_EQ(page().hides, hides + 1) << "once";
    };
    ASSERT_TRUE(RunningState(1));
    followsAMove("login");
    TypeLogin("dancer1", "step1234");
    Click("OK");
    ASSERT_TRUE(RunningState(2));
    // The check needs a page that is already shown, so it waits until the list's opening
    // transition has ended.
    ASSERT_TRUE(FrameUntil([] {
        auto* sel = dynamic_cast<CStateLobbySel*>(g_pStateMgr->GetCurrentState());
        return sel && sel->IsOpeningEnded() && sel->IsSelectionEnabled();
    }));
    followsAMove("server list");
    Click("Server5");
    Click("Channel0");
    ASSERT_TRUE(test::Press(*g_pZorUIMgr, "Channel0", 3));
    ASSERT_TRUE(RunningState(16));
    ASSERT_TRUE(FrameUntil([] { return Web()->IsPageSetUp(); }));
    followsAMove("web page");
}

} // namespace
