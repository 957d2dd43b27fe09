// The note walk of the board: every visible tick of the chart is drawn, and each long note
// that scrolls into view joins the held list, where the judge finds it; finished ones
// leave once off the screen.
#include <algorithm>
#include <cmath>

#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "system/RenderSysD3D.h"

namespace {

constexpr int32_t kScreenBottom = 600;
constexpr int32_t kRollHits = 50;

} // namespace

// Returns the ticks from a long start to its end, or 0 when the next word in the track is
// something else. Measures without a record are skipped, so a note may span them. With 192 ticks
// to a measure, a start at measure 2, tick 96 is 480; an end at measure 3, step 8 of 12 ticks is
// 672, so the result is 192.
uint32_t CNewNote::GetLongExtent(uint32_t measure, uint32_t track, uint32_t tick) const {
    const uint32_t start = measure * chart::kTicksPerMeasure + tick;
    const uint32_t measures = m_chart.MeasureCount();
    for (uint32_t m = measure; m < measures; ++m) {
        const NoteRecord* record = m_chart.Record(m, track);
        if (!record) {
            continue;
        }
        const uint32_t per = record->TicksPerStep();
        for (std::size_t step = 0; step < record->words.size(); ++step) {
            const uint32_t at = m * chart::kTicksPerMeasure + static_cast<uint32_t>(step) * per;
            if (at <= start || record->words[step] == 0) {
                continue;
            }
            return chart::WordKind(record->words[step]) == chart::kKindLongEnd ? at - start : 0;
        }
    }
    return 0;
}

