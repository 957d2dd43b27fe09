/*
 * Runs one dancer in a room: its figures, its counters, the steps of its routine, its walk across
 * the stage, and the effects and hand trails that follow its bones. GetActor picks the figure that
 * dances, the pet in a pet room and the player's avatar elsewhere, and most of the movement code
 * goes through it. A routine is loaded, given to SetRoutine with a time budget, and then advanced
 * by repeated calls to Dance, which starts the next step once the current clip has ended. Each
 * step also sets up an offset blend, and Update adds the blended offset to stagePosition when it
 * places the figures. Effects and trails read cached bone matrix pointers, so the bones must be
 * looked up before they can follow anything.
 */
#include "character/Dancer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "2DControl/Control.h"
#include "character/Avatar.h"
#include "character/ScreenAnchor.h"
#include "character/WalkStep.h"
#include "data/RoomMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/text/Gbk.h"
#include "system/AnimPlayer.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/Motion.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/RibbonTrail.h"
#include "system/Skeleton.h"

namespace {

// Floor limits of one scene along x and z; height is not limited.
struct StageBounds {
    int minX, minZ, maxX, maxZ;
};
// Indexed by the room's sceneId, so the order of the rows matters. Scene 0, for example, keeps x
// within -130 to 130 and z within -6 to 220.
constexpr StageBounds kStageBounds[CDancer::kSceneBoundsCount] = {
    {-130, -6, 130, 220},  {-160, 5, 160, 310},   {-122, 18, 125, 144},  {-105, 0, 168, 120},
    {-168, -2, 168, 255},  {-130, -5, 125, 240},  {-150, 15, 150, 130},  {-160, 18, 185, 144},
    {-160, 10, 160, 90},   {-130, 10, 130, 120},  {-122, 10, 103, 100},  {-150, 12, 160, 148},
    {-150, 12, 160, 148},  {-489, 0, 440, 484},   {-489, 0, 440, 484},   {-126, 64, 126, 148},
    {-251, 0, 184, 264},   {-200, 200, 160, 270}, {-132, 177, 135, 223}, {-114, 194, 112, 314},
    {-100, 100, 70, 174},  {-131, 188, 191, 260}, {-113, 110, 62, 178},  {-127, 113, 110, 174},
    {-150, 170, 110, 225}, {-184, 81, 116, 197},  {-184, 81, 116, 197},
};

// Motion category for each pose 0 to 9. Index it only with a value from PoseOf that is not 255.
constexpr uint32_t kEndPoseCategory[10] = {2, 17, 17, 2, 17, 3, 17, 17, 3, 17};
// Indexed by ringLevel, 0 to 3.
constexpr int kRingTemplates[4] = {0, 10, 11, 12};
constexpr int kComboTemplate = 19;
// Runs parallel to the five combo templates: level 3 plays template 19 + 3 = 22 at scale 30.
constexpr float kComboScales[5] = {30, 20, 30, 30, 35};
constexpr int kFinishedTemplate = 27;
constexpr int kStarTemplate = 68;
constexpr int kSmokeTemplate = 85;
constexpr uint32_t kIdleCategory = 0;
constexpr uint32_t kGestureCategory = 1;
constexpr uint32_t kWalkCategory = 6;
// The kind EndPose asks for when a pet has no pose, whatever petKind holds.
constexpr uint32_t kPetShowKind = 1000001;
constexpr uint32_t kTrailPeriodMs = 30;

CMotionLibrary* Library() {
    return g_pMotionLibrary;
}

// Blend speed for an offset that moves along with clip. A missing clip gets the default rate, so
// the blend still runs out.
float RateOf(const CMotion* clip) {
    return clip != nullptr ? clip->GetCrossFadeRate() : CMotion::kCrossFadeRate;
}

// The pose index the tables know: 0 to 9 or 255 (a larger server value reads as none).
uint8_t PoseOf(uint8_t pose) {
    return pose <= 9 ? pose : 255;
}

// A step's timing, or false when it cannot be played (no time to take, or frames that run
// backwards): such a step is passed over.
bool StepTiming(const PasStep& step, float* duration, float* rate) {
    // Rate is frames per unit of step time: frames 0 to 60 over a length of 2 give 30. A step with
    // equal first and last frame passes with rate 0 and holds that frame for its duration.
    const float d = step.Length();
    if (!std::isfinite(d) || !(d > 0.0f) || step.b < step.a) {
        return false;
    }
    *duration = d;
    *rate = static_cast<float>(step.b - step.a) / d;
    return true;
}

} // namespace

// The dancer takes ownership of every figure passed to a constructor; the destructor deletes them.
CDancer::CDancer(uint8_t male, CAvatar* avatar) : m_avatar(avatar) {
    Init(male);
}

CDancer::CDancer(uint8_t male, CAvatar* avatar, CAvatar* companion)
    : m_avatar(avatar), m_companion(companion) {
    Init(male);
}

CDancer::CDancer(CAvatar* petAvatar) : m_petAvatar(petAvatar) {
    Init(0);
}

// Shared by the constructors. Joining the roster here is matched by the Leave in the destructor,
// so no constructor may skip it.
void CDancer::Init(uint8_t male) {
    isMale = male;
    trailStamp = FrameTime();
    Roster().Join(this);
}

