// The couple mode (game mode 2): couples of a man and a woman side by side in three couple
// slots, greeted in turn at the start, with the couple results and their winners (4042).
// The hearts are PlayHearts.cpp's, the ending and the lover test PlayLoverTest.cpp's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "2DControl/BGMgr.h"
#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "state/play/CoupleRules.h"
#include "state/play/GameplayControls.h"
#include "state/play/Replay.h"
#include "state/play/Results.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "system/BillboardAnim.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/Random.h"
#include "system/LogMgr.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

namespace {

// The shift leaves 15 bits, 0 to 32767, which the modulo brings below n. An n of 0 returns 0
// instead of dividing by zero.
uint32_t CoupleRandom(uint32_t n) {
    return n == 0 ? 0 : (static_cast<uint32_t>(GameRandom()()) >> 17) % n;
}

} // namespace

// Has to run before CreateCoupleDancers, which fills the couples emptied here. The pairing is
// copied from the room, so the scoreboard can later fall back to setting 1 without changing the
// room's own setting.
void CStateGameplay::InitCouple() {
    couplePairing = g_pRoomMgr != nullptr ? g_pRoomMgr->teamLayout : 0;
    for (auto& c : couples) {
        c[0] = c[1] = kNone;
    }
    noteTier = 255;
    noteCount = 0;
    frontCouple = swapActive = layoutFailed = trailsHidden = 0;
    testStep = 0;
    testCouple = 0;
    introCameraCount = 0;
    useLoverCamera = 0;
    poseRollCouple = -1;
    photoFrame = nullptr;
    fireworks.reset();
    showCamera = std::make_unique<CCamera>(D3DXVECTOR3{-2, 67, -161}, D3DXVECTOR3{-2, 38, 21});
    SetCurrentArc("Datas\\Camera.bin");
    // A path that does not open is reported (logged by the camera) and the photo goes
    // without it.
    try {
        // Both paths share one try: if the first throws, the second is not opened either. The
        // pointers can therefore be null later, and LeaveCouple tests each of them.
        photoCamera = std::make_unique<CCamera>("Couple\\TakePhoto.cv");
        loverCamera = std::make_unique<CCamera>("Couple\\lovertest.cv");
    } catch (const CZorException&) {
        ZOR_LOG(LOG_WARNING, "CStateGameplay::InitCouple", "the couple cameras are missing");
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->LoadPics("PhotoFrameDlg\\");
        g_pUIPicMgr->LoadPics("Hearts\\");
    }
    // Camera changes drive the greetings through this listener. LeaveCouple has to remove it, or
    // the manager would keep a delegate to a state that has left.
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->listeners.Append(
            MakeMemberDelegate(this, &CStateGameplay::OnCoupleCameraChange));
    }
}

// SeatCouples works out from team and sex which two dancer slots form each couple; every seated
// dancer then takes the position and facing of its couple's seat, and the couple's number as its
// groupByte.
void CStateGameplay::CreateCoupleDancers() {
    // The normal creation builds both dancers of each place and its tag; the couples only
    // seat them.
    CreateDancers();
    CRoomMgr* room = g_pRoomMgr;
    std::vector<play::SeatPlayer> slots;
    // The loop stops at the first empty slot, so the dancers must fill the array from the front.
    // That way an index in slots is also the dancer slot that the couples refer to.
    for (int j = 0; j < kPlayers && dancers[j] != nullptr; ++j) {
        play::SeatPlayer p;
        p.team = dancers[j]->ringLevel;
        p.male = dancers[j]->isMale;
        slots.push_back(p);
    }
    const play::Seating seating = play::SeatCouples(playersAtStart, slots);
    // A failed seating is only noted here; UpdateCouple reports it once loading is over.
    layoutFailed = seating.failed ? 1 : 0;
    std::memcpy(couples, seating.couples, sizeof couples);
    std::memcpy(firstOfTeam, seating.firstOfTeam, sizeof firstOfTeam);
    // Two players make a couple and an odd one is not counted: 5 players give 2 couples, 6 give 3.
    coupleCount = static_cast<uint8_t>(std::min<uint32_t>(playersAtStart / 2, 3));
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture(driven::kWinkPicture.name, &winkPictures);
    }
    for (int c = 0; c < 3; ++c) {
        const play::CoupleSlot& slot = play::CoupleSlotOf(c);
        for (int seat = 0; seat < 2; ++seat) {
            const uint8_t j = couples[c][seat];
            if (j >= kPlayers || dancers[j] == nullptr) {
                continue;
            }
            const D3DXVECTOR3 at{slot.seat[seat][0], slot.seat[seat][1], slot.seat[seat][2]};
            dancers[j]->stagePosition = at;
            dancers[j]->stopPosition = at - D3DXVECTOR3{0, 0, 10};
            dancers[j]->SetFacingDegrees(slot.facing[seat]);
            dancers[j]->groupByte = static_cast<uint8_t>(c);
        }
        if (c < coupleCount) {
            CreateHearts(c);
        }
    }
    // Each place's replay dancer stands where the live dancer of its slot stands.
    for (int p = 0; p < kPlayers && room != nullptr; ++p) {
        const uint8_t j = seatToDancer[p];
        if (j < kPlayers && dancers[j] != nullptr && placeDancers[p] != nullptr) {
            placeDancers[p]->stagePosition = dancers[j]->stagePosition;
            placeDancers[p]->stopPosition = dancers[j]->stopPosition;
            placeDancers[p]->SetFacingDegrees(dancers[j]->GetFacing());
        }
    }
}

