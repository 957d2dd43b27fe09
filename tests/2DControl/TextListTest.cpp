// Text lists on the fake rasteriser (ASCII 6 px, double-byte 12 px at size 12): wrapping
// of words, double-byte text and expressions, row heights, following the newest line,
// rainbow lines, presses and the column element.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlTextList.h"
#include "data/ChatMgr.h"
#include "platform/font/Font.h"
#include "platform/text/Gbk.h"
#include "platform/xml/Xml.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

using Ctl2D::CCtlTextList;
using plat::Gbk;

// Tests text lists with predictable glyph widths, so that wrapping, row heights and scroll offsets
// can be worked out by hand. The fixture puts up the fake fonts and the renderer, then packs the
// expression pictures into an archive and loads them. Make gives a one-column list, AddLine wraps
// text into rows, and Lines reads those rows back. Frame runs the list and then its bar, which is
// the point where new lines scroll into view and LineEvents hears about it. The mouse tests feed
// records either to the list directly or through a root control.
struct LineEvents {
    std::vector<std::string> log;
    void Pressed(Ctl2D::IControl*, int32_t row) { log.push_back("pressed" + std::to_string(row)); }
    void Right(Ctl2D::IControl*, int32_t row) { log.push_back("right" + std::to_string(row)); }
    void Scrolled(Ctl2D::IControl*, int32_t top) { log.push_back(std::to_string(top)); }
};

class TextLists : public ::testing::Test {
protected:
    void SetUp() override {
        fake = plat::font::MakeFakeFontSystem();
        // The fake system goes in before the font manager is initialised, so the fonts made from
        // here on use its fixed widths.
        plat::font::UseFontSystem(fake.get());
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        LoadExpressions();
    }
    // The order runs against the setup: the archive closes, the fonts go while the renderer still
    // exists, and the fake is unhooked last because the fixture owns it and is about to destroy
    // it.
    void TearDown() override {
        CArcFile::EndArc();
        fonts.reset();
        render->Shutdown();
        render.reset();
        plat::font::UseFontSystem(nullptr);
    }
    void LoadExpressions() {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        std::vector<makeui::FolderSource> folders = test::SampleUIFolders(true);
        // Only the expressions folder is kept, since the lists need no other pictures.
        std::erase_if(folders,
                      [](const makeui::FolderSource& f) { return f.folder != "expressions"; });
        test::AddUIFolders(writer, folders);
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        // The archive must be written and opened before LoadPics can find the pictures in it.
        CArcFile::StartArc("Datas");
        pictures.LoadPics("expressions\\");
    }
    // A list of the given column width and height (plus the 16 px bar), emoticons on.
    std::unique_ptr<CCtlTextList> Make(int32_t columnWidth, int32_t height = 100) {
        auto list = std::make_unique<CCtlTextList>();
        RECT r{0, 0, columnWidth + 16, height};
        EXPECT_TRUE(list->Create(nullptr, &r, nullptr, nullptr));
        list->DefineColumns(1);
        list->SetColumnWidth(0, columnWidth);
        list->m_emoticons = true;
        return list;
    }
    // One frame of the list and its bar (the bar reports positions set before).
    static void Frame(CCtlTextList& list) {
        list.OnFrame();
        list.GetScrollBar()->OnFrame();
    }
    static std::vector<std::string> Lines(const CCtlTextList& list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.GetItemCount(); ++i) {
            out.push_back(list.GetRow(i)->text);
        }
        return out;
    }

    test::ScopedTempDir dir;
    test::ControlWorld world;
    std::unique_ptr<plat::font::IFontSystem> fake;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    CUIPicMgr pictures;
};

