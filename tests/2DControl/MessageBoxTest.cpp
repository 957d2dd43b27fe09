// The message box and the quit box on the sample layouts: the buttons of each type, the
// codes they answer once after the opening effects, Esc, replacement without firing, a
// handler that opens the next box, the item-gained box, and the quit box's two buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "2DControl/QuitDlg.h"
#include "ZorUIMgr.h"
#include "platform/window/Window.h"
#include "system/File.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

using Ctl2D::CCtlBase;
using test::Mouse;

// Screen positions of the buttons of the sample layout.
struct Spot {
    // Used for the failure messages only; a click goes by the position.
    const char* name;
    int x, y;
};
// OK and Yes share one position, and so do Cancel and No, so the code a click answers also shows
// which of the two the box type put there. Close stands midway: (320 + 416) / 2 = 368.
constexpr Spot kOk{"Dialog-OK", 320, 345}, kCancel{"Dialog-Cancel", 416, 345},
    kYes{"Dialog-Yes", 320, 345}, kNo{"Dialog-No", 416, 345}, kClose{"Dialog-Close", 368, 345},
    kGamingClose{"Gaming-Close", 368, 372};

struct Results {
    std::vector<int> codes;
    void On(int code) { codes.push_back(code); }
};

class MessageBoxes : public ::testing::Test {
protected:
    // Packs the sample layouts into an archive in the temporary folder and opens it, so the boxes
    // read their layouts from there.
    void SetUp() override {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        test::AddSampleLayouts(writer);
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
        // The capture is static, so a button held at the end of an earlier test would otherwise
        // still count as pressed.
        Ctl2D::CtlCapture::control = nullptr;
        Ctl2D::CtlCapture::held = false;
    }
    // The box is closed first, while the manager and the archive are still in place. The current
    // archive and folder are cleared before EndArc ends the archive they may refer to.
    void TearDown() override {
        world.ui.CloseMessageBox();
        ClearCurrentArc();
        SetCurrentUIFolder("");
        CArcFile::EndArc();
    }
    // Advances in steps of 10 ms with one Update each, so 60 means six updates. An amount that is
    // no multiple of 10 is rounded up to the next step.
    void Frames(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            world.Advance(10);
            // The world has two time sources, and both have to show the same time when Update
            // runs.
            world.milli.ms = world.clock->time;
            world.ui.Update();
        }
    }
    // The handler is added after the box is opened, so it hears answers but nothing from the
    // opening itself.
    CNoticeBoxDlg* Open(int type, Results* results = nullptr, bool param = true) {
        CNoticeBoxDlg* box = world.ui.MessageBox(type, param);
        if (results) {
            box->m_results.Append(MakeMemberDelegate(results, &Results::On));
        }
        return box;
    }
    // Move, press and release go in with no Update between them. What has changed right after a
    // click was therefore done inside the input calls.
    void Click(const Spot& s) {
        world.ui.ProcessInput(Mouse(INPUT_MOUSE_MOVE, s.x, s.y));
        world.ui.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, s.x, s.y));
        world.ui.ProcessInput(Mouse(INPUT_LBUTTON_UP, s.x, s.y));
    }
    void Esc() { world.ui.ProcessInput({INPUT_KEY_UP, 1, 0}); }
    // False also for a name that is not registered, so a hidden entry holds for a control that is
    // absent as well as for one that is out of sight or disabled.
    bool Usable(const char* name) {
        CCtlBase* c = world.ui.FindControl(name);
        return c != nullptr && c->IsShown() && !c->IsDisabled();
    }

    test::ScopedTempDir dir;
    test::ControlWorld world;
};

