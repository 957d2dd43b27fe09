// The options dialog: what showing it remembers, cancel and save, the speed and volume
// positions, and clicks on the volume bar.
#include <gtest/gtest.h>

#include <fstream>

#include "companion/OptionDialog.h"
#include "tests/companion/DialogFixture.h"

namespace {

using comptest::DialogTest;

// Runs the options dialog against the fixture's core: a test sets values on the core, shows the
// dialog, clicks or sends commands, and reads the outcome from the core, the controls or the
// config file. The dialog is created after the base fixture's SetUp. Values have to be set before
// Show, because cancel puts back what was in force at that moment.
class OptionTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(dlg.Create());
    }
    // Reads the whole file from the working directory. A file that was never written gives an
    // empty vector, so check the size before indexing.
    std::vector<uint8_t> SavedBytes() const {
        std::ifstream in(CDancerCore::kConfigFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    COptionDialog dlg;
};

TEST_F(OptionTest, ShowingRemembersAndCancelPutsBack) {
    core->SetVolume(35);
    core->SetSizeIndex(1);
    dlg.Show();
    // The slider has one position for ten units of volume, so 35 shows as 3. Reading the volume
    // back from the slider would give 30.
    EXPECT_EQ(dlg.Volume().GetPos(), 3);
    EXPECT_EQ(dlg.Button(COptionDialog::IDC_MEDIUM).GetCheck(), 1);
    EXPECT_EQ(dlg.Button(COptionDialog::IDC_LARGE).GetCheck(), 0);
    // The size in force clicked again stays ticked and is set again.
    comptest::DialogTest::ClickControl(dlg, COptionDialog::IDC_MEDIUM);
    EXPECT_EQ(dlg.Button(COptionDialog::IDC_MEDIUM).GetCheck(), 1);
    EXPECT_EQ(core->GetSizeIndex(), 1);
    comptest::DialogTest::ClickControl(dlg, COptionDialog::IDC_SMALL);
    EXPECT_EQ(core->GetSizeIndex(), 0);
    EXPECT_EQ(dlg.Button(COptionDialog::IDC_MEDIUM).GetCheck(), 0);
    comptest::DialogTest::ClickControl(dlg, COptionDialog::IDC_CANCEL);
    EXPECT_EQ(core->GetVolume(), 35) << "the value at the showing, not 30";
    EXPECT_EQ(core->GetSizeIndex(), 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(OptionTest, DefaultsThenCancelOrSave) {
    core->SetVolume(70);
    core->SetSizeIndex(0);
    core->SetTopmost(0);
    core->SetNoticeEnabled(0);
    core->SetSpeed(4.0f);
    dlg.Show();
    dlg.OnCommand(COptionDialog::IDC_DEFAULTS);
    EXPECT_EQ(core->GetVolume(), 30);
    EXPECT_EQ(dlg.Volume().GetPos(), 3);
    EXPECT_EQ(dlg.Speed().GetPos(), 5);
    EXPECT_EQ(core->GetSpeed(), 1.0f);
    dlg.OnCommand(COptionDialog::IDC_CANCEL);
    EXPECT_EQ(core->GetVolume(), 70);
    EXPECT_EQ(core->GetSizeIndex(), 0);
    EXPECT_EQ(core->GetTopmost(), 0);
    EXPECT_EQ(core->GetNoticeEnabled(), 0);
    EXPECT_EQ(core->GetSpeed(), 4.0f);
    dlg.Show();
    dlg.OnCommand(COptionDialog::IDC_DEFAULTS);
    dlg.OnCommand(COptionDialog::IDC_SAVE);
    // Byte 2 is the size index, 3 the volume, 4 topmost and 5 the notice switch. The values are
    // the defaults, not the 0, 70, 0, 0 set above.
    const std::vector<uint8_t> bytes = SavedBytes();
    ASSERT_EQ(bytes.size(), 6u);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(bytes[3], 30);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 1);
    EXPECT_FALSE(dlg.IsWindowVisible());
}

TEST_F(OptionTest, SpeedsAndVolumeClicksFindTheirPositions) {
    struct Speed {
        float speed;
        // 0.3 is none of the slider's speeds and lands on 5, the position of speed 1.0.
        int position;
    } speeds[] = {{8.0f, 10}, {0.125f, 0}, {1.0f, 5}, {0.3f, 5}};
    for (const Speed& s : speeds) {
        core->SetSpeed(s.speed);
        dlg.ShowWindow(false); // closed and opened again
        dlg.Show();
        EXPECT_EQ(dlg.Speed().GetPos(), s.position) << s.speed;
    }
    // The volume bar: 100 pixels of 0-10.
    const plat::canvas::Rect bar = dlg.Volume().GetRect();
    ASSERT_EQ(bar.w, 100);
    // Ten pixels make one position and the remainder is dropped: x = 99 gives position 9 and
    // volume 90.
    struct Click {
        int x;
        int volume;
    } clicks[] = {{50, 50}, {99, 90}, {0, 0}};
    for (const Click& c : clicks) {
        comptest::DialogTest::Click(dlg, bar.x + c.x, bar.y + 2);
        EXPECT_EQ(core->GetVolume(), c.volume) << c.x;
    }
    EXPECT_EQ(COptionDialog::SpeedFromIndex(7), 1.0f);
    EXPECT_EQ(COptionDialog::IndexFromSpeed(3.0f), 3);
}

} // namespace