void CNewNote::DrawNotes(bool drawEffects) {
    (void)drawEffects;
    // The speed is a divisor below, so zero must not get past this point.
    if (m_speed2 <= 0 || !m_chart.IsLoaded()) {
        return;
    }
    if (g_pRenderSysD3D) {
        g_pRenderSysD3D->SetTextureAddress(0, TADDRESS_WRAP);
    }
    const float s2 = static_cast<float>(m_speed2);
    // The range begins 48 pixels behind the clock. At m_speed2 = 2 and position 100 that is 24
    // ticks, so first is ceil(75.5) = 76. With m_speed = 1 the range then covers 242 + 24 = 266
    // ticks.
    const int32_t first = static_cast<int32_t>(std::ceil(m_position - 48.0f / s2 - 0.5f));
    int32_t end = first + static_cast<int32_t>(484.0f * 192.0f / (m_speed * 384.0f) + 48.0f / s2);
    if (m_subMode == kSubModeDrum) {
        end += 40;
    }
    // Pixel offset of the tick in first. The same figures give ceil(-48.5) + 6 = -42, so tick 100,
    // due now, gets p = 24 * 2 - 42 = 6 and is drawn at y = 478.
    const int32_t j =
        static_cast<int32_t>(std::ceil(s2 * static_cast<float>(first) - s2 * m_position - 0.5f)) +
        6;
    if (end < 0 || first >= static_cast<int32_t>(m_endTick)) {
        return;
    }
    end = std::min(end, static_cast<int32_t>(m_endTick));
    m_shownMeasure = first > 0 ? static_cast<uint32_t>(first / kTicks) : 0;
    if (CNoteEffect::TimeUp(&m_noteFrameStamp, 200)) {
        m_noteFrame = (m_noteFrame + 1) % 4;
    }
    const bool tickMapOn = m_subMode == kSubModeMirror && !m_chart.TickMap().empty();
    if (tickMapOn && CNoteEffect::TimeUp(&m_specialStamp, 100)) {
        m_specialFrame = (m_specialFrame + 1) % 8;
    }
    const uint8_t roomMode = g_pRoomMgr ? g_pRoomMgr->mode : 0;

    // Notes are placed by their absolute tick, so notes after a short measure reach the
    // judge line when the clock, which skips the missing ticks, reaches them.
    for (int32_t q = end - 1; q >= first; --q) {
        RunDisturbances();
        if (q < 0) {
            continue;
        }
        const int32_t p = (q - first) * m_speed2 + j;
        const uint32_t measure = static_cast<uint32_t>(q / kTicks);
        const uint32_t s = static_cast<uint32_t>(q % kTicks);
        if (s == 0 && p >= 3) {
            // The loop runs from far to near, so the value that remains is that of the nearest
            // measure start with p of at least 3.
            m_measureLineY = 487 - p;
        }
        for (uint32_t track = chart::kFirstLaneTrack; track <= m_highestLaneTrack; ++track) {
            const NoteRecord* record = m_chart.Record(measure, track);
            const int step = record ? record->StepAt(s) : -1;
            if (step < 0 || record->words[step] == 0) {
                continue;
            }
            const uint32_t word = record->words[step];
            const uint32_t kind = chart::WordKind(word);
            const uint32_t length =
                kind == chart::kKindLongStart ? GetLongExtent(measure, track, s) : 0;
            const int lane = static_cast<int>(track - chart::kFirstLaneTrack);
            const float x = static_cast<float>(m_laneOrigin[lane].x);
            if (kind == chart::kKindLongEnd || (kind == chart::kKindLongStart && length == 0)) {
                // An end is drawn as part of its start, and a start without an end is not drawn at
                // all, so a mask on either is dropped.
                if (uint8_t* flags = m_chart.NoteFlags(record->serials[step])) {
                    flags[chart::kFlagMasked] = 0;
                }
                continue;
            }
            if (kind == chart::kKindLongStart) {
                const int32_t m = m_speed2 * static_cast<int32_t>(length);
                // y2 is the start at the bottom, y3 the end at the top, and y1 lies 40 pixels
                // below the top. A length of 48 at m_speed2 = 2 gives m = 96; with p = 6 this
                // makes y2 478, y1 422 and y3 382.
                const int32_t y2 = 484 - p;
                const int32_t y1 = y2 - m + 40;
                const int32_t y3 = y1 - 40;
                HeldNote* found = nullptr;
                // Lane, measure and start tick identify the note, so one already listed is moved
                // instead of being added again on each frame.
                for (HeldNote& held : m_held) {
                    if (held.lane == lane && held.measure == measure &&
                        held.startTick == static_cast<uint32_t>(q)) {
                        found = &held;
                        break;
                    }
                }
                if (found) {
                    found->y1 = y1;
                    found->y2 = y2;
                    found->y3 = y3;
                    if (found->state != HeldNote::WAITING) {
                        // The pass over the held list draws it according to its state; drawing it
                        // here too would show it at full length.
                        continue;
                    }
                } else {
                    HeldNote held;
                    held.lane = static_cast<int8_t>(lane);
                    held.y1 = y1;
                    held.y2 = y2;
                    held.y3 = y3;
                    held.startWord = word;
                    held.measure = measure;
                    held.track = track;
                    held.startTick = static_cast<uint32_t>(q);
                    held.endTick = static_cast<uint32_t>(q) + length;
                    held.length = m;
                    held.state = HeldNote::WAITING;
                    if (m_subMode == kSubModeDrum) {
                        // In drum mode the chart value selects the look, and a non-zero long flag
                        // makes the note a roll that wants 50 hits.
                        held.rollKind = record->values[step];
                        if (record->longFlags[step] != 0) {
                            held.hitsWanted = kRollHits;
                            held.hitsMade = 0;
                            held.rollFlag = 1;
                        }
                    }
                    m_held.push_back(held);
                }
                DrawLongNote(x, lane, y1, y2, y3, m, true,
                             static_cast<uint32_t>(record->values[step]));
                if (p <= m_speed2) {
                    m_laneWord[lane] = word;
                }
                continue;
            }
            // A tap: gone once judged with the best grade.
            const NoteRecord* copy = m_chart.LaneCopy(measure, static_cast<uint32_t>(lane));
            const int copyStep = copy ? copy->StepAt(s) : -1;
            // With a different value in the copy, the note goes on being drawn until it leaves the
            // tick range.
            if (copyStep >= 0 && copy->words[copyStep] == GRADE_PERFECT) {
                continue;
            }
            m_laneOrigin[lane].y = 484 - p;
            uint32_t index = 0;
            if (m_subMode == kSubModeDrum) {
                index = static_cast<uint32_t>(m_noteFrame) +
                        4u * static_cast<uint32_t>(std::max(0, record->values[step]));
            } else {
                index = static_cast<uint32_t>(m_noteFrame) + 4u * static_cast<uint32_t>(lane);
                // The picture depends on the place in the measure, in steps of 12 ticks: s = 48
                // gives beat 4 and no offset, s = 24 gives 2 and adds 64, s = 36 gives 3 and adds
                // 80. Lane 2 in frame 1 at s = 24 is therefore 1 + 8 + 64 = 73.
                const uint32_t beat = s / 12;
                if (beat % 2 == 1) {
                    index += 80;
                } else if (beat % 4 == 2) {
                    index += 64;
                }
            }
            const int32_t serial = record->serials[step];
            const uint8_t* flags = m_chart.NoteFlags(serial);
            uint32_t colour = 0xFFFFFFFFu;
            const float y = static_cast<float>(484 - p);
            // The first look that applies wins, in the order mask, room mark, flash, tick map. The
            // index offsets are added on top of the beat offset.
            if (flags && flags[chart::kFlagMasked] && !flags[chart::kFlagMaskedUsed]) {
                index += 96;
            } else if (m_chart.IsMarked(serial) && (roomMode == 5 || roomMode == 6)) {
                index += roomMode == 5 ? 144 : 160;
            } else if (m_flashNotes) {
                static const uint32_t kFlash[3] = {0xFFFFFFFFu, 0x82FFFFFFu, 0x00FFFFFFu};
                // The top byte is the alpha, so the three steps are opaque, about half (130 of
                // 255) and invisible. The clamp keeps the index inside the table.
                colour = kFlash[std::clamp(m_flashColour, 0, 2)];
            } else if (tickMapOn) {
                const TickMapEntry* entry = m_chart.FindTick(static_cast<uint32_t>(q));
                if (entry && entry->v[8 + track] == 16) {
                    // This extra picture is drawn before the note, which then goes over it.
                    DrawNoteIndex(x, y,
                                  static_cast<uint32_t>(m_specialFrame) +
                                      4u * static_cast<uint32_t>(lane) + 112u,
                                  nullptr, -10000, true, colour);
                }
            }
            DrawNoteIndex(x, y, index, nullptr, -10000, true, colour);
        }
    }

    // Held-note pass: long notes held, waiting or finished.
    const int32_t pinned = m_subMode == kSubModeDown ? 496 : 490;
    const int32_t cut = m_subMode == kSubModeDown ? 588 : 594;
    // The predicate also does the drawing, and returning true drops the entry. std::erase_if calls
    // it exactly once for each element, so no note is handled twice in this pass.
    std::erase_if(m_held, [&](HeldNote& held) {
        if (held.lane < 0 || held.lane >= kLaneCount) {
            return true;
        }
        const int32_t n = m_speed2 * static_cast<int32_t>(held.endTick - held.startTick);
        // Same scale as p in the tick pass, but worked out from the stored start, so it still
        // holds when the start has scrolled out of the tick range.
        const int32_t o = m_speed2 * (static_cast<int32_t>(held.startTick) - first) + j;
        const float x = static_cast<float>(m_laneOrigin[held.lane].x);
        const uint32_t drumValue = static_cast<uint32_t>(std::max(0, held.rollKind));
        switch (held.state) {
        case HeldNote::RELEASED:
        case HeldNote::MISSED_END:
            return true;
        case HeldNote::HOLDING: {
            // What remains of the note above the pinned start. With m_speed2 = 2, start 100,
            // length 48 and position 110, o is -14 and n is 96, so left is 96 - 14 + 600 - 594 =
            // 88. With y2 pinned at 490, the top y3 is then 402.
            const int32_t left = n + 600 + o - cut;
            held.y2 = pinned;
            held.y3 = held.y2 - left;
            held.y1 = held.y3 + 40;
            // A roll leaves once its end is far enough past the line. Other held notes stay
            // listed, undrawn when nothing is left, until their state changes.
            if (m_subMode == kSubModeDrum && held.rollFlag && held.y3 > kScreenBottom) {
                return true;
            }
            if (left > 0) {
                DrawLongNote(x, held.lane, held.y1, held.y2, held.y3, left, true, drumValue);
            }
            return false;
        }
        case HeldNote::WAITING:
            // This works out to y2 = 484 - o and y3 = y2 - n, the same places the tick pass gives.
            held.y1 = 524 - n - o;
            held.y3 = held.y1 - 40;
            held.y2 = held.y1 + n - 40;
            if (held.y3 > kScreenBottom) {
                return true;
            }
            DrawLongNote(x, held.lane, held.y1, held.y2, held.y3, n, true, drumValue);
            return false;
        default: // released late or broken: grey until off the screen
            held.y1 = 524 - n - o;
            held.y3 = held.y1 - 40;
            held.y2 = held.y1 + n - 40;
            if (held.y3 > kScreenBottom) {
                return true;
            }
            DrawLongNote(x, held.lane, held.y1, held.y2, held.y3, n, false, drumValue);
            return false;
        }
    });
}

