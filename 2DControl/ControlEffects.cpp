/*
 * Animates UI nodes over time: alpha, scale, position, rotation and picture. StepOnNodeClock turns
 * elapsed node time into calls of Begin and Step, which move the effect's values and write them
 * into the node. Rotation has its own Update, which counts steps on the system clock and can speed
 * up or slow down. A last step time of 0 marks a node-clock effect that has not begun, and the
 * Restart methods rely on that. Start, cycle and finish are announced through delegate lists that
 * receive the effect's address.
 */
#include "2DControl/ControlEffects.h"

#include <algorithm>
#include <cmath>

#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "platform/clock/Clock.h"
#include "system/FrameClock.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

constexpr float kTwoPi = 6.28318530718f;

// One step of one or two ramps; true when a cycle completed. A bound counts as reached
// only when every ramp has reached its own.
bool StepRamps(Ramp* ramps, int count, bool backward, bool& goingBack) {
    // With start 0, end 1 and change 0.25, four calls give 0.25, 0.5, 0.75 and 1, and the fourth
    // reports the cycle. A one-way ramp shows its end until the next call, which only jumps back
    // to the start and returns false.
    if (!goingBack) {
        bool atEnd = true;
        for (int i = 0; i < count; ++i) {
            atEnd = atEnd && ramps[i].value == ramps[i].end;
        }
        if (atEnd && !backward) {
            for (int i = 0; i < count; ++i) {
                ramps[i].value = ramps[i].start;
            }
            return false;
        }
        bool reached = true;
        for (int i = 0; i < count; ++i) {
            Ramp& r = ramps[i];
            r.value += r.change;
            // Testing both bounds serves rising and falling ramps alike. The start is itself a
            // bound, but adding the change has already moved the value off it. A ramp of no length
            // counts as reached at once.
            if (r.value >= std::max(r.start, r.end) || r.value <= std::min(r.start, r.end)) {
                r.value = r.end;
            } else {
                reached = false;
            }
        }
        if (!reached) {
            return false;
        }
        if (backward) {
            goingBack = true;
            return false;
        }
        return true;
    }
    bool reached = true;
    for (int i = 0; i < count; ++i) {
        Ramp& r = ramps[i];
        r.value -= r.change;
        // Values are not clamped on the way back; all are set to their exact start once every ramp
        // has arrived.
        if (!(r.value >= std::max(r.start, r.end) || r.value <= std::min(r.start, r.end))) {
            reached = false;
        }
    }
    if (!reached) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        ramps[i].value = ramps[i].start;
    }
    goingBack = false;
    return true;
}

} // namespace

namespace {
bool g_instantTransitions = false;
} // namespace

// Makes StepsPerPeriod return 1 and StepOnNodeClock count steps of 1. A change already computed
// stays until it is next recomputed, for example by SetElapse.
void SetInstantTransitions(bool instant) {
    g_instantTransitions = instant;
}

bool InstantTransitions() {
    return g_instantTransitions;
}

// ---- base ----

CEftBase::CEftBase(const EffectParams& params)
    : m_running(params.running), m_node(params.node), m_elapse(std::max(1u, params.elapse)),
      m_limit(params.limit), m_startTime(params.startTime) {
    // The node may be null; the stepping code then does nothing.
    if (m_node) {
        m_node->AddEffect(this);
    }
    m_finishList.Append(MakeMemberDelegate(this, &CEftBase::OnFinish));
    m_cycleList.Append(MakeMemberDelegate(this, &CEftBase::OnCycle));
}

void CEftBase::Rewind() {
    m_count = 0;
    m_running = false;
}

void CEftBase::SetElapse(uint32_t ms) {
    // A layout's "elapse" of 0 would divide by zero: the shortest step instead.
    m_elapse = std::max(1u, ms);
}

// Leaves the effect both not running and stopped, so clearing only one of the flags does not set
// it going. The zero step time makes the next run go through Begin.
void CEftBase::StopAtStart() {
    Rewind();
    m_lastStep = 0;
    m_stopped = true;
}

float CEftBase::StepsPerPeriod(uint32_t period) const {
    if (g_instantTransitions) {
        return 1.0f;
    }
    // A period of 800 at 100 per step is 8 steps. The minimum of 1 keeps a period shorter than one
    // step from giving a change larger than the whole distance.
    return std::max(1.0f, static_cast<float>(period) / static_cast<float>(m_elapse));
}

