// The house computer: its figures (rates, bars, grades, the experience bar at the table's
// ends), the graph's lines and dots, the history and song-record replies with stale and
// split answers, the player record, the music pages, and hostile cuts.
#include <array>

#include "2DControl/CtlLineGraph.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "state/ScreenUi.h"
#include "state/item/ComputerFigures.h"
#include "state/item/HouseComputerDlg.h"
#include "system/UIPicMgr.h"
#include "tests/state/item/HouseFixture.h"
#include "tests/support/FakeFonts.h"
#include "tests/support/ScreenControls.h"

namespace housetest {
namespace {

using Graph = Ctl2D::CCtlLineGraph;

// A whole of zero or less gives "0.00%" instead of a division. Otherwise the text is part x 100 /
// whole with two decimals.
TEST(ComputerFigures, RatesBarsAndTheExperienceBar) {
    EXPECT_EQ(computer::RateText(1, 3), "33.33%");
    EXPECT_EQ(computer::RateText(5, 0), "0.00%");
    EXPECT_EQ(computer::RateText(5, -1), "0.00%");
    // won x 100 and the sums leave 32 bits here
    EXPECT_EQ(computer::RateText(2000000000, 4000000000), "50.00%");
    // The bar stops at 99, so a full share of 1/1 does not give 100. A whole of 0 and a negative
    // part both give 0. The last row is about 95.2 and gives 95, with a product that needs 64 bits
    // on the way.
    const struct {
        int64_t part, whole;
        int32_t bar;
    } bars[] = {{1, 1, 99}, {0, 10, 0}, {7, 0, 0}, {-3, 10, 0}, {2000000000, 2100000000, 95}};
    for (const auto& b : bars) {
        EXPECT_EQ(computer::BarValue(b.part, b.whole), b.bar) << b.part << "/" << b.whole;
    }
    // Levels 0 and -5 lie below the table and give 0, even with 999 experience; 181 lies past its
    // end and gives 100, even with none. Inside, the percentage is the place between two levels'
    // thresholds: 100 at level 1 is 50 because level 2 begins at 200. Experience outside the
    // level's own span is clamped, 5000 to 100 and -50 to 0.
    const struct {
        int32_t level;
        int64_t exp;
        int32_t percent;
    } levels[] = {{0, 999, 0}, {-5, 0, 0}, {181, 0, 100}, {1, 0, 0}, {1, 100, 50},
                  {2, 200, 0}, {1, 5000, 100}, {1, -50, 0}};
    for (const auto& l : levels) {
        EXPECT_EQ(computer::ExpPercent(l.level, l.exp), l.percent) << l.level << " " << l.exp;
    }
}

TEST(ComputerFigures, GradesAndHistory) {
    // A lower bound belongs to its grade: 10 is still E- and 9.99 already F. Exactly 100 has an
    // empty text because the song list shows a picture for it, which StaleAndSplitSongRecords
    // checks on Song02.
    const struct {
        double rate;
        const char* grade;
    } grades[] = {{100, ""},   {99.99, "A+"}, {95, "A+"},  {92, "A"},   {90, "A-"},
                  {85, "B++"}, {80, "B+"},    {75, "B"},   {70, "B-"},  {68, "C++"},
                  {65, "C+"},  {62, "C"},     {60, "C-"},  {58, "D++"}, {55, "D+"},
                  {52, "D"},   {50, "D-"},    {40, "E++"}, {30, "E+"},  {20, "E"},
                  {10, "E-"},  {9.99, "F"},   {0, "F"}};
    for (const auto& g : grades) {
        EXPECT_STREQ(computer::GradeText(g.rate), g.grade) << g.rate;
    }
    // The bytes are turned round and the zeros dropped. Read from the end, 1 stays, 0xFF is
    // limited to 6, 0 is skipped and 3 stays, which gives 1, 6, 3. The places left over are zero,
    // and the graph takes the first zero as the end of the series.
    EXPECT_EQ(computer::HistorySeries({3, 0, 0xFF, 1}),
              (std::array<uint8_t, 10>{1, 6, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(computer::HistorySeries({}), (std::array<uint8_t, 10>{}));
}

TEST(LineGraph, LinesAndDotsStopAtTheFirstZero) {
    const std::array<uint8_t, 10> v = {1, 6, 3};
    // Points lie 27 apart across and 15 per step of value above 1, so the value 6 in second place
    // is at (27, 75). Lines run through the middle of a 12 by 12 dot, so their ends are moved by
    // 6, here to (33, 81).
    const std::vector<Graph::Segment> lines = Graph::Lines(v, 12, 12);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ((std::array<int32_t, 4>{lines[0].x0, lines[0].y0, lines[0].x1, lines[0].y1}),
              (std::array<int32_t, 4>{6, 6, 33, 81}));
    EXPECT_EQ((std::array<int32_t, 4>{lines[1].x0, lines[1].y0, lines[1].x1, lines[1].y1}),
              (std::array<int32_t, 4>{33, 81, 60, 36}));
    const std::vector<Graph::Point> dots = Graph::Dots(v);
    ASSERT_EQ(dots.size(), 3u);
    EXPECT_EQ(dots[1].x, 27);
    EXPECT_EQ(dots[1].y, 75);
    EXPECT_FALSE(dots[1].last);
    EXPECT_EQ(dots[2].x, 54);
    EXPECT_EQ(dots[2].y, 30);
    // The third point is the last one because the fourth value is zero, not because of its place
    // in the array.
    EXPECT_TRUE(dots[2].last);
    // one value: only the last dot; none: nothing; ten: nine lines and the tenth is last
    EXPECT_TRUE(Graph::Lines({4}, 12, 12).empty());
    ASSERT_EQ(Graph::Dots({4}).size(), 1u);
    EXPECT_TRUE(Graph::Dots({4})[0].last);
    EXPECT_TRUE(Graph::Dots({}).empty());
    // No zero ends this series, so the size of the array has to. The tenth point stands at 9 x 27
    // = 243.
    const std::array<uint8_t, 10> full = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4};
    EXPECT_EQ(Graph::Lines(full, 12, 12).size(), 9u);
    ASSERT_EQ(Graph::Dots(full).size(), 10u);
    EXPECT_EQ(Graph::Dots(full)[9].x, 243);
    EXPECT_TRUE(Graph::Dots(full)[9].last);
}

// Owns one computer dialog over the house's song list. The songs and pictures are loaded in the
// constructor, before a test can open the dialog that needs them. Tests then drive it with replies
// built by History, Songs and PlayerInfo and read the result back through the UI manager's
// controls.
class ComputerTest : public HouseWorld {
protected:
    ComputerTest() {
        LoadHouseSongs(songs);
        g_pUIPicMgr->LoadPics("myhousedlg\\");
    }
    // HouseWorld holds a raw pointer to the dialog and Frame calls Show on it, so the pointer is
    // cleared before the dialog is destroyed.
    void TearDown() override {
        shown = nullptr;
        dlg.reset();
    }
    // Values of the own player that the opening depends on, such as the device byte, have to be
    // set before this call. Open runs the dialog's first frames, so the opening requests are
    // already sent on return.
    CHouseComputerDlg& OpenComputer() {
        dlg = std::make_unique<CHouseComputerDlg>();
        Open(dlg.get());
        return *dlg;
    }
    // The message is taken by value, so the delivery does not touch the caller's copy. Clear
    // brings the reading back to the start and leaves the body in place.
    void Give(Msg m) {
        m.m.Clear();
        dlg->OnNetMessage(m.m);
    }
    // Builds 7007. The ten values follow only a result of 0, so a refusal is four bytes long. A
    // shorter list of values is filled up with zeros to ten.
    static Msg History(std::array<uint8_t, 10> bytes, int32_t result = 0) {
        Msg m(7007);
        m << result;
        if (result == 0) {
            for (uint8_t b : bytes) {
                m << b;
            }
        }
        return m;
    }
    // One row of 7005. The rate in column 4 comes from grades: {6, 3, 1, 0} counts 6 + 3 of 10
    // notes, 90%. The number in shown is what column 5 displays.
    struct Record {
        uint32_t id;
        uint32_t grades[4];
        uint32_t shown;
    };
    // Builds one part of 7005. more is 1 while another part follows and 0 in the last, and the row
    // count covers this part alone. The constant 7 is a field that must not turn up in column 5,
    // which shows the number after it.
    static Msg Songs(uint8_t device, uint8_t level, uint8_t more, const std::vector<Record>& rows) {
        Msg m(7005);
        m << device << level << static_cast<uint32_t>(rows.size()) << more;
        for (const Record& r : rows) {
            m << r.id << r.grades[0] << r.grades[1] << r.grades[2] << r.grades[3] << uint32_t{7}
              << r.shown;
        }
        return m;
    }
    // Finds the row by the song's name, not by an index. A missing list or row gives an empty
    // text.
    std::string Cell(const char* song, int column) const {
        auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("MusicList"));
        std::string text;
        const int32_t row = list != nullptr ? list->FindItem(song) : -1;
        if (row >= 0) {
            list->GetCellText(row, column, text);
        }
        return text;
    }
    uint32_t CellPicture(const char* song, int column) const {
        auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("MusicList"));
        const int32_t row = list != nullptr ? list->FindItem(song) : -1;
        const Ctl2D::ListCell* cell = row >= 0 ? list->Cell(row, column) : nullptr;
        return cell != nullptr ? cell->picture : 0xFFFFFFFFu;
    }
    CSongMgr songs;
    std::unique_ptr<CHouseComputerDlg> dlg;
};

TEST_F(ComputerTest, OpeningAsksForTheRecordAndTheHistoryWithOneName) {
    // Set before opening, because the dialog takes its starting device from here.
    Own()->isListed = 1; // the keyboard
    OpenComputer();
    const std::vector<uint16_t> ids = SentIds();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], 2037);
    EXPECT_EQ(ids[1], 7006);
    EXPECT_EQ(SentBody(7006), SentBody(2037));
    EXPECT_EQ(dlg->Device(), 1);
    EXPECT_TRUE(test::IsPushed("ModeKeyboard"));
    EXPECT_TRUE(Shown("UserInfoWin"));
    EXPECT_FALSE(Shown("StatisticWin"));
    EXPECT_FALSE(Shown("MusicListButton"));
    // twelve listed songs, two pages; the rows carry their place in the list
    EXPECT_EQ(dlg->PageCount(), 2);
    // Ids 0 to 8 and 12 to 14 make the twelve rows, ten to a page. Song03 has id 2 and stands
    // third, so column 2 counts from 1.
    EXPECT_EQ(Cell("Song03", 2), "3");
    Click("StatisticButton");
    EXPECT_TRUE(Shown("StatisticWin"));
    EXPECT_FALSE(Shown("UserInfoWin"));
    ASSERT_NE(dlg->Graph(), nullptr);
}