// The replay stores poses by place, so the dancer slot is first traced back to the place that
// holds it. A slot that no place holds records nothing.
void CStateGameplay::RecordDancerPose(uint32_t time, uint8_t slot, uint8_t category,
                                      uint8_t index) {
    if (replay == nullptr) {
        return;
    }
    for (int p = 0; p < kPlayers; ++p) {
        if (seatToDancer[p] == slot) {
            replay->AddPlaceEvent(static_cast<int32_t>(time), p, 13, category, index);
            return;
        }
    }
}

// Both partners play the same one of three motions of category 12, picked at random, each in the
// version for their own sex. Only the first seat's dancer is written to the replay, and a seat
// without a dancer is passed over.
void CStateGameplay::GreetCouple(int couple) {
    if (couple < 0 || couple > 2) {
        return;
    }
    const uint32_t r = CoupleRandom(3);
    const uint8_t first = couples[couple][0];
    if (first < kPlayers) {
        RecordDancerPose(GetPlayTime(), first, 12, static_cast<uint8_t>(r));
    }
    for (uint8_t j : couples[couple]) {
        CDancer* d = j < kPlayers ? dancers[j] : nullptr;
        if (d != nullptr && d->GetAvatar() != nullptr && g_pMotionLibrary != nullptr) {
            if (const CMotion* clip = g_pMotionLibrary->GetMotion(12, r, d->isMale != 0)) {
                d->GetAvatar()->PlayMotion(clip, 0, true, 0, 0);
            }
        }
    }
}

// Opens the greeting tour once the start time is taken. The first couple greets here: couple 1
// with four players, 0 with two, otherwise 2. The remaining greetings follow from
// OnCoupleCameraChange as the cameras switch.
void CStateGameplay::OnCoupleStartAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t start = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnCoupleStartAck");
        return;
    }
    if (!TakeStartTime(start)) {
        return;
    }
    playPhase = 3;
    ShowStartScreen(m_ui->pkGame, true);
    // Two players: couple 0 greets at once (the room has no camera tour to greet it).
    GreetCouple(playersAtStart == 4 ? 1 : (playersAtStart == 2 ? 0 : 2));
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->ClearCameraLists();
        // Only four and six players have a tour list. For other numbers the lists stay as cleared
        // above, and the keys come on through UpdateCouple instead.
        if (playersAtStart == 4) {
            g_pCameraMgr->LoadSceneCameras(5);
        } else if (playersAtStart == 6) {
            g_pCameraMgr->LoadSceneCameras(4);
        }
        g_pCameraMgr->StartMainList();
    }
    // Keys stay off during the greetings, until the tour's last counted camera change or the step
    // from phase 4 to 5 in UpdateCouple.
    inputEnabled = 0;
    if (replay != nullptr) {
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, 18, 0, 0, 0, 0);
    }
    m_panelArmed[1] = 1;
}

// Counts the camera changes of the tour. With six players the first greets couple 1, the second
// couple 0 and the third turns the keys on; with four the first greets couple 0 and the second
// turns the keys on. From the fourth change the counter rests at 999, so later switches do
// nothing.
void CStateGameplay::OnCoupleCameraChange(uintptr_t, uintptr_t, uintptr_t) {
    const uint32_t step = introCameraCount;
    introCameraCount = step >= 3 ? 999 : step + 1;
    if (step == 0) {
        GreetCouple(playersAtStart == 4 ? 0 : 1);
    } else if (step == 1) {
        if (playersAtStart == 6) {
            GreetCouple(0);
        } else if (playersAtStart == 4) {
            inputEnabled = 1;
        }
    } else if (step == 2 && playersAtStart == 6) {
        inputEnabled = 1;
    }
}

