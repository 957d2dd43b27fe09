// The channel lobby (state 3): the rooms of the channel, the user lists, the chat panel,
// the own panel; the start-up exchange with the server (serverconfig.dat included), the
// lobby dialogs, the joins and the departures to the other states.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/StateBase.h"
#include "state/lobby/LobbyCommonParts.h"

class CPasswordDlg;
class CPetInfoDlg;
class CQuickIntoDlg;
class CRoomCreateDlg;
class CRoomInFormationDlg;
class CDialogBase;
namespace Ctl2D {
class CCtlBase;
class CCtl3StateButton;
class CCtlScrollBar;
} // namespace Ctl2D

class CStateLobby : public IState {
public:
    static constexpr int kRooms = CLobbyRoomTable::kRooms;
    static constexpr int kRows = 6;
    // Largest serverconfig.dat the lobby takes in.
    static constexpr uint32_t kServerConfigMax = 1u << 20;
    static constexpr const char* kPopMenuLayout = "Lobby\\LobbyPopMenu.xml";

    CStateLobby();
    ~CStateLobby() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    // Button handlers.
    void OnCreateRoomClick(uintptr_t, uintptr_t, uintptr_t);
    void OnEnterShopClick(uintptr_t, uintptr_t, uintptr_t);
    void OnCommunityClick(uintptr_t, uintptr_t, uintptr_t);
    void OnEnterMyHouseClick(uintptr_t, uintptr_t, uintptr_t);
    void OnReturnLobbySelClick(uintptr_t, uintptr_t, uintptr_t);
    void OnHelpClick(uintptr_t, uintptr_t, uintptr_t) { m_parts.departure.OnHelpClick(0, 0, 0); }
    void OnQuickIntoRoomClick(uintptr_t, uintptr_t, uintptr_t);
    void OnWinPress(uintptr_t, uintptr_t control, uintptr_t);
    void OnShowWaitRoomClick(uintptr_t, uintptr_t, uintptr_t);
    void OnShowAllRoomClick(uintptr_t, uintptr_t, uintptr_t);
    void OnRoomRowClick(uintptr_t, uintptr_t button, uintptr_t);
    void OnRoomRowDoubleClick(uintptr_t button, uintptr_t);
    void OnRoomRowRightClick(uintptr_t button, uintptr_t);
    void OnInviteAnswer(uintptr_t result);
    void OnScroll(uintptr_t bar, uintptr_t position);
    void OnProposalAnswer(uintptr_t result);
    void OnRingChangeAnswer(uintptr_t result);
    void OnPetClick(uintptr_t, uintptr_t, uintptr_t);

    // The room list.
    void RebuildRoomLists();
    void FillRoomPage(int32_t position);
    void SetRoomPlayerIcons(int row, int female, int players);
    static const char* GetRoomTypeName(uint8_t mode, uint8_t subMode, uint8_t songLevel);
    void JoinSelectedRoom();
    void SearchRoom();

