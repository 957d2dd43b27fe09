// The quit confirmation on the system screen: while it is open no other screen gets
// input; OK ends the program, Cancel and Esc close the box.
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

class CQuitDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "logindlg\\QiutDlg.xml";

    CQuitDlg() = default;
    // Closes the system screen, which lifts the input block.
    ~CQuitDlg() override;

    void OnEscape() override { Close(); }
    void OnOk(uintptr_t, uintptr_t, uintptr_t);
    void OnCancel(uintptr_t, uintptr_t, uintptr_t);

protected:
    void Initialize() override;
};
