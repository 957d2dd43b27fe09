// The control tree: visibility, enabling, capture, hit tests, input to every control,
// tooltips, placing from pictures, inherited colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

using Ctl2D::CCtlBase;
using Ctl2D::CCtlStatic;
using Ctl2D::CtlCapture;
using test::Mouse;

// Log shared by the probes. The fixture points it at its own vector, and a null pointer turns
// logging off, so a probe alive outside a test writes nowhere.
std::vector<std::string>* g_seen = nullptr;

// A window that records the records it is offered and answers as told.
class TreeProbe : public CCtlStatic {
public:
    explicit TreeProbe(std::string name, bool handles = false) : m_handles(handles) {
        SetName(name.c_str());
    }
    bool OnInput(const InputEvent& record) override {
        if (g_seen) {
            g_seen->push_back(GetName());
        }
        // The base class still runs for its side effects (lists, tooltip timing), but its answer
        // is dropped: m_handles alone decides what the probe reports.
        CCtlStatic::OnInput(record);
        return m_handles;
    }

private:
    bool m_handles;
};

// The parent takes ownership through Create, so callers keep the returned pointer only for access.
// The rectangle is left, top, right, bottom relative to the parent.
TreeProbe* Place(CCtlBase* parent, const char* name, RECT rect, bool handles = false) {
    auto* p = new TreeProbe(name, handles);
    EXPECT_TRUE(p->Create(nullptr, &rect, parent, -1));
    return p;
}

class ControlTree : public ::testing::Test {
protected:
    // The capture record is static and would carry over from an earlier test, so it is reset
    // first. With the root at 0, a starts at (10, 10) and a1 at 10 + 5 = 15 on both axes; b is the
    // one probe that claims to handle records.
    void SetUp() override {
        CtlCapture::control = nullptr;
        CtlCapture::held = false;
        g_seen = &seen;
        root = new TreeProbe("root");
        a = Place(root, "a", {10, 10, 110, 60});
        b = Place(root, "b", {200, 10, 300, 60}, true);
        a1 = Place(a, "a1", {5, 5, 25, 25});
    }
    void TearDown() override {
        // Deleting the root frees a, b and a1 with it. The world is a member and so outlives the
        // tree.
        delete root;
        g_seen = nullptr;
    }

    test::ControlWorld world;
    std::vector<std::string> seen;
    TreeProbe* root = nullptr;
    TreeProbe *a = nullptr, *b = nullptr, *a1 = nullptr;
};

// The pointer at (1, 1) lies outside a and b, so being offered a record does not depend on a hit.
TEST_F(ControlTree, EveryShownEnabledControlSeesEveryRecordNewestFirst) {
    // b was added after a: it heads the chain. The root handles nothing itself.
    EXPECT_TRUE(root->ProcessInput(Mouse(INPUT_MOUSE_MOVE, 1, 1))) << "b handles it";
    // b's true answer does not stop the chain: a and a1 are still offered the record. The root is
    // missing from the log because ProcessInput here reaches its descendants and not its own
    // OnInput.
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "a1"}));
    EXPECT_EQ(a->GetLevel(), 1);
    EXPECT_EQ(a1->GetLevel(), 2);

    seen.clear();
    a->SetVisible(false);
    a1->SetVisible(true); // a child of a hidden window still gets nothing
    root->ProcessInput(Mouse(INPUT_MOUSE_MOVE, 1, 1));
    EXPECT_EQ(seen, (std::vector<std::string>{"b"}));
    EXPECT_FALSE(a1->IsShown());

    seen.clear();
    a->SetVisible(true);
    b->SetEnabled(false);
    // With b disabled the remaining probes answer false, so the whole call does too.
    EXPECT_FALSE(root->ProcessInput(Mouse(INPUT_MOUSE_MOVE, 1, 1)));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a1"}));
}

TEST_F(ControlTree, EnablingAContainerReachesTheWholeSubtreeLastCallWins) {
    root->SetEnabled(false);
    EXPECT_TRUE(a->IsDisabled());
    EXPECT_TRUE(a1->IsDisabled());
    a->SetEnabled(false);
    // a1 never had SetEnabled called on it directly, so this call frees it although its parent a
    // is still disabled. The result depends on the order of the calls, not on the present state of
    // the ancestors.
    root->SetEnabled(true);
    EXPECT_TRUE(a->IsDisabled()) << "its own flag stays";
    EXPECT_FALSE(a1->IsDisabled()) << "the last call on any ancestor wins";
}

