// The main dialog on the null window backend with the fake tray and desktop: tray clicks,
// the menu's commands, the hand-over message, the recapture and the placement rule; the
// program's loop with the tray menu or a box open, and the end request.
#include <gtest/gtest.h>

#include <functional>

#include "companion/DataPack.h"
#include "companion/SkinDialog.h"
#include "companion/ZazevavDlg.h"
#include "platform/desktop/Desktop.h"
#include "platform/tray/Tray.h"
#include "tests/companion/CompanionFixture.h"
#include "tests/companion/CoreFixture.h"
#include "tests/companion/DialogFixture.h"
#include "tests/companion/SampleSong.h"

namespace {

using comptest::Gbk;

// The user's side while the program's loop runs headless: a message kept waiting that
// moves the clocks on by kStepMs and runs the test's step each time it is dispatched, so
// a nested loop (which on the null backend ends once nothing waits) stays open until the
// step acts on it. A step that returns false leaves one turn with nothing waiting, in
// which the loops' idle hooks run. After kMaxTurns the hand ends the loop with status 99.
class Hand {
public:
    static constexpr uint32_t kStepMs = 10;
    static constexpr int kMaxTurns = 3000;
    static constexpr uint32_t kMove = plat::WM_USER + 7;

    Hand(test::FakeLocalTime* clock, std::function<bool()> step)
        : m_clock(clock), m_step(std::move(step)) {
        m_window = plat::CreateSurfaceWindow({}, [this](plat::HWND, uint32_t msg, uint64_t, int64_t) {
            if (msg == kMove) {
                Move();
            }
            return int64_t{0};
        });
        m_hook = plat::AddIdleHook([this] {
            if (m_resting) {
                m_resting = false;
                Post();
            }
        });
        Post();
    }
    ~Hand() {
        plat::RemoveIdleHook(m_hook);
        plat::DestroyWindow(m_window);
    }
    Hand(const Hand&) = delete;
    Hand& operator=(const Hand&) = delete;

private:
    void Post() { plat::PostMessage(m_window, kMove, 0, 0); }
    void Move() {
        m_clock->time += kStepMs;
        if (++m_turns > kMaxTurns) {
            plat::PostQuitMessage(99);
            return;
        }
        if (m_step()) {
            Post();
        } else {
            m_resting = true;
        }
    }

    test::FakeLocalTime* m_clock;
    std::function<bool()> m_step;
    plat::HWND m_window = nullptr;
    int m_hook = 0;
    int m_turns = 0;
    bool m_resting = false;
};

class FrameTest : public testing::Test {
protected:
    void SetUp() override {
        plat::UseNullWindowBackend();
        net = new comptest::ScriptedNet;
        clock = new test::FakeLocalTime;
        clock->step = 0;
        // The window timers keep the frame clock's time.
        plat::SetTimerClock([clock = clock] { return uint64_t{clock->time}; });
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, clock, net);
        dlg = std::make_unique<CZazevavDlg>(&desktop, &tray);
        dlg->messageBox = [this](CNoticeDlg& box) {
            boxes.emplace_back(box.GetText());
            plat::WinRect r;
            plat::GetWindowRect(box.GetSafeHwnd(), r);
            boxesAt.emplace_back(r.left, r.top);
            return 1;
        };
        dlg->loginDialog = [this] {
            dlg->Core().SetAccount("dancer1", "step1234");
            return IDOK;
        };
        dlg->trackMenu = [this](int x, int y) {
            menuAt.push_back({x, y});
            return command;
        };
        ASSERT_TRUE(dlg->Create());
        dlg->InstallTrayAndHook(nullptr);
    }
    void TearDown() override {
        dlg->RemoveTrayAndHook();
        dlg.reset();
        plat::SetTimerClock({});
        kernel.reset();
    }
    // An idle pass of the program's loop, then the messages it left waiting (the tray's
    // clicks, a due timer) dispatched as the loop does.
    void Pass(uint32_t advanceMs = 0) {
        clock->time += advanceMs;
        dlg->IdlePass();
        comptest::Pump();
    }
    void Road() {
        world::Account a;
        a.name = "dancer1";
        a.created = 1;
        Pass(); // the login dialog, confirmed
        Pass(); // connect
        Pass(); // 1000
        net->incoming.push_back(world::CompanionLoginReply(0, 6, a));
        Pass();
        Pass();
        net->incoming.push_back(world::CompanionChannelParts({}, 0)[0]);
        net->incoming.push_back(world::EnterReply(0, 0));
        Pass();
        Pass();
        world::OwnPlayer p;
        p.name = "Mira";
        p.coupons = 7;
        net->incoming.push_back(world::Bag({}));
        net->incoming.push_back(world::CompanionAccountInfo(p, "dancer1"));
        net->incoming.push_back(world::ServerConfigChunks(world::CompanionOffer{}, 0)[0]);
        Pass();
        ASSERT_EQ(dlg->Core().GetClientState(), 9);
    }
    bool Shown() const { return plat::IsWindowVisible(dlg->GetSafeHwnd()); }

