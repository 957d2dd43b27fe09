// The edit box: the client's only text entry. All text is GBK and every length, limit,
// caret and selection counts bytes; the caret always steps over whole characters.
// The control owns a buffer (the drawn copy, line layout, drawing state) that embeds the
// text engine (live text, caret, selection, scroll, input-method composition). The first
// edit puts the edit window procedure in front of the game window's: it feeds the
// focused edit with keys, characters and input-method messages and turns a close
// request into the quit box.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "platform/window/ImeEdit.h"
#include "platform/window/Window.h"

namespace Ctl2D {

// Edit flags (the control's flags word, copied into its buffer).
enum EditFlag : uint32_t {
    EditPassword = 0x100,
    EditUpper = 0x1000,
    EditLower = 0x2000,
    EditDigits = 0x4000,
    EditNoCycle = 0x100000,
    EditKeepFocus = 0x1000000,
    EditNoIme = 0x10000000,
};

class CCtlEdit;

// The text engine (text, caret, selection, scroll, composition) is shared with the
// companion.
using plat::CImeEdit;

struct EditLine {
    int32_t number = 0;
    int32_t bytes = 0;
};

class CEditBuffer {
public:
    // Registers the buffer.
    explicit CEditBuffer(CCtlEdit* owner);
    // Unregisters it; the focus falls back to the shared edit; the last one puts the game
    // window's procedure back.
    virtual ~CEditBuffer();
    CEditBuffer(const CEditBuffer&) = delete;
    CEditBuffer& operator=(const CEditBuffer&) = delete;

    void Create(plat::HWND window, const RECT& rect, uint32_t flags, uint32_t textColour,
                uint32_t backColour);
    void SetMaxLength(int32_t bytes);
    void SetText(const char* text);
    // With a text the whole text ends up selected.
    void SetTextCaretEnd(const char* text);
    std::string GetText();
    void Render();

    // The drawn copy follows the engine: composition at the caret, cut to the maximum.
    void Synchronize();
    void LayoutLines();
    // Up (-1) or Down (+1) in a multi-line edit.
    void MoveLine(int direction, bool keepAnchor);
    // The edit window procedure's part for this (focused) edit.
    int64_t HandleMessage(plat::HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam,
                          const plat::WNDPROC& previous);

    CCtlEdit* m_owner;
    uint32_t m_font = 0;
    int32_t m_selStart = 0;
    int32_t m_selEnd = 0;
    int32_t m_firstLine = 1;
    int32_t m_visibleLines = 1;
    int32_t m_passwordChar = 0;
    uint32_t m_active = 1;
    uint32_t m_textColour = 0xFF000000u;
    uint32_t m_backColour = 0xFFFFFFFFu;
    uint32_t m_caretColour = 0x00FFFFFFu;
    uint32_t m_flags = 0;
    int32_t m_avgCharWidth = 6;
    int32_t m_charHeight = 12;
    RECT m_rect{};
    int32_t m_caretX = 3;
    int32_t m_maxLength = 0;
    std::string m_text;
    std::vector<EditLine> m_lines;
    CImeEdit m_ime;

private:
    void Reload(std::string_view text);
    // A password edit: zeroes the spare bytes of its strings after a change.
    void ScrubSecret();
    int32_t CaretLine(int32_t caret, int32_t* column) const;
    void RenderSingleLine(const std::string& shown, bool focused, bool blinkOn);
    void RenderLines(const std::string& shown, bool focused, bool blinkOn);
    // caretLine: the caret belongs to this run's line (it is drawn nowhere else).
    void DrawRun(const std::string& shown, int32_t runStart, int32_t runEnd, int32_t y,
                 bool focused, bool blinkOn, bool caretLine);
    int m_imeRect[4] = {-1, -1, -1, -1};
};

class CCtlEdit : public CCtlStatic {
public:
    CCtlEdit() = default;
    ~CCtlEdit() override;

    // False when the placement fails (nothing is created then).
    bool Create(const char* picture, const RECT* rect, CCtlBase* parent);
    bool Render(CUINode* parent) override;
    virtual void SetTextColor(uint32_t colour) { m_textColour = colour; }
    virtual void SetBackColor(uint32_t colour) { m_backColour = colour; }

    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;

    // The keyboard focus and the focused edit become this one.
    void SetFocus();
    void GetText(std::string& out);
    std::string GetText();
    void SetText(const char* text);
    void SetTextCaretEnd(const char* text);
    // Before Create it is the maximum Create gives the buffer; afterwards it changes it.
    void SetLimitText(int32_t bytes);
    void SetFlags(uint32_t flags) { m_flags = flags; }
    uint32_t GetFlags() const { return m_flags; }
    void SetSingleLine(bool on) { m_singleLine = on; }
    bool IsSingleLine() const { return m_singleLine; }
    void SetFontWeight(int32_t weight) { m_fontWeight = weight; }
    int32_t GetFontWeight() const { return m_fontWeight; }
    int32_t GetLimitText() const { return m_maxLength; }
    uint32_t GetTextColor() const { return m_textColour; }
    uint32_t GetBackColor() const { return m_backColour; }
    CEditBuffer* GetBuffer() const { return m_buffer; }

    // Fired with (this IControl*, 0) on Enter.
    CDelegateList& EnterList() { return m_enterList; }
    // Fired with (this IControl*) after text reached the engine.
    CDelegateList& ChangeList() { return m_changeList; }

private:
    uint32_t m_flags = 0;
    uint32_t m_textColour = 0xFF000000u;
    uint32_t m_backColour = 0xFFFFFFFFu;
    int32_t m_fontWeight = 400;
    int32_t m_maxLength = 0;
    bool m_singleLine = true;
    CDelegateList m_enterList;
    CDelegateList m_changeList;
    CEditBuffer* m_buffer = nullptr;
};

// The focus globals: every edit in creation order, the edit that receives typed text and
// the control holding the keyboard focus.
const std::vector<CEditBuffer*>& RegisteredEdits();
CEditBuffer* GetFocusedEdit();
void SetFocusedEdit(CEditBuffer* edit);
IControl* GetKeyboardFocus();
void SetKeyboardFocus(IControl* control);
// The window edits attach to (null: the game window's). Tests use their own.
void SetEditWindow(plat::HWND hwnd);
// The edit window procedure.
int64_t EditWndProc(plat::HWND hwnd, uint32_t msg, uint64_t wParam, int64_t lParam);

} // namespace Ctl2D
