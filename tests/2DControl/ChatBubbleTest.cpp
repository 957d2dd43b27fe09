// Chat bubbles on the fake rasteriser with the makeui bubble pictures: the chain grows to
// ten and then replaces its newest, followers trail their leader, an idle chain empties
// itself every 10 s, the input bubble opens on a key and sends with Enter, chain
// bubbles can be dragged; every line a bubble draws stands inside it, words whole; the
// bubble's parts follow its own place and stay on the screen, its picture folder stays
// loaded while any bubble uses it, and a room character binds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/UIDrawList.h"
#include "character/RoomChar.h"
#include "data/ChatExpressions.h"
#include "data/PlayerInfo.h"
#include "platform/font/Font.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/UIPicMgr.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TempDir.h"
#include "tools/arcpack/ArcWriter.h"
#include "tools/makeui/MaskWriter.h"

namespace {

using Ctl2D::CCtlChatBubble;
using Ctl2D::CCtlLabelButton;
using Ctl2D::CCtlStatic;
using Ctl2D::CtlCapture;
using test::Mouse;

// The window goes first: the UI manager's shared edit attaches to it.
struct EditWindow {
    EditWindow() {
        plat::UseNullWindowBackend();
        hwnd = plat::CreateGameWindow(
            plat::WindowDesc{}, [](plat::HWND, uint32_t, uint64_t, int64_t) { return int64_t{0}; });
        Ctl2D::SetEditWindow(hwnd);
    }
    ~EditWindow() {
        Ctl2D::SetEditWindow(nullptr);
        plat::DestroyWindow(hwnd);
    }
    plat::HWND hwnd = nullptr;
};

struct Sent {
    std::vector<std::string> texts;
    void On(uintptr_t, uintptr_t text, uintptr_t) {
        texts.emplace_back(reinterpret_cast<const char*>(text));
    }
};

class ChatBubbles : public ::testing::Test {
protected:
    void SetUp() override {
        fake = plat::font::MakeFakeFontSystem();
        plat::font::UseFontSystem(fake.get());
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();

        std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/sample/UI/bubble2.txt",
                         std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::vector<makeui::FolderSource> folders;
        std::string error;
        ASSERT_TRUE(in && makeui::ParseUISource(text.str(), folders, error)) << error;
        ArcKeys keys;
        ASSERT_TRUE(ReadArcKeys(keys, error)) << error;
        CArcWriter writer(keys);
        test::AddUIFolders(writer, folders);
        for (makeui::PackedFile& file : makeui::PackMasks(folders[0])) {
            writer.AddData("UI\\" + file.path, std::move(file.data));
        }
        ASSERT_TRUE(writer.Write("Datas", error)) << error;
        CArcFile::StartArc("Datas");
        SetCurrentArc("Datas\\UI.bin");
        pictures.LoadPics("bubble2\\");

        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        RECT whole{0, 0, 800, 600};
        ASSERT_TRUE(root.Create(nullptr, &whole, nullptr, -1));
        bubble = new CCtlChatBubble;
        bubble->SetFolder("bubble2\\");
        RECT r{0, 0, 176, 80};
        ASSERT_TRUE(bubble->Create(&r, &root, true));
    }
    void TearDown() override {
        root.DetachChildren();
        delete bubble;
        CArcFile::EndArc();
        fonts.reset();
        render->Shutdown();
        render.reset();
        plat::font::UseFontSystem(nullptr);
    }
    void Frame(uint32_t ms) {
        world.Advance(ms);
        root.Update();
    }
    void Key(uint32_t scan) { bubble->OnInput(InputEvent{INPUT_KEY_DOWN, scan, 0}); }
    // The fixture's bubble goes now (it is taken off the root first).
    void DropBubble() {
        bubble->Detach();
        bubble->SetNextSibling(nullptr);
        delete bubble;
        bubble = nullptr;
    }

