// The tutorial selection dialog on its sample layout without 3-D resources: which lessons
// are open, marked and covered by progress, the hover that holds the key panel back, the
// panels, "next"'s key layout and result, and the ways out with result 4.
#include "state/play/TeachingDlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "ZorUIMgr.h"
#include "data/PlayerInfo.h"
#include "platform/text/Gbk.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/Mouse.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

// Drives the tutorial dialog through its real layout, packed into an archive for each test, and
// reads the outcome from named controls, the configuration and the dialog's result. SetUp must
// mount the archive before a dialog is opened, and TearDown unmounts it and clears the current
// folder so nothing carries over to the next test. Tests open a dialog with a given progress,
// click or hover, and then call Show or Frame, because a panel change or a close takes effect in a
// later pass and not in the click itself.
class TeachingDialog : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(std::string(ZOR_SOURCE_DIR) +
                         "/sample/UI/layouts/TeachingDlg/TeachingDlg.xml");
        const std::string layout((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        ASSERT_FALSE(layout.empty());
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        // The sample file is read as UTF-8 but stored in the archive as GBK, under a backslash
        // path starting at UI.
        writer.AddData("UI\\TeachingDlg\\TeachingDlg.xml", plat::Utf8ToGbk(layout));
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
        config = std::make_unique<CClientConfig>();
    }
    void TearDown() override {
        ClearCurrentArc();
        SetCurrentUIFolder("");
        CArcFile::EndArc();
    }
    void Frame(CTeachingDlg& dlg) {
        world.Advance(10);
        // The millisecond timer is copied from the clock after it advances, so the UI update and
        // the dialog work with the same time in each frame.
        world.milli.ms = world.clock->time;
        world.ui.Update();
        dlg.Show();
    }
    void Open(CTeachingDlg& dlg, uint8_t progress) {
        config->tutorialProgress = progress;
        // Opening takes a number of frames; the limit of 100, or one second at 10 ms each, makes a
        // dialog that never opens fail instead of hanging the test.
        for (int i = 0; i < 100 && !dlg.IsOpened(); ++i) {
            Frame(dlg);
        }
        ASSERT_TRUE(dlg.IsOpened());
    }
    static Ctl2D::CCtlBase* Find(const std::string& name) {
        Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void Click(const std::string& name) { ASSERT_TRUE(test::Click(world.ui, name)); }
    // "o" open, "-" closed; then "P" marked passed, "B" covered.
    static std::string Lessons() {
        std::string out;
        for (int i = 0; i < CTeachingDlg::kLessons; ++i) {
            const std::string n = std::to_string(i);
            out += Find("Button" + n)->IsDisabled() ? "-" : "o";
            out += Find("pass" + n)->IsVisible() ? "P" : "";
            out += Find("black" + n)->IsVisible() ? "B" : "";
            // A space follows each lesson, the last included, so the expected strings end with one
            // too.
            out += ' ';
        }
        return out;
    }

    test::ScopedTempDir dir;
    test::ControlWorld world;
    std::unique_ptr<CClientConfig> config;
};

TEST_F(TeachingDialog, ProgressOpensMarksAndCoversLessons) {
    const struct {
        uint8_t progress;
        const char* lessons;
    } rows[] = {
        {0, "o -B -B -B "},
        {1, "oP o -B -B "},
        {3, "oP oP oP o "},
        {4, "oP oP oP oP "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.progress);
        CTeachingDlg dlg;
        Open(dlg, row.progress);
        EXPECT_EQ(Lessons(), row.lessons);
        EXPECT_TRUE(Find("WinModeSelect")->IsVisible());
        EXPECT_FALSE(Find("WinKeySelect")->IsVisible());
    }
}

TEST_F(TeachingDialog, TheKeyPanelWaitsForThePointerToLeaveTheChosenPreview) {
    CTeachingDlg dlg;
    Open(dlg, 2);
    // The second argument tells entering (0) from leaving (1). Progress 2 leaves lesson 3 locked,
    // so entering its preview starts no dance.
    dlg.OnPreviewHover(3, 0);
    EXPECT_FALSE(dlg.IsDancing(3)) << "a locked lesson's preview stays still";
    dlg.OnPreviewHover(2, 0);
    EXPECT_TRUE(dlg.IsDancing(2));
    Click("Button2");
    EXPECT_EQ(config->tutorialLesson, 2);
    EXPECT_EQ(Lessons(), "-P -P - -B ") << "all four disabled while chosen";
    dlg.Show();
    EXPECT_FALSE(Find("WinKeySelect")->IsVisible()) << "still dancing";
    dlg.OnPreviewHover(2, 1);
    // Leaving the preview is not enough by itself: the next Show is what stops the dance, swaps
    // the panels and enables the open lessons again.
    dlg.Show();
    EXPECT_FALSE(dlg.IsDancing(2));
    EXPECT_TRUE(Find("WinKeySelect")->IsVisible());
    EXPECT_FALSE(Find("WinModeSelect")->IsVisible());
    EXPECT_EQ(Lessons(), "oP oP o -B ") << "the open ones enabled again";
    Click("prev");
    EXPECT_TRUE(Find("WinModeSelect")->IsVisible());
    EXPECT_FALSE(Find("WinKeySelect")->IsVisible());
}

TEST_F(TeachingDialog, NextBindsTheDefaultKeysAndStarts) {
    const uint8_t other[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Bindings unlike the defaults are applied first, so the comparison below passes only if
    // "next" really replaced them.
    config->ApplyKeyBindings(other);
    CTeachingDlg dlg;
    Open(dlg, 0);
    Click("Button0");
    // No preview is dancing here, so a single Show after the choice is enough to go on to the key
    // panel.
    dlg.Show();
    Click("next");
    EXPECT_EQ(dlg.GetResult(), CTeachingDlg::kStart);
    const uint8_t* keys = config->GetKeyBindings();
    EXPECT_EQ(std::string(keys, keys + 8),
              std::string(CTeachingDlg::kDefaultKeys, CTeachingDlg::kDefaultKeys + 8));
    // The result is set at the click, while closing still needs frames to run.
    for (int i = 0; i < 100 && !dlg.IsClosed(); ++i) {
        Frame(dlg);
    }
    EXPECT_TRUE(dlg.IsClosed());
}

TEST_F(TeachingDialog, QuitCloseAndEscCancel) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        CTeachingDlg dlg;
        Open(dlg, 1);
        if (way < 2) {
            Click(way == 0 ? "Quit" : "Close");
        } else {
            // The third way goes through the UI manager instead of a button, so it also checks
            // that the key reaches the dialog.
            g_pZorUIMgr->OnEscapeKey(1, 0, 0);
        }
        for (int i = 0; i < 100 && !dlg.IsClosed(); ++i) {
            Frame(dlg);
        }
        EXPECT_TRUE(dlg.IsClosed());
        EXPECT_EQ(dlg.GetResult(), CTeachingDlg::kCancelled);
    }
}

TEST(TeachingDancers, RecordsFollowTheLessonTable) {
    CPlayerInfo record;
    CTeachingDlg::FillDancer(3, record);
    EXPECT_EQ(record.sex, 0);
    EXPECT_EQ(record.bodySize, 2);
    EXPECT_EQ(record.equippedItems[0], 900007);
    EXPECT_EQ(record.equippedItems[5], 1411);
    EXPECT_EQ(record.equippedItems[6], kEmptyItem);
    // The same record is filled again, so the values left by lesson 3 must be overwritten: sex
    // goes from 0 to 1.
    CTeachingDlg::FillDancer(0, record);
    EXPECT_EQ(record.sex, 1);
    EXPECT_EQ(record.equippedItems[1], 1434);
}

} // namespace
