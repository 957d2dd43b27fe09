/*
 * Moves and animates one character in a room, together with its pet, chat bubble, pet mood boards
 * and couple effect. Walk and CheckWalkTarget only set walking state; UpdateWalk turns that state
 * into steps on the walkable grid, and UpdateIdle restarts idle motions once a one-shot motion has
 * ended. Update then places the avatar, camera, name tag, bubble and pet from the resulting
 * position. Update does not call UpdateWalk, UpdateIdle, HandleMouse, UpdatePetExpression or
 * UpdateCoupleEffect, so the owner of the character has to run those itself. The flags
 * gesturePlaying, walking and petCommandPlaying decide which motion may replace which.
 */
#include "character/RoomChar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "2DControl/Control.h"
#include "2DControl/CtlChatBubble.h"
#include "character/Avatar.h"
#include "character/ScreenAnchor.h"
#include "character/WalkMask.h"
#include "character/WalkStep.h"
#include "data/PetExprPictures.h"
#include "data/PlayerInfo.h"
#include "data/UserMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundObj.h"
#include "system/AnimPlayer.h"
#include "system/BillboardSet.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/InputEvent.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/Skeleton.h"
#include "system/UIPicMgr.h"

namespace {

using plat::Gbk;

// Motion categories indexed by the record's pose. Poses 0 and 3 share one set, poses 1, 2 and 4
// the other, so pose 4 idles with category 17 and walks with 29.
constexpr uint32_t kPoseIdle[5] = {0, 17, 17, 0, 17};
constexpr uint32_t kPoseWalk[5] = {6, 29, 29, 6, 29};
constexpr uint32_t kPoseGesture[5] = {24, 25, 25, 24, 25};
constexpr uint32_t kRoomGestureCategory = 36;
constexpr uint32_t kChatCategory = 24;
constexpr uint32_t kPetIdle = 0;
constexpr uint32_t kPetWalk = 2;
constexpr uint32_t kPetCommand = 7;
constexpr int kCoupleTemplate = 56;
constexpr uint16_t kChatMsg = 3011;
constexpr uint16_t kPetWordMsg = 3034;
constexpr uint32_t kActionWordMs = 8000;
constexpr const char* kEmptyPicture = "room\\empty.an";

struct Word {
    const char* text; // UTF-8
    int action;
};

// The action number has two uses: it is the motion index inside the chat category and the number
// of the voice file. Action 7 has a motion but no voice. The same word may differ by sex: 再见 is
// action 6 here and 5 in the female table.
const Word kMaleWords[] = {
    {"快点", 0}, {"hurry up", 0}, {"赶紧的", 0}, {"快快快", 0}, {"速度", 0}, {"赶紧", 0},
    {"准备", 0}, {"走", 0},       {"开", 0},     {"KKK", 0},    {"GO", 0},   {"READY", 0},
    {"哈哈", 1}, {"挖哈哈", 1},   {"嗬嗬", 1},   {"挖咔咔", 1}, {"么么", 2}, {"亲亲", 2},
    {"啵", 2},   {"kiss", 2},     {"香一个", 2}, {"打波", 2},   {"吻你", 2}, {"生气", 3},
    {"怒了", 3}, {"发火", 3},     {"讨厌", 3},   {":(", 3},     {"欠扁", 3}, {"HI", 4},
    {"你好", 4}, {"hello", 4},    {"哈喽", 4},   {"嘿", 4},     {"嗨", 4},   {"昏", 5},
    {"ft", 5},   {"晕", 5},       {"服了", 5},   {"orz", 5},    {"倒", 5},   {"OTL", 5},
    {"@ @", 5},  {"再见", 6},     {"拜拜", 6},   {"88", 6},     {"bye", 6},  {"走了", 6},
    {"打", 7},   {"扁人", 7},     {"我打", 7},   {"踢", 7},     {"T", 7},    {"T人", 7},
    {"飞", 7},   {"拍砖", 7},     {"打PP", 7},   {"kick", 7},   {"874", 7},
};

const Word kFemaleWords[] = {
    {"呵呵", 0},   {"嘻嘻", 0}, {"嘿嘿", 0},   {":)", 0},   {"^_^", 0},   {"横横", 0},
    {"西西", 0},   {"袄袄", 0}, {"henhen", 0}, {"xixi", 0}, {"aoao", 0},  {"哈哈", 1},
    {"挖哈哈", 1}, {"嗬嗬", 1}, {"挖卡卡", 1}, {"活活", 1}, {"么么", 2},  {"亲亲", 2},
    {"啵", 2},     {"kiss", 2}, {"香一个", 2}, {"么死", 2}, {"生气", 3},  {"怒了", 3},
    {"发火", 3},   {"讨厌", 3}, {":(", 3},     {"死开", 3}, {"去死", 3},  {"滚", 3},
    {"HI", 4},     {"你好", 4}, {"hello", 4},  {"哈啰", 4}, {"好", 4},    {"再见", 5},
    {"拜拜", 5},   {"88", 5},   {"bye", 5},    {"北北", 5}, {"BEI", 5},   {"难过", 6},
    {"55", 6},     {"伤心", 6}, {"呜呜", 6},   {"死了", 6}, {"-_-||", 6}, {"|||", 6},
    {"55555", 6},  {"T_T", 6},  {"打", 7},     {"扁人", 7}, {"我打", 7},  {"踢", 7},
    {"T", 7},      {"T人", 7},  {"飞", 7},     {"拍砖", 7}, {"打PP", 7},  {"kick", 7},
    {"874", 7},
};

const Word kPetWords[] = {
    {"问候", 0}, {"问好", 0}, {"招呼", 0}, {"走", 1},   {"走路", 1}, {"行走", 1},   {"walk", 1},
    {"跑", 2},   {"跑步", 2}, {"奔", 2},   {"奔跑", 2}, {"飞奔", 2}, {"run", 2},    {"胜利", 3},
    {"欢呼", 4}, {"V", 5},    {"灰心", 6}, {"败了", 7}, {"失败", 8}, {"做动作", 9}, {"做动作2", 10},
};

// Here the action is not a motion index but the code sent to the server, and it also indexes
// petWordCounts: 0 for kneeling, 1 for hugging.
const Word kMaleKneelHug[] = {{"跪", 0}, {"跪下", 0}, {"嫁给我", 0}, {"抱", 1}, {"抱抱", 1}};
const Word kFemaleKneelHug[] = {{"跪", 0}, {"跪下", 0}, {"害羞", 0}, {"抱", 1}, {"抱抱", 1}};

// The first word equal to text (case-insensitive outside double-byte characters), or -1.
template <size_t N> int Match(const Word (&words)[N], const char* text, bool fold) {
    if (text == nullptr) {
        return -1;
    }
    // The whole text has to equal a word, so "hello there" does not match "hello". The tables are
    // UTF-8 and the text is GBK, so the words are converted before comparing; with fold set, both
    // sides are folded the same way.
    const std::string key = fold ? FoldUserName(text) : std::string(text);
    for (const Word& w : words) {
        const char* gbk = Gbk(w.text);
        if ((fold ? FoldUserName(gbk) : std::string(gbk)) == key) {
            return w.action;
        }
    }
    return -1;
}

// Returns 0 when there is no kernel or timer, which callers cannot tell from a real time of 0.
uint32_t ServerNow() {
    INormalTimer* timer = g_pKernel != nullptr ? g_pKernel->GetNormalTimer() : nullptr;
    return timer != nullptr ? timer->GetTime() : 0;
}

void Send(CMsg& msg) {
    INetHandler* net = g_pKernel != nullptr ? g_pKernel->GetNetHandler() : nullptr;
    if (net != nullptr) {
        net->SendMsg(msg, 0, 0);
    }
}

// Takes the translation row of a bone matrix and adds an offset in x and y. On a null matrix it
// returns false and leaves out untouched.
bool PointOf(const D3DXMATRIX* m, float dx, float dy, D3DXVECTOR3* out) {
    if (m == nullptr) {
        return false;
    }
    *out = D3DXVECTOR3(m->m[3][0] + dx, m->m[3][1] + dy, m->m[3][2]);
    return true;
}

} // namespace

