// The client's message box. Temporary: holds its type, text and result handlers, and a
// button press fires them; drawing and layout come with the full dialog.
#pragma once

#include <string>

#include "2DControl/Delegate.h"
#include "2DControl/DialogBase.h"

class CNoticeBoxDlg : public CDialogBase {
public:
    CNoticeBoxDlg(int type, bool param) : m_type(type > 5 ? 0 : type), m_param(param) {}

    void SetText(const char* text) { m_text = text ? text : ""; }
    const std::string& GetText() const { return m_text; }
    int GetType() const { return m_type; }
    bool GetParam() const { return m_param; }

    // A button was pressed: the handlers get the result code once.
    void Answer(int code) {
        Close();
        m_results.Fire1(static_cast<uintptr_t>(code));
    }

    CDelegateList m_results;

private:
    int m_type;
    bool m_param;
    std::string m_text;
};
