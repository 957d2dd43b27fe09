// Labels on the fake rasteriser (ASCII 6 px, double-byte 12 px at size 12): defaults,
// text effects on the frame clock, and expression-mode wrapping.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIDrawList.h"
#include "data/ChatMgr.h"
#include "platform/font/Font.h"
#include "platform/text/Gbk.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"

namespace {

using Ctl2D::CCtlLabel;
using plat::Gbk;

// Text measuring and drawing run on a fake font system with a renderer and a font manager of their
// own. The archive with the expression pictures is loaded just by the tests that need it.
class Labels : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentUIFolder(""); // whatever the tests before left selected
        fake = plat::font::MakeFakeFontSystem();
        // This sets a process-wide pointer to an object the fixture owns. It comes before the
        // renderer and the font manager, which are built on top of it.
        plat::font::UseFontSystem(fake.get());
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
    }
    void TearDown() override {
        CArcFile::EndArc();
        // Taken down in the reverse order of SetUp: fonts, then the renderer, and last the font
        // system pointer, which must not outlast the fixture's object.
        fonts.reset();
        render->Shutdown();
        render.reset();
        plat::font::UseFontSystem(nullptr);
    }
    // The label has no parent and is owned by the caller. An unsuccessful Create is reported, but
    // the label is still returned.
    std::unique_ptr<CCtlLabel> Make(int32_t width, int32_t height = 24) {
        auto label = std::make_unique<CCtlLabel>();
        RECT r{0, 0, width, height};
        EXPECT_TRUE(label->Create(nullptr, &r, nullptr, -1));
        return label;
    }
    // The expressions of the sample, for the pictures of expression mode.
    void LoadExpressions() {
        ArcKeys keys;
        std::string error;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        std::vector<makeui::FolderSource> folders = test::SampleUIFolders(true);
        // Keeps just the expressions folder of the sample, which is all these tests draw from.
        std::erase_if(folders,
                      [](const makeui::FolderSource& f) { return f.folder != "expressions"; });
        test::AddUIFolders(writer, folders);
        // The archive must be complete on disk before StartArc opens it, and open before the
        // pictures can be loaded. A failed ASSERT returns from this helper alone, and the test
        // goes on without pictures.
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
        pictures.LoadPics("expressions\\");
    }
    // One 250 ms tick of the text effects.
    void Tick(CCtlLabel& label) {
        world.Advance(250);
        label.OnFrame();
    }

    test::ScopedTempDir dir;
    test::ControlWorld world;
    std::unique_ptr<plat::font::IFontSystem> fake;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    CUIPicMgr pictures;
};

TEST_F(Labels, ANewLabelIsBlackCentredSingleLineSimSun12) {
    auto label = Make(100);
    EXPECT_EQ(label->m_textColour, 0xFF000000u);
    EXPECT_EQ(label->GetFormat(), FONT_SINGLELINE | FONT_VCENTER | FONT_CENTER);
    uint32_t expected = 0;
    // Asking the manager for the same face, size and weight gives back the number the label holds,
    // so fonts can be compared without knowing their values.
    fonts->GetFont(&expected, "SimSun", 0, 12, 400, false);
    EXPECT_EQ(label->m_font, expected);
    label->SetBold();
    EXPECT_NE(label->m_font, expected);
    // UpdateFont returns the label to its plain font, undoing SetBold.
    label->UpdateFont();
    EXPECT_EQ(label->m_font, expected);
    // A label never consumes input, not even a click inside it.
    EXPECT_FALSE(label->OnInput(test::Mouse(INPUT_LBUTTON_DOWN, 5, 5)));
}

TEST_F(Labels, BlinkAndColourCycleStepEvery250Ms) {
    auto label = Make(100);
    label->SetTextEffect(Ctl2D::LABEL_EFFECT_BLINK);
    std::vector<uint32_t> colours;
    world.Advance(249);
    // This early frame must not use up the waiting time: the first tick below comes 499 ms after
    // the start and makes a single step.
    label->OnFrame();
    EXPECT_EQ(label->m_textColour, 0xFF000000u) << "not before 250 ms";
    for (int i = 0; i < 4; ++i) {
        Tick(*label);
        colours.push_back(label->m_textColour);
    }
    // The opacity runs full, half, none, half and then repeats. The black text also becomes 000001
    // in its colour part once blinking starts.
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF000001u, 0x80000001u, 0x00000001u, 0x80000001u}));
    label->SetTextEffect(Ctl2D::LABEL_EFFECT_COLOUR_CYCLE);
    // Blinking has moved the step on, so it is reset to begin at the first entry of the colour
    // table.
    label->m_effectStep = 0;
    Tick(*label);
    EXPECT_EQ(label->m_textColour, 0xFFFF12D7u);
    // Ten further steps bring back the colour of the first, so the table holds ten entries.
    for (int i = 0; i < 10; ++i) {
        Tick(*label);
    }
    EXPECT_EQ(label->m_textColour, 0xFFFF12D7u) << "the table wraps after ten";
}