// The character takes over the avatar and deletes it in the destructor, but only borrows the
// record and the grid, which must stay valid while it lives. A null record is accepted: sex,
// direction and name keep their defaults and no pet is made.
CRoomChar::CRoomChar(CPlayerInfo* record, CAvatar* avatar, const WalkGrid* grid)
    : m_avatar(avatar), m_record(record), m_grid(grid), m_voice(std::make_unique<CSoundObj>()) {
    createdAt = FrameTime();
    Roster().Join(this);
    if (record != nullptr) {
        sex = record->sex;
        walkDirection = record->roomFlagA;
        // The limit of one less than the buffer leaves room for the terminating zero.
        const size_t n = plat::GbkPrefixLength(record->name, sizeof name - 1);
        std::memcpy(name, record->name, n);
    }
    CreatePet();
    m_bip01 = BoneMatrix(m_avatar, "Bip01");
    m_pelvis = BoneMatrix(m_avatar, "Bip01_Pelvis");
}

// The grid stays null here and IsWalkable looks at the mask first. The mask is kept by address, so
// it must outlive the character.
CRoomChar::CRoomChar(CPlayerInfo* record, CAvatar* avatar, const CWalkMask& mask)
    : CRoomChar(record, avatar, static_cast<const WalkGrid*>(nullptr)) {
    m_mask = &mask;
}

CRoster<CRoomChar>& CRoomChar::Roster() {
    // Never destroyed: a character may outlive the statics at exit.
    static auto* roster = new CRoster<CRoomChar>;
    return *roster;
}

CRoomChar::~CRoomChar() {
    Roster().Leave(this);
    m_couple.Stop();
    delete m_avatar;
    delete m_petAvatar;
    for (CBillboardSet* board : m_boards) {
        delete board;
    }
    // The bubble is not deleted here, so its send list must drop the delegate, or a later chat
    // line would call into a destroyed object.
    if (Ctl2D::CCtlChatBubble* chat = GetChatControl()) {
        chat->SendList().Remove(MakeMemberDelegateStr(this, &CRoomChar::OnChatText));
    }
}

// The pointer is cleared because the pet code tests it for null before use, and the destructor
// deletes it again. The boards stay.
void CRoomChar::DeletePetAvatar() {
    delete m_petAvatar;
    m_petAvatar = nullptr;
}

// ---- categories by pose (a pose outside 0-4 picks none)

uint32_t CRoomChar::IdleCategory() const {
    // A missing record counts as pose 255, which fails the range check and gives category 0.
    const uint8_t pose = m_record != nullptr ? m_record->pose : 255;
    return pose <= 4 ? kPoseIdle[pose] : 0;
}

uint32_t CRoomChar::WalkCategory() const {
    const uint8_t pose = m_record != nullptr ? m_record->pose : 255;
    return pose <= 4 ? kPoseWalk[pose] : 6;
}

// The argument is used only when the pose is outside 0-4. With pose 0 both room gestures and chat
// actions therefore come from category 24, and the 36 passed by PlayGesture applies only without a
// usable pose.
uint32_t CRoomChar::GestureCategory(uint32_t plain) const {
    const uint8_t pose = m_record != nullptr ? m_record->pose : 255;
    return pose <= 4 ? kPoseGesture[pose] : plain;
}

