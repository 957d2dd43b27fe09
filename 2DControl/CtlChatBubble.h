// The chat bubbles over a dancer: a chain of up to ten label buttons with the latest lines,
// and for the local player an input bubble (an edit inside a speech-bubble picture that
// grows with the text) opened by typing and sent with Enter.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlLabelButton.h"
#include "2DControl/Delegate.h"

namespace Ctl2D {

class CCtlChatBubble : public CCtlLabel {
public:
    static constexpr int kSizes = 11;
    static constexpr int kChainMax = 10;

    CCtlChatBubble();
    ~CCtlChatBubble() override;

    void SetFolder(const char* folder) { m_folder = folder ? folder : ""; }
    void SetChainInput(bool on) { m_chainInput = on; }
    // At most n bubbles in the chain (1 to kChainMax); a new one beyond drops the newest.
    void SetChainLimit(int32_t n) { m_chainLimit = n < 1 ? 1 : n > kChainMax ? kChainMax : n; }
    int32_t GetChainLimit() const { return m_chainLimit; }
    // The text colour of the bubbles and of the edit part.
    void SetTextColour(uint32_t colour);
    // The bubble goes to the rectangle; its chain, input edit and pictures sit at its own
    // origin, so moving the bubble moves them all (a room character moves it to the
    // dancer's head). Each frame it keeps what it shows on the screen.
    bool Create(const RECT* rect, CCtlBase* parent, bool inputEnabled);
    // The rectangle Create was given: a room character reads it as the offset from the
    // head it follows.
    const RECT& GetCreateRect() const { return m_rect; }
    // The local player's bubble: the input edit is enabled and shown by the flag.
    void SetInputEnabled(bool on);
    bool IsInputEnabled() const { return m_inputEnabled; }
    bool IsInputShown() const { return m_edit != nullptr && m_edit->m_visible; }
    void ShowInput(bool on);
    // -1 hides every input picture.
    void SelectBubble(int32_t index);
    void Clear();
    bool ShowMessage(const char* text);
    // The size index 0..10 whose text rectangle holds the text.
    int32_t ChooseSize(const char* text);

    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
    void OnKeyCommand(uint32_t key, uint32_t flags, uint32_t control) override;

    int32_t ChainCount() const { return m_count; }
    CCtlLabelButton* Chain(int i) const { return i >= 0 && i < m_count ? m_chain[i] : nullptr; }
    CCtlLabelButton* Newest() const { return m_newest; }
    CCtlEdit* GetEdit() const { return m_edit; }
    CCtlLabel* InputPicture(int i) const { return i >= 0 && i < kSizes ? m_pictures[i] : nullptr; }
    bool IsOpen() const { return m_open; }
    int32_t InputSize() const { return m_size; }
    // Fired with (this IControl*, text) when the player sends a line.
    CDelegateList& SendList() { return m_sendList; }

    bool m_showOwnText = false;
    uint32_t m_chainColour = 0xFFFFFFFFu;
    int32_t m_chainLifetime = 10000;

private:
    void AddBubble(int32_t size);
    bool ShowInChain(int32_t size, const char* text);
    // The text as a chain bubble of that size shows it in the font: whole when its lines
    // fit the size's text rectangle (only the largest size can be too small), else cut
    // after what fits and ended with "...".
    static std::string FitText(int32_t size, const std::string& text, uint32_t font);
    void KeepOnScreen();
    void DropNewest();
    void Resize();
    void OnEditChange(uintptr_t, uintptr_t, uintptr_t);
    void OnKeyList(uintptr_t key, uintptr_t flags, uintptr_t control);
    bool KeysAllowed() const;
    uint32_t MeasureFont() const;
    RECT LocalRect() const {
        return RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
    }

    CCtlLabelButton* m_chain[kChainMax] = {};
    CCtlLabelButton* m_newest = nullptr;
    CCtlEdit* m_edit = nullptr;
    CCtlLabel* m_pictures[kSizes] = {};
    CCtlLabel* m_opening = nullptr;
    RECT m_rect{};
    int32_t m_count = 0;
    bool m_open = false;
    int32_t m_size = 0;
    std::string m_folder;
    bool m_chainInput = false;
    int32_t m_chainLimit = kChainMax;
    bool m_inputEnabled = false;
    uint32_t m_lastChange = 0;
    CDelegateList m_sendList;
    // This bubble counts as a user of its picture folder (from Create to destruction).
    bool m_folderUser = false;
    std::string m_usedFolder;
};

// Bubbles alive on a picture folder (its name in look-up form); the last one to go unloads it.
int32_t ChatBubbleFolderUsers(const char* folder);

} // namespace Ctl2D