CRoster<CDancer>& CDancer::Roster() {
    // Never destroyed: a dancer may outlive the statics at exit.
    static auto* roster = new CRoster<CDancer>;
    return *roster;
}

// Leaves the roster first, so that nobody walking it meets a dancer whose figures are already
// deleted.
CDancer::~CDancer() {
    Roster().Leave(this);
    StopRingEffect();
    delete m_avatar;
    delete m_petAvatar;
    delete m_companion;
    ReleaseRoutines();
}

// Takes ownership of pet. The test for the same pointer keeps the delete from freeing the figure
// that is being set.
void CDancer::SetPetAvatar(CAvatar* pet) {
    if (pet != m_petAvatar) {
        delete m_petAvatar;
        m_petAvatar = pet;
    }
}

// Takes ownership of avatar; null is allowed. The cached bone pointers lead into the old figure's
// skeleton, so both lookups have to follow the swap.
void CDancer::SetAvatar(CAvatar* avatar) {
    if (avatar == m_avatar) {
        return;
    }
    delete m_avatar;
    m_avatar = avatar;
    FindRootBones();
    FindTrailBones();
}

// Clears the whole buffer and copies at most one byte less than its size, so the name always ends
// in a zero. Because the clearing comes first, text must not point into name itself.
void CDancer::SetName(const char* text) {
    std::memset(name, 0, sizeof name);
    if (text == nullptr) {
        return;
    }
    const std::size_t n = plat::GbkPrefixLength(text, sizeof name - 1);
    std::memcpy(name, text, n);
}

// Without a room manager the room counts as a normal one, with sub mode 0 and scene 0.
bool CDancer::IsPetRoom() const {
    return g_pRoomMgr != nullptr && g_pRoomMgr->mode == kPetRoomMode;
}

uint8_t CDancer::RoomSubMode() const {
    return g_pRoomMgr != nullptr ? g_pRoomMgr->subMode : 0;
}

uint32_t CDancer::RoomScene() const {
    return g_pRoomMgr != nullptr ? g_pRoomMgr->sceneId : 0;
}

// May return null, for instance in a pet room when no pet is set; callers test for it.
CAvatar* CDancer::GetActor() const {
    return IsPetRoom() ? m_petAvatar : m_avatar;
}

// ---- counters

void CDancer::AddHp(int32_t n) {
    if (g_pRoomMgr != nullptr && g_pRoomMgr->mode == 5) {
        return;
    }
    // Added in 64 bits, so a large n cannot wrap before the clamps. Once the dancer has finished,
    // n counts as 0, but hp is still brought into the range -150 to maxHp.
    const int64_t sum = static_cast<int64_t>(hp) + (finishState != 0 ? 0 : n);
    int64_t v = std::min<int64_t>(sum, maxHp);
    v = std::max<int64_t>(v, -150);
    hp = static_cast<int32_t>(v);
}

// Outside sub mode 3, -1 and -2 are not amounts but codes for a light and a heavy loss that grows
// with the gauge. With gaugeLevel1 at 100 and the gauge at 100, -2 becomes -30 and leaves 70; at
// 101 the next band applies and it becomes -40. Other values are added as they are, and the result
// stays within 0 to gaugeMax.
void CDancer::AddGauge(int32_t n) {
    if (RoomSubMode() != 3 && (n == -2 || n == -1)) {
        const bool heavy = n == -2;
        if (gauge <= gaugeLevel1) {
            n = heavy ? -30 : -10;
        } else if (gauge <= gaugeLevel2) {
            n = heavy ? -40 : -15;
        } else if (gauge <= gaugeMax) {
            n = heavy ? -50 : -20;
        }
    }
    int64_t v = static_cast<int64_t>(gauge) + n;
    v = std::min<int64_t>(v, gaugeMax);
    v = std::max<int64_t>(v, 0);
    gauge = static_cast<int32_t>(v);
}

// A gauge exactly on a threshold already has that level here, while AddGauge still charges it the
// loss of the band below.
uint8_t CDancer::GetGaugeLevel() const {
    if (gauge == gaugeMax) {
        return 3;
    }
    if (gauge >= gaugeLevel2) {
        return 2;
    }
    return gauge >= gaugeLevel1 ? 1 : 0;
}

// Sums in 64 bits like the other counters, then keeps energy within 0 to maxEnergy.
void CDancer::AddEnergy(int32_t n) {
    int64_t v = static_cast<int64_t>(energy) + n;
    v = std::min<int64_t>(v, maxEnergy);
    v = std::max<int64_t>(v, 0);
    energy = static_cast<int32_t>(v);
}

void CDancer::UpdateMaxCombo() {
    if (combo > maxCombo) {
        maxCombo = combo;
    }
}

// Returns the index of the lowest mark this call crosses, or kNoMilestone. Going from 8 to 12
// misses crosses 10 and returns 0; a jump from 5 to 25 crosses both 10 and 20 and also returns 0.
// For a dancer at or below kDeadHp the misses are still counted, but no mark is reported.
uint16_t CDancer::AddMisses(uint32_t n) {
    const uint32_t before = missCount;
    missCount += n;
    if (hp <= kDeadHp) {
        return kNoMilestone;
    }
    static constexpr uint32_t kMarks[] = {10, 20, 50, 100};
    for (uint16_t code = 0; code < 4; ++code) {
        if (before < kMarks[code] && missCount >= kMarks[code]) {
            return code;
        }
    }
    return kNoMilestone;
}