    // What tests and the dialogs' owners read.
    const RoomEntry& Room(int number) const { return m_parts.rooms[number]; }
    const std::vector<RoomEntry>& AllRooms() const { return m_allRooms; }
    const std::vector<const RoomEntry*>& WaitingRooms() const { return m_waitingRooms; }
    int32_t FirstShown() const { return m_firstShown; }
    bool RoomListComplete() const { return m_roomListComplete; }
    bool Joining() const { return m_joining; }
    bool Searching() const { return m_searchJoin; }
    int32_t SelectedRoom() const { return m_selectedRoom; }
    // The open dialog of the escape order (0 create room ... 11 room pop-up), or null.
    CDialogBase* OpenDialog(int index) const;
    const CLobbyDeparture& Departure() const { return m_parts.departure; }
    CLobbyDeparture& Departure() { return m_parts.departure; }
    CLobbyChatPanel& Chat() { return m_parts.chat; }
    CLobbyDialogs& Dialogs() { return m_parts.dialogs; }
    CLobbyPets& Pets() { return m_parts.pets; }
    const CLobbyUserLists& Users() const { return m_parts.users; }
    int32_t InvitedRoom() const { return m_invitedRoom; }
    const std::string& Proposer() const { return m_proposer; }
    int32_t LevelPrize() const { return m_parts.dialogs.LevelPrize(); }
    int32_t OnlineTimePrize() const { return m_parts.dialogs.OnlineTimePrize(); }
    bool UnreadMail() const { return m_parts.dialogs.UnreadMail(); }
    // Written by the invitation handler.
    void SetInvitation(int32_t room, bool password) {
        m_invitedRoom = room;
        m_invitedPassword = password;
    }

private:
    // Message handlers.
    void OnRoomListAck(CMsg& msg);   // 2003
    void OnRoomUpdateAck(CMsg& msg); // 2006, 2020
    void OnRoomRemoveAck(CMsg& msg); // 2007
    void OnRoomCountAck(CMsg& msg);  // 2009
    void OnCreateRoomAck(CMsg& msg); // 2005
    void OnIntoRoomAck(CMsg& msg);   // 3003
    void OnServerConfigAck(CMsg& msg); // 2072
    void OnPlayerInfoAck(CMsg& msg);   // 2038
    void OnItemListAck(CMsg& msg);     // 7001
    // Marriage, rings, pets and invitations (StateLobbyNotices.cpp).
    void OnProposalAck(CMsg& msg);         // 6501
    void OnProposalResultAck(CMsg& msg);   // 6505
    void OnRingChangeAck(CMsg& msg);       // 6507
    void OnRingChangeResultAck(CMsg& msg); // 6511
    void OnPetRiskAck(CMsg& msg);          // 11013
    void OnInviteAck(CMsg& msg);           // 2058
    bool AnyDialogOpen() const;
    void StepExploration();

    void StepDialogs();
    void DeleteDialogs();
    void StartDeparture(int32_t next, const char* text);
    void DropServerConfigTransfer(const char* why);
    void SendJoin(int32_t room, const std::string& password);
    void OpenPasswordDialog();
    // The shown list and its length.
    bool ShowAll() const;
    bool ShowWaiting() const;
    int32_t ShownCount() const;
    const RoomEntry* ShownEntry(int32_t index) const;
    int RowOf(uintptr_t button) const;
    void SelectRow(int row);
    void SetScrollRange(int32_t count);
    // The waiting rooms or all rooms from the first page.
    void ShowRoomView(bool all);
    Ctl2D::CCtlBase* RowControl(const char* format, int row, int slot = -1) const;
    void BindRows();

    CLobbyCommonParts m_parts;

    std::unique_ptr<CRoomCreateDlg> m_createRoomDlg;
    std::unique_ptr<CPasswordDlg> m_passwordDlg;
    std::unique_ptr<CPetInfoDlg> m_petInfoDlg;
    std::unique_ptr<CQuickIntoDlg> m_quickIntoDlg;
    std::unique_ptr<CRoomInFormationDlg> m_roomInfoDlg;

    bool m_effectsStarted = false;
    // The last proposal and ring change, answered from here.
    std::string m_proposer;
    std::string m_vow;
    uint8_t m_proposalRing = 0;
    uint8_t m_ringChange = 0;
    bool m_partnerPending = false;
    int32_t m_invitedRoom = -1;
    bool m_invitedPassword = false;

    // The room list.
    std::vector<RoomEntry> m_allRooms;
    std::vector<const RoomEntry*> m_waitingRooms;
    int32_t m_firstShown = 0;
    int32_t m_selectedRoom = -1;
    bool m_roomListComplete = false;
    bool m_joining = false;
    bool m_searchJoin = false;
    uint8_t m_searchMode = 255;
    uint8_t m_searchSubMode = 0;
    uint8_t m_searchThird = 0;
    // Rooms refused during the running search: it never asks for them again.
    std::vector<int32_t> m_refusedInSearch;
    Ctl2D::CCtlScrollBar* m_scroll = nullptr;
    Ctl2D::CCtl3StateButton* m_showWait = nullptr;
    Ctl2D::CCtl3StateButton* m_showAll = nullptr;
    Ctl2D::CCtl3StateButton* m_rowButtons[kRows] = {};
    // The row controls found at load, by the index of their name format.
    static constexpr int kRowControlCount = 22;
    Ctl2D::CCtlBase* m_rowControls[kRows][kRowControlCount] = {};
    Ctl2D::CCtlBase* m_rowPlayers[kRows][6] = {};
    uint32_t m_playerIcons[3] = {}; // female, male, empty
    uint32_t m_levelPictures[4] = {}; // empty row, levels 0, 1, 2
};
