// The edit box fed through its window procedure in front of a window of the null backend.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/DialogBase.h"
#include "2DControl/QuitDlg.h"
#include "2DControl/UIDrawList.h"
#include "ZorUIMgr.h"
#include "platform/font/Font.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/ZorException.h"
#include "2DControl/XMLInterfacePharse.h"
#include "tests/2DControl/ControlFixture.h"

using namespace Ctl2D;

namespace {

// The window goes first: the UI manager's shared edit attaches to it.
struct RecordingEditWindow {
    RecordingEditWindow() {
        plat::UseNullWindowBackend();
        hwnd = plat::CreateGameWindow(plat::WindowDesc{}, [this](plat::HWND, uint32_t msg, uint64_t w,
                                                                 int64_t) {
            // The edits see messages first, so what lands here was passed on. Tests use this both
            // ways: Esc must arrive, a composition or a close request must not.
            seen.push_back({msg, w});
            return int64_t{0};
        });
        SetEditWindow(hwnd);
    }
    ~RecordingEditWindow() {
        SetEditWindow(nullptr);
        plat::DestroyWindow(hwnd);
    }
    struct Seen {
        uint32_t msg;
        uint64_t w;
    };
    plat::HWND hwnd = nullptr;
    std::vector<Seen> seen;
};

class Edit : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the window outlives the UI manager inside the
    // world.
    RecordingEditWindow window;
    test::ControlWorld world;
    std::vector<std::unique_ptr<CCtlEdit>> edits;

    void TearDown() override {
        // The edits go while the window and the UI manager still exist. The clipboard is shared
        // between tests and is emptied for the next one.
        edits.clear();
        plat::SetClipboardText("");
    }

    // Builds an edit 200 wide at y = 10 and gives it the focus, so typing goes to the edit made
    // last unless a test moves the focus. The fixture owns it; the returned pointer is good until
    // TearDown.
    CCtlEdit* Make(int32_t limit, uint32_t flags = 0, int x = 10, int height = 24) {
        auto* edit = edits.emplace_back(std::make_unique<CCtlEdit>()).get();
        edit->SetFlags(flags);
        edit->SetLimitText(limit);
        RECT rect{x, 10, x + 200, 10 + height};
        EXPECT_TRUE(edit->Create(nullptr, &rect, nullptr));
        edit->SetFocus();
        return edit;
    }
    void Pump() {
        plat::MSG m;
        while (plat::PeekMessage(m)) {
            plat::DispatchMessage(m);
        }
    }
    // ASCII as characters, the rest (UTF-8) as committed input-method text.
    void Type(const std::string& utf8) {
        // Collects neighbouring non-ASCII bytes so that they go out as one input-method result.
        // "a你好" becomes one WM_CHAR and then one result of 4 GBK bytes, which matters because the
        // limit accepts or refuses a result as a whole.
        std::string run;
        for (char c : utf8) {
            if (static_cast<unsigned char>(c) < 0x80) {
                if (!run.empty()) {
                    plat::PostImeResult(window.hwnd, plat::Utf8ToGbk(run));
                    run.clear();
                }
                plat::PostMessage(window.hwnd, plat::WM_CHAR, static_cast<unsigned char>(c), 0);
            } else {
                run.push_back(c);
            }
        }
        // A run at the end of the text has no ASCII character after it to send it off.
        if (!run.empty()) {
            plat::PostImeResult(window.hwnd, plat::Utf8ToGbk(run));
        }
        Pump();
    }
    void Key(uint32_t vk, int64_t mods = 0, int times = 1) {
        for (int i = 0; i < times; ++i) {
            plat::PostMessage(window.hwnd, plat::WM_KEYDOWN, vk, mods);
            // These three keys also produce a character message, which is posted by hand here. Tab
            // and the letters get only the key-down, so a test that needs their character posts it
            // itself.
            if (vk == plat::VK_BACK || vk == plat::VK_RETURN || vk == plat::VK_ESCAPE) {
                plat::PostMessage(window.hwnd, plat::WM_CHAR, vk, 0);
            }
        }
        Pump();
    }
    static std::string G(const char* utf8) { return plat::Utf8ToGbk(utf8); }
};

