// The pushes that reach a player anywhere outside a room: room invitations (2058) and the
// join that follows (3002/3003), marriage proposals (6501/6504/6505), ring changes
// (6507/6510/6511), pet work results (11013) and the mail list (6001). The square, the
// house and the shop each own one and lend it what differs through its owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CMsg;
class CPasswordDlg;

// The refusal text of a proposal result -1 to -18 (UTF-8); "未知错误。" for any other.
const char* MarryRefusalText(int32_t result);

// One frame of the password dialog of an invited room: once closed, the join (3002) with
// its password when one was typed, and the slot emptied.
void StepRoomPasswordDialog(std::unique_ptr<CPasswordDlg>& dialog, int32_t room);

class COutsideRoomPushes {
public:
    // What the owning state does for the handlers.
    class Owner {
    public:
        virtual ~Owner() = default;
        // Any dialog slot of the state is filled (a pet result then waits).
        virtual bool AnyDialogOpen() const = 0;
        // The invited room has a password: the state's password dialog for that room.
        virtual void OpenPasswordDialog(int32_t roomId) = 0;
        virtual void OpenPetResult(int32_t count, const uint32_t (&items)[5]) = 0;
        // A join succeeded: the state leaves for the room after its fade.
        virtual void LeaveForRoom() = 0;
    };

    static constexpr std::size_t kInviterBytes = 20;
    static constexpr std::size_t kNameBytes = 100;

    explicit COutsideRoomPushes(Owner& owner) : m_owner(owner) {}
    // Takes its answers off a box still open.
    ~COutsideRoomPushes();
    COutsideRoomPushes(const COutsideRoomPushes&) = delete;
    COutsideRoomPushes& operator=(const COutsideRoomPushes&) = delete;

    // Handles the ids above; other ids are left alone.
    void OnNetMessage(CMsg& msg);

    void OnRoomInvite(CMsg& msg);
    void OnJoinRoomAck(CMsg& msg);
    void OnMailListAck(CMsg& msg);
    void OnProposal(CMsg& msg);
    void OnMarryResult(CMsg& msg);
    void OnRingChangeRequest(CMsg& msg);
    void OnRingChangeAck(CMsg& msg);
    void OnPetWorkResult(CMsg& msg);

    // Box answers (OK 1, Cancel 2, Yes 3, No 4, Close 0).
    void OnInviteAnswer(uintptr_t result);
    void AnswerProposal(uintptr_t result);
    void AnswerRingChange(uintptr_t result);

    // The waiting pet result, handed over once when every dialog slot is empty.
    bool TakePendingPetResult(int32_t& count, uint32_t (&items)[5]);
    // Opens the waiting pet result through the owner unless blocked (a dialog is open).
    void ShowPendingPetResult(bool blocked);
    bool PetResultPending() const { return m_petPending; }

    int32_t InvitedRoom() const { return m_invitedRoom; }
    bool InvitedRoomLocked() const { return m_invitedLocked != 0; }
    const std::string& Proposer() const { return m_proposer; }
    uint8_t ProposedRing() const { return m_proposedRing; }
    uint8_t AskedRing() const { return m_askedRing; }

private:
    void DetachAnswers();

    Owner& m_owner;
    int32_t m_invitedRoom = -1;
    uint8_t m_invitedLocked = 0;
    std::string m_proposer;
    std::string m_proposalText;
    uint8_t m_proposedRing = 0;
    uint8_t m_askedRing = 0;
    bool m_petPending = false;
    int32_t m_petCount = -1;
    uint32_t m_petItems[5] = {};
};
