// The report list: rows and cells, selection by code and by the pointer, the events,
// scrolling through its bar, columns from the layout and the rows it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "platform/xml/Xml.h"
#include "system/ZorException.h"
#include "tests/2DControl/ControlFixture.h"

using namespace Ctl2D;
using test::Mouse;

namespace {

// Exercises the report list through its own calls and through mouse records sent to a root
// control. RowEvents turns each notification into a short string such as "press 1", so a test can
// compare both which events fired and in what order. Make parses an element, creates the list
// under the root, fills it with row0, row1 and so on, and connects the events. Scrolling passes
// through the list's bar: the top row changes at once, but the event waits for a frame, so tests
// call OnFrame or root.Update before they look for it.
struct RowEvents {
    std::vector<std::string> seen;
    void Pressed(uintptr_t, uintptr_t row) { seen.push_back("press " + std::to_string(row)); }
    void Right(uintptr_t, uintptr_t row) { seen.push_back("right " + std::to_string(row)); }
    void Double(uintptr_t, uintptr_t row) { seen.push_back("double " + std::to_string(row)); }
    void Scrolled(uintptr_t, uintptr_t top) { seen.push_back("top " + std::to_string(top)); }
};

class ReportLists : public ::testing::Test {
protected:
    void SetUp() override {
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT r{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &r, nullptr, -1));
    }
    // 200 x 104 at (100, 100): rows of 20 in the item rectangle (0, 2, 180, 102), five shown.
    CCtlReportList* Make(const char* element, int rows) {
        auto* list = new CCtlReportList;
        plat::XmlNode e;
        EXPECT_TRUE(plat::ParseXml(element, e));
        // Row height and item rectangle together fix the visible row count: (102 - 2) / 20 = 5.
        list->SetRowHeight(20);
        list->SetItemRect({0, 2, 180, 102});
        RECT r{100, 100, 300, 204};
        EXPECT_TRUE(list->Create(nullptr, &r, &root, &e));
        for (int i = 0; i < rows; ++i) {
            list->AddItemStyled(("row" + std::to_string(i)).c_str());
        }
        // The handlers are connected after the rows are added, so the log holds only what the test
        // itself causes.
        list->m_pressed.Append(MakeMemberDelegate(&events, &RowEvents::Pressed));
        list->m_rightPressed.Append(MakeMemberDelegate(&events, &RowEvents::Right));
        list->m_doubleClicked.Append(MakeMemberDelegate(&events, &RowEvents::Double));
        list->m_scrolled.Append(MakeMemberDelegate(&events, &RowEvents::Scrolled));
        return list;
    }
    const char* kTwoColumns = R"(<ReportList><Columns count="2">
        <Column width="60" color="ff102030" bold="true"/><Column width="120"/></Columns></ReportList>)";

    test::ControlWorld world;
    CCtlStatic root;
    RowEvents events;
};

