/*
 * Starts and ends the animations of the effect layer. Each Start or Show call picks a slot, fills
 * it through Begin with a picture list and its frame count, and leaves the stepping to Update and
 * the drawing to Render. The sub-mode is read from the room once, in the constructor, so a later
 * change of it does not reach this object. Hit and held-note calls also fire delegates, which
 * report the event even while the lane effects are hidden.
 */
#include "note/NoteEffect.h"

#include "2DControl/UINode.h"
#include "data/RoomMgr.h"
#include "note/SubMode.h"
#include "platform/clock/Utilix.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"
#include "system/TextureMgr.h"

uint32_t CNoteEffect::Now() {
    ILocalTime* clock = FrameClock();
    return clock ? clock->GetTime() : 0;
}

// Without a clock every step is due, so one-shot animations can still end.
bool CNoteEffect::TimeUp(uint32_t* stamp, uint32_t period) {
    ILocalTime* clock = FrameClock();
    return clock ? clock->IsTimeUp(stamp, period, 1) : true;
}

CNoteEffect::CNoteEffect() : m_node(std::make_unique<Ctl2D::CUIPiece>()) {
    const CRoomMgr* room = g_pRoomMgr;
    if (room) {
        m_subMode = room->subMode;
        m_showTimeRoom = room->showTime;
        const bool padCentred = g_pClientConfig && g_pClientConfig->GetNotesPadPos() == 1;
        m_centred = padCentred && room->showTime == 0 && room->mode != CRoomMgr::kModeItemBattle &&
                    room->currentServer != CRoomMgr::kStageServer;
    }
    // The falling sub-mode is centred whatever the pad setting, ShowTime or server decided above.
    if (m_subMode == kSubModeDown) {
        m_centred = 1;
    }
}

CNoteEffect::~CNoteEffect() {
    if (g_pTextureMgr) {
        for (uint32_t handle : m_heldPictures) {
            if (handle != 0) {
                g_pTextureMgr->ReleaseTexture(handle);
            }
        }
    }
}

void CNoteEffect::LoadAnim(const char* anName, int index) {
    std::vector<uint32_t>& list = m_lists[index];
    // Handles from an earlier load are not released here; m_heldPictures keeps their references
    // until the destructor.
    list.clear();
    if (!g_pTextureMgr) {
        return;
    }
    g_pTextureMgr->LoadTextureAnim(nullptr, anName, &list);
    m_heldPictures.insert(m_heldPictures.end(), list.begin(), list.end());
}

int CNoteEffect::AddEffectList(const char* anName, int index) {
    if (index < 0 || index >= kListCount) {
        return 1;
    }
    LoadAnim(anName, index);
    // Only the hit list has companions. The drum block must come second: in a ShowTime room it
    // replaces the list 22 stored just before with the big drum hit.
    if (index == kListHit) {
        if (m_showTimeRoom) {
            LoadAnim(anName, kListSavedHit);
            LoadAnim("Eft_SHOWTIME\\Eft_Hit.an", kListShowTimeHit);
        }
        if (m_subMode == kSubModeDrum) {
            LoadAnim("EFT_DRUM\\Eft_Hit.an", kListDrumHit);
            LoadAnim("EFT_DRUM\\Eft_Hit_Bn.an", kListSavedHit);
            // The copy shares handles that LoadAnim has already recorded, so it needs no
            // references of its own.
            m_lists[kListHit] = m_lists[kListDrumHit];
        }
    }
    return 1;
}

// A spark already running on list 2 keeps the old frame count but draws from the new pictures.
void CNoteEffect::UseHitList(int from) {
    if (from >= 0 && from < kListCount && from != kListHit) {
        m_lists[kListHit] = m_lists[from];
    }
}

// The reset also puts part back to 0, so callers set part, or a banner its frame, on the returned
// slot afterwards.
NoteEffectSlot& CNoteEffect::Begin(int slot, float x, float y, uint32_t period, int list,
                                   int frameCount, int loop) {
    NoteEffectSlot& s = m_slots[slot];
    s = NoteEffectSlot{};
    s.x = x;
    s.y = y;
    s.list = list;
    s.frame = 0;
    s.frameCount = frameCount;
    s.partFrames = frameCount;
    s.active = 1;
    s.period = period;
    s.stamp = Now();
    s.loop = loop;
    return s;
}

// Listeners hear of the hit before any check, so it is reported even when no spark is shown.
void CNoteEffect::StartHit(float x, float y, uint32_t period, int list, int8_t lane) {
    m_onHitStarted.Fire2(static_cast<uintptr_t>(lane), 0);
    if (m_hideLaneEffects || list < 0 || list >= kListCount) {
        return;
    }
    for (int i = 0; i < kHitSlots; ++i) {
        if (!m_slots[i].active) {
            // The list is cut into equal parts: 24 pictures in 4 parts give 6 frames per spark.
            // The division drops a remainder.
            const int parts = m_subMode == kSubModeMoveUp ? 6 : 4;
            NoteEffectSlot& s = Begin(i, x, y, period, list, ListFrames(list) / parts, 0);
            s.part = lane;
            return;
        }
    }
    // All sparks busy: this one is dropped.
}