// Steps the mode by playPhase. Phase 0 waits for loading, hooks up the notes and reports ready as
// phase 2; phase 7 does nothing more; the other phases run UpdateNormal and then add the photo
// frame and the camera offset.
void CStateGameplay::UpdateCouple() {
    CRoomMgr* room = g_pRoomMgr;
    // Past phase 0, a set gameStarted without a results dialog leads out of this state. The change
    // waits until WaitLoading returns 0, and the rest of the mode stands still meanwhile.
    if (room != nullptr && room->gameStarted != 0 && resultsDialog == nullptr && playPhase != 0) {
        if (WaitLoading() == 0) {
            SetCurrentArc("Datas\\UI.bin");
            ChangeTo(6);
        }
        return;
    }
    if (playPhase == 7) {
        return;
    }
    // Remembered before UpdateNormal runs, so that the step from phase 4 to 5 can be recognised
    // after it.
    const uint32_t phaseBefore = playPhase;
    if (playPhase == 0) {
        DrawLoadingImage(0, 1, 1);
        if (WaitLoading() != 0) {
            return;
        }
        LoadPlayResources();
        // Couples that could not be seated end the start here: 4016 goes out, and neither the note
        // listeners nor the ready message follow.
        if (layoutFailed != 0) {
            CMsg msg;
            msg.ID(4016) << uint8_t{1} << uint8_t{0};
            Send(msg, 1);
            playPhase = 7;
            return;
        }
        CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
        if (note != nullptr) {
            note->m_onJudge.Append(MakeMemberDelegate(this, &CStateGameplay::OnJudge));
            note->m_onReady.Append(MakeMemberDelegate(this, &CStateGameplay::OnSongMarker));
            noteCount = note->GetNoteCount();
        }
        noteTier = play::NoteTier(noteCount);
        stepMs = GroupValue(stepIndex) * measureMs;
        playPhase = 2;
        SendReady();
        return;
    }
    UpdateNormal();
    // The notes judge only with the keys on: a tour that never switches its camera (a
    // scene without the list) would leave them off for the song.
    if (phaseBefore == 4 && playPhase == 5) {
        inputEnabled = 1;
    }
    if (photoFrame != nullptr) {
        photoFrame->Show();
    }
    // The camera follows the own couple's big heart where it is now: it glides with the
    // couple when the couples swap.
    if (replayViewStarted == 0 && g_pCameraMgr != nullptr && ownDancer != nullptr) {
        for (int c = 0; c < 3; ++c) {
            // The own couple is the one whose seats name the own dancer's slot. Its heart's height
            // less 60 becomes the offset, so a heart at y 75 raises the stage by 15.
            for (uint8_t j : couples[c]) {
                if (j < kPlayers && dancers[j] == ownDancer && hearts[c].big != nullptr) {
                    const D3DXVECTOR3& at = hearts[c].big->GetPosition();
                    g_pCameraMgr->stageOffset = D3DXVECTOR3{at.x, at.y - 60, at.z};
                }
            }
        }
    }
}

// Keeps the couples in step with the dancer slots when a player leaves. The leaving slot and the
// last slot are worked out before OnPlaceLeftAck, because they must describe the seating as it was
// with the player still there.
void CStateGameplay::OnCouplePlayerLeft(CMsg& msg) {
    if (replay != nullptr && replay->GetState() == CReplay::CLOCK) {
        return;
    }
    const uint8_t last = playerCount > 0 ? static_cast<uint8_t>(playerCount - 1) : kNone;
    // The place is read from a copy, which leaves the message itself unread for OnPlaceLeftAck.
    CMsg copy = msg;
    CMsgReader r(copy);
    const uint8_t place = r.Get<uint8_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnCouplePlayerLeft");
        return;
    }
    const uint8_t slot = GetDisplayIndex(place);
    OnPlaceLeftAck(msg);
    if (slot >= kPlayers) {
        return;
    }
    // The seat of the slot empties; the last slot's dancer now sits in slot.
    for (int c = 0; c < 3; ++c) {
        for (uint8_t& j : couples[c]) {
            // With couples {0,1} {2,3} {4,5} and slot 1 leaving, 1 becomes kNone and 5 becomes 1,
            // giving {0,none} {2,3} {4,1}. When the last slot itself leaves, this first test
            // catches it and the seat just empties.
            if (j == slot) {
                j = kNone;
            } else if (j == last) {
                j = slot;
            }
        }
        // The heart stays while one partner remains and is hidden once both seats are empty.
        if (couples[c][0] == kNone && couples[c][1] == kNone && hearts[c].big != nullptr) {
            hearts[c].big->SetVisible(false);
        }
    }
}

