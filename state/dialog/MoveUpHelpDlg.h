// The level-up song mode's help card, opened by the room. Its box says whether the card
// appears again; each tick or untick rewrites config.dat at once.
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

class CMsg;

class CMoveUpHelpDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "MoveUpHelp\\MoveUpHelp.xml";

    CMoveUpHelpDlg();
    ~CMoveUpHelpDlg() override;

    void OnEscape() override { Close(); }
    void OnOk(uintptr_t, uintptr_t, uintptr_t) { Close(); }
    void OnCheck(uintptr_t, uintptr_t, uintptr_t);
    // It reads no replies; the room hands every dialog its messages.
    void OnNetMessage(CMsg&) {}

protected:
    void Initialize() override;
};
