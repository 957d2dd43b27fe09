// The invite dialog: the channel's users in no room, the player's friends among them and
// the family members in the channel and in no room, on three tabs; Invite sends 2057 for
// the selected row and the dialog stays open for more invitations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "2DControl/DialogBase.h"

class CMsg;
class CPlayerInfo;

class CInviteDlg : public CDialogBase {
public:
    // The name sent with 2057 is cut to this many bytes, on a character boundary.
    static constexpr std::size_t kNameBytes = 16;

    CInviteDlg();
    ~CInviteDlg() override;

    void OnEscape() override { Close(); }
    // 2011 and 2032; other ids are ignored.
    void OnNetMessage(CMsg& msg);
    void OnUserListAck(CMsg& msg);
    void OnFriendListAck(CMsg& msg);
    void OnInviteClick();
    void RefreshLists();

    std::size_t CandidateCount() const { return m_candidates.size(); }

protected:
    void Initialize() override;

private:
    uint32_t m_malePicture = 0;
    uint32_t m_femalePicture = 0;
    std::vector<std::unique_ptr<CPlayerInfo>> m_candidates;
};
