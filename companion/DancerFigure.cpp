// The dancer's figure: the avatar built from the account record, its idle motion, the
// rotation and volume keys and the speed factor.
#include <algorithm>

#include "character/Avatar.h"
#include "character/DressTable.h"
#include "companion/CompanionConfig.h"
#include "companion/DancerCore.h"
#include "companion/WardRobeDlg.h"
#include "sound/SoundHandle.h"
#include "sound/SoundMgr.h"
#include "system/AnimPlayer.h"
#include "system/File.h"
#include "system/Model.h"
#include "system/PasFile.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "system/ZorException.h"

namespace {

// Keeps the dancer's avatar in step with the account record and turns held keys into movement and
// volume. BuildAvatar makes a new avatar and RedressAvatar changes the parts of the present one;
// both drop it when a resource raises, so the other methods test for null. The arrow and numpad
// handlers only note which key is held, and UpdateDancer applies it on each call. That call then
// turns the avatar and runs the bar clock or the music-only check, both of which end a song with
// StopSong followed by PlayNextInPlaylist.
constexpr float kDegreesPerMs = 0.1f;
constexpr float kPitchLimit = 30.0f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kIdleSpeed = 0.03f;
constexpr float kMinSpeed = 0.125f;
constexpr float kMaxSpeed = 8.0f;
constexpr int kVolumeStep = 2;
enum : uint32_t { kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40,
                  kNumpadPlus = 107, kNumpadMinus = 109 };

// The slot's model with the glow flag of its item; an item without a model empties it.
void DressSlot(CAvatar* avatar, int slot, int32_t item) {
    // Stays null when the manager, the table entry or the model name is missing, and SetPart then
    // receives null for the slot.
    CModel* model = nullptr;
    DressEntry entry;
    if (g_pResourceMgr != nullptr && GetDressTable().Find(item, &entry) &&
        !entry.modelName.empty()) {
        model = g_pResourceMgr->GetModel(entry.modelName.c_str());
    }
    avatar->SetPart(slot, model, IsGlowItem(item) ? 1 : 0);
    // GetModel hands over a reference; it is given back once the avatar has the part.
    if (model != nullptr) {
        model->Release();
    }
}

} // namespace

void CDancerCore::DeleteAvatar() {
    delete m_avatar;
    m_avatar = nullptr;
}

