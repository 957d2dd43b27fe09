// The add-friend dialog: a nickname and a friend request (2033) for it.
#pragma once

#include "2DControl/DialogBase.h"

class CAddFriendDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\AddFriendDlg\\AddFriendDlg.xml";

    CAddFriendDlg();
    ~CAddFriendDlg() override;

    void OnEscape() override;
    void OnSend(uintptr_t, uintptr_t, uintptr_t);

protected:
    void Initialize() override;
};