// With loop false the clip runs out by itself, which is what UpdateIdle waits for when idlePending
// is set.
void CRoomChar::PlayRandomIdle(bool loop) {
    if (m_avatar != nullptr && g_pMotionLibrary != nullptr) {
        m_avatar->PlayMotion(g_pMotionLibrary->GetRandomMotion(IdleCategory(), sex == 1),
                             loop ? 1 : 0, true, 0, 0);
    }
}

void CRoomChar::PlayPetAction(uint32_t action, bool loop) {
    if (m_petAvatar == nullptr || g_pMotionLibrary == nullptr || m_record == nullptr ||
        m_record->shownPet == nullptr) {
        return;
    }
    // The pet's petValue selects which kind of pet the motion is drawn for, so the shown pet's
    // record is needed as well as its avatar.
    const uint32_t kind = static_cast<uint32_t>(m_record->shownPet->petValue);
    m_petAvatar->PlayMotion(g_pMotionLibrary->GetRandomPetMotion(action, kind), loop ? 1 : 0, true,
                            0, 0);
}

// ---- walking

namespace {

// The grid bit under a floor point; false outside the grid (NaN included).
bool GridBit(float x, float z, uint32_t* bit) {
    const float u = x + CRoomChar::kGridOriginX;
    const float v = CRoomChar::kGridOriginZ - z;
    // The tests are written as negated ranges because any comparison with NaN is false, so NaN is
    // turned away too. They must come before the casts below, since converting a negative or
    // oversized float to an unsigned integer is undefined. Rows count downwards in z: a larger z
    // gives a smaller row.
    if (!(u >= 0.0f && u < static_cast<float>(CRoomChar::kGridWidth)) ||
        !(v >= 0.0f && v < static_cast<float>(CRoomChar::kGridHeight))) {
        return false;
    }
    *bit = static_cast<uint32_t>(v) * CRoomChar::kGridWidth + static_cast<uint32_t>(u);
    return true;
}

} // namespace

bool CRoomChar::IsWalkableOn(const WalkGrid* grid, float x, float z) {
    uint32_t bit = 0;
    // The grid may hold fewer bits than width times height; a bit past its end counts as blocked.
    return grid != nullptr && GridBit(x, z, &bit) && bit < grid->size() && (*grid)[bit];
}

bool CRoomChar::IsWalkableOn(const CWalkMask& mask, float x, float z) {
    uint32_t bit = 0;
    return GridBit(x, z, &bit) && mask.IsSet(bit);
}

// With neither a mask nor a grid every point is blocked, so the character and its pet can turn but
// not step.
uint8_t CRoomChar::IsWalkable(const D3DXVECTOR3& p) const {
    if (m_mask != nullptr) {
        return IsWalkableOn(*m_mask, p.x, p.z) ? 1 : 0;
    }
    return IsWalkableOn(m_grid, p.x, p.z) ? 1 : 0;
}

void CRoomChar::Walk(int32_t direction) {
    walkByte = 0;
    gestureByte = 0;
    petMayMove = 1;
    petShouldIdle = 1;
    // Letting the pet move again matters after PlacePet, which holds it still until its owner
    // first walks.
    petBlocked = 0;
    if (m_avatar != nullptr) {
        m_avatar->StopMotion();
    }
    if (m_petAvatar != nullptr) {
        m_petAvatar->StopMotion();
    }
    gesturePlaying = 0;
    walkDirection = direction;
    if (walking && !stopMarked) {
        return;
    }
    walking = 1;
    stopMarked = 0;
    // Stamped at the start so that the first step covers only the time since now, not the whole
    // time spent standing.
    lastWalkTime = FrameTime();
    if (m_avatar != nullptr && g_pMotionLibrary != nullptr) {
        m_avatar->PlayMotion(g_pMotionLibrary->GetRandomMotion(WalkCategory(), sex == 1), 1, true,
                             0, 0);
    }
    PlayPetAction(kPetWalk, true);
    idlePending = 0;
}

void CRoomChar::UpdateWalk() {
    if (walking) {
        SetFacing(walkDirection);
        // Distance is elapsed milliseconds times 0.02 times walkSpeed: at walkSpeed 1, a 50 ms
        // frame moves 1 unit. Tying it to time keeps the speed the same at any frame rate.
        const float step = static_cast<float>(FrameTime() - lastWalkTime) * 0.02f * walkSpeed;
        D3DXVECTOR3 candidate = position;
        StepAlongWalk(walkDirection, step, candidate);
        if (IsWalkable(candidate)) {
            position = candidate;
        }
        // Updated even when the step was blocked; otherwise the blocked time would pile up and the
        // character would leap once the way was free.
        lastWalkTime = FrameTime();
        if (stopMarked) {
            // A step can overshoot the stop, so the code checks for having passed it and then
            // snaps onto it, instead of testing for equality.
            if (WalkStopPassed(walkDirection, stopPosition, position)) {
                SnapToWalkTarget(walkDirection, stopPosition, position);
                walking = 0;
                stopMarked = 0;
                PlayRandomIdle(true);
            }
        }
    }
    if (m_avatar != nullptr) {
        // Runs when standing too, so the blend offset computed in Update still reaches the avatar.
        m_avatar->SetPosition(offset + position);
    }
}