    test::ScopedTempDir dir;
    EditWindow window;
    test::ControlWorld world;
    std::unique_ptr<plat::font::IFontSystem> fake;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    CUIPicMgr pictures;
    CCtlStatic root;
    CCtlChatBubble* bubble = nullptr;
};

TEST_F(ChatBubbles, TheChainGrowsToTenThenTheNewestIsReplaced) {
    struct Case {
        int messages;
        int count;
    } cases[] = {{1, 1}, {2, 2}, {10, 10}, {11, 10}, {14, 10}};
    for (const Case& c : cases) {
        bubble->Clear();
        CCtlLabelButton* ninth = nullptr;
        for (int i = 0; i < c.messages; ++i) {
            ASSERT_TRUE(bubble->ShowMessage(std::to_string(i).c_str())) << c.messages;
            if (i == 8) {
                ninth = bubble->Chain(8);
            }
        }
        ASSERT_EQ(bubble->ChainCount(), c.count) << c.messages;
        EXPECT_EQ(bubble->Newest(), bubble->Chain(c.count - 1));
        EXPECT_EQ(bubble->Newest()->GetInnerLabel()->GetLines().empty() &&
                      bubble->Newest()->GetInnerLabel()->GetText().empty(),
                  false);
        EXPECT_FALSE(bubble->Chain(0)->m_following) << "the first bubble leads";
        for (int i = 1; i < c.count; ++i) {
            EXPECT_EQ(bubble->Chain(i)->m_leader, bubble->Chain(i - 1)) << c.messages << " " << i;
            EXPECT_TRUE(bubble->Chain(i)->m_following);
        }
        EXPECT_EQ(bubble->Chain(c.count - 1)->m_next, nullptr);
        if (c.messages > 9) {
            EXPECT_EQ(bubble->Chain(8), ninth) << "only the newest is replaced";
        }
    }
}

TEST_F(ChatBubbles, AChainLimitKeepsTheChainShortAndTheColourReachesTheEdit) {
    bubble->SetChainLimit(4);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(bubble->ShowMessage(std::to_string(i).c_str()));
    }
    EXPECT_EQ(bubble->ChainCount(), 4);
    EXPECT_EQ(bubble->Newest(), bubble->Chain(3));
    bubble->SetChainLimit(2);
    ASSERT_TRUE(bubble->ShowMessage("later"));
    EXPECT_EQ(bubble->ChainCount(), 2) << "a lower limit takes effect at the next bubble";
    for (int n : {0, 99}) {
        bubble->SetChainLimit(n);
        EXPECT_GE(bubble->GetChainLimit(), 1);
        EXPECT_LE(bubble->GetChainLimit(), CCtlChatBubble::kChainMax);
    }
    bubble->SetTextColour(0xff3958a7);
    ASSERT_TRUE(bubble->ShowMessage("blue"));
    EXPECT_EQ(bubble->Newest()->GetInnerLabel()->m_textColour, 0xff3958a7u);
}

TEST_F(ChatBubbles, TheSizeGrowsWithTheTextUpToTheLargest) {
    const int32_t tiny = bubble->ChooseSize("hi");
    const int32_t longer = bubble->ChooseSize(std::string(20, 'a').c_str());
    const int32_t huge = bubble->ChooseSize(std::string(400, 'a').c_str());
    EXPECT_EQ(bubble->ChooseSize(""), 0);
    EXPECT_EQ(tiny, 0);
    EXPECT_GT(longer, tiny);
    EXPECT_LT(longer, 10);
    EXPECT_EQ(huge, 10) << "too long for size 9";
    ASSERT_TRUE(bubble->ShowMessage(std::string(20, 'a').c_str()));
    EXPECT_EQ(bubble->Newest()->m_style, longer);
    EXPECT_EQ(bubble->Newest()->Width(), 176);
}

TEST_F(ChatBubbles, AFollowerClosesAThirdOfTheGapEvery50Ms) {
    ASSERT_TRUE(bubble->ShowMessage("first"));
    ASSERT_TRUE(bubble->ShowMessage("second"));
    CCtlLabelButton* leader = bubble->Chain(0);
    CCtlLabelButton* follower = bubble->Chain(1);
    const float gap = follower->FollowGap();
    const float before = leader->m_y - gap - follower->m_y;
    ASSERT_NE(before, 0.0f);
    Frame(51);
    const float after = leader->m_y - gap - follower->m_y;
    EXPECT_NEAR(after, before * 2.0f / 3.0f, 0.01f);
    Frame(20);
    EXPECT_NEAR(leader->m_y - gap - follower->m_y, after, 0.01f) << "not yet 50 ms";
}