// Percentage of all judged notes, bad and missed ones included: 60 perfect, 20 cool, 10 bad and 10
// missed give 80. The total is the divisor, so ask only once something has been judged.
float CDancer::GetPerfectCoolRate() const {
    const float judged = static_cast<float>(perfectCount) + static_cast<float>(coolCount) +
                         static_cast<float>(badCount) + static_cast<float>(missCount);
    return (static_cast<float>(perfectCount) + static_cast<float>(coolCount)) * 100.0f / judged;
}

float CDancer::GetPerfectRate() const {
    const float judged = static_cast<float>(perfectCount) + static_cast<float>(coolCount) +
                         static_cast<float>(badCount) + static_cast<float>(missCount);
    return static_cast<float>(perfectCount) * 100.0f / judged;
}

void CDancer::MarkWarningTime() {
    lastWarningTime = FrameTime();
}

// Upper thresholds of the gauge bands that AddGauge and GetGaugeLevel compare with; other levels
// give 0.
int32_t CDancer::GetLevelValue(int level) const {
    switch (level) {
    case 0:
        return gaugeLevel1;
    case 1:
        return gaugeLevel2;
    case 2:
        return gaugeMax;
    default:
        return 0;
    }
}

// ---- routines

void CDancer::ReleaseRoutines() {
    // m_routine may point into one of these sets, so it is cleared along with them and must be set
    // again after any load.
    for (auto& set : m_sets) {
        set.reset();
    }
    m_routine = nullptr;
    m_stepIndex = 0;
}

CPasFile* CDancer::GetRoutineSet(int level) const {
    return level >= 0 && level < 3 ? m_sets[level].get() : nullptr;
}

// Picks one random routine per level: 1 to 6 for easy, 1 to 8 for normal and hard. The step files
// and the motions they name lie in different archives, so all files are loaded from the first
// before the second is selected for binding.
void CDancer::LoadRoutines() {
    ReleaseRoutines();
    for (auto& set : m_sets) {
        set = std::make_unique<CPasFile>();
    }
    SetCurrentArc("Datas\\Dance.bin");
    const int easy = std::rand() % 6 + 1;
    const int normal = (std::rand() & 7) + 1;
    const int hard = (std::rand() & 7) + 1;
    char path[64];
    std::snprintf(path, sizeof path, "breaking_E_%d.dps", easy);
    m_sets[0]->Load(path);
    std::snprintf(path, sizeof path, "breaking_N_%d.dps", normal);
    m_sets[1]->Load(path);
    std::snprintf(path, sizeof path, "breaking_H_%d.dps", hard);
    m_sets[2]->Load(path);
    // Only the number of the hard routine is remembered.
    m_lastRoutineIndex = hard;
    ClearCurrentArc();
    SetCurrentArc("Datas\\Motion.bin");
    for (auto& set : m_sets) {
        set->BindMotions();
    }
    ClearCurrentArc();
}

// Loads one chosen routine and drops any earlier ones, even when level is out of range and null is
// returned. The index wraps to the files there are: level 0 with index 7 loads number 2 (7 % 6 +
// 1), level 1 with index 9 also number 2 ((9 & 7) + 1). All three sets are created, so
// GetRoutineSet gives an empty set, not null, for the other two levels.
CPasFile* CDancer::LoadRoutine(uint8_t level, uint8_t index) {
    ReleaseRoutines();
    for (auto& set : m_sets) {
        set = std::make_unique<CPasFile>();
    }
    if (level > 2) {
        return nullptr;
    }
    static const char* const kPatterns[3] = {"breaking_E_%d.dps", "breaking_N_%d.dps",
                                             "breaking_H_%d.dps"};
    const int number = (level == 0 ? index % 6 : index & 7) + 1;
    char path[64];
    std::snprintf(path, sizeof path, kPatterns[level], number);
    SetCurrentArc("Datas\\Dance.bin");
    m_sets[level]->Load(path);
    ClearCurrentArc();
    SetCurrentArc("Datas\\Motion.bin");
    m_sets[level]->BindMotions();
    ClearCurrentArc();
    return m_sets[level].get();
}

// The group is borrowed, not owned, and must stay alive while it is danced. The budget is the
// total time the routine may take, in the unit of the step lengths; NextStep and SeekRoutine spend
// it.
void CDancer::SetRoutine(PasGroup* group, float budget) {
    m_routine = group;
    m_stepIndex = 0;
    stepBudget = budget;
}

// Pet rooms look the step's motion up in the library's listed motions; other rooms use the added
// motions, which depend on sex. Null without a library.
const CMotion* CDancer::StepClip(const PasStep& step) const {
    if (Library() == nullptr) {
        return nullptr;
    }
    if (IsPetRoom()) {
        return Library()->GetListedMotion(step.motionIndex);
    }
    return Library()->GetAddedMotion(step.motionIndex, isMale != 0);
}

