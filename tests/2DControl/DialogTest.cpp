// The dialog base: usable only after its opening effects, closing with the reverse ones,
// Close while opening, Esc on the default control, and the dialog stack kept right when
// dialogs go out of order.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/DialogBase.h"
#include "ZorUIMgr.h"
#include "system/File.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

using Ctl2D::CCtlBase;

class TestDlg : public CDialogBase {
public:
    TestDlg(bool fade, bool rotation, bool scale, const char* layout = "dlg\\Test.xml")
        : m_layout(layout) {
        m_fade = fade;
        m_rotation = rotation;
        m_scale = scale;
    }
    ~TestDlg() override {
        if (g_pZorUIMgr && !keepScreen) {
            g_pZorUIMgr->CloseDialogScreen();
        }
    }
    void ShowExtraControls() override { ++extrasShown; }
    void HideExtraControls() override { ++extrasHidden; }
    void SetDefault(CCtlBase* control) { m_defaultControl = control; }

    int extrasShown = 0, extrasHidden = 0, updates = 0;
    bool keepScreen = false; // leaves its layout behind when deleted

protected:
    void Initialize() override {
        SetCurrentArc("Datas\\UI.bin");
        g_pZorUIMgr->OpenDialogScreen(m_layout, true);
    }
    void Update() override { ++updates; }

private:
    const char* m_layout;
};

struct Clicks {
    int n = 0;
    uintptr_t code = 99;
    void On(uintptr_t a, uintptr_t, uintptr_t) {
        ++n;
        code = a;
    }
};

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        writer.AddData("UI\\dlg\\Test.xml",
                       "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"250\" y=\"200\" "
                       "w=\"300\" h=\"200\"><Window name=\"Inner\" x=\"10\" y=\"10\" w=\"20\" "
                       "h=\"20\"/></WinMainEffect></Screen>");
        writer.AddData("UI\\dlg\\Bare.xml",
                       "<Screen><Window name=\"Plain\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"/></Screen>");
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
    }
    void TearDown() override {
        ClearCurrentArc();
        SetCurrentUIFolder("");
        CArcFile::EndArc();
    }
    // One frame: the clocks move, the screens and their effects step, the dialog updates.
    void Frame(CDialogBase& dlg, uint32_t ms) {
        world.Advance(ms);
        world.milli.ms = world.clock->time; // rotations step on the millisecond clock
        world.ui.Update();
        dlg.Show();
    }
    void FramesFor(CDialogBase& dlg, uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            Frame(dlg, 10);
        }
    }
    // Milliseconds of 10 ms frames until the dialog is opened (or closed), at most 1 s.
    uint32_t Until(TestDlg& dlg, bool closed) {
        uint32_t t = 0;
        while (t < 1000 && (closed ? !dlg.IsClosed() : !dlg.IsOpened())) {
            Frame(dlg, 10);
            t += 10;
        }
        return t;
    }

    test::ScopedTempDir dir;
    test::ControlWorld world;
};

TEST_F(Dialogs, UsableOnlyAfterEveryOpeningEffectAndClosedAfterEveryClosingOne) {
    struct Case {
        bool fade, rotation, scale;
    } cases[] = {{true, true, true}, {true, false, true}, {false, true, false}};
    for (const Case& c : cases) {
        TestDlg dlg(c.fade, c.rotation, c.scale);
        Frame(dlg, 0);
        ASSERT_NE(dlg.GetRoot(), nullptr);
        EXPECT_EQ(dlg.extrasHidden, 1);
        EXPECT_TRUE(dlg.GetRoot()->IsDisabled()) << "no input while opening";
        const uint32_t opening = Until(dlg, false);
        // About the 200 ms of a pass.
        EXPECT_GE(opening, 100u);
        EXPECT_LE(opening, 260u);
        EXPECT_TRUE(dlg.IsOpened());
        EXPECT_FALSE(dlg.GetRoot()->IsDisabled());
        EXPECT_EQ(dlg.extrasShown, 1);
        EXPECT_GT(dlg.updates, 0);

        dlg.Close();
        EXPECT_TRUE(dlg.GetRoot()->IsDisabled());
        EXPECT_EQ(dlg.extrasHidden, 2);
        EXPECT_FALSE(dlg.IsClosed());
        const uint32_t closing = Until(dlg, true);
        EXPECT_GE(closing, 100u);
        EXPECT_LE(closing, 260u);
    }
}