TEST_F(ComputerTest, HistoryFillsTheGraphAndAsksForTheSongRecords) {
    OpenComputer();
    ClearSent();
    Give(History({3, 0, 0xFF, 1}));
    EXPECT_EQ(dlg->Graph()->Values(), (std::array<uint8_t, 10>{1, 6, 3}));
    // Device 0 and difficulty 0: the dance mat that LoadHouseSongs gave the own player, and the
    // first level. ClearSent ran before the reply, so this request was caused by the reply and not
    // by the opening.
    EXPECT_EQ(SentBody(7004), (std::vector<uint8_t>{0, 0}));
    // a refusal leaves the graph empty and still asks
    Give(History({}, -1));
    EXPECT_EQ(dlg->Graph()->Values(), (std::array<uint8_t, 10>{}));
    EXPECT_EQ(CountSent(7004), 2);
}

// The songs' page has no button a player sees ("MusicListButton" is hidden for good); its
// records arrive all the same. The page is shown as that button would show it.
TEST_F(ComputerTest, StaleAndSplitSongRecords) {
    OpenComputer();
    dlg->OnMusicListPage();
    ClearSent();
    // The device goes from 0 to 1 and back, one request for each change. From here on the list
    // waits for answers to device 0, difficulty 0.
    Click("ModeKeyboard");
    Click("ModeBlanket");
    EXPECT_EQ(CountSent(7004), 2);
    Click("ModeBlanket"); // unchanged: no request
    EXPECT_EQ(CountSent(7004), 2);
    // a reply to the keyboard request, arriving after the change back, is dropped
    Give(Songs(1, 0, 0, {{1, {5, 0, 0, 0}, 1}}));
    EXPECT_EQ(Cell("Song02", 3), "");
    // two parts: the totals only after the last, counting both; unknown ids and 0 skipped
    Give(Songs(0, 0, 1, {{1, {10, 0, 0, 0}, 3}, {12, {1, 1, 1, 1}, 0}, {99, {1, 0, 0, 0}, 0}}));
    EXPECT_EQ(LabelText("SongRate"), "");
    EXPECT_EQ(dlg->Matched(), 2);
    // The last part adds ids 3 and 2 and passes over id 0: 4 matched of 12 listed is 33.33%. Once
    // the totals are written, the count goes back to 0 for the next answer.
    Give(Songs(0, 0, 0,
               {{0x05000003, {0, 0, 0, 0}, 0}, {0, {9, 0, 0, 0}, 0}, {2, {6, 3, 1, 0}, 9}}));
    EXPECT_EQ(LabelText("SongRate"), "33.33%");
    EXPECT_EQ(LabelText("TotalSong"), "12");
    EXPECT_EQ(dlg->Matched(), 0);
    // hits only: the perfect picture
    EXPECT_EQ(Cell("Song02", 4), "100.00%");
    EXPECT_EQ(Cell("Song02", 5), "3");
    EXPECT_NE(CellPicture("Song02", 6), 0u);
    // 0x05000003 is Song04 by its low 24 bits: no notes
    EXPECT_EQ(Cell("Song04", 3), "    0   0   0   0");
    EXPECT_EQ(Cell("Song04", 4), "0.00%");
    EXPECT_EQ(Cell("Song04", 6), "F");
    // (6 + 3) / (6 + 3 + 1 + 0) is 90%, the lower bound of A-. The leading space pads the text to
    // the width of "100.00%".
    EXPECT_EQ(Cell("Song03", 4), " 90.00%");
    EXPECT_EQ(Cell("Song03", 6), "A-");
    EXPECT_EQ(Cell("Song01", 3), ""); // id 0 is never a record
    // a new selection empties the columns
    Click("LevelHard");
    EXPECT_EQ(dlg->Difficulty(), 2);
    EXPECT_EQ(Cell("Song03", 4), "");
    EXPECT_EQ(LabelText("SongRate"), "");
}