// Gives a walking character the point where it has to stop. If the point lies ahead, it is stored
// and UpdateWalk carries on until it is passed; if the character has already gone beyond it, it is
// snapped onto it at once. Nothing is stored for a character that is not walking or whose
// direction is outside 0-3.
void CRoomChar::CheckWalkTarget(const D3DXVECTOR3& target) {
    walkByte = 0;
    gesturePlaying = 0;
    if (!walking || walkDirection < 0 || walkDirection > 3) {
        return;
    }
    if (WalkTargetAhead(walkDirection, target, position)) {
        stopMarked = 1;
        stopPosition = target;
    } else {
        SnapToWalkTarget(walkDirection, target, position);
        walking = 0;
    }
    if (!walking && !stopMarked) {
        PlayRandomIdle(true);
        petShouldIdle = 1;
        idlePending = 0;
        // Chooses the side on which the pet settles; Update uses the number as an index into
        // kSpots.
        petSpot = std::rand() % 3;
    }
}

// A direction outside 0-3 leaves the facing as it was.
void CRoomChar::SetFacing(int32_t direction) {
    if (direction >= 0 && direction <= 3) {
        facing = kWalkFacing[direction];
    }
}

// ---- idle, gestures, chat

void CRoomChar::UpdateIdle() {
    // Gestures and chat actions are played without looping, so a motion that has stopped means the
    // gesture is over. The flag is also dropped when there is no avatar, as nothing could ever end
    // it then. Idle motion resumes from the next call on.
    if (gesturePlaying) {
        if (m_avatar == nullptr || !m_avatar->IsMotionPlaying()) {
            gesturePlaying = 0;
        }
    } else if (!walking && m_avatar != nullptr) {
        // While set, a one-shot idle variation is playing; once it ends, a looping idle takes
        // over.
        if (idlePending) {
            if (!m_avatar->IsMotionPlaying()) {
                PlayRandomIdle(true);
                idlePending = 0;
            }
        } else {
            if (idleStamp == -1) {
                idleStamp = static_cast<int32_t>(FrameTime());
            }
            CAnimPlayer* player = m_avatar->GetAnimPlayer();
            // A looping clip that has come round to its start since the last frame (its
            // time went back), which its first frames never do.
            const float time = player->GetTime();
            // Comparing the motion as well keeps a change of clip from counting as a wrap. If the
            // same looping clip stood at 90 last time and stands at 3 now, it has wrapped.
            const bool wrapped = player->IsPlaying() && player->GetLoop() != 0 &&
                                 player->GetMotion() == m_idleClip && time < m_idleTime;
            // Stored only after the comparison above, which needs the values of the previous call.
            m_idleClip = player->GetMotion();
            m_idleTime = time;
            if (wrapped) {
                idleStamp = static_cast<int32_t>(FrameTime());
                // The remainders 51 to 99 pass, so about 49 of 100 loops are followed by a
                // one-shot variation.
                if (std::rand() % 100 > 50) {
                    idlePending = 1;
                    PlayRandomIdle(false);
                }
            }
        }
    }
    if (m_petAvatar == nullptr) {
        return;
    }
    // A commanded motion has to run out before the idle may replace it. The call that notices the
    // end only clears the flag; the idle starts on the next one.
    if (petCommandPlaying) {
        if (!m_petAvatar->IsMotionPlaying()) {
            petCommandPlaying = 0;
        }
        return;
    }
    if (!m_petAvatar->IsMotionPlaying()) {
        PlayPetAction(kPetIdle, true);
        idlePending = 0;
    }
}

// Ignored while another gesture plays. It ends the walk, so UpdateWalk takes no more steps during
// the gesture, and it plays the clip once so that UpdateIdle can see it finish.
void CRoomChar::PlayGesture(uint8_t index, uint8_t male) {
    gestureByte = 0;
    if (gesturePlaying || m_avatar == nullptr || g_pMotionLibrary == nullptr) {
        return;
    }
    walking = 0;
    gesturePlaying = 1;
    m_avatar->PlayMotion(
        g_pMotionLibrary->GetMotion(GestureCategory(kRoomGestureCategory), index, male != 0), 0,
        true, 0, 0);
}

int CRoomChar::ChatAction(const char* text, bool male) {
    return male ? Match(kMaleWords, text, true) : Match(kFemaleWords, text, true);
}

int CRoomChar::PetWord(const char* text) {
    return Match(kPetWords, text, true);
}

// Covers actions 0-6 and returns an empty string above that, so action 7 is silent. The strings
// are static and stay valid after the call.
const char* CRoomChar::VoiceFile(uint8_t action, bool male) {
    static const char* const kMale[] = {"SE\\MAN_0.wav", "SE\\MAN_1.wav", "SE\\MAN_2.wav",
                                        "SE\\MAN_3.wav", "SE\\MAN_4.wav", "SE\\MAN_5.wav",
                                        "SE\\MAN_6.wav"};
    static const char* const kFemale[] = {"SE\\WOMAN_0.wav", "SE\\WOMAN_1.wav", "SE\\WOMAN_2.wav",
                                          "SE\\WOMAN_3.wav", "SE\\WOMAN_4.wav", "SE\\WOMAN_5.wav",
                                          "SE\\WOMAN_6.wav"};
    if (action > 6) {
        return "";
    }
    return male ? kMale[action] : kFemale[action];
}

const char* CRoomChar::GetLastVoice() const {
    return m_lastVoice.c_str();
}

void CRoomChar::PlayVoice(uint8_t action, uint8_t male) {
    // Recorded even when it is empty, so GetLastVoice reports the latest action and not the latest
    // sound heard.
    m_lastVoice = VoiceFile(action, male != 0);
    if (!m_lastVoice.empty()) {
        m_voice->Open(m_lastVoice.c_str(), 0, false, true);
    }
}

