// The stage run's running scores: the short form of 4015 from the other players, and the
// own step report, after which the opponent takes its next step of the routine.
#include "state/match/StateGameplayMatch_Stage.h"

#include <cmath>

#include "2DControl/CtlNumLabel.h"
#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "note/NewNote.h"
#include "platform/net/Netvio.h"
#include "state/match/MatchPlayerRules.h"
#include "state/match/MatchScreen.h"
#include "state/play/Replay.h"
#include "state/play/ScoreFollow.h"
#include "state/play/ScoreReport.h"
#include "system/FrameClock.h"
#include "system/PasFile.h"

namespace {

// The opponent's life in the recording: it never dies.
constexpr int32_t kOpponentRecordedHp = 1500;

struct StageBoardScore {
    uint8_t place = 0;
    uint32_t step = 0;
    float value = 0;
    uint32_t score = 0;
    int32_t hp = 0;
};

// 4015 as a stage server sends it: u8 place, u32 step, f32 value, u32 score, i32 HP,
// u32 bonus (not used).
bool ReadStageBoardScore(CMsg& msg, StageBoardScore* out) {
    CMsgReader r(msg);
    StageBoardScore s;
    r >> s.place >> s.step;
    play::ReadF32(msg, &s.value);
    r >> s.score >> s.hp;
    (void)r.Get<uint32_t>();
    if (r.Ok() && !std::isfinite(s.value)) {
        r.Fail("step value not finite");
    }
    if (!r.Ok()) {
        return r.Drop("CStateGameplayMatch_Stage::OnScoreBoardAck");
    }
    *out = s;
    return true;
}

} // namespace

void CStateGameplayMatch_Stage::OnScoreBoardAck(CMsg& msg) {
    StageBoardScore s;
    if (!ReadStageBoardScore(msg, &s)) {
        return;
    }
    const uint8_t own = OwnPlace();
    if (s.place == own) {
        if (auto* num = m_screen->myScore) {
            num->AnimateTo(static_cast<int32_t>(s.score));
        }
    }
    const uint8_t d = DancerOf(s.place);
    CDancer* dancer = DancerAt(d);
    RecordBoardScore(s.place, s.step, s.value, s.score, s.hp, dancer);
    if (dancer == nullptr) {
        return;
    }
    dancer->score = static_cast<int32_t>(s.score);
    RefreshScoreBoard();
    if (dancer == m_pMyDancer) {
        return;
    }
    dancer->hp = s.hp;
    FollowBoardStep(d, s.step, s.value);
}

void CStateGameplayMatch_Stage::ReportStep() {
    CStateGameplayMatch::ReportStep();
    const auto step = static_cast<uint32_t>(m_stepIndex);
    CPasFile* pas = RoundPas(m_currentRound);
    CDancer* opponent = DancerAt(DancerOf(0));
    if (opponent == nullptr || opponent == m_pMyDancer || step < 2 || pas == nullptr ||
        step >= pas->GetGroupCount()) {
        return;
    }
    const float length = GroupLength(step);
    opponent->SetRoutine(pas->GetGroup(step), length);
    opponent->NextStep();
    if (m_pReplay != nullptr) {
        CNewNote* note = RoundNote(m_currentRound);
        ReplayPlayerRecord rec;
        rec.place = 0;
        rec.step = static_cast<int32_t>(step);
        rec.position = note != nullptr ? match::RecordedMeasure(note->GetPosition()) : 0;
        rec.length = length;
        rec.score = opponent->score;
        rec.life = kOpponentRecordedHp;
        rec.round = m_currentRound;
        m_pReplay->AddPlayerRecord(rec);
    }
}

void CStateGameplayMatch_Stage::RefreshScoreBoard() {
    CStateGameplayMatch::RefreshScoreBoard();
    // Ranks and counts as the match's; the stage screen shows no rows.
    for (int r = 0; r < kPlaces; ++r) {
        SetText(m_screen->nick[r], "");
        SetText(m_screen->score[r], "");
    }
}

void CStateGameplayMatch_Stage::OnComboAck(CMsg& msg) {
    // Room modes 0-2 only: a stage room of another mode shows no combo of others.
    if (m_roomMode != 0 && m_roomMode != 1 && m_roomMode != 2) {
        return;
    }
    CStateGameplayMatch::OnComboAck(msg);
}