TEST_F(TextLists, WrapsWordsDoubleByteTextAndExpressions) {
    // With the 30 double-byte characters added, this line passes the limit of 249 bytes. After 200
    // letters 49 bytes are left, which hold 24 whole characters or 48 bytes; the odd byte is not
    // used, and the last 6 characters start the next row.
    const std::string a200(200, 'a');
    std::string chinese30;
    for (int i = 0; i < 30; ++i) {
        chinese30 += Gbk("中");
    }
    struct Case {
        const char* what;
        int32_t width;
        std::string text;
        std::vector<std::string> lines;
        std::vector<int32_t> heights;
    };
    // At 24 px, "ab c" fills the row exactly and d does not fit, so the break goes back to the
    // blank and "cd" moves down whole. "abcdef" has no blank to go back to and is cut after four
    // letters. A row is 16 px high, or 24 once it holds an expression. Something wider than the
    // column still gets a row to itself, so wrapping always moves on.
    const Case cases[] = {
        {"a word moves whole after the blank", 24, "ab cd", {"ab ", "cd"}, {16, 16}},
        {"a word without a blank before it is cut", 24, "abcdef", {"abcd", "ef"}, {16, 16}},
        {"double-byte text wraps between characters", 24, Gbk("中文中"),
         {Gbk("中文"), Gbk("中")}, {16, 16}},
        {"ASCII then double-byte", 24, "ab" + std::string(Gbk("中文")),
         {"ab" + std::string(Gbk("中")), Gbk("文")}, {16, 16}},
        {"an expression moves whole to the next line", 30,
         "abc" + std::string(Gbk("/开始")) + "d", {"abc", std::string(Gbk("/开始")) + "d"},
         {16, 24}},
        {"an over-wide character stands alone", 10, Gbk("中a"), {Gbk("中"), "a"}, {16, 16}},
        {"an over-wide expression stands alone", 10, std::string(Gbk("/是")) + "a",
         {Gbk("/是"), "a"}, {24, 16}},
        {"line breaks are dropped", 100, "a\r\nb\n", {"ab"}, {16}},
        {"249 bytes at most, cut between characters", 100000, a200 + chinese30,
         {a200 + chinese30.substr(0, 48), chinese30.substr(48)}, {16, 16}},
    };
    for (const Case& c : cases) {
        auto list = Make(c.width);
        // The return value is the index of the first row the line took, which is 0 in a new list.
        EXPECT_EQ(list->AddLine(c.text.c_str(), list->m_font), 0) << c.what;
        EXPECT_EQ(Lines(*list), c.lines) << c.what;
        std::vector<int32_t> heights;
        for (int32_t i = 0; i < list->GetItemCount(); ++i) {
            heights.push_back(list->GetRow(i)->height);
        }
        EXPECT_EQ(heights, c.heights) << c.what;
    }
}

// A chat line goes in in the list's font after what the list holds; every row it wraps
// into takes the colour and, when asked, the rainbow flag. The expression flag alone
// decides whether codes animate, whatever the list's own switch.
TEST_F(TextLists, AddLineColoursEveryRowItTakes) {
    constexpr uint32_t kColour = 0xFF123456u;
    constexpr uint32_t kRainbow = CCtlTextList::kLineRainbow;
    constexpr uint32_t kExpressions = CCtlTextList::kLineExpressions;
    const std::string code = Gbk("/开始");
    struct Case {
        const char* what;
        int32_t width;
        bool listSwitch;
        uint32_t flags;
        std::string text;
        std::vector<std::string> lines; // after the list's first line "old"
        uint8_t flag;
        std::size_t hits; // of the last row
    };
    // The two cases with a code set the list's own switch opposite to the flag, so the hit count
    // can only follow the flag.
    const Case cases[] = {
        {"plain rows", 24, true, 0, "ab cd", {"ab ", "cd"}, 0, 0},
        {"rainbow rows", 24, false, kRainbow, "ab cd", {"ab ", "cd"}, 1, 0},
        {"codes animate with the flag", 200, false, kExpressions, "a " + code, {"a " + code}, 0, 1},
        {"codes stay text without it", 200, true, kRainbow, "a " + code, {"a " + code}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = Make(c.width);
        list->m_emoticons = c.listSwitch;
        // An earlier line in the list shows that the new colour and flag do not spread to rows
        // already there.
        list->AddLine("old", list->m_font);
        // The new line begins at row 1, and that index is returned even when the text wraps into
        // two rows.
        EXPECT_EQ(list->AddLine(c.text.c_str(), kColour, c.flags), 1);
        std::vector<std::string> lines = Lines(*list);
        ASSERT_EQ(lines.front(), "old");
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.lines);
        // The call that passes just a font gives its rows opaque black.
        EXPECT_EQ(list->GetRow(0)->colour, 0xFF000000u) << "the rows before keep theirs";
        for (int32_t row = 1; row < list->GetItemCount(); ++row) {
            EXPECT_EQ(list->GetRow(row)->colour, kColour) << row;
            EXPECT_EQ(list->GetRow(row)->flag, c.flag) << row;
            EXPECT_EQ(list->GetRow(row)->font, list->m_font) << row;
        }
        // The code sits at the end of the text, so the last row is the one that would hold its
        // animation.
        EXPECT_EQ(list->GetRow(list->GetItemCount() - 1)->hits.size(), c.hits);
        // Null text is refused with -1.
        EXPECT_EQ(list->AddLine(nullptr, kColour, c.flags), -1);
    }
}

