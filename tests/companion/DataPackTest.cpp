/*
 * Loads skin pictures by name out of the sample archive and checks what comes back when a name or
 * the pack itself is missing. Constructing a CDataPack makes it the current instance, and the
 * second test needs none to be alive. The archive is opened before the lookups and closed after
 * them, which puts the default archive name back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "companion/DataPack.h"
#include "system/File.h"

namespace {

// The sample archive holds the skins where the companion looks for them.
TEST(DataPack, PicturesOfTheSampleArchiveByName) {
    CArcFile::StartArc((std::string(std::getenv("ZOR_BINARY_DIR")) + "/sample/Datas").c_str());
    CDataPack pack;
    ASSERT_EQ(CDataPack::GetInstance(), &pack);
    struct Case {
        const char* name;
        int width; // 0: missing
    };
    // Letter case and slash direction do not matter; an unknown or empty name gives no picture.
    const Case cases[] = {
        {"UI_Mini/LoginDlg/Login_Bg.png", 219},
        {"ui_mini\\logindlg\\LOGIN_BG.PNG", 219},
        {"UI_Mini/NoticeDlg/NoticeDlg_OK_2.png", 60},
        {"UI_Mini/NoticeDlg/NoticeDlg_OK_9.png", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const auto image = pack.LoadImage(c.name);
        EXPECT_EQ(image != nullptr ? image->Width() : 0, c.width) << c.name;
    }
    // A button's corners are cut out, its face is opaque.
    const auto ok = pack.LoadImage("UI_Mini/NoticeDlg/NoticeDlg_OK_0.png");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->AlphaAt(0, 0), 0);
    EXPECT_EQ(ok->AlphaAt(30, 10), 255);
    CArcFile::EndArc();
    EXPECT_EQ(GetCurrentArc(), "Datas.bin");
}

TEST(DataPack, NoPackNoPicture) {
    EXPECT_EQ(CDataPack::GetInstance(), nullptr);
    EXPECT_EQ(LoadPackImage("UI_Mini/LoginDlg/Login_Bg.png"), nullptr);
}

} // namespace
