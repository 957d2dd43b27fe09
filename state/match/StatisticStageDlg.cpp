/*
 * Shows the result of one finished stage: first a prize panel with a countdown, then, in table
 * mode, a table of players with their passed stages, and passes the player's choice to go on or
 * stop to the server. Initialize opens the screen and binds its buttons; SetStagePassed then
 * starts the countdown, and AddRow fills the table and starts the reveal and the auto-close.
 * Update runs these three timers each frame until the dialog is closed. Button clicks and an
 * expired countdown end in the same handlers, so both paths leave the same state behind. The
 * outcome stays in the flags continued, stopped and quit for the owner to read.
 */
#include "state/match/StatisticStageDlg.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "state/ScreenUi.h"
#include "state/match/MatchControls.h"
#include "state/play/PlayTimeNotice.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/UIPicMgr.h"

using screenui::Enable;
using screenui::Named;

namespace {

using StageResultsUi = screenui::Controls<driven::kStageResults>;

// A control of the stage result layout as its table lists it (numbered ones with n).
template <class T> T* StageResultsControl(StageResultsUi::Name<T> name) {
    return StageResultsUi::Find<T>(name);
}
// Fills the placeholders of a numbered name from n, so "rank%d" with 3 finds "rank3".
template <class T> T* StageResultsControl(StageResultsUi::Numbered<T> name, int n) {
    return StageResultsUi::Find<T>({name, n});
}

constexpr uint8_t kStageDlgServerType = 6;
// Added to the medal number of 2507 to form its key in the dress table.
constexpr uint32_t kStageDlgMedalBase = 1000000;

// Line mode 0 goes to the label in both cases; vertical alignment changes only when topAligned is
// set, otherwise the layout's own value stays. A label that is not found is skipped.
void StageMultiLine(StageResultsUi::Name<Ctl2D::CCtlLabel> name, bool topAligned) {
    if (auto* label = StageResultsUi::Find<Ctl2D::CCtlLabel>(name)) {
        label->m_lineMode = 0;
        if (topAligned) {
            label->m_vAlign = 0;
        }
    }
}

void StageOutline(StageResultsUi::Name<Ctl2D::CCtlLabel> name) {
    if (auto* label = StageResultsUi::Find<Ctl2D::CCtlLabel>(name)) {
        label->m_outlineStyle = 2;
        label->m_outlineColour = 0xFF1C1C1Cu;
    }
}

// The choice byte is 1 from OnContinueClick and 0 from OnStopClick.
void StageSend4056(uint8_t choice) {
    CMsg msg;
    msg.ID(4056) << choice;
    screenui::Send(msg, 1);
}

// Without a room manager the answer is false, so the buttons then send no 4056.
bool StageDlgOnStageServer() {
    return g_pRoomMgr != nullptr && g_pRoomMgr->currentServer == kStageDlgServerType;
}

} // namespace

// The alternate camera list is started unless the player's settings ask for a fixed view; without
// a client config it is started too. The room mode is not used.
CStatisticStageDlg::CStatisticStageDlg(uint8_t /*roomMode*/, uint8_t tableMode)
    : m_tableMode(tableMode) {
    if (g_pCameraMgr != nullptr &&
        !(g_pClientConfig != nullptr && g_pClientConfig->IsFixedView())) {
        g_pCameraMgr->StartAlternateList();
    }
}

CStatisticStageDlg::~CStatisticStageDlg() {
    // Screens are closed only if this dialog was created. The quit question holds a delegate to
    // this object, so it must not stay open after it.
    if (g_pZorUIMgr != nullptr && IsCreated()) {
        g_pZorUIMgr->CloseDialogScreen();
        // Takes a quit question still open with it.
        g_pZorUIMgr->CloseMessageScreen();
    }
}

void CStatisticStageDlg::ShowExtraControls() {
    screenui::Show("AvtMatchItem", true);
}