TEST_F(TextLists, ExpressionsBelongToTheirLineAndAreDrawnInIt) {
    auto list = Make(200);
    list->AddLine(Gbk("hi /开始 x"), list->m_font);
    list->AddLine("plain", list->m_font);
    ASSERT_EQ(list->GetItemCount(), 2);
    // This reference points into row 0, so it is used up before further lines are added or the row
    // is deleted.
    const auto& hits = list->GetRow(0)->hits;
    ASSERT_EQ(hits.size(), 1u);
    // The expression starts after "hi ", three characters in.
    EXPECT_EQ(hits[0]->first, 3);
    ASSERT_NE(hits[0]->anim->GetBackground(), nullptr);
    EXPECT_EQ(hits[0]->anim->GetBackground()->GetElapse(), 200u);
    world.ui.Initialize();
    // A frame comes before the drawing, as it does in the running program's cycle of update and
    // render.
    list->OnFrame();
    list->Render(nullptr);
    // Drawing places the animation where its code stands in the text: three characters of 6 px
    // make 18.
    EXPECT_EQ(hits[0]->anim->m_x, 18);
    // The row with the expression is 24 px high and the plain one 16.
    EXPECT_EQ(list->GetTotalHeight(), 24 + 16);
    // Without emoticons the command stays text.
    list->m_emoticons = false;
    list->AddLine(Gbk("/开始"), list->m_font);
    EXPECT_TRUE(list->GetRow(2)->hits.empty());
    // Row 0 is the one that owns an animation, so this also covers removing a row together with
    // its hit.
    EXPECT_TRUE(list->DeleteItem(0));
    EXPECT_FALSE(list->DeleteItem(5));
    world.ui.Shutdown();
}

TEST_F(TextLists, FollowsTheNewestLineOnTheNextFrameEvenAfterScrollingUp) {
    // The list is 40 px high and a plain row 16, so five lines are 80 px and the newest is in view
    // at offset 40.
    auto list = Make(200, 40);
    LineEvents events;
    list->m_scrolled.Append(MakeMemberDelegate(&events, &LineEvents::Scrolled));
    for (int i = 0; i < 5; ++i) {
        list->AddLine("line", list->m_font);
    }
    EXPECT_EQ(list->GetTopOffset(), 0) << "not before the next frame";
    Frame(*list);
    EXPECT_EQ(list->GetTopOffset(), 5 * 16 - 40);
    // Without a new line the list stays where the user scrolled it; the frame does not pull it
    // down again.
    list->ScrollToOffset(0);
    Frame(*list);
    EXPECT_EQ(list->GetTopOffset(), 0);
    list->AddLine("newest", list->m_font);
    Frame(*list);
    // The sixth line makes 96 px, and 96 - 40 = 56 brings it into view although the list stood at
    // the top.
    EXPECT_EQ(list->GetTopOffset(), 6 * 16 - 40);
    // The events carry the offset in pixels, not a row number, and come once for each frame that
    // followed a change.
    EXPECT_EQ(events.log, (std::vector<std::string>{"40", "0", "56"}));
    // Scrolling past the end shows the last page.
    list->ScrollToOffset(1000);
    // The offset is limited to the last page at once, with no frame in between.
    EXPECT_EQ(list->GetTopOffset(), 56);
}