TEST_F(Labels, AMarqueeFillsWithBlanksAndTurnsWholeCharacters) {
    auto label = Make(30);
    label->SetText(Gbk("中ab"));
    label->SetTextEffect(Ctl2D::LABEL_EFFECT_MARQUEE);
    EXPECT_EQ(label->GetText(), std::string(" ") + Gbk("中ab")) << "24 px, one blank: 30";
    // A tick takes the first character and puts it at the end. Here that is the blank; on the next
    // tick both bytes of the double-byte character go together, since moving one would break it.
    Tick(*label);
    EXPECT_EQ(label->GetText(), std::string(Gbk("中ab")) + " ");
    Tick(*label);
    EXPECT_EQ(label->GetText(), std::string("ab ") + Gbk("中")) << "moved as a whole";
    // Another effect keeps the blanks; a number is filled again.
    label->SetTextEffect(Ctl2D::LABEL_EFFECT_NONE);
    EXPECT_EQ(label->GetText(), std::string("ab ") + Gbk("中"));
    label->SetTextEffect(Ctl2D::LABEL_EFFECT_MARQUEE);
    // 42 takes 12 of the 30 pixels, which leaves room for three blanks of 6.
    label->SetLabelNumber(42);
    EXPECT_EQ(label->GetText(), std::string(3, ' ') + "42");
    // A final lead byte turns alone.
    label->SetTextEffect(Ctl2D::LABEL_EFFECT_NONE);
    label->SetText("\xD6");
    // Set through the field because SetTextEffect would fill the text with blanks. The lone lead
    // byte has no second byte to take along, and the turn must not reach past the end for one.
    label->m_textEffect = Ctl2D::LABEL_EFFECT_MARQUEE;
    Tick(*label);
    EXPECT_EQ(label->GetText(), "\xD6");
}

TEST_F(Labels, ExpressionModeWrapsCharactersAndWordsAndMovesExpressionsWhole) {
    LoadExpressions();
    // Widths are traced at 6 pixels for ASCII, 12 for a double-byte character and 24 for an
    // expression. At 30, "ab" and one Chinese character use 24, so the second would need 36 and
    // wraps. "abc" with an expression needs 42, so the expression moves down, where 24 + 6 for the
    // "d" just fits. At 18, three letters fill a line. hitLines gives the zero-based line of each
    // expression.
    struct Case {
        const char* what;
        int32_t width;
        std::string text;
        std::vector<std::string> lines;
        std::vector<int> hitLines;
    } cases[] = {
        {"characters fill the line", 24, Gbk("中文中"), {Gbk("中文"), Gbk("中")}, {}},
        {"a double-byte character is never split",
         30,
         "ab" + std::string(Gbk("中文")),
         {"ab" + std::string(Gbk("中")), Gbk("文")},
         {}},
        {"an expression that does not fit moves whole",
         30,
         "abc" + std::string(Gbk("/开始")) + "d",
         {"abc", std::string(Gbk("/开始")) + "d"},
         {1}},
        {"narrower than its first expression: one a line",
         10,
         std::string(Gbk("/是/开始")),
         {Gbk("/是"), Gbk("/开始")},
         {0, 1}},
        {"a label of width 0 still ends", 0, "ab", {"a", "b"}, {}},
        {"a Latin word moves whole, the blank between goes", 30, "ab cdef", {"ab", "cdef"}, {}},
        {"a word wider than the label breaks where it must",
         18,
         "abcdefg",
         {"abc", "def", "g"},
         {}},
        {"a line break starts a new line", 100, "ab\ncd\r\nef", {"ab", "cd", "ef"}, {}},
    };
    for (const Case& c : cases) {
        // The label is created 1 pixel wide and its rectangle emptied afterwards, so the zero
        // width is met by the wrapping and not by Create. The wrapping must still place one
        // character a line, or it would not end.
        auto label = Make(c.width == 0 ? 1 : c.width);
        if (c.width == 0) {
            label->m_rect = {0, 0, 0, 0};
        }
        // The mode is chosen before the text, because SetText already breaks it into lines and
        // finds the expressions.
        label->m_expressionMode = true;
        label->SetText(c.text.c_str());
        EXPECT_EQ(label->GetLines(), c.lines) << c.what;
        std::vector<int> hitLines;
        for (const CExpressionHit* hit : label->GetExpressions()) {
            hitLines.push_back(hit->line);
        }
        EXPECT_EQ(hitLines, c.hitLines) << c.what;
        EXPECT_EQ(GetCurrentUIFolder(), "") << "the folder is restored";
    }
}