TEST_F(ReportLists, RowsAndCellsKeepWhatTheyAreGiven) {
    CCtlReportList* list = Make(kTwoColumns, 3);
    EXPECT_EQ(list->m_visibleRows, 5u);
    EXPECT_EQ(list->InsertItem(1, "Mid"), 1);
    // An index past the end appends: the list holds four rows by now, so the new one gets index 4.
    EXPECT_EQ(list->InsertItem(99, "end"), 4);
    EXPECT_EQ(list->AddItem(nullptr), -1);
    EXPECT_EQ(list->FindItem("mid"), -1) << "case counts";
    EXPECT_EQ(list->FindItem("Mid"), 1);
    // Zero font and colour ask for the column's own values. The second column names no colour, so
    // the cell reads opaque black.
    list->SetItemText(1, 1, "second", 0, 0);
    std::string text;
    EXPECT_TRUE(list->GetCellText(1, 1, text));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(list->GetCellColor(1, 1), 0xFF000000u) << "colour 0 takes the column's";
    EXPECT_EQ(list->GetCellColor(0, 0), 0xFF102030u);
    EXPECT_FALSE(list->GetCellText(1, 2, text)) << "a column equal to the cell count";
    EXPECT_FALSE(list->GetCellText(9, 0, text));
    int32_t data = 7;
    EXPECT_FALSE(list->GetItemData(9, &data));
    // A failed read leaves the caller's variable as it was.
    EXPECT_EQ(data, 7);
    EXPECT_TRUE(list->SetItemData(2, 42));
    EXPECT_TRUE(list->GetItemData(2, &data));
    EXPECT_EQ(data, 42);
    EXPECT_TRUE(list->DeleteItem(1));
    EXPECT_FALSE(list->DeleteItem(9));
    // Removing row 1 moves the later rows up by one, so "end" goes from 4 to 3.
    EXPECT_EQ(list->FindItem("end"), 3);
    // Only the first column says bold. The weight is still 700 after the second has been read, so
    // the setting lives on the list while the columns are parsed.
    EXPECT_EQ(list->m_fontWeight, 700) << "bold carries over to later columns";

    CCtlReportList bare;
    bare.AddItem("x");
    // Without columns there is no cell to write to, and the list raises an exception here instead
    // of returning a failure value.
    EXPECT_THROW(bare.SetItemText(0, 0, "y", 0, 0), CZorException);
}

// The row a screen adds takes the first column's font and colour; with select set it is
// selected without any event, and a list without columns takes no row.
TEST_F(ReportLists, AddItemStylesAndSelectsTheNewRow) {
    CCtlReportList* list = Make(kTwoColumns, 0);
    // A font value set by hand on the column makes it plain where the new row's font comes from.
    list->m_columns[0].font = 77;
    EXPECT_EQ(list->AddItem("first", false), 0);
    EXPECT_EQ(list->GetCellFont(0, 0), 77u);
    EXPECT_EQ(list->GetCellColor(0, 0), 0xFF102030u);
    EXPECT_EQ(list->GetSelectedItem(), -1);
    EXPECT_EQ(list->AddItem("second", true), 1);
    EXPECT_EQ(list->GetSelectedItem(), 1);
    EXPECT_TRUE(events.seen.empty());
    std::string text;
    EXPECT_TRUE(list->GetCellText(1, 0, text));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(list->AddItem(nullptr, true), -1);
    EXPECT_EQ(list->RowCount(), 2);
    // Row 2 and column 2 are each one past the last valid index, and such reads give font 0.
    EXPECT_EQ(list->GetCellFont(2, 0), 0u);
    EXPECT_EQ(list->GetCellFont(0, 2), 0u);

    CCtlReportList bare;
    EXPECT_EQ(bare.AddItem("x", true), -1);
    EXPECT_EQ(bare.RowCount(), 0);
}