TEST_F(TextLists, RainbowLinesCycleOver1530Ms) {
    // The cycle has six legs of 255 ms, in each of which one channel rises or falls by 1 per ms.
    // At 100 green has climbed to 0x64 over full red, at 255 it is full, and at 510 red has gone.
    // At 1529 blue is down to 1, and at 1530 the cycle starts again at red. Alpha stays full.
    const struct {
        uint32_t t;
        uint32_t colour;
    } cases[] = {
        {0, 0xFFFF0000u},   {100, 0xFFFF6400u}, {255, 0xFFFFFF00u}, {510, 0xFF00FF00u},
        {765, 0xFF00FFFFu}, {1020, 0xFF0000FFu}, {1275, 0xFFFF00FFu}, {1529, 0xFFFF0001u},
        {1530, 0xFFFF0000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCtlTextList::RainbowColour(c.t), c.colour) << c.t;
    }
}

TEST_F(TextLists, PressesSelectAndFireTheirOwnEventOnly) {
    auto list = Make(200, 100);
    list->AddLine("zero", list->m_font);
    list->AddLine(Gbk("one /开始"), list->m_font);
    list->AddLine("two", list->m_font);
    // The rows cover y 0 to 15, 16 to 39 and 40 to 55, because the middle one holds an expression.
    // A point below them all gives 3, the row count, so a caller must compare the result with the
    // count before using it as a row.
    EXPECT_EQ(list->RowAtY(15), 0);
    EXPECT_EQ(list->RowAtY(16), 1);
    EXPECT_EQ(list->RowAtY(39), 1) << "the expression row is 24 px";
    EXPECT_EQ(list->RowAtY(40), 2);
    EXPECT_EQ(list->RowAtY(90), 3);
    LineEvents events;
    list->m_pressed.Append(MakeMemberDelegate(&events, &LineEvents::Pressed));
    list->m_rightPressed.Append(MakeMemberDelegate(&events, &LineEvents::Right));
    EXPECT_TRUE(list->OnInput(test::Mouse(INPUT_LBUTTON_DOWN, 5, 20)));
    EXPECT_EQ(list->GetSelectedRow(), 1);
    // A right press selects the row as well but fires just the right event, unlike the report
    // list, which adds the ordinary press.
    EXPECT_TRUE(list->OnInput(test::Mouse(INPUT_RBUTTON_DOWN, 5, 45)));
    EXPECT_EQ(list->GetSelectedRow(), 2);
    // The mouse stays captured from the right press until the right button comes up.
    EXPECT_TRUE(Ctl2D::CtlCapture::held);
    EXPECT_TRUE(list->OnInput(test::Mouse(INPUT_RBUTTON_UP, 5, 45)));
    EXPECT_FALSE(Ctl2D::CtlCapture::held);
    // The list consumes a press below its lines without selecting or reporting anything.
    EXPECT_TRUE(list->OnInput(test::Mouse(INPUT_LBUTTON_DOWN, 5, 90))) << "below the lines";
    // The column ends at x 200 and the bar takes the next 16 px, so x 210 is not the list's to
    // handle.
    EXPECT_FALSE(list->OnInput(test::Mouse(INPUT_LBUTTON_DOWN, 210, 20))) << "on the bar";
    EXPECT_EQ(events.log, (std::vector<std::string>{"pressed1", "right2"}));
    // The capture outlives this test while the list does not, so it must not keep pointing at the
    // list.
    Ctl2D::CtlCapture::control = nullptr;
}