// Plays a step's frames and starts the matching offset blend, from wherever the offset is now to
// step.first. step.second is kept as the offset BlendToRest returns to after the routine. The
// caller must have checked the actor; the index moves on, so the next NextStep takes the following
// step.
void CDancer::StartStep(const PasStep& step, const CMotion* clip, float from, float to,
                        bool crossFade) {
    CAvatar* actor = GetActor();
    actor->PlayMotion(clip, 0, crossFade, from, to);
    resting = 0;
    m_restOffset = step.second;
    m_blendFactor = 1.0f;
    m_blendSource = m_offset;
    m_blendTarget = step.first;
    m_blendRate = RateOf(clip);
    ++m_stepIndex;
}

// Starts the step at m_stepIndex, or passes over it, at most one step per call.
void CDancer::NextStep() {
    CAvatar* actor = GetActor();
    if (actor == nullptr || m_routine == nullptr || m_stepIndex >= m_routine->steps.size()) {
        return;
    }
    const PasStep& step = m_routine->steps[m_stepIndex];
    float duration = 0;
    float rate = 0;
    if (!StepTiming(step, &duration, &rate)) {
        ++m_stepIndex;
        return;
    }
    // The step's frames are stretched to its length through the player's speed; ResetMotionSpeed
    // puts the normal speed back.
    actor->GetAnimPlayer()->SetSpeed(rate * 0.001f);
    const CMotion* clip = StepClip(step);
    const float start = static_cast<float>(step.a);
    float end = static_cast<float>(step.b);
    if (stepBudget >= duration) {
        stepBudget -= duration;
    } else if (stepBudget > 0) {
        // The budget ends inside this step. With frames 0 to 60 over a length of 2 and 1.5 left,
        // the clip is cut at frame 45; a step with e set plays to its last frame instead. Either
        // way nothing remains for later steps.
        if (step.e == 0) {
            end = start + rate * stepBudget;
        }
        stepBudget = 0;
    } else {
        // With the budget spent, the remaining steps are skipped one per call until the index
        // reaches the end and Dance can go on to the end pose.
        ++m_stepIndex;
        return;
    }
    StartStep(step, clip, start, end, true);
}

// Enters the routine at time, counted from its start. Call it after SetRoutine, while the budget
// is still whole. Example: steps of length 2 and 3, the second with frames 0 to 90, time 3. The
// second step ends at 5 and began at 2, so it starts at frame (3 - 2) * 30 = 30. A time past the
// last step leaves the index at the end, as if the routine were over.
void CDancer::SeekRoutine(float time) {
    CAvatar* actor = GetActor();
    if (actor == nullptr || m_routine == nullptr) {
        return;
    }
    // The routine's time is already up, so the steps left will be passed over by NextStep.
    if (stepBudget <= time) {
        stepBudget = 0;
        return;
    }
    float cumulative = 0;
    const auto& steps = m_routine->steps;
    for (m_stepIndex = 0; m_stepIndex < steps.size(); ++m_stepIndex) {
        float duration = 0;
        float rate = 0;
        if (!StepTiming(steps[m_stepIndex], &duration, &rate)) {
            continue;
        }
        cumulative += duration;
        // A time exactly on a step's end belongs to the following step.
        if (!(cumulative > time)) {
            continue;
        }
        const PasStep& step = steps[m_stepIndex];
        const float s0 = cumulative - duration;
        // Takes off the steps before this one, so the budget now counts from this step's
        // beginning, not from time.
        stepBudget -= s0;
        const float start = static_cast<float>(step.a) + (time - s0) * rate;
        float end = static_cast<float>(step.b);
        if (stepBudget > duration) {
            stepBudget -= duration;
        } else {
            if (step.e == 0) {
                // Measured from the step's first frame because the budget is. In the example above
                // a budget of 4 leaves 2 here, so the clip ends at frame 0 + 30 * 2 = 60.
                end = static_cast<float>(step.a) + rate * stepBudget;
            }
            stepBudget = 0;
        }
        actor->GetAnimPlayer()->SetSpeed(rate * 0.001f);
        // In sub mode 3, outside pet rooms, the figure takes up the step at once without blending
        // from its old pose.
        const bool crossFade = IsPetRoom() || RoomSubMode() != 3;
        StartStep(step, StepClip(step), start, end, crossFade);
        return;
    }
}

// Chooses the figure by type, not through GetActor. The clip loops, and a looping clip counts as
// playing, so later calls of Dance return early and the pose is not started again.
void CDancer::EndPose(int type) {
    const uint8_t pose = PoseOf(poseIndex);
    if (Library() == nullptr) {
        return;
    }
    const CMotion* clip = nullptr;
    CAvatar* figure = type == kPetRoomMode ? m_petAvatar : m_avatar;
    if (figure == nullptr) {
        return;
    }
    if (type == kPetRoomMode && pose == 255) {
        clip = Library()->GetPetMotion(0, kPetShowKind, 0);
    } else {
        const uint32_t category = pose == 255 ? kIdleCategory : kEndPoseCategory[pose];
        clip = Library()->GetRandomMotion(category, isMale != 0);
    }
    figure->PlayMotion(clip, 1, true, 0, 0);
    resting = 0;
    BlendToRest(clip);
}