TEST_F(ChatBubbles, AnIdleChainLosesItsNewestBubbleEveryTenSeconds) {
    for (const char* text : {"a", "b", "c"}) {
        ASSERT_TRUE(bubble->ShowMessage(text));
    }
    CCtlLabelButton* first = bubble->Chain(0);
    Frame(9999);
    EXPECT_EQ(bubble->ChainCount(), 3);
    Frame(1);
    EXPECT_EQ(bubble->ChainCount(), 2);
    Frame(9999);
    EXPECT_EQ(bubble->ChainCount(), 2);
    Frame(1);
    EXPECT_EQ(bubble->ChainCount(), 1);
    EXPECT_EQ(bubble->Newest(), first);
    Frame(10000);
    EXPECT_EQ(bubble->ChainCount(), 0);
    EXPECT_EQ(bubble->Newest(), nullptr);
    Frame(10000);
    ASSERT_TRUE(bubble->ShowMessage("again"));
    EXPECT_EQ(bubble->ChainCount(), 1);
}

TEST_F(ChatBubbles, AFirstFloatsUpOnceItHasRestedFor800Ms) {
    ASSERT_TRUE(bubble->ShowMessage("up"));
    CCtlLabelButton* b = bubble->Chain(0);
    const float start = b->m_y;
    Frame(1);
    ASSERT_TRUE(b->m_arrived);
    b->m_floatTick = world.clock->time;
    Frame(700);
    EXPECT_FALSE(b->m_floating);
    Frame(101);
    EXPECT_TRUE(b->m_floating);
    Frame(51);
    EXPECT_LT(b->m_y, start);
}

TEST_F(ChatBubbles, TypingOpensTheInputAndEnterSendsOrCloses) {
    Sent sent;
    bubble->SendList().Append(MakeMemberDelegate(&sent, &Sent::On));
    bubble->m_showOwnText = true;
    bubble->GetEdit()->SetLimitText(60); // the room's chat limit; an edit of 0 takes nothing
    bubble->GetEdit()->SetFocus();

    Key(30); // a letter
    EXPECT_TRUE(bubble->IsOpen());
    EXPECT_TRUE(bubble->GetEdit()->IsVisible());
    Key(28); // Enter on an empty text closes without sending
    EXPECT_FALSE(bubble->IsOpen());
    EXPECT_FALSE(bubble->GetEdit()->IsVisible());
    EXPECT_TRUE(sent.texts.empty());
    for (int i = 0; i < CCtlChatBubble::kSizes; ++i) {
        EXPECT_FALSE(bubble->InputPicture(i)->IsVisible()) << i;
    }

    Key(30);
    ASSERT_TRUE(bubble->IsOpen());
    bubble->GetEdit()->SetText("hello");
    Key(1); // Esc does nothing
    EXPECT_TRUE(bubble->IsOpen());
    Key(156); // keypad Enter sends
    EXPECT_FALSE(bubble->IsOpen());
    ASSERT_EQ(sent.texts.size(), 1u);
    EXPECT_EQ(sent.texts[0], "hello");
    EXPECT_EQ(bubble->GetEdit()->GetText(), "");
    ASSERT_EQ(bubble->ChainCount(), 1) << "own texts are shown";
}

TEST_F(ChatBubbles, KeysAreIgnoredWhileAnotherEditHasTheFocusOrInputIsOff) {
    Ctl2D::CCtlEdit other;
    RECT r{300, 10, 400, 30};
    ASSERT_TRUE(other.Create(nullptr, &r, nullptr));
    other.SetFocus();
    Key(30);
    EXPECT_FALSE(bubble->IsOpen());

    bubble->GetEdit()->SetFocus();
    bubble->Clear(); // a place emptied: no input any more
    Key(30);
    EXPECT_FALSE(bubble->IsOpen());
}