TEST_F(Edit, CaretAndDeletionStepOverWholeGbkCharacters) {
    CCtlEdit* edit = Make(16);
    Type("你好abc");
    EXPECT_EQ(edit->GetText(), G("你好abc"));
    CImeEdit& engine = edit->GetBuffer()->m_ime;
    // The caret counts bytes: 2 + 2 for the Chinese characters and 3 for the letters.
    EXPECT_EQ(engine.m_caret, 7);

    Key(plat::VK_LEFT, 0, 4);
    EXPECT_EQ(engine.m_caret, 2) << "three letters, then both bytes of one character";
    Key(plat::VK_LEFT, plat::KEYMOD_SHIFT);
    EXPECT_EQ(engine.m_caret, 0);
    EXPECT_EQ(engine.m_anchor, 2) << "Shift keeps the anchor";
    Key(plat::VK_RIGHT);
    EXPECT_EQ(engine.m_caret, 2);
    Key(plat::VK_END);
    // Four Backspaces take c, b, a and then both bytes of the second Chinese character.
    Key(plat::VK_BACK, 0, 4);
    EXPECT_EQ(edit->GetText(), G("你"));
    Key(plat::VK_HOME);
    Key(plat::VK_DELETE);
    EXPECT_EQ(edit->GetText(), "");
    Key(plat::VK_BACK);
    Key(plat::VK_DELETE);
    EXPECT_EQ(edit->GetText(), "") << "nothing to delete at either end";
}

TEST_F(Edit, LineBreaksAreOneStep) {
    CCtlEdit* edit = Make(16);
    edit->SetText("a\r\nb");
    CImeEdit& engine = edit->GetBuffer()->m_ime;
    // The caret starts at the end, byte 4. Left passes b and stops at 3, and the next Left crosses
    // both bytes of the line break to 1.
    Key(plat::VK_LEFT);
    Key(plat::VK_LEFT, plat::KEYMOD_SHIFT);
    EXPECT_EQ(engine.m_caret, 1) << "Shift+Left over \\r\\n moves back 2 bytes";
    Key(plat::VK_RIGHT);
    EXPECT_EQ(engine.m_caret, 3);
}