// Plays the motion and voice for a chat line that is exactly one of the known words. Any other
// text leaves walking and motion alone, and a match during a gesture is ignored.
void CRoomChar::PlayChatAction(const char* text) {
    gestureByte = 0;
    if (gesturePlaying) {
        return;
    }
    const int action = ChatAction(text, sex == 1);
    if (action < 0) {
        return;
    }
    // The state is set and the voice played even without an avatar; UpdateIdle clears the gesture
    // flag again in that case.
    walking = 0;
    gesturePlaying = 1;
    if (m_avatar != nullptr && g_pMotionLibrary != nullptr) {
        m_avatar->PlayMotion(g_pMotionLibrary->GetMotion(GestureCategory(kChatCategory),
                                                         static_cast<uint32_t>(action), sex == 1),
                             0, true, 0, 0);
    }
    PlayVoice(static_cast<uint8_t>(action), sex == 1 ? 1 : 0);
}

void CRoomChar::PetCommand(const char* text) {
    if (m_record == nullptr || m_record->shownPet == nullptr || petCommandPlaying ||
        m_petAvatar == nullptr || g_pMotionLibrary == nullptr) {
        return;
    }
    const int action = PetWord(text);
    if (action < 0) {
        return;
    }
    const uint32_t kind = static_cast<uint32_t>(m_record->shownPet->petValue);
    // The word's action is the index within the command category: 跑 plays motion 2 of category 7
    // for this kind of pet. It runs once, and the flag set below holds off further commands and
    // the idle until it ends.
    m_petAvatar->PlayMotion(
        g_pMotionLibrary->GetPetMotion(kPetCommand, kind, static_cast<uint32_t>(action)), 0, true,
        0, 0);
    petCommandPlaying = 1;
}

// Called from the bubble's send list when a line is entered. The line goes to the server first,
// whatever follows; null is sent as an empty string. Only then is it tested as a kneel or hug
// word, which needs a free character and a use left.
void CRoomChar::OnChatText(int32_t, const char* text) {
    CMsg chat;
    chat.ID(kChatMsg) << (text != nullptr ? text : "");
    Send(chat);
    // Unsigned subtraction gives the right gap even when the clock wraps past zero between the two
    // readings.
    if (ServerNow() - actionWordStamp < kActionWordMs || gesturePlaying) {
        return;
    }
    CPlayerInfo* local = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    if (local == nullptr) {
        return;
    }
    // The local player's sex picks the table, not this character's own field. Folding is off, so
    // the GBK bytes must be identical.
    const int code =
        local->sex == 1 ? Match(kMaleKneelHug, text, false) : Match(kFemaleKneelHug, text, false);
    // Each code has its own stock of uses. The local count is lowered here as the word is sent,
    // without waiting for an answer.
    if (code < 0 || local->petWordCounts[code] <= 0) {
        return;
    }
    --local->petWordCounts[code];
    CMsg word;
    word.ID(kPetWordMsg) << static_cast<uint8_t>(code);
    Send(word);
}

Ctl2D::CCtlChatBubble* CRoomChar::GetChatControl() const {
    return static_cast<Ctl2D::CCtlChatBubble*>(m_chat.Get());
}

void CRoomChar::BindChatControl(Ctl2D::CCtlChatBubble* control) {
    // The old control is read before m_chat is overwritten, as GetChatControl looks there.
    // Removing first also means that binding the same control twice leaves just one delegate.
    // Since cameraFollow is read only at binding, it has to be set beforehand.
    if (Ctl2D::CCtlChatBubble* old = GetChatControl()) {
        old->SendList().Remove(MakeMemberDelegateStr(this, &CRoomChar::OnChatText));
    }
    m_chat = control;
    if (control == nullptr) {
        return;
    }
    // Only the local player's own bubble opens for typing.
    control->SetInputEnabled(cameraFollow != 0);
    control->SendList().Append(MakeMemberDelegateStr(this, &CRoomChar::OnChatText));
}

void CRoomChar::ShowBubble(const char* text) {
    Ctl2D::CCtlChatBubble* chat = GetChatControl();
    if (chat == nullptr) {
        return;
    }
    // An open input is closed and the selection cleared before the message is shown.
    if (chat->IsInputShown()) {
        chat->ShowInput(false);
        chat->SelectBubble(-1);
    }
    chat->ShowMessage(text);
}

// ---- pet

void CRoomChar::LoadBoardFrames(int board, const char* name) {
    // Emptied first so that without a picture manager the board has no frames, instead of those of
    // the previous expression; UpdatePetExpression then simply moves on.
    m_boardFrames[board].clear();
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture(name, &m_boardFrames[board]);
    }
}

void CRoomChar::ShowBoard(int board, uint32_t picture) {
    // Kept apart from the board, so GetBoardPicture answers even when no board could be made.
    m_boardPicture[board] = picture;
    if (m_boards[board] != nullptr) {
        m_boards[board]->texture = picture;
    }
}

CBillboardSet* CRoomChar::GetBoard(int board) const {
    return board >= 0 && board < 2 ? m_boards[board] : nullptr;
}

uint32_t CRoomChar::GetBoardPicture(int board) const {
    return board >= 0 && board < 2 ? m_boardPicture[board] : 0;
}