TEST_F(TextLists, ARightPressReleasedElsewhereLetsTheOtherControlsHaveTheMouse) {
    // The capture is global, so the test starts from a known state whatever ran before it.
    Ctl2D::CtlCapture::control = nullptr;
    Ctl2D::CtlCapture::held = false;
    Ctl2D::CCtlStatic root;
    RECT whole{0, 0, 800, 600};
    ASSERT_TRUE(root.Create(nullptr, &whole, nullptr, -1));
    auto* list = new CCtlTextList; // owned by the root
    RECT listRect{0, 0, 216, 100};
    ASSERT_TRUE(list->Create(nullptr, &listRect, &root, nullptr));
    list->DefineColumns(1);
    list->SetColumnWidth(0, 200);
    list->AddLine("a line to right-click", list->m_font);
    // The button is well away from the list, so the release below happens outside the control that
    // took the press.
    auto* button = new Ctl2D::CCtlButton;
    RECT buttonRect{300, 300, 400, 340};
    ASSERT_TRUE(button->Create("n.an", nullptr, nullptr, nullptr, nullptr, &buttonRect, nullptr,
                               &root, -1));
    int clicks = 0;
    // The counter works through a pointer to the local count; both live until the test ends, as
    // the delegate needs.
    struct Counter {
        int* n;
        void Click(uintptr_t, uintptr_t, uintptr_t) { ++*n; }
    } counter{&clicks};
    button->List(2).Append(MakeMemberDelegate(&counter, &Counter::Click));
    LineEvents events;
    list->m_rightPressed.Append(MakeMemberDelegate(&events, &LineEvents::Right));

    // The right button goes down over the list and comes up over the button. If the list kept the
    // capture after that release, the left click that follows at the same spot would not reach the
    // button.
    root.ProcessInput(test::Mouse(INPUT_MOUSE_MOVE, 20, 5));
    root.ProcessInput(test::Mouse(INPUT_RBUTTON_DOWN, 20, 5));
    root.ProcessInput(test::Mouse(INPUT_MOUSE_MOVE, 350, 320));
    root.ProcessInput(test::Mouse(INPUT_RBUTTON_UP, 350, 320));
    root.ProcessInput(test::Mouse(INPUT_LBUTTON_DOWN, 350, 320));
    root.ProcessInput(test::Mouse(INPUT_LBUTTON_UP, 350, 320));
    // The list reported the right press once, and neither the release nor the left click added an
    // event.
    EXPECT_EQ(events.log, (std::vector<std::string>{"right0"}));
    EXPECT_EQ(clicks, 1) << "the button takes the click after the right button came up over it";
    // The root and its controls are destroyed at the end of the test, so the global pointer is
    // cleared first.
    Ctl2D::CtlCapture::control = nullptr;
    Ctl2D::CtlCapture::held = false;
}

TEST_F(TextLists, TheColumnsElementNeedsCountAndWidth) {
    // An error text means the element must be refused, and null means it must be accepted. A bad
    // value is quoted with its attribute, while a missing one is just named.
    const struct {
        const char* xml;
        const char* error; // null: accepted
    } cases[] = {
        {"<Columns count=\"1\"><Column width=\"120\" color=\"ff102030\" bold=\"true\"/></Columns>",
         nullptr},
        {"<Columns><Column width=\"1\"/></Columns>", "xml error at count must be specified"},
        {"<Columns count=\"1\"><Column/></Columns>", "xml error at width must be specified"},
        {"<Columns count=\"1\"><Column width=\"wide\"/></Columns>", "xml error at width=\"wide\""},
        {"<Columns count=\"1\"><Column width=\"1\" fontheight=\"-3\"/></Columns>",
         "xml error at fontheight=\"-3\""},
        {"<Columns count=\"1\"><Column width=\"1\" bold=\"maybe\"/></Columns>",
         "xml error at bold=\"maybe\""},
        {"<Columns count=\"1\"><Column width=\"1\" italic=\"2x\"/></Columns>",
         "xml error at italic=\"2x\""},
        {"<Columns count=\"4000000000\"><Column width=\"7\"/></Columns>", nullptr},
    };
    for (const auto& c : cases) {
        plat::XmlNode node;
        ASSERT_TRUE(plat::ParseXml(c.xml, node)) << c.xml;
        // Every case gets a new list, so columns from an accepted element cannot be counted in the
        // next.
        CCtlTextList list;
        if (c.error == nullptr) {
            EXPECT_NO_THROW(list.DefineColumn(node)) << c.xml;
            // The number of columns follows the Column children: a count of 4000000000 with one
            // child still gives one column.
            ASSERT_EQ(list.m_columns.size(), 1u) << c.xml;
            continue;
        }
        try {
            list.DefineColumn(node);
            ADD_FAILURE() << "accepted " << c.xml;
        } catch (const CZorException& e) {
            // Searching for the expected part lets the message say more than that.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
                << e.what() << " for " << c.xml;
        }
    }
    plat::XmlNode node;
    ASSERT_TRUE(plat::ParseXml(cases[0].xml, node));
    CCtlTextList list;
    // The first case is read again, this time to check the stored values: the width is in decimal
    // and the colour in hexadecimal with alpha first.
    list.DefineColumn(node);
    EXPECT_EQ(list.m_columns[0].width, 120);
    EXPECT_EQ(list.m_columns[0].colour, 0xFF102030u);
}

} // namespace