// The old avatar goes first, so an early return or an exception leaves m_avatar null rather than
// pointing at a half-built figure.
void CDancerCore::BuildAvatar() {
    DeleteAvatar();
    if (g_pResourceMgr == nullptr) {
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    // Broken models or motions leave the companion without a dancer; it runs on.
    try {
        CSkeleton* skeleton =
            g_pResourceMgr->GetSkeleton(m_record.sex == 1 ? "male.hrc" : "female.hrc");
        m_avatar = CAvatar::Create(skeleton);
        // Released before the null test below, so that the early return does not keep the
        // reference.
        if (skeleton != nullptr) {
            skeleton->Release();
        }
        if (m_avatar == nullptr) {
            return;
        }
        for (int slot = 0; slot < zaz::kPartSlots; ++slot) {
            if (m_record.equippedItems[slot] != kEmptyItem) {
                DressSlot(m_avatar, slot, m_record.equippedItems[slot]);
            }
        }
        m_avatar->SetBodySize(1.0f, zaz::BodyScale(m_record.sex, m_record.bodySize));
        m_avatar->SetSkinTone(m_record.skinTone, m_record.sex);
        m_avatar->SetPositionXYZ(0, 0, 0);
        PlayIdleMotion();
        if (m_wardrobe != nullptr) {
            m_wardrobe->BuildPreview();
        }
    } catch (const CZorException&) {
        DeleteAvatar();
    }
}

// Works on the living avatar, so unlike BuildAvatar it must also clear the slots that have become
// empty. Body size, position and motion are left as they are.
void CDancerCore::RedressAvatar() {
    if (m_avatar == nullptr) {
        BuildAvatar(); // nothing to dress yet
        return;
    }
    SetCurrentArc("Datas\\Avatar.bin");
    try {
        for (int slot = 0; slot < zaz::kPartSlots; ++slot) {
            const int32_t item = m_record.equippedItems[slot];
            if (item != kEmptyItem) {
                DressSlot(m_avatar, slot, item);
            } else {
                m_avatar->WearItem(slot, 0, 0);
            }
        }
        m_avatar->SetSkinTone(m_record.skinTone, m_record.sex);
    } catch (const CZorException&) {
        DeleteAvatar();
    }
}

// The speed is set anew because PlayStep leaves the rate of the last dance step on the same
// player.
void CDancerCore::PlayIdleMotion() {
    if (m_avatar == nullptr || !m_motions) {
        return;
    }
    m_avatar->GetAnimPlayer()->SetSpeed(kIdleSpeed);
    if (CMotion* motion = m_motions->GetRandomMotion(0, m_record.sex == 1)) {
        m_avatar->PlayMotion(motion, 1, true, 0, 0);
    }
}

void CDancerCore::UpdateDancer() {
    if (m_arrowKey >= 0) {
        // The angle comes from the base and the whole time held, not from steps per call, so the
        // frame rate does not matter: 500 ms of the left key adds 50 degrees to m_baseYaw.
        const float t = static_cast<float>(Now() - m_arrowTime);
        switch (m_arrowKey) {
        case kLeft:
            m_yaw = m_baseYaw + kDegreesPerMs * t;
            break;
        case kRight:
            m_yaw = m_baseYaw - kDegreesPerMs * t;
            break;
        case kUp:
            m_pitch = m_basePitch + kDegreesPerMs * t;
            break;
        case kDown:
            m_pitch = m_basePitch - kDegreesPerMs * t;
            break;
        default:
            break;
        }
        // Only the pitch is limited: 400 ms of the up key from 0 would give 40 degrees and stops
        // at 30. The yaw may turn without end.
        m_pitch = std::clamp(m_pitch, -kPitchLimit, kPitchLimit);
    }
    // Volume moves by 2 on each call while the key is held, so its pace follows the call rate.
    if (m_numpadKey == kNumpadPlus) {
        SetVolume(m_volume + kVolumeStep);
    } else if (m_numpadKey == kNumpadMinus) {
        SetVolume(m_volume - kVolumeStep);
    }
    if (m_avatar != nullptr) {
        m_avatar->SetRotationYawPitchRoll(m_pitch * kRadiansPerDegree,
                                          m_yaw * kRadiansPerDegree, 0);
        m_avatar->UpdateTransform(false);
    }
    UpdateBars();
    UpdateMusicOnly();
}

// StopSong clears m_musicOnly before the next song is requested. The request only sends a message,
// so without that each call until the answer would send another.
void CDancerCore::UpdateMusicOnly() {
    if (m_musicOnly == 0 || m_paused != 0) {
        return;
    }
    const CSoundHandle* song = g_pSoundMgr != nullptr ? g_pSoundMgr->songHandle : nullptr;
    if (song != nullptr && song->IsPlaying()) {
        return;
    }
    StopSong();
    PlayNextInPlaylist();
}

void CDancerCore::UpdateBars() {
    if (m_danceMode != 0 || !m_danceFile) {
        return;
    }
    const uint32_t now = Now();
    if (now - m_barStart >= m_barLength) {
        m_barStart = now;
        const int32_t bars = static_cast<int32_t>(m_danceFile->GetGroupCount());
        // With 4 bars the indices run from 0 to 3, and the song ends when bar 3 has run out.
        if (m_barIndex >= bars - 1) {
            StopSong();
            PlayNextInPlaylist();
            return;
        }
        EnterBar(m_barIndex + 1);
        NextDanceStep();
        // SetSpeed only stores the factor. It reaches the music here, at the same bar border where
        // EnterBar uses it for the new bar's length.
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->SetSongFrequency(44000.0f * m_speed);
        }
    }
    if (m_danceMode == 0) {
        UpdateDance();
    }
}

void CDancerCore::SetSpeed(float speed) {
    m_speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
}

// Acts on release, so holding the key does not double the speed repeatedly. From 1, three presses
// reach 8 and a fourth changes nothing.
void CDancerCore::OnSpeedKey(uint8_t down, uint32_t key) {
    if (down != 0) {
        return;
    }
    if (key == kPageUp) {
        SetSpeed(m_speed * 2);
    } else if (key == kPageDown) {
        SetSpeed(m_speed / 2);
    }
}

void CDancerCore::OnArrowKey(uint8_t down, uint32_t key) {
    if (down != 0) {
        m_arrowKey = static_cast<int32_t>(key);
        // Releasing a key other than the one held is ignored, so a second arrow key takes over
        // from the first.
        m_arrowTime = Now();
    } else if (static_cast<int32_t>(key) == m_arrowKey) {
        m_arrowKey = -1;
        m_arrowTime = 0;
    } else {
        return;
    }
    // Press and release both make the present angles the new base. A repeated key-down therefore
    // carries on from where the avatar stands instead of jumping back.
    m_basePitch = m_pitch;
    m_baseYaw = m_yaw;
}

void CDancerCore::OnNumpadKey(uint8_t down, uint32_t key) {
    if (down != 0) {
        m_numpadKey = static_cast<int32_t>(key);
    } else if (static_cast<int32_t>(key) == m_numpadKey) {
        m_numpadKey = -1;
    }
}
