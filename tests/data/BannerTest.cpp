// The notice line and the banner on the recording null device with the fixed-pitch font
// (ASCII 7 px, double-byte 14 px at the lines' 14 px), a frame clock moved by hand and a
// fake network.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/Banner.h"
#include "data/BulletinBoard.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/text/Gbk.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Fixtures.h"
#include "tests/support/IdleState.h"
#include "tests/support/TempDir.h"

namespace {

using plat::Gbk;

// Checks the notice line and the banner by reading back the draws that the null device records
// while a fake clock is moved by hand. The Lines fixture builds the fonts, renderer, kernel and
// both objects afresh for each test. Messages made by Banner2055 enter through Send, and RunBanner
// then steps the clock and renders until the banner stops. Recorded vertex bytes are copied into
// the two vertex structs, so their layout has to match the vertex formats. State managers and
// pictures are set up only in the tests that need them.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

// Matches XYZ, DIFFUSE and TEX1 in that order, 12 + 4 + 8 = 24 bytes. Recorded bytes are copied
// straight into it, so a member added or moved would shift the others.
struct TexturedVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Writes the fields in the order in which the banner reads them. A non-zero result ends the body
// there, and the other arguments are then ignored.
CMsg Banner2055(int32_t result, int32_t kind, const std::string& sender, const std::string& target,
                const std::string& text) {
    CMsg m;
    m.ID(2055);
    m << result;
    if (result == 0) {
        m << kind << sender.c_str() << target.c_str() << text.c_str();
    }
    return m;
}

// Only the state's id matters here.
IState* MakeIdleState(uint32_t) {
    return new test::IdleState;
}

class Lines : public ::testing::Test {
protected:
    // The fake font system is installed before the font manager is set up, and the kernel exists
    // before the board and the banner. The scene opened here stays open for the whole test, so
    // draws pile up in one record and tests count from a mark taken beforehand.
    void SetUp() override {
        fake = plat::font::MakeFakeFontSystem();
        plat::font::UseFontSystem(fake.get());
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        device = render->GetDevice();
        // DrawCount and DrawAt dereference this record, so without one the test cannot go on.
        ASSERT_NE(gfx::RecordOf(device), nullptr);
        ASSERT_TRUE(render->BeginScene());
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        net = new test::FakeNetHandler;
        clock = new test::FakeLocalTime;
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, clock, net);
        board = std::make_unique<CBulletinBoard>();
        board->Initialize();
        banner = std::make_unique<CBanner>();
        banner->Initialize();
    }
    // Undoes SetUp in reverse. The global font system is set back to null while the fake is still
    // alive, so no pointer to a destroyed object stays installed.
    void TearDown() override {
        banner.reset();
        board.reset();
        kernel.reset();
        fonts.reset();
        render->Shutdown();
        render.reset();
        plat::font::UseFontSystem(nullptr);
    }
    std::size_t DrawCount() { return gfx::RecordOf(device)->frame.draws.size(); }
    const gfx::RecordedDraw& DrawAt(std::size_t i) { return gfx::RecordOf(device)->frame.draws[i]; }
    // Frames of step ms until the banner stops; the time it ran.
    uint32_t RunBanner(uint32_t step) {
        const uint32_t start = clock->time;
        // The frame limit ends the loop even if a banner never stops; the caller's check of the
        // running time then fails instead of the test hanging.
        for (int i = 0; i < 100000 && banner->IsActive(); ++i) {
            clock->time += step;
            banner->Render();
        }
        return clock->time - start;
    }
    // Works on its own copy, so clearing and reading leave the caller's message alone.
    void Send(CMsg m) {
        m.Clear();
        banner->OnNetMessage(m);
    }

    test::ScopedTempDir dir;
    std::unique_ptr<plat::font::IFontSystem> fake;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CBulletinBoard> board;
    std::unique_ptr<CBanner> banner;
    // net and clock are handed to the kernel and not deleted by the fixture. Tests may use them
    // until TearDown resets the kernel.
    test::FakeNetHandler* net = nullptr;
    test::FakeLocalTime* clock = nullptr;
    IDirect3DDevice9* device = nullptr;
};