TEST_F(MessageBoxes, EachTypeShowsItsButtons) {
    struct Case {
        int type;
        bool param;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {
        {0,
         true,
         {"NoticeDlg", "Button_NULL"},
         {"Button", "Dialog-OK", "Dialog-Cancel", "Dialog-Yes", "Dialog-No", "Dialog-Close"}},
        {0, false, {}, {"NoticeDlg"}},
        {1,
         true,
         {"NoticeDlg", "Dialog-Close"},
         {"Dialog-OK", "Dialog-Cancel", "Dialog-Yes", "Dialog-No", "Button_NULL", "connect_time"}},
        {2, true, {"Dialog-OK"}, {"Dialog-Cancel", "Dialog-Yes", "Dialog-No", "Dialog-Close"}},
        {3, true, {"Dialog-OK", "Dialog-Cancel"}, {"Dialog-Yes", "Dialog-No", "Dialog-Close"}},
        {4, true, {"Dialog-Yes", "Dialog-No"}, {"Dialog-OK", "Dialog-Cancel", "Dialog-Close"}},
        {5, true, {"GamingNoticeDlg", "Gaming-Close"}, {"NoticeDlg", "Dialog-Close"}},
        {9, true, {"Button_NULL"}, {"Dialog-Close"}}, // taken as 0
    };
    for (const Case& c : cases) {
        // Each round replaces the box of the round before, which is still open.
        CNoticeBoxDlg* box = Open(c.type, nullptr, c.param);
        // Long enough for the opening effects, during which the buttons do not yet take input.
        Frames(200);
        for (const char* name : c.shown) {
            EXPECT_TRUE(Usable(name)) << "type " << c.type << ": " << name;
        }
        for (const char* name : c.hidden) {
            EXPECT_FALSE(Usable(name)) << "type " << c.type << ": " << name;
        }
        EXPECT_EQ(box->GetType(), c.type > 5 ? 0 : c.type);
    }
}

TEST_F(MessageBoxes, AButtonAnswersItsCodeOnceAfterTheOpeningEffects) {
    struct Case {
        int type;
        Spot button;
        int code;
    } cases[] = {{1, kClose, 0}, {2, kOk, 1}, {3, kOk, 1},         {3, kCancel, 2},
                 {4, kYes, 3},   {4, kNo, 4}, {5, kGamingClose, 0}};
    for (const Case& c : cases) {
        Results results;
        Open(c.type, &results);
        // The first click comes at 60 ms and is lost, as the empty list at 70 ms shows. At 220 ms
        // two clicks follow each other and the list holds one code, so the second is ignored.
        Frames(60);
        Click(c.button); // still opening: no input
        Frames(10);
        EXPECT_TRUE(results.codes.empty()) << c.button.name;
        Frames(150);
        Click(c.button);
        Click(c.button);
        Frames(10);
        EXPECT_EQ(results.codes, std::vector<int>{c.code}) << c.button.name;
        ASSERT_NE(world.ui.GetMessageBox(), nullptr) << "closing for 140 ms";
        // Well past the 140 ms of closing, after which the manager has let go of the box by
        // itself.
        Frames(300);
        EXPECT_EQ(world.ui.GetMessageBox(), nullptr) << c.button.name;
        EXPECT_FALSE(world.ui.IsModalOpen());
    }
}

TEST_F(MessageBoxes, EscAnswersCancelNoOrCloseAndNothingElse) {
    struct Case {
        int type;
        std::vector<int> codes;
    } cases[] = {{1, {0}}, {2, {}}, {3, {2}}, {4, {4}}, {0, {}}, {5, {}}};
    for (const Case& c : cases) {
        Results results;
        Open(c.type, &results);
        Frames(200);
        Esc();
        Frames(10);
        EXPECT_EQ(results.codes, c.codes) << "type " << c.type;
    }
}

TEST_F(MessageBoxes, TypeZeroIgnoresClicksAndAReplacedBoxNeverFires) {
    Results first;
    Open(0, &first);
    Frames(200);
    Click(kClose);
    Frames(10);
    EXPECT_NE(world.ui.GetMessageBox(), nullptr);
    Results second;
    // Takes the place of the first box while that is still waiting for an answer. The list of the
    // first must stay empty, through both the ignored click and the replacement.
    Open(1, &second);
    Frames(200);
    Click(kClose);
    Frames(10);
    EXPECT_TRUE(first.codes.empty());
    EXPECT_EQ(second.codes, std::vector<int>{0});
}

// A result handler that opens the next box: the box it answered is gone, the new one is up.
struct Chain {
    CZorUIMgr* ui = nullptr;
    CNoticeBoxDlg* next = nullptr;
    int calls = 0;
    // Called from within the answer of the old box, so the manager has to cope with a new box
    // while the old one is still running its handlers.
    void On(int) {
        ++calls;
        next = ui->MessageBox(2, true);
        ui->SetMessageText("next");
    }
};

TEST_F(MessageBoxes, AHandlerMayReplaceTheBoxThatAnswered) {
    // Sets just the manager; the other members keep their defaults.
    Chain chain{&world.ui};
    CNoticeBoxDlg* box = Open(3);
    box->m_results.Append(MakeMemberDelegate(&chain, &Chain::On));
    Frames(200);
    Click(kOk);
    Frames(10);
    // The handler is tied to the first box alone, and the new box has an OK button at the same
    // place; one click gives one call.
    EXPECT_EQ(chain.calls, 1);
    ASSERT_NE(chain.next, nullptr);
    EXPECT_EQ(world.ui.GetMessageBox(), chain.next);
    // Longer than the 140 ms the old box takes to close, so the end of its closing must not take
    // the new box with it.
    Frames(200);
    EXPECT_EQ(world.ui.GetMessageBox(), chain.next);
    auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(world.ui.FindControl("State-Label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "next");
    EXPECT_TRUE(Usable("Dialog-OK"));
}

// Closes the box from its own result handler, as a state does when it acts on the answer.
struct Closer {
    CZorUIMgr* ui = nullptr;
    int calls = 0;
    void On(int) {
        ++calls;
        ui->CloseMessageBox();
    }
};

TEST_F(MessageBoxes, AHandlerMayCloseTheBoxThatAnswered) {
    Closer closer{&world.ui};
    Results later;
    CNoticeBoxDlg* box = Open(3);
    box->m_results.Append(MakeMemberDelegate(&closer, &Closer::On));
    // Added second, so it runs after the handler that has already closed the box.
    box->m_results.Append(MakeMemberDelegate(&later, &Results::On));
    Frames(200);
    Click(kOk); // the button pressed is on the screen being closed
    // No frame has passed since the click: the handlers ran inside the input call, and the box is
    // gone at once without its closing time.
    EXPECT_EQ(closer.calls, 1);
    EXPECT_EQ(later.codes, std::vector<int>{CNoticeBoxDlg::kOk}) << "later handlers still run";
    EXPECT_EQ(world.ui.GetMessageBox(), nullptr);
    EXPECT_EQ(world.ui.GetScreen(CZorUIMgr::SCREEN_MESSAGE)->GetFirstChild(), nullptr);
    EXPECT_EQ(world.ui.FindControl("Dialog-OK"), nullptr);
    EXPECT_FALSE(world.ui.GetScreen(CZorUIMgr::SCREEN_STATE)->IsDisabled());
    // Clicks where the button was; with the screen empty nothing answers, and the count stays at
    // 1.
    Click(kOk);
    Frames(200);
    EXPECT_EQ(closer.calls, 1);
}

TEST_F(MessageBoxes, TheOldLayoutOfAReplacedBoxNeverCallsIntoIt) {
    Chain chain{&world.ui};
    CNoticeBoxDlg* box = Open(3);
    box->m_results.Append(MakeMemberDelegate(&chain, &Chain::On));
    Frames(200);
    Click(kOk);
    // One long frame: the old layout's closing effects end before the next box rebuilds
    // the screen.
    world.Advance(400);
    world.milli.ms = world.clock->time;
    world.ui.Update();
    EXPECT_EQ(world.ui.GetMessageBox(), chain.next);
    Frames(200);
    EXPECT_TRUE(Usable("Dialog-OK"));
}

TEST_F(MessageBoxes, TheItemGainedBoxShowsItsItemAfterOpening) {
    Open(5);
    // Set right after opening, while the preview is still hidden; the item is stored at once and
    // shown when the opening is over.
    world.ui.SetMessageItem(200123, "Hat");
    auto* preview = dynamic_cast<Ctl2D::CCtlAvtShow*>(world.ui.FindControl("Gaming-ItemAvt"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetShownItem(), 200123u);
    EXPECT_FALSE(preview->IsShown()) << "hidden while opening";
    Frames(200);
    EXPECT_TRUE(preview->IsShown());
    auto* name1 = dynamic_cast<Ctl2D::CCtlLabel*>(world.ui.FindControl("Gaming-ItemName1"));
    auto* name0 = dynamic_cast<Ctl2D::CCtlLabel*>(world.ui.FindControl("Gaming-ItemName0"));
    ASSERT_NE(name1, nullptr);
    ASSERT_NE(name0, nullptr);
    EXPECT_EQ(name1->GetText(), "Hat");
    EXPECT_EQ(name0->GetText(), "\xB3\xC9\xB9\xA6\xBB\xF1\xB5\xC3\xB5\xC0\xBE\xDF");
}

TEST_F(MessageBoxes, TheQuitBoxBlocksOtherScreensPostsTheQuitOnOkAndClosesOnCancel) {
    // Messages posted to this backend can be read back below with PeekMessage, without a real
    // window.
    plat::UseNullWindowBackend();
    auto quit = std::make_unique<CQuitDlg>();
    quit->Show();
    EXPECT_TRUE(world.ui.GetScreen(9)->GetFirstChild() != nullptr);
    // The positions of the message box's buttons serve here too. No frames are run first, so the
    // quit box takes input as soon as it is shown.
    Click(kCancel);
    EXPECT_TRUE(quit->IsClosed());
    // Cancel only marks the dialog as closed, and the test still owns it. After its destruction
    // screen 9 is empty and the input block is back at 0.
    quit.reset();
    EXPECT_EQ(world.ui.GetScreen(9)->GetFirstChild(), nullptr);
    EXPECT_EQ(g_uiInputBlocked, 0);

    quit = std::make_unique<CQuitDlg>();
    quit->Show();
    EXPECT_EQ(g_uiInputBlocked, 1);
    Click(kOk);
    plat::MSG msg{};
    bool quitPosted = false;
    // Empties the whole queue, since other messages may stand before the quit; |= keeps the flag
    // set once it has been seen.
    while (plat::PeekMessage(msg)) {
        quitPosted |= msg.message == plat::WM_QUIT;
    }
    EXPECT_TRUE(quitPosted);
}

} // namespace