TEST_F(Edit, TheLimitRefusesWhatDoesNotFitWhole) {
    // Limits count GBK bytes, two for each Chinese character. With limit 4, "abc" leaves one byte
    // free, so the Chinese character is dropped, but the d after it still fits. With limit 6, "a"
    // and a result of 6 bytes would make 7, so none of the three characters is taken.
    struct Case {
        const char* name;
        int32_t limit;
        const char* typed;
        const char* expected;
    } cases[] = {
        {"no limittext takes nothing", 0, "ab你", ""},
        {"a character that does not fit is refused whole", 4, "abc你d", "abcd"},
        {"a result that fits is taken", 5, "a你好", "a你好"},
        {"at the limit letters are dropped", 3, "abcd", "abc"},
        {"a result is refused whole", 6, "a你好吗", "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlEdit* edit = Make(c.limit);
        Type(c.typed);
        EXPECT_EQ(edit->GetText(), G(c.expected));
    }
}

TEST_F(Edit, AtTheLimitBackspaceWorksAndASelectionIsReplaced) {
    CCtlEdit* edit = Make(3);
    Type("abc");
    Key(plat::VK_BACK);
    EXPECT_EQ(edit->GetText(), "ab");
    Type("c");
    // Selecting the last letter makes room at the limit: x replaces c and the length stays 3.
    Key(plat::VK_LEFT, plat::KEYMOD_SHIFT);
    Type("x");
    EXPECT_EQ(edit->GetText(), "abx");
}

// Digits only drops the letters and the minus sign. Upper and lower set together cancel out, and
// the case stays as typed.
TEST_F(Edit, CaseAndDigitFlags) {
    struct Case {
        uint32_t flags;
        const char* expected;
    } cases[] = {
        {EditUpper, "AB1-"},
        {EditLower, "ab1-"},
        {EditDigits, "1"},
        {EditUpper | EditLower, "aB1-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CCtlEdit* edit = Make(16, c.flags);
        Type("aB1-");
        EXPECT_EQ(edit->GetText(), c.expected);
    }
}

TEST_F(Edit, ClipboardInGbkAndPasteCutAtACharacter) {
    CCtlEdit* edit = Make(16);
    Type("你好ab");
    Key(plat::VK_HOME);
    // Two steps select two characters, 4 bytes in all.
    Key(plat::VK_RIGHT, plat::KEYMOD_SHIFT, 2);
    Key('C', plat::KEYMOD_CTRL);
    EXPECT_EQ(plat::GetClipboardText(), G("你好"));
    Key('X', plat::KEYMOD_CTRL);
    EXPECT_EQ(edit->GetText(), "ab");
    Key(plat::VK_END);
    Key('V', plat::KEYMOD_CTRL);
    EXPECT_EQ(edit->GetText(), G("ab你好"));

    // Unlike an input-method result, a paste is cut to fit: 1 + 2 = 3 bytes go in, and another 2
    // would make 5 against a limit of 4.
    CCtlEdit* small = Make(4);
    Type("a");
    plat::SetClipboardText(G("你好"));
    Key('V', plat::KEYMOD_CTRL);
    EXPECT_EQ(small->GetText(), G("a你")) << "the second character would cross the limit";
}

TEST_F(Edit, PasswordAndDigitEditsIgnoreTheShortcuts) {
    CCtlEdit* password = Make(16, EditPassword);
    EXPECT_EQ(password->GetBuffer()->m_passwordChar, '*');
    Type("secret");
    plat::SetClipboardText("kept");
    // Only a key-down without a character, so no letter is added to the text.
    Key('A', 0);
    Key(plat::VK_HOME);
    Key(plat::VK_END, plat::KEYMOD_SHIFT);
    Key('C', plat::KEYMOD_CTRL);
    // A cut that worked would change both the clipboard and the text, so both are checked.
    Key('X', plat::KEYMOD_CTRL);
    EXPECT_EQ(plat::GetClipboardText(), "kept");
    EXPECT_EQ(password->GetText(), "secret");

    CCtlEdit* digits = Make(16, EditDigits);
    Type("12");
    Key('V', plat::KEYMOD_CTRL);
    EXPECT_EQ(digits->GetText(), "12");
}

TEST_F(Edit, CompositionShowsInlineAndIsInTheText) {
    CCtlEdit* edit = Make(16);
    Type("ab");
    Key(plat::VK_LEFT);
    // The caret stands between a and b, and GetText includes the unfinished composition at that
    // place.
    plat::PostImeComposition(window.hwnd, G("zhong"), 5);
    Pump();
    EXPECT_EQ(edit->GetText(), G("azhongb"));
    // The empty composition removes the pending letters before the result is inserted.
    plat::PostImeComposition(window.hwnd, "", 0);
    plat::PostImeResult(window.hwnd, G("中"));
    Pump();
    EXPECT_EQ(edit->GetText(), G("a中b"));
    for (const auto& s : window.seen) {
        EXPECT_NE(s.msg, plat::WM_IME_COMPOSITION) << "the edit shows the composition itself";
    }

    // The letter arrives as a character and is kept; the Chinese one arrives as an input-method
    // result, which this flag refuses.
    CCtlEdit* noIme = Make(16, EditNoIme);
    Type("x你");
    EXPECT_EQ(noIme->GetText(), "x");
}

TEST_F(Edit, TabCyclesVisibleEditsNeverTheSharedOne) {
    CCtlEdit* a = Make(16, 0, 10);
    CCtlEdit* b = Make(16, 0, 300);
    CCtlEdit* keep = Make(16, EditKeepFocus, 500);
    keep->SetVisible(false);
    a->SetFocus();
    // The key-down alone does not move the focus. If it did, the character after it would carry
    // the focus on from b back to a.
    Key(plat::VK_TAB);
    plat::PostMessage(window.hwnd, plat::WM_CHAR, plat::VK_TAB, 0);
    Pump();
    EXPECT_EQ(GetFocusedEdit(), b->GetBuffer());
    plat::PostMessage(window.hwnd, plat::WM_CHAR, plat::VK_TAB, 0);
    Pump();
    EXPECT_EQ(GetFocusedEdit(), a->GetBuffer()) << "wraps past the hidden edits";

    // Once visible, the edit with EditKeepFocus holds on to the focus although a and b could take
    // it.
    keep->SetVisible(true);
    keep->SetFocus();
    plat::PostMessage(window.hwnd, plat::WM_CHAR, plat::VK_TAB, 0);
    Pump();
    EXPECT_EQ(GetFocusedEdit(), keep->GetBuffer());
}

TEST_F(Edit, ClicksMoveTheFocusByScreenRectangle) {
    CCtlEdit* a = Make(16, 0, 10);
    CCtlEdit* b = Make(16, 0, 300);
    a->SetFocus();
    // The mouse position is packed with x in the low word and y in the high word. (310, 20) lies
    // in b, which spans 300 to 500 across and 10 to 34 down.
    plat::PostMessage(window.hwnd, plat::WM_LBUTTONDOWN, 0, 310 | (20 << 16));
    Pump();
    EXPECT_EQ(GetFocusedEdit(), b->GetBuffer());
    // The same click also comes through the control tree, which must report it as handled and
    // agree on the focus.
    EXPECT_TRUE(b->OnInput(test::Mouse(INPUT_LBUTTON_DOWN, 310, 20)));
    EXPECT_EQ(GetKeyboardFocus(), static_cast<IControl*>(b));
    EXPECT_FALSE(b->OnInput(test::Mouse(INPUT_LBUTTON_DOWN, 700, 500)));
    auto* shared = dynamic_cast<CCtlEdit*>(world.ui.GetSharedEdit());
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(GetFocusedEdit(), shared->GetBuffer()) << "a press elsewhere falls back";
}

TEST_F(Edit, EnterFiresItsListAndEscapeGoesOnUntouched) {
    CCtlEdit* edit = Make(16);
    struct Counter {
        int n = 0;
        void On(uintptr_t, uintptr_t, uintptr_t) { ++n; }
    } enters, changes;
    edit->EnterList().Append(MakeMemberDelegate(&enters, &Counter::On));
    edit->ChangeList().Append(MakeMemberDelegate(&changes, &Counter::On));
    Type("ab");
    // The change list fires once for each typed character.
    EXPECT_EQ(changes.n, 2);
    // Forgets the typing, so the search below sees only what Enter and Esc produced.
    window.seen.clear();
    Key(plat::VK_RETURN);
    Key(plat::VK_ESCAPE);
    EXPECT_EQ(enters.n, 1);
    EXPECT_EQ(edit->GetText(), "ab");
    bool escSeen = false;
    for (const auto& s : window.seen) {
        // 27 is the character code of Esc.
        escSeen |= s.msg == plat::WM_CHAR && s.w == 27;
    }
    EXPECT_TRUE(escSeen);
}

TEST_F(Edit, SetTextCaretEndSelectsAllSoTypingReplacesIt) {
    CCtlEdit* edit = Make(8);
    // The text is cut to the 8 bytes of the limit and left selected, so a single letter replaces
    // all of it.
    edit->SetTextCaretEnd("longer than eight");
    EXPECT_EQ(edit->GetText(), "longer t");
    Type("z");
    EXPECT_EQ(edit->GetText(), "z");
}

TEST_F(Edit, TextSetByTheGameIsCutOnACharacter) {
    // The limit is 5 bytes. After "abcd" a Chinese character would end at byte 6, and cutting at 5
    // would split it, so it is left out; after "abc" it ends exactly at 5 and stays.
    struct Case {
        const char* name;
        bool caretEnd;
        const char* text;
        const char* expected;
    } cases[] = {
        {"SetText", false, "abcd你好", "abcd"},
        {"SetTextCaretEnd", true, "abcd你好", "abcd"},
        {"SetTextCaretEnd, a whole character at the limit", true, "abc你好", "abc你"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlEdit* edit = Make(5);
        if (c.caretEnd) {
            edit->SetTextCaretEnd(G(c.text).c_str());
        } else {
            edit->SetText(G(c.text).c_str());
        }
        EXPECT_EQ(edit->GetText(), G(c.expected));
    }
}

// The rectangles drawn through the interface's draw list.
class RecordingDrawList : public CUIDrawList {
public:
    struct Shape {
        float left, top;
        uint32_t colour;
    };
    void AddShape(const float points[6], uint32_t, uint32_t colour, const D3DXMATRIX*,
                  int32_t type) override {
        // Adding 0.5 undoes the half-pixel shift of the drawn points, so positions compare as
        // whole pixels.
        if (type == UISHAPE_RECT) {
            shapes.push_back({points[0] + 0.5f, points[1] + 0.5f, colour});
        }
    }
    void AddText(const RECT&, uint32_t, uint32_t, const char*, int32_t, uint32_t, uint32_t,
                 uint32_t, int32_t, const D3DXMATRIX*) override {}
    std::vector<Shape> shapes;
};

TEST_F(Edit, ACaretAtAWrapPointIsDrawnOnceAtTheStartOfItsLine) {
    // Measured text: the fake rasteriser's 6 px letters in the default font.
    auto fake = plat::font::MakeFakeFontSystem();
    // The fake fonts must be in place before the font manager is set up, and they stay until
    // everything that uses them is gone.
    plat::font::UseFontSystem(fake.get());
    CRenderSysD3D render;
    render.Initialize();
    {
        // This block destroys the font manager before the renderer is shut down.
        CFontMgr fonts;
        fonts.SetFactory(new CFontD3DWinFactory);
        fonts.Init();
        CCtlEdit* edit = Make(64, 0, 10, 80);
        edit->SetSingleLine(false);
        // 193 px a line: 32 letters, then the rest.
        Type(std::string(40, 'm'));
        // 193 / 6 leaves room for 32 letters of 6 px (192 px) on the first line. Eight steps back
        // from 40 put the caret at 32, which is both the end of line one and the start of line
        // two.
        Key(plat::VK_LEFT, 0, 8);
        ASSERT_EQ(edit->GetBuffer()->m_ime.m_caret, 32);
        RecordingDrawList list;
        CUIDrawList* before = CUIDrawList::Instance();
        CUIDrawList::SetInstance(&list);
        edit->Render(nullptr);
        // The former list is put back before the checks, so a failed ASSERT cannot leave the
        // global pointing at a dead local object.
        CUIDrawList::SetInstance(before);
        std::vector<RecordingDrawList::Shape> carets;
        for (const auto& shape : list.shapes) {
            // White rectangles are counted as carets; other shapes of the edit are left out.
            if (shape.colour == 0xFFFFFFFFu) {
                carets.push_back(shape);
            }
        }
        ASSERT_EQ(carets.size(), 1u) << "one caret, not one at each side of the wrap";
        const int32_t lineHeight = edit->GetBuffer()->m_charHeight;
        EXPECT_EQ(carets[0].left, 2.0f) << "at the start of the second line";
        EXPECT_EQ(carets[0].top, 2.0f + static_cast<float>(lineHeight));
        // The edit goes before the font manager that it measured its text with.
        edits.clear();
    }
    render.Shutdown();
    plat::font::UseFontSystem(nullptr);
}

TEST_F(Edit, UpAndDownMoveByLinesInAMultiLineEdit) {
    CCtlEdit* edit = Make(32);
    edit->SetSingleLine(false);
    edit->SetText("ab\r\ncd");
    CImeEdit& engine = edit->GetBuffer()->m_ime;
    // From the end at byte 6, Up keeps the column and lands after "ab" at 2. Down returns to 4 + 2
    // = 6, as the line break takes bytes 2 and 3.
    Key(plat::VK_UP);
    EXPECT_EQ(engine.m_caret, 2);
    Key(plat::VK_DOWN);
    EXPECT_EQ(engine.m_caret, 6);
    edit->SetText("one");
    Key(plat::VK_UP);
    EXPECT_EQ(engine.m_caret, 3) << "one line: nothing";
}

TEST_F(Edit, ADialogComingOrGoingTakesTheKeysFromTheStateScreensEdit) {
    auto* shared = dynamic_cast<CCtlEdit*>(world.ui.GetSharedEdit());
    ASSERT_NE(shared, nullptr);
    auto* state = new CCtlEdit; // the state screen owns it
    state->SetLimitText(16);
    RECT rect{10, 10, 210, 34};
    // Owned by the state screen and therefore not kept in edits, which would free it a second
    // time.
    ASSERT_TRUE(state->Create(nullptr, &rect, world.ui.GetScreen(CZorUIMgr::SCREEN_STATE)));
    state->SetFocus();
    Type("a");
    // The live text: only the focused edit's drawn copy follows it.
    const std::string& typed = state->GetBuffer()->m_ime.m_text;
    ASSERT_EQ(typed, "a");

    // Creating the dialog is enough to move the keyboard to the shared edit; it is never shown
    // here.
    auto dialog = std::make_unique<CDialogBase>();
    EXPECT_EQ(GetFocusedEdit(), shared->GetBuffer());
    EXPECT_EQ(GetKeyboardFocus(), static_cast<IControl*>(shared));
    Type("b");
    EXPECT_EQ(typed, "a") << "keys typed behind an open dialog";

    state->SetFocus(); // a click into the edit while the dialog is open
    // Destroying the dialog must move the focus away again, although the state screen's edit had
    // just taken it back.
    dialog.reset();
    EXPECT_EQ(GetFocusedEdit(), shared->GetBuffer());
    EXPECT_EQ(GetKeyboardFocus(), static_cast<IControl*>(shared));
    Type("c");
    EXPECT_EQ(typed, "a");
}

TEST_F(Edit, ACloseRequestMakesOneQuitBox) {
    CStateMgr states;
    plat::PostMessage(window.hwnd, plat::WM_CLOSE, 0, 0);
    Pump();
    CQuitDlg* first = states.quitDlg;
    ASSERT_NE(first, nullptr);
    plat::PostMessage(window.hwnd, plat::WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(states.quitDlg, first) << "a box still waiting to show makes no second one";
    for (const auto& s : window.seen) {
        // The close request is used up by the quit box and never reaches the window's handler.
        EXPECT_NE(s.msg, plat::WM_CLOSE);
    }
    // The pointer is cleared first, so that states does not refer to the deleted box when it is
    // destroyed.
    states.quitDlg = nullptr;
    std::unique_ptr<CQuitDlg>{first}.reset();
}

TEST_F(Edit, TheLayoutElementSetsFlagsLimitAndColours) {
    CCtlStatic root;
    // E-Plain checks the defaults and E-Pass the attributes. E-Case gets a background name of 3000
    // letters so that its picture fails after two good elements have been built.
    const std::string layout = plat::Utf8ToGbk(R"(<?xml version="1.0" encoding="gb2312"?>
<Screen name="s">
  <EditBox name="E-Plain" x="1" y="1" w="100" h="20"/>
  <EditBox name="E-Pass" x="1" y="30" w="100" h="20" ispassword="true" noneime="true" limittext="16" bold="true" color="ff112233" backcolor="ff445566"/>
  <EditBox name="E-Case" x="1" y="60" w="100" h="20" uppercase="true" lowercase="true" background=")" + std::string(3000, 'x') + R"("/>
</Screen>)");
    // A picture name that names nothing: the element fails, the rest stays built.
    world.ui.GetReader()->CreateScreenFromText(&root, layout);
    auto* plain = dynamic_cast<CCtlEdit*>(world.ui.FindControl("E-Plain"));
    auto* pass = dynamic_cast<CCtlEdit*>(world.ui.FindControl("E-Pass"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(pass, nullptr);
    // No limittext means 0, and an edit with limit 0 takes no typed text.
    EXPECT_EQ(plain->GetLimitText(), 0);
    EXPECT_EQ(plain->GetFlags(), 0u);
    EXPECT_EQ(pass->GetFlags(), uint32_t{EditPassword | EditNoIme});
    EXPECT_EQ(pass->GetLimitText(), 16);
    EXPECT_EQ(pass->GetFontWeight(), 700);
    EXPECT_EQ(pass->GetTextColor(), 0xFF112233u);
    EXPECT_EQ(pass->GetBackColor(), 0xFF445566u);
    // The failed element may or may not be found by name, so its flags are checked only if it is
    // there.
    if (auto* both = dynamic_cast<CCtlEdit*>(world.ui.FindControl("E-Case"))) {
        EXPECT_EQ(both->GetFlags(), uint32_t{EditUpper | EditLower});
    }

    CCtlStatic other;
    // A number too large for an integer is reported as an exception, unlike the missing picture
    // above. A separate root keeps this layout apart from the first.
    EXPECT_THROW(world.ui.GetReader()->CreateScreenFromText(
                     &other, R"(<Screen name="t"><EditBox x="1" y="1" limittext="99999999999999999999"/></Screen>)"),
                 CZorException);
}

} // namespace