// Meant to be called repeatedly: it does nothing while the dancer walks or a clip still plays.
// With a routine it plays the next step and, after the last one, an idle for type 2 or the end
// pose for other types. Without a routine only types 1 and 2 start an idle.
void CDancer::Dance(int type) {
    CAvatar* actor = GetActor();
    if (actor == nullptr || walking || actor->IsMotionPlaying()) {
        return;
    }
    isDancing = 1;
    if (m_routine != nullptr) {
        if (m_stepIndex < m_routine->steps.size()) {
            NextStep();
            return;
        }
        if (type != 2) {
            EndPose(type);
        } else {
            PlayIdleNow();
        }
        return;
    }
    if (type == 1) {
        PlayIdle();
    } else if (type == 2) {
        PlayIdleNow();
    }
}

// ---- motions

void CDancer::BlendToRest(const CMotion* clip) {
    m_blendFactor = 1.0f;
    m_blendSource = m_offset;
    m_blendTarget = m_restOffset;
    m_blendRate = RateOf(clip);
}

void CDancer::PlayRandomIdle(bool loop) {
    if (m_avatar == nullptr || Library() == nullptr) {
        return;
    }
    m_avatar->PlayMotion(Library()->GetRandomMotion(kIdleCategory, isMale != 0), loop ? 1 : 0, true,
                         0, 0);
}

void CDancer::PlayMotion(const CMotion* clip) {
    if (m_avatar != nullptr) {
        m_avatar->PlayMotion(clip, 0, true, 0, 0);
    }
}

// Starts a looping idle only when no clip is playing, so a caller that wants to interrupt must
// stop the motion first. It also frees the gesture lock and stamps the idle time.
void CDancer::PlayIdle() {
    if (m_avatar == nullptr && m_petAvatar != nullptr) {
        // A pet room's dancer is its pet alone: the pet's own idle action.
        if (m_petAvatar->IsMotionPlaying() || Library() == nullptr) {
            return;
        }
        gesturePlaying = 0;
        // A pet kind without an idle clip plays nothing, but the idle time is still stamped.
        if (const CMotion* clip = Library()->GetRandomPetMotion(kIdleCategory, petKind)) {
            m_petAvatar->PlayMotion(clip, 1, true, 0, 0);
        }
        idleFlag = 0;
        idleStamp = static_cast<int32_t>(FrameTime());
        return;
    }
    if (m_avatar == nullptr || m_avatar->IsMotionPlaying() || Library() == nullptr) {
        return;
    }
    gesturePlaying = 0;
    const CMotion* clip = Library()->GetRandomMotion(kIdleCategory, isMale != 0);
    m_avatar->PlayMotion(clip, 1, true, 0, 0);
    BlendToRest(clip);
    idleFlag = 0;
    idleStamp = static_cast<int32_t>(FrameTime());
}

// Unlike PlayIdle, this cuts into a running clip, obeys idleSuppressed and leaves the gesture lock
// and idle stamp alone.
void CDancer::PlayIdleNow() {
    if (idleSuppressed || m_avatar == nullptr || Library() == nullptr) {
        return;
    }
    const CMotion* clip = Library()->GetRandomMotion(kIdleCategory, isMale != 0);
    m_avatar->PlayMotion(clip, 1, true, 0, 0);
    resting = 0;
    BlendToRest(clip);
}

void CDancer::ResetMotionSpeed() {
    if (m_avatar != nullptr && m_avatar->GetAnimPlayer() != nullptr) {
        m_avatar->GetAnimPlayer()->SetSpeed(CAnimPlayer::kSpeed);
    }
}

// The motion has to be stopped before PlayIdle, which would otherwise return because a clip is
// playing. The lock is cleared again afterwards, since PlayIdle can return before it does so.
void CDancer::StopDance() {
    gestureByte = 0;
    if (m_avatar != nullptr) {
        m_avatar->StopMotion();
    }
    PlayIdle();
    gesturePlaying = 0;
}

// gesturePlaying is a lock: while it is set, further gestures are dropped until PlayIdle,
// StopDance or Walk clears it. gestureByte is cleared even when the gesture is dropped. An
// accepted gesture ends the walk.
void CDancer::PlayGesture(uint8_t index) {
    gestureByte = 0;
    if (gesturePlaying || m_avatar == nullptr || Library() == nullptr) {
        return;
    }
    walking = 0;
    gesturePlaying = 1;
    m_avatar->PlayMotion(Library()->GetMotion(kGestureCategory, index, isMale != 0), 0, true, 0, 0);
}

// Same lock as PlayGesture; the costume clip does not depend on sex.
void CDancer::PlaySpecialMotionA(uint8_t index) {
    gestureByte = 0;
    if (gesturePlaying || m_avatar == nullptr || Library() == nullptr) {
        return;
    }
    walking = 0;
    gesturePlaying = 1;
    m_avatar->PlayMotion(Library()->GetCostumeMotion(index), 0, true, 0, 0);
}