void CStatisticStageDlg::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pRoomMgr != nullptr) {
        // OnContinueClick and OnStopClick send their choice only while this type is set, so it has
        // to be in place before either button is bound.
        g_pRoomMgr->currentServer = kStageDlgServerType;
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->OpenDialogScreen("MatchStatisStage\\ZorStatisticStage.xml", true);

        screenui::Show("stage_win", false);
        StageMultiLine("stage_time", false);
        StageMultiLine("stage_title", true);
        screenui::Show("stage_title", false);

        // The stage's prize for the local player's sex.
        if (auto* prize = StageResultsControl<Ctl2D::CCtlAvtShow>("AvtMatchItem")) {
            prize->SetVisible(true);
            const CPlayerInfo* me = screenui::Local();
            const bool male = me != nullptr && me->sex == 1;
            // Stage numbers count from 0, so the index is held at the last prize entry if the
            // number runs past it. Without a local player the female prize is taken.
            const int stage = std::min<int>(stageNumber, kStages - 1);
            if (g_pRoomMgr != nullptr) {
                prize->ShowItem(male ? g_pRoomMgr->StagePrizeItemsMale[stage]
                                     : g_pRoomMgr->StagePrizeItemsFemale[stage],
                                male);
            }
        }
        screenui::Bind("stage_OK", 2,
                       MakeMemberDelegate(this, &CStatisticStageDlg::OnPrizeOkClick));
        // Shown from stage number 4 on, the fifth stage, where no further stage can be chosen.
        screenui::Show("stage_OK", stageNumber > 3);

        screenui::Show("GetItem", false);
        StageMultiLine("StageItem", true);
        screenui::Show("StageItemPic", false);
        screenui::Show("StageItemPic1", false);
        StageOutline("StageItem");
        StageOutline("stage_title");

        screenui::Bind("ItemOK", 2, MakeMemberDelegate(this, &CStatisticStageDlg::OnPrizeOkClick));
        // Stays disabled until SetStagePassed brings the result.
        Enable("ItemOK", false);
        screenui::Bind("stage_over", 2, MakeMemberDelegate(this, &CStatisticStageDlg::OnStopClick));
        screenui::Bind("stage_continute", 2,
                       MakeMemberDelegate(this, &CStatisticStageDlg::OnContinueClick));

        screenui::Show("statictable", false);
        g_pZorUIMgr->ShowDialogShade(false);

        // AddRow takes its marks from these frames: 0 for a passed stage, 1 for one not passed.
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->GetPicture(driven::kPassPicture.name, &m_marks);
        }
        for (int row = 1; row <= kRows; ++row) {
            for (int mark = 0; mark < kStages; ++mark) {
                char name[16];
                // The longest name, such as "pass5_4", takes 7 characters and the terminator, well
                // within 16.
                std::snprintf(name, sizeof name, "pass%d_%d", row, mark);
                screenui::Show(name, false);
            }
        }

        screenui::Bind("ok", 2, MakeMemberDelegate(this, &CStatisticStageDlg::OnOkClick));
        // Enabled later by OnPrizeOkClick in table mode, or once the player has chosen to go on or
        // stop.
        Enable("ok", false);
        screenui::Bind("saverecord", 2,
                       MakeMemberDelegate(this, &CStatisticStageDlg::OnSaveRecordClick));
    }
    // Zero means no step is running: UpdateStep does nothing until SetStagePassed sets the clock.
    // Initialize must therefore come first, or it would wipe a countdown already started.
    stepClock = 0;
    screenui::Show("stage_win", true);
    screenui::Show("YouWin", false);
    screenui::Show("YouLose", false);
    screenui::Show("exp", false);
    for (int i = 1; i <= kRows; ++i) {
        screenui::Show(Named("Rank%d", i), false);
        StageResultsUi::SetText({"nick%d", i}, "");
    }
    // "MyGetItem0".."9" are found and left alone: nothing of this dialog draws into them.

    CMsg msg;
    // This message and the showTime reset stand outside the check for the UI manager, so they
    // happen even when no screen could be opened.
    msg.ID(4016) << uint8_t{1} << uint8_t{0};
    screenui::Send(msg, 1);
    if (g_pRoomMgr != nullptr) {
        g_pRoomMgr->showTime = 0;
    }
}

