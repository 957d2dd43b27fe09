// One player's figure on the stage while a song plays: it owns the player's avatar (or,
// in pet rooms, the pet avatar), holds the counters the playing state keeps per player,
// plays dance routines step by step in time with the song, walks inside the scene's
// bounds, shows its floor ring, combo, finish, star and smoke effects and two hand trails,
// and reports where its head is on the screen. It never sends or receives messages.
//
// Room mode and sub-mode are read from the room model on every call; in room mode 6 (pet
// rooms) the acting figure (the actor) is the pet avatar, otherwise the avatar.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3dx/D3dxMath.h"
#include "system/Eft3DMgr.h"
#include "system/Roster.h"

class CAvatar;
class CMotion;
class CPasFile;
class CRibbonTrail;
struct PasGroup;
namespace Ctl2D {
class CCtlBase;
}

class CDancer {
public:
    static constexpr int kSceneBoundsCount = 27;
    static constexpr float kDefaultBlendRate = 0.002f;
    static constexpr int kPetRoomMode = 6;
    static constexpr uint16_t kNoMilestone = 0xFFFF;
    static constexpr int32_t kDeadHp = -150;

    CDancer(uint8_t male, CAvatar* avatar);
    CDancer(uint8_t male, CAvatar* avatar, CAvatar* companion);
    // A pet-room dancer without a player avatar; isMale starts at 0 (the creator may set it).
    explicit CDancer(CAvatar* petAvatar);
    ~CDancer();
    CDancer(const CDancer&) = delete;
    CDancer& operator=(const CDancer&) = delete;

    // Counters of the judge callbacks.
    void AddHp(int32_t n);
    void AddGauge(int32_t n);
    uint8_t GetGaugeLevel() const;
    void AddEnergy(int32_t n);
    void UpdateMaxCombo();
    // Adds n misses; the milestone code 0-3 when the total has just reached 10, 20, 50 or
    // 100, else kNoMilestone (always for a dead dancer, whose misses still count).
    uint16_t AddMisses(uint32_t n);
    // Perfect and cool (or perfect alone) per hundred judged notes; ask after a judgement.
    float GetPerfectCoolRate() const;
    float GetPerfectRate() const;
    // The frame clock becomes the time of the last low-life warning.
    void MarkWarningTime();
    // The gauge threshold of level 0-2; 0 for another level.
    int32_t GetLevelValue(int level) const;

    // Routines: three sets from "Datas\Dance.bin" drawn with rand().
    void LoadRoutines();
    // One set of a level (0 to 2) by index; the other two stay empty. Null for another level.
    CPasFile* LoadRoutine(uint8_t level, uint8_t index);
    CPasFile* GetRoutineSet(int level) const;
    void SetRoutine(PasGroup* group, float budget);
    void NextStep();
    void SeekRoutine(float time);
    void Dance(int type);
    uint8_t IsDancing() const { return isDancing; }
    void ClearDancing() { isDancing = 0; }

    void PlayMotion(const CMotion* clip);
    void PlayIdle();
    void PlayIdleNow();
    void StopDance();
    // The animation player's own pace again, which each routine step sets to its song's.
    void ResetMotionSpeed();
    void PlayGesture(uint8_t index);
    void PlaySpecialMotionA(uint8_t index);
    void PlaySpecialMotionB(uint8_t index);
    void PlayMotionOf(uint8_t category, uint8_t index, uint32_t pet);

    void Walk(int32_t direction);
    void CheckWalkTarget(const D3DXVECTOR3& target);
    void UpdateWalk();
    void SetFacing(int32_t direction);
    void SetFacingDegrees(float degrees) { m_facing = degrees; }
    void ResetOffset();
    // Holds x and z inside the bounds of the room's scene (rows 0 to 26; other scene
    // numbers hold nothing).
    void ClampToStage(D3DXVECTOR3* position) const;

    void StartRingEffect();
    void StopRingEffect();
    void StartStarEffect();
    void StopStarEffect();
    void StartSmokeEffect();
    void StopSmokeEffect();
    void ShowComboEffect(int32_t level);
    void ShowFinishedEffect();
    void UpdateEffects();

    void BindHandTrails(uint32_t texture);
    void UpdateHandTrails();
    void FindRootBones();

    // The anchors keep their last value while the point is behind the camera.
    void GetHeadScreenPos(float* x, float* y);
    void GetPartnerScreenPos(float* x, float* y);
    void Update();

    CAvatar* GetAvatar() const { return m_avatar; }
    CAvatar* GetPetAvatar() const { return m_petAvatar; }
    CAvatar* GetCompanion() const { return m_companion; }
    void SetPetAvatar(CAvatar* pet);
    // Another figure for the player (a costume): the old one is deleted (its caller unlinks
    // it first) and the root and hand bones are found on the new one.
    void SetAvatar(CAvatar* avatar);
    // The figure that acts now (by room mode).
    CAvatar* GetActor() const;
    PasGroup* GetRoutine() const { return m_routine; }
    uint32_t GetStepIndex() const { return m_stepIndex; }
    float GetStepBudget() const { return stepBudget; }
    int32_t GetLastRoutineIndex() const { return m_lastRoutineIndex; }
    const D3DXVECTOR3& GetOffset() const { return m_offset; }
    const D3DXVECTOR3& GetRestOffset() const { return m_restOffset; }
    float GetFacing() const { return m_facing; }
    float GetScreenDepth() const { return m_screenDepth; }
    float GetAnchorX() const { return m_anchorX; }
    float GetAnchorY() const { return m_anchorY; }
    int32_t GetComboLevel() const { return m_comboLevel; }
    bool IsRingRunning() const { return m_ringRunning != 0; }
    bool IsStarRunning() const { return m_starRunning != 0; }
    bool IsSmokeRunning() const { return m_smokeRunning != 0; }
    bool IsComboRunning() const { return m_comboRunning != 0; }
    const CEft3DHandle& GetRingHandle() const { return m_ring; }
    const CEft3DHandle& GetComboHandle() const { return m_combo; }
    // The left (0) and right (1) hand trail; null until bound.
    CRibbonTrail* GetTrail(int side) const;