void CDancer::PlaySpecialMotionB(uint8_t index) {
    gestureByte = 0;
    if (gesturePlaying || m_avatar == nullptr || Library() == nullptr) {
        return;
    }
    walking = 0;
    gesturePlaying = 1;
    m_avatar->PlayMotion(Library()->GetPairMotion(index), 0, true, 0, 0);
}

// Index 255 picks a random clip of the category. A pet of 0 means the player's avatar, any other
// value is the pet kind. This ends a walk but ignores the gesture lock.
void CDancer::PlayMotionOf(uint8_t category, uint8_t index, uint32_t pet) {
    walking = 0;
    if (Library() == nullptr) {
        return;
    }
    if (pet == 0) {
        if (m_avatar == nullptr) {
            return;
        }
        const CMotion* clip = index == 255 ? Library()->GetRandomMotion(category, isMale != 0)
                                           : Library()->GetMotion(category, index, isMale != 0);
        m_avatar->PlayMotion(clip, 0, true, 0, 0);
        return;
    }
    if (m_petAvatar == nullptr) {
        return;
    }
    // Pet kinds outside the ten have no clips: nothing plays.
    const CMotion* clip = index == 255 ? Library()->GetRandomPetMotion(category, pet)
                                       : Library()->GetPetMotion(category, pet, index);
    m_petAvatar->PlayMotion(clip, 0, true, 0, 0);
}

// ---- walking

void CDancer::Walk(int32_t direction) {
    walkByte = 0;
    gestureByte = 0;
    if (m_avatar != nullptr) {
        m_avatar->StopMotion();
    }
    PlayIdle();
    gesturePlaying = 0;
    walkDirection = direction;
    // Already under way with no stop marked: only the direction changes, and lastWalkTime is kept
    // so the running frame's distance is not lost.
    if (walking && !stopMarked) {
        return;
    }
    walking = 1;
    stopMarked = 0;
    // Starts the clock now, so the first UpdateWalk does not count the time spent standing.
    lastWalkTime = FrameTime();
    if (m_avatar != nullptr && Library() != nullptr) {
        m_avatar->PlayMotion(Library()->GetRandomMotion(kWalkCategory, isMale != 0), 1, true, 0, 0);
    }
}

// Moves stagePosition by the time since the last call: 50 ms at walkSpeed 1 make 1 unit. The
// unsigned subtraction stays right when the clock wraps.
void CDancer::UpdateWalk() {
    if (!walking) {
        return;
    }
    SetFacing(walkDirection);
    const uint32_t now = FrameTime();
    const uint32_t dt = now - lastWalkTime;
    lastWalkTime = now;
    const float step = static_cast<float>(dt) * 0.02f * walkSpeed;
    StepAlongWalk(walkDirection, step, stagePosition);
    // Clamped before the stop test, so that test and the figures see only positions on the stage.
    ClampToStage(&stagePosition);
    if (stopMarked) {
        // A frame's step rarely ends right on the target, so the dancer is snapped to it once it
        // has been passed.
        if (WalkStopPassed(walkDirection, stopPosition, stagePosition)) {
            SnapToWalkTarget(walkDirection, stopPosition, stagePosition);
            stopMarked = 0;
            walking = 0;
            PlayRandomIdle(true);
        }
    }
    CAvatar* actor = GetActor();
    if (actor != nullptr) {
        actor->SetPosition(stagePosition + m_offset + D3DXVECTOR3(0, 1.0f, 0));
    }
    // The companion keeps 10 units away along z and, except in modes 1 and 2, 15 along x. Update
    // uses the same distances, so change both together.
    if (!IsPetRoom() && m_companion != nullptr) {
        const uint8_t mode = g_pRoomMgr != nullptr ? g_pRoomMgr->mode : 0;
        const float dx = (mode == 1 || mode == 2) ? 0.0f : -15.0f;
        m_companion->SetPosition(stagePosition + m_offset + D3DXVECTOR3(dx, 1.0f, -10.0f));
    }
}

// Ends a walk at target. If it still lies ahead, it is only marked and UpdateWalk stops there
// later; if the dancer has already passed it, he is put on it at once and idles. Ignored when not
// walking or when the direction is outside 0 to 3.
void CDancer::CheckWalkTarget(const D3DXVECTOR3& target) {
    walkByte = 0;
    if (!walking || walkDirection < 0 || walkDirection > 3) {
        return;
    }
    if (WalkTargetAhead(walkDirection, target, stagePosition)) {
        stopMarked = 1;
        stopPosition = target;
    } else {
        SnapToWalkTarget(walkDirection, target, stagePosition);
        walking = 0;
    }
    if (!stopMarked && !walking) {
        PlayRandomIdle(true);
    }
}

// The facing is in degrees and takes effect when Update turns the figures; an unknown direction
// keeps the old one.
void CDancer::SetFacing(int32_t direction) {
    if (direction >= 0 && direction <= 3) {
        m_facing = kWalkFacing[direction];
    }
}

void CDancer::ResetOffset() {
    m_blendFactor = 1.0f;
    m_blendTarget = D3DXVECTOR3(0, 0, 0);
}