TEST_F(ComputerTest, MusicPagesWrap) {
    OpenComputer();
    dlg->OnMusicListPage(); // as above
    ASSERT_EQ(dlg->PageCount(), 2);
    auto* list = dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("MusicList"));
    ASSERT_NE(list, nullptr);
    Click("MusicPageUp"); // page 1 wraps to the last
    EXPECT_EQ(dlg->Page(), 2);
    // The top row is (page - 1) x 10, so page 2 starts at row 10 though only two songs are left
    // for it.
    EXPECT_EQ(list->GetTopRow(), 10);
    Click("MusicPageDown");
    EXPECT_EQ(dlg->Page(), 1);
    EXPECT_EQ(list->GetTopRow(), 0);
}

// Builds 2038 in the order and widths in which the dialog reads it. Changing the type of a literal
// such as int16_t{0} would shift the fields after it. With a result other than 0 the reply ends
// after the name.
Msg PlayerInfo(const CPlayerInfo& p, int32_t result) {
    Msg m(2038);
    m << result << p.name;
    if (result != 0) {
        return m;
    }
    m << p.sex << "" << uint8_t{0} << p.level << p.experience << p.gCoins << p.mCoins << p.charm
      << int32_t{0} << uint8_t{0} << p.wins << p.draws << p.losses << p.perfectCount
      << p.coolCount << p.goodCount << p.missCount << uint8_t{0} << uint8_t{0} << int32_t{0}
      << int32_t{0} << int32_t{0} << int32_t{0} << int16_t{0};
    for (int i = 0; i < 4 + 11; ++i) {
        m << int32_t{0};
    }
    m << p.familyName << int16_t{1} << uint8_t{0} << p.familyContribution << uint8_t{1} << ""
      << p.openBill << p.openInvite << p.openInfo << p.age << p.city << p.qqText
      << p.constellation << int32_t{0};
    for (int i = 0; i < 8; ++i) {
        m << uint16_t{0};
    }
    m << int32_t{0} << int16_t{0} << int32_t{0} << uint8_t{0};
    return m;
}

