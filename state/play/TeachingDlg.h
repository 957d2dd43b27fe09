// The tutorial selection dialog. Temporary least form: Quit, Close and Esc close it with
// result 4 (cancelled); choosing a lesson comes with the real dialog.
#pragma once

#include <cstdint>

#include "2DControl/DialogBase.h"

class CTeachingDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "TeachingDlg\\TeachingDlg.xml";
    static constexpr int kCancelled = 4;

    CTeachingDlg() = default;
    ~CTeachingDlg() override;

    void OnEscape() override { OnQuit(0, 0, 0); }
    void OnQuit(uintptr_t code, uintptr_t control, uintptr_t param);
    // 0 start the chosen lesson, 4 cancelled; read once the dialog has closed.
    int GetResult() const { return m_result; }

protected:
    void Initialize() override;

private:
    int m_result = kCancelled;
};
