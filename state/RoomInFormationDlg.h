// The room information pop-up. Temporary: shows nothing until its own screen is built.
#pragma once

#include "state/TemporaryDialog.h"

class CRoomInFormationDlg : public CTemporaryDialog {
public:
    explicit CRoomInFormationDlg(int32_t room) : room(room) {}
    int32_t GetRoomId() const { return room; }
    bool IsJoinRequested() const { return joinRequested; }
    bool TakeChatTarget(std::string& out) { return TakeOnce(chatTarget, out); }
    bool TakeMailTarget(std::string& out) { return TakeOnce(mailTarget, out); }

    int32_t room = -1;
    bool joinRequested = false;
    std::string chatTarget;
    std::string mailTarget;
};
