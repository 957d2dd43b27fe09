// The match's five rounds: their data (2503/2504), the ready exchange (2511, 2506, 4027,
// 4028), each round's intro, song start and play, the next round (4021/4022), the end
// motions and the results dialog, and the recorded match played back behind it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/EftGauge.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongMgr.h"
#include "platform/clock/Utilix.h"
#include "sound/SoundMgr.h"
#include "state/match/MatchMessages.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/DanceSteps.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/ReplayView.h"
#include "state/play/StatisticDlg.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/PasFile.h"

// Defined here, where the included NoteController.h gives the full CNoteController type that
// destroying the slot's controller needs.
MatchRoundSlot::MatchRoundSlot() = default;
MatchRoundSlot::~MatchRoundSlot() = default;

namespace {

// Reads the kernel's timer. StepRoundIntro compares it with the start time the server sent for the
// round, so both must be on the same clock. Without a kernel or timer the result is 0.
uint32_t MatchServerNow() {
    INormalTimer* timer = g_pKernel != nullptr ? g_pKernel->GetNormalTimer() : nullptr;
    return timer != nullptr ? timer->GetTime() : 0;
}

void MatchPlaySound(int index, bool releaseAll, int loop) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(index, releaseAll, loop);
    }
}

} // namespace

// ---- round data

CNoteController* CStateGameplayMatch::RoundController(uint8_t round) const {
    // Null before StepRoundData has built the slots as well as for a round past the last, so one
    // null test covers both cases for callers.
    return m_roundSlots != nullptr && round < kRounds ? m_roundSlots[round].controller.get()
                                                      : nullptr;
}

CNewNote* CStateGameplayMatch::RoundNote(uint8_t round) const {
    CNoteController* c = RoundController(round);
    return c != nullptr ? c->GetNote() : nullptr;
}

CPasFile* CStateGameplayMatch::RoundPas(uint8_t round) const {
    // Bounded by the vector's size and not by kRounds, because the vector is empty until
    // StepRoundData fills it.
    return round < m_roundPas.size() ? m_roundPas[round].get() : nullptr;
}

// The record is reset before the first test, so callers that ignore the result still read a
// default record and not leftovers. True means that the round is in range and both managers exist;
// it says nothing about what CopySong found.
bool CStateGameplayMatch::RoundSong(uint8_t round, SongRecord* out) const {
    *out = SongRecord{};
    if (round >= kRounds || g_pSongMgr == nullptr || g_pRoomMgr == nullptr) {
        return false;
    }
    g_pSongMgr->CopySong(static_cast<int32_t>(m_roundSongIndex[round]), out,
                         g_pRoomMgr->deviceList);
    return true;
}

// Combines the round's chart with its dance file, so both must be loaded first. If either is
// missing the unit is 0, which makes the step duration 0 as well, and StepGroupEnd then reports no
// steps.
int32_t CStateGameplayMatch::ComputeStepUnit(uint8_t round) const {
    const CNewNote* note = RoundNote(round);
    const CPasFile* pas = RoundPas(round);
    if (note == nullptr || pas == nullptr) {
        return 0;
    }
    return static_cast<int32_t>(
        play::MeasureMs(note->GetLevelLength(), pas->GetHeaderValue(), note->GetLastMeasure()));
}

// Uses the current m_stepIndex and m_stepUnitMs, so call it again after either changes. A group
// value of 2 with a unit of 2000 gives a step of 4000 ms.
void CStateGameplayMatch::ComputeStepDuration() {
    m_stepDurationMs = static_cast<int32_t>(GroupValue(static_cast<uint32_t>(m_stepIndex))) *
                       m_stepUnitMs;
}

// The answer's handler files the data under m_requestRound. One request may therefore be open at a
// time, and the counter must not move between the request and its answer.
void CStateGameplayMatch::SendRoundRequest() {
    CMsg msg;
    msg.ID(2503) << m_requestRound;
    Send(msg, 1);
}

// Advances the loading by one stage per call: a pending departure comes first, then the one-time
// set-up in phase 1, then the 2511 message once the last round's data is in. The requests in
// between are sent by the data handler, not from here.
void CStateGameplayMatch::StepRoundData() {
    DrawLoadingImage(0, 1, 4);
    if (m_pendingState >= 0) {
        // The match could not start: leave once the fade has run.
        if (g_pZorUIMgr == nullptr || (g_pZorUIMgr->IsFading() && g_pZorUIMgr->IsFadeDone())) {
            // Cleared before ChangeTo, so the change is asked for once. A negative value means
            // that no departure is pending.
            const auto next = static_cast<uint32_t>(m_pendingState);
            m_pendingState = -1;
            ChangeTo(next);
        }
        return;
    }
    if (m_roundPhase == 1) {
        if (WaitLoading() != 0) {
            return;
        }
        // Phase 0 is what lets OnDEDODOZUMusicDataAck accept an answer. The slots and dance files
        // are created before the first request goes out, because the answer is loaded straight
        // into them.
        m_roundPhase = 0;
        m_roundSlots = std::make_unique<MatchRoundSlot[]>(kRounds);
        m_roundPas.clear();
        for (int r = 0; r < kRounds; ++r) {
            m_roundSlots[r].controller = std::make_unique<CNoteController>();
            m_roundSlots[r].controller->Create();
            m_roundPas.push_back(std::make_unique<CPasFile>());
        }
        SendRoundRequest();
        return;
    }
    // The last answer raises m_requestRound to kRounds; with five rounds it goes from 4 to 5.
    // Setting it back to 0 makes this block run once and not on each frame. A refused match does
    // not get this far, so 2511 is not sent for it.
    if (m_requestRound >= kRounds && m_matchRefused == 0) {
        m_requestRound = 0;
        // In this sub-mode the marked notes go out ahead of 2511.
        if (g_pRoomMgr != nullptr && g_pRoomMgr->subMode == 2) {
            SendMarkedNotes();
        }
        CMsg msg;
        msg.ID(2511);
        Send(msg, 1);
    }
}

