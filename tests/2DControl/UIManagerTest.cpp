/*
 * Exercises the manager of stacked UI screens: which screen gets input and Esc, how fades follow
 * the clock, and how names, effects and dialogs leave the manager when their objects are deleted.
 * The tests share a fixture whose ControlWorld supplies the manager and a clock moved by hand.
 * Small controls and dialogs planted in the screens write ids or flags into variables of the test,
 * which then compares them with the expected order. Those variables are held by reference, so they
 * have to outlive the objects that write to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/DialogBase.h"
#include "ZorUIMgr.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/TempDir.h"

using namespace Ctl2D;

namespace {

// A full-screen control that logs the records it is offered and answers as told.
class Probe : public CCtlStatic {
public:
    Probe(std::vector<int>& log, int id, bool handles) : m_log(log), m_id(id), m_handles(handles) {
        RECT rect{0, 0, 800, 600};
        Create(nullptr, &rect, nullptr, -1);
    }
    bool OnInput(const InputEvent&) override {
        // The id is logged before the answer is given, so the screen that handles a record is
        // itself the last entry where the walk stops.
        m_log.push_back(m_id);
        return m_handles;
    }

private:
    std::vector<int>& m_log;
    int m_id;
    bool m_handles;
};

class UIManager : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so log and tips, declared before world, are still
    // there while the manager takes its screens down. Moving world above them would break that.
    std::vector<int> log;
    // Screen 7 holds tooltips, which it never deletes: these outlive the manager.
    std::vector<std::unique_ptr<Probe>> tips;
    test::ControlWorld world;
    CZorUIMgr& ui = world.ui;

    // Uses the screen number as the probe's id, so the log reads as a list of screens. On the
    // tooltip screen the fixture keeps ownership; on the others the probe is left to the screen it
    // is added to.
    void AddProbe(int screen, bool handles) {
        auto* probe = new Probe(log, screen, handles);
        if (screen == CZorUIMgr::SCREEN_TIP) {
            tips.emplace_back(probe);
        }
        ui.GetScreen(screen)->AddChild(probe);
    }
};

TEST_F(UIManager, InputGoesFromTheTopScreenDownAndStopsWhereHandled) {
    struct Case {
        int handler;             // the screen whose probe handles the record; -1 none
        std::vector<int> offered; // screens offered the record, in order
    };
    const Case cases[] = {
        {-1, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {4, {9, 8, 7, 6, 5, 4}},
        // What the state screen handles still reaches the play overlay and the layers.
        {3, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {2, {9, 8, 7, 6, 5, 4, 3, 2}},
        {6, {9, 8, 7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // Each case needs screens without the previous case's probes, or one screen would log its
        // number twice. The log is emptied after that, just before the new probes go in.
        ui.Initialize();
        log.clear();
        for (int screen = 0; screen < CZorUIMgr::kScreens; ++screen) {
            // With handler 4, only the probe on screen 4 answers true, so the log ends at 4. With
            // -1 the comparison fails for each screen and the record travels the whole way down to
            // 1.
            AddProbe(screen, screen == c.handler);
        }
        ui.ProcessInput(test::Mouse(INPUT_MOUSE_MOVE, 10, 10));
        EXPECT_EQ(log, c.offered) << "screen 0 never takes input";
    }
}

TEST_F(UIManager, TheSystemScreenBlocksEveryOtherScreen) {
    for (int screen = 1; screen < CZorUIMgr::kScreens; ++screen) {
        AddProbe(screen, false);
    }
    ui.OpenSystemScreen(nullptr);
    // The record is reported as handled although no probe saw it, so a caller that acts on
    // unhandled input stays quiet too.
    EXPECT_TRUE(ui.ProcessInput(test::Mouse(INPUT_LBUTTON_DOWN, 10, 10)));
    EXPECT_EQ(log, std::vector<int>{});
    EXPECT_EQ(g_uiInputBlocked, 1);
    ui.CloseSystemScreen();
    EXPECT_EQ(g_uiInputBlocked, 0);
    ui.ProcessInput(test::Mouse(INPUT_LBUTTON_DOWN, 10, 10));
    // Opening it cleared screen 9 and took the tooltips (screen 7) off.
    EXPECT_EQ(log, (std::vector<int>{8, 6, 5, 4, 3, 2, 1}));
}

TEST_F(UIManager, EscOnAMessageBoxDoesNothingAndDisabledScreensDoNotCount) {
    // 0 stands for "no screen": with nothing added, no screen can take Esc.
    EXPECT_EQ(ui.GetTopEscapeScreen(), 0);
    AddProbe(3, false);
    EXPECT_EQ(ui.GetTopEscapeScreen(), 3);
    AddProbe(4, false);
    EXPECT_EQ(ui.GetTopEscapeScreen(), 4);
    EXPECT_EQ(ui.GetTopModalScreen(), 4);
    AddProbe(5, false);
    EXPECT_EQ(ui.GetTopEscapeScreen(), 5);
    // Disabling leaves the probe in place, yet the answer falls back from 5 to 4. The next two
    // calls do the same to screens 4 and 3, until 0 is left.
    ui.GetScreen(5)->SetEnabled(false);
    EXPECT_EQ(ui.GetTopEscapeScreen(), 4);
    ui.EnableDialogScreen(false);
    EXPECT_EQ(ui.GetTopEscapeScreen(), 3);
    ui.ShowStateScreen(false);
    EXPECT_EQ(ui.GetTopEscapeScreen(), 0);
    // Modality goes by content, unlike the Esc answer above: screens 4 and 5 are disabled but
    // still filled, so a modal screen counts as open until both are closed.
    EXPECT_TRUE(ui.IsModalOpen());
    ui.CloseDialogScreen();
    ui.CloseMessageScreen();
    EXPECT_FALSE(ui.IsModalOpen());
    EXPECT_FALSE(ui.GetScreen(4)->IsDisabled()) << "closing the message screen enables screen 4";
}

TEST_F(UIManager, FadesRunOnTheFrameClock) {
    ui.FadeOut(1000);
    EXPECT_TRUE(ui.IsFading());
    ui.RenderFade();
    EXPECT_EQ(ui.GetFadeAlpha(), 0) << "nothing drawn dark in the first frame";
    world.Advance(500);
    ui.RenderFade();
    // Halfway through the fade the alpha is 255 * 500 / 1000 = 127.5, cut down to 127.
    EXPECT_EQ(ui.GetFadeAlpha(), 127);
    EXPECT_FALSE(ui.IsFadeDone());
    world.Advance(500);
    ui.RenderFade();
    EXPECT_EQ(ui.GetFadeAlpha(), 255);
    EXPECT_TRUE(ui.IsFadeDone());
    world.Advance(5000);
    ui.RenderFade();
    EXPECT_TRUE(ui.IsFading()) << "black stays until a fade-in";
    EXPECT_EQ(ui.GetFadeAlpha(), 255);

    // The fade-in takes over the 1000 of the fade-out and counts from now, not from the start of
    // the fade-out; otherwise the 5000 that have passed would end it at once.
    ui.FadeBackIn();
    EXPECT_EQ(ui.GetFadeAlpha(), 255) << "the first frame of a fade-in is black";
    world.Advance(250);
    ui.RenderFade();
    // A quarter of the way back, 255 * 750 / 1000 = 191.25 is left, cut down to 191. The 750 added
    // next completes the 1000.
    EXPECT_EQ(ui.GetFadeAlpha(), 191);
    world.Advance(750);
    ui.RenderFade();
    EXPECT_FALSE(ui.IsFading());
    EXPECT_FALSE(ui.IsFadeDone()) << "a fade-in never reports done";

    ui.FadeBackIn();
    EXPECT_FALSE(ui.IsFading()) << "only a running fade turns back";
    ui.FadeIn(100);
    // Stopping differs from running out: it ends even a fade-in with the done flag set, whereas
    // the fade-in that ran to its end above left it clear.
    ui.StopFade();
    EXPECT_FALSE(ui.IsFading());
    EXPECT_TRUE(ui.IsFadeDone());
}

TEST_F(UIManager, LayerOrderTakesOnlyPermutations) {
    // Reads the order back from the sibling chain of screen 1, turning each child into its layer
    // index by comparing pointers. A child that is no layer would be left out of the result.
    auto order = [&] {
        std::vector<int> out;
        for (CCtlBase* c = ui.GetScreen(1)->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            for (int i = 0; i < CZorUIMgr::kLayers; ++i) {
                if (ui.GetLayer(static_cast<uint32_t>(i)) == c) {
                    out.push_back(i);
                }
            }
        }
        return out;
    };
    const std::vector<int> built = order();
    EXPECT_EQ(built.front(), 15) << "the last layer created comes first";
    int ascending[CZorUIMgr::kLayers];
    for (int i = 0; i < CZorUIMgr::kLayers; ++i) {
        ascending[i] = i;
    }
    ui.SetLayerOrder(ascending);
    std::vector<int> expected(ascending, ascending + CZorUIMgr::kLayers);
    EXPECT_EQ(order(), expected);
    int bad[CZorUIMgr::kLayers];
    std::copy(ascending, ascending + CZorUIMgr::kLayers, bad);
    bad[3] = 2; // 2 twice, 3 missing
    ui.SetLayerOrder(bad);
    EXPECT_EQ(order(), expected);
    // 16 is one past the last layer index and occurs once, so a check for duplicates alone would
    // let this order through; the range has to be checked as well.
    bad[3] = 16;
    ui.SetLayerOrder(bad);
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(ui.GetLayer(16), nullptr);
    EXPECT_EQ(ui.GetScreen(10), nullptr);
}

TEST_F(UIManager, RegistriesMapNamesExactly) {
    CCtlStatic a, b;
    ui.RegisterControl("ok", &a);
    // A second registration under a taken name replaces the first, so the lookup below yields b.
    ui.RegisterControl("ok", &b);
    ui.RegisterControl("", &a);
    EXPECT_EQ(ui.FindControl("ok"), &b);
    EXPECT_EQ(ui.FindControl("OK"), nullptr);
    EXPECT_EQ(ui.FindControl(""), &a);
    ui.UnregisterControl("ok");
    EXPECT_EQ(ui.FindControl("ok"), nullptr);
    ui.ClearRegistry();
    EXPECT_EQ(ui.FindControl(""), nullptr);
}

TEST_F(UIManager, ADestroyedControlLeavesTheRegistriesWhileOthersKeepTheirNames) {
    auto* older = new CCtlStatic;
    auto* newer = new CCtlStatic;
    ui.RegisterControl("WinMainEffect", older);
    ui.RegisterControl("older", older);
    ui.RegisterControl("WinMainEffect", newer); // a later dialog's root
    AlphaBlendParams params;
    params.node = older;
    ui.RegisterEffect("fade", new CEftAlphaBlend(params)); // owned by its node
    // Older has lost "WinMainEffect" to newer but still holds "older". Deletion must drop only the
    // entries that still point at the dying control; removing by remembered name alone would take
    // newer's entry away.
    delete older;
    EXPECT_EQ(ui.FindControl("WinMainEffect"), newer);
    EXPECT_EQ(ui.FindControl("older"), nullptr);
    EXPECT_EQ(ui.FindEffect("fade"), nullptr);

    ui.UnregisterControl("WinMainEffect");
    // Registering again after an unregister or a clear has to count for deletion too. "again" is
    // already gone through ClearRegistry, while "kept" is still live and must vanish with newer.
    ui.RegisterControl("again", newer);
    ui.ClearRegistry();
    ui.RegisterControl("kept", newer);
    delete newer;
    EXPECT_EQ(ui.FindControl("again"), nullptr);
    EXPECT_EQ(ui.FindControl("kept"), nullptr);
}

TEST_F(UIManager, ClearingAScreenTakesItsNamesAndEffectsWithIt) {
    test::ScopedTempDir dir;
    std::filesystem::create_directories("Lay");
    // The stream is a temporary, closed at the end of the statement, so the layout is fully
    // written before it is opened. It is written with a forward slash and opened with a backslash;
    // both must reach the same file.
    std::ofstream("Lay/d.xml")
        << "<Screen><WinMainEffect name='WinMainEffect' x='0' y='0' w='10' h='10'>"
           "<Effects><AlphaBlend name='glow'/></Effects>"
           "<Window name='Inner' x='1' y='1' w='2' h='2'/></WinMainEffect></Screen>";
    ui.OpenDialogScreen("Lay\\d.xml", false);
    ASSERT_NE(ui.FindControl("Inner"), nullptr);
    ASSERT_NE(ui.FindEffect("glow"), nullptr);
    ui.OpenMessageScreen("Lay\\d.xml", false); // the same names, now on screen 5
    // By now the name belongs to the message screen's copy. Closing the dialog screen deletes the
    // older copy, which must not pull this entry out.
    CCtlBase* boxRoot = ui.FindControl("WinMainEffect");
    ui.CloseDialogScreen();
    EXPECT_EQ(ui.FindControl("WinMainEffect"), boxRoot) << "the living one keeps the name";
    ui.CloseMessageScreen();
    for (const char* name : {"WinMainEffect", "Inner"}) {
        EXPECT_EQ(ui.FindControl(name), nullptr) << name;
    }
    EXPECT_EQ(ui.FindEffect("glow"), nullptr);

    // A top-level "Effects" runs on the screen itself: rebuilding the screen replaces them.
    std::ofstream("Lay/t.xml") << "<Screen><Effects><Circumgyrate name='spin'/></Effects>"
                                  "<Window x='0' y='0' w='2' h='2'/></Screen>";
    // If the effects piled up, three openings would leave three. One must remain, and the name
    // must lead to that one rather than to a deleted predecessor.
    for (int open = 0; open < 3; ++open) {
        ui.OpenDialogScreen("Lay\\t.xml", false);
    }
    EXPECT_EQ(ui.GetScreen(4)->GetEffects().size(), 1u);
    EXPECT_EQ(ui.FindEffect("spin"), ui.GetScreen(4)->GetEffects().front());
    ui.CloseDialogScreen();
    EXPECT_TRUE(ui.GetScreen(4)->GetEffects().empty());
    EXPECT_EQ(ui.FindEffect("spin"), nullptr);
}

// Logs its id when Esc reaches it. The ids 1 and 2 share the log with the probes' screen numbers 4
// and 5, so the two kinds can be told apart.
class EscDialog : public CDialogBase {
public:
    explicit EscDialog(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    void OnEscape() override { m_log.push_back(m_id); }

private:
    std::vector<int>& m_log;
    int m_id;
};

TEST_F(UIManager, EscReleasedOnTheStateScreenGoesToTheNewestDialog) {
    // Every layout built into the state screen carries the Esc handler.
    test::ScopedTempDir dir;
    std::filesystem::create_directories("Lay");
    std::ofstream("Lay/s.xml") << "<Screen><Window x='0' y='0' w='10' h='10'/></Screen>";
    ui.OpenStateScreen("Lay\\s.xml");
    const InputEvent escUp{INPUT_KEY_UP, 1, 0};
    const InputEvent enterUp{INPUT_KEY_UP, 28, 0};

    // Neither dialog is pushed by the test, so the order of construction alone makes newer the top
    // one.
    auto older = std::make_unique<EscDialog>(log, 1);
    auto newer = std::make_unique<EscDialog>(log, 2);
    AddProbe(4, false); // the dialog screen has content: Esc goes to the newest dialog
    // Screen 4 is offered the record first; the state screen takes the key only when the
    // dialog screen leaves it, as a disabled state screen under a dialog does not.
    ui.ProcessInput(escUp);
    // The probe on screen 4 logs its own number when offered the key. Taking the 4s out leaves
    // just the dialogs that were called.
    log.erase(std::remove(log.begin(), log.end(), 4), log.end());
    EXPECT_EQ(log, std::vector<int>{2});
    log.clear();
    ui.ProcessInput(enterUp);
    log.erase(std::remove(log.begin(), log.end(), 4), log.end());
    EXPECT_EQ(log, std::vector<int>{}) << "only Esc";

    newer.reset(); // deleted: the older one is the top dialog now
    ui.ProcessInput(escUp);
    log.erase(std::remove(log.begin(), log.end(), 4), log.end());
    EXPECT_EQ(log, std::vector<int>{1});
    log.clear();

    AddProbe(5, false); // a message box is up: Esc does nothing
    ui.ProcessInput(escUp);
    log.erase(std::remove_if(log.begin(), log.end(), [](int v) { return v >= 4; }), log.end());
    EXPECT_EQ(log, std::vector<int>{});
}

TEST_F(UIManager, PoppingADialogRemovesItsOwnLatestEntry) {
    // Two distinct addresses are enough here, since the stack is only compared by pointer.
    auto* a = reinterpret_cast<CDialogBase*>(&log); // never dereferenced
    auto* b = reinterpret_cast<CDialogBase*>(&world);
    ui.PushDialog(a);
    ui.PushDialog(b);
    ui.PushDialog(a);
    // The stack a, b, a becomes a, a. Popping b again finds no entry and changes nothing, two pops
    // of a empty the stack, and the last one meets an empty stack without harm.
    ui.PopDialog(b);
    EXPECT_EQ(ui.GetDialogStack(), (std::vector<CDialogBase*>{a, a}));
    ui.PopDialog(b);
    ui.PopDialog(a);
    ui.PopDialog(a);
    ui.PopDialog(a);
    EXPECT_TRUE(ui.GetDialogStack().empty());
}

// A control that notes when it is deleted.
class Mortal : public CCtlStatic {
public:
    explicit Mortal(bool& gone) : m_gone(gone) {
        RECT rect{0, 0, 10, 10};
        Create(nullptr, &rect, nullptr, -1);
    }
    ~Mortal() override { m_gone = true; }

private:
    bool& m_gone;
};

// While the screens are walked, a control's update clears the message screen: on the
// walking thread the content waits for the walk's end; on another thread (a state's loader,
// which builds screens the walk leaves alone) it goes at once and the walk's own list of
// retired content is never touched from there.
class Clearer : public CCtlStatic {
public:
    Clearer(CZorUIMgr& ui, bool otherThread, const bool& gone, bool& goneInWalk)
        : m_ui(ui), m_otherThread(otherThread), m_gone(gone), m_goneInWalk(goneInWalk) {
        RECT rect{0, 0, 10, 10};
        Create(nullptr, &rect, nullptr, -1);
    }
    void Update() override {
        CCtlStatic::Update();
        if (m_otherThread) {
            // The join makes the clearing finish before m_gone is read below, and it orders the
            // two threads' accesses, so a plain bool will do.
            std::thread([this] { m_ui.CloseMessageBox(); }).join();
        } else {
            m_ui.CloseMessageBox();
        }
        m_goneInWalk = m_gone;
    }

private:
    CZorUIMgr& m_ui;
    bool m_otherThread;
    const bool& m_gone;
    bool& m_goneInWalk;
};

TEST_F(UIManager, ContentClearedDuringAWalkWaitsOnlyOnTheWalkingThread) {
    for (const bool otherThread : {false, true}) {
        bool gone = false, goneInWalk = false;
        ui.GetScreen(CZorUIMgr::SCREEN_MESSAGE)->AddChild(new Mortal(gone));
        auto* clearer = new Clearer(ui, otherThread, gone, goneInWalk);
        ui.GetScreen(CZorUIMgr::SCREEN_STATE)->AddChild(clearer);
        ui.Update();
        EXPECT_EQ(goneInWalk, otherThread) << "other thread " << otherThread;
        EXPECT_TRUE(gone) << "other thread " << otherThread;
        // Removes the Clearer before gone and goneInWalk go out of scope; left in the screen, it
        // would write through dead references during the next turn's update.
        ui.ClearStateScreen();
    }
}

} // namespace