// Starts a drum long note without a press: if the tick just passed holds its start and that is
// still the nearest pending note in its lane, the held entry changes to HOLDING.
void CNewNote::StartPassedDrumRoll(int32_t tick, uint32_t track) {
    int32_t before = tick - 1;
    if (m_skippedMeasure >= 0 && before >= 0 && before / kTicks == m_skippedMeasure &&
        before % kTicks >= m_skippedFrom) {
        // The tick before a new measure may lie in the part the clock jumped over. With 48 ticks
        // skipped from tick 145 on, tick 191 of that measure becomes 143, which lies in the part
        // that was played.
        before -= m_skippedTicks;
    }
    if (before < 0 || track < chart::kFirstLaneTrack) {
        return;
    }
    const uint32_t measure = static_cast<uint32_t>(before / kTicks);
    const uint32_t s = static_cast<uint32_t>(before % kTicks);
    const NoteRecord* record = m_chart.Record(measure, track);
    const int step = record ? record->StepAt(s) : -1;
    if (step < 0 || record->words[step] == 0) {
        return;
    }
    const int lane = record->values[step];
    if (lane < 0 || lane >= kLaneCount || m_pending[lane].empty()) {
        return;
    }
    const std::vector<PendingNote>& pending = m_pending[lane];
    std::size_t best = 0;
    for (std::size_t i = 1; i < pending.size(); ++i) {
        // The strict comparison keeps the note queued first when two are equally near.
        if (std::abs(Distance(pending[i].AbsoluteTick())) <
            std::abs(Distance(pending[best].AbsoluteTick()))) {
            best = i;
        }
    }
    const PendingNote& nearest = pending[best];
    if (nearest.measure != measure || nearest.tick != s || nearest.track != track) {
        return;
    }
    if (chart::WordKind(nearest.word) == chart::kKindLongStart) {
        // Pending notes are filed by drum value but held notes by track, so the lane is worked out
        // again for the search.
        const int heldLane = static_cast<int>(track - chart::kFirstLaneTrack);
        if (HeldNote* held = FindHeld(heldLane, measure, nearest.AbsoluteTick(), true)) {
            held->state = HeldNote::HOLDING;
        }
    }
}