void CEftBase::StepOnNodeClock() {
    if (!m_running || m_stopped || m_node == nullptr) {
        return;
    }
    const uint32_t now = m_node->m_clock;
    // Checked before anything else, so an effect already at its limit neither begins nor steps.
    if (LimitReached()) {
        m_finishList.Fire1(reinterpret_cast<uintptr_t>(this));
        return;
    }
    if (now < m_startTime) {
        return;
    }
    // The first due update only sets the start values and the time stamp; stepping begins on a
    // later one.
    if (m_lastStep == 0) {
        Begin();
        m_lastStep = now;
        m_startList.Fire1(reinterpret_cast<uintptr_t>(this));
        return;
    }
    // With a step of 50 and 120 elapsed, two steps run and the remaining 20 are dropped, because
    // the stamp is set to now. When no step is due the stamp stays, so short frames add up.
    const uint32_t steps = (now - m_lastStep) / (g_instantTransitions ? 1u : m_elapse);
    for (uint32_t i = 0; i < steps; ++i) {
        // Tested before every step, so catching up several at once cannot run past the limit. If
        // the last step of the batch reaches it, the check at the top fires the finish on the next
        // update.
        if (LimitReached()) {
            m_finishList.Fire1(reinterpret_cast<uintptr_t>(this));
            return;
        }
        Step();
        m_lastStep = now;
    }
}

// ---- AlphaBlend ----

CEftAlphaBlend::CEftAlphaBlend(const AlphaBlendParams& params)
    : CEftBase(params), m_period(params.period), m_backward(params.backward) {
    m_ramp.start = params.startAlpha;
    m_ramp.end = params.endAlpha;
    m_ramp.value = params.startAlpha;
    Recompute();
}

// A one-way fade moves twice as far per step: from 0 to 1 over 8 steps the change is 0.125,
// doubled to 0.25, so the end is reached in 4 steps. With m_backward each direction takes the full
// 8.
void CEftAlphaBlend::Recompute() {
    m_ramp.change = (m_ramp.end - m_ramp.start) / StepsPerPeriod(m_period);
    if (!m_backward) {
        m_ramp.change *= 2;
    }
}

void CEftAlphaBlend::SetElapse(uint32_t ms) {
    CEftBase::SetElapse(ms);
    Recompute();
}

void CEftAlphaBlend::Begin() {
    m_ramp.value = m_ramp.start;
    m_node->m_alpha = m_ramp.value;
}

void CEftAlphaBlend::Step() {
    // The cycle is announced before the node gets its new alpha, so a listener still sees the
    // previous value there.
    if (StepRamps(&m_ramp, 1, m_backward, m_goingBack)) {
        m_cycleList.Fire1(reinterpret_cast<uintptr_t>(this));
    }
    m_node->m_alpha = m_ramp.value;
}

void CEftAlphaBlend::Rewind() {
    CEftBase::Rewind();
    m_goingBack = false;
    m_ramp.value = m_ramp.start;
    if (m_node) {
        m_node->m_alpha = m_ramp.value;
    }
}

// Rewind clears m_running, so the flag has to be set after it. Zeroing the step time sends the
// next due update through Begin.
void CEftAlphaBlend::Restart() {
    Rewind();
    m_running = true;
    m_lastStep = 0;
    m_stopped = false;
}

// ---- Scale ----

CEftScale::CEftScale(const ScaleParams& params)
    : CEftBase(params), m_centreX(params.centreX), m_centreY(params.centreY),
      m_period(params.period), m_backward(params.backward) {
    m_x = {params.startX, params.endX, params.startX, 0};
    m_y = {params.startY, params.endY, params.startY, 0};
    Recompute();
}

// Both axes use the same number of steps, so they arrive together even over different distances.
// One-way scaling is doubled as in the alpha fade.
void CEftScale::Recompute() {
    const float steps = StepsPerPeriod(m_period);
    const float factor = m_backward ? 1.0f : 2.0f;
    m_x.change = (m_x.end - m_x.start) / steps * factor;
    m_y.change = (m_y.end - m_y.start) / steps * factor;
}

void CEftScale::SetElapse(uint32_t ms) {
    CEftBase::SetElapse(ms);
    Recompute();
}

