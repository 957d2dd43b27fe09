// What every grade shares: the hit run and combo, popups and sparks, the report to the
// playing states, the helping pet, the drum kit and the judge windows.
#include <cstdlib>

#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NewNoteSound.h"
#include "system/Random.h"

namespace {

constexpr int kListGradeBase = 5; // 5 perfect, 6 cool, 7 bad, 8 miss
constexpr int32_t kPetDog = 1000003;
constexpr int32_t kPetYoximale = 1000009;
constexpr int kPetDogSound = 128;
constexpr int kPetYoximaleSound = 130;
constexpr int kDrumKitFirstSound = 138;

} // namespace

// Scales the popup time with the song: a ninth of its length in whole seconds, counting four beats
// a measure. 90 measures at tempo 120 are 360 beats or 180 seconds, which gives 20.
uint32_t CNewNote::PopupPeriod() const {
    const float tempo = m_chart.IsLoaded() ? m_chart.GetStartTempo() : 0.0f;
    // Written as a negation so that a NaN tempo is caught together with zero and negative ones
    // before the division.
    if (!(tempo > 0.0f)) {
        return 0;
    }
    const float seconds = static_cast<float>(m_chart.GetLastMeasure() * 4) / tempo * 60.0f;
    return static_cast<uint32_t>(static_cast<int32_t>(seconds) / 9);
}

// The first hit after a break only starts the run, so the combo stays one behind m_hitRun: ten
// hits in a row show a combo of 9.
void CNewNote::Hit() {
    ++m_hitRun;
    if (m_hitRun <= 1) {
        return;
    }
    ++m_combo;
    if (m_effects) {
        m_effects->ShowCombo(PopupPeriod(), static_cast<int>(m_combo));
    }
    // The voices run backwards: combo 100 takes index 4, 200 takes 3 and 500 takes 0. The upper
    // limit keeps 600 from giving index -1.
    if (m_combo % 100 == 0 && m_combo >= 100 && m_combo <= 500) {
        const int voice = 5 - static_cast<int>(m_combo / 100);
        m_sounds->PlayScoreVoice(voice, m_scoreVoices[voice].get());
    }
}

// Leaves m_perfectStreak alone; callers that end the streak too must zero it themselves.
void CNewNote::Break() {
    m_hitRun = 0;
    m_combo = 0;
    if (m_effects) {
        m_effects->ClearCombo();
    }
}

void CNewNote::Popup(int list) {
    if (m_effects) {
        m_effects->ShowGrade(list, PopupPeriod());
    }
}

void CNewNote::LaneSpark(int lane) {
    if (lane < 0 || lane >= kLaneCount) {
        return;
    }
    // In the drum mode every pad sparks at receptor 0, while the lane number is still passed on.
    const int column = m_subMode == kSubModeDrum ? 0 : (lane < 6 ? lane : 5);
    if (m_effects) {
        m_effects->StartHit(m_receptorAnchor[column].x, m_receptorAnchor[column].y, kSparkPeriod,
                            CNoteEffect::kListHit, static_cast<int8_t>(lane));
    }
    // The flash time is kept even when there is no effects object.
    m_laneFlashTime[lane] = static_cast<int32_t>(CNoteEffect::Now());
}

// Lights all six receptors for one measure-lane hit. Unlike LaneSpark it sets no lane flash times.
void CNewNote::MoveUpSparks() {
    for (int column = 0; column < 6; ++column) {
        if (m_effects) {
            m_effects->StartHit(m_receptorAnchor[column].x, m_receptorAnchor[column].y,
                                kSparkPeriod, CNoteEffect::kListHit, static_cast<int8_t>(column));
        }
    }
}

void CNewNote::PlayEffect(int index) {
    m_sounds->PlayEffect(index, false);
}

void CNewNote::InitPetHelp() {
    m_petId = 0;
    const CRoomMgr* room = g_pRoomMgr;
    const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    const CPetEntry* pet = me ? me->shownPet : nullptr;
    if (!m_petHelpEnabled || !pet ||
        (room && (room->currentServer == 5 || room->currentServer == 6 || room->mode == 6))) {
        return;
    }
    if (pet->petValue != kPetDog && pet->petValue != kPetYoximale) {
        return;
    }
    m_petId = pet->petValue;
    if (pet->petLevel <= 54) {
        // The integer division raises the chance in steps of five levels: level 12 gives 5 + 2 * 2
        // = 9, level 54 gives 25.
        m_petHelpChance = 5 + 2 * (pet->petLevel / 5);
    }
}

// The roll is 0 to 99 and the comparison includes the chance, so 9 succeeds on ten values of a
// hundred. The constructor's -1 never succeeds, yet a random number is drawn even then.
bool CNewNote::PetCheck() {
    const uint32_t r = (GameRandom()() >> 17) % 100;
    return static_cast<int32_t>(r) <= m_petHelpChance;
}

void CNewNote::PlayPetSound() {
    if (m_petId == kPetDog) {
        PlayEffect(kPetDogSound);
    } else if (m_petId == kPetYoximale) {
        PlayEffect(kPetYoximaleSound);
    }
}

// Each kit owns two neighbouring sounds: kit 1 starts at 140 and kit 2 at 142. A value outside 0
// to 2, or no room, falls back to kit 0 at 138.
uint32_t CNewNote::KitFirstSound() const {
    const int32_t kit = g_pRoomMgr ? g_pRoomMgr->drumKit : 0;
    return static_cast<uint32_t>(kDrumKitFirstSound + 2 * (kit >= 0 && kit <= 2 ? kit : 0));
}

