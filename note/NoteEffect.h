// The effect layer of a note board: picture animations that pop up over the lanes (hit
// sparks, held-note glows, grades, the combo counter, ready and go, banners, fog, stage
// events), fed by the lists of a ".dge" file. The ready and go signs also pace the start
// of play: the engine's clock waits for m_state 4.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "2DControl/Delegate.h"

namespace Ctl2D {
class CUIPiece;
}

// One running picture animation.
struct NoteEffectSlot {
    float x = 0.0f; // centre on the 800 x 600 screen
    float y = 0.0f;
    int32_t list = 0;
    int32_t frame = 0;
    int32_t frameCount = 0;
    int32_t active = 0;
    uint32_t period = 0; // ms per frame
    uint32_t stamp = 0;  // frame-clock time of the last step
    int8_t part = 0;     // the equal part of the list shown (the lane)
    int32_t partFrames = 0;
    int32_t loop = 0; // 1 starts again after the last frame
};

class CNoteEffect {
public:
    static constexpr int kSlotCount = 255;
    static constexpr int kListCount = 25;
    static constexpr int kFileListCount = 22; // lists 0-21 come from the file

    // Slot map.
    static constexpr int kHitSlots = 100; // 0-99
    static constexpr int kHeldSlot = 101; // + lane 0-6
    static constexpr int kHeldEndSlot = 109;
    static constexpr int kComboSlot = 110;
    static constexpr int kGradeSlot = 111;
    static constexpr int kReadySlot = 115;
    static constexpr int kGoSlot = 116;
    static constexpr int kBannerSlot = 117;
    static constexpr int kRoundBannerSlot = 118;
    static constexpr int kBurstSlot = 119;      // + n 0-7
    static constexpr int kLaneMarkSlot = 127;   // + n 0-7
    static constexpr int kFogSlot = 135;        // + cloud 0-4
    static constexpr int kStageEventSlot = 141; // + kind 0-3

    // Lists.
    static constexpr int kListHit = 2;
    static constexpr int kListLaneMark = 3;
    static constexpr int kListFog = 4;
    static constexpr int kListPerfect = 5; // the grade popups, 5-8
    static constexpr int kListCool = 6;
    static constexpr int kListBad = 7;
    static constexpr int kListMiss = 8;
    static constexpr int kListBurst = 9;
    static constexpr int kListComboLabel = 10;
    static constexpr int kListHeldEnd = 12;
    static constexpr int kListReady = 13;
    static constexpr int kListGo = 14;
    static constexpr int kListBanner = 15;
    static constexpr int kListRoundBanner = 16;
    static constexpr int kListStageEvent = 17;
    static constexpr int kListMoveUpCool = 21;
    static constexpr int kListSavedHit = 22; // drum big hit, or the ShowTime room's own hit
    static constexpr int kListShowTimeHit = 23;
    static constexpr int kListDrumHit = 24;

    // m_state: the start sequence and the banners.
    enum State : int32_t {
        STATE_IDLE = 0,
        STATE_READY = 1,
        STATE_READY_DONE = 2,
        STATE_GO = 3,
        STATE_GO_DONE = 4,
        STATE_BANNER = 5,
        STATE_ROUND_BANNER = 118,
    };

    // Takes the room's sub-mode and pad layout as they are now.
    CNoteEffect();
    // Releases the pictures of the lists.
    ~CNoteEffect();
    CNoteEffect(const CNoteEffect&) = delete;
    CNoteEffect& operator=(const CNoteEffect&) = delete;

    // Line i of the file (current archive) into list i; false when the file is missing.
    bool LoadEffectList(const char* dgeName);
    // Loads the ".an" into list index (and the ShowTime and drum extras for list 2). 1.
    int AddEffectList(const char* anName, int index);

    void StartHit(float x, float y, uint32_t period, int list, int8_t lane);
    void StartHeld(float x, float y, uint32_t period, int list, int8_t lane);
    void EndHeld(int8_t lane);
    void ShowCombo(uint32_t period, int value);
    void ShowGrade(int list, uint32_t period);
    void StartReady(float x, float y, uint32_t period);
    void StartGo(float x, float y, uint32_t period);
    void StartBanner(int frame, uint32_t period);
    void StartRoundBanner(int frame, uint32_t period);
    void StartBurst(float x, float y, uint32_t period, int8_t n);
    void StartLaneMark(float x, float y, uint32_t period, int8_t n);
    void StartFog(float x, float y, uint32_t period, int k);
    void StartStageEvent(int kind, uint32_t period);

    void ClearSlot(int slot);
    void ClearFog();
    void ClearStageEvents();
    void ClearCombo();
    // Every slot off and m_state back to idle: a new song.
    void ClearAll();

    // Once a frame: steps every running animation.
    void Update();
    // Draws the running slots; itemEffect 3 shakes and 12 pulses them while itemStart is
    // set.
    void Render(uint8_t itemEffect, uint32_t itemStart);
    // The tilted view of the falling board, and back to the flat screen.
    void SetBoardCamera();
    void SetBoardViewport();
    void SetScreenViewport();
    void SetScreenOrtho();

    // The hit list (2) becomes a copy of another list: drum hits, the ShowTime hit.
    void UseHitList(int from);

    // The frame clock (ms) and its period test, 0 and always-due without a clock.
    static uint32_t Now();
    static bool TimeUp(uint32_t* stamp, uint32_t period);

    int32_t GetState() const { return m_state; }
    const NoteEffectSlot& Slot(int index) const { return m_slots[index]; }
    const std::vector<uint32_t>& List(int index) const { return m_lists[index]; }
    int32_t GetLoops(int slot) const { return m_loops[slot]; }

    int32_t m_state = STATE_IDLE;
    int32_t m_bannerStep = 0;
    uint8_t m_showReady = 1;
    uint32_t m_eventStart = 0;
    // Stage event kind 0-3, three seconds after it started.
    CDelegateList m_onEventDone;
    // (lane, 0) for a hit spark, (lane, 1) for a held-note glow.
    CDelegateList m_onHitStarted;
    // (lane) when a held-note glow ends.
    CDelegateList m_onHeldEnded;
    NoteEffectSlot m_slots[kSlotCount];
    int32_t m_comboValue = 0;
    float m_fogBaseX[5] = {};
    float m_fogBaseY[5] = {};
    float m_fogScale[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<uint32_t> m_lists[kListCount];
    uint8_t m_centred = 0;
    uint8_t m_comboLooped = 0;
    int32_t m_loops[kSlotCount] = {};
    uint8_t m_hideLaneEffects = 0;
    std::unique_ptr<Ctl2D::CUIPiece> m_node;

private:
    // Starts a slot at frame 0 with the given list and geometry.
    NoteEffectSlot& Begin(int slot, float x, float y, uint32_t period, int list, int frameCount,
                          int loop);
    int ListFrames(int list) const { return static_cast<int>(m_lists[list].size()); }
    void LoadAnim(const char* anName, int index);
    void StepSlot(int index);
    // A picture centred on (x, y), scaled by scale about (px, py).
    void DrawCentred(uint32_t picture, float x, float y, uint32_t colour, float scale, float px,
                     float py, uint8_t itemEffect, uint32_t itemStart);
    void DrawBanner();
    void DrawCombo(uint8_t itemEffect, uint32_t itemStart);

    uint8_t m_subMode = 0;
    uint8_t m_showTimeRoom = 0;
    // One entry per picture reference the lists took (lists may share handles).
    std::vector<uint32_t> m_heldPictures;
};
