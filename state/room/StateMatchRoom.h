// The room of match servers (state 7): the room state with the server in charge. The
// server seats the players, counts down (2501) and starts every game for the whole room
// (4041, to the match playing state 11); nobody starts, readies, leaves or picks a song
// from this screen, and the song stays hidden behind a fixed text.
#pragma once

#include <cstdint>

#include "state/room/StateRoom.h"

namespace Ctl2D {
class CCtlNumLabel;
} // namespace Ctl2D

class CStateMatchRoom : public CStateRoom {
public:
    CStateMatchRoom();

    void PreLoad() override;
    void Leave() override;
    void OnEscape() override;
    void OnNetMessage(CMsg& msg) override;

    // Countdown and the start of a game.
    void OnMatchClockAck(CMsg& msg);
    virtual void UpdateCountdown();
    virtual void OnMatchStart(CMsg& msg);

    // The room state's twins that differ here.
    void RefreshControls() override;
    void BuildRoomCharacters() override;
    void PlayIdleMotions() override;
    void OnPlaceMoved(CMsg& msg) override;
    void OnRoomRefreshAck(CMsg& msg) override;
    void SeatSpectator(int place, bool outfitTest) override;
    const CMotion* SpectatorIdleMotion(const CPlayerInfo& rec, int place,
                                       bool entering) const override;
    void PlaceOwnSpectator(int place) override;
    void StyleNameTag(int place, uint8_t team) override;
    void ClampSpectatorPosition(D3DXVECTOR3& position) const override;
    void OnEffectArrowClick(uintptr_t code, uintptr_t sender, uintptr_t value) override;
    void ShowHitEffect(int32_t index) override;
    void RefreshSongPanel() override;
    void OnLeaveRoomClick() override;
    void OnLeaveRoomAck(CMsg& msg) override;
    void OnKickedToLobby() override;
    void OnViewButton(uintptr_t code, uintptr_t sender, uintptr_t value) override;
    void OnStartGameAck(CMsg& msg) override;
    void OnStartButtonClick() override;
    // The room state's bag list with the own record's twenty (bag position, item) pairs
    // refilled, and no notes buttons or new-mail question.
    void OnItemBagAck() override;
    void StepDialogs() override;
    void RefreshAfterDialog() override;

    static SentLines& MatchHistory();
    static std::vector<std::string>& MatchFriendNames();
    SentLines& History() override { return MatchHistory(); }
    std::vector<std::string>& FriendNames() override { return MatchFriendNames(); }

    // Spectator places 6-15 stand here.
    static const D3DXVECTOR3 kSpectatorSpots[kPlaces - kPlayerPlaces];

    uint32_t countdownEnd = 0;
    uint8_t countdownActive = 0;
    int32_t tickCounter = 9;
    Ctl2D::CCtlNumLabel* timeMinuteLabel = nullptr;
    Ctl2D::CCtlNumLabel* timeSecondLabel = nullptr;

protected:
    bool EnterChecks() override;
    void BindControls() override;
    void InitPanelLabels() override;
    void InitSongAndScene() override;
    void InitTips() override;
    void InitPlaceButtons() override;
    void StartRoomSound() override;
    void SendEntryRequests() override;
    void StepMusic() override {}
    void StepViewButtons() override;
    void StepAfterCharacters() override;
    void StepIdle() override;
    bool HasCoupleEffect() const override { return false; }
    bool PetsHearChat() const override { return false; }
    bool TellsRefusedKick() const override { return false; }
    // Only an avatar in its own clothes is dressed again; no couple effect, no stickers.
    void ShowNewLooks(int place, const CPlayerInfo* rec) override;
    // Whether the item list leaves pairs 16 and 17 empty (the stage room fills them).
    virtual bool EmptiesPairs16And17() const { return true; }
    // The match mode's mark among "matchmode0"-"matchmode3".
    virtual void ShowMatchModeMarks();
    // The idle motion of an occupied player place whose avatar plays none.
    virtual const CMotion* PlaceIdleMotion(int place, const CPlayerInfo& rec) const;
    // The labels and ticks of a countdown with remaining whole seconds left.
    void ShowCountdown(uint32_t remaining);
    // A start push read clean: the game starts (result 0) towards nextState; the lean view
    // is set whatever the result.
    void ApplyMatchStart(int32_t result, int32_t nextState);
    // A game starts: the fade towards nextState under the "游戏开始……" box, the music off.
    void StartGameLeave(int32_t nextState);

private:
    void ShowPetMarks();
};