TEST_F(ReportLists, PressesSelectAndFireInOrder) {
    CCtlReportList* list = Make(kTwoColumns, 3);
    // The row is (y - 100 - 2) / 20, rounded down: 125 gives 23 / 20 = 1, 145 gives 43 / 20 = 2,
    // 105 gives 0, and 180 gives 3, which is past the three rows. A right press fires its own
    // event and then the ordinary press, whereas a double click fires just the double event.
    struct Step {
        uint32_t type;
        int y;
        int32_t selected;
        std::vector<std::string> fired;
    } steps[] = {
        {INPUT_LBUTTON_DOWN, 125, 1, {"press 1"}},
        {INPUT_RBUTTON_DOWN, 145, 2, {"right 2", "press 2"}},
        {INPUT_LBUTTON_DBLCLK, 105, 0, {"double 0"}},
        {INPUT_LBUTTON_DOWN, 180, 0, {}}, // below the last row: consumed, nothing changes
        {INPUT_MOUSE_MOVE, 125, 0, {}},   // no hover select
    };
    // The log is emptied before each step but the selection carries over, which is why the last
    // two steps still expect row 0.
    for (const Step& s : steps) {
        events.seen.clear();
        EXPECT_TRUE(root.ProcessInput(Mouse(s.type, 150, s.y))) << s.type;
        EXPECT_EQ(list->GetSelectedItem(), s.selected) << s.type;
        EXPECT_EQ(events.seen, s.fired) << s.type;
    }
    // Screen x 290 is 190 inside the list, beyond the item rectangle's right edge at 180.
    EXPECT_FALSE(root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 290, 125)))
        << "right of the item rectangle is not the list's";

    list->m_hoverSelect = true;
    events.seen.clear();
    // With hover select on, a move alone selects the row under the pointer, and no event tells the
    // owner.
    root.ProcessInput(Mouse(INPUT_MOUSE_MOVE, 150, 145));
    EXPECT_EQ(list->GetSelectedItem(), 2);
    EXPECT_TRUE(events.seen.empty());
    // With double clicks off the record fires nothing and leaves row 2 selected, which the count
    // of 2 further down depends on.
    list->m_doubleClick = false;
    root.ProcessInput(Mouse(INPUT_LBUTTON_DBLCLK, 150, 105));
    EXPECT_TRUE(events.seen.empty());

    list->m_multiSelect = true;
    list->SelectItem(0);
    // The argument is both input and output: the search begins after the row passed in. Row 0 is
    // selected itself, yet the answer is 2.
    int32_t next = 0;
    EXPECT_EQ(list->GetSelectedCount(), 2);
    EXPECT_TRUE(list->GetNextSelectedItem(&next));
    EXPECT_EQ(next, 2);
    list->SelectItem(0);
    EXPECT_EQ(list->GetSelectedCount(), 1) << "multi-select toggles";
}

TEST_F(ReportLists, ScrollingGoesThroughTheBarOnTheNextFrame) {
    // Twelve rows with five in view leave 12 - 5 = 7 as the highest top row, which becomes the
    // bar's maximum.
    CCtlReportList* list = Make(R"(<ReportList><ScrollBar/><Columns count="1"><Column width="180"/></Columns></ReportList>)", 12);
    CCtlScrollBarV* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_page, 5);
    EXPECT_EQ(bar->m_max, 7);
    list->ScrollToRow(11); // the last full page
    EXPECT_EQ(list->GetTopRow(), 7);
    list->ScrollToRow(3);
    EXPECT_EQ(list->GetTopRow(), 3);
    EXPECT_TRUE(events.seen.empty());
    // Two scrolls came before this frame, but the bar reports just the position it holds now.
    bar->OnFrame();
    EXPECT_EQ(events.seen, std::vector<std::string>{"top 3"});
    events.seen.clear();
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 150, 105));
    EXPECT_EQ(list->GetSelectedItem(), 3) << "rows count from the top row";

    list->DeleteAllItems();
    // Emptying the list and refreshing its range does not pull the top row back by itself, so a
    // screen that refills its list does not jump to the start.
    list->UpdateScrollRange();
    EXPECT_EQ(list->GetTopRow(), 3) << "a refreshed list stays where it was";
    list->AddItemStyled("only");
    list->ScrollToRow(0);
    EXPECT_EQ(list->GetTopRow(), 0);

    CCtlReportList twoBars;
    plat::XmlNode e;
    ASSERT_TRUE(plat::ParseXml("<ReportList><ScrollBar/><ScrollBar/></ReportList>", e));
    RECT r{0, 0, 100, 100};
    // A second bar element makes Create fail.
    EXPECT_FALSE(twoBars.Create(nullptr, &r, nullptr, &e));
}