// Starts the countdown on the prize panel. With a failed stage there is none to see: the next
// UpdateStep goes straight on to OnPrizeOkClick.
void CStatisticStageDlg::SetStagePassed(bool passed) {
    m_passed = passed;
    stepClock = plat::timeGetTime();
    Enable("ItemOK", true);
}

// The closed flag is read again after each part, so that a part which ends the dialog keeps the
// later ones from acting on it in the same frame.
void CStatisticStageDlg::Update() {
    if (m_closed) {
        return;
    }
    UpdateReveal();
    if (m_closed) {
        return;
    }
    UpdateStep();
    if (m_closed) {
        return;
    }
    UpdateAutoClose();
}

// All phases share this one clock, so their waits follow one another and never overlap.
bool CStatisticStageDlg::RevealAfter(uint32_t ms) {
    return FrameTimeUp(&m_revealClock, ms);
}

void CStatisticStageDlg::UpdateReveal() {
    switch (revealPhase) {
    case 1:
        // The sentinel is replaced by the first AddRow, so the same field starts both the reveal
        // and the auto-close.
        if (m_autoCloseStart == 0xFFFFFFFFu) {
            return; // no row yet
        }
        if (m_revealed < m_rowCount && RevealAfter(300)) {
            // Rows past the table's five still count towards m_rowCount but have no effect to
            // play. A row count of 0 would hold the reveal in this phase.
            if (m_revealed < kRows) {
                screenui::StartEffect(Named("tranwinRank%d", m_revealed + 1));
                screenui::PlaySound(120);
            }
            if (++m_revealed >= m_rowCount) {
                revealPhase = 2;
            }
        }
        break;
    case 2:
        if (!screenui::IsShown("exp") && RevealAfter(1500)) {
            screenui::Show("exp", true);
            // The number counts up to the own experience, shown as 99999 at most. With nothing
            // gained it is shown at once without sound, and phase 3, the wait for the counting, is
            // skipped.
            if (m_expTarget != 0) {
                if (auto* exp = StageResultsControl<Ctl2D::CCtlNumLabel>("exp")) {
                    exp->SetAnimated(true);
                    exp->AnimateTo(static_cast<int32_t>(std::min<uint32_t>(m_expTarget, 99999)));
                }
                screenui::PlaySound(21);
                revealPhase = 3;
            } else {
                revealPhase = 4;
            }
        }
        break;
    case 3:
        if (RevealAfter(500)) {
            revealPhase = 4;
        }
        break;
    case 4:
        if (!m_winLoseShown && RevealAfter(500)) {
            // If the matching effect is missing its picture stays hidden, but the sound plays and
            // the phase moves on, so the reveal cannot stall here.
            if (m_won && screenui::Effect("scalewin") != nullptr) {
                screenui::Show("YouWin", true);
                screenui::StartEffect("scalewin");
            } else if (!m_won && screenui::Effect("scalelose") != nullptr) {
                screenui::Show("YouLose", true);
                screenui::StartEffect("scalelose");
            }
            m_winLoseShown = true;
            screenui::PlaySound(22);
            revealPhase = 5;
        }
        break;
    // Phases 5 and 6 only let time pass, 300 and then 500 ms; in phase 7 this switch has nothing
    // left to do.
    case 5:
        if (RevealAfter(300)) {
            revealPhase = 6;
        }
        break;
    case 6:
        if (RevealAfter(500)) {
            revealPhase = 7;
        }
        break;
    default:
        break;
    }
}