void CDancer::ClampToStage(D3DXVECTOR3* p) const {
    const uint32_t scene = RoomScene();
    // A scene without a row has no limits. In scene 0 an x of 150 becomes 130.
    if (scene >= static_cast<uint32_t>(kSceneBoundsCount)) {
        return;
    }
    const StageBounds& b = kStageBounds[scene];
    p->x = std::clamp(p->x, static_cast<float>(b.minX), static_cast<float>(b.maxX));
    p->z = std::clamp(p->z, static_cast<float>(b.minZ), static_cast<float>(b.maxZ));
}

// ---- effects

D3DXVECTOR3 CDancer::BoneGround(const D3DXMATRIX* bone, float height) const {
    // The translation is in the matrix's fourth row. Replacing y by a fixed height keeps effects
    // and name tags level while the body rises and falls. The bone must not be null.
    return D3DXVECTOR3(bone->m[3][0], height, bone->m[3][2]);
}

// The level is read only at the start, so a changed ringLevel shows after StopRingEffect and a new
// start.
void CDancer::StartRingEffect() {
    if (m_ringRunning || ringLevel > 3) {
        return;
    }
    m_ring.StartAtTransform(kRingTemplates[ringLevel], 0, 1);
    m_ringRunning = 1;
}

void CDancer::StopRingEffect() {
    if (!m_ringRunning) {
        return;
    }
    m_ring.Stop();
    m_ringRunning = 0;
}

void CDancer::StartStarEffect() {
    if (m_starRunning) {
        return;
    }
    m_star.StartAtTransform(kStarTemplate, 0, 1);
    m_starRunning = 1;
}

void CDancer::StopStarEffect() {
    if (!m_starRunning) {
        return;
    }
    m_star.Stop();
    m_starRunning = 0;
}

void CDancer::StartSmokeEffect() {
    if (m_smokeRunning) {
        return;
    }
    m_smoke.StartAtTransform(kSmokeTemplate, 2, 0);
    m_smokeRunning = 1;
}

void CDancer::StopSmokeEffect() {
    if (!m_smokeRunning) {
        return;
    }
    m_smoke.Stop();
    m_smokeRunning = 0;
}

// Stops the running effect first, so a new level replaces the old one at once, where the ring
// would ignore a second start.
void CDancer::ShowComboEffect(int32_t level) {
    if (level < 0 || level > 4) {
        return;
    }
    m_combo.Stop();
    const float s = kComboScales[level];
    // Set before the start, so that the effect begins at the dancer and not where it last stood.
    if (m_pelvis != nullptr) {
        m_combo.SetTransform(BoneGround(m_pelvis, 0.1f), D3DXVECTOR3(0, 0, 0),
                             D3DXVECTOR3(s, s, s));
    }
    m_combo.StartAtTransform(kComboTemplate + level, 0, 1);
    m_comboLevel = level;
    m_comboRunning = 1;
}

void CDancer::ShowFinishedEffect() {
    if (IsPetRoom()) {
        return;
    }
    if (m_pelvis != nullptr) {
        m_finished.SetTransform(BoneGround(m_pelvis, 0.1f), D3DXVECTOR3(0, 0, 0),
                                D3DXVECTOR3(10, 10, 10));
    }
    m_finished.StartAtTransform(kFinishedTemplate, 0, 1);
    m_finishedRunning = 1;
}

// Moves the effects whether or not they are running, so the ring, star and smoke, which set no
// transform when they start, begin at the right place.
void CDancer::UpdateEffects() {
    if (GetActor() == nullptr) {
        return;
    }
    const D3DXVECTOR3 none(0, 0, 0);
    const D3DXVECTOR3 twenty(20, 20, 20);
    if (m_bip01 != nullptr) {
        m_ring.SetTransform(BoneGround(m_bip01, 0.1f), none, twenty);
        m_star.SetTransform(BoneGround(m_bip01, 40.0f), none, twenty);
    }
    if (m_companionBip01 != nullptr) {
        m_smoke.SetTransform(BoneGround(m_companionBip01, 0.1f), none, twenty);
    }
    if (m_pelvis != nullptr) {
        // The clamp keeps the index inside the table whatever m_comboLevel holds.
        const float s = kComboScales[std::clamp(m_comboLevel, 0, 4)];
        m_combo.SetTransform(BoneGround(m_pelvis, 0.1f), none, D3DXVECTOR3(s, s, s));
        m_finished.SetTransform(BoneGround(m_pelvis, 0.1f), none, D3DXVECTOR3(5, 5, 5));
    }
}

// Caches pointers into the figures' skeletons. Run it again when a figure is replaced or the room
// changes to or from a pet room, since that decides which figure is searched. The constructors do
// not call it; a bone not found is null, and the users test for that.
void CDancer::FindRootBones() {
    CAvatar* figure = IsPetRoom() ? m_petAvatar : m_avatar;
    m_bip01 = BoneMatrix(figure, "Bip01");
    m_pelvis = BoneMatrix(figure, "Bip01_Pelvis");
    m_companionBip01 = BoneMatrix(m_companion, "Bip01");
}

// ---- hand trails

CRibbonTrail* CDancer::GetTrail(int side) const {
    return side == 0 || side == 1 ? m_trails[side].get() : nullptr;
}