TEST_F(Labels, AnExpressionShowsItsAnimation) {
    LoadExpressions();
    auto label = Make(200);
    label->m_expressionMode = true;
    label->SetText(Gbk("hi /开始"));
    ASSERT_EQ(label->GetExpressions().size(), 1u);
    const CExpressionHit* hit = label->GetExpressions()[0];
    EXPECT_EQ(hit->name, "S_Expression2.an");
    // A byte offset into the text: "hi " takes three bytes.
    EXPECT_EQ(hit->first, 3);
    ASSERT_NE(hit->anim->GetBackground(), nullptr);
    std::vector<uint32_t> frames;
    // The picture is looked up by its folder and a lower-case name, although the hit keeps the
    // name with capitals.
    pictures.GetPicture("expressions\\s_expression2.an", &frames);
    EXPECT_EQ(hit->anim->GetBackground()->GetFrames(), frames);
    EXPECT_GE(frames.size(), 2u);
    EXPECT_EQ(hit->anim->Width(), 24);
    EXPECT_EQ(hit->anim->GetBackground()->GetElapse(), 200u);
    // Drawn after the text before it.
    world.ui.Initialize();
    label->Render(nullptr);
    // The three characters before it are 6 pixels wide each, so the animation starts at 18.
    EXPECT_EQ(hit->anim->m_x, 18);
    world.ui.Shutdown();
    // Setting a new text releases the old hits.
    label->SetText("plain");
    EXPECT_TRUE(label->GetExpressions().empty());
}

TEST_F(Labels, LinesWithAnExpressionAre24PixelsHighOthersAsHighAsTheFont) {
    LoadExpressions();
    world.ui.Initialize();
    auto label = Make(30);
    label->m_expressionMode = true;
    // The first expression takes 24 of 30 pixels. The word needs all 30 and moves to a line of its
    // own, and the second expression opens the third.
    label->SetText((std::string(Gbk("/开始")) + "abcde" + Gbk("/是")).c_str());
    ASSERT_EQ(label->GetLines().size(), 3u);
    ASSERT_EQ(label->GetExpressions().size(), 2u);
    label->Render(nullptr);
    // Two lines hold expressions: the block starts (24 - 12) / 2 above the top.
    EXPECT_EQ(label->GetExpressions()[0]->anim->m_y, -6);
    // Below the first line of 24 pixels and the text line of 12, so the third starts at -6 + 36 =
    // 30.
    EXPECT_EQ(label->GetExpressions()[1]->anim->m_y, -6 + 24 + 12);
    world.ui.Shutdown();
}

// The text drawn through the interface's draw list, with its rectangle.
class TextRecorder : public CUIDrawList {
public:
    // Keeps a copy of the text and the top of its rectangle. A negative length marks a string that
    // ends at its zero byte; otherwise exactly that number of bytes is taken.
    void AddText(const RECT& rect, uint32_t, uint32_t, const char* text, int32_t length,
                 uint32_t, uint32_t, uint32_t, int32_t, const D3DXMATRIX*) override {
        texts.emplace_back(length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length)),
                           rect.top);
    }
    std::vector<std::pair<std::string, int32_t>> texts;
};

TEST_F(Labels, ExpressionModeTextWithoutExpressionsSitsOnTheExpressionRowsMiddle) {
    LoadExpressions();
    auto label = Make(200);
    label->m_expressionMode = true;
    label->SetText("no faces here");
    ASSERT_TRUE(label->GetExpressions().empty());
    TextRecorder recorder;
    // The draw list is global and the recorder lives on the stack. The old list is put back right
    // after Render and before the ASSERT below, which could leave the test early and let the
    // global point to a dead object.
    CUIDrawList* before = CUIDrawList::Instance();
    CUIDrawList::SetInstance(&recorder);
    label->Render(nullptr);
    CUIDrawList::SetInstance(before);
    ASSERT_EQ(recorder.texts.size(), 1u);
    EXPECT_EQ(recorder.texts[0].first, "no faces here");
    // Text 12 pixels high in a row of 24 leaves 6 above it, so lines with and without expressions
    // share the same middle.
    EXPECT_EQ(recorder.texts[0].second, (24 - 12) / 2) << "as high as a line with an expression";
}

} // namespace
