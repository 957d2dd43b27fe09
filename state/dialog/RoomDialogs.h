// The room creation dialog (name and optional password; sends 2004) and the room password
// dialog (the owner reads the typed password after it closed and sends 3002 itself).
#pragma once

#include <cstdint>
#include <string>

#include "2DControl/DialogBase.h"
#include "data/WordFilter.h"

namespace Ctl2D {
class CCtlEdit;
}

class CRoomCreateDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\RoomCreateDlg\\RoomCreateDlg.xml";

    CRoomCreateDlg();
    ~CRoomCreateDlg() override;

    void OnEscape() override { Close(); }
    void OnOk(uintptr_t, uintptr_t, uintptr_t);
    void OnCancel(uintptr_t, uintptr_t, uintptr_t) { Close(); }

protected:
    void Initialize() override;

private:
    CWordFilter m_filter;
    Ctl2D::CCtlEdit* m_name = nullptr;
    Ctl2D::CCtlEdit* m_password = nullptr;
};

class CPasswordDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\PasswordDlg.xml";

    CPasswordDlg();
    ~CPasswordDlg() override;

    void OnEscape() override { Close(); }
    void OnOk(uintptr_t, uintptr_t, uintptr_t);
    void OnCancel(uintptr_t, uintptr_t, uintptr_t) { Close(); }
    // Empty unless OK was pressed.
    const std::string& GetPassword() const { return m_passwordText; }

protected:
    void Initialize() override;

private:
    Ctl2D::CCtlEdit* m_password = nullptr;
    std::string m_passwordText;
};