    test::ScopedTempDir dir;
    plat::desktop::FakeDesktop desktop;
    plat::tray::FakeTray tray;
    comptest::ScriptedNet* net = nullptr;
    test::FakeLocalTime* clock = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CZazevavDlg> dlg;
    std::vector<std::string> boxes;
    std::vector<std::pair<int, int>> boxesAt; // top-left corners
    std::vector<std::pair<int, int>> menuAt;
    uint32_t command = 0;
};

TEST_F(FrameTest, TheTrayIconAndTheDancerWindowStartHidden) {
    EXPECT_TRUE(tray.added);
    EXPECT_GT(tray.iconWidth, 0);
    EXPECT_FALSE(Shown());
    ASSERT_EQ(desktop.ignored.size(), 1u);
    Road();
    EXPECT_TRUE(Shown());
    plat::WinRect r;
    ASSERT_TRUE(plat::GetWindowRect(dlg->GetSafeHwnd(), r));
    EXPECT_EQ(r.right - r.left, 256);
    EXPECT_EQ(r.left, (1024 - 256) / 2);
}

TEST_F(FrameTest, DoubleClickHidesAndShowsTheDancerAndRightClickOpensTheMenuAtThePointer) {
    Road();
    tray.Click(plat::WM_LBUTTONDBLCLK);
    Pass();
    EXPECT_TRUE(dlg->Core().IsHidden());
    EXPECT_FALSE(Shown());
    tray.Click(plat::WM_LBUTTONDBLCLK);
    Pass();
    EXPECT_FALSE(dlg->Core().IsHidden());
    EXPECT_TRUE(Shown());
    // Hidden again before the recapture of the showing: the window goes all the same.
    tray.Click(plat::WM_LBUTTONDBLCLK);
    Pass();
    EXPECT_TRUE(dlg->Core().IsHidden());
    EXPECT_FALSE(Shown());
    Pass(1000);
    EXPECT_FALSE(Shown());
    tray.Click(plat::WM_LBUTTONDBLCLK);
    Pass();
    EXPECT_TRUE(Shown());

    Pass(3722000); // 1 h 2 min 3 s online with the second above
    tray.Click(plat::WM_RBUTTONUP, 700, 500);
    Pass();
    ASSERT_EQ(menuAt.size(), 1u);
    EXPECT_EQ(menuAt[0], std::make_pair(700, 500));
    EXPECT_EQ(dlg->LastMenuInfo(),
              (std::vector<std::string>{Gbk("在线时间:01'02\"03 "), "ID:dancer1 ", Gbk("欢乐券:7 ")}));
}

TEST_F(FrameTest, ExitSends3806WhenRunningAndQuitsAtOnceBefore) {
    command = CZazevavDlg::ID_EXIT;
    tray.Click(plat::WM_RBUTTONUP);
    Pass();
    EXPECT_TRUE(dlg->IsQuitPosted()) << "before the dancer: the quit at once";
}