// Rows deleted from the last page leave the list on its last full page at the next
// frame, its bar and the scrolled event with it; a list refilled within a frame keeps its
// place.
TEST_F(ReportLists, ALeftoverTopRowComesBackToTheLastFullPage) {
    // Eight rows with five in view make 3 the last top row, so the request for row 7 ends there.
    CCtlReportList* list = Make(R"(<ReportList><ScrollBar/><Columns count="1"><Column width="180"/></Columns></ReportList>)", 8);
    CCtlScrollBarV* bar = list->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    list->ScrollToRow(7);
    root.Update();
    ASSERT_EQ(list->GetTopRow(), 3);
    events.seen.clear();

    // No frame runs between the emptying and the refill, so the top row of 3 is valid again by the
    // time Update looks at it.
    list->DeleteAllItems();
    for (int i = 0; i < 8; ++i) {
        list->AddItemStyled(("again" + std::to_string(i)).c_str());
    }
    root.Update();
    EXPECT_EQ(list->GetTopRow(), 3) << "refilled within the frame";
    EXPECT_TRUE(events.seen.empty());

    list->DeleteItem(7);
    // The range is refreshed after the rows change; the next Update then moves the top row to 7 -
    // 5 = 2.
    list->UpdateScrollRange();
    root.Update();
    EXPECT_EQ(list->GetTopRow(), 2);
    EXPECT_EQ(bar->m_pos, 2);
    EXPECT_EQ(events.seen, std::vector<std::string>{"top 2"});
    events.seen.clear();
    // The higher index goes first, because deleting row 5 would shift row 6 down. Five rows
    // remain, exactly one page, so the top row becomes 0.
    list->DeleteItem(6);
    list->DeleteItem(5);
    list->UpdateScrollRange();
    root.Update();
    EXPECT_EQ(list->GetTopRow(), 0) << "a page or less: every row in view";
    EXPECT_EQ(bar->m_pos, 0);
    EXPECT_EQ(events.seen, std::vector<std::string>{"top 0"});
    events.seen.clear();
    // A press on the first visible line confirms that hit testing follows the corrected top row
    // too.
    root.ProcessInput(Mouse(INPUT_LBUTTON_DOWN, 150, 105));
    EXPECT_EQ(list->GetSelectedItem(), 0);
}

TEST_F(ReportLists, BadColumnsRaiseTheirErrors) {
    // Each pair holds a columns element and the text its error must contain. A missing attribute
    // is named on its own, while a bad value is quoted with it. The last count is refused here
    // although a text list accepts the same number.
    const std::pair<const char*, const char*> cases[] = {
        {"<Columns/>", "xml error at count must be specified"},
        {R"(<Columns count="1"><Column/></Columns>)", "xml error at width must be specified"},
        {R"(<Columns count="1"><Column width="wide"/></Columns>)", "xml error at width=\"wide\""},
        {R"(<Columns count="1"><Column width="5" bold="maybe"/></Columns>)", "xml error at bold=\"maybe\""},
        {R"(<Columns count="1"><Column width="5" fontheight="-2"/></Columns>)", "xml error at fontheight=\"-2\""},
        {R"(<Columns count="4000000000"><Column width="5"/></Columns>)", "xml error at count=\"4000000000\""},
    };
    for (auto [xml, error] : cases) {
        CCtlReportList list;
        plat::XmlNode e;
        ASSERT_TRUE(plat::ParseXml(xml, e));
        try {
            list.DefineColumn(e);
            ADD_FAILURE() << xml;
        } catch (const CZorException& ex) {
            // The text is searched for rather than compared whole, so the exception may carry more
            // around it.
            EXPECT_NE(std::string(ex.what()).find(error), std::string::npos) << ex.what();
        }
    }
}

TEST_F(ReportLists, ARowHeightOfZeroReadsAsOne) {
    CCtlReportList list;
    list.SetItemRect({0, 0, 100, 30});
    // The height of the item rectangle is divided by the row height, so a zero is raised to 1
    // before it can become the divisor. That gives 30 / 1 = 30 visible rows.
    list.SetRowHeight(0);
    EXPECT_EQ(list.m_rowHeight, 1u);
    EXPECT_EQ(list.m_visibleRows, 30u);
    // The list is empty, yet row 29 comes back: RowAt works from geometry alone, so its result has
    // to be checked against the row count before use.
    EXPECT_EQ(list.RowAt(5, 29), 29);
}

} // namespace
