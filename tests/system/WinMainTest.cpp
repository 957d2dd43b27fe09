/*
 * Runs the client's entry point in-process and checks what it leaves behind: the exit status, the
 * log file, the message boxes and the count of manager events. The command line parser is tested
 * on its own first. The other tests share a fixture that supplies a temporary directory, a null
 * window backend and a message box sink, so that WinMain can run without a display or a user.
 * Tests that need a certain login state install a factory before calling WinMain, and such a state
 * reports back through globals or static members, as the test never holds the object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/QuitDlg.h"
#include "ZorUIMgr.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "system/ClientConfig.h"
#include "system/InputMgrDInput.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "system/WinMain.h"
#include "system/ZorException.h"
#include "tests/support/Fixtures.h"
#include "tests/support/IdleState.h"
#include "tests/support/TempDir.h"

namespace {

struct CommandLineCase {
    const char* line;
    int tokens;
    const char* host;
    int port;
    int movie;
    int area;
};

// The result is the number of tokens used, which stops at four: the last case has six words and
// still gives 4. Missing tokens leave an empty host and zeros, a double space counts as one
// separator, and the area keeps only its low byte, so 300 becomes 44.
TEST(WinMainCommandLine, TokensFillTheConfiguration) {
    const CommandLineCase cases[] = {
        {"", 0, "", 0, 0, 0},
        {"10.0.0.1 9000", 2, "10.0.0.1", 9000, 0, 0},
        {"10.0.0.1 9000 1", 3, "10.0.0.1", 9000, 1, 0},
        {"10.0.0.1 9000 2", 3, "10.0.0.1", 9000, 0, 0}, // only exactly 1 enables the movie
        {"10.0.0.1  9000 0 7", 4, "10.0.0.1", 9000, 0, 7},
        {"h 1 1 300 extra tokens", 4, "h", 1, 1, 300 % 256},
    };
    test::ScopedTempDir dir; // the configuration creates config.dat
    for (const auto& c : cases) {
        // A new object for each case, so that a short line is checked against the defaults and not
        // against values the case before it parsed.
        CClientConfig config;
        EXPECT_EQ(ParseCommandLine(c.line, config), c.tokens) << c.line;
        EXPECT_STREQ(config.GetLoginHost(), c.host) << c.line;
        EXPECT_EQ(config.loginPort, c.port) << c.line;
        EXPECT_EQ(config.movieFlag, c.movie) << c.line;
        EXPECT_EQ(config.areaNumber, c.area) << c.line;
    }
}

TEST(WinMainCommandLine, LongHostIsCutToItsField) {
    test::ScopedTempDir dir;
    CClientConfig config;
    const std::string host(400, 'h');
    ParseCommandLine((host + " 1 0").c_str(), config);
    // One place of the field goes to the terminating zero, hence kHostSize - 1 characters of the
    // 400 given.
    EXPECT_EQ(std::string(config.GetLoginHost()), std::string(CClientConfig::kHostSize - 1, 'h'));
}

struct Box {
    std::string text, caption;
    uint32_t type;
    plat::DisplayMode display; // what the display ran and
    bool printHeld;            // whether Print Screen was still held as the box showed
};

// Both hooks installed in SetUp capture this, so TearDown has to clear them before the fixture is
// destroyed; the state factory is reset too, or the next test would start with this one's login
// state.
class WinMainRun : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
        test::WriteEmptyArchive();
        test::WriteWindowedConfig();
        plat::UseNullWindowBackend();
        plat::SetMessageBoxSink(
            [this](const std::string& text, const std::string& caption, uint32_t type) {
                // The display and the hot key are sampled inside the sink because the order
                // matters: after WinMain has returned, nothing would tell whether they were given
                // back before the box or after it.
                plat::DisplayMode display;
                plat::GetDisplayMode(display);
                m_boxes.push_back(
                    {text, caption, type, display, plat::IsHotKeyHeld(0, plat::VK_SNAPSHOT)});
                // Answering at once stands in for the user pressing OK, so the run goes on without
                // waiting.
                return plat::IDOK;
            });
        CSysRoot::SetSingletonObserver([this](const char*, bool) { ++m_managerEvents; });
    }
    void TearDown() override {
        plat::SetMessageBoxSink(nullptr);
        CSysRoot::SetSingletonObserver(nullptr);
        CStateMgr::SetDefaultFactory(nullptr);
    }

    test::ScopedTempDir m_dir;
    std::vector<Box> m_boxes;
    int m_managerEvents = 0;
};

// Two tokens are too few to start the client: WinMain returns 0 before the first manager is
// created, hence no events at all. The other runs pass a third token.
TEST_F(WinMainRun, TwoTokensEndAtOnceWithoutWindowLogOrMessage) {
    EXPECT_EQ(WinMain(nullptr, nullptr, "127.0.0.1 9000", 1), 0);
    EXPECT_EQ(m_managerEvents, 0);
    EXPECT_FALSE(m_dir.Exists("DefaultLog.xml"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WinMainRun, CleanRunDeletesTheLog) {
    plat::PostQuitMessage(0); // taken after the second start-up pass
    EXPECT_EQ(WinMain(nullptr, nullptr, "127.0.0.1 9000 0", 1), 0);
    // Two events per manager, one when it is created and one when it is released, so a manager
    // left alive would make the count fall short.
    EXPECT_EQ(m_managerEvents, 2 * CSysRoot::kSingletonCount);
    EXPECT_FALSE(m_dir.Exists("DefaultLog.xml"));
    EXPECT_TRUE(m_boxes.empty());
}

// The display and Print Screen as the failing login's loader found them.
plat::DisplayMode g_displayWhileLoading;
bool g_printHeldWhileLoading = false;

// Raises while the interface loads. The format and its argument give "Can't open arc index file
// [x.sai]", the text then expected in both the box and the log.
class FailingLogin : public test::IdleState {
public:
    void Load2DInterface() override {
        plat::GetDisplayMode(g_displayWhileLoading);
        g_printHeldWhileLoading = plat::IsHotKeyHeld(0, plat::VK_SNAPSHOT);
        ZOR_RAISE("FailingLogin::Load2DInterface", "Can't open arc index file [%s]", "x.sai");
    }
};

IState* MakeFailingState(uint32_t) {
    return new FailingLogin;
}

// In full screen: the display's mode and Print Screen are given back before the box.
TEST_F(WinMainRun, ExceptionKeepsTheLogAndShowsItsText) {
    // Replaces the windowed configuration from SetUp; the leading 1 asks for full screen. The
    // braces build the string from three separate bytes, so the zero in the middle is written as
    // well.
    std::ofstream("config.dat", std::ios::binary) << std::string{1, 0, 1};
    // The first mode is the desktop's, the second the one the client switches to. Seeing 800 by
    // 600 during loading and 1280 by 1024 in the box shows that the switch was made and then
    // undone.
    plat::SetNullDisplayModes({{1280, 1024, 32, 60}, {800, 600, 32, 60}});
    CStateMgr::SetDefaultFactory(&MakeFailingState);
    EXPECT_EQ(WinMain(nullptr, nullptr, "127.0.0.1 9000 0", 1), 1) << "the exit status";
    // Put back ahead of the first ASSERT, which would leave the test early and let these modes
    // reach later ones.
    plat::SetNullDisplayModes({{1024, 768, 32, 60}, {800, 600, 32, 60}});
    EXPECT_EQ(g_displayWhileLoading.width, 800);
    EXPECT_EQ(g_displayWhileLoading.height, 600);
    EXPECT_TRUE(g_printHeldWhileLoading);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Exception");
    EXPECT_EQ(m_boxes[0].text, "Can't open arc index file [x.sai]");
    EXPECT_EQ(m_boxes[0].type, plat::MB_OK | plat::MB_ICONERROR);
    EXPECT_EQ(m_boxes[0].display.width, 1280);
    EXPECT_EQ(m_boxes[0].display.height, 1024);
    EXPECT_FALSE(m_boxes[0].printHeld);
    ASSERT_TRUE(m_dir.Exists("DefaultLog.xml"));
    const std::string log = m_dir.Read("DefaultLog.xml");
    EXPECT_NE(log.find("<Message>Can't open arc index file [x.sai]</Message>"), std::string::npos);
    EXPECT_NE(log.find("<Function>IState::Update</Function>"), std::string::npos);
    // The fifteen start-up stages were counted, not written: the first event written
    // carries an id of 15 or more.
    EXPECT_EQ(log.find("Information"), std::string::npos);
    const auto first = log.find("<LogEvent id = \" ");
    ASSERT_NE(first, std::string::npos);
    // The search text is 17 characters long, so the substring begins at the number, and stoi stops
    // at the closing quote after it.
    EXPECT_GE(std::stoi(log.substr(first + 17)), 15);
    // Every manager was still released.
    EXPECT_EQ(m_managerEvents, 2 * CSysRoot::kSingletonCount);
}

TEST_F(WinMainRun, MissingArchiveEndsTheRunWithItsName) {
    // SetUp wrote this file, so removing it makes the run fail in CArcFile::StartArc, without any
    // failing state installed.
    std::remove("Datas.sai");
    EXPECT_EQ(WinMain(nullptr, nullptr, "127.0.0.1 1 0", 1), 1) << "the exit status";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, "Exception");
    EXPECT_EQ(m_boxes[0].text, "Can't open arc index file [Datas.sai]");
    const std::string log = m_dir.Read("DefaultLog.xml");
    EXPECT_NE(log.find("<Function>CArcFile::StartArc</Function>"), std::string::npos);
}

// Opens the quit box through the state manager's slot on its first frame; on the third
// checks the system screen and its input block, then presses OK as the input manager would.
class QuitBoxState : public test::IdleState {
public:
    static inline bool layoutShown = false;
    static inline bool othersBlocked = false;
    static inline int probePresses = 0;

    void MainStep() override {
        ++m_frames;
        // The second frame passes without action, which gives the new dialog a whole pass of the
        // main loop before it is inspected.
        if (m_frames == 1) {
            g_pStateMgr->quitDlg = new CQuitDlg;
            return;
        }
        if (m_frames != 3) {
            return;
        }
        layoutShown = g_pZorUIMgr->GetScreen(9)->GetFirstChild() != nullptr &&
                      g_pZorUIMgr->FindControl("Dialog-OK") != nullptr &&
                      g_pZorUIMgr->FindControl("Dialog-Cancel") != nullptr;
        // A button over the whole state screen: while the box is up it must get nothing.
        auto* probe = new Ctl2D::CCtlButton;
        RECT all{0, 0, 800, 600};
        probe->Create("n.an", nullptr, nullptr, nullptr, nullptr, &all, nullptr,
                      g_pZorUIMgr->GetScreen(3), -1);
        probe->List(6).Append(MakeMemberDelegate(this, &QuitBoxState::OnProbe));
        // The point is packed with x in the low and y in the high 16 bits: (10, 10) lies within
        // the probe's rectangle but away from the OK button.
        const InputEvent away{INPUT_LBUTTON_DOWN, 0, 10u | 10u << 16};
        const InputEvent awayUp{INPUT_LBUTTON_UP, 0, 10u | 10u << 16};
        // The operands run left to right, so the counter is read after both events. ProcessInput
        // returning true says that the input was taken, and a count of 0 says that the probe was
        // not the one to get it.
        othersBlocked = g_pZorUIMgr->ProcessInput(away) && g_pZorUIMgr->ProcessInput(awayUp) &&
                        probePresses == 0;
        const uint32_t ok = 352u | 352u << 16;
        // Emptying the queue first leaves just the move, press and release at (352, 352) to be
        // dispatched.
        g_pInputMgr->ClearEvents();
        g_pInputMgr->PushEvent({INPUT_MOUSE_MOVE, 0, ok});
        g_pInputMgr->PushEvent({INPUT_LBUTTON_DOWN, 0, ok});
        g_pInputMgr->PushEvent({INPUT_LBUTTON_UP, 0, ok});
        g_pInputMgr->DispatchEvents();
    }
    void OnProbe(uintptr_t, uintptr_t) { ++probePresses; }

private:
    int m_frames = 0;
};

IState* MakeQuitBoxState(uint32_t) {
    return new QuitBoxState;
}

// No quit message is posted here, unlike in the clean run: the OK press has to end the main loop.
TEST_F(WinMainRun, TheQuitBoxHoldsTheSystemScreenAndItsOkEndsTheRun) {
    CStateMgr::SetDefaultFactory(&MakeQuitBoxState);
    EXPECT_EQ(WinMain(nullptr, nullptr, "127.0.0.1 9000 0", 1), 0);
    EXPECT_TRUE(QuitBoxState::layoutShown);
    EXPECT_TRUE(QuitBoxState::othersBlocked);
    // Checked again after the run because the click on OK at (352, 352) also falls inside the
    // probe's rectangle.
    EXPECT_EQ(QuitBoxState::probePresses, 0);
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