// Shows the rows grouped by team in the results dialog, then answers with 4042. Without an open
// dialog or with unreadable rows it returns early: gameStarted stays set and no answer is sent.
void CStateGameplay::OnCoupleResultAck(CMsg& msg) {
    if (resultsDialog == nullptr) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    std::vector<ResultRow> rows;
    ResultsLayout layout;
    if (!ReadResults(msg, layout, &rows)) {
        return;
    }
    if (room != nullptr) {
        room->gameStarted = 0;
    }
    resultsDialog->SetRowCount(static_cast<int>(rows.size()));
    std::vector<ResultRow> teams[4];
    for (ResultRow& row : rows) {
        if (room == nullptr || row.place >= kPlayers) {
            continue;
        }
        // A couple room skips no team byte and shows no online time.
        CompleteResultRow(row, *room);
        // The mask keeps the index within the four lists; a team byte of 5 would land in list 1.
        teams[row.record.team & 3].push_back(row);
    }
    if (replay != nullptr) {
        // The end event is added before the clock starts, and a spectator's replay gets the event
        // but no clock.
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, CReplay::kEndKind, 0, 0, 0, 0);
        if (spectator == 0) {
            replay->StartClock();
        }
    }
    // Only the couples' teams are shown.
    const std::vector<const ResultRow*> order = OrderTeamResults(teams);
    std::vector<std::string> winners;
    int index = 0;
    // The rows in order are pointers, so teams has to stay unchanged until this loop is done.
    for (const ResultRow* row : order) {
        ResultRow copy = *row;
        // Each row of rank 1 counts as a winner, so both partners can be listed. The names are
        // matched with the room's places below.
        if (copy.rank == 1) {
            winners.emplace_back(copy.record.name);
        }
        resultsDialog->SetPlayerRow(copy, index++);
    }
    CMsg out;
    out.ID(4042);
    for (int i = 0; i < kPlayers; ++i) {
        const CPlayerInfo* player = room != nullptr ? room->places[i] : nullptr;
        const bool won = dancers[i] != nullptr && player != nullptr &&
                         std::find(winners.begin(), winners.end(), std::string(player->name)) !=
                             winners.end();
        // One byte goes out for each place, empty ones included: 254 for a winner, 255 for anybody
        // else.
        out << static_cast<uint8_t>(won ? 254 : 255);
    }
    Send(out, 0);
}

// Takes back what InitCouple set up in the shared managers, then frees the mode's own cameras,
// photo frame and fireworks.
void CStateGameplay::LeaveCouple() {
    if (g_pRoomMgr != nullptr) {
        g_pRoomMgr->gameStarted = 0;
        g_pRoomMgr->roomMessagesOn = 1;
    }
    ReleaseHeartBillboards();
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics("PhotoFrameDlg\\");
        g_pUIPicMgr->UnloadPics("Hearts\\");
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->listeners.Remove(
            MakeMemberDelegate(this, &CStateGameplay::OnCoupleCameraChange));
        // The offset belongs to the shared camera manager and would otherwise still shift the view
        // after this mode.
        g_pCameraMgr->stageOffset = D3DXVECTOR3{0, 0, 0};
    }
    // The delegates come off while the cameras still exist, so this has to stay ahead of the
    // resets below.
    if (photoCamera != nullptr) {
        photoCamera->endOfPath.Remove(MakeMemberDelegate(this, &CStateGameplay::OnPhotoCameraEnd));
    }
    if (loverCamera != nullptr) {
        loverCamera->endOfPath.Remove(MakeMemberDelegate(this, &CStateGameplay::OnPhotoCameraEnd));
    }
    showCamera.reset();
    photoCamera.reset();
    loverCamera.reset();
    // The photo frame is a plain pointer owned by this state, so it is deleted by hand and set to
    // null, which UpdateCouple tests before showing it.
    delete photoFrame;
    photoFrame = nullptr;
    fireworks.reset();
}
