// Chat bubbles on the fake rasteriser with the makeui bubble pictures: the chain grows to
// ten and then replaces its newest, followers trail their leader, an idle chain empties
// itself every 10 s, the input bubble opens on a key and sends with Enter, chain
// bubbles can be dragged; the bubble's parts follow its own place, its picture folder
// stays loaded while any bubble uses it, and a room character binds it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlChatBubble.h"
#include "character/RoomChar.h"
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