void CEftScale::Apply() {
    m_node->m_scaleX = m_x.value;
    m_node->m_scaleY = m_y.value;
}

void CEftScale::Update() {
    // The pivot is written on every update while active, even before the start time is reached.
    if (m_running && !m_stopped && m_node) {
        m_node->m_scalePivotX = m_centreX;
        m_node->m_scalePivotY = m_centreY;
    }
    StepOnNodeClock();
}

void CEftScale::Begin() {
    m_x.value = m_x.start;
    m_y.value = m_y.start;
    Apply();
}

void CEftScale::Step() {
    // StepRamps needs the axes side by side in an array, so it works on copies that are written
    // back afterwards. Stepping them together gives one cycle for the pair.
    Ramp ramps[2] = {m_x, m_y};
    if (StepRamps(ramps, 2, m_backward, m_goingBack)) {
        ++m_count;
    }
    m_x = ramps[0];
    m_y = ramps[1];
    Apply();
}

void CEftScale::Rewind() {
    CEftBase::Rewind();
    m_goingBack = false;
    m_x.value = m_x.start;
    m_y.value = m_y.start;
    // Apply uses the node unchecked, so callers outside the stepping path must test it.
    if (m_node) {
        Apply();
    }
}

void CEftScale::Restart() {
    Rewind();
    m_running = true;
    m_lastStep = 0;
    m_stopped = false;
}

// ---- Transform ----

CEftTransform::CEftTransform(const TransformParams& params)
    : CEftBase(params), m_period(params.period), m_backward(params.backward) {
    // A provisional start, used if the effect is rewound before it begins; Begin reads the
    // position again.
    const float x = m_node ? m_node->m_x : 0, y = m_node ? m_node->m_y : 0;
    m_x = {x, params.targetX, x, 0};
    m_y = {y, params.targetY, y, 0};
    Recompute();
}

void CEftTransform::Recompute() {
    const float steps = StepsPerPeriod(m_period);
    const float factor = m_backward ? 1.0f : 2.0f;
    m_x.change = (m_x.end - m_x.start) / steps * factor;
    m_y.change = (m_y.end - m_y.start) / steps * factor;
}

void CEftTransform::SetElapse(uint32_t ms) {
    CEftBase::SetElapse(ms);
    Recompute();
}

void CEftTransform::Apply() {
    m_node->m_x = m_x.value;
    m_node->m_y = m_y.value;
}

void CEftTransform::Begin() {
    // The move starts wherever the node stands now.
    m_x.start = m_x.value = m_node->m_x;
    m_y.start = m_y.value = m_node->m_y;
    // The distance depends on the start just read: from 20 to 100 in 8 steps is 10 a step, doubled
    // to 20 for a one-way move.
    Recompute();
    Apply();
}

void CEftTransform::Step() {
    Ramp ramps[2] = {m_x, m_y};
    if (StepRamps(ramps, 2, m_backward, m_goingBack)) {
        ++m_count;
    }
    m_x = ramps[0];
    m_y = ramps[1];
    Apply();
}

// Returns the node to the start last recorded. After Restart, Begin therefore picks up that same
// position unless something moved the node in between.
void CEftTransform::Rewind() {
    CEftBase::Rewind();
    m_goingBack = false;
    m_x.value = m_x.start;
    m_y.value = m_y.start;
    if (m_node) {
        Apply();
    }
}

void CEftTransform::Restart() {
    Rewind();
    m_running = true;
    m_lastStep = 0;
    m_stopped = false;
}

// ---- Circumgyrate ----

CEftCircumgyrate::CEftCircumgyrate(const CircumgyrateParams& params)
    : CEftBase(params), m_centreX(params.centreX), m_centreY(params.centreY), m_axis(params.axis),
      m_start(D3DXToRadian(params.startDegrees)), m_end(D3DXToRadian(params.endDegrees)),
      m_period(params.period), m_backward(params.backward) {
    m_angle = m_start;
    // Sets the speed as well as the step time, so the base constructor's value alone would not be
    // enough.
    SetElapse(params.elapse);
}

