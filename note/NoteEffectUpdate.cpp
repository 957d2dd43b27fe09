/*
 * Advances the running animations once a frame and clears those that have ended. Update passes
 * each active slot to StepSlot, which moves its frame when the period is up and then loops or
 * clears it. ClearSlot is also what carries m_state forward when the ready and go signs end, so
 * the start of play depends on it.
 */
#include "note/NoteEffect.h"
#include "system/Random.h"

namespace {

constexpr int kBannerSteps = 50;
constexpr uint32_t kStageEventMs = 3000;
// Once the counter has run through, it loops over its last frames only.
constexpr int kComboLoopFrame = 19;

bool IsHeldGlow(int slot) {
    return slot >= CNoteEffect::kHeldSlot && slot < CNoteEffect::kHeldSlot + 7;
}

} // namespace

// Changes m_state for the sign and banner slots even when the slot was not running.
void CNoteEffect::ClearSlot(int slot) {
    if (slot < 0 || slot >= kSlotCount) {
        return;
    }
    m_slots[slot] = NoteEffectSlot{};
    m_loops[slot] = 0;
    if (slot == kBannerSlot || slot == kRoundBannerSlot) {
        m_state = STATE_IDLE;
    } else if (slot == kReadySlot) {
        m_state = STATE_READY_DONE;
    } else if (slot == kGoSlot) {
        m_state = STATE_GO_DONE;
    }
}

void CNoteEffect::ClearFog() {
    for (int k = 0; k < 5; ++k) {
        ClearSlot(kFogSlot + k);
    }
}

void CNoteEffect::ClearStageEvents() {
    for (int k = 0; k < 4; ++k) {
        ClearSlot(kStageEventSlot + k);
    }
}

void CNoteEffect::ClearCombo() {
    ClearSlot(kComboSlot);
    for (int slot = kComboSlot; slot <= kComboSlot + 3; ++slot) {
        m_loops[slot] = 0;
    }
    m_comboLooped = 0;
}

// Held glows vanish here without m_onHeldEnded being fired.
void CNoteEffect::ClearAll() {
    for (int i = 0; i < kSlotCount; ++i) {
        m_slots[i] = NoteEffectSlot{};
        m_loops[i] = 0;
    }
    m_state = STATE_IDLE;
    m_bannerStep = 0;
    m_comboValue = 0;
    m_comboLooped = 0;
}

void CNoteEffect::Update() {
    for (int i = 0; i < kSlotCount; ++i) {
        if (!m_slots[i].active || (m_hideLaneEffects && IsHeldGlow(i))) {
            continue;
        }
        StepSlot(i);
    }
}

void CNoteEffect::StepSlot(int i) {
    NoteEffectSlot& s = m_slots[i];
    // With 6 frames the frame runs 0 to 5; on reaching 6 it is handled at once below, so Render
    // does not see it.
    if (TimeUp(&s.stamp, s.period)) {
        if (i == kBannerSlot || i == kRoundBannerSlot) {
            if (++m_bannerStep >= kBannerSteps) {
                ClearSlot(i);
                return;
            }
        } else {
            // An empty list has no frames to cycle: it simply runs out.
            s.frame = s.frameCount > 0 ? s.frame % s.frameCount + 1 : s.frame + 1;
        }
        if (i == kComboSlot && m_loops[i] >= 1) {
            m_comboLooped = 1;
        }
        if (i >= kFogSlot && i < kFogSlot + 5) {
            const int k = i - kFogSlot;
            auto& random = GameRandom();
            const uint32_t r1 = random();
            const uint32_t r2 = random();
            const uint32_t r3 = random();
            // Offsets are 0-9 across and 0-18 down from the base, and the scale is 0.95 to 1.04.
            s.x = m_fogBaseX[k] + static_cast<float>(r1 % 10);
            s.y = m_fogBaseY[k] + static_cast<float>(r2 % 19);
            m_fogScale[k] = static_cast<float>(r3 % 10 + 95) / 100.0f;
        }
        if (i >= kStageEventSlot && i < kStageEventSlot + 4 &&
            TimeUp(&m_eventStart, kStageEventMs)) {
            // Cleared before listeners are called, so an event started by one of them survives.
            ClearStageEvents();
            m_onEventDone.Fire1(static_cast<uintptr_t>(i - kStageEventSlot));
            return;
        }
    }
    if (s.frame != s.frameCount) {
        return;
    }
    if (!s.loop) {
        ClearSlot(i);
        return;
    }
    ++m_loops[i];
    s.frame = 0;
    if (i == kComboSlot) {
        if (m_loops[i] >= 1) {
            m_comboLooped = 1;
        }
        // A list of 25 frames then repeats 19 to 24; one of 19 or fewer restarts at 0.
        if (m_comboLooped && kComboLoopFrame < s.frameCount) {
            s.frame = kComboLoopFrame;
        }
    }
}