// Starts the departure without finishing it: the state number is stored in m_pendingState, and
// StepRoundData changes state when the fade is done.
void CStateGameplayMatch::LeaveAsResults() {
    // As the results dialog leaves a match server.
    CMsg msg;
    msg.ID(1009);
    Send(msg, 1);
    if (g_pClientConfig != nullptr) {
        g_pClientConfig->webPageCode = 10;
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    m_pendingState = 16;
}

// Takes one round's answer, loads its chart and dance, and asks for the next round, so the answers
// themselves drive the loading from round 0 to the last. A message that cannot be read returns
// before the counters move, and no further request is sent.
void CStateGameplayMatch::OnDEDODOZUMusicDataAck(CMsg& msg) {
    if (m_roundPhase != 0 || m_roundsReceived >= kRounds || m_matchRefused != 0) {
        // Asked for nothing: a fifth answer has come, or the rounds are over.
        ZOR_LOG(LOG_WARNING, "CStateGameplayMatch::OnDEDODOZUMusicDataAck",
                "Dropped 2504 (%zu bytes): not asked for", msg.Body().size());
        return;
    }
    match::RoundData d;
    if (!match::ReadRoundData(msg, RoundsCarryGrids(), &d)) {
        return;
    }
    // The round comes from our own counter, not from the message.
    const uint8_t r = m_requestRound;
    // A non-zero result ends the match before it starts. m_matchRefused then keeps later answers
    // out and stops StepRoundData from sending 2511.
    if (d.result != 0) {
        ZOR_LOG(LOG_ERROR, "CStateGameplayMatch::OnDEDODOZUMusicDataAck",
                "Fatal error during query music data!! ROUND=%d", r);
        m_matchRefused = 1;
        LeaveAsResults();
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    // Stored before SetRoundLabels and RoundSong, because both look the song up through this
    // index. The labels are set for round 0 whichever round has just come, since that is the round
    // to be played first.
    m_roundSongIndex[r] = match::SongIndexOf(d.song);
    m_roundLevel[r] = d.difficulty;
    SetRoundLabels(0);
    SongRecord rec{};
    RoundSong(r, &rec);
    TakeRoundData(r, d, rec);
    // Stays 0 when the list is above 1 or the chart fails to load. StartRoundChart reads the flag
    // and ends such a round as soon as it starts.
    m_roundChartLoaded[r] = 0;
    if (CNewNote* note = RoundNote(r)) {
        note->SetSpeed(room != nullptr ? room->roomKind : 0);
        note->SetDifficulty(d.difficulty);
        const uint8_t list = room != nullptr ? room->deviceList : 0;
        // The list number also picks the chart header, so values above 1 are kept away from
        // d.headers.
        if (list <= 1) {
            const std::string path = "Music\\" + std::string(rec.GetFileName());
            m_roundChartLoaded[r] = note->LoadNote(path.c_str(), &d.headers[list]) ? 1 : 0;
        }
    }
    if (room != nullptr && RoundHpTable()) {
        SetHpTable(room->songLevel);
    }
    if (CPasFile* pas = RoundPas(r)) {
        // The dance is loaded with Dance.bin as the current archive and its motions are bound with
        // Motion.bin. Load must come first, as BindMotions works on the loaded dance, and the
        // archive is cleared so that the setting does not outlast this block.
        SetCurrentArc("Datas\\Dance.bin");
        pas->Load(std::string(rec.GetDanceFileName()).c_str());
        SetCurrentArc("Datas\\Motion.bin");
        pas->BindMotions();
        ClearCurrentArc();
    }
    // Must follow both loads, since the unit is worked out from the chart and the dance file
    // together.
    m_stepUnitMs = ComputeStepUnit(r);
    // The two counters part later: StepRoundData sets m_requestRound back to 0, while
    // m_roundsReceived stays at kRounds and so keeps a surplus answer out.
    ++m_requestRound;
    ++m_roundsReceived;
    if (m_requestRound < kRounds) {
        SendRoundRequest();
    }
    ComputeStepDuration();
    // True just after the first answer, so the music name, level and clock are those of round 0
    // and later answers leave them alone.
    if (m_requestRound == 1) {
        const std::string name(rec.GetSongName());
        SetText(m_screen->musicName, name);
        char text[16];
        // Difficulties above 2 are read as 2, so a difficulty of 3 shows the level of 2.
        std::snprintf(text, sizeof text, "%d", rec.GetLevel(std::min<int>(d.difficulty, 2)));
        SetText(m_screen->musicLev, text);
        const uint8_t level = room != nullptr ? std::min<uint8_t>(room->songLevel, 2) : 0;
        m_songTimeSec = static_cast<int32_t>(rec.GetSongLength(level));
        ShowClockTotal();
    }
}

// Tells ReadRoundData whether to expect a grid in each round's data. It has to agree with the mode
// test in TakeRoundData, which hands the grid to the room.
bool CStateGameplayMatch::RoundsCarryGrids() const {
    return m_roomMode == CRoomMgr::kModeItemBattle;
}

bool CStateGameplayMatch::RoundHpTable() const {
    return m_roomMode == 0 || m_roomMode == 1 || m_roomMode == 2 ||
           m_roomMode == CRoomMgr::kModeItemBattle;
}

// Derives the round's three gauge thresholds from the song's note count at the chosen difficulty,
// capped at 2. CreateGauge and BeginNextRound read them later by round number, which is why they
// are kept per round and not as one current set.
void CStateGameplayMatch::TakeRoundData(uint8_t round, const match::RoundData& d,
                                        const SongRecord& rec) {
    const match::RoundThresholds t = match::ThresholdsOfNotes(rec.GetNoteCount(std::min<int>(d.difficulty, 2)));
    m_roundGaugeThresholds[round][0] = t.first;
    m_roundGaugeThresholds[round][1] = t.second;
    m_roundGaugeThresholds[round][2] = t.full;
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr && m_roomMode == CRoomMgr::kModeItemBattle) {
        room->SetRoundGrid(round, d.gridWidth, d.grid);
    }
}

// Reads the stored song index and difficulty, so the round's data must have arrived. It fills in
// the texts without showing them; StepRoundStartDisplay makes the labels visible.
void CStateGameplayMatch::SetRoundLabels(uint8_t round) {
    SongRecord rec{};
    RoundSong(round, &rec);
    SetText(m_screen->songName, std::string(rec.GetSongName()));
    char text[16];
    std::snprintf(text, sizeof text, "%d", rec.GetLevel(std::min<int>(m_roundLevel[round], 2)));
    SetText(m_screen->songLevel, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(rec.GetTempo()));
    SetText(m_screen->songBpm, text);
}

void CStateGameplayMatch::ShowClockTotal() {
    char text[48];
    // A song of 125 seconds gives "2 : 05    -- : --". The dashes stand until ShowClockRemaining
    // writes both times during play.
    std::snprintf(text, sizeof text, "%d : %02d    -- : --", m_songTimeSec / 60,
                  m_songTimeSec % 60);
    SetText(m_screen->musicTime, text);
}

// ---- ready and start

void CStateGameplayMatch::OnMatchStartAck(CMsg& msg) {
    // Once: the set-up builds the dancers, the stage and the recorder.
    if (!m_startEntries.empty() || m_roundPhase != 0) {
        return;
    }
    // The entries are read for the full view outside show time. In the other cases m_startEntries
    // stays empty, and the phase test above is what turns a repeated message away.
    if (m_leanView == 0 && m_showTime != 1) {
        std::vector<match::StartEntry> entries;
        if (!match::ReadStartEntries(msg, &entries)) {
            return;
        }
        for (const match::StartEntry& e : entries) {
            m_startEntries.push_back({e.marker, e.value, e.extra});
        }
    }
    // Set before SendReady because OnGoAck accepts the go in phase 2 alone. A message whose
    // entries cannot be read returns earlier and leaves the phase at 0.
    m_roundPhase = 2;
    SendReady();
    SetUpMatch();
}

void CStateGameplayMatch::OnGoAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t start = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch::OnGoAck");
        return;
    }
    if (m_roundPhase != 2) {
        return; // the match has started already
    }
    // A time on the server's clock, usually still ahead. StepRoundIntro holds the round back until
    // MatchServerNow has reached it.
    m_roundStartTime = start;
    CMsg friends;
    friends.ID(2031);
    Send(friends, 1);
    m_roundPhase = 3;
    // Both flags are used up by StepRoundStartDisplay: it clears the one it acts on, so the start
    // display opens once.
    m_introShowTime = m_showTime == 1 ? 1 : 0;
    m_introNormal = 1;
    GoScreenSetUp();
}