// Replaces any earlier trails, then looks the bones up so the new ones can follow the hands.
void CDancer::BindHandTrails(uint32_t texture) {
    for (auto& trail : m_trails) {
        trail = std::make_unique<CRibbonTrail>();
        trail->Create(8, texture, 0xFFFFFFFFu);
    }
    FindTrailBones();
}

// Three entries per side, left first: hand, hand again, finger. UpdateHandTrails relies on this
// layout when it steps by side * 3.
void CDancer::FindTrailBones() {
    CAvatar* figure = IsPetRoom() ? m_petAvatar : m_avatar;
    m_trailBones[0] = BoneMatrix(figure, "Bip01_L_Hand");
    m_trailBones[1] = m_trailBones[0];
    m_trailBones[2] = BoneMatrix(figure, "Bip01_L_Finger0");
    m_trailBones[3] = BoneMatrix(figure, "Bip01_R_Hand");
    m_trailBones[4] = m_trailBones[3];
    m_trailBones[5] = BoneMatrix(figure, "Bip01_R_Finger0");
}

void CDancer::UpdateHandTrails() {
    if (m_avatar == nullptr && m_petAvatar == nullptr) {
        return;
    }
    ILocalTime* clock = g_pKernel != nullptr ? g_pKernel->GetLocalTime() : nullptr;
    // Adds points at most once per 30 ms, so the ribbon's length does not depend on the frame
    // rate.
    if (clock == nullptr || !clock->IsTimeUp(&trailStamp, kTrailPeriodMs, 1)) {
        return;
    }
    for (int side = 0; side < 2; ++side) {
        CRibbonTrail* trail = m_trails[side].get();
        const D3DXMATRIX* const* bones = m_trailBones + side * 3;
        // A figure without these bones leaves its trail as it is.
        if (trail == nullptr || bones[0] == nullptr || bones[2] == nullptr) {
            continue;
        }
        trail->Shift();
        const D3DXVECTOR3 hand(bones[0]->m[3][0], bones[0]->m[3][1], bones[0]->m[3][2]);
        const D3DXVECTOR3 finger(bones[2]->m[3][0], bones[2]->m[3][1], bones[2]->m[3][2]);
        trail->AddPoints(hand, finger, hand);
    }
}

// ---- per frame

void CDancer::GetHeadScreenPos(float* x, float* y) {
    const D3DXMATRIX* bip = BoneMatrix(m_avatar, "Bip01");
    float depth = 0;
    if (bip != nullptr && ProjectToScreen(BoneGround(bip, 70.0f), &m_anchorX, &m_anchorY, &depth)) {
        m_screenDepth = depth;
    }
    *x = m_anchorX;
    *y = m_anchorY;
}

// The pet's version, at height 40. It shares the anchor and depth with GetHeadScreenPos, so a
// frame should use only one of the two.
void CDancer::GetPartnerScreenPos(float* x, float* y) {
    const D3DXMATRIX* bip = BoneMatrix(m_petAvatar, "Bip01");
    float depth = 0;
    if (bip != nullptr && ProjectToScreen(BoneGround(bip, 40.0f), &m_anchorX, &m_anchorY, &depth)) {
        m_screenDepth = depth;
    }
    *x = m_anchorX;
    *y = m_anchorY;
}

// Run once per frame. The offset is blended first, then the figures are placed, then the walk
// moves them on, and last the name tag is put at the projected anchor.
void CDancer::Update() {
    CAvatar* actor = GetActor();
    if (actor == nullptr) {
        return;
    }
    if (m_blendFactor > 0) {
        m_blendFactor -= static_cast<float>(FrameElapsed()) * m_blendRate;
        if (m_blendFactor < 0) {
            m_blendFactor = 0;
        }
    }
    // The factor falls from 1 to 0: with source 10 and target 0, a factor of 0.25 gives 2.5. At 0
    // the target is taken directly, so no rounding remains.
    m_offset = m_blendFactor == 0 ? m_blendTarget
                                  : m_blendTarget + (m_blendSource - m_blendTarget) * m_blendFactor;
    const float yaw = D3DXToRadian(m_facing);
    const D3DXVECTOR3 at = stagePosition + m_offset;
    actor->SetRotationYawPitchRoll(0, yaw, 0);
    // The vector argument selects the scene node's SetPosition; the avatar's own version with
    // three floats would shift the figure by its head bone.
    actor->SetPosition(at);
    if (!IsPetRoom() && m_companion != nullptr) {
        const uint8_t mode = g_pRoomMgr != nullptr ? g_pRoomMgr->mode : 0;
        const float dx = (mode == 1 || mode == 2) ? 0.0f : -15.0f;
        m_companion->SetRotationYawPitchRoll(0, yaw, 0);
        m_companion->SetPosition(at + D3DXVECTOR3(dx, 0, -10.0f));
    }
    // Comes after the placing above, because a walking dancer is placed again with this frame's
    // step, 1 unit higher.
    UpdateWalk();
    float x = 0;
    float y = 0;
    if (IsPetRoom()) {
        GetPartnerScreenPos(&x, &y);
    } else {
        GetHeadScreenPos(&x, &y);
    }
    if (nameTag != nullptr) {
        nameTag->m_x = x;
        nameTag->m_y = y;
    }
}
