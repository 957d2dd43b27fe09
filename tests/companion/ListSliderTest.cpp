// The skinned list and slider, and the data pack's temporary files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "companion/OwnerDrawList.h"
#include "companion/OwnerDrawSlider.h"
#include "tests/companion/DialogFixture.h"

namespace {

using comptest::DialogTest;

// A dialog that keeps the wParam of each slider notice, then passes the message on so that the
// base dialog still handles it.
class Host : public CSkinDialog {
public:
    Host() : CSkinDialog(400, 200) {}
    int64_t WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam) override {
        if (msg == COwnerDrawSlider::kClickedMessage) {
            notified.push_back(wParam);
        }
        return CSkinDialog::WindowProc(msg, wParam, lParam);
    }
    std::vector<uint64_t> notified;
};

class ListSliderTest : public DialogTest {
protected:
    // The list sits at the host's origin, so a point in the host is the same point in the list.
    // The callback is set after the rows are inserted, which keeps anything reported during the
    // filling out of changes.
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(host.Create());
        host.AddControl(&list, 1);
        list.MoveWindow(0, 0, 357, 156);
        list.InsertColumn(0, "n", 42);
        list.InsertColumn(1, "name", 149);
        for (int i = 0; i < 5; ++i) {
            list.InsertItem(i, std::to_string(i).c_str());
        }
        list.onItemChanged = [this](int row, uint32_t o, uint32_t n) {
            changes.push_back({row, o, n});
        };
    }
    struct Change {
        int row;
        uint32_t from, to;
        bool operator==(const Change&) const = default;
    };
    // The canvas is thrown away; the call is made because DrawnSelection is brought up to date by
    // drawing.
    void Draw() {
        plat::canvas::Canvas canvas(400, 200);
        host.Render(canvas);
    }
    int RowY(int row) const { return COwnerDrawList::kTopMargin + row * COwnerDrawList::kRowHeight + 3; }

    Host host;
    COwnerDrawList list;
    std::vector<Change> changes;
};

constexpr uint32_t S = COwnerDrawList::LVIS_SELECTED;
constexpr uint32_t F = COwnerDrawList::LVIS_FOCUSED;

// The last argument of SetItemState is a mask: S with S sets the selected bit, 0 with S clears it,
// and the focus bit is left alone. The second Draw shows that the selection is rebuilt and not
// appended to, which would give {1, 3, 1, 3}.
TEST_F(ListSliderTest, TheDrawnSelectionListsEachSelectedRowOnce) {
    list.SetItemState(1, S, S);
    list.SetItemState(3, S, S);
    Draw();
    Draw();
    EXPECT_EQ(list.DrawnSelection(), (std::vector<int>{1, 3}));
    list.SetItemState(1, 0, S);
    list.SetHighlightItem(3); // a selected row stays listed though highlighted
    Draw();
    EXPECT_EQ(list.DrawnSelection(), (std::vector<int>{3}));
    list.SetItemState(3, 0, S);
    Draw();
    EXPECT_TRUE(list.DrawnSelection().empty());
}

// The order of the changes counts: rows losing state come first, from the top, and the chosen row
// comes last. With Ctrl, row 2 gives up only its focus and stays selected, so the next plain click
// has both rows 2 and 4 to clear before it sets row 0.
TEST_F(ListSliderTest, ClicksChooseAndCtrlAdds) {
    comptest::DialogTest::Click(host, 20, RowY(2));
    EXPECT_EQ(changes, (std::vector<Change>{{2, 0, S | F}}));
    changes.clear();
    comptest::DialogTest::Click(host, 20, RowY(4), true);
    EXPECT_EQ(changes, (std::vector<Change>{{2, S | F, S}, {4, 0, S | F}}));
    changes.clear();
    comptest::DialogTest::Click(host, 20, RowY(0));
    EXPECT_EQ(changes, (std::vector<Change>{{2, S, 0}, {4, S | F, 0}, {0, 0, S | F}}));
    // Below the last row: every row unselected, nothing chosen.
    changes.clear();
    comptest::DialogTest::Click(host, 20, RowY(8));
    EXPECT_EQ(changes, (std::vector<Change>{{0, S | F, 0}}));
}

// The position is x scaled to the range and rounded down: 99 * 10 / 100 gives 9, so even the last
// pixel of the slider does not reach 10.
TEST_F(ListSliderTest, SliderClicksTakeTheirPositionFromX) {
    COwnerDrawSlider slider;
    host.AddControl(&slider, 7);
    slider.SetNotifyCode(1007);
    slider.MoveWindow(0, 180, 100, 10);
    slider.SetRange(0, 10);
    struct Case {
        int x;
        int position;
    } cases[] = {{99, 9}, {50, 5}, {0, 0}};
    for (const Case& c : cases) {
        slider.OnMouse(plat::WM_LBUTTONUP, c.x, 0);
        EXPECT_EQ(slider.GetPos(), c.position) << c.x;
    }
    EXPECT_EQ(host.notified, (std::vector<uint64_t>{1007, 1007, 1007}));
    // An empty range or no width: ignored.
    slider.SetPos(4);
    slider.SetRange(3, 3);
    slider.OnMouse(plat::WM_LBUTTONUP, 50, 0);
    // The range is made usable again so that the missing width is the only reason left to ignore
    // the next click.
    slider.SetRange(0, 10);
    slider.MoveWindow(0, 180, 0, 10);
    slider.OnMouse(plat::WM_LBUTTONUP, 50, 0);
    EXPECT_EQ(host.notified.size(), 3u);
}

TEST_F(ListSliderTest, TemporaryFilesAreMadeOnceAndDeleted) {
    char path[260] = {};
    ASSERT_TRUE(pack.ExtractToTempFile("UI_Mini/SongListDlg/SongList_ListBg.jpg", path, sizeof path));
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ifstream orig("Datas/UI_Mini/SongListDlg/SongList_ListBg.jpg", std::ios::binary);
    EXPECT_EQ(bytes, std::string((std::istreambuf_iterator<char>(orig)), {}));
    struct stat st {};
    ASSERT_EQ(stat(path, &st), 0);
    // The mask drops the file type bits; what remains is read and write for the owner and nothing
    // for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(std::string(path).find("VKT"), std::string::npos);
    CDataPack::DeleteTempFile(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(pack.ExtractToTempFile("UI_Mini/None.jpg", path, sizeof path));
    // No usable temporary folder: the working folder.
    ASSERT_TRUE(CDataPack::WriteTempFile({1, 2, 3}, "/proc/no-such-folder", path, sizeof path));
    // Searching backwards from position 0 is a prefix test: the path must be the bare file name,
    // with no folder before it. It therefore resolves only while the working folder stays the
    // same.
    EXPECT_EQ(std::string(path).rfind("VKT", 0), 0u) << path;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::current_path() / path));
    CDataPack::DeleteTempFile(path);
    CDataPack::DeleteTempFile(""); // nothing
}

} // namespace