// Here it is the round trip that is doubled: 90 degrees over 10 steps is 9 a step one way and 18
// with m_backward, so out and back take about one period together. Any spin-up or slowdown in
// progress is discarded.
void CEftCircumgyrate::SetElapse(uint32_t ms) {
    CEftBase::SetElapse(ms);
    float change = (m_end - m_start) / StepsPerPeriod(m_period);
    if (m_backward) {
        change *= 2;
    }
    m_speed = m_ceiling = change;
    m_accel = 0;
}

void CEftCircumgyrate::SetNodeRotation() {
    if (m_node) {
        D3DXQuaternionRotationAxis(&m_node->m_rotation, &m_axis, m_angle);
    }
}

// Sets the angle and the time stamp itself, since this effect does not pass through Begin.
void CEftCircumgyrate::Start() {
    m_running = true;
    m_lastStep = FrameTime();
    m_angle = m_start;
    m_stopped = false;
    SetNodeRotation();
    m_startList.Fire1(reinterpret_cast<uintptr_t>(this));
}

// Starts at the given speed and climbs to the ceiling set by SetElapse or SetRotation: from 0 to
// 0.2 in 10 steps adds 0.02 a step.
void CEftCircumgyrate::SetSpin(uint32_t steps, float speed) {
    m_speed = speed;
    m_accel = (m_ceiling - m_speed) / static_cast<float>(std::max(1u, steps));
}

// Only arms the slowdown; Update puts it into force when its angle test passes. At least one step
// is required because Update divides by the count.
void CEftCircumgyrate::SetTargetParams(uint32_t steps, float targetRadians) {
    m_floor = 0;
    m_targetPending = true;
    m_target = targetRadians;
    m_targetSteps = std::max(1u, steps);
}

void CEftCircumgyrate::SetRotation(float endDegrees, float startRadians, uint32_t limit) {
    m_holdAtLast = true;
    // kCurrentAngle is a marker, not an angle: the turn then continues from where the node stands.
    m_start = startRadians == kCurrentAngle ? m_angle : startRadians;
    m_end = D3DXToRadian(endDegrees);
    m_period = 20;
    m_backward = false;
    m_goingBack = false;
    m_accel = 0;
    m_count = 0;
    m_limit = limit;
    m_running = true;
    m_stopped = false; // its last repetition's finish stopped it: it turns again
    // With a step time of 5 the period of 20 gives 4 steps, so a 90-degree turn moves 22.5 at a
    // time. The sign follows the direction, and nothing is doubled because the turn is one-way.
    m_speed = m_ceiling = (m_end - m_start) / StepsPerPeriod(m_period);
    m_lastStep = FrameTime();
    m_angle = m_start;
    SetNodeRotation();
    m_startList.Fire1(reinterpret_cast<uintptr_t>(this));
}

void CEftCircumgyrate::Update() {
    if (!m_running || m_stopped || m_node == nullptr) {
        return;
    }
    if (m_targetPending) {
        const float s = static_cast<float>(m_targetSteps);
        const float a = -m_speed / s;
        float r = std::fmod(s * a * a + m_angle - m_target, kTwoPi);
        // fmod keeps the sign of its first argument, so negative results are shifted into one full
        // turn. The test below can then accept values near either end, just past zero or just
        // short of it.
        if (r < 0) {
            r += kTwoPi;
        }
        if (r <= 0.1f || r >= kTwoPi - 0.1f) {
            m_accel = a;
            m_targetPending = false;
        }
    }
    // After SetRotation a completed turn stays quietly at its last angle; without this return the
    // check further down would fire the finish again.
    if (m_holdAtLast && LimitReached()) {
        return;
    }
    const uint32_t now = plat::timeGetTime();
    // The start stamp comes from the frame clock; when that ran ahead (filming) the
    // difference wraps: no step rather than billions, and the steps count from now.
    const uint32_t diff = now - m_lastStep;
    if (diff > 0x80000000u) {
        m_lastStep = now;
    }
    const uint32_t steps = diff > 0x80000000u ? 0 : diff / m_elapse;
    const float n = static_cast<float>(steps);
    if (m_accel > 0) {
        // The speed changes by all the steps of this update at once, and the bound is applied on
        // the update after it has been reached.
        if (m_speed < m_ceiling) {
            m_speed += n * m_accel;
        } else {
            m_speed = m_ceiling;
            m_accel = 0;
        }
    } else if (m_accel < 0) {
        if (m_speed > m_floor) {
            m_speed += n * m_accel;
        } else {
            m_speed = m_floor;
            m_accel = 0;
        }
    }
    if (LimitReached()) {
        m_finishList.Fire1(reinterpret_cast<uintptr_t>(this));
        return;
    }
    m_node->m_rotPivotX = m_centreX;
    m_node->m_rotPivotY = m_centreY;
    if (m_node->m_clock < m_startTime) {
        return;
    }
    const float lo = std::min(m_start, m_end), hi = std::max(m_start, m_end);
    for (uint32_t i = 0; i < steps; ++i) {
        if (LimitReached()) {
            m_finishList.Fire1(reinterpret_cast<uintptr_t>(this));
            return;
        }
        if (!m_goingBack) {
            m_angle += m_speed;
            // Compared before the angle is folded into one turn, because an end of 360 degrees
            // could never be met afterwards.
            if (m_angle >= hi || m_angle <= lo) {
                if (m_backward) {
                    m_goingBack = true;
                } else {
                    ++m_count;
                }
            }
            m_angle = std::fmod(m_angle, kTwoPi);
            if (m_angle < 0) {
                m_angle += kTwoPi;
            }
            SetNodeRotation();
        } else {
            m_angle -= m_speed;
            SetNodeRotation();
            if (m_angle > hi || m_angle < lo) {
                m_goingBack = false;
                ++m_count;
            }
        }
        // Set only when a step ran, so shorter intervals keep adding up.
        m_lastStep = now;
    }
    // Announces the finish in the same update as the last repetition, when the loop ended before
    // its own check could.
    if (steps != 0 && LimitReached()) {
        m_finishList.Fire1(reinterpret_cast<uintptr_t>(this));
    }
}