void CStatisticStageDlg::UpdateStep() {
    if (stepClock == 0 || !screenui::IsShown("stage_win")) {
        return;
    }
    // The step began on the millisecond clock, mid-frame: a start ahead of the frame clock
    // has not begun yet, where the unsigned difference would read it as long over.
    const auto sinceStart = static_cast<int32_t>(FrameTime() - stepClock);
    // With a frame time of 5000 and a start at 5010 the difference is -10 and the step goes on;
    // unsigned it would be 4294967286 and end the step at once.
    if (sinceStart >= static_cast<int32_t>(kStepMs)) {
        // When time runs out, the last stage moves on as if its OK was pressed; earlier stages
        // count as a choice to stop.
        if (stageNumber >= 4) {
            OnPrizeOkClick();
        } else {
            OnStopClick();
        }
        return;
    }
    if (m_passed) {
        const uint32_t seconds = (plat::timeGetTime() - stepClock) / 1000;
        // At 3400 ms seconds is 3 and the label reads "...7 ". The limit also keeps the unsigned
        // 10 - seconds from wrapping; after ten seconds the last text stays.
        if (seconds < 10) {
            char text[16];
            std::snprintf(text, sizeof text, "...%u ", 10 - seconds);
            StageResultsUi::SetText("stage_time", text);
        }
        if (stageNumber >= 4) {
            screenui::Show("stage_continute", false);
            screenui::Show("stage_over", false);
        }
    } else {
        // A failed stage offers no choice. The handler hides "stage_win", so the check at the top
        // keeps this from running again on the next frame.
        OnPrizeOkClick();
    }
}

void CStatisticStageDlg::UpdateAutoClose() {
    if (m_autoCloseStart == 0xFFFFFFFFu) {
        return;
    }
    const uint32_t now = FrameTime();
    // A first row stamped later than this frame's time counts as 0 ms, not as a wrapped, huge
    // wait.
    const uint32_t elapsed = now >= m_autoCloseStart ? now - m_autoCloseStart : 0;
    if (elapsed < kCloseAfterMs) {
        return;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->currentCamera = nullptr;
    }
    if (g_pZorUIMgr != nullptr) {
        // A fade already under way is left to finish instead of being started again.
        if (!g_pZorUIMgr->IsFading()) {
            g_pZorUIMgr->FadeOut(1000);
        }
        g_pZorUIMgr->EnableStateScreen(false);
    }
    Done();
}

// Shared by both prize buttons and UpdateStep. Table mode leads to the results table, whatever the
// result; otherwise a passed stage gets its prize panel back and a failed one the quit question.
void CStatisticStageDlg::OnPrizeOkClick(uintptr_t, uintptr_t, uintptr_t) {
    screenui::Show("stage_win", false);
    screenui::Show("statictable", false);
    if (m_tableMode != 0) {
        screenui::Show("statictable", true);
        Enable("statictable", true);
        Enable("ok", true);
    } else if (m_passed) {
        screenui::Show("stage_win", true);
    } else {
        AskQuit();
    }
    // When the prize panel is shown again, its countdown starts over from the full time.
    stepClock = plat::timeGetTime();
}

// Ignored on the last stage, since there is no stage to go on to.
void CStatisticStageDlg::OnContinueClick(uintptr_t, uintptr_t, uintptr_t) {
    if (!StageDlgOnStageServer() || stageNumber >= 4) {
        return;
    }
    Done();
    StageSend4056(1);
    continued = true;
    screenui::Show("stage_win", false);
    Enable("ok", true);
}

// The choice is sent only while a further stage exists, but the quit question follows in every
// case, so stopping on the last stage sends nothing and still asks.
void CStatisticStageDlg::OnStopClick(uintptr_t, uintptr_t, uintptr_t) {
    if (StageDlgOnStageServer() && stageNumber < 4) {
        StageSend4056(0);
        continued = false;
        screenui::Show("stage_win", false);
        Enable("ok", true);
    }
    AskQuit();
    stopped = true;
}

void CStatisticStageDlg::AskQuit() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    CNoticeBoxDlg* box = g_pZorUIMgr->MessageBox(4, false);
    g_pZorUIMgr->SetMessageText(plat::Gbk("您现在可以退出游戏或者旁观,\n要退出游戏么?"));
    if (box != nullptr) {
        box->m_results.Append(MakeMemberDelegate(this, &CStatisticStageDlg::OnQuitAnswer));
    }
}

// Any answer closes the dialog; only 3 also marks the player as leaving. The question offers
// watching as the other way on.
void CStatisticStageDlg::OnQuitAnswer(uintptr_t answer) {
    Done();
    if (answer == 3) {
        quit = true;
    }
}