    // Counters and values the playing states keep.
    int32_t hp = 0;
    int32_t maxHp = 0;
    int32_t gauge = 0;
    int32_t gaugeLevel1 = 0;
    int32_t gaugeLevel2 = 0;
    int32_t gaugeMax = 0;
    int32_t energy = 0;
    int32_t maxEnergy = 0;
    int32_t stateValues[3] = {}; // the playing states set the second one to 5
    uint32_t perfectCount = 0;
    uint32_t coolCount = 0;
    uint32_t badCount = 0;
    uint32_t missCount = 0;
    uint32_t combo = 0;
    uint32_t maxCombo = 0;
    int32_t missTotal = 0;
    int32_t score = 0;
    uint8_t finishedFlag = 0;
    float stepBudget = 0;
    int32_t queuedSteps = 0;
    D3DXVECTOR3 stagePosition{0, 0, 0};
    int32_t finishState = 0; // nonzero: hp no longer changes
    int32_t resting = 0;
    uint8_t groupByte = 0;
    int32_t walking = 0;
    int32_t walkDirection = 2;
    float walkSpeed = 3.0f;
    uint32_t lastWalkTime = 0;
    D3DXVECTOR3 stopPosition{0, 0, 0};
    uint8_t stopMarked = 0;
    uint8_t gesturePlaying = 0;
    uint32_t lastWarningTime = 0;
    uint8_t walkByte = 0;    // cleared by CheckWalkTarget
    uint8_t gestureByte = 0; // cleared by every gesture
    uint8_t isDancing = 0;
    uint8_t idleSuppressed = 0;
    uint8_t isMale = 0;
    uint8_t ringLevel = 0; // the player's team; 0 to 3 start a ring
    uint8_t isListed = 0;
    uint32_t petKind = 0; // the carried pet's kind id
    uint8_t countingFlag = 0;
    uint8_t poseIndex = 255; // 255: none; above 9 reads as none
    // MoveUp: the dancer follows the step clock while its player's last measure was good
    // enough (the own measure grade, the others' reported grade).
    uint32_t dancesThisStep = 1;
    int32_t syncMark = 0; // 0 behind, 1 ahead and queued, 2 in step
    char name[17] = {};
    Ctl2D::CCtlBase* nameTag = nullptr;
    uint8_t idleFlag = 0;
    int32_t idleStamp = -1;
    uint32_t trailStamp = 0;
    // Hand trails are drawn while this is 0 (the playing states' switch).
    uint32_t noTrail = 0;

    // The name, at most 16 bytes, cut on a character boundary.
    void SetName(const char* text);

    // Every dancer alive.
    static CRoster<CDancer>& Roster();

private:
    void Init(uint8_t male);
    bool IsPetRoom() const;
    uint8_t RoomSubMode() const;
    uint32_t RoomScene() const;
    // Plays a step between two frames; the rest of NextStep and SeekRoutine.
    void StartStep(const struct PasStep& step, const CMotion* clip, float from, float to,
                   bool crossFade);
    const CMotion* StepClip(const struct PasStep& step) const;
    void BlendToRest(const CMotion* clip);
    void FindTrailBones();
    void PlayRandomIdle(bool loop);
    D3DXVECTOR3 BoneGround(const D3DXMATRIX* bone, float height) const;
    void ReleaseRoutines();
    void EndPose(int type);

    CAvatar* m_avatar = nullptr;
    CAvatar* m_petAvatar = nullptr;
    CAvatar* m_companion = nullptr;
    float m_facing = 0;
    PasGroup* m_routine = nullptr;
    uint32_t m_stepIndex = 0;
    D3DXVECTOR3 m_offset{0, 0, 0};
    D3DXVECTOR3 m_restOffset{0, 0, 0};
    float m_blendFactor = 0;
    float m_blendRate = kDefaultBlendRate;
    D3DXVECTOR3 m_blendSource{0, 0, 0};
    D3DXVECTOR3 m_blendTarget{0, 0, 0};
    std::unique_ptr<CRibbonTrail> m_trails[2];
    const D3DXMATRIX* m_trailBones[6] = {};
    CEft3DHandle m_ring;
    CEft3DHandle m_combo;
    CEft3DHandle m_finished;
    CEft3DHandle m_star;
    CEft3DHandle m_smoke;
    const D3DXMATRIX* m_bip01 = nullptr;
    const D3DXMATRIX* m_pelvis = nullptr;
    const D3DXMATRIX* m_companionBip01 = nullptr;
    int32_t m_comboRunning = 0;
    uint8_t m_finishedRunning = 0;
    int32_t m_comboLevel = 0;
    int32_t m_ringRunning = 0;
    uint8_t m_starRunning = 0;
    uint8_t m_smokeRunning = 0;
    std::unique_ptr<CPasFile> m_sets[3];
    int32_t m_lastRoutineIndex = 0;
    float m_screenDepth = 0;
    float m_anchorX = 0;
    float m_anchorY = 0;
};
