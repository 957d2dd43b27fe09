// The room rename dialog: the typed name, after the word filter, goes to the server as
// 3000; the server tells the room the name in force with 3001.
#pragma once

#include <string>

#include "2DControl/DialogBase.h"
#include "data/WordFilter.h"

class CRoomNameEditDlg : public CDialogBase {
public:
    static constexpr uint32_t kEffectMs = 140;

    CRoomNameEditDlg();
    ~CRoomNameEditDlg() override;

    void OnEscape() override { Close(); }
    void OnOkClick();

protected:
    void Initialize() override;

private:
    CWordFilter m_filter;
    std::string m_name;
};