// Moves to the next round at the server's word, whether or not this client sent 4021. The start
// time is stored first, then BeginNextRound puts the match back in phase 3 to wait for it.
void CStateGameplayMatch::OnNextRoundAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t start = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch::OnNextRoundAck");
        return;
    }
    // Also unasked: a player who is out, or a watcher, follows the server's rounds. None
    // past the fifth round, none while a round has yet to begin (a repeated 4022 would
    // skip the round it has just started), and none once the results are shown (a match
    // that ended early would start a round behind them).
    if (m_currentRound + 1 >= kRounds || m_roundPhase < 4 || m_resultShown != 0) {
        return;
    }
    m_roundStartTime = start;
    Show(m_screen->space, false);
    // Lets RequestNextRound send 4021 again when the new round's chart ends.
    m_nextRoundRequested = 0;
    BeginNextRound();
    // BeginRoundSteps waits in phase 4 until this flag is set again. For an eliminated player the
    // old value is kept, so a flag that is already set causes no new wait.
    if (m_eliminated == 0) {
        m_songStarted = 0;
    }
}

// Closes the round that m_currentRound still names, so it must run before that index moves on.
void CStateGameplayMatch::EndRoundSong() {
    if (m_pReplay != nullptr) {
        // Kind 10 marks the end of the round's song in the recording. On playback
        // UpdateDancerRoutines stops the recorded steps there.
        m_pReplay->AddEvent(static_cast<int32_t>(GetElapsedTime()), 0, 10, 0, 0, 0, 0);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
    if (CNewNote* note = RoundNote(m_currentRound)) {
        // Kept for StartRoundChart, which hands it to the next chart: a combo of 37 at the end of
        // one round is where the next one begins.
        m_carriedCombo = static_cast<int32_t>(note->m_combo);
        note->SetState(CNewNote::STATE_OVER);
    }
}

// Clears what the old round left on screen and on the player's dancer, then sets up the next. The
// order around the increment matters: EndRoundSong needs the old round number, while the
// thresholds, gauge, labels and song time need the new one. The caller must have checked that
// another round exists, because the arrays are indexed without a test here.
void CStateGameplayMatch::BeginNextRound() {
    EndRoundSong();
    SetTimerBars(0, 0);
    Show(m_screen->timeBack1, false);
    m_attackStart = 0;
    m_selfItemStart = 0;
    for (int i = 0; i < kPlaces; ++i) {
        SetPicture(m_screen->playItem[i], m_itemPictures[0]);
        m_attackItemOf[i] = 0;
        m_selfItemOf[i] = 0;
    }
    ResetOwnShowTime();
    if (m_pGauge != nullptr) {
        m_pGauge->SetValue(0);
    }
    StopOwnShowTimeEffects();
    for (int k = 0; k < 3; ++k) {
        Show(m_screen->energyEft[k], false);
        Show(m_screen->energyLevel[k], false);
    }
    if (m_pMyDancer != nullptr) {
        m_pMyDancer->gauge = 0;
    }
    ++m_currentRound;
    m_stepIndex = 0;
    if (m_showTime == 1) {
        if (m_pMyDancer != nullptr) {
            // The limits change with the round because they come from each song's own note count.
            m_pMyDancer->gaugeLevel1 = m_roundGaugeThresholds[m_currentRound][0];
            m_pMyDancer->gaugeLevel2 = m_roundGaugeThresholds[m_currentRound][1];
            m_pMyDancer->gaugeMax = m_roundGaugeThresholds[m_currentRound][2];
        }
        CreateGauge();
        Show(m_screen->winMyEnergy, m_leanView != 1);
        if (m_leanView == 1 && m_pGauge != nullptr) {
            m_pGauge->m_shown = false;
        }
    }
    // The round is prepared but not running. StartRoundChart moves the phase to 4 when the start
    // time and the intro are over.
    m_roundPhase = 3;
    SetRoundLabels(m_currentRound);
    SongRecord rec{};
    RoundSong(m_currentRound, &rec);
    m_songTimeSec = static_cast<int32_t>(rec.GetSongLength(std::min<int>(m_roundLevel[m_currentRound], 2)));
    ShowClockTotal();
}

// Replaces the old gauge and leaves m_pGauge null in any view but the full one, so users of the
// gauge must test the pointer. The limits are taken from m_currentRound, which must already name
// the round about to be played.
void CStateGameplayMatch::CreateGauge() {
    delete m_pGauge;
    m_pGauge = nullptr;
    if (m_leanView != 0) {
        return;
    }
    m_pGauge = new CEftGauge;
    static constexpr int kTemplates[CEftGauge::kRanges] = {67, 59, 66};
    const RECT rect{22, 14, 510, 29};
    const int limits[CEftGauge::kRanges] = {m_roundGaugeThresholds[m_currentRound][0],
                                            m_roundGaugeThresholds[m_currentRound][1],
                                            m_roundGaugeThresholds[m_currentRound][2]};
    m_pGauge->Init(kTemplates, rect, 0, limits, 100.0f, false);
    m_pGauge->SetValue(0);
}

// ---- the round's start display and intro

void CStateGameplayMatch::StepRoundStartDisplay() {
    // Shows the song's labels, starts the first start effect and notes the time, from which the
    // second effect is timed below.
    const auto open = [this] {
        Show(m_screen->songName, true);
        Show(m_screen->songLevel, true);
        Show(m_screen->songBpm, true);
        play::StartPlayEffect(m_screen->start1);
        m_startFxPending = 1;
        m_startFxTime = FrameTime();
    };
    // The level label doubles as the mark that the display has opened: open() shows it, so the
    // item battle branch does not open again on the next frame.
    const bool levelHidden = m_screen->songLevel == nullptr || !m_screen->songLevel->IsVisible();
    if (m_showTime == 1) {
        // StartSong starts these three effects, so in show time the labels wait for them to end.
        // The flag is then cleared so that this happens once.
        if (m_introShowTime != 0 && EffectStopped(m_screen->transShowTime2) &&
            EffectStopped(m_screen->cirwin1) && EffectStopped(m_screen->cirwin2)) {
            open();
            m_introShowTime = 0;
        }
    } else if (m_roomMode == CRoomMgr::kModeItemBattle) {
        if (levelHidden && EffectStopped(m_screen->transItemBattle2)) {
            open();
        }
    } else if (levelHidden && m_introNormal != 0) {
        open();
        m_introNormal = 0;
    }
    // Both conditions must hold. If start1 ends after 3000 ms, start2 still waits until 4000; if
    // it runs for 5000, start2 waits for its end. PlayRoundSong arms the same pair again for later
    // rounds.
    if (m_startFxPending != 0 && EffectStopped(m_screen->start1) &&
        FrameTime() - m_startFxTime >= 4000) {
        play::StartPlayEffect(m_screen->start2);
        m_startFxPending = 0;
    }
}

// Keeps no counter: what is already visible tells how far the banner has come. At t = 1200 the
// first element is skipped as visible and itemBattle[2], due at 1100, is shown. After a long frame
// the overdue elements follow one per call, in order.
void CStateGameplayMatch::StepItemBanner(uint32_t t) {
    // One element a frame: the first still hidden whose time has come.
    struct Element {
        Ctl2D::CCtlBase* control;
        uint32_t at;
    };
    Screen& s = *m_screen;
    // Must stay sorted by time, since the search stops at the first hidden element that is not yet
    // due.
    const Element order[] = {{s.itemBattle[0], 0},  {s.itemBattle[2], 1100}, {s.itemBattle[3], 1400},
                             {s.itemStar[4], 1800}, {s.itemStar[3], 2000},   {s.itemStar[5], 2150},
                             {s.itemStar[1], 2200}, {s.itemStar[0], 2350},   {s.itemStar[2], 2600}};
    for (int k = 0; k < 9; ++k) {
        const Element& e = order[k];
        if (e.control == nullptr || e.control->IsVisible()) {
            continue;
        }
        if (t < e.at) {
            return;
        }
        Show(e.control, true);
        switch (k) {
        case 0:
            // itemBattle[1] has no entry of its own in the table and appears together with the
            // first element.
            Show(s.itemBattle[1], true);
            play::StartPlayEffect(s.transItemBattle1);
            play::StartPlayEffect(s.cirItem[1]);
            play::StartPlayEffect(s.cirItem[2]);
            MatchPlaySound(95, true, 0);
            break;
        case 1:
            play::StartPlayEffect(s.scaleItem[0]);
            MatchPlaySound(96, true, 0);
            break;
        case 2:
            play::StartPlayEffect(s.scaleItem[1]);
            play::StartPlayEffect(s.cirItem[0]);
            break;
        default: {
            // Gives the number of the star shown by this entry, counted from 1. For k = 3 the
            // table holds itemStar[4], and 5 - 1 picks scaleItemStar[4]. The two lists must be
            // changed together or the wrong star is scaled.
            static constexpr int kStars[] = {5, 4, 6, 2, 1, 3};
            play::StartPlayEffect(s.scaleItemStar[kStars[k - 3] - 1]);
            break;
        }
        }
        return;
    }
}

// Returns true while the intro is running and false once it has started the song. Nothing happens
// before 800 ms; then the energy display appears, the gauge is run up to full as a demonstration,
// and the song starts at 6200 ms.
bool CStateGameplayMatch::StepShowTimeIntro(uint32_t t) {
    if (t < 800) {
        return true;
    }
    // A watcher has no gauge to be shown, so the song starts at once after the first 800 ms.
    if (m_isSpectator != 0) {
        StartSong();
        return false;
    }
    // Both being 0 marks the first pass. The time goes back to 0 further down, but the count stays
    // at 1 or more, so the block is not entered again and the score is shifted by 250 once.
    if (m_introStepTime == 0 && m_introStepCount == 0) {
        m_introStepTime = FrameTime();
        if (m_leanView == 0) {
            CreateGauge();
            Show(m_screen->winMyEnergy, true);
        } else if (m_leanView == 1) {
            Show(m_screen->winMyEnergyLean, true);
            play::StartPlayEffect(m_screen->cirShowTimeLean);
            if (m_screen->showTimeScore != nullptr) {
                m_screen->showTimeScore->m_x -= 250;
            }
        }
        Show(m_screen->showTimeScore, true);
        m_introStepCount = 1;
        MatchPlaySound(77, true, 0);
    }
    if (t < 6200) {
        if (m_leanView == 1) {
            m_introStepTime = 0;
        } else if (m_pGauge != nullptr) {
            m_pGauge->Update();
            ILocalTime* clock = FrameClock();
            if (m_introStepTime != 0 && m_introStepCount < 3 && clock != nullptr &&
                clock->IsTimeUp(&m_introStepTime, 1200, 1)) {
                // With the count at 1 the gauge is sent to the second threshold, and with the
                // count at 2 to the third. The count then reaches 3, which ends the steps and
                // keeps the index within the three thresholds.
                m_pGauge->SetValue(m_roundGaugeThresholds[m_currentRound][m_introStepCount]);
                ++m_introStepCount;
            }
            // Waits for the displayed value and not the one that was set, so the gauge is seen to
            // fill before it is emptied for play.
            if (m_introStepCount >= 3 &&
                m_pGauge->GetDisplayedValue() >= m_roundGaugeThresholds[m_currentRound][2]) {
                m_introStepTime = 0;
                m_pGauge->Reset();
                m_pGauge->SetValue(0);
            }
        }
        return true;
    }
    StartSong();
    return false;
}

// Returns true while an intro is on screen. False covers two cases: the start time has not come
// yet, or the song has just been started here. In an item battle, t = 3000 still steps the banner,
// and from 5000 on the banner gives way to the song or to the show time intro.
bool CStateGameplayMatch::StepRoundIntro() {
    uint32_t t = 0;
    if (!match::StartReached(MatchServerNow(), m_roundStartTime, &t)) {
        return false;
    }
    if (m_roomMode == CRoomMgr::kModeItemBattle && t < 5000) {
        StepItemBanner(t);
        return true;
    }
    if (m_showTime == 1) {
        return StepShowTimeIntro(t);
    }
    StartSong();
    return false;
}

// The song file is the chart's name with its last four characters replaced, so "abc.xyz" plays
// "music\abc.ogg". A name shorter than four characters plays nothing, which also keeps the substr
// length from wrapping below zero.
void CStateGameplayMatch::PlayRoundSong(const SongRecord& rec) {
    const std::string chart(rec.GetFileName());
    if (chart.size() >= 4 && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySong(("music\\" + chart.substr(0, chart.size() - 4) + ".ogg").c_str());
    }
    // The first round gets its start effects from StepRoundStartDisplay. Later rounds arm the
    // second one here: start1 is marked stopped and the time is taken anew, so start2 plays 4000
    // ms from now.
    if (m_currentRound > 0) {
        if (m_screen->start2 != nullptr) {
            m_screen->start2->Rewind();
        }
        if (m_screen->start1 != nullptr) {
            m_screen->start1->SetStopped(true);
        }
        m_startFxPending = 1;
        m_startFxTime = FrameTime();
    }
}

// Turns the prepared round into a running one: it starts the closing effects of the intro, the
// chart, the dance file and the song, then connects the chart's events to this state. The dancers
// do not move yet; BeginRoundSteps waits for m_songStarted. It is meant to run once per round, as
// a second run would append the handlers to the same chart again.
void CStateGameplayMatch::StartSong() {
    if (m_roomMode == CRoomMgr::kModeItemBattle) {
        if (m_isSpectator == 0) {
            Show(m_screen->winItem, true);
        }
        // StepRoundStartDisplay waits for this effect to stop before it shows the song's labels in
        // an item battle.
        play::StartPlayEffect(m_screen->transItemBattle2);
    }
    if (m_showTime == 1) {
        play::StartPlayEffect(m_screen->transShowTime2);
        play::StartPlayEffect(m_screen->cirwin1);
        play::StartPlayEffect(m_screen->cirwin2);
    }
    CNewNote* note = StartRoundChart();
    if (m_roomMode == CRoomMgr::kModeItemBattle && m_leanView == 1) {
        Show(m_screen->timeBack1, true);
    }
    ShowLifeBar();
    SongRecord rec{};
    RoundSong(m_currentRound, &rec);
    if (CPasFile* pas = RoundPas(m_currentRound)) {
        SetCurrentArc("Datas\\Dance.bin");
        pas->Load(std::string(rec.GetDanceFileName()).c_str());
        SetCurrentArc("Datas\\Motion.bin");
        pas->BindMotions();
        ClearCurrentArc();
    }
    PlayRoundSong(rec);
    if (note != nullptr) {
        note->m_onJudge.Append(MakeMemberDelegate(this, &CStateGameplayMatch::OnJudge));
        note->m_onMarkMode5.Append(MakeMemberDelegate(this, &CStateGameplayMatch::OnMarkedNote));
        note->m_onReady.Append(MakeMemberDelegate(this, &CStateGameplayMatch::OnSongReady));
    }
    // While the data was loading, the unit was left at that of the last round received, so it has
    // to be worked out again for the round now starting. BeginNextRound has set the step index
    // back to 0 by then, and the duration is that of the first step.
    m_stepUnitMs = ComputeStepUnit(m_currentRound);
    ComputeStepDuration();
}

// Returns the round's chart, or null if there is none. The phase moves to 4 even then, so the
// intro is not repeated.
CNewNote* CStateGameplayMatch::StartRoundChart() {
    m_roundPhase = 4;
    CNewNote* note = RoundNote(m_currentRound);
    if (note != nullptr) {
        if (m_isSpectator != 0) {
            note->m_stopped = 1;
        }
        note->ShowRoundStartEffect(m_currentRound);
        // The cap at 0 matters because the combo is unsigned: a negative carried value would turn
        // into a huge one.
        note->m_combo = static_cast<uint32_t>(std::max(m_carriedCombo, 0));
        note->Start(0);
        if (m_roundChartLoaded[m_currentRound] == 0) {
            // Nothing to play: the round is over at its start.
            note->SetState(CNewNote::STATE_OVER);
        }
    }
    return note;
}

// Done in the first round alone. Later rounds leave the bar as the match has made it, so one
// hidden during play is not brought back.
void CStateGameplayMatch::ShowLifeBar() {
    if (m_currentRound == 0) {
        Show(m_screen->myHp, true);
        Show(m_screen->hpEffect, true);
        Show(m_screen->myFullHp, true);
        Show(m_screen->myHpBack, true);
    }
}

// ---- play

bool CStateGameplayMatch::StepRoundChart() {
    CNoteController* controller = RoundController(m_currentRound);
    CNewNote* note = controller != nullptr ? controller->GetNote() : nullptr;
    if (controller != nullptr) {
        controller->Update(true);
    }
    if (note == nullptr) {
        return false;
    }
    // Copied before the state is tested, so the combo shown is up to date in the frame in which
    // the chart ends too.
    m_displayCombo = static_cast<int32_t>(note->m_combo);
    if (note->GetState() != CNewNote::STATE_OVER) {
        return false;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
    // True on each call for as long as the chart stays over, not just on the first. Callers that
    // act on it need a latch of their own, as RequestNextRound has.
    return true;
}

// Sends 4021 once per round. The flag is cleared by OnNextRoundAck, so waiting for the server's
// answer does not repeat the request on each frame.
bool CStateGameplayMatch::RequestNextRound() {
    if (m_nextRoundRequested != 0) {
        return false;
    }
    m_nextRoundRequested = 1;
    CMsg msg;
    msg.ID(4021);
    Send(msg, 0);
    return true;
}

// Returns true when the chart is over and the next round is being waited for; the steps, displays
// and clock are then skipped for that frame. Otherwise the frame runs through and returns false.
bool CStateGameplayMatch::StepPlaying() {
    if (StepRoundChart()) {
        // With five rounds, the round numbered 3 asks for another and the one numbered 4 does not,
        // as 4 + 1 is no longer below 5. An eliminated player goes to the result when the chart
        // ends, whatever the round.
        if (m_eliminated == 0 && m_currentRound + 1 < kRounds) {
            RequestNextRound();
            return true;
        }
        ShowMatchResult();
    }
    BeginRoundSteps();
    if (m_roundPhase == 5) {
        // The item, life and gauge displays belong to a player, so a watcher skips them.
        // StepGroupEnd is outside this test and runs for both.
        if (m_isSpectator == 0) {
            if (m_roomMode == CRoomMgr::kModeItemBattle) {
                StepItemTimers();
            } else if (m_showTime == 0) {
                StepHpDisplay();
            }
            if (m_showTime == 1) {
                StepGaugeDisplay();
            }
            StepRemoteShowTimes();
        }
        StepGroupEnd();
    }
    ShowClockRemaining();
    return false;
}

// Moves from phase 4 to 5 once the song has started, and so runs once per round. Starting the step
// clock and the dancers in the same call keeps them in step with each other.
void CStateGameplayMatch::BeginRoundSteps() {
    if (m_roundPhase != 4 || m_songStarted == 0) {
        return;
    }
    if (m_pReplay != nullptr) {
        m_pReplay->SetRoundSong(m_currentRound,
                                static_cast<int32_t>(m_roundSongIndex[m_currentRound]));
        // Kind 4 marks the start of a round's dancing in the recording. UpdateDancerRoutines moves
        // on to the next recorded round when it meets this event.
        m_pReplay->AddEvent(static_cast<int32_t>(GetElapsedTime()), 0, 4, 0, 0, 0, 0);
    }
    m_roundPhase = 5;
    m_stepStartTime = FrameTime();
    CPasFile* pas = RoundPas(m_currentRound);
    const auto step = static_cast<uint32_t>(m_stepIndex);
    for (CDancer* d : m_dancers) {
        if (d != nullptr && pas != nullptr && step < pas->GetGroupCount()) {
            play::StartGroup(*d, *pas, step);
        }
    }
}

void CStateGameplayMatch::StepGroupEnd() {
    // A step of no length would report every frame.
    ILocalTime* clock = FrameClock();
    if (m_stepDurationMs <= 0 || clock == nullptr ||
        !clock->IsTimeUp(&m_stepStartTime, static_cast<uint32_t>(m_stepDurationMs), 1)) {
        return;
    }
    // Taken at the end of the first step of the match, not of each round, and not for a watcher.
    // The recording uses this time as its start offset.
    if (m_isSpectator == 0 && m_firstStepPending != 0) {
        m_firstStepTime = GetElapsedTime();
        if (m_pReplay != nullptr) {
            m_pReplay->SetStartOffset(static_cast<int32_t>(m_firstStepTime));
        }
        m_firstStepPending = 0;
    }
    if (m_showTime == 0) {
        ReportStep();
    } else if (m_showTime == 1) {
        ReportStepShowTime();
    }
}

void CStateGameplayMatch::ShowClockRemaining() {
    if (m_roundPhase < 4 || g_pSoundMgr == nullptr) {
        return;
    }
    // A negative remainder is shown as 0, which keeps minus signs out of the text.
    const int left = std::max(g_pSoundMgr->GetSongRemaining(), 0);
    // Phase 6 is the playback behind the results, where both halves show the remaining time.
    // During play, 65 seconds left of 180 gives "1 : 05    3 : 00".
    const int total = m_roundPhase == 6 ? left : m_songTimeSec;
    char text[64];
    std::snprintf(text, sizeof text, "%d : %02d    %d : %02d", left / 60, left % 60, total / 60,
                  total % 60);
    SetText(m_screen->musicTime, text);
}

// ---- the end of the match

void CStateGameplayMatch::UpdateMatchResult() {
    // Walks through phases 1, 4, 5 and 6 and back to 0, at most one per call; 0 means there is
    // nothing to do. In mode 0 a match that began with one player or fewer gets neither the end
    // motions nor the dialog from here.
    if (m_resultPhase == 0 || (m_roomMode == 0 && m_playerCountAtStart <= 1)) {
        return;
    }
    switch (m_resultPhase) {
    case 1:
        m_resultPhase = 4;
        if (m_roomMode == CRoomMgr::kModeItemBattle) {
            for (CEft3DHandle& e : m_itemEffects) {
                e.Stop();
            }
            Show(m_screen->itemTimer, false);
        }
        if (m_showTime == 1) {
            m_resultPhaseTime = FrameTime();
        }
        break;
    case 4: {
        // In show time the end motions are held back for a second after phase 1. Other matches go
        // on with the next call.
        if (m_showTime == 1 && FrameTime() - m_resultPhaseTime < 1000) {
            return;
        }
        // Phase 6 ends the alternate camera list under the same condition. Keep the two tests
        // alike, or a list could be started and not ended.
        if (m_roomMode == CRoomMgr::kModeItemBattle && g_pCameraMgr != nullptr &&
            (g_pClientConfig == nullptr || !g_pClientConfig->IsFixedView())) {
            g_pCameraMgr->StartAlternateList();
        }
        m_resultPhase = 5;
        const CDancer* winner = WinnerDancer();
        for (CDancer* d : m_dancers) {
            if (d == nullptr || d->GetActor() == nullptr) {
                continue;
            }
            // With teams, a dancer whose ringLevel equals the winner's counts as a winner too.
            // Without a winner nobody is a mate, and since null entries were skipped above, d ==
            // winner cannot hold by accident.
            const bool mate = m_teamPlay != 0 && winner != nullptr && d != winner &&
                              d->ringLevel == winner->ringLevel;
            const bool won = d == winner || mate;
            const uint8_t category = won ? (m_roomMode == CRoomMgr::kModeItemBattle ? 35 : 5) : 4;
            // The last dance step left its own tempo on the player.
            d->ResetMotionSpeed();
            d->PlayMotionOf(category, 255, 0);
            d->resting = 0;
            if (won) {
                d->ShowFinishedEffect();
            }
        }
        break;
    }
    case 5:
        // Dancers only: an empty index has no motion to wait for.
        for (int i = 0; i < kPlaces; ++i) {
            CDancer* d = m_dancers[i];
            if (d == nullptr) {
                continue;
            }
            const bool ended =
                d->GetActor() == nullptr || (d->GetActor()->GetMotionFlags() & 1) == 0;
            // One bit per dancer index keeps a dancer from being counted twice while the others
            // finish. Index 2 sets bit value 4, and later passes skip it although its idle motion
            // may look ended as well.
            if (ended && (m_resultMotionsSeen & (1u << i)) == 0) {
                m_resultMotionsSeen = static_cast<uint8_t>(m_resultMotionsSeen | (1u << i));
                d->PlayIdle();
                ++m_resultMotionsDone;
            }
        }
        // With no dancers at all this holds on the first pass, so the dialog is not kept waiting.
        if (m_resultMotionsDone >= m_dancerCount) {
            m_resultPhase = 6;
        }
        break;
    case 6:
        if (m_roomMode == CRoomMgr::kModeItemBattle && g_pCameraMgr != nullptr &&
            (g_pClientConfig == nullptr || !g_pClientConfig->IsFixedView())) {
            g_pCameraMgr->EndAlternateList();
        }
        m_resultPhase = 0;
        OpenResultDialog();
        break;
    default:
        m_resultPhase = 0;
        break;
    }
}

const CDancer* CStateGameplayMatch::WinnerDancer() const {
    // The first group leader's dancer; with teams a leader with a higher score replaces it.
    const auto leaderDancer = [this](int32_t place) -> const CDancer* {
        // A place outside the range gives null, so a leader slot without a player can be passed
        // in.
        return place >= 0 && place < kPlaces ? DancerAt(m_placeToDancer[place]) : nullptr;
    };
    const CDancer* winner = leaderDancer(m_leaderSlot[0]);
    if (m_teamPlay != 0) {
        // Starts again at slot 0 without harm, as a score is not higher than itself. The strict
        // comparison lets the earlier leader keep a tie: with scores 900, 900 and 850 the first
        // one wins.
        for (int k = 0; k < 3; ++k) {
            const CDancer* d = leaderDancer(m_leaderSlot[k]);
            if (d != nullptr && (winner == nullptr || d->score > winner->score)) {
                winner = d;
            }
        }
    }
    return winner;
}

// Opens the dialog once; a second call finds m_pResultDlg set and leaves it alone. The energy
// gauge is reset and deleted here, and the pointer is nulled for the code that tests it.
void CStateGameplayMatch::OpenResultDialog() {
    if (m_pResultDlg != nullptr) {
        return;
    }
    m_pResultDlg = new CStatisticDlg(static_cast<uint8_t>(m_roomMode), 0, 0);
    m_pResultDlg->SetSpectator(m_isSpectator != 0);
    Show(m_screen->win2, false);
    if (m_pGauge != nullptr) {
        m_pGauge->Reset();
        delete m_pGauge;
        m_pGauge = nullptr;
    }
    if (g_pRoomMgr != nullptr) {
        g_pRoomMgr->roomMessagesOn = 0;
    }
}

// ---- the recorded match behind the results

void CStateGameplayMatch::StepReplayPlayback() {
    // The first call swaps the match's dancers for the recorded ones, and each call then advances
    // the playback. m_pReplay must be set, as it is used without a test. The dancers in
    // m_dancerByPlace are a separate set and must outlive the deletion below.
    if (m_playbackSetupPending != 0) {
        m_playbackSetupPending = 0;
        for (int i = 0; i < kPlaces; ++i) {
            Show(m_tagHolders[i], false);
            Show(m_arrowTags[i], false);
            delete m_dancers[i]; // its figure leaves the scene with it
            m_dancers[i] = nullptr;
            m_headBillboards[i] = nullptr;
            m_milestoneFrames[i].clear();
        }
        // It may point at one of the dancers just deleted, so it must not be kept.
        m_pMyDancer = nullptr;
        const uint8_t own = OwnPlace();
        for (uint32_t k = 0; k < m_pReplay->GetPlayerCount() && k < kPlaces; ++k) {
            // Turns the k-th recorded player into a stage place. Tags, arrows and dancers are all
            // looked up by that place, not by k.
            const int32_t place = m_pReplay->GetPlaceOrder(static_cast<int>(k));
            CDancer* d = place >= 0 && place < kPlaces ? m_dancerByPlace[place] : nullptr;
            if (d == nullptr) {
                continue;
            }
            d->StartRingEffect();
            play::LinkFigures(*d);
            if (auto* tag = m_nameTags[place]) {
                tag->SetText(d->name);
                tag->m_textColour = TeamColour(d->ringLevel);
            }
            Show(m_tagHolders[place], true);
            Show(m_arrowTags[place], place == own);
        }
    }
    UpdateDancerRoutines();
    UpdateReplayDancers();
    // Leaving phase 5 marks that the live round is over; ShowClockRemaining and the clean-up below
    // go by phase 6.
    if (m_roundPhase == 5) {
        m_roundPhase = 6;
    }
    if (m_roundPhase == 6) {
        ShowClockRemaining();
        for (CEft3DHandle& e : m_itemEffects) {
            e.Stop();
        }
        Show(m_screen->space, false);
        Show(m_screen->itemAvatar, false);
    }
}

// Plays the recorded match. Event kind 4 opens a round with the first group of its dance; when
// that group has run its length, the step state goes 1, 3, 2, and state 2 then plays the recorded
// steps one after another. States 0 and 4 play none. The events due, the moves across the stage
// and the round change are handled after the steps in the same call.
void CStateGameplayMatch::UpdateDancerRoutines() {
    CReplay* replay = m_pReplay;
    replay->UpdateDueEvents();
    const uint32_t now = FrameTime();
    // The round is negative until the first kind 4 event, and there is no dance to read before
    // that.
    CPasFile* pas = m_playbackRound >= 0 ? RoundPas(static_cast<uint8_t>(m_playbackRound)) : nullptr;
    switch (m_playbackStepState) {
    case 1:
        if (m_playbackRound >= 0) {
            RoundSong(static_cast<uint8_t>(m_playbackRound), &m_playbackSong);
        }
        m_playbackStepState = 3;
        break;
    case 3:
        m_playbackRecordIndex = 0;
        m_playbackPending = 0;
        m_playbackStepState = 2;
        break;
    case 2:
        // A pending value of 0 plays the first record without waiting. After that the next one
        // comes when the current step's duration has passed, and a duration of 0 or less holds the
        // sequence where it is.
        if (pas != nullptr && (m_playbackPending == 0 ||
                               (m_stepDurationMs > 0 &&
                                now - m_stepStartTime >= static_cast<uint32_t>(m_stepDurationMs)))) {
            bool any = false;
            for (uint32_t k = 0; k < replay->GetPlayerCount() && k < kPlaces; ++k) {
                const int32_t place = replay->GetPlaceOrder(static_cast<int>(k));
                if (place < 0 || place >= kPlaces || m_dancerByPlace[place] == nullptr) {
                    continue;
                }
                const int32_t ps = replay->GetPlaceState(place);
                if (ps == CReplay::LEFT || ps == CReplay::OUT) {
                    continue;
                }
                const auto& recs = replay->Records(place, m_playbackRound);
                if (m_playbackRecordIndex >= recs.size()) {
                    continue;
                }
                const ReplayPlayerRecord& rec = recs[m_playbackRecordIndex];
                // A recorded step must name a group of this dance. Anything else is skipped before
                // it is used as an index.
                if (rec.step < 0 || static_cast<uint32_t>(rec.step) >= pas->GetGroupCount()) {
                    continue;
                }
                m_dancerByPlace[place]->SetRoutine(pas->GetGroup(static_cast<uint32_t>(rec.step)),
                                                   rec.length);
                m_dancerByPlace[place]->NextStep();
                // The duration is shared, so the last dancer handled sets it for the whole stage.
                // A group value of 2 and a unit of 2000 keep the stage on this step for 4000 ms.
                m_stepDurationMs = static_cast<int32_t>(pas->GetGroupValue(static_cast<uint32_t>(rec.step))) *
                                   m_stepUnitMs;
                any = true;
            }
            ++m_playbackRecordIndex;
            m_playbackPending = 1;
            m_stepStartTime = now;
            // No place had a record at this index, so the round's steps are used up and the
            // stepping stops until another round begins.
            if (!any) {
                m_playbackStepState = 0;
            }
        }
        break;
    default:
        break;
    }
    ReplayEvent e;
    // Empties the queue of due events, so several that fall into one frame are handled together
    // and in order.
    while (replay->PopDueEvent(&e)) {
        const int place = e.place;
        CDancer* d = place < kPlaces ? m_dancerByPlace[place] : nullptr;
        switch (e.kind) {
        case 1:
            play::TakeOffStage(d);
            if (place < kPlaces) {
                replay->MarkPlaceEventsDone(place);
                Show(m_tagHolders[place], false);
            }
            break;
        case 2:
        case 3:
            // Notes the target and the time; the loop below carries the dancer there within a
            // second. A new move for the same place replaces one still running.
            if (place < kPlaces) {
                m_playbackMoves[place].running = 1;
                m_playbackMoves[place].start = now;
                m_playbackMoves[place].target[0] = e.A();
                m_playbackMoves[place].target[1] = e.B();
                m_playbackMoves[place].target[2] = e.C();
            }
            break;
        case 4:
            // Written by BeginRoundSteps at the start of each round. The test keeps the index
            // below kRounds even if the recording holds more of these events.
            if (m_playbackRound + 1 < kRounds) {
                ++m_playbackRound;
                RoundSong(static_cast<uint8_t>(m_playbackRound), &m_playbackSong);
                m_playbackNewRound = 1;
                m_stepStartTime = now;
                m_stepUnitMs = ComputeStepUnit(static_cast<uint8_t>(m_playbackRound));
                if (CPasFile* p = RoundPas(static_cast<uint8_t>(m_playbackRound))) {
                    // The first group is played directly, not from a record, so its length is set
                    // here. m_playbackNewRound makes the recorded steps wait until it is over.
                    m_stepDurationMs = static_cast<int32_t>(p->GetGroupValue(0)) * m_stepUnitMs;
                    for (CDancer* rd : m_dancerByPlace) {
                        if (rd != nullptr && p->GetGroupCount() > 0) {
                            play::StartGroup(*rd, *p, 0);
                        }
                    }
                }
            }
            break;
        case 5:
        case 6:
            // No walks, turns or dances of their own here (kinds 8, 9, 22-24): the match's
            // view shows the recorded steps and the moves only.
            play::ShowDancerEvent(d, e, nullptr);
            break;
        case 7:
            m_playbackStepState = 4;
            break;
        // Written by EndRoundSong. Stopping here keeps leftover steps of the old round from being
        // played against the next round's dance.
        case 10:
            m_playbackStepState = 0;
            break;
        default:
            break;
        }
    }
    for (int p = 0; p < kPlaces; ++p) {
        PlaybackMove& m = m_playbackMoves[p];
        CDancer* d = m_dancerByPlace[p];
        if (m.running == 0 || d == nullptr) {
            continue;
        }
        // A move that started at 5000 counts as arrived from 6000 on. Toward is told so and the
        // move is then switched off, after which the position is left alone.
        const bool arrived = now - m.start >= 1000;
        d->stagePosition = play::Toward(
            d->stagePosition, D3DXVECTOR3{m.target[0], m.target[1], m.target[2]}, arrived);
        if (arrived) {
            m.running = 0;
        }
    }
    // Runs after the events, so for a round opened in this same frame the elapsed time is 0 and a
    // first group with a real length is still waited for. State 1 then leads to the recorded steps
    // from index 0.
    if (m_playbackNewRound != 0 && m_stepDurationMs >= 0 &&
        now - m_stepStartTime >= static_cast<uint32_t>(m_stepDurationMs)) {
        m_playbackNewRound = 0;
        m_playbackStepState = 1;
    }
}