TEST_F(ChatBubbles, ChainBubblesCanBeDraggedWhenChainInputIsOn) {
    bubble->SetChainInput(true);
    ASSERT_TRUE(bubble->ShowMessage("drag me"));
    CCtlLabelButton* b = bubble->Chain(0);
    Frame(1);
    float x = 88, y = 40; // the middle of the bubble picture
    b->LocalToScreen(&x, &y);
    const float startX = b->m_x;
    bubble->OnInput(Mouse(INPUT_MOUSE_MOVE, static_cast<int>(x), static_cast<int>(y)));
    bubble->OnInput(Mouse(INPUT_LBUTTON_DOWN, static_cast<int>(x), static_cast<int>(y)));
    bubble->OnInput(Mouse(INPUT_MOUSE_MOVE, static_cast<int>(x) + 30, static_cast<int>(y)));
    EXPECT_NEAR(b->m_x, startX + 30, 1.0f);
    bubble->OnInput(Mouse(INPUT_LBUTTON_UP, static_cast<int>(x) + 30, static_cast<int>(y)));
    EXPECT_FALSE(CtlCapture::held);
}

TEST_F(ChatBubbles, TheSizeCountsExpressionsAndLinesInTheEditFont) {
    // The edit's font is 12 px: 6 per letter, 12 per Chinese character; an expression
    // is a 24-pixel picture. Sizes 0-7 hold one line, 8-10 two.
    struct Case {
        std::string text;
        int32_t size;
    } cases[] = {
        {"aaaaaaa", 0},       // 42 px in 46
        {"aaaaaaa/GO", 5},    // 60 + 24 = 84 px: 82 is too narrow
        {"aaaaaaaaaaaaa", 4}, // 78 px in 82
        // 180 px fit in size 8's two lines of 95 by width, but wrap into three there.
        {plat::Gbk("一二三四五六七八九十一二三四五"), 9},
        {std::string(400, 'a'), 10},
    };
    for (int32_t labelHeight : {12, 24}) {
        // The bubble's own label font plays no part.
        bubble->m_fontHeight = labelHeight;
        bubble->UpdateFont();
        for (const Case& c : cases) {
            EXPECT_EQ(bubble->ChooseSize(c.text.c_str()), c.size) << c.text << " " << labelHeight;
        }
    }
}

// The text drawn through the interface's draw list: where each piece stands on the screen
// and how the font lays it out there.
class TextRecorder : public CUIDrawList {
public:
    struct Piece {
        std::string text;
        RECT box; // on the screen
        int lines;
    };
    void AddText(const RECT& rect, uint32_t, uint32_t font, const char* text, int32_t length,
                 uint32_t flags, uint32_t, uint32_t, int32_t, const D3DXMATRIX* world) override {
        const std::string piece =
            length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(length));
        CFont* f = g_pFontMgr->GetFontObject(font);
        ASSERT_NE(f, nullptr);
        // As the font draws it: wrapped at the rectangle's width unless single-line.
        RECT extent{};
        const bool single = (flags & FONT_SINGLELINE) != 0;
        f->MeasureText(piece.c_str(), static_cast<int32_t>(piece.size()), flags, &extent,
                       single ? -1 : rect.right - rect.left);
        int32_t x = rect.left, y = rect.top;
        if ((flags & FONT_CENTER) != 0) {
            x += (rect.right - rect.left - extent.right) / 2;
        } else if ((flags & FONT_RIGHT) != 0) {
            x = rect.right - extent.right;
        }
        if ((flags & FONT_BOTTOM) != 0) {
            y = rect.bottom - extent.bottom;
        } else if ((flags & FONT_VCENTER) != 0) {
            y += (rect.bottom - rect.top - extent.bottom) / 2;
        }
        const float dx = world != nullptr ? world->_41() : 0,
                    dy = world != nullptr ? world->_42() : 0;
        const auto left = x + static_cast<int32_t>(dx), top = y + static_cast<int32_t>(dy);
        RECT line{};
        f->MeasureText("A", 1, FONT_SINGLELINE, &line, -1);
        pieces.push_back({piece, RECT{left, top, left + extent.right, top + extent.bottom},
                          line.bottom > 0 ? extent.bottom / line.bottom : 1});
    }
    std::vector<Piece> pieces;
};