TEST_F(Dialogs, CloseWhileOpeningOrWithoutEffectsClosesAtOnce) {
    {
        TestDlg opening(true, false, true);
        Frame(opening, 0);
        FramesFor(opening, 50);
        opening.Close();
        EXPECT_TRUE(opening.IsClosed());
    }
    {
        TestDlg plain(false, false, false);
        Frame(plain, 0);
        EXPECT_FALSE(plain.GetRoot()->IsDisabled());
        // Nothing to wait for: open at once, its extra controls shown again.
        EXPECT_TRUE(plain.IsOpened());
        EXPECT_EQ(plain.extrasShown, 1);
        plain.Close();
        EXPECT_TRUE(plain.IsClosed());
    }

    // A layout without the root window: no effects, closes at once.
    TestDlg bare(true, true, true, "dlg\\Bare.xml");
    Frame(bare, 0);
    EXPECT_EQ(bare.GetRoot(), nullptr);
    EXPECT_TRUE(bare.IsOpened());
    EXPECT_EQ(bare.extrasShown, 1);
    bare.Close();
    EXPECT_TRUE(bare.IsClosed());
}

TEST_F(Dialogs, EscClicksTheDefaultControlOfTheLastDialog) {
    auto first = std::make_unique<TestDlg>(false, false, false);
    auto second = std::make_unique<TestDlg>(false, false, false);
    Frame(*second, 0);
    Clicks clicks;
    CCtlBase* inner = world.ui.FindControl("Inner");
    ASSERT_NE(inner, nullptr);
    inner->List(2).Append(MakeMemberDelegate(&clicks, &Clicks::On));
    second->SetDefault(inner);
    world.ui.OnEscapeKey(1, 0, 0);
    EXPECT_EQ(clicks.n, 1);
    EXPECT_EQ(clicks.code, 0u);
    second->SetDefault(nullptr);
    second->OnEscape(); // no default control: nothing
    EXPECT_EQ(clicks.n, 1);
}

TEST_F(Dialogs, ADialogDeletedOutOfOrderLeavesTheStackToTheOthers) {
    auto a = std::make_unique<TestDlg>(false, false, false);
    auto b = std::make_unique<TestDlg>(false, false, false);
    auto c = std::make_unique<TestDlg>(false, false, false);
    ASSERT_EQ(world.ui.GetDialogStack().size(), 3u);
    b.reset();
    EXPECT_EQ(world.ui.GetDialogStack(),
              (std::vector<CDialogBase*>{a.get(), static_cast<CDialogBase*>(c.get())}));
    c.reset();
    EXPECT_EQ(world.ui.GetDialogStack(), (std::vector<CDialogBase*>{a.get()}));
}

TEST_F(Dialogs, ADialogWhoseLayoutWasReplacedTouchesNoneOfItsFreedControls) {
    auto first = std::make_unique<TestDlg>(true, false, true);
    FramesFor(*first, 300);
    ASSERT_TRUE(first->IsOpened());
    Clicks clicks;
    CCtlBase* inner = world.ui.FindControl("Inner");
    ASSERT_NE(inner, nullptr);
    inner->List(2).Append(MakeMemberDelegate(&clicks, &Clicks::On));
    first->SetDefault(inner);
    // A second dialog builds into the same screen: the first one's layout goes.
    auto second = std::make_unique<TestDlg>(false, false, false, "dlg\\Bare.xml");
    Frame(*second, 0);
    EXPECT_EQ(world.ui.FindControl("WinMainEffect"), nullptr);
    EXPECT_EQ(world.ui.FindControl("Inner"), nullptr);
    EXPECT_EQ(first->GetRoot(), nullptr);
    first->OnEscape(); // its default control is gone
    EXPECT_EQ(clicks.n, 0);
    first->Close(); // nothing left to animate
    EXPECT_TRUE(first->IsClosed());
}

TEST_F(Dialogs, EffectsOfALayoutThatOutlivesItsDialogNeverCallIntoIt) {
    auto dlg = std::make_unique<TestDlg>(true, true, true);
    FramesFor(*dlg, 300);
    ASSERT_TRUE(dlg->IsOpened());
    dlg->Close();
    dlg->keepScreen = true;
    CCtlBase* root = dlg->GetRoot();
    ASSERT_NE(root, nullptr);
    dlg.reset(); // deleted while its closing effects run on the root it leaves behind
    for (int i = 0; i < 30; ++i) {
        world.Advance(10);
        world.milli.ms = world.clock->time;
        world.ui.Update();
    }
    EXPECT_TRUE(root->IsDisabled()) << "left as it was when closing began";
}

// The keyboard goes to the manager's shared edit, which exists only once the manager is
// initialised; without either a dialog leaves the focus alone.
TEST(DialogFocus, WithoutAManagerOrItsSharedEditNothingIsFocused) {
    ASSERT_EQ(g_pZorUIMgr, nullptr);
    { CDialogBase dialog; }
    CZorUIMgr ui;
    { CDialogBase dialog; }
    EXPECT_EQ(Ctl2D::GetKeyboardFocus(), nullptr);
}

} // namespace
