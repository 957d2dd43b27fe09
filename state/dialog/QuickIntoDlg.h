// The quick join: nine kinds of room, one chosen by click or wheel; a double click asks
// the lobby to join (it reads the join flag and the three bytes after the dialog closed).
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

class CQuickIntoDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\QuickIntoDlg\\QuickIntoDlg.xml";
    static constexpr int kChoices = 9;
    static constexpr int kShownRows = 4;
    static constexpr int kRowHeight = 69;

    CQuickIntoDlg();
    ~CQuickIntoDlg() override;

    void OnEscape() override { Close(); }
    void OnClose(uintptr_t, uintptr_t, uintptr_t) { Close(); }
    void OnChoice(uintptr_t, uintptr_t control, uintptr_t);
    void OnHover(uintptr_t control, uintptr_t leaving);
    void OnWheel(uintptr_t, uintptr_t notches);
    void OnScroll(uintptr_t, uintptr_t position);
    void OnJoin(uintptr_t, uintptr_t);

    bool IsJoinRequested() const { return confirmed; }
    // -1 without a choice.
    int Chosen() const;

    bool confirmed = false; // the join flag
    uint8_t mode = 255;     // 255 any
    uint8_t subMode = 0;
    uint8_t third = 0;
    uint8_t chosen[kChoices] = {};

protected:
    void Initialize() override;

private:
    void Choose(int index);
    void SetRowPicture(int index);
    int ChoiceOf(uintptr_t control) const;

    float m_rowsY = 0; // the rows' layout position
    int32_t m_scroll = 0;
};