bool IsLatin(char c) {
    return static_cast<unsigned char>(c) < 0x80 && c != ' ' && c != '\t' && c != '\n' && c != '\r';
}

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
            out += c;
        }
    }
    return out;
}

// Each text of a player becomes one chain bubble as the bubble chooses its size; every line
// it draws stands inside the bubble's picture and its text rectangle's width, in no more
// lines than that size holds; a Latin word is not split unless it alone is wider than the
// bubble; a text too long for the largest bubble is cut after what fits and ends in "...",
// the start of a run wider than a line kept as far as it fits.
TEST_F(ChatBubbles, EveryDrawnLineStandsInsideItsBubble) {
    // The sizes' text rectangles and lines (16 pixels each).
    const RECT rects[CCtlChatBubble::kSizes] = {
        {63, 48, 109, 64}, {59, 48, 114, 64}, {54, 48, 118, 64}, {50, 48, 122, 64},
        {45, 48, 127, 64}, {42, 48, 132, 64}, {37, 48, 137, 64}, {32, 46, 141, 62},
        {39, 41, 134, 73}, {29, 40, 144, 72}, {19, 40, 156, 72},
    };
    struct Case {
        const char* what;
        std::string text;
        bool whole;           // shown without a cut
        std::size_t kept = 0; // a cut keeps at least this much of the text before "..."
    } cases[] = {
        {"short", "Hi!", true},
        {"short Chinese", plat::Gbk("你好"), true},
        {"words over two lines", "Pick the sample song and press start", true},
        {"mixed Chinese and Latin", plat::Gbk("大家好! Pick the sample song"), true},
        {"a line break", "line one\nline two", true},
        {"a Windows line break", plat::Gbk("第一行\r\n第二行"), true},
        {"an expression", "hello /GO there", true},
        {"one word wider than the bubble", "Supercalifragilisticexpialidocious", true},
        {"too long for the largest bubble",
         plat::Gbk(
             "大家好! Pick the sample song and press start when you are ready, 我们一起跳舞吧!"),
         false},
        {"many lines", "a\nb\nc\nd", false},
        // A run wider than a line is split by the layout: the cut keeps its start.
        {"only a run longer than the bubble", std::string(60, '6'), false, 40},
        {"an address after a word", "see http://example.com/" + std::string(50, 'a'), false,
         4 + 18},
        {"a run after Chinese", plat::Gbk("看看") + std::string(50, '6') + plat::Gbk("好"), false,
         4 + 18},
    };
    uint32_t pictureW = 0, pictureH = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bubble->Clear();
        ASSERT_TRUE(bubble->ShowMessage(c.text.c_str()));
        CCtlLabelButton* b = bubble->Newest();
        const int32_t size = b->m_style;
        ASSERT_GE(size, 0);
        ASSERT_LT(size, CCtlChatBubble::kSizes);
        pictures.GetPictureSize(("bubble2\\n" + std::to_string(size + 1) + ".an").c_str(),
                                &pictureW, &pictureH);
        ASSERT_GT(pictureW, 0u);
        float bx = 0, by = 0;
        b->LocalToScreen(&bx, &by);
        const RECT& r = rects[size];
        const int32_t left = static_cast<int32_t>(bx), top = static_cast<int32_t>(by);

        TextRecorder recorder;
        CUIDrawList* before = CUIDrawList::Instance();
        CUIDrawList::SetInstance(&recorder);
        root.Render(nullptr);
        CUIDrawList::SetInstance(before);
        ASSERT_FALSE(recorder.pieces.empty());
        int lines = 0;
        std::string shown;
        for (const TextRecorder::Piece& p : recorder.pieces) {
            SCOPED_TRACE(p.text);
            EXPECT_GE(p.box.left, left + r.left);
            EXPECT_LE(p.box.right, left + r.right);
            EXPECT_GE(p.box.top, top);
            EXPECT_LE(p.box.bottom, top + static_cast<int32_t>(pictureH));
            lines += p.lines;
            shown += p.text;
        }
        for (const CExpressionHit* hit : b->GetInnerLabel()->GetExpressions()) {
            float x = 0, y = 0;
            b->GetInnerLabel()->LocalToScreen(&x, &y);
            x += hit->anim->m_x;
            y += hit->anim->m_y;
            EXPECT_GE(x, static_cast<float>(left + r.left));
            EXPECT_LE(x + 24, static_cast<float>(left + r.right));
            EXPECT_GE(y, static_cast<float>(top));
            EXPECT_LE(y + 24, static_cast<float>(top) + static_cast<float>(pictureH));
        }
        EXPECT_LE(lines, (r.bottom - r.top) / 16) << "more lines than the size holds";
        // Words are whole: a line ends inside a Latin word (the next line goes on at once
        // in the text) only when that word alone is wider than the bubble.
        const std::vector<std::string>& laid = b->GetInnerLabel()->GetLines();
        std::size_t at = 0;
        for (std::size_t l = 0; l + 1 < laid.size(); ++l) {
            const std::size_t here = c.text.find(laid[l], at);
            const std::size_t next =
                here == std::string::npos ? here : c.text.find(laid[l + 1], here + laid[l].size());
            if (here == std::string::npos || next == std::string::npos) {
                break; // the cut line
            }
            at = here + laid[l].size();
            if (next != at || laid[l].empty() || laid[l + 1].empty() || !IsLatin(laid[l].back()) ||
                !IsLatin(laid[l + 1].front())) {
                continue;
            }
            std::size_t from = laid[l].size();
            while (from > 0 && IsLatin(laid[l][from - 1])) {
                --from;
            }
            std::size_t to = 0;
            while (to < laid[l + 1].size() && IsLatin(laid[l + 1][to])) {
                ++to;
            }
            const int32_t word =
                static_cast<int32_t>(laid[l].size() - from + to) * 6; // 6 px a letter
            EXPECT_GT(word, r.right - r.left) << "split: " << laid[l] << " / " << laid[l + 1];
        }
        // Nothing is lost but what a cut leaves out.
        std::string joined;
        for (const std::string& l : laid) {
            joined += l;
        }
        const std::string all = WithoutBlanks(c.text), seen = WithoutBlanks(joined);
        if (c.whole) {
            EXPECT_EQ(seen, all);
        } else {
            ASSERT_GE(seen.size(), 3u);
            EXPECT_EQ(seen.substr(seen.size() - 3), "...");
            EXPECT_EQ(all.compare(0, seen.size() - 3, seen, 0, seen.size() - 3), 0) << seen;
            EXPECT_GE(seen.size() - 3, WithoutBlanks(c.text.substr(0, c.kept)).size()) << seen;
            EXPECT_EQ(size, CCtlChatBubble::kSizes - 1) << "only the largest bubble cuts";
        }
    }
}

