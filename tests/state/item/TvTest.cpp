// The television: dates read from replay headers and screenshot names, newest first, the
// pages, switching tabs, deleting (an entry stays while its file does) and choosing a
// replay, which the house turns into a fade to the replay state.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "2DControl/CtlListCtrl.h"
#include "state/item/HouseTvDlg.h"
#include "state/item/StateMyHouse.h"
#include "system/ClientConfig.h"
#include "tests/state/item/HouseFixture.h"
#include "tests/support/Mouse.h"

namespace housetest {
namespace {

namespace fs = std::filesystem;

// Builds a replay file in memory: an optional 12-byte magic, 0x55 filler, then six little-endian
// int32 date fields starting 112 bytes after the magic. With the magic the date lies at 124 to
// 147, without it at 112 to 135. The filler is not zero, so a read at a wrong offset can't pass
// for an empty field.
std::vector<uint8_t> ReplayBytes(bool magic, std::vector<int32_t> date, std::size_t size = 188) {
    std::vector<uint8_t> b;
    if (magic) {
        const std::string m = "REPLAY000003";
        b.assign(m.begin(), m.end());
    }
    const std::size_t at = b.size() + 112;
    // Grown to hold all six fields even when the wanted size is smaller, so the writes below stay
    // in bounds; the last resize cuts the file to size.
    b.resize(std::max(size, at + 24), 0x55);
    for (std::size_t i = 0; i < date.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            b[at + 4 * i + k] = static_cast<uint8_t>(static_cast<uint32_t>(date[i]) >> (8 * k));
        }
    }
    b.resize(size);
    return b;
}

// The folder must already exist, because a failed open goes unreported here. Binary mode keeps
// bytes equal to a newline from being changed, and the stream closes on return, so the file is
// complete before a dialog lists it.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(TvFiles, ReplayDatesWithAndWithoutMagicAndShortFiles) {
    const struct {
        bool magic;
        std::size_t size;
        std::vector<int32_t> want;
    } rows[] = {
        {false, 188, {9, 12, 31, 23, 59, 58}},
        {true, 188, {9, 12, 31, 23, 59, 58}},
        {true, 12 + 120, {9, 12, 0, 0, 0, 0}}, // short: unread fields 0
        {false, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& r : rows) {
        // The third row is cut at 132 bytes: the date starts at 124, so only the year and month (9
        // and 12) fit.
        const std::vector<uint8_t> b = ReplayBytes(r.magic, {9, 12, 31, 23, 59, 58}, r.size);
        const TvFileEntry e = ReplayEntry("a.rec", b.data(), b.size());
        EXPECT_EQ((std::vector<int32_t>{e.year, e.month, e.day, e.hour, e.minute, e.second}), r.want)
            << r.magic << " " << r.size;
    }
}

TEST(TvFiles, ScreenshotNamesAndOrder) {
    const TvFileEntry shot = ScreenshotEntry("20091231_235959.bmp");
    EXPECT_EQ(shot.year, 2009);
    EXPECT_EQ(shot.second, 59);
    const TvFileEntry odd = ScreenshotEntry("holiday.bmp");
    EXPECT_EQ(odd.year, 0);
    EXPECT_EQ(odd.month, 0);
    // Given out of order, with the undated name in the middle; its year 0 must sort it last.
    std::vector<TvFileEntry> list = {ScreenshotEntry("20091231_235959.bmp"), odd,
                                     ScreenshotEntry("20100101_000000.bmp")};
    SortNewestFirst(list);
    EXPECT_EQ(list[0].fileName, "20100101_000000.bmp");
    EXPECT_EQ(list[2].fileName, "holiday.bmp");
    // Ten rows fill a page, and an empty list still counts as one page: 11 rows give 2, 25 give 3.
    const struct {
        std::size_t rows;
        int32_t pages;
    } pages[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {25, 3}};
    for (const auto& p : pages) {
        EXPECT_EQ(CHouseTvDlg::PagesOf(p.rows), p.pages) << p.rows;
    }
}

class TvTest : public HouseWorld {
protected:
    // The pointer in shown is cleared while the dialog still exists; tv is its only owner, as Open
    // gets a plain pointer.
    void TearDown() override {
        shown = nullptr;
        tv.reset();
    }
    CHouseTvDlg& OpenTv() {
        tv = std::make_unique<CHouseTvDlg>();
        Open(tv.get());
        return *tv;
    }
    // Null until the dialog's controls exist, and callers dereference it unchecked, so call OpenTv
    // first.
    Ctl2D::CCtlReportList* Rows() {
        return dynamic_cast<Ctl2D::CCtlReportList*>(g_pZorUIMgr->FindControl("TvList"));
    }
    std::unique_ptr<CHouseTvDlg> tv;
};

TEST_F(TvTest, EmptyFoldersGiveOnePageAndNothingToDo) {
    OpenTv();
    EXPECT_EQ(tv->KeptReplay(), -1);
    EXPECT_EQ(tv->KeptScreenshot(), -1);
    EXPECT_EQ(tv->PageCount(), 1);
    Click("Play");
    Click("Delete");
    Click("PageRight");
    EXPECT_FALSE(tv->ReplayChosen());
    EXPECT_EQ(tv->Page(), 1);
    EXPECT_FALSE(Shown("Avi"));
}

TEST_F(TvTest, ListsPagesTabsAndDeletes) {
    fs::create_directories("record");
    fs::create_directories("screensave");
    // Days run from 1 to 11, so r10 is the newest at row 0 and r0 the oldest at row 10, alone on
    // page 2. Files with and without the magic alternate, so both layouts must sort together.
    for (int i = 0; i < 11; ++i) {
        WriteFile("record/r" + std::to_string(i) + ".rec", ReplayBytes(i % 2 == 0, {9, 1, 1 + i, 0, 0, 0}));
    }
    // An empty file is enough, since a screenshot's date comes from its name.
    WriteFile("screensave/20091231_235959.bmp", {});
    OpenTv();
    ASSERT_EQ(tv->Replays().size(), 11u);
    EXPECT_EQ(tv->Replays()[0].fileName, "r10.rec");
    EXPECT_EQ(tv->PageCount(), 2);
    std::string date;
    Rows()->GetCellText(0, 1, date);
    EXPECT_EQ(date, G("2009年01月11日 0:0:0"));
    Click("PageLeft"); // wraps to the last page
    EXPECT_EQ(tv->Page(), 2);
    test::PressRow(*ui, *Rows(), 10); // the player's click on the last page's one row
    Click("Photo");
    EXPECT_EQ(tv->KeptScreenshot(), 0);
    EXPECT_TRUE(Shown("WinPhoto"));
    EXPECT_FALSE(Enabled("Play"));
    Click("Delete");
    EXPECT_TRUE(tv->Screenshots().empty());
    EXPECT_FALSE(Shown("LabelPhoto"));
    EXPECT_FALSE(fs::exists("screensave/20091231_235959.bmp"));
    // The replay tab gets back its own row and page, untouched by the deletion among the
    // screenshots.
    Click("Movie");
    EXPECT_EQ(tv->KeptReplay(), 10);
    EXPECT_EQ(tv->Page(), 2);
    // A file gone behind the list's back cannot be deleted: its entry stays.
    fs::remove("record/r0.rec");
    const uint32_t before = Warnings();
    Click("Delete");
    EXPECT_EQ(tv->Replays().size(), 11u);
    EXPECT_EQ(Warnings(), before + 1);
    Click("PageLeft");
    EXPECT_EQ(tv->Page(), 1);
    // Row 0 is r10, whose file still exists, so this deletion succeeds; ten entries remain and fit
    // on one page.
    test::PressRow(*ui, *Rows(), 0);
    Click("Delete");
    EXPECT_EQ(tv->Replays().size(), 10u);
    EXPECT_EQ(tv->PageCount(), 1);
    EXPECT_EQ(tv->Page(), 1);
}

TEST_F(TvTest, ChoosingAReplayLeavesTheHouseForTheReplayState) {
    fs::create_directories("record");
    WriteFile("record/old.rec", ReplayBytes(false, {8, 1, 1, 0, 0, 0}));
    WriteFile("record/new.rec", ReplayBytes(true, {9, 1, 1, 0, 0, 0}));
    CStateMyHouse house;
    house.PreLoad();
    house.Initialize();
    Click("television");
    // Without this check, a television that never opened would satisfy the null check at the end.
    ASSERT_NE(house.Television(), nullptr);
    house.MainStep();
    for (int i = 0; i < 10; ++i) {
        clock->time += 50;
        clock->elapsed = 50;
        house.MainStep();
        ui->Update();
    }
    // No row is pressed first: the newest replay, new.rec, is already the selected one.
    Click("Play");
    // Steps until the television closes, but for at most 20 steps of 50 ms, so a fade that never
    // ends fails the test instead of hanging it.
    for (int i = 0; i < 20 && house.Television() != nullptr; ++i) {
        clock->time += 50;
        clock->elapsed = 50;
        house.MainStep();
        ui->Update();
    }
    EXPECT_EQ(house.Television(), nullptr);
    EXPECT_EQ(config->replayFileName, "new.rec");
    EXPECT_EQ(house.NextState(), 17);
    EXPECT_TRUE(house.LeaveRequested());
    EXPECT_EQ(BoxType(), 0);
    house.Leave();
    g_pZorUIMgr->CloseMessageBox();
}

} // namespace
} // namespace housetest
