// Combo boxes without pictures on the fake frame clock: the list from the "ListBox"
// child, rows added before it exists, opening upwards with its scale, the delayed pick and
// the selection list fired only on a change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlComboBox.h"
#include "2DControl/CtlListCtrl.h"
#include "platform/xml/Xml.h"
#include "system/ZorException.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlComboBox;
using Ctl2D::CtlCapture;
using test::Element;

// Records the row of each selection callback in firing order, so a test can compare the whole
// history and notice an extra or missing call. The control and the last argument are ignored.
struct Picks {
    std::vector<int32_t> rows;
    void Changed(Ctl2D::IControl*, int32_t row, int32_t) { rows.push_back(row); }
};

// The list is 80 px high with 20 px rows. Under the fixture's box, whose top is y 300, it opens
// with its top at 300 - 80 = 220.
constexpr const char* kCombo = "<ComboBox><ListBox w=\"120\" h=\"80\" height=\"20\"/></ComboBox>";

class ComboBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        const plat::XmlNode element = Element(kCombo);
        const RECT r{100, 300, 220, 320};
        ASSERT_TRUE(combo.Create(nullptr, &r, nullptr, &element));
        for (const char* text : {"zero", "one", "two"}) {
            combo.AddString(text);
        }
        // Appended after the three rows are in, so the history holds only what the test itself
        // triggers.
        combo.SelectionList().Append(MakeMemberDelegate(&picks, &Picks::Changed));
    }
    // The capture state is static and outlives the fixture. Clearing it keeps a pointer to this
    // combo's list from reaching the next test.
    void TearDown() override {
        CtlCapture::held = false;
        CtlCapture::control = nullptr;
    }
    // Time moves before Update, so the combo sees the new clock value and an elapsed time of
    // exactly ms. A press takes no time by itself; delays and scaling progress only through these
    // calls.
    void Frame(uint32_t ms) {
        world.Advance(ms);
        combo.Update();
    }
    void Press(int x, int y) { combo.OnInput(test::Mouse(INPUT_LBUTTON_DOWN, x, y)); }
    // A click on a row of the open list (above the box: rows 20 px from y 222).
    void ClickRow(int row) {
        // Sent straight to the list, not through the combo. The extra 5 lands inside the row: row
        // 1 gives y 222 + 20 + 5 = 247.
        combo.GetList()->OnInput(test::Mouse(INPUT_LBUTTON_DOWN, 110, 222 + 20 * row + 5));
    }

    // Declared before the combo, so the kernel, clocks and UI manager exist when it is built and
    // are destroyed after it.
    test::ControlWorld world;
    CCtlComboBox combo;
    Picks picks;
};

TEST_F(ComboBoxes, OpensUpwardsWithA300MsScale) {
    Ctl2D::CCtlReportList* list = combo.GetList();
    EXPECT_FALSE(list->IsVisible());
    Press(110, 305);
    EXPECT_TRUE(combo.IsOpen());
    Frame(20);
    EXPECT_TRUE(list->IsVisible());
    EXPECT_EQ(list->m_y, -80) << "one list height above the box";
    EXPECT_EQ(CtlCapture::control, list);
    EXPECT_LT(list->m_scaleY, 0.5f);
    // Eight frames add 400 ms to the first 20, well past the 300 ms scale.
    for (int i = 0; i < 8; ++i) {
        Frame(50);
    }
    EXPECT_FLOAT_EQ(list->m_scaleY, 1.0f);
    // A press outside both closes it with the animation and picks nothing.
    Press(500, 500);
    // The open state drops at once while the list stays visible for the animation, so the two are
    // checked separately.
    EXPECT_FALSE(combo.IsOpen());
    Frame(20);
    EXPECT_TRUE(list->IsVisible()) << "still closing";
    for (int i = 0; i < 8; ++i) {
        Frame(50);
    }
    EXPECT_FALSE(list->IsVisible());
    EXPECT_FALSE(CtlCapture::held);
    EXPECT_TRUE(picks.rows.empty());
    EXPECT_EQ(combo.GetChosenText(), "");
}