TEST_F(FrameTest, ExitInTheDancingStateSendsTheReport) {
    Road();
    net->sent.clear();
    command = CZazevavDlg::ID_EXIT;
    dlg->WindowProc(plat::WM_RBUTTONUP, 0, 0); // the dancer's own menu
    ASSERT_EQ(net->sent.size(), 1u);
    EXPECT_EQ(net->sent[0].GetID(), 3806);
    EXPECT_FALSE(dlg->IsQuitPosted());
    CMsg gained;
    gained.ID(3807) << uint32_t{5};
    net->incoming.push_back(gained);
    Pass();
    EXPECT_TRUE(dlg->IsQuitPosted());
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), Gbk("Zazevav在线时间0小时0分，共获得经验值5。"));
}

// Each box is centred on its owner: the jukebox's answers on the jukebox, the experience
// box on the dancer, the connection's boxes on the screen.
TEST_F(FrameTest, BoxesAreCentredOnTheirOwners) {
    Road();
    boxes.clear(); // the login notice
    boxesAt.clear();
    plat::MoveWindow(dlg->GetSafeHwnd(), 100, 80);
    dlg->OnCommand(CZazevavDlg::ID_JUKEBOX); // beside the dancer: (356, 80), 377 x 310
    ASSERT_EQ(dlg->Jukebox().X(), 356);
    CMsg noCoupons;
    noCoupons.ID(3805) << int32_t{1};
    net->incoming.push_back(noCoupons);
    Pass();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Gbk("欢乐券不足，无法播放"));
    EXPECT_EQ(boxesAt[0], std::make_pair(356 + (377 - 219) / 2, 80 + (310 - 139) / 2));

    command = CZazevavDlg::ID_EXIT;
    dlg->WindowProc(plat::WM_RBUTTONUP, 0, 0);
    CMsg gained;
    gained.ID(3807) << uint32_t{5};
    net->incoming.push_back(gained);
    Pass();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxesAt[1], std::make_pair(100 + (256 - 219) / 2, 80 + (256 - 139) / 2));

    net->connected = false;
    Pass();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2], Gbk("与服务器连接中断"));
    EXPECT_EQ(boxesAt[2], std::make_pair((1024 - 219) / 2, (768 - 139) / 2));
}

TEST_F(FrameTest, AnotherCompanionsHandOverHidesTheDancer) {
    Road();
    desktop.switchPending = true;
    Pass();
    EXPECT_TRUE(dlg->Core().IsHidden());
    EXPECT_FALSE(Shown());
    desktop.switchPending = true;
    Pass();
    EXPECT_TRUE(dlg->Core().IsHidden()) << "a hidden dancer stays hidden";
}