TEST_F(ComputerTest, PlayerRecordFillsThePages) {
    OpenComputer();
    CPlayerInfo p;
    std::snprintf(p.name, sizeof p.name, "%s", Own()->name);
    // The figures have known results: 100 experience at level 1 is halfway to 200, two hits of
    // four notes are 50%, and 2000000000 wins of 4000000000 games are 50% although the sum leaves
    // signed 32 bits.
    p.level = 1;
    p.experience = 100;
    p.charm = 30;
    p.wins = 2000000000;
    p.draws = 0;
    p.losses = 2000000000;
    p.perfectCount = 1;
    p.coolCount = 1;
    p.goodCount = 1;
    p.missCount = 1;
    p.gCoins = 1234;
    p.familyContribution = 7;
    p.openBill = 0;
    p.openInvite = 1;
    p.openInfo = 1;
    p.age = 19;
    std::snprintf(p.city, sizeof p.city, "Town");
    Give(PlayerInfo(p, 0));
    EXPECT_EQ(LabelText("MoneyG"), "1234");
    EXPECT_TRUE(Shown("Charm24")); // 30 shows all 24
    EXPECT_EQ(LabelText("WinRate1"), "键盘 50.00%");
    EXPECT_EQ(LabelText("WinRate2"), "跳舞毯 0.00%");
    EXPECT_EQ(LabelText("HitRate"), "50.00%");
    EXPECT_EQ(LabelText("Rank"), "排行榜外");
    auto* win = dynamic_cast<Ctl2D::CCtlProgressBar*>(g_pZorUIMgr->FindControl("pro_winrate"));
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->m_pos, 50);
    auto* exp = dynamic_cast<Ctl2D::CCtlProgressBar*>(g_pZorUIMgr->FindControl("ExpProgress"));
    ASSERT_NE(exp, nullptr);
    EXPECT_EQ(exp->m_pos, 50);
    // openBill and openInvite are shown the other way round: 0 pushes the box and 1 leaves it up.
    // openInfo is not inverted.
    EXPECT_TRUE(test::IsPushed("ReceiveBill"));
    EXPECT_FALSE(test::IsPushed("ReceiveInvite"));
    EXPECT_TRUE(test::IsPushed("OpenDetail"));
    // saving sends the details back as the boxes and edits show them
    ClearSent();
    // 300 does not fit the age's byte and is limited to 255, where wrapping would give 44. The
    // three bytes before it are the flags as they were received, with the inversion of the two
    // boxes undone.
    SetEdit("AgeEdit", "300");
    Click("SubmitButton");
    const std::vector<uint8_t> body = SentBody(2043);
    ASSERT_GE(body.size(), 4u);
    EXPECT_EQ((std::vector<uint8_t>(body.begin(), body.begin() + 4)),
              (std::vector<uint8_t>{0, 1, 1, 255}));
    Msg saved(2044);
    saved << int32_t{0};
    Give(saved);
    EXPECT_EQ(Box(), "个人信息保存成功");
    // a refusal: the name and the zero figures only, the details kept
    CPlayerInfo other;
    std::snprintf(other.name, sizeof other.name, "nobody");
    // The refused reply carries no flags, so ReceiveBill can only still be pushed because of the
    // earlier record.
    Give(PlayerInfo(other, -1));
    EXPECT_EQ(LabelText("NickName"), "nobody");
    EXPECT_EQ(LabelText("HitRate"), "0.00%");
    EXPECT_TRUE(test::IsPushed("ReceiveBill"));
}

