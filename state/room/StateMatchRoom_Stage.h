// The room of stage servers (state 8): the match room with a computer opponent in place 0
// wearing a costume. The countdown asks for two tips, the server's start push carries the
// stage targets and prizes and leads to the stage playing state (12), and the scene shown
// at entry stays.
#pragma once

#include <cstdint>

#include "state/room/StateMatchRoom.h"

class CStateMatchRoom_Stage : public CStateMatchRoom {
public:
    CStateMatchRoom_Stage();

    void OnNetMessage(CMsg& msg) override;

    // The match room's twins that differ here.
    void OnStartButtonClick() override;
    void UpdateCountdown() override;
    void OnMatchStart(CMsg& msg) override;
    void RefreshControls() override;
    void RefreshPlaceNames() override;
    void RefreshStickers() override;
    const CMotion* SpectatorIdleMotion(const CPlayerInfo& rec, int place,
                                       bool entering) const override;
    uint32_t SpectatorIdleLoop(const CPlayerInfo& rec) const override;

    static SentLines& StageHistory();
    static std::vector<std::string>& StageFriendNames();
    SentLines& History() override { return StageHistory(); }
    std::vector<std::string>& FriendNames() override { return StageFriendNames(); }

    uint8_t tipPhase = 0;   // 1 after the first tip request, 2 after the second
    uint32_t entryTime = 0; // server clock at the end of entry; 0 before

protected:
    void ShowMatchModeMarks() override {}
    void BeforeCharactersBuilt() override;
    void SendEntryRequests() override;
    void StepPlayerChar(int place, CRoomChar& ch) override;
    bool OpensProfileOf(int place) const override;
    bool EmptiesPairs16And17() const override { return false; }
    const CMotion* PlaceIdleMotion(int place, const CPlayerInfo& rec) const override;
};
