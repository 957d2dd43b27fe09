// The level-up help card: its box starts from the help flag, every tick and untick
// rewrites config.dat as exactly three bytes, and a file that cannot be written is skipped.
#include <gtest/gtest.h>

#include <filesystem>

#include "2DControl/CtlButton.h"
#include "state/dialog/MoveUpHelpDlg.h"
#include "tests/state/dialog/DialogFixture.h"

namespace dlgtest {
namespace {

class MoveUpHelpDlgTest : public DialogWorld {
protected:
    // Clicks the box as the mouse does (the click toggles it, then the handler reads it).
    void ClickBox() {
        const bool before = Checked("CheckMoveUpHelp");
        Fire("CheckMoveUpHelp");
        ASSERT_NE(Checked("CheckMoveUpHelp"), before);
    }
};

TEST_F(MoveUpHelpDlgTest, TickAndUntickRewriteTheThreeBytes) {
    config->fullScreen = 1;
    config->loginFlag = 7;
    config->levelUpHelp = 1;
    Open(new CMoveUpHelpDlg);
    EXPECT_FALSE(Checked("CheckMoveUpHelp"));
    ClickBox();
    EXPECT_EQ(config->levelUpHelp, 0);
    EXPECT_EQ(dir.Read("config.dat"), std::string("\x01\x07\x00", 3));
    ClickBox();
    EXPECT_EQ(config->levelUpHelp, 1);
    EXPECT_EQ(dir.Read("config.dat"), std::string("\x01\x07\x01", 3));
}

TEST_F(MoveUpHelpDlgTest, StartsTickedWhenTheCardIsOffAndOkOrEscClose) {
    config->levelUpHelp = 0;
    Open(new CMoveUpHelpDlg);
    EXPECT_TRUE(Checked("CheckMoveUpHelp"));
    Fire("ButtonOK");
    CloseFrames();
    EXPECT_TRUE(dlg->IsClosed());
    Open(new CMoveUpHelpDlg);
    dlg->OnEscape();
    CloseFrames();
    EXPECT_TRUE(dlg->IsClosed());
}

TEST_F(MoveUpHelpDlgTest, AnUnwritableFileWritesNothingAndGoesOn) {
    std::filesystem::remove(std::filesystem::path(dir.Path()) / "config.dat");
    std::filesystem::create_directory(std::filesystem::path(dir.Path()) / "config.dat");
    config->levelUpHelp = 1;
    Open(new CMoveUpHelpDlg);
    ClickBox();
    EXPECT_EQ(config->levelUpHelp, 0);
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(dir.Path()) / "config.dat"));
    Fire("ButtonOK");
    CloseFrames();
    EXPECT_TRUE(dlg->IsClosed());
}

} // namespace
} // namespace dlgtest