TEST_F(ComboBoxes, ARowClickPicks100MsLaterAndFiresOnlyOnAChange) {
    const auto pick = [this](int row) {
        Press(110, 305);
        // 350 ms lets the opening scale finish before the row is clicked.
        for (int i = 0; i < 7; ++i) {
            Frame(50);
        }
        ClickRow(row);
        Frame(60);
        EXPECT_TRUE(combo.GetList()->IsVisible()) << "not before 100 ms";
        // The click is now 120 ms old, past the 100 ms delay; one more frame follows before the
        // list is expected to be hidden.
        Frame(60);
        Frame(20);
        EXPECT_FALSE(combo.GetList()->IsVisible()) << row;
    };
    pick(1);
    EXPECT_EQ(combo.GetChosenText(), "one");
    EXPECT_EQ(combo.GetText(), "one");
    EXPECT_EQ(picks.rows, std::vector<int32_t>{1});
    pick(1);
    EXPECT_EQ(picks.rows, std::vector<int32_t>{1}) << "the same row again";
    pick(2);
    EXPECT_EQ(combo.GetChosenText(), "two");
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(picks.rows, (std::vector<int32_t>{1, 2}));
    // A second press on the box takes the row the list shows selected.
    Press(110, 305);
    for (int i = 0; i < 7; ++i) {
        Frame(50);
    }
    // Changes the selection without a click, so the following press on the box is what turns it
    // into a pick.
    combo.GetList()->SelectItem(0);
    Press(110, 305);
    EXPECT_FALSE(CtlCapture::held) << "the list gave the capture back";
    Frame(120);
    Frame(20);
    EXPECT_EQ(combo.GetChosenText(), "zero");
    EXPECT_EQ(picks.rows, (std::vector<int32_t>{1, 2, 0}));
    EXPECT_FALSE(combo.GetList()->IsVisible());
}

// A row's data comes back from the list part, whether the row was added before the list
// was built or after.
TEST(ComboBoxLists, AddItemKeepsTheRowsData) {
    test::ControlWorld world;
    const RECT r{0, 100, 100, 120};
    CCtlComboBox combo;
    EXPECT_EQ(combo.AddItem("early", 11), 0);
    const plat::XmlNode element = Element(kCombo);
    ASSERT_TRUE(combo.Create(nullptr, &r, nullptr, &element));
    // Numbering continues from the row added before Create, so this one is 1, not 0.
    EXPECT_EQ(combo.AddItem("late", -5), 1);
    // Null text is refused with -1 and adds no row, which the count of 2 below confirms.
    EXPECT_EQ(combo.AddItem(nullptr, 3), -1);
    Ctl2D::CCtlReportList* list = combo.GetList();
    ASSERT_EQ(list->RowCount(), 2);
    const struct {
        int32_t row;
        const char* text;
        int32_t data;
    } rows[] = {{0, "early", 11}, {1, "late", -5}};
    for (const auto& want : rows) {
        // Reset for each row so a value left from the previous one cannot satisfy the check.
        int32_t data = 0;
        std::string text;
        EXPECT_TRUE(list->GetItemData(want.row, &data));
        EXPECT_EQ(data, want.data);
        EXPECT_TRUE(list->GetCellText(want.row, 0, text));
        EXPECT_EQ(text, want.text);
    }
}

TEST(ComboBoxLists, RowsWaitingForTheListAndTheListBoxElement) {
    test::ControlWorld world;
    const RECT r{0, 100, 100, 120};
    {
        CCtlComboBox combo;
        combo.AddString("a");
        combo.AddString("b");
        // Data goes on row 1 and colour on row 0 while both still wait, so the move must carry
        // each attribute to its own row.
        combo.SetRowData(1, 7);
        combo.SetRowColour(0, 0xFF112233u);
        const plat::XmlNode element =
            Element("<ComboBox><ListBox w=\"100\" h=\"60\" height=\"0\"/></ComboBox>");
        ASSERT_TRUE(combo.Create(nullptr, &r, nullptr, &element));
        Ctl2D::CCtlReportList* list = combo.GetList();
        ASSERT_EQ(list->RowCount(), 2) << "every waiting row is moved";
        int32_t data = 0;
        EXPECT_TRUE(list->GetItemData(1, &data));
        EXPECT_EQ(data, 7);
        EXPECT_EQ(list->GetCellColor(0, 0), 0xFF112233u);
        EXPECT_EQ(list->m_rowHeight, 1u) << "a row height of 0 reads as 1";
        EXPECT_EQ(combo.GetType(), Ctl2D::CTL_COMBOBOX);
    }
    const struct {
        const char* xml;
        const char* error;
    } bad[] = {
        {"<ComboBox/>", "xml error: ListBox must be specified"},
        {"<ComboBox><Other/></ComboBox>", "xml error: ListBox must be specified"},
        {"<ComboBox><ListBox w=\"10\" h=\"10\" height=\"tall\"/></ComboBox>",
         "xml error at height=\"tall\""},
    };
    // Each case gets a new combo, so a failed Create cannot affect the next one.
    for (const auto& c : bad) {
        const plat::XmlNode element = Element(c.xml);
        CCtlComboBox combo;
        try {
            // The result is ignored because these layouts must throw; returning at all, even with
            // false, reaches the failure below.
            combo.Create(nullptr, &r, nullptr, &element);
            ADD_FAILURE() << "accepted " << c.xml;
        } catch (const CZorException& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

} // namespace
