// Between stages and at the end of the run: the stage result dialog and its flags, the
// players' choices (4057) with the step to the next stage, the verdict (4060) and the
// final ranking (4063).
#include "state/match/StateGameplayMatch_Stage.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/SongRecord.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/match/MatchScreen.h"
#include "state/match/StageResults.h"
#include "state/match/StatisticStageDlg.h"
#include "state/play/Replay.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"

namespace {

// Carries a stage run from one stage to the next, or to its end, through a single result dialog
// held in m_pStageDlg. The dialog is opened by a message handler here or by the stage-end code,
// then stepped each time until it closes, which either leaves the run or clears
// m_ownDialogPending. The choices message reads that flag to decide whether the next stage may
// begin. m_stageDlgMade records that the current stage has had its dialog, and
// m_stageResultReceived marks the whole run as ranked.
constexpr int32_t kContinueDeadHp = -150;

} // namespace

void CStateGameplayMatch_Stage::OpenStageDialog(uint8_t tableMode) {
    // An earlier dialog is deleted first, so opening over one that is still up is allowed, but
    // pointers kept to it are dead afterwards. win2 stays hidden until StepStageDialog sees a
    // close without quitting.
    delete m_pStageDlg;
    m_pStageDlg = new CStatisticStageDlg(static_cast<uint8_t>(m_roomMode), tableMode);
    m_pStageDlg->stageNumber = m_currentRound;
    Show(m_screen->win2, false);
    if (tableMode == 1 && g_pRoomMgr != nullptr) {
        g_pRoomMgr->roomMessagesOn = 0;
    }
}

bool CStateGameplayMatch_Stage::FinalStageDialog() const {
    // The round index counts from 0: index 4 is final by number alone, while index 3 needs one of
    // the two flags.
    return m_eliminated != 0 || m_currentRound > 3 || m_stageResultReceived != 0;
}

// Needs an open dialog. True comes back just when the player quit and LeaveRun has run; false
// covers both a dialog still open and one closed to go on.
bool CStateGameplayMatch_Stage::StepStageDialog() {
    CStatisticStageDlg* dlg = m_pStageDlg;
    dlg->Show();
    if (!dlg->IsClosed()) {
        return false;
    }
    // Declining to continue drops the own life to -150, the value at which the stage judging stops
    // counting grades and the stage end plays no motion.
    if (!dlg->continued && m_pMyDancer != nullptr && m_isSpectator == 0) {
        m_pMyDancer->hp = kContinueDeadHp;
    }
    if (dlg->saveReplay && m_isSpectator == 0 && m_pReplay != nullptr) {
        m_pReplay->SaveToFile();
    }
    // Copied out because the dialog is deleted before the choice is tested.
    const bool quit = dlg->quit;
    delete m_pStageDlg;
    m_pStageDlg = nullptr;
    if (!quit) {
        m_ownDialogPending = 0;
        Show(m_screen->win2, true);
        return false;
    }
    LeaveRun();
    return true;
}

void CStateGameplayMatch_Stage::OnStageContinueAck(CMsg& msg) {
    std::vector<stage::StageChoice> choices;
    if (!stage::ReadStageChoices(msg, &choices)) {
        return;
    }
    const uint8_t own = OwnPlace();
    for (const stage::StageChoice& c : choices) {
        if (c.choice != 0) {
            continue;
        }
        if (CDancer* d = DancerAt(DancerOf(c.place))) {
            d->hp = kContinueDeadHp;
        }
        if (c.place == own) {
            // Turning into a watcher also satisfies the test after the loop, so the next stage
            // begins for a player who stopped without waiting for its dialog.
            m_isSpectator = 1;
            HideWatcherPanels();
            Show(m_screen->audiLabel, true);
        }
    }
    // The own choice is made once the dialog is done, though its close is stepped only in
    // the next frame: choices that come in between would otherwise never begin the stage.
    const bool ownChosen = m_pStageDlg != nullptr && m_pStageDlg->IsClosed() && !m_pStageDlg->quit;
    // A dancer that is out has nothing to choose: its dialog may still ask whether to quit.
    const bool ownOut = m_pMyDancer != nullptr && m_pMyDancer->finishState != 0;
    if (m_ownDialogPending == 0 || ownChosen || m_isSpectator != 0 || ownOut) {
        m_ownDialogPending = 1;
        BeginNextStage();
    }
}

