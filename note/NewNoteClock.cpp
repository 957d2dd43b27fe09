/*
 * Runs the play clock and walks the chart with it. While playing, Update takes the effects, if
 * there are any, through ready and go, then lets Advance turn timer steps into a position in
 * ticks. Once the rounded position moves on, ProcessTicks visits the ticks in between and
 * ProcessTrack handles their tempo changes, sounds, automatic presses and queueing for the judge.
 * Start must run first, since it sets the position, rate and queue marks that these steps share.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NewNoteSound.h"
#include "system/HiResTimer.h"

namespace {

constexpr int kReadySound = 38;
constexpr int kReadySoundShowTime = 76;
// A frame shorter than this has not really begun: the clock reports the one before.
constexpr float kMinStep = 0.000001f;

double TimerNow() {
    return g_pHiResTimer ? g_pHiResTimer->GetTime() : 0.0;
}

// Ticks are rounded half down.
int32_t RoundTick(float position) {
    // A position of 2.5 gives ceil(2.0) = 2, and 2.6 gives ceil(2.1) = 3.
    return static_cast<int32_t>(std::ceil(position - 0.5f));
}

float WordAsFloat(uint32_t word) {
    float value;
    // Takes over the bits instead of converting the number, so 0x3F400000 becomes 0.75.
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

} // namespace

void CNewNote::Start(uint32_t startTick) {
    InitPetHelp();
    m_tempo = m_chart.IsLoaded() ? m_chart.GetStartTempo() : 0.0f;
    // A beat has 48 ticks: tempo 120 gives 120 * 48 / 60 = 96 ticks per second.
    m_ticksPerSecond = m_tempo * 48.0f / 60.0f;
    m_measureFraction = 0.0f;
    // Play begins one measure early as a lead-in, so positions can be negative: start tick 0 gives
    // -kTicks. Without the signed cast the subtraction could wrap.
    m_position = static_cast<float>(static_cast<int32_t>(startTick) - kTicks);
    m_startPosition = m_position;
    m_scroll = static_cast<float>(m_speed2) * m_position;
    // One tick behind, because the walk begins at the last position plus one and must include the
    // starting tick.
    m_lastPosition = m_position - 1.0f;
    m_clockBase = m_lastTime = m_now = TimerNow();
    m_step = m_previousStep = 0.0f;
    m_elapsed = 0.0f;
    m_endTick = m_chart.GetEndTick();
    m_skippedMeasure = -1;
    for (int32_t& upTo : m_queuedUpTo) {
        // -1 lets tick 0 pass the test for ticks already queued.
        upTo = -1;
    }
    m_state = STATE_PLAYING;
    m_mirrorDue = m_subMode == kSubModeMirror;
}

// Returns zero on the first call after Start, when the previous step is still 0. The wait for the
// ready and go effects falls into that first step and so is not added to the position.
float CNewNote::TickClock() {
    m_now = TimerNow();
    m_elapsed = static_cast<float>(m_now - m_clockBase);
    m_previousStep = m_step;
    m_step = static_cast<float>(m_now - m_lastTime);
    m_lastTime = m_now;
    return m_previousStep > kMinStep ? m_step : m_previousStep;
}

void CNewNote::Update() {
    if (m_state != STATE_PLAYING) {
        return;
    }
    if (!m_chart.IsLoaded() || m_endTick == 0) {
        // Nothing to play: without a chart the clock would never reach an end.
        m_state = STATE_OVER;
        return;
    }
    CNoteEffect* effects = m_effects.get();
    if (!effects) {
        Advance();
    } else if (effects->m_state == CNoteEffect::STATE_IDLE) {
        // The picks must be in place before Advance runs, because NoteLaneAt asks for mirrored
        // lanes while queueing.
        if (m_mirrorDue && !m_chart.MirrorPicksApplied()) {
            m_chart.ApplyMirrorPicks();
        }
        m_mirrorDue = 0;
        effects->StartReady(400.0f, 300.0f, 100);
        const bool showTimeRoom = g_pRoomMgr && g_pRoomMgr->showTime == 1;
        PlayEffect(showTimeRoom ? kReadySoundShowTime : kReadySound);
    } else if (effects->m_state == CNoteEffect::STATE_READY_DONE) {
        effects->StartGo(400.0f, 300.0f, 100);
    } else if (effects->m_state == CNoteEffect::STATE_GO_DONE) {
        Advance();
    }
    if (m_readyArmed && !m_readyFired) {
        m_readyFired = 1;
        m_onReady.Fire2(0, reinterpret_cast<uintptr_t>(this));
    }
    if (m_state != STATE_OVER && m_effects) {
        m_effects->Update();
    }
}

void CNewNote::Advance() {
    const float step = TickClock();
    const float position = m_position + step * m_ticksPerSecond;
    m_position = position;
    // The new position is kept but m_lastPosition is not, so small steps add up: from 10.0, a move
    // to 10.4 returns here and 10.8 goes on.
    if (RoundTick(position) <= RoundTick(m_lastPosition)) {
        return;
    }
    m_scroll = static_cast<float>(m_speed2) * position;
    if (!(static_cast<float>(m_endTick) > position)) {
        m_state = STATE_OVER;
        return;
    }
    const int32_t measure = (static_cast<int32_t>(m_lastPosition) + 1) / kTicks;
    m_currentMeasure = measure > 0 ? static_cast<uint32_t>(measure) : 0;
    ProcessTicks();
    // Copied after the walk, because a short measure moves m_position during it.
    m_lastPosition = m_position;
}

void CNewNote::ProcessTicks() {
    const uint32_t highest = m_chart.GetHighestTrack();
    // Both ends are truncated, so frames join without gaps: from 10.7 to 13.2 the walk takes ticks
    // 11, 12 and 13, and the next one begins at 14.
    int32_t tick = static_cast<int32_t>(m_lastPosition) + 1;
    m_walking = true;
    while (tick <= static_cast<int32_t>(m_position)) {
        m_walkTick = tick;
        bool restarted = false;
        for (uint32_t track = 0; track <= highest && track < chart::kTrackCount; ++track) {
            if (track != chart::kTrackMeasureLength) {
                ProcessTrack(tick, track);
                continue;
            }
            const int32_t s = tick >= 0 ? tick % kTicks : -1;
            if (m_measureFraction != 0.0f && s >= 0 &&
                static_cast<float>(s) > m_measureFraction * 192.0f) {
                // The short measure ends here: jump over its missing ticks.
                const float f = m_measureFraction;
                m_measureFraction = 0.0f;
                // The gap is reduced by this frame's own ticks. With f = 0.75, a step of 0.96
                // ticks and positions 144.2 and 145.16, the gap is 48 and the jump 47.04, giving
                // 191.24 and 192.2. The walk resumes at 192, the first tick of the next measure.
                const float jump = (1.0f - f) * 192.0f - m_step * m_ticksPerSecond;
                m_position += jump;
                m_lastPosition += jump;
                // StartPassedDrumRoll needs these three values to step back over the gap.
                m_skippedMeasure = tick / kTicks;
                m_skippedFrom = s;
                m_skippedTicks = static_cast<int32_t>((1.0f - f) * 192.0f);
                // Never walk back before this tick: its notes were handled once already.
                const int32_t restart = static_cast<int32_t>(m_lastPosition) + 1;
                tick = restart > tick ? restart : tick + 1;
                restarted = true;
                break;
            }
            const NoteRecord* record = s >= 0 ? m_chart.Record(tick / kTicks, track) : nullptr;
            const uint32_t word = record ? record->WordAt(static_cast<uint32_t>(s)) : 0;
            if (word != 0) {
                const float f = WordAsFloat(word);
                // Only a real fraction of a measure shortens it.
                if (std::isfinite(f) && f > 0.0f && f < 1.0f) {
                    m_measureFraction = f;
                }
            }
        }
        if (!restarted) {
            ++tick;
        }
    }
    m_walking = false;
}

double CNewNote::WalkTime() const {
    if (!m_walking || !(m_ticksPerSecond > 0.0f)) {
        return TimerNow();
    }
    // Between this frame's time and the previous one's, by the ticks still to go.
    const double behind = static_cast<double>(m_position - static_cast<float>(m_walkTick)) /
                          static_cast<double>(m_ticksPerSecond);
    // Walking tick 11 with the position at 13.2 and 96 ticks per second gives 2.2 / 96, about
    // 0.023 seconds before m_now. The clamp keeps the result within the current step.
    return m_now - std::clamp(behind, 0.0, static_cast<double>(std::max(m_step, 0.0f)));
}

void CNewNote::ProcessTrack(int32_t tick, uint32_t track) {
    const int32_t measure = tick >= 0 ? tick / kTicks : -1;
    const uint32_t s = tick >= 0 ? static_cast<uint32_t>(tick % kTicks) : 0;
    const NoteRecord* record =
        measure >= 0 ? m_chart.Record(static_cast<uint32_t>(measure), track) : nullptr;
    const uint32_t word = record ? record->WordAt(s) : 0;

    if (track == chart::kTrackTempo) {
        if (word != 0) {
            const float tempo = WordAsFloat(word);
            if (std::isfinite(tempo) && tempo > 0.0f) {
                m_tempo = tempo;
                // The position already reached this frame is not recomputed; Advance uses the new
                // rate from the next frame on.
                m_ticksPerSecond = m_tempo * 48.0f / 60.0f;
            }
        }
        return;
    }
    if (track > m_highestLaneTrack) {
        if (word != 0) {
            PlayNoteSound(word, static_cast<int>(track));
        }
        return;
    }
    if (track < chart::kFirstLaneTrack) {
        return;
    }
    const int lane = static_cast<int>(track - chart::kFirstLaneTrack);
    if (IsAutoPlay() && PlayNoteSoundAt(measure, static_cast<int>(track), tick)) {
        if (m_subMode == kSubModeDrum && track == chart::kFirstLaneTrack) {
            const int step = record ? record->StepAt(s) : -1;
            JudgeKeyDown(step >= 0 ? record->values[step] : 0, false);
        } else {
            bool released = false;
            // Automatic play toggles the lane: if a long note is being held there the key goes up,
            // otherwise it goes down. This is how the end of a long note releases it.
            for (const HeldNote& held : m_held) {
                if (held.lane == lane && held.state == HeldNote::HOLDING) {
                    released = true;
                    break;
                }
            }
            if (released) {
                JudgeKeyUp(lane);
            } else {
                JudgeKeyDown(lane, false);
            }
        }
    }
    if (!IsKeyboard() && word != 0) {
        // On the dance mat the note sounds at its tick; the keyboard sounds at the press.
        PlayNoteSound(word, static_cast<int>(track));
    }
    CheckMissed(tick, track);
    if (m_subMode == kSubModeDrum) {
        StartPassedDrumRoll(tick, track);
    }
    Queue(tick, track);
}

// Finds the lane a note is judged in, or -1 if there is no note or the lane is out of range. The
// caller may use record and step only when the result is not negative.
int CNewNote::NoteLaneAt(uint32_t measure, uint32_t s, uint32_t track, const NoteRecord*& record,
                         int& step) const {
    record = m_chart.Record(measure, track);
    step = record ? record->StepAt(s) : -1;
    if (step < 0 || record->words[step] == 0) {
        return -1;
    }
    int lane = static_cast<int>(track - chart::kFirstLaneTrack);
    if (m_subMode == kSubModeMirror && m_chart.IsMirrored(measure, s, track)) {
        lane = static_cast<int>(CNoteChart::MirroredLane(static_cast<uint32_t>(lane)));
    }
    if (m_subMode == kSubModeDrum) {
        lane = record->values[step];
    }
    return lane >= 0 && lane < kLaneCount ? lane : -1;
}

void CNewNote::Queue(int32_t tick, uint32_t track) {
    // Notes are queued one outer judge window ahead, so that an early press can already find them.
    int32_t ahead = tick + m_judgeWindows[WINDOW_OUTER];
    if (m_measureFraction != 0.0f && ahead >= 0 &&
        static_cast<float>(ahead % kTicks) >= m_measureFraction * 192.0f) {
        // With a fraction of 0.75, an ahead tick of 150 lies in the missing part and becomes 198,
        // tick 6 of the next measure.
        ahead += static_cast<int32_t>((1.0f - m_measureFraction) * 192.0f);
    }
    if (ahead < 0 || static_cast<uint32_t>(ahead) >= m_endTick) {
        return;
    }
    if (ahead <= m_queuedUpTo[track]) {
        return; // walked twice across a short measure
    }
    m_queuedUpTo[track] = ahead;
    const uint32_t measure = static_cast<uint32_t>(ahead) / chart::kTicksPerMeasure;
    const uint32_t s = static_cast<uint32_t>(ahead) % chart::kTicksPerMeasure;
    const NoteRecord* record = nullptr;
    int step = -1;
    const int lane = NoteLaneAt(measure, s, track, record, step);
    if (lane < 0) {
        return;
    }
    PendingNote note;
    note.measure = static_cast<uint16_t>(measure);
    note.track = static_cast<uint16_t>(track);
    note.tick = static_cast<uint16_t>(s);
    note.word = record->words[step];
    note.stepCount = record->stepCount;
    note.drumLong = static_cast<uint32_t>(record->longFlags[step]);
    // Filed under the judged lane, which in the mirror and drum modes can differ from the track's
    // own lane.
    m_pending[lane].push_back(note);
}