TEST_F(Lines, TheNoticeScrollsOnceForItsWidthPlusTheScreen) {
    board->SetText("abcd"); // 28 px
    ASSERT_TRUE(board->IsActive());
    EXPECT_EQ(board->TextWidth(), 28u);
    const std::size_t before = DrawCount();
    board->Render();
    ASSERT_GT(DrawCount(), before);
    // The first draw of the notice is its background: a strip of two triangles whose last corner
    // is (800, 20), in half-transparent black.
    const auto& strip = DrawAt(before);
    EXPECT_EQ(strip.type, D3DPT_TRIANGLESTRIP);
    EXPECT_EQ(strip.primitives, 2u);
    EXPECT_EQ(strip.fvf, static_cast<uint32_t>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    ColourVertex v[4];
    // Four vertices of 16 bytes, 64 in all; the size is checked before the copy so that memcpy
    // stays within the recorded data.
    ASSERT_EQ(strip.vertices.size(), sizeof v);
    std::memcpy(v, strip.vertices.data(), sizeof v);
    EXPECT_EQ(v[3].x, 800.0f);
    EXPECT_EQ(v[3].y, 20.0f);
    EXPECT_EQ(v[0].colour, 0x7F000000u);

    // Gone once the offset exceeds w + 800: (28 + 801) x 20 ms.
    clock->time += (28 + 801) * 20 - 1;
    board->Render();
    EXPECT_TRUE(board->IsActive());
    clock->time += 1;
    board->Render();
    EXPECT_FALSE(board->IsActive());

    // Null and zero-width texts do not start it; a new text restarts it.
    board->SetText(nullptr);
    board->SetText("");
    EXPECT_FALSE(board->IsActive());
    board->SetText("x");
    EXPECT_TRUE(board->IsActive());
    EXPECT_EQ(board->ScrollOffset(), 0u);
}

TEST_F(Lines, ABannerRunsThreePassesAndReportsTheOwnRequestOnce) {
    // Marks the banner as the player's own request. When its run ends, one empty 2056 is sent and
    // the flag is cleared.
    banner->m_ownFlag = true;
    Send(Banner2055(0, 3, "A", "B", "hi"));
    ASSERT_TRUE(banner->IsActive());
    const uint32_t w = banner->TextWidth();
    // The text moves one pixel per 20 ms frame and a pass takes w + 337 frames. For a width of
    // 100, three passes would last 3 x 437 x 20 = 26220 ms.
    EXPECT_EQ(RunBanner(20), 3 * (w + 337) * 20);
    EXPECT_FALSE(banner->IsActive());
    ASSERT_EQ(net->sent.size(), 1u);
    EXPECT_EQ(net->sent[0].GetID(), 2056);
    EXPECT_EQ(net->sent[0].Body().size(), 0u);
    EXPECT_EQ(net->flags[0], 1);
    EXPECT_FALSE(banner->m_ownFlag);

    // A banner of another player: nothing sent.
    Send(Banner2055(0, 1, "C", "D", "x"));
    RunBanner(20);
    EXPECT_EQ(net->sent.size(), 1u);
}

TEST_F(Lines, ASecondBannerReplacesTheFirstAndStartsItsPassesAfresh) {
    banner->m_ownFlag = true;
    Send(Banner2055(0, 2, "A", "B", "first"));
    // At 7 and 14 px a character the first text is 189 px wide, so a pass takes 189 + 337 = 526
    // frames. After 400 frames the banner is still inside its first pass.
    for (int i = 0; i < 400; ++i) {
        clock->time += 20;
        banner->Render();
    }
    EXPECT_GT(banner->ScrollOffset(), 0u);
    Send(Banner2055(0, 4, "C", "D", "second"));
    EXPECT_EQ(banner->Kind(), 4);
    EXPECT_EQ(banner->ScrollOffset(), 0u);
    EXPECT_EQ(banner->PassCount(), 0);
    const uint32_t w = banner->TextWidth();
    EXPECT_EQ(RunBanner(20), 3 * (w + 337) * 20);
    // The own flag outlives the replacement: the two banners together give one report, sent when
    // the second has finished.
    EXPECT_EQ(net->sent.size(), 1u);
}

TEST_F(Lines, RefusedOddOrBrokenBannersChangeNothing) {
    banner->m_ownFlag = true;
    // A non-zero result is refused, and so are kinds 0 and 8, the neighbours of the valid range 1
    // to 7.
    Send(Banner2055(1, 0, "", "", ""));
    Send(Banner2055(0, 0, "A", "B", "x"));
    Send(Banner2055(0, 8, "A", "B", "x"));
    const CMsg whole = Banner2055(0, 2, "A", "B", "x");
    // Tries each incomplete body, from empty up to one byte short of the whole. The longest lacks
    // only the terminator of the text and must still be refused.
    for (std::size_t n = 0; n < whole.Body().size(); ++n) {
        CMsg cut;
        cut.ID(2055);
        cut.WriteData(whole.Body().data(), n);
        Send(cut);
    }
    CMsg other = Banner2055(0, 2, "A", "B", "x");
    // A complete, valid body under another id must be ignored too, so the id itself is checked.
    other.ID(2016);
    Send(other);
    EXPECT_FALSE(banner->IsActive());
    EXPECT_TRUE(banner->m_ownFlag);
    EXPECT_TRUE(banner->Text().empty());
}

TEST_F(Lines, ComposedTextsAndKindColours) {
    // Kinds 1, 6 and 7 share one wording, and 3 and 4 another, so the text alone does not tell the
    // kind. Colours are written as alpha, red, green, blue.
    const struct {
        int32_t kind;
        const char* utf8;
        uint32_t text;
        uint32_t outline;
    } cases[] = {
        {1, "玩家A对玩家B告白说：t", 0xFFFFFFFF, 0xFF8E0072},
        {2, "玩家A和玩家B喜结连理：t", 0xFFFFFFFF, 0xFF900000},
        {3, "玩家A对玩家B说：t", 0xFFFFFFFF, 0xFF000000},
        {4, "玩家A对玩家B说：t", 0xFFFFFC0A, 0xFFFF0042},
        {5, "玩家A召唤玩家B：t", 0xFFFFFFFF, 0xFF43004D},
        {6, "玩家A对玩家B告白说：t", 0xFFFFFFFF, 0xFF900000},
        {7, "玩家A对玩家B告白说：t", 0xFFFFFFFF, 0xFF900000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Send(Banner2055(0, c.kind, "A", "B", "t"));
        EXPECT_EQ(banner->Text(), std::string(Gbk(c.utf8)));
        EXPECT_EQ(banner->Kind(), c.kind);
        EXPECT_EQ(CBanner::TextColour(c.kind), c.text);
        EXPECT_EQ(CBanner::OutlineColour(c.kind), c.outline);
    }
}

TEST_F(Lines, LongNamesAndTextsAreCutAtCharacterStarts) {
    // 10 double-byte characters: 20 bytes, one more than a name holds.
    const std::string name = Gbk("一二三四五六七八九十");
    const std::string text(300, 'x');
    Send(Banner2055(0, 3, name, name, text));
    // A name holds 19 bytes. A cut there would split the tenth double-byte character, so nine
    // remain, 18 bytes. The text of 300 single bytes is cut to 259.
    const std::string cutName = name.substr(0, 18);
    EXPECT_EQ(banner->Text(), Gbk("玩家") + cutName + Gbk("对玩家") + cutName + Gbk("说：") +
                                  std::string(259, 'x'));
}

TEST_F(Lines, TheEnteringTextShowsWholeCharactersOnly) {
    Send(Banner2055(0, 3, "A", "B", "x"));
    // At 21 px only one 14 px character fits; a cut by bytes would draw a lone lead byte
    // as a third glyph.
    clock->time += 21 * 20;
    const std::size_t before = DrawCount();
    banner->Render();
    std::size_t glyphs = 0;
    for (std::size_t i = before; i < DrawCount(); ++i) {
        if (DrawAt(i).fvf == static_cast<uint32_t>(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1)) {
            // A glyph is a quad of two triangles, so half the primitives is the number of glyphs.
            // Taking the largest batch keeps repeated draws of the same text from adding up.
            glyphs = std::max<std::size_t>(glyphs, DrawAt(i).primitives / 2);
        }
    }
    EXPECT_EQ(glyphs, 1u);
}

TEST_F(Lines, InPlayTheBannerDrawsNothingButItsPassesRunOn) {
    for (uint32_t id : {10u, 11u, 12u}) {
        SCOPED_TRACE(id);
        net->connected = true; // states change only while connected
        CStateMgr states(&MakeIdleState);
        states.ChangeState(id);
        states.Update();
        ASSERT_EQ(states.GetCurrentStateId(), id);
        // Set again in each round, because a finished banner clears the flag; the sent list is
        // emptied for the same reason, as it still holds the previous report.
        banner->m_ownFlag = true;
        net->sent.clear();
        Send(Banner2055(0, 1, "A", "B", "x"));
        const uint32_t w = banner->TextWidth();
        const std::size_t before = DrawCount();
        // Time and passes advance inside Render, so it has to be called each frame even in states
        // where it draws nothing.
        EXPECT_EQ(RunBanner(20), 3 * (w + 337) * 20);
        EXPECT_EQ(DrawCount(), before);
        EXPECT_EQ(net->sent.size(), 1u) << "a banner ending in a song still reports";
        // The notice line draws in every state.
        board->SetText("ab");
        board->Render();
        EXPECT_GT(DrawCount(), before);
    }
}

TEST_F(Lines, TheNoticeTextArrivesWholeOrNotAtAll) {
    CStateMgr states(&MakeIdleState);
    CMsg whole;
    whole.ID(2016);
    whole << "news";
    whole.Clear();
    // Goes to the state manager rather than to the board, so this also checks that 2016 is passed
    // on to the notice line.
    states.OnNetMessage(whole);
    EXPECT_EQ(board->Text(), "news");
    // Without its terminator the text is cut off: the notice line keeps what it shows.
    CMsg cut;
    cut.ID(2016);
    // Five letters without the closing zero byte that the string written above carries.
    cut.WriteData("other", 5);
    cut.Clear();
    states.OnNetMessage(cut);
    EXPECT_EQ(board->Text(), "news");
}

TEST_F(Lines, BackgroundAndEmblemQuadsByKind) {
    // The archive is opened and made current before the pictures load. The emblem and textured
    // background checked below need them.
    test::WriteEmptyArchive();
    CArcFile::StartArc("Datas");
    CUIPicMgr pictures;
    SetCurrentArc("Datas\\UI.bin");
    pictures.LoadPics("Item2D_Pack\\");
    const struct {
        int32_t kind;
        float left, top, right, bottom, u;
    } cases[] = {{1, 302, 9, 370, 69, 0.53125f},
                 {5, 302, 9, 370, 69, 0.53125f},
                 {6, 302, 9, 362, 106, 1.0f},
                 {7, 282, 4, 400, 109, 0.53125f}};
    const uint32_t kTexturedFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Send(Banner2055(0, c.kind, "A", "B", "x"));
        clock->time += 20;
        const std::size_t before = DrawCount();
        banner->Render();
        ASSERT_GE(DrawCount(), before + 2);
        // The background is the first draw of the frame and the emblem the last, with the text
        // between them. Counting from both ends avoids depending on how many draws the text takes.
        const auto& back = DrawAt(before);
        const auto& emblem = DrawAt(DrawCount() - 1);
        ASSERT_EQ(back.fvf, kTexturedFvf);
        ASSERT_EQ(emblem.fvf, kTexturedFvf);
        TexturedVertex b[4];
        TexturedVertex e[4];
        ASSERT_EQ(back.vertices.size(), sizeof b);
        ASSERT_EQ(emblem.vertices.size(), sizeof e);
        std::memcpy(b, back.vertices.data(), sizeof b);
        std::memcpy(e, emblem.vertices.data(), sizeof e);
        EXPECT_EQ(b[0].y, 20.0f);
        EXPECT_EQ(b[3].x, 336.0f);
        EXPECT_EQ(b[3].y, 58.0f);
        // The texture coordinates agree with 336 / 512 = 0.65625 across and (58 - 20) / 64 =
        // 0.59375 down.
        EXPECT_EQ(b[3].u, 0.65625f);
        EXPECT_EQ(b[3].v, 0.59375f);
        EXPECT_EQ(e[0].x, c.left);
        EXPECT_EQ(e[0].y, c.top);
        EXPECT_EQ(e[3].x, c.right);
        EXPECT_EQ(e[3].y, c.bottom);
        EXPECT_EQ(e[3].u, c.u);
        EXPECT_EQ(e[3].v, 0.9375f);
        EXPECT_EQ(e[0].colour, 0xFFFFFFFFu);
    }
    // The frames step every 200 ms while both animations have frames.
    const uint32_t frame = banner->BackFrame();
    clock->time += 200;
    banner->Render();
    // The background has two frames, so the number wraps: 0 goes to 1, and 1 back to 0.
    EXPECT_EQ(banner->BackFrame(), (frame + 1) % 2);
    EXPECT_EQ(banner->ScrollFrame(), banner->BackFrame());
    EXPECT_EQ(GetCurrentArc(), "Datas\\UI.bin");
    CArcFile::EndArc();
}

} // namespace