TEST_F(ControlTree, HitTestsUseScreenPositionsAndHalfOpenEdges) {
    // Moving the root moves its descendants on screen: a1 now starts at x = 100 + 10 + 5 = 115 and
    // y = 0 + 10 + 5 = 15. It is 20 wide and high, so it covers 115 up to but not including 135,
    // and 15 up to but not including 35.
    root->m_x = 100;
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {{115, 15, true}, {114.9f, 15, false}, {135, 35, false}, {134.9f, 34.9f, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(a1->HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    }
    float x = 0, y = 0;
    a1->LocalToScreen(&x, &y);
    EXPECT_EQ(x, 115);
    EXPECT_EQ(y, 15);
}

TEST_F(ControlTree, TheCaptureKeepsMouseInputToItsOwnerAndItsChildren) {
    // With nothing held, the test succeeds and records a as the capture control. The held flag is
    // then set by hand, standing for a press.
    ASSERT_TRUE(a->TestCapture());
    CtlCapture::held = true;
    EXPECT_TRUE(a1->TestCapture()) << "a child of the capture control";
    EXPECT_FALSE(b->TestCapture());
    // b is under the pointer but is not hovered while a holds the capture.
    b->OnHover(Mouse(INPUT_MOUSE_MOVE, 250, 30), true);
    EXPECT_FALSE(b->m_hovered);
    a->SetVisible(false);
    EXPECT_FALSE(CtlCapture::held) << "hiding the owner releases it";
    EXPECT_EQ(CtlCapture::control, static_cast<Ctl2D::IControl*>(a)) << "still recorded";
    // Hiding a released the capture, so it is held again to check the second way of losing it.
    CtlCapture::held = true;
    a->SetVisible(true);
    root->SetEnabled(false);
    EXPECT_FALSE(CtlCapture::held) << "disabling an ancestor releases it";
    // Destroying the capture control clears the record.
    a->Detach();
    // A control's destructor also deletes the siblings after it, so the link is cut before a is
    // deleted on its own. Detaching first keeps the root from freeing a again in TearDown.
    a->SetNextSibling(nullptr);
    delete a;
    a = a1 = nullptr;
    EXPECT_EQ(CtlCapture::control, nullptr);
}

TEST_F(ControlTree, WheelAndKeyRecordsFireTheirListsAndKeysAreNeverHandled) {
    struct Sink {
        std::vector<int> values;
        void Wheel(Ctl2D::IControl*, int notches) { values.push_back(notches); }
        // The 1000 keeps key entries apart from notch counts, so one vector shows both the values
        // and the firing order.
        void Key(int key, int, Ctl2D::IControl*) { values.push_back(1000 + key); }
    } sink;
    a->List(8).Append(MakeMemberDelegate(&sink, &Sink::Wheel));
    a->List(0).Append(MakeMemberDelegate(&sink, &Sink::Key));
    // The delta travels in an unsigned field and is read back as signed. At 120 to a notch, -240
    // gives -2, and 100 is cut to 0, yet the list still fires.
    const InputEvent wheels[] = {{INPUT_WHEEL, 0, static_cast<uint32_t>(-240)},
                                 {INPUT_WHEEL, 0, 100}};
    for (const InputEvent& w : wheels) {
        a->OnInput(w);
    }
    EXPECT_FALSE(a->OnInput({INPUT_KEY_DOWN, 65, 0}));
    EXPECT_EQ(sink.values, (std::vector<int>{-2, 0, 1065}));
}

TEST_F(ControlTree, ALeftPressFiresTheScrollListOnlyWithScrollControls) {
    int fired = 0;
    struct Sink {
        int* count;
        void Press(Ctl2D::IControl*) { ++*count; }
    } sink{&fired};
    a->List(9).Append(MakeMemberDelegate(&sink, &Sink::Press));
    a->SetPassWheel(true);
    a->OnInput(Mouse(INPUT_LBUTTON_DOWN, 20, 20));
    EXPECT_EQ(fired, 0) << "no scroll controls";
    a->ScrollControls().push_back(b);
    // The qualified call goes past TreeProbe's override, which would answer false for a whatever
    // the base class returned.
    EXPECT_TRUE(a->CCtlStatic::OnInput(Mouse(INPUT_LBUTTON_DOWN, 20, 20))) << "the capture test";
    EXPECT_EQ(fired, 1);
}

TEST_F(ControlTree, ATooltipShowsAfterMoreThan100MsOfRestAndTheNextRecordHidesIt) {
    auto* tip = new CCtlStatic;
    RECT tipRect{0, 0, 100, 20};
    tip->Create(nullptr, &tipRect, nullptr, -1);
    a->SetTip(tip);
    // This move starts the rest period that the next frames measure.
    a->OnInput(Mouse(INPUT_MOUSE_MOVE, 20, 30));
    world.Advance(100);
    a->OnFrame();
    EXPECT_EQ(world.ui.GetShownTip(), nullptr) << "not at exactly 100 ms";
    world.Advance(1);
    a->OnFrame();
    EXPECT_EQ(world.ui.GetShownTip(), tip);
    // The tip's left edge is at the pointer's x, 20, and its bottom edge at the pointer: 30 - 20
    // (the tip's height) = 10.
    EXPECT_EQ(tip->m_x, 20);
    EXPECT_EQ(tip->m_y, 10);
    EXPECT_EQ(tip->GetParent(), world.ui.GetScreen(CZorUIMgr::SCREEN_TIP));
    a->OnInput(Mouse(INPUT_MOUSE_MOVE, 21, 30));
    a->OnFrame();
    EXPECT_EQ(world.ui.GetShownTip(), nullptr);
    // Near the right edge and the top it goes left of and below the pointer.
    a->m_x = 700;
    a->OnInput(Mouse(INPUT_MOUSE_MOVE, 790, 12));
    // 790 - 100 (the tip's width) = 690 puts its right edge at the pointer. Above the pointer it
    // would start at 12 - 20 = -8, off the screen, so it starts at the pointer's own y.
    EXPECT_EQ(a->m_tipX, 690);
    EXPECT_EQ(a->m_tipY, 12);
}

TEST_F(ControlTree, PlacingTakesTheRectangleOrThePicturesSize) {
    CCtlStatic s;
    // Left equals right, so the width is 0. SetRect then reports failure without a picture name,
    // but the position is taken all the same.
    RECT zeroWide{30, 40, 30, 90};
    EXPECT_FALSE(s.SetRect(nullptr, &zeroWide));
    EXPECT_EQ(s.m_x, 30);
    EXPECT_EQ(s.m_y, 40);
    EXPECT_TRUE(s.SetRect("Missing.an", &zeroWide)) << "no picture: size 0";
    EXPECT_EQ(s.Width(), 0);
    RECT r{1, 2, 11, 22};
    EXPECT_TRUE(s.Create(nullptr, &r, nullptr, -1));
    EXPECT_EQ(s.Width(), 10);
    EXPECT_EQ(s.Height(), 20);
}

TEST_F(ControlTree, ChildrenFadeWithTheirParentAndKeepTheirOwnColour) {
    root->m_alpha = 0.5f;
    a->m_red = 0;
    root->Render(nullptr);
    // Alpha is 0.5 * 255 = 127.5, cut to 0x7F. The zero red is a's own and does not pass to a1,
    // whose colour channels stay at FF.
    EXPECT_EQ(a->m_colour, 0x7F00FFFFu);
    EXPECT_EQ(a1->m_colour, 0x7FFFFFFFu) << "alpha from a, which has it from the root";
    // Moved with the parent: a1's matrix holds the sum of the positions.
    EXPECT_FLOAT_EQ(a1->m_matrix->_41(), 15);
    a->SetVisible(false);
    // A new alpha would change a1's colour if it were drawn, so the unchanged value proves that
    // the second Render never reached it.
    a1->m_alpha = 0.25f;
    root->Render(nullptr);
    EXPECT_EQ(a1->m_colour, 0x7FFFFFFFu) << "a hidden parent does not draw its children";
}

TEST_F(ControlTree, DestroyingAControlDestroysItsLaterSiblings) {
    int alive = 3;
    struct Counted : CCtlStatic {
        int* alive;
        explicit Counted(int* a) : alive(a) {}
        ~Counted() override { --*alive; }
    };
    auto* first = new Counted(&alive);
    // Linking hands over ownership: deleting the first control must free all three, so the other
    // two are not deleted here.
    first->SetNextSibling(new Counted(&alive));
    first->GetNextSibling()->SetNextSibling(new Counted(&alive));
    delete first;
    EXPECT_EQ(alive, 0);
}

TEST_F(ControlTree, DepthGrowsByOnePerGeneration) {
    root->SetDepth(2000);
    EXPECT_EQ(b->m_depth, 2001);
    EXPECT_EQ(a1->m_depth, 2002);
}

} // namespace