// A dancer near an edge of the screen keeps its bubbles on it, its chain as its open input;
// one in the middle keeps them where it stands.
TEST_F(ChatBubbles, BubblesStayOnTheScreen) {
    struct Case {
        float x, y;
        bool moved;
    } cases[] = {
        {300, 250, false}, {700, 250, true}, {-40, 250, true}, {300, -30, true}, {760, 580, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        bubble->Clear();
        bubble->SetInputEnabled(true);
        ASSERT_TRUE(bubble->ShowMessage("on the screen"));
        bubble->GetEdit()->SetFocus();
        Key(30); // the input opens too
        ASSERT_TRUE(bubble->IsOpen());
        bubble->m_x = c.x; // the room character puts it at the dancer's head
        bubble->m_y = c.y;
        Frame(16);
        EXPECT_EQ(bubble->m_x != c.x || bubble->m_y != c.y, c.moved);
        for (Ctl2D::CCtlBase* part :
             {static_cast<Ctl2D::CCtlBase*>(bubble->Chain(0)),
              static_cast<Ctl2D::CCtlBase*>(bubble->InputPicture(bubble->InputSize()))}) {
            float x = 0, y = 0;
            part->LocalToScreen(&x, &y);
            EXPECT_GE(x, 0.0f);
            EXPECT_GE(y, 0.0f);
            EXPECT_LE(x + 176, 800.0f);
            EXPECT_LE(y + 80, 600.0f);
        }
    }
}

TEST_F(ChatBubbles, APlacedBubbleCarriesItsPartsToItsOwnPlace) {
    CCtlChatBubble placed;
    placed.SetFolder("bubble2\\");
    RECT r{100, 50, 276, 130};
    ASSERT_TRUE(placed.Create(&r, &root, true));
    ASSERT_TRUE(placed.ShowMessage("here"));
    struct Part {
        const char* what;
        Ctl2D::CCtlBase* control;
    } parts[] = {{"chain", placed.Chain(0)},
                 {"edit", placed.GetEdit()},
                 {"input picture", placed.InputPicture(0)},
                 {"largest input picture", placed.InputPicture(10)}};
    for (const Part& p : parts) {
        ASSERT_NE(p.control, nullptr) << p.what;
        float x = 0, y = 0;
        p.control->LocalToScreen(&x, &y);
        EXPECT_EQ(x, 100.0f) << p.what;
        EXPECT_EQ(y, 50.0f) << p.what;
    }
    EXPECT_EQ(placed.Chain(0)->Width(), 176);
    // The room character moves the bubble: everything goes with it once.
    placed.m_x = 300;
    float x = 0, y = 0;
    placed.Chain(0)->LocalToScreen(&x, &y);
    EXPECT_EQ(x, 300.0f);
    placed.Detach();
    placed.SetNextSibling(nullptr);
}

TEST_F(ChatBubbles, ThePictureFolderStaysLoadedWhileAnyBubbleUsesIt) {
    ASSERT_NE(pictures.GetPicture("bubble2\\n1.an"), 0u);
    EXPECT_EQ(Ctl2D::ChatBubbleFolderUsers("Bubble2\\"), 1);
    auto second = std::make_unique<CCtlChatBubble>();
    second->SetFolder("bubble2\\");
    RECT r{0, 0, 176, 80};
    ASSERT_TRUE(second->Create(&r, nullptr, false));
    EXPECT_EQ(Ctl2D::ChatBubbleFolderUsers("bubble2\\"), 2);

    DropBubble(); // the other bubble of the place
    EXPECT_EQ(Ctl2D::ChatBubbleFolderUsers("bubble2\\"), 1);
    EXPECT_NE(pictures.GetPicture("bubble2\\n1.an"), 0u);
    ASSERT_TRUE(second->ShowMessage("still here"));
    ASSERT_NE(second->Newest()->GetBackground(), nullptr);
    EXPECT_FALSE(second->Newest()->GetBackground()->GetFrames().empty());

    second.reset();
    EXPECT_EQ(Ctl2D::ChatBubbleFolderUsers("bubble2\\"), 0);
    EXPECT_EQ(pictures.GetPicture("bubble2\\n1.an"), 0u) << "the last one unloads it";
}

TEST_F(ChatBubbles, ARoomCharacterSendsTypedLinesAndShowsLinesInItsBubble) {
    CPlayerInfo record;
    const WalkGrid grid;
    auto ch = std::make_unique<CRoomChar>(&record, nullptr, &grid);
    ch->cameraFollow = 1;
    ch->BindChatControl(bubble);
    bubble->GetEdit()->SetLimitText(60);
    bubble->GetEdit()->SetFocus();
    Key(30);
    bubble->GetEdit()->SetText("hello");
    Key(28);
    auto* net = static_cast<test::FakeNetHandler*>(world.kernel.GetNetHandler());
    ASSERT_EQ(net->sent.size(), 1u);
    EXPECT_EQ(net->sent[0].GetID(), 3011);
    char line[16] = {};
    net->sent[0] >> line;
    EXPECT_STREQ(line, "hello");

    ch->ShowBubble("from the server");
    EXPECT_EQ(bubble->ChainCount(), 1);
    EXPECT_FALSE(bubble->IsInputShown());

    DropBubble(); // the room screen goes before its characters
    ch->ShowBubble("nobody sees this");
    ch.reset();
}

} // namespace
