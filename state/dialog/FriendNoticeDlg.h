// The friend notice: who added the player as a friend, one name at a time from the notice
// queue, with a button to add that player back. Confirm and Esc consume the shown notice.
#pragma once

#include <string>

#include "2DControl/DialogBase.h"

class CFriendNoticeDlg : public CDialogBase {
public:
    static constexpr const char* kLayout = "lobbydlg\\FriendNoticeDlg.xml";

    CFriendNoticeDlg();
    ~CFriendNoticeDlg() override;

    void OnEscape() override { Confirm(); }

    void OnAddFriend(uintptr_t, uintptr_t, uintptr_t);
    void OnNext(uintptr_t, uintptr_t, uintptr_t);
    void OnConfirm(uintptr_t, uintptr_t, uintptr_t) { Confirm(); }

    const std::string& Current() const { return m_current; }

protected:
    void Initialize() override;
    void Update() override;

private:
    void Confirm();
    // Next hidden at one notice or fewer; AddFriend by the current name.
    void StepButtons();

    std::string m_current;
};