void CNoteEffect::StartHeld(float x, float y, uint32_t period, int list, int8_t lane) {
    if (lane < 0 || lane > 6 || list < 0 || list >= kListCount) {
        return;
    }
    const int slot = kHeldSlot + lane;
    // Marked active before the hidden check, because EndHeld ignores inactive slots and would
    // otherwise not report the end of a hidden glow.
    m_slots[slot].active = 1;
    m_onHitStarted.Fire2(static_cast<uintptr_t>(lane), 1);
    if (m_hideLaneEffects) {
        return;
    }
    const int parts = m_subMode == kSubModeMoveUp ? 6 : 4;
    NoteEffectSlot& s = Begin(slot, x, y, period, list, ListFrames(list) / parts, 1);
    s.part = lane;
}

void CNoteEffect::EndHeld(int8_t lane) {
    if (lane < 0 || lane > 6) {
        return;
    }
    const int slot = kHeldSlot + lane;
    if (!m_slots[slot].active) {
        return;
    }
    m_onHeldEnded.Fire1(static_cast<uintptr_t>(lane));
    const NoteEffectSlot held = m_slots[slot];
    // All lanes share this one slot, so a second note ending soon after restarts the animation at
    // its own place.
    Begin(kHeldEndSlot, held.x, held.y, 100, kListHeldEnd, ListFrames(kListHeldEnd), 0);
    ClearSlot(slot);
}

// Each call restarts the popup at frame 0. The slot loops, so the counter stays up until it is
// cleared.
void CNoteEffect::ShowCombo(uint32_t period, int value) {
    float x = m_centred ? 413.0f : 170.0f;
    float y = 286.0f;
    if (m_subMode == kSubModeMoveUp) {
        x = 120.0f;
        y = 386.0f;
    } else if (m_subMode == kSubModeDrum) {
        x = 130.0f;
    }
    Begin(kComboSlot, x, y, period, kListComboLabel, ListFrames(kListComboLabel), 1);
    m_comboValue = value;
    m_comboLooped = 0;
}

void CNoteEffect::ShowGrade(int list, uint32_t period) {
    if (list < 0 || list >= kListCount) {
        return;
    }
    float x = m_centred ? 413.0f : 170.0f;
    float y = 216.0f;
    if (m_subMode == kSubModeMoveUp) {
        x = 385.0f;
        y = 372.0f;
    } else if (m_subMode == kSubModeDrum) {
        x = 130.0f;
        y = 536.0f;
    }
    Begin(kGradeSlot, x, y, period, list, ListFrames(list), 0);
}

// The sign does not loop: after its last frame StepSlot clears the slot, and ClearSlot moves
// m_state on to STATE_READY_DONE.
void CNoteEffect::StartReady(float x, float y, uint32_t period) {
    Begin(kReadySlot, x, y, period, kListReady, ListFrames(kListReady), 0);
    m_state = STATE_READY;
}

void CNoteEffect::StartGo(float x, float y, uint32_t period) {
    Begin(kGoSlot, x, y, period, kListGo, ListFrames(kListGo), 0);
    m_state = STATE_GO;
}

void CNoteEffect::StartBanner(int frame, uint32_t period) {
    // A frame count of -1 is never reached by the frame, which here only selects the picture; the
    // banner ends by m_bannerStep instead.
    NoteEffectSlot& s = Begin(kBannerSlot, 400.0f, 300.0f, period, kListBanner, -1, 0);
    s.frame = frame;
    m_bannerStep = 0;
    m_state = STATE_BANNER;
}

void CNoteEffect::StartRoundBanner(int frame, uint32_t period) {
    NoteEffectSlot& s = Begin(kRoundBannerSlot, 400.0f, 300.0f, period, kListRoundBanner, -1, 0);
    s.frame = frame;
    // Both banners share this step counter, so starting one also restarts the slide of the other.
    m_bannerStep = 0;
    m_state = STATE_ROUND_BANNER;
}

void CNoteEffect::StartBurst(float x, float y, uint32_t period, int8_t n) {
    // The range keeps the slot within 119-126, just below the lane marks at 127.
    if (n < 0 || n > 7) {
        return;
    }
    NoteEffectSlot& s =
        Begin(kBurstSlot + n, x, y + 80.0f, period, kListBurst, ListFrames(kListBurst), 0);
    s.part = n;
}

void CNoteEffect::StartLaneMark(float x, float y, uint32_t period, int8_t n) {
    if (n < 0 || n > 7) {
        return;
    }
    NoteEffectSlot& s =
        Begin(kLaneMarkSlot + n, x, y, period, kListLaneMark, ListFrames(kListLaneMark), 0);
    s.part = n;
}

void CNoteEffect::StartFog(float x, float y, uint32_t period, int k) {
    if (k < 0 || k > 4) {
        return;
    }
    Begin(kFogSlot + k, x, y, period, kListFog, ListFrames(kListFog), 1);
    // StepSlot places the cloud anew from this base at each step, so its random offsets do not add
    // up to a drift.
    m_fogBaseX[k] = x;
    m_fogBaseY[k] = y;
}

void CNoteEffect::StartStageEvent(int kind, uint32_t period) {
    if (kind < 0 || kind > 3) {
        return;
    }
    const int list = kListStageEvent + kind;
    Begin(kStageEventSlot + kind, 400.0f, 300.0f, period, list, ListFrames(list), 1);
    // One start time serves all four kinds, so a new event also prolongs one still running.
    m_eventStart = Now();
}