// Pad 1 and roll strikes take the kit's second sound, other strikes the first.
void CNewNote::PlayDrumSound(int pad, bool second) {
    if (m_subMode != kSubModeDrum) {
        return;
    }
    const bool useSecond = second || pad == 1;
    PlayEffect(static_cast<int>(KitFirstSound()) + (useSecond ? 1 : 0));
}

void CNewNote::Miss() {
    Break();
    m_missFlashTime = static_cast<int32_t>(CNoteEffect::Now());
}

// Sends the grade to the listeners and then stores it for the lane. In the move-up mode lane 6
// goes to the measure event instead, and its mark is not used.
void CNewNote::ReportJudge(int lane, uint32_t grade, uint32_t mark) {
    if (m_subMode == kSubModeMoveUp && lane == 6) {
        m_onMeasure.Fire2(m_currentMeasure, grade);
    } else {
        JudgeReport report{grade, mark};
        // The listeners get the address of a local variable, so it is valid only until Fire1
        // returns.
        m_onJudge.Fire1(reinterpret_cast<uintptr_t>(&report));
        if (mark != 0 && (grade == GRADE_PERFECT || grade == GRADE_COOL) && g_pRoomMgr) {
            // Marks count from 1 and 0 means none, so mark 3 is sent as index 2.
            int32_t index = static_cast<int32_t>(mark) - 1;
            if (g_pRoomMgr->mode == 6) {
                m_onMarkMode6.Fire1(reinterpret_cast<uintptr_t>(&index));
            } else if (g_pRoomMgr->mode == 5) {
                m_onMarkMode5.Fire1(reinterpret_cast<uintptr_t>(&index));
            }
        }
    }
    if (lane >= 0 && lane < kLaneCount) {
        // SetLaneCopyGrade reads this slot, so a report has to come before it.
        m_lastGrade[lane] = static_cast<uint16_t>(grade);
    }
}

void CNewNote::JudgePerfect(int lane, uint32_t mark) {
    Hit();
    ++m_perfectStreak;
    LaneSpark(lane);
    Popup(kListGradeBase);
    ReportJudge(lane, GRADE_PERFECT, mark);
}

// Makes the three inner windows equal at 16. A press 12 ticks off, bad with the keyboard's usual
// windows, then passes the first test and is a perfect.
void CNewNote::WidenJudge() {
    static const int32_t kWide[5] = {0, 20, 16, 16, 16};
    for (int i = 0; i < 5; ++i) {
        m_judgeWindows[i] = kWide[i];
    }
    m_widened = 1;
    if (m_effects && m_subMode == kSubModeDrum) {
        m_effects->UseHitList(CNoteEffect::kListSavedHit);
    }
}

// Puts the graded steps back, so that distances from 6 to 16 are again cool or bad.
void CNewNote::ResetJudge() {
    static const int32_t kPlain[5] = {0, 20, 16, 10, 5};
    for (int i = 0; i < 5; ++i) {
        m_judgeWindows[i] = kPlain[i];
    }
    m_widened = 0;
    if (m_effects && m_subMode == kSubModeDrum) {
        m_effects->UseHitList(CNoteEffect::kListDrumHit);
    }
}

// Ticks from the note to the current position: negative while the note is still to come, positive
// once it has passed.
int32_t CNewNote::Distance(uint32_t noteTick) const {
    int32_t d = static_cast<int32_t>(m_position) - static_cast<int32_t>(noteTick);
    // A note before the jump of a short measure lies nearer than the chart ticks say.
    if (m_skippedMeasure >= 0 &&
        static_cast<int32_t>(noteTick / chart::kTicksPerMeasure) == m_skippedMeasure &&
        static_cast<int32_t>(noteTick % chart::kTicksPerMeasure) < m_skippedFrom &&
        static_cast<int32_t>(m_position) >=
            m_skippedMeasure * static_cast<int32_t>(chart::kTicksPerMeasure) + m_skippedFrom) {
        // Takes out the ticks that were jumped. For a note 10 ticks before the jump and a position
        // 5 ticks past where it landed, what remains is 15, however long the gap was.
        d -= m_skippedTicks;
    }
    return d;
}

// The result points into m_held, so it must not be kept across a change to that list. Null means
// that no entry matches.
HeldNote* CNewNote::FindHeld(int lane, uint32_t measure, uint32_t startTick, bool roll) {
    for (HeldNote& held : m_held) {
        if (held.lane == lane && held.measure == measure && held.startTick == startTick &&
            (held.rollFlag != 0) == roll) {
            return &held;
        }
    }
    return nullptr;
}

// Overwrites the note's word in the lane copy with the lane's last grade. From then on that step
// holds a grade and no longer a chart word.
void CNewNote::SetLaneCopyGrade(uint32_t measure, uint32_t track, uint32_t tick, int lane) {
    if (track < chart::kFirstLaneTrack || lane < 0 || lane >= kLaneCount) {
        return;
    }
    NoteRecord* copy = m_chart.LaneCopy(measure, track - chart::kFirstLaneTrack);
    const int step = copy ? copy->StepAt(tick) : -1;
    if (step >= 0) {
        copy->words[step] = m_lastGrade[lane];
    }
}