// Does nothing without a carried and shown pet. The archive has to be selected before the avatar
// is made. Boards that already exist are kept, and new ones are hung under the render queue's root
// while this class keeps the pointers and deletes them.
void CRoomChar::CreatePet() {
    if (m_record == nullptr || m_record->carriedPetId == -1 || m_record->shownPet == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\petavatar.bin");
    m_petAvatar = CAvatar::CreatePet(m_record->shownPet, 0);
    m_emptyPicture = g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetPicture(kEmptyPicture) : 0;
    // Board 0 carries the face and board 1 the balloon behind it. The camera looks from smaller z,
    // so the slightly smaller z puts the face in front.
    m_boardPosition[0] = D3DXVECTOR3(0, 30, -0.05f);
    m_boardPosition[1] = D3DXVECTOR3(0, 30, 0);
    for (int i = 0; i < 2; ++i) {
        if (g_pRenderQueue == nullptr || m_boards[i] != nullptr) {
            continue;
        }
        CBillboardSet* set = CBillboardSet::CreateInstance();
        set->srcBlend = BLEND_SRCALPHA;
        set->dstBlend = BLEND_INVSRCALPHA;
        set->bucket = 2;
        set->CreateBillboard(D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(30, 30));
        set->SetPosition(m_boardPosition[i]);
        g_pRenderQueue->GetRoot()->AddChild(set);
        m_boards[i] = set;
    }
    ShowBoard(0, m_emptyPicture);
    ShowBoard(1, m_emptyPicture);
    m_exprStep = 1;
    moodA = moodB = 0;
    expressionTrigger = 0;
}

// Changes the shown pet in the record and places it; the pet avatar itself is not rebuilt here.
void CRoomChar::AttachPet(CPetEntry* entry) {
    if (m_record == nullptr) {
        return;
    }
    m_record->ShowOwnPet(entry);
    PlacePet();
}

// Puts the pet 20 units towards smaller z, or on its owner's spot if that is blocked: an owner at
// (10, 0, 50) gets a pet at (10, 0, 30). Only m_petPosition changes here; the petJustAttached flag
// makes the next Update move the avatar.
void CRoomChar::PlacePet() {
    petJustAttached = 1;
    petShouldIdle = 1;
    petMayMove = 0;
    const D3DXVECTOR3 behind(position.x, position.y, position.z - 20);
    m_petPosition = IsWalkable(behind) ? behind : position;
}

void CRoomChar::PetFollow(const D3DXVECTOR3& target) {
    const float dx = m_petPosition.x - target.x;
    const float dz = m_petPosition.z - target.z;
    // With no distance left there is no direction to turn to, so the old angle stays.
    if (dx != 0.0f || dz != 0.0f) {
        m_petAngle = std::atan2(dx, dz);
    }
    // Covers 1% of the remaining distance per call, so the pet slows as it nears: from 100 units
    // away it goes to 99, then 98.01. The step counts calls, not time.
    D3DXVECTOR3 candidate(m_petPosition.x + 0.01f * (target.x - m_petPosition.x), target.y,
                          m_petPosition.z + 0.01f * (target.z - m_petPosition.z));
    // Within 4 units on both axes the step is a fixed 0.1 in x and z instead, whichever side the
    // target is on.
    if (std::fabs(dx) <= 4.0f && std::fabs(dz) <= 4.0f) {
        candidate = D3DXVECTOR3(m_petPosition.x + 0.1f, target.y, m_petPosition.z + 0.1f);
    }
    if (IsWalkable(candidate)) {
        m_petPosition = candidate;
        if (m_petAvatar != nullptr) {
            m_petAvatar->SetPosition(candidate);
        }
        // Clearing the flag on a good step and setting it on a blocked one starts the idle once
        // per obstacle; restarting it on every call would hold it at its first frame.
        petBlocked = 0;
    } else if (!petBlocked && !walking) {
        PlayPetAction(kPetIdle, true);
        petBlocked = 1;
        petCommandPlaying = 0;
    }
    // On arrival beside a standing owner the walk motion gives way to the idle. petShouldIdle is
    // cleared so this happens once until Walk, CheckWalkTarget or PlacePet sets it again.
    if (std::fabs(m_petPosition.x - target.x) <= 4.0f &&
        std::fabs(m_petPosition.z - target.z) <= 4.0f && petShouldIdle && m_petAvatar != nullptr &&
        !walking) {
        PlayPetAction(kPetIdle, true);
        petShouldIdle = 0;
        petCommandPlaying = 0;
    }
}

// Shows the pet's mood as a small sequence, at most one step per call: load the balloon (1), play
// it (2), collect fitting faces (3), pick and load one (4), play it (5), hold it for a second (6,
// 7), then clear and rewind (8). It runs only while triggered and while at least one mood is
// outside its middle range.
void CRoomChar::UpdatePetExpression() {
    if (m_petAvatar == nullptr || !expressionTrigger) {
        return;
    }
    if (moodA >= 30 && moodA <= 90 && moodB >= 40 && moodB <= 90) {
        return;
    }
    ILocalTime* clock = FrameClock();
    switch (m_exprStep) {
    case 1: {
        SetCurrentArc("Datas\\UI.bin");
        LoadBoardFrames(1, driven::kPetBalloon.name);
        m_exprStamp = FrameTime();
        m_exprFrame = 0;
        m_exprChoices.clear();
        m_exprStep = 2;
        break;
    }
    case 2:
    case 5: {
        // Steps 2 and 5 share this code: the balloon on board 1 at 500 ms a frame, the face on
        // board 0 at 100 ms. After the last frame one more period must pass before the step
        // advances, so that frame gets its full time.
        const int board = m_exprStep == 2 ? 1 : 0;
        const uint32_t period = m_exprStep == 2 ? 500 : 100;
        if (clock == nullptr || !clock->IsTimeUp(&m_exprStamp, period, 1)) {
            break;
        }
        if (m_exprFrame < m_boardFrames[board].size()) {
            ShowBoard(board, m_boardFrames[board][m_exprFrame++]);
        } else {
            m_exprFrame = 0;
            ++m_exprStep;
        }
        break;
    }
    case 3:
        // Each mood adds at most one face. With moodA 20 and moodB 95 the list is 1 and 4, and
        // step 4 draws one of them; a negative mood adds nothing.
        if (moodB >= 0 && moodB <= 39) {
            m_exprChoices.push_back(2);
        } else if (moodB > 90) {
            m_exprChoices.push_back(1);
        }
        if (moodA >= 0 && moodA <= 29) {
            m_exprChoices.push_back(4);
        } else if (moodA >= 91) {
            m_exprChoices.push_back(3);
        }
        m_exprStep = 4;
        break;
    case 4: {
        if (m_exprChoices.empty()) {
            // Nothing to show (a negative mood, or moods changed meanwhile): finish.
            m_exprStep = 8;
            break;
        }
        // Choices are numbered from 1, hence the subtraction when indexing the face table. The
        // list is known to hold something here, so the remainder is defined.
        const uint32_t e = m_exprChoices[static_cast<size_t>(std::rand()) % m_exprChoices.size()];
        SetCurrentArc("Datas\\UI.bin");
        LoadBoardFrames(0, driven::kPetFaces[e - 1].name);
        m_exprFrame = 0;
        m_exprStamp = FrameTime();
        m_exprStep = 5;
        break;
    }
    case 6:
        m_exprStamp = FrameTime();
        m_exprStep = 7;
        break;
    case 7:
        if (clock != nullptr && clock->IsTimeUp(&m_exprStamp, 1000, 1)) {
            m_exprStep = 8;
        }
        break;
    // Step 8 lands here. Going back to step 1 lets the next trigger start from the balloon.
    default:
        ShowBoard(0, m_emptyPicture);
        ShowBoard(1, m_emptyPicture);
        expressionTrigger = 0;
        m_exprStep = 1;
        break;
    }
}

// Blanks the pictures only; the step and the trigger keep their values.
void CRoomChar::ClearPetExpression() {
    ShowBoard(0, m_emptyPicture);
    ShowBoard(1, m_emptyPicture);
}

void CRoomChar::PlaceBoards() {
    m_boardPosition[0] =
        D3DXVECTOR3(m_petPosition.x, m_petPosition.y + 30, m_petPosition.z - 0.01f);
    m_boardPosition[1] = D3DXVECTOR3(m_petPosition.x, m_petPosition.y + 30, m_petPosition.z);
    // Called at the end of Update, after the pet has moved, so the boards do not trail a frame
    // behind.
    for (int i = 0; i < 2; ++i) {
        if (m_boards[i] != nullptr) {
            m_boards[i]->SetPosition(m_boardPosition[i]);
        }
    }
}

// ---- couple effect

void CRoomChar::StartCoupleEffect(int32_t, int32_t spin) {
    // A call while the effect is running does not start it again and only stores the new spin
    // value, which UpdateCoupleEffect reads.
    if (!m_coupleRunning) {
        m_couple.StartAtTransform(kCoupleTemplate, 0, 1);
        if (spin) {
            m_couple.SetAutoSpin(0, 0.5f, 0);
        }
        m_coupleRunning = 1;
    }
    m_coupleSpin = spin;
}

void CRoomChar::UpdateCoupleEffect() {
    if (m_avatar == nullptr || !m_coupleRunning || m_bip01 == nullptr) {
        return;
    }
    // A spinning effect gets angle 0; otherwise it turns with the walk direction. It follows the
    // bone in x and z, but its height is fixed at 0.1.
    float angle = 0;
    if (!m_coupleSpin && walkDirection >= 0 && walkDirection <= 3) {
        angle = kWalkFacing[walkDirection];
    }
    m_couple.SetTransform(D3DXVECTOR3(m_bip01->m[3][0], 0.1f, m_bip01->m[3][2]),
                          D3DXVECTOR3(0, angle, 0), D3DXVECTOR3(20, 20, 20));
}

// ---- screen anchor and mouse

void CRoomChar::SetRoomPosition(float x, float y, float z) {
    // Must be set before PlacePet below, which works out the pet's place from it.
    position = D3DXVECTOR3(x, y, z);
    tagAnchor = D3DXVECTOR3(x, y, z - 20.0f);
    positionChanged = 1;
    // A pet made with the character stands at the origin until placed: it goes beside
    // its owner wherever the owner is put.
    PlacePet();
}

// Returns the screen point 15 units above the head bone and refreshes the mouse rectangle on the
// way. If the bone is missing or the projection fails, the caller gets the previous anchor, so the
// tag stays put.
void CRoomChar::GetNameTagPos(float* x, float* y) {
    D3DXVECTOR3 head;
    if (PointOf(BoneMatrix(m_avatar, "Bip01_Head"), 0, 15, &head)) {
        float depth = 0;
        if (ProjectToScreen(head, &anchorX, &anchorY, &depth)) {
            screenDepth = depth;
        }
        D3DXVECTOR3 top;
        D3DXVECTOR3 bottom;
        float tx = 0, ty = 0, bx = 0, by = 0, d = 0;
        // The rectangle spans from 100 above the head and 10 to the left, down to 35 below and 10
        // to the right. A head at (50, 60) gives corners (40, 160) and (60, 25). It is replaced
        // only if both corners project.
        PointOf(BoneMatrix(m_avatar, "Bip01_Head"), 0, 100, &top);
        PointOf(BoneMatrix(m_avatar, "Bip01_Head"), 0, -35, &bottom);
        top.x -= 10;
        bottom.x += 10;
        if (ProjectToScreen(top, &tx, &ty, &d) && ProjectToScreen(bottom, &bx, &by, &d)) {
            m_mouseRect = RECT{static_cast<int32_t>(tx), static_cast<int32_t>(ty),
                               static_cast<int32_t>(bx), static_cast<int32_t>(by)};
        }
    }
    *x = anchorX;
    *y = anchorY;
}

void CRoomChar::HandleMouse() {
    if (g_pInputMgr != nullptr) {
        HandleEvents(g_pInputMgr->GetEvents());
    }
}

void CRoomChar::HandleEvents(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
        // Types from INPUT_KEY_DOWN upwards carry no mouse position.
        if (e.type >= INPUT_KEY_DOWN) {
            continue;
        }
        // The position is packed with x in the low and y in the high 16 bits: 0x00780140 is x 320,
        // y 120. The signed casts keep positions left of or above the window negative.
        const int32_t mx = static_cast<int16_t>(e.b & 0xFFFF);
        const int32_t my = static_cast<int16_t>(e.b >> 16);
        const bool inside = mx >= m_mouseRect.left && mx < m_mouseRect.right &&
                            my >= m_mouseRect.top && my < m_mouseRect.bottom;
        if (!inside) {
            // Any mouse event outside the rectangle drops both marks, so a button released
            // elsewhere does not leave one set.
            hoverFirst = hoverSecond = 0;
            continue;
        }
        const uintptr_t self = reinterpret_cast<uintptr_t>(this);
        switch (e.type) {
        case INPUT_LBUTTON_DOWN:
            hoverFirst = 1;
            break;
        case INPUT_RBUTTON_DOWN:
            hoverSecond = 1;
            break;
        // A release inside fires the list without asking whether the press began here. Listeners
        // receive this character's address as the argument.
        case INPUT_LBUTTON_UP:
            hoverFirst = 0;
            firstButtonList.Fire1(self);
            break;
        case INPUT_RBUTTON_UP:
            hoverSecond = 0;
            secondButtonList.Fire1(self);
            break;
        case INPUT_LBUTTON_DBLCLK:
            doubleClickList.Fire1(self);
            break;
        default:
            break;
        }
    }
}

