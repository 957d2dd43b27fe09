// The controls of the play layout that the playing state drives, found by name once the
// layout is built; any of them may be missing (then it is skipped).
#pragma once

#include <cstdint>

#include "note/SongRecord.h"
#include "state/ScreenUi.h"
#include "state/play/PlayControls.h"
#include "state/play/StateGameplay.h"

namespace Ctl2D {
class CCtlAvtShow;
class CCtlBase;
class CCtlLabel;
class CCtlNumLabel;
class CCtlProgressBar;
class CCtlStatic;
} // namespace Ctl2D

using PlayUi = screenui::Controls<driven::kPlay>;

// A control of the play screen as its table lists it (numbered ones with n).
template <class T> T* PlayControl(PlayUi::Name<T> name) {
    return PlayUi::Find<T>(name);
}
template <class T> T* PlayControl(PlayUi::Numbered<T> name, int n) {
    return PlayUi::Find<T>({name, n});
}

// What the play screen's set-up depends on.
struct PlayScreenModes {
    uint32_t gameMode = 0;
    uint8_t subMode = 0;
    uint8_t showTime = 0;
    bool lanesCentred = false; // the client's note-lane option
    uint32_t roomMode = 0;     // the room model's mode (tilt moves the chat for mode 1)
};

struct CStateGameplay::Controls {
    // Looks every control up; the panel of the other game mode is hidden.
    void Find(uint32_t gameMode, uint8_t subMode, uint8_t showTime);
    // The start state of the mode panels: life bars, team, ShowTime, tilt, item battle,
    // pet dance, level test and drum; then the moves by sub-mode and mode.
    void SetUpModes(const PlayScreenModes& m);
    void MoveForModes(const PlayScreenModes& m);
    // The pet preview's place by the modes.
    void PlacePetShow(const PlayScreenModes& m);
    // The song panel's texts from the song record.
    // lengthFirst: the team and couple rooms show the length before the "-- : --".
    void SetSongPanel(const SongRecord& record, uint8_t difficulty, bool lengthFirst);
    bool HasTags() const;
    // Moves the name tag of a display index over a head at (x, y).
    void PlaceTag(int index, float x, float y);
    // Forgets every control (their screen is gone).
    void Forget() { *this = Controls{}; }

    Ctl2D::CCtlBase* audiLabel = nullptr;
    Ctl2D::CCtlNumLabel* myScore = nullptr;
    Ctl2D::CCtlProgressBar* myHp = nullptr;
    Ctl2D::CCtlProgressBar* hpEffect = nullptr;
    Ctl2D::CCtlBase* myFullHp = nullptr;
    Ctl2D::CCtlBase* myHpBack = nullptr;
    Ctl2D::CCtlLabel* musicName = nullptr;
    Ctl2D::CCtlLabel* musicLevel = nullptr;
    Ctl2D::CCtlLabel* musicTime = nullptr;
    Ctl2D::CCtlLabel* songName = nullptr;
    Ctl2D::CCtlLabel* songLevel = nullptr;
    Ctl2D::CCtlLabel* songBpm = nullptr;
    Ctl2D::CCtlBase* win2 = nullptr;
    Ctl2D::CCtlBase* pkGame = nullptr;
    Ctl2D::CCtlBase* normalGame = nullptr;
    Ctl2D::CCtlLabel* nick[6] = {};
    Ctl2D::CCtlLabel* score[6] = {};
    Ctl2D::CCtlProgressBar* hpBar[6] = {};
    Ctl2D::CCtlNumLabel* myCurRank = nullptr;
    Ctl2D::CCtlNumLabel* playerCount = nullptr;
    Ctl2D::CCtlLabel* lookers[10] = {};
    Ctl2D::CCtlBase* lookerTitle = nullptr;
    Ctl2D::CCtlNumLabel* energyScore = nullptr;
    Ctl2D::CCtlNumLabel* energyBonus = nullptr;
    Ctl2D::CCtlAvtShow* petShow = nullptr;
    Ctl2D::CCtlStatic* energyLean = nullptr;
    Ctl2D::CCtlStatic* items[6] = {};
    Ctl2D::CCtlLabel* tags[6] = {};
    Ctl2D::CCtlBase* arrows[6] = {};
    Ctl2D::CCtlBase* anchors[16] = {};
};