TEST_F(FrameTest, ADesktopChangeHidesTheDancerForAtLeast300MsAndRecaptures) {
    Road();
    const int captures = desktop.captures;
    desktop.changed = true;
    dlg->TimerPass();
    EXPECT_FALSE(desktop.changed);
    EXPECT_FALSE(Shown());
    Pass(300);
    EXPECT_FALSE(Shown());
    Pass(1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(desktop.captures, captures + 1);
}

TEST_F(FrameTest, TheSizeSettingResizesTheWindow) {
    Pass(); // the login dialog's event comes first
    for (int index : {0, 1, 2, 7}) {
        SCOPED_TRACE(index);
        dlg->Core().SetSizeIndex(index);
        Pass();
        plat::WinRect r;
        ASSERT_TRUE(plat::GetWindowRect(dlg->GetSafeHwnd(), r));
        const int want = index == 0 ? 128 : index == 1 ? 192 : 256;
        EXPECT_EQ(r.right - r.left, want);
        EXPECT_EQ(dlg->Core().GetWindowWidth(), want);
    }
}

TEST_F(FrameTest, TheThreeDialogsOpenBesideTheDancer) {
    Road();
    // Near the right edge of the screen: all three to the dancer's left.
    plat::MoveWindow(dlg->GetSafeHwnd(), 1024 - 256 - 10, 100);
    dlg->OnCommand(CZazevavDlg::ID_OPTIONS);
    dlg->OnCommand(CZazevavDlg::ID_JUKEBOX);
    dlg->OnCommand(CZazevavDlg::ID_WARDROBE);
    const int left = 1024 - 256 - 10;
    EXPECT_EQ(dlg->Options().X(), left - 279);
    EXPECT_EQ(dlg->Jukebox().X(), left - 377);
    EXPECT_EQ(dlg->Wardrobe().X(), left - 410);
    EXPECT_EQ(dlg->Options().Y(), 100);
    EXPECT_EQ(dlg->Jukebox().Y(), 100 + 168);
    EXPECT_EQ(dlg->Wardrobe().Y(), 0) << "above the dancer (100 - 277), kept on the screen";
    EXPECT_TRUE(dlg->Wardrobe().IsWindowVisible());
    // A connection reset hides them.
    dlg->Core().ResetConnection();
    EXPECT_FALSE(dlg->Options().IsWindowVisible());
}

// A right click on the tray icon while the loop waits for its timer: the click is
// taken in the timer's pass, and the menu it opens must leave the timer running.
TEST_F(FrameTest, TheCoreTicksWhileTheTrayMenuIsOpen) {
    Road();
    const chartmaker::ChartImage chart = comptest::SampleChart();
    ASSERT_TRUE(chartmaker::WriteBinaryFile("chart.gn", chart.file));
    net->incoming.push_back(comptest::PlayAnswer(0, 9999, &chart.header));
    Pass();
    CDancerCore& core = dlg->Core();
    ASSERT_TRUE(core.LoadDanceChart("chart.gn"));
    core.SetDanceFile(comptest::SampleDance());
    ASSERT_TRUE(core.StartDance());
    ASSERT_EQ(core.GetBarLength(), 2000u);
    const uint32_t danceStart = clock->time;
    dlg->trackMenu = nullptr; // the menu itself
    tray.Click(plat::WM_RBUTTONUP, 600, 400);

    constexpr int kOpenTurns = 500; // 5 s
    int openTurns = 0, closedTurns = 0;
    int ticksAtOpen = 0, ticksWhileOpen = 0;
    int32_t barsWhileOpen = 0, barAtOpen = 0;
    bool handledWhileOpen = false;
    Hand hand(clock, [&] {
        const plat::HWND menu = dlg->TrayMenuWindow();
        if (menu != nullptr) {
            if (openTurns++ == 0) {
                ticksAtOpen = clock->updates;
                barAtOpen = core.GetBarIndex();
                world::OwnPlayer p;
                p.name = "Mira";
                p.coupons = 9;
                net->incoming.push_back(world::CompanionAccountInfo(p, "dancer1"));
            }
            handledWhileOpen = handledWhileOpen || core.GetCoupons() == 9;
            if (openTurns == kOpenTurns) {
                ticksWhileOpen = clock->updates - ticksAtOpen;
                barsWhileOpen = core.GetBarIndex() - barAtOpen;
                plat::PostMessage(menu, plat::WM_KEYDOWN, plat::VK_ESCAPE, 0);
            }
        } else if (openTurns > 0 && ++closedTurns == 50) {
            dlg->PostQuit();
        }
        return true;
    });
    EXPECT_EQ(dlg->RunMessageLoop(), 0);
    ASSERT_EQ(openTurns, kOpenTurns) << "the menu opened from the tray's click";
    // 5 s of timer passes, 30 ms apart and a step late at most.
    EXPECT_GT(ticksWhileOpen, 5000 / 40 - 5);
    EXPECT_TRUE(handledWhileOpen) << "the server's message handled while the menu is open";
    EXPECT_EQ(barsWhileOpen, 2);
    EXPECT_EQ(core.GetBarIndex(), static_cast<int32_t>((clock->time - danceStart) / 2000))
        << "the dance on the song's bar after the menu";
}

// Choosing "选项" while the options are open keeps what they remembered at the opening.
TEST_F(FrameTest, CancelInTheOptionsPutsBackWhatWasThereBeforeTheyOpened) {
    comptest::WriteSkins(dir.Path());
    CDataPack pack;
    Road();
    CDancerCore& core = dlg->Core();
    core.SetVolume(35);
    core.SetSizeIndex(1);
    Pass();
    command = CZazevavDlg::ID_OPTIONS;
    tray.Click(plat::WM_RBUTTONUP);
    Pass();
    COptionDialog& options = dlg->Options();
    ASSERT_TRUE(options.IsWindowVisible());
    comptest::DialogTest::ClickControl(options, COptionDialog::IDC_SMALL);
    const plat::canvas::Rect bar = options.Volume().GetRect();
    comptest::DialogTest::Click(options, bar.x + 80, bar.y + 2);
    ASSERT_EQ(core.GetSizeIndex(), 0);
    ASSERT_EQ(int{core.GetVolume()}, 80);
    tray.Click(plat::WM_RBUTTONUP); // "选项" again
    Pass();
    EXPECT_TRUE(options.IsWindowVisible());
    EXPECT_EQ(options.Button(COptionDialog::IDC_SMALL).GetCheck(), 1);
    comptest::DialogTest::ClickControl(options, COptionDialog::IDC_CANCEL);
    EXPECT_EQ(core.GetSizeIndex(), 1);
    EXPECT_EQ(int{core.GetVolume()}, 35);
    EXPECT_FALSE(options.IsWindowVisible());
}

// SIGTERM while a box opened in the timer's pass waits for a person: the box ends, then
// the program, with status 0.
TEST_F(FrameTest, TheEndRequestEndsABoxOpenedInTheTimerPass) {
    Road();
    bool terminate = false;
    dlg->terminateRequested = [&] { return terminate; };
    CNoticeDlg* open = nullptr;
    std::string openText;
    int boxResult = -1;
    dlg->messageBox = [&](CNoticeDlg& box) {
        open = &box;
        openText = box.GetText();
        boxResult = box.DoModal();
        open = nullptr;
        return boxResult;
    };
    // The hand keeps a message waiting, so only the timer's pass ticks the core: it finds
    // the connection gone and opens the box.
    net->connected = false;
    int turnsAfter = -1;
    Hand hand(clock, [&] {
        if (open == nullptr) {
            return true;
        }
        if (!terminate) {
            terminate = true;
            turnsAfter = 0;
            return false; // a turn with nothing waiting, as the signal comes
        }
        ++turnsAfter;
        return true;
    });
    EXPECT_EQ(dlg->RunMessageLoop(), 0);
    EXPECT_EQ(openText, Gbk("与服务器连接中断"));
    EXPECT_EQ(boxResult, IDCANCEL);
    EXPECT_LE(turnsAfter, 1) << "the box ended when the request came";
}

TEST(CompanionPlacement, TheRuleForEachOrder) {
    struct Case {
        const char* what;
        plat::WinRect dancer;
        int order, width, height;
        PlacedDialog first, second;
        PlacementState state;
        int x, y, side;
    };
    const plat::WinRect d{100, 200, 356, 456};
    const Case cases[] = {
        {"first: right, top", d, 1, 279, 168, {}, {}, {}, 356, 200, 0},
        {"right edge: left", {800, 200, 1000, 456}, 1, 279, 168, {}, {}, {}, 521, 200, 0},
        {"second below", d, 2, 377, 310, {168, false}, {}, {}, 356, 368, 1},
        {"second above", {100, 400, 356, 656}, 2, 377, 310, {168, false}, {}, {}, 356, 90, 2},
        {"second, first moved", d, 2, 377, 310, {168, true}, {}, {}, 356, 200, 0},
        {"third below both", d, 3, 410, 277, {168, false}, {100, false}, {1, false}, 356, 468, 1},
        {"third, both no room", {100, 300, 356, 556}, 3, 410, 277, {168, false}, {310, false},
         {1, false}, 356, 23, 1},
        {"third, side above", d, 3, 410, 277, {168, false}, {310, false}, {2, false}, 356, 368, 2},
        {"third, dancer moved", d, 3, 410, 277, {168, false}, {310, false}, {1, true}, 356, 200, 1},
        {"third, second moved", d, 3, 410, 277, {168, false}, {310, true}, {1, false}, 356, 368, 1},
        {"third, first moved", d, 3, 410, 277, {168, true}, {310, false}, {1, false}, 356, 91, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacementState state = c.state;
        int x = 0, y = 0;
        PlaceBeside(c.dancer, 1024, 768, c.order, c.width, c.height, c.first, c.second, state, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(state.side, c.side);
        EXPECT_FALSE(state.dancerMoved);
    }
}

} // namespace
