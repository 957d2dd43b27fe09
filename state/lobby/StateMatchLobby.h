// The match lobby (state 4) of a match server (type 5) or a stage-match server (type 6): a
// waiting hall with the time left until the match, its bonus, the mode picture, the own
// panel, the user lists and the chat; it leaves for the match or stage room once the
// server seats the player. Made of the channel lobby's parts, with its own differences.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/StateBase.h"
#include "state/lobby/LobbyCommonParts.h"

class CDialogBase;
namespace Ctl2D {
class CCtlBase;
class CCtlNumLabel;
} // namespace Ctl2D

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
    void OnWinPress(uintptr_t, uintptr_t control, uintptr_t);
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
    const CLobbyDeparture& Departure() const { return m_parts.departure; }
    CLobbyChatPanel& Chat() { return m_parts.chat; }
    CLobbyDialogs& Dialogs() { return m_parts.dialogs; }
    const CLobbyUserLists& Users() const { return m_parts.users; }
    CLobbyPets& Pets() { return m_parts.pets; }
    const RoomEntry& Room(int number) const {
        return m_parts.rooms[static_cast<std::size_t>(number)];
    }

private:
    void OnMatchTimeAck(CMsg& msg);      // 2501
    void OnBonusAck(CMsg& msg);          // 2510
    void OnStagePrizeListAck(CMsg& msg); // 4059
    void OnSeatAck(CMsg& msg);           // 2005, 3003
    void OnItemListAck(CMsg& msg);       // 7001
    void OnPetRiskAck(CMsg& msg);        // 11013
    void StepDialogs();
    const char* Folder() const;

    uint16_t m_serverType;
    CLobbyCommonParts m_parts;

    uint32_t m_matchEnd = 0;
    bool m_clockRunning = false;
    int32_t m_countdownSound = 9;
    uint32_t m_npcNoticeTime = 0;
    bool m_effectsStarted = false;
    Ctl2D::CCtlBase* m_return = nullptr;
    Ctl2D::CCtlNumLabel* m_bonus = nullptr;
    Ctl2D::CCtlNumLabel* m_minutes = nullptr;
    Ctl2D::CCtlNumLabel* m_seconds = nullptr;
};