// ---- per frame

void CRoomChar::Update() {
    if (m_avatar == nullptr) {
        return;
    }
    if (blendFactor > 0) {
        // The factor falls towards 0 and is held there, so the offset slides from blendStart to
        // blendEnd: from 10 to 0, a factor of 0.25 gives 2.5.
        blendFactor = std::max(0.0f, blendFactor - static_cast<float>(FrameElapsed()) * blendRate);
    }
    offset = blendEnd + (blendStart - blendEnd) * blendFactor;
    // The facing is in degrees and needs converting; the pet's angle comes from atan2 and is
    // already in radians.
    m_avatar->SetRotationYawPitchRoll(0, D3DXToRadian(facing), 0);
    if (m_petAvatar != nullptr) {
        m_petAvatar->SetRotationYawPitchRoll(0, m_petAngle, 0);
    }
    if (cameraFollow && g_pCameraMgr != nullptr) {
        CCamera* camera = g_pCameraMgr->GetCamera();
        const D3DXVECTOR3 moved =
            m_hasLastPosition ? position - m_lastPosition : D3DXVECTOR3(0, 0, 0);
        // Of this sum only y survives, as x and z are set from the position just below. The first
        // call has no previous position and adds nothing.
        cameraEye = camera->GetEye() + moved;
        cameraEye.x = std::clamp(position.x, -115.0f, 95.0f);
        // The two z limits belong together: the target stops at -181 and the eye at -421, which is
        // 240 less, so the viewing distance holds at the edge too.
        cameraEye.z = std::max(position.z - 240.0f, -421.0f);
        const D3DXVECTOR3 target(std::clamp(position.x, -115.0f, 95.0f), position.y + 50,
                                 std::max(position.z, -181.0f));
        if (!camera->eyeKeys.empty()) {
            camera->eyeKeys.front() = CameraKey{cameraEye.x, cameraEye.y, cameraEye.z, 0};
        }
        if (!camera->targetKeys.empty()) {
            camera->targetKeys.front() = CameraKey{target.x, target.y, target.z, 0};
        }
        // Runs before GetNameTagPos, so the tag and mouse rectangle are projected after the camera
        // has moved.
        g_pCameraMgr->Update();
    }
    m_lastPosition = position;
    m_hasLastPosition = true;
    if (petJustAttached && m_petAvatar != nullptr) {
        m_petAvatar->SetPosition(m_petPosition);
        PlayPetAction(kPetIdle, true);
        petJustAttached = 0;
        // Skips following for this one call, so a pet just put down is shown at its place first;
        // the flag is cleared at the end of Update.
        m_petAttachChecked = 1;
    }
    m_avatar->SetPosition(offset + position);
    float x = 0, y = 0;
    GetNameTagPos(&x, &y);
    // The bubble carries its chain, input edit and input pictures as children; its
    // rectangle stands where it was created relative to the head, above it.
    if (Ctl2D::CCtlChatBubble* chat = GetChatControl()) {
        chat->m_x = x + static_cast<float>(chat->GetCreateRect().left);
        chat->m_y = y + static_cast<float>(chat->GetCreateRect().top);
    }
    if (Ctl2D::CCtlBase* tag = label) {
        tag->m_x = x;
        tag->m_y = y;
    }
    if (!m_petAttachChecked && m_petAvatar != nullptr) {
        D3DXVECTOR3 target = position;
        if (walking) {
            // The pet's target lies 20 units from the owner on the side given by the direction:
            // direction 1 adds 20 to x.
            switch (walkDirection) {
            case 0:
                target.z -= 20;
                break;
            case 1:
                target.x += 20;
                break;
            case 2:
                target.z += 20;
                break;
            case 3:
                target.x -= 20;
                break;
            default:
                break;
            }
            // PlacePet clears petMayMove and Walk sets it, so a freshly placed pet stays where it
            // was put until its owner walks.
            PetFollow(target);
        } else if (petMayMove) {
            static const D3DXVECTOR3 kSpots[3] = {{-20, 0, 0}, {20, 0, 0}, {0, 0, -20}};
            PetFollow(position + kSpots[std::clamp(petSpot, 0, 2)]);
        }
    }
    m_petAttachChecked = 0;
    PlaceBoards();
}