// ---- Animation ----

CEftAnimation::CEftAnimation(const AnimationParams& params)
    : CEftBase(params), m_frames(params.frames) {}

void CEftAnimation::Begin() {
    if (!m_frames.empty()) {
        // Shows the current frame without advancing, so the first Step sets the same picture
        // again.
        m_node->m_picture = m_frames[m_current % m_frames.size()];
    }
}

void CEftAnimation::Step() {
    if (m_frames.empty()) {
        return;
    }
    m_current %= m_frames.size();
    m_node->m_picture = m_frames[m_current];
    m_current = (m_current + 1) % m_frames.size();
    // Wrapping to 0 means the last frame has just been set: with three frames the third step
    // counts one repetition.
    if (m_current == 0) {
        ++m_count;
    }
}

// The node keeps its present picture until Begin or Step sets another.
void CEftAnimation::Rewind() {
    CEftBase::Rewind();
    m_current = 0;
}

void CEftAnimation::Restart() {
    Rewind();
    m_running = true;
    m_lastStep = 0;
    m_stopped = false;
}

void CEftAnimation::SetAnimation(const char* name) {
    // The old frames are dropped even if nothing can be loaded, and an empty list leaves the
    // node's picture alone.
    m_frames.clear();
    m_current = 0;
    if (g_pUIPicMgr && name) {
        g_pUIPicMgr->GetPicture((GetCurrentUIFolder() + name).c_str(), &m_frames);
    }
}

void CEftAnimation::LoadAnimationFile(const char* name) {
    m_frames.clear();
    m_current = 0;
    if (g_pTextureMgr && name) {
        g_pTextureMgr->LoadTextureAnim(nullptr, (GetCurrentUIFolder() + name).c_str(), &m_frames);
    }
}

void CEftAnimation::SetPicture(uint32_t handle) {
    m_frames.assign(1, handle);
    m_current = 0;
    // Sends the next due update through Begin, so the picture appears without waiting for a full
    // step.
    m_lastStep = 0;
}

// The step time is kept, so on an effect already under way the new frames appear with the next due
// step.
void CEftAnimation::SetFrames(const std::vector<uint32_t>& frames) {
    m_frames = frames;
    m_current = 0;
}

// Hands every nonzero handle back to the texture manager. The node's picture is not reset, so it
// may still name a released texture until it is given another.
void CEftAnimation::ReleaseFrames() {
    for (uint32_t handle : m_frames) {
        if (g_pTextureMgr && handle != 0) {
            g_pTextureMgr->ReleaseTexture(handle);
        }
    }
    m_frames.clear();
    m_current = 0;
}

} // namespace Ctl2D
