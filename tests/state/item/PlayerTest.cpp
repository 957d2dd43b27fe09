// The house music player: tabs and pages, what a slot shows (marks, buttons only for a
// song that is there), playing across pages, the mobile link, the favourite list, the
// song key push (nothing to play before a choice, without a pair, or with a bad name),
// and hostile cuts.
#include "2DControl/CtlNumLabel.h"
#include "ZorUIMgr.h"
#include "state/ScreenUi.h"
#include "state/item/HousePlayerDlg.h"
#include "system/ClientConfig.h"
#include "tests/state/item/HouseFixture.h"

namespace housetest {
namespace {

TEST(PlayerPages, SongsOnAPageAndSongFiles) {
    const struct {
        std::size_t songs;
        int32_t pages, page, shown;
    } pages[] = {{9, 3, 1, 4}, {9, 3, 3, 1}, {8, 2, 2, 4}, {0, 0, 0, 0}, {9, 3, 4, 0}};
    for (const auto& p : pages) {
        CHousePlayerDlg::SongTab tab;
        tab.songs.assign(p.songs, 1);
        tab.pages = p.pages;
        tab.page = p.page;
        EXPECT_EQ(CHousePlayerDlg::SongsOnPage(tab), p.shown) << p.songs << " " << p.page;
    }
    const struct {
        const char* name;
        const char* file; // null: nothing to play
    } files[] = {{"vktm0001.vkm", "vktm0001.ogg"},
                 {"x.vkm", "x.ogg"},
                 {"abcd", nullptr},
                 {"", nullptr},
                 {"..\\config.vkm", nullptr},
                 {"a/b.vkm", nullptr},
                 {"music..x.vkm", nullptr},
                 {"123456789012345678901234567.vkm", "123456789012345678901234567.ogg"},
                 {"1234567890123456789012345678.vkm", nullptr}};
    for (const auto& f : files) {
        char out[32];
        EXPECT_EQ(CHousePlayerDlg::SongFile(f.name, out), f.file != nullptr) << f.name;
        EXPECT_STREQ(out, f.file != nullptr ? f.file : "") << f.name;
    }
}

class PlayerTest : public HouseWorld {
protected:
    PlayerTest() { LoadHouseSongs(songs); }
    void TearDown() override {
        shown = nullptr;
        dlg.reset();
    }
    CHousePlayerDlg& OpenPlayer() {
        dlg = std::make_unique<CHousePlayerDlg>();
        Open(dlg.get());
        return *dlg;
    }
    void Give(Msg m) {
        m.m.Clear();
        dlg->OnNetMessage(m.m);
    }
    int32_t Number(const char* name) const {
        auto* l = dynamic_cast<Ctl2D::CCtlNumLabel*>(g_pZorUIMgr->FindControl(name));
        return l != nullptr ? l->m_value : -1;
    }
    std::string Slot(int n) const {
        std::string marks;
        for (const char* m : {"new%d", "hot%d", "recommend%d", "playmusic%d", "stopmusic%d",
                              "mobile%d"}) {
            marks += Shown(screenui::Named(m, n)) ? std::string(m).substr(0, 2) : "";
        }
        return LabelText(screenui::Named("musicname%d", n)) + " " + marks;
    }
    CSongMgr songs;
    std::unique_ptr<CHousePlayerDlg> dlg;
};

TEST_F(PlayerTest, TabsPagesAndSlots) {
    OpenPlayer();
    EXPECT_EQ(CountSent(3019), 1);
    EXPECT_EQ(dlg->TabOf(CHousePlayerDlg::kAll).pages, 3);
    EXPECT_EQ(Number("CurrentPage"), 1);
    EXPECT_EQ(Number("TotalPage"), 3);
    // new, new and hot (new only), hot, recommended; every one can play
    EXPECT_EQ(Slot(1), "Song01 neplmo");
    EXPECT_EQ(Slot(2), "Song02 neplmo");
    EXPECT_EQ(Slot(3), "Song03 hoplmo");
    EXPECT_EQ(Slot(4), "Song04 replmo");
    EXPECT_EQ(LabelText("musiclevel1"), "1/2/3");
    EXPECT_EQ(LabelText("notenum1"), "101/201/301");
    EXPECT_EQ(LabelText("speed1"), "2分5秒");
    EXPECT_EQ(LabelText("artist1"), "Singer");
    // page 3: Song09 is shown but has no file, so no buttons
    Click("PageDown");
    Click("PageDown");
    Click("PageDown"); // the last page: nothing
    EXPECT_EQ(Number("CurrentPage"), 3);
    EXPECT_EQ(Slot(1), "Song09 ");
    // the lists of the song manager by flag
    EXPECT_EQ(dlg->TabOf(CHousePlayerDlg::kRecent).songs, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(dlg->TabOf(CHousePlayerDlg::kHot).songs, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(dlg->TabOf(CHousePlayerDlg::kRecommended).songs, (std::vector<int32_t>{3}));
    // an empty tab: no slot, pages 0 of 0, page buttons do nothing
    Click("FavoriteMusic");
    EXPECT_EQ(dlg->ActiveTab(), CHousePlayerDlg::kFavourite);
    EXPECT_EQ(Number("CurrentPage"), 0);
    EXPECT_EQ(Number("TotalPage"), 0);
    EXPECT_EQ(Slot(1), " ");
    Click("PageDown");
    Click("PageUp");
    EXPECT_EQ(dlg->TabOf(CHousePlayerDlg::kFavourite).page, 0);
    // the favourites arrive: low 24 bits; pages set, the page shown unchanged
    Msg favourites(3020);
    favourites << uint32_t{5} << uint32_t{0x7F000004} << uint32_t{5} << uint32_t{6}
               << uint32_t{7} << uint32_t{2};
    Give(favourites);
    EXPECT_EQ(dlg->TabOf(CHousePlayerDlg::kFavourite).songs,
              (std::vector<int32_t>{4, 5, 6, 7, 2}));
    EXPECT_EQ(dlg->TabOf(CHousePlayerDlg::kFavourite).pages, 2);
    EXPECT_EQ(Slot(1), " ");
}

TEST_F(PlayerTest, PlayingKeepsAcrossPagesAndStopsOnATab) {
    OpenPlayer();
    Click("playmusic2");
    EXPECT_TRUE(dlg->Playing());
    EXPECT_EQ(dlg->PlayingPosition(), 1);
    EXPECT_EQ(dlg->Selected(), 1);
    EXPECT_STREQ(dlg->FileName(), "vktm0002.ogg");
    EXPECT_EQ(Slot(2), "Song02 nestmo");
    Click("playmusic3"); // the other slot takes over
    EXPECT_EQ(Slot(2), "Song02 neplmo");
    EXPECT_EQ(Slot(3), "Song03 hostmo");
    Click("PageDown");
    EXPECT_TRUE(dlg->Playing());
    EXPECT_EQ(Slot(3), "Song07 plmo");
    Click("PageUp");
    EXPECT_EQ(Slot(3), "Song03 hostmo");
    Click("stopmusic3");
    EXPECT_FALSE(dlg->Playing());
    EXPECT_EQ(dlg->PlayingPosition(), -1);
    EXPECT_EQ(Slot(3), "Song03 hoplmo");
    Click("playmusic1");
    Click("HotMusic");
    EXPECT_FALSE(dlg->Playing());
    EXPECT_EQ(Slot(1), "Song02 neplmo");
}

TEST_F(PlayerTest, MobileLinkCarriesTheSongOfTheTab) {
    OpenPlayer();
    Click("HotMusic");
    Click("mobile2");
    EXPECT_EQ(g_pClientConfig->webPageCode, 8);
    EXPECT_EQ(g_pClientConfig->webPageAddress, "contentid=0003");
    EXPECT_TRUE(dlg->LeaveRequested());
}

TEST_F(PlayerTest, SongKeyPush) {
    OpenPlayer();
    const auto push = [](int32_t result, uint8_t pairs, std::size_t blocks) {
        Msg m(2070);
        m << result;
        if (result == 0) {
            m << pairs;
            m.Bytes(blocks * 520, 0x11);
        }
        return m;
    };
    // before any choice: nothing plays, the box closes
    screenui::Box(0, "wait");
    Give(push(0, 1, 1));
    EXPECT_FALSE(dlg->Playing());
    EXPECT_FALSE(BoxOpen());
    Click("playmusic1");
    Click("stopmusic1");
    ASSERT_FALSE(dlg->Playing());
    // without a pair, refused, or with pairs beyond the body: nothing plays, the box closes
    for (const Msg& m : {push(0, 0, 0), push(-1, 0, 0), push(0, 3, 2)}) {
        screenui::Box(0, "wait");
        Give(m);
        EXPECT_FALSE(dlg->Playing());
        EXPECT_FALSE(BoxOpen());
    }
    // the last of two pairs plays the chosen song
    Give(push(0, 2, 2));
    EXPECT_TRUE(dlg->Playing());
    EXPECT_STREQ(dlg->FileName(), "vktm0001.ogg");
}

TEST_F(PlayerTest, CutFavouritesChangeNothing) {
    OpenPlayer();
    Msg whole(3020);
    whole << uint32_t{2} << uint32_t{1} << uint32_t{2};
    const std::vector<uint8_t> body = whole.m.Body();
    for (std::size_t n = 0; n < body.size(); ++n) {
        Msg cut(3020);
        cut.m.SetBody(std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(n)));
        Give(cut);
    }
    EXPECT_TRUE(dlg->TabOf(CHousePlayerDlg::kFavourite).songs.empty());
    Msg huge(3020);
    huge << uint32_t{0xFFFFFFFF} << uint32_t{1};
    Give(huge);
    EXPECT_TRUE(dlg->TabOf(CHousePlayerDlg::kFavourite).songs.empty());
}

} // namespace
} // namespace housetest
