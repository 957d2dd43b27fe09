// The companion's dialogs as they look: the jukebox's library page and its playlist page
// with the playing row, the wardrobe's cells and frames, the options and the bulletin strip
// mid-run (the sample's skins and song list; no render device, so no 3-D preview).
#include <gtest/gtest.h>

#include <unistd.h>

#include "companion/BulletinDlg.h"
#include "companion/OptionDialog.h"
#include "companion/SongListDlg.h"
#include "companion/WardRobeDlg.h"
#include "note/SongMgr.h"
#include "tests/companion/DialogFixture.h"
#include "tests/support/CanvasScreen.h"
#include "tests/support/Golden.h"
#include "tests/support/ScreenSource.h"

namespace {

using comptest::DialogTest;

class DialogGolden : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        const std::string music = std::string(ZOR_BINARY_DIR) + "/sample/music";
        ASSERT_EQ(symlink(music.c_str(), "music"), 0);
        songs.LoadWithoutCharts();
    }
    static test::Picture Shot(CSkinDialog& dlg) {
        return test::Painted(dlg.Width(), dlg.Height(),
                             [&dlg](plat::canvas::ICanvas& canvas) { dlg.Render(canvas); });
    }
    CSongMgr songs;
};

TEST_F(DialogGolden, JukeboxPages) {
    CSongListDlg dlg;
    dlg.UseLibrary({3, 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11});
    ASSERT_TRUE(dlg.Create());
    core->SetJukebox(&dlg);
    dlg.Show();
    Click(dlg, 100, 87 + 2 + 14 + 3); // the sample song, second row
    test::ExpectGolden("companion-jukebox-library", Shot(dlg));
    dlg.OnCommand(CSongListDlg::IDC_ADD);
    core->AddToPlaylist(3);
    core->StartSong(0); // plays: its row is highlighted
    dlg.OnCommand(CSongListDlg::IDC_PLAYLIST_TAB);
    test::ExpectGolden("companion-jukebox-playlist", Shot(dlg));
    core->SetJukebox(nullptr);
}

// The first rows of the library list: number, name, whole length, singer.
TEST_F(DialogGolden, JukeboxRows) {
    CSongListDlg dlg;
    dlg.UseLibrary({3, 0, 1});
    ASSERT_TRUE(dlg.Create());
    dlg.Show();
    const test::Picture rows = test::Crop(Shot(dlg), 10, 87, 357, 2 + 3 * 14);
    test::ExpectGolden("companion-jukebox-rows", rows, test::GoldenMode::Exact);
}

TEST_F(DialogGolden, WardrobeCellsAndFrames) {
    Road();
    std::vector<world::BagItem> items;
    for (int i = 0; i < 8; ++i) {
        world::BagItem item;
        item.slot = static_cast<uint16_t>(40 + i);
        item.id = 2101 + i;
        items.push_back(item);
    }
    Push(world::Bag(items));
    Tick();
    CWardRobeDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.Show();
    dlg.WindowProc(plat::WM_MOUSEMOVE, 0, comptest::At(260, 150)); // over cell 4
    test::ExpectGolden("companion-wardrobe-cells", Shot(dlg));
}

TEST_F(DialogGolden, OptionsAndBulletin) {
    core->SetVolume(60);
    core->SetSizeIndex(1);
    core->SetTopmost(0);
    COptionDialog options;
    ASSERT_TRUE(options.Create());
    options.Show();
    test::ExpectGolden("companion-options", Shot(options));
    CBulletinDlg& strip = *core->GetBulletin();
    strip.SetText("Welcome to the sample world!");
    for (int i = 0; i < 120; ++i) {
        strip.OnTimer(CBulletinDlg::kTimerId);
    }
    // The strip's colours are fixed: white on RGB(0, 164, 198) measures 2.95:1, just under
    // the 3:1 every other text is held to.
    const test::AcceptedFault fixedColours("the text \"Welcome to the sample world!\"");
    test::ExpectGolden("companion-bulletin", Shot(strip));
}

} // namespace
