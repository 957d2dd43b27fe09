// The match lobby (state 4) of a match server (type 5) or a stage-match server (type 6): a
// waiting hall with the time left until the match, its bonus, the mode picture, the own
// panel, the user lists and the chat; it leaves for the match or stage room once the
// server seats the player. Made of the channel lobby's parts, with its own differences.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/WordFilter.h"
#include "state/StateBase.h"
#include "state/lobby/LobbyChatPanel.h"
#include "state/lobby/LobbyOwnPanel.h"
#include "state/lobby/LobbyParts.h"
#include "state/lobby/LobbyPets.h"
#include "state/lobby/LobbyRoomTable.h"
#include "state/lobby/LobbyUserLists.h"
#include "state/lobby/StateLobby.h"

class CAddFriendDlg;
class CDialogBase;
class CFriendNoticeDlg;
class CItemDlg;
class CMailDlg;
class COptionDlg;
class CPlayerInformationDlg;
class CRiskResultDlg;
namespace Ctl2D {
class CCtlBase;
}

class CStateMatchLobby : public IState {
public:
    static constexpr int kRoomRows = 5;
    static constexpr uint32_t kNpcNoticeMs = 30000;

    CStateMatchLobby();
    ~CStateMatchLobby() override;

    void PreLoad() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override {}

    void OnReturnLobbySelClick(uintptr_t, uintptr_t, uintptr_t);
    void OnHelpClick(uintptr_t, uintptr_t, uintptr_t);
    void OnDetailButtonClick(uintptr_t, uintptr_t, uintptr_t);
    void OnSettingClick(uintptr_t, uintptr_t, uintptr_t);
    void OnNotesButtonClick(uintptr_t, uintptr_t, uintptr_t);
    void OnItemsButtonClick(uintptr_t, uintptr_t, uintptr_t);
    void OnAddFriendClick(uintptr_t, uintptr_t, uintptr_t);
    void OnUserTabClick(uintptr_t, uintptr_t tab, uintptr_t);
    void OnUserListRightClick(uintptr_t list, uintptr_t row);
    void OnWinPress(uintptr_t control, uintptr_t);
    void OnWeb1Click(uintptr_t, uintptr_t, uintptr_t);
    void OnPrizeNoticeAnswer(uintptr_t result);
    // The time left until the match (server clock) on the two labels, with the last
    // seconds' sounds.
    void UpdateMatchClock();

    // What tests read.
    uint16_t ServerType() const { return m_serverType; }
    uint32_t MatchEnd() const { return m_matchEnd; }
    bool ClockRunning() const { return m_clockRunning; }
    // The second whose sound comes next (9 down to 0; -1 once all played).
    int32_t CountdownSound() const { return m_countdownSound; }
    // The dialogs in the escape order (0 profile ... 5 bag), then 6 the exploration result.
    CDialogBase* OpenDialog(int index) const;
    const CLobbyDeparture& Departure() const { return m_departure; }
    CLobbyChatPanel& Chat() { return m_chat; }
    const CLobbyUserLists& Users() const { return m_users; }
    CLobbyPets& Pets() { return m_pets; }
    const RoomEntry& Room(int number) const { return m_rooms[static_cast<std::size_t>(number)]; }

private:
    void OnMatchTimeAck(CMsg& msg);      // 2501
    void OnBonusAck(CMsg& msg);          // 2510
    void OnStagePrizeListAck(CMsg& msg); // 4059
    void OnSeatAck(CMsg& msg);           // 2005, 3003
    void OnMailListAck(CMsg& msg);       // 6001
    void OnItemListAck(CMsg& msg);       // 7001
    void OnPrizeAck(CMsg& msg, int32_t* into); // 2074, 2076
    void OnNormalTimeAck(CMsg& msg);     // 2030
    void OnPetRiskAck(CMsg& msg);        // 11013
    bool AnyDialogOpen() const;
    void StepDialogs();
    void DeleteDialogs();
    const char* Folder() const;

    uint16_t m_serverType;
    CWordFilter m_filter;
    CLobbyChatPanel m_chat;
    CLobbyOwnPanel m_own;
    CLobbyDeparture m_departure;
    CLobbyMailPoll m_mailPoll;
    CLobbyUserLists m_users{true};
    CLobbyPets m_pets{false};
    std::vector<RoomEntry> m_rooms;
    CLobbyRoomTable m_roomTable{m_rooms, m_filter};

    std::unique_ptr<CPlayerInformationDlg> m_profileDlg;
    std::unique_ptr<COptionDlg> m_optionDlg;
    std::unique_ptr<CMailDlg> m_mailDlg;
    std::unique_ptr<CFriendNoticeDlg> m_friendNoticeDlg;
    std::unique_ptr<CAddFriendDlg> m_addFriendDlg;
    std::unique_ptr<CItemDlg> m_itemDlg;
    std::unique_ptr<CRiskResultDlg> m_riskResultDlg;

    uint32_t m_matchEnd = 0;
    bool m_clockRunning = false;
    int32_t m_countdownSound = 9;
    uint32_t m_npcNoticeTime = 0;
    bool m_itemListRequest = true;
    bool m_effectsStarted = false;
    bool m_optionsPrompt = false;
    int32_t m_levelPrize = -1;
    int32_t m_onlineMinutes = -1;
    bool m_unreadMail = false;
    Ctl2D::CCtlBase* m_return = nullptr;
    Ctl2D::CCtlBase* m_bonus = nullptr;
    Ctl2D::CCtlBase* m_minutes = nullptr;
    Ctl2D::CCtlBase* m_seconds = nullptr;
};
