// The new-character dialog. Temporary least form: its OK sends the first choices of the
// choice table (1015) and 1016 closes it; the arrows and the preview come with the real
// dialog.
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"

class CMsg;

class CNewPlayerDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "NewPlayerDlg\\NewPlayerDlg.xml";

    // sex: 1 male, else female.
    CNewPlayerDlg(const char* nickname, uint8_t sex);
    ~CNewPlayerDlg() override;

    // Esc does not close it.
    void OnEscape() override {}
    void OnNetMessage(CMsg& msg);
    void OnOk(uintptr_t code, uintptr_t control, uintptr_t param);

protected:
    void Initialize() override;

private:
    std::string m_nickname;
    uint8_t m_sex = 1;
};