void CStateGameplayMatch_Stage::BeginNextStage() {
    // With no stage left the index stays put; m_eliminated alone makes FinalStageDialog true.
    if (m_currentRound >= kRounds - 1) {
        m_eliminated = 1;
        return;
    }
    if (g_pCameraMgr != nullptr &&
        !(g_pClientConfig != nullptr && g_pClientConfig->IsFixedView())) {
        g_pCameraMgr->ResetAlternateList();
    }
    m_nextRoundRequested = 0;
    // The last stage's end motions may still run when a quick server's choices come: their
    // end must not open a dialog in the new stage.
    m_stageEndPhase = 0;
    m_stageDlgMade = 0;
    m_stageEndSoundPlayed = false;
    // The song is ended while m_currentRound still names the finished stage; the song record,
    // level and labels below are read with the new index.
    EndRoundSong();
    ++m_currentRound;
    m_stepIndex = 0;
    m_roundPhase = 3;
    if (CDancer* opponent = DancerAt(DancerOf(0))) {
        opponent->score = 0;
    }
    if (m_pMyDancer != nullptr) {
        m_pMyDancer->score = 0;
    }
    SongRecord rec{};
    RoundSong(m_currentRound, &rec);
    SetText(m_screen->musicName, std::string(rec.GetSongName()));
    char text[48];
    // Levels above 2 are read as 2, so a stored 3 shows the rating and length of level 2.
    const int level = std::min<int>(m_roundLevel[m_currentRound], 2);
    std::snprintf(text, sizeof text, "%d", rec.GetLevel(level));
    SetText(m_screen->musicLev, text);
    m_songTimeSec = static_cast<int32_t>(rec.GetSongLength(level));
    ShowClockTotal();
    SetRoundLabels(m_currentRound);
}

void CStateGameplayMatch_Stage::OnStagePassAck(CMsg& msg) {
    const uint8_t own = OwnPlace();
    stage::StageVerdicts v;
    // Read whole before anything applies: a cut message changes nothing.
    if (!stage::ReadStageVerdicts(msg, own, &v)) {
        return;
    }
    // The stage-end motions may have opened the dialog already; then it just receives the counts
    // below. A watcher gets none here.
    if (m_stageDlgMade == 0 && m_isSpectator == 0) {
        m_stageDlgMade = 1;
        OpenStageDialog(FinalStageDialog() ? 1 : 0);
        m_pStageDlg->Show();
    }
    if (g_pRoomMgr != nullptr) {
        g_pRoomMgr->gameStarted = 0;
    }
    if (m_pStageDlg != nullptr) {
        m_pStageDlg->SetRowCount(v.count);
        m_pStageDlg->SetStagePassed(v.ownPassed);
    }
}

void CStateGameplayMatch_Stage::OnStageRankingAck(CMsg& msg) {
    std::vector<stage::StageRankEntry> entries;
    if (!stage::ReadStageRanking(msg, &entries)) {
        return;
    }
    if (m_pReplay != nullptr) {
        m_pReplay->AddEvent(static_cast<int32_t>(GetElapsedTime()), 0, 7, 0, 0, 0, 0);
    }
    // Tests the pointer, not m_stageDlgMade, because this stage's dialog may have been closed and
    // deleted already. Watchers get a dialog here too.
    if (m_pStageDlg == nullptr) {
        m_stageDlgMade = 1;
        OpenStageDialog(1);
        m_pStageDlg->Show();
    }
    m_pStageDlg->SetRowCount(static_cast<int32_t>(entries.size()));
    if (m_pStageDlg->stopped || m_isSpectator != 0) {
        screenui::Show("statictable", true);
        screenui::Enable("statictable", true);
        screenui::Enable("ok", true);
        screenui::Show("GetItem", false);
        screenui::Show("stage_win", false);
        m_pStageDlg->stepClock = 0;
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageScreen();
    }
    m_pStageDlg->revealPhase = 1;
    CRoomMgr* room = g_pRoomMgr;
    bool hasRecord[kPlaces] = {};
    for (int p = 0; p < kPlaces; ++p) {
        // Without a room every entry is false, which keeps the loop below from touching room.
        hasRecord[p] = room != nullptr && room->places[p] != nullptr;
    }
    for (const stage::StageRankEntry& e : entries) {
        if (e.place < kPlaces && hasRecord[e.place]) {
            // Filled in before the rows are built, since AddRow is handed this same place record.
            room->places[e.place]->onlineTimeMode = e.warning;
            room->places[e.place]->onlineMinutes = e.minutes;
        }
    }
    for (const stage::StageRow& row : stage::RankStageRows(entries, hasRecord)) {
        m_pStageDlg->AddRow(*room->places[row.place], row.place, row.rank, row.row, row.passed,
                            row.extra);
    }
    // From here on FinalStageDialog is true, no further stage is requested and the walks to the
    // out spots stop.
    m_stageResultReceived = 1;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ShowStateScreen(false);
    }
}