// Leaves the results by hand, with the same camera reset and fade as UpdateAutoClose.
void CStatisticStageDlg::OnOkClick(uintptr_t, uintptr_t, uintptr_t) {
    if (StageDlgOnStageServer() && g_pClientConfig != nullptr) {
        g_pClientConfig->webPageCode = 10;
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->currentCamera = nullptr;
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
        g_pZorUIMgr->EnableStateScreen(false);
        g_pZorUIMgr->EnableDialogScreen(false);
    }
    Done();
}

// Enters one player's result. The own player's outcome and the play time notice are taken before
// the row check, so they count even for a player who has no row in the table.
void CStatisticStageDlg::AddRow(const CPlayerInfo& record, uint8_t place, uint8_t rank,
                                int32_t row, uint8_t passedCount, uint8_t /*extra*/) {
    if (m_autoCloseStart == 0xFFFFFFFFu) {
        m_autoCloseStart = FrameTime();
    }
    const bool own = g_pRoomMgr != nullptr && place == g_pRoomMgr->ownPlace;
    if (own) {
        // A win needs all five stages passed and a real rank; 255 stands for no rank and is shown
        // as 0 below.
        m_won = rank != 255 && passedCount == 5;
        m_expTarget = static_cast<uint32_t>(record.experience);
    }
    play::ShowPlayTimeNotice(record.name, record.onlineTimeMode, record.onlineMinutes);
    if (row < 0 || row >= kRows) {
        return; // the table has five rows
    }
    const int n = row + 1;
    screenui::Show(Named("Rank%d", n), true);
    if (auto* number = StageResultsControl<Ctl2D::CCtlNumLabel>("rank%d", n)) {
        number->SetValue(rank == 255 ? 0 : rank);
    }
    // Back to 0 so that the reveal has a number to count up from.
    if (auto* exp = StageResultsControl<Ctl2D::CCtlNumLabel>("exp")) {
        exp->SetValue(0);
    }
    StageResultsUi::SetText({"nick%d", n}, record.name);
    const int passed = std::min<int>(passedCount, kStages);
    for (int mark = 0; mark < kStages; ++mark) {
        auto* picture = StageResultsUi::Find<Ctl2D::CCtlStatic>({"pass%d_%d", n, mark});
        if (picture == nullptr) {
            continue;
        }
        // With three stages passed, marks 0 to 2 get frame 0 and the rest frame 1.
        const std::size_t frame = mark < passed ? 0 : 1;
        if (frame < m_marks.size()) {
            picture->SetAniFrames({m_marks[frame]});
        }
        picture->SetVisible(true);
    }
}

// Takes only a 2507 whose result code is 0, and shows its medal in the prize preview. Medals
// outside 1 to 12 are ignored; medal 7 is looked up as 1000007.
void CStatisticStageDlg::OnNetMessage(CMsg& msg) {
    if (msg.GetID() != 2507) {
        return;
    }
    CMsgReader in(msg);
    if (in.Get<int32_t>() != 0) {
        return;
    }
    const auto medal = in.Get<uint8_t>();
    in.Get<uint8_t>(); // the prize group and index name controls this dialog does not have
    in.Get<uint8_t>();
    if (!in.Ok()) {
        in.Drop("stage result dialog");
        return;
    }
    if (medal < 1 || medal > 12) {
        return;
    }
    auto* preview = StageResultsControl<Ctl2D::CCtlAvtShow>("AvtMatchItem");
    DressEntry entry;
    if (preview != nullptr &&
        GetDressTable().Find(static_cast<int32_t>(kStageDlgMedalBase + medal), &entry)) {
        // The UI folder is shared state, so the old one is put back once the medal picture has
        // been requested.
        const std::string before = GetCurrentUIFolder();
        SetCurrentUIFolder("MatchItems\\");
        preview->ShowPicture(entry.modelName.c_str());
        SetCurrentUIFolder(before);
    }
    screenui::PlaySound(23);
}