// The statistics page draws the captions of its rate bars, and of the experience bar once
// the record is in, in the 700 weight of their own face and height: the font each caption
// holds is that one.
TEST_F(ComputerTest, BarCaptionsAreDrawnBold) {
    // Created before the dialog opens, so that it is in place when the captions get their fonts.
    test::FakeFonts fonts;
    OpenComputer();
    CPlayerInfo p;
    std::snprintf(p.name, sizeof p.name, "%s", Own()->name);
    p.level = 3;
    Give(PlayerInfo(p, 0));
    for (const char* name : {"pro_winrate", "pro_hitrate", "pro_perfectrate", "pro_goodrate",
                             "pro_badrate", "pro_missrate", "ExpProgress"}) {
        SCOPED_TRACE(name);
        auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(g_pZorUIMgr->FindControl(name));
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->m_caption, nullptr);
        EXPECT_TRUE(fonts.Draws(*bar->m_caption, 700));
        EXPECT_EQ(bar->m_caption->m_textColour, 0xFFFFFFFFu);
    }
}

// A reply has to be read to its end before the dialog changes anything. The graph gets known
// values first, then each reply is delivered at each length short of its full one, and the checks
// at the end look for traces.
TEST_F(ComputerTest, CutRepliesChangeNothing) {
    OpenComputer();
    Give(History({2, 2}));
    CPlayerInfo p;
    std::snprintf(p.name, sizeof p.name, "cut");
    p.openInfo = 1;
    const Msg whole[] = {History({3, 0, 0xFF, 1}), Songs(0, 0, 0, {{2, {1, 0, 0, 0}, 1}}),
                         PlayerInfo(p, 0)};
    for (const Msg& w : whole) {
        const std::vector<uint8_t>& body = w.m.Body();
        // n stops one short of the full length, so the valid reply is never delivered. In the
        // 14-byte history, n = 4 is the telling case: a result of 0 with no values after it.
        for (std::size_t n = 0; n < body.size(); ++n) {
            Msg cut(w.m.GetID());
            cut.m.SetBody(std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(n)));
            Give(cut);
        }
    }
    // A trace would point to its reply: 1, 6, 3 in the graph, a filled cell for id 2 (Song03), or
    // the name "cut".
    EXPECT_EQ(dlg->Graph()->Values(), (std::array<uint8_t, 10>{2, 2}));
    EXPECT_EQ(Cell("Song03", 3), "");
    EXPECT_NE(LabelText("NickName"), "cut");
}

} // namespace
} // namespace housetest
