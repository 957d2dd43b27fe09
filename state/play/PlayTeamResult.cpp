// The team mode's result show: totals and best dancer, the line-up, in rooms of men
// against women the punishment (effects, the turntable request 4025, cheers and costumes),
// and the team results of 4018.
#include <algorithm>
#include <cstdio>

#include "2DControl/Control.h"
#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "sound/SoundTable.h"
#include "state/play/GameplayControls.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/Results.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "state/play/TeamRules.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/LogMgr.h"
#include "system/MotionLibrary.h"
#include "system/Random.h"
#include "system/RenderQueue.h"
#include "system/ResourceMgr.h"
#include "system/SceneNode.h"
#include "system/Skeleton.h"
#include "system/TextBillboard.h"

namespace {

// Motion categories by costume pose, 0 to 4: step 11 plays a clip from kPoseCategory on the
// rebuilt dancer, and step 3 follows it with one from kLoopCategory. Pose 3, for example, gives 27
// and then 2. Both users check that the pose is at most 4 before indexing, because 255 stands for
// no costume.
constexpr uint8_t kPoseCategory[5] = {20, 18, 19, 27, 28};
constexpr uint8_t kLoopCategory[5] = {2, 17, 17, 2, 17};

// The old lists are cleared before the new one is loaded, and the default camera is chosen before
// the main list starts. Without a camera manager the show simply goes on with the view it has.
void ResultCameraList(uint32_t list) {
    if (g_pCameraMgr == nullptr) {
        return;
    }
    g_pCameraMgr->ClearCameraLists();
    g_pCameraMgr->LoadSceneCameras(list);
    g_pCameraMgr->UseDefaultCamera();
    g_pCameraMgr->StartMainList();
}

void ResultPetMotion(CDancer* d, uint32_t category) {
    if (d != nullptr) {
        play::PlayCompanionAction(*d, category, 1);
    }
}

// Drawn again from the show on; a model still in the list is moved, never linked twice.
void ResultQueueFigure(CSceneNode* node) {
    play::QueueAtFront(node);
}

// A missing dancer, figure or clip makes this a no-op, so a failed clip lookup leaves the dancer
// in the current motion. The show passes loop as 0 for the cheers and costume poses, whose end
// step 3 looks for, and as 1 for the motion that follows them.
void ResultPlay(CDancer* d, const CMotion* clip, int32_t loop) {
    if (d != nullptr && d->GetAvatar() != nullptr && clip != nullptr) {
        d->GetAvatar()->PlayMotion(clip, loop, true, 0, 0);
    }
}

} // namespace

// Entered with gameOverShow 0 this starts the show at step 1; with 3 it skips the show and opens
// the results dialog at once. Any other value changes nothing, and since resultsShown stays 0 a
// later call can still start either way.
void CStateGameplay::BeginTeamResult() {
    if (resultsShown != 0) {
        return;
    }
    if (gameOverShow == 0) {
        resultsShown = 1;
        resultStep = 1;
    } else if (gameOverShow == 3) {
        // The end event also closes the recording (see CReplay::AddEvent), so whatever should
        // still be recorded through AddEvent has to come before it.
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, CReplay::kEndKind, 0, 0, 0, 0);
        resultsShown = 1;
        missionDone = CheckLevelMission() ? 1 : 0;
        resultsDialog = new CStatisticDlg(static_cast<uint8_t>(gameMode), missionDone, 0);
        resultsDialog->SetSpectator(spectator != 0);
        // Back at 0, this value would start the show on the next call; resultsShown, set above, is
        // what prevents that.
        gameOverShow = 0;
        if (g_pRoomMgr != nullptr) {
            g_pRoomMgr->roomMessagesOn = 0;
        }
    }
}

// A state machine on resultStep that runs one step per call. An ordinary room goes 1, 4, 5, 6;
// with sexSplit set it goes 1, 4, 5, 7, 8, 9, 2, then 10, 11, 3 and 6, or straight from 2 to 6 on
// a draw. Step 6 leaves 0, which no case handles, so later calls do nothing. Without a clock the
// timed steps never move on.
void CStateGameplay::UpdateTeamResultAnim() {
    const uint32_t n = playersAtStart;
    // Slots 0 to h - 1 are team 1 and h to n - 1 are team 2. With six players h is 3, so the teams
    // are slots 0 to 2 and 3 to 5.
    const auto h = static_cast<int32_t>(n / 2);
    CRoomMgr* room = g_pRoomMgr;
    const bool flag = room != nullptr && room->sexSplit != 0;
    ILocalTime* clock = FrameClock();
    // Read before the switch, so during step 4, which fills teamTotal, this still reflects the
    // earlier totals. That step therefore uses totals.winner, and the later steps can use this
    // value.
    const int winner = play::RoundWinner(teamTotal[0], teamTotal[1]);
    switch (resultStep) {
    case 1:
        inputEnabled = 0;
        resultStep = 4;
        break;
    case 4: {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(26, true, 1);
        }
        ShowControl(m_ui->petShow, false);
        for (CDancer* d : dancers) {
            if (d != nullptr && d->GetCompanion() != nullptr) {
                ResultPetMotion(d, 6);
                d->StopSmokeEffect();
                ResultQueueFigure(d->GetCompanion());
                d->StartSmokeEffect();
                // This was the pets' return: the view after the results shows no second puff.
                petSmokeOnView = 0;
            }
        }
        resultStep = 5;
        if (spectator == 0) {
            // Draws 0, 1 or 2, which selects one of the sound table entries 48 to 50. A missing
            // entry gives a null path and no voice.
            const uint32_t pick = (static_cast<uint32_t>(GameRandom()()) >> 17) % 3;
            if (const char* path = SoundTableName(static_cast<int>(48 + pick))) {
                m_warningVoice.Open(path, 0, false, true);
            }
        }
        bool present[kPlayers] = {};
        for (int i = 0; i < kPlayers; ++i) {
            present[i] = dancers[i] != nullptr;
            // State 1 asks step 5 to set up the walk. A dancer in a slot at or past n counts as
            // present but is not sent to a place in the line-up.
            if (present[i] && i < static_cast<int>(n)) {
                walkStates[i] = 1;
            }
        }
        const play::TeamTotals totals = play::ComputeTeamTotals(n, teamScores, present);
        teamTotal[0] = totals.total[0];
        teamTotal[1] = totals.total[1];
        // On a draw mvp and the cameras stay as they were; step 3 still has to cope with mvp being
        // kNone.
        if (totals.winner != 0) {
            mvp = totals.mvp;
            ResultCameraList(totals.winner == 1 ? 7 : 8);
        }
        break;
    }
    case 5: {
        const auto t = static_cast<int32_t>(GetPlayTime());
        for (int i = 0; i < kPlayers; ++i) {
            CDancer* d = dancers[i];
            if (d == nullptr) {
                continue;
            }
            // Walk states run 1 (to be set up), 2 (on the way) and 3 (arrived). The setup happens
            // in one call and the movement starts in the next at the earliest, because the
            // branches exclude each other.
            if (walkStates[i] == 1) {
                d->CheckWalkTarget(d->stagePosition);
                d->StopDance();
                walkStates[i] = 2;
                walkStamps[i] = FrameTime();
                // The spot is stored so that the following calls steer to the same place, even
                // though it was derived from mvp.
                resultSpots[i] = play::ResultSpotOf(n, i, mvp);
                play::TeamSpot spot;
                play::TeamSpotOf(n, resultSpots[i], &spot);
                // The recording is kept by seat while this loop runs by dancer, so the seat is
                // looked up backwards: if seatToDancer[4] is 1, the walk of dancer 1 is recorded
                // for place 4. A dancer without a seat gets no event. On playback, kind 2 marks
                // the place as moved.
                for (int p = 0; p < kPlayers; ++p) {
                    if (seatToDancer[p] == i) {
                        replay->AddEvent(t, p, 2, spot.x, spot.y, spot.z, -1);
                        break;
                    }
                }
            } else if (walkStates[i] == 2) {
                play::TeamSpot spot;
                play::TeamSpotOf(n, resultSpots[i], &spot);
                const D3DXVECTOR3 to{spot.x, spot.y, spot.z};
                if (clock != nullptr && clock->IsTimeUp(&walkStamps[i], 0, 1)) {
                    // The exact target is set on arrival because the blend below only approaches
                    // it and would leave a small rest.
                    walkStates[i] = 3;
                    d->stagePosition = to;
                    d->SetFacingDegrees(spot.finalFacing);
                    d->ResetOffset();
                    if (flag) {
                        ShowControl(g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("TransPunish1")
                                                           : nullptr,
                                    true);
                        play::StartPlayEffect("TransPunish1");
                        resultStep = 7;
                        replay->AddEvent(t, -1, 19, 0, 0, 0, 0);
                    } else {
                        resultStep = 6;
                    }
                    resultTimer = FrameTime();
                } else {
                    // Each call covers a tenth of the distance that is left, so the dancer slows
                    // down near the spot: from 0 towards 10 the values are 1, 1.9 and 2.71. The
                    // facing is blended the same way.
                    d->stagePosition = to * 0.1f + d->stagePosition * 0.9f;
                    d->SetFacingDegrees(spot.finalFacing * 0.1f + d->GetFacing() * 0.9f);
                }
            }
        }
        break;
    }
    case 7:
        // Steps 7, 8, 9 and 2 wait 2000, 3000, 700 and 3000 on the one resultTimer, which step 5
        // stamps when it leaves.
        if (clock != nullptr && clock->IsTimeUp(&resultTimer, 2000, 1)) {
            resultStep = 8;
        }
        break;
    case 8:
        if (clock != nullptr && clock->IsTimeUp(&resultTimer, 3000, 1)) {
            ShowControl(g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("TransPunish2") : nullptr,
                        true);
            play::StartPlayEffect("TransPunish2");
            resultStep = 9;
            replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, 20, 0, 0, 0, 0);
        }
        break;
    case 9:
        if (clock != nullptr && clock->IsTimeUp(&resultTimer, 700, 1)) {
            resultStep = 2;
        }
        break;
    case 2:
        if (!flag || clock == nullptr || !clock->IsTimeUp(&resultTimer, 3000, 1)) {
            break;
        }
        // Nobody lost, so there is nobody to punish: the turntable, the cheers and the costumes
        // are passed over.
        if (winner == 0) {
            resultStep = 6;
            break;
        }
        // Just the client sitting in the master's place draws and sends, so the room gets one draw
        // and not one per player. This step repeats until the answer arrives, and turnPlateSent
        // keeps the request from going out again on each call.
        if (room != nullptr && room->ownPlace == room->masterPlace && turnPlateSent == 0) {
            const uint32_t drawn = (static_cast<uint32_t>(GameRandom()()) >> 17) % 6;
            // Six equally treated draws: 0 means no costume (255), and 1 to 5 give poses 0 to 4,
            // so a draw of 3 gives pose 2. turnPlateResult uses -1 where the pose byte uses 255.
            const auto costume = static_cast<uint8_t>(drawn == 0 ? 255 : drawn - 1);
            turnPlateResult = costume == 255 ? -1 : costume;
            // Start of the losing half. With six players and team 1 winning these are slots 3 to
            // 5, and they share the one costume drawn.
            const int32_t from = winner == 1 ? h : 0;
            for (int32_t s = from; s < from + h; ++s) {
                if (dancers[s] != nullptr && room->places[s] != nullptr) {
                    room->places[s]->pose = costume;
                }
            }
            CMsg msg;
            msg.ID(4025);
            // The message has a byte for each of the kPlayers slots, however many people play;
            // slots without a dancer or a room record are filled with 255, so the position in the
            // message is the slot number.
            for (int k = 0; k < kPlayers; ++k) {
                const bool known = dancers[k] != nullptr && room->places[k] != nullptr &&
                                   k < static_cast<int>(n);
                msg << static_cast<uint8_t>(known ? room->places[k]->pose : 255);
            }
            Send(msg, 0);
            turnPlateSent = 1;
        }
        // Set by OnTurnPlateResult, which also replaces the poses and turnPlateResult with the
        // ones from the message. Master and other clients alike wait here for it.
        if (turnPlateShown != 0) {
            resultStep = 10;
        }
        break;
    case 10:
        // The turntable's own step shows the wheel each frame and lets it go once it has
        // closed; costumes, cheers and the results dialog (which takes the one dialog
        // screen) wait for that.
        if (turnPlate == nullptr) {
            resultStep = 11;
        }
        break;
    case 11: {
        const uint32_t t = GetPlayTime();
        // Set before the checks below, so leaving early still leads to step 3.
        resultStep = 3;
        if (winner == 0) {
            break;
        }
        // The numbers are swapped against step 4: there a win of team 1 loads list 7, here it
        // loads 8.
        ResultCameraList(winner == 1 ? 8 : 7);
        const int32_t winFrom = winner == 1 ? 0 : h;
        const int32_t loseFrom = winner == 1 ? h : 0;
        for (int32_t s = winFrom; s < winFrom + h; ++s) {
            CDancer* d = dancers[s];
            if (d == nullptr || d->GetAvatar() == nullptr || g_pMotionLibrary == nullptr) {
                continue;
            }
            // The best dancer gets clip 0 of category 8 and the other winners clip 1. The same
            // index goes into the motion event, so the recording names the clip that was played.
            const uint8_t index = s == mvp ? 0 : 1;
            d->ResetMotionSpeed();
            ResultPlay(d, g_pMotionLibrary->GetMotion(8, index, d->isMale != 0), 0);
            d->queuedSteps = 0;
            AddDancerMotionEvent(t, static_cast<uint8_t>(s), 8, index);
            if (winner == 2 || s == mvp) {
                ResultPetMotion(d, 5);
            }
        }
        for (int32_t s = loseFrom; s < loseFrom + h; ++s) {
            CDancer* old = dancers[s];
            CPlayerInfo* player = room != nullptr ? room->places[s] : nullptr;
            // A pose past the costume table has no skeleton: nobody is rebuilt for it.
            if (old == nullptr || old->GetAvatar() == nullptr || player == nullptr ||
                player->pose > 4) {
                continue;
            }
            // At most 4 after the check above, so it can index both category tables.
            const uint8_t c = player->pose;
            CAvatar* pet = nullptr;
            if (old->GetCompanion() != nullptr && player->shownPet != nullptr) {
                // The archive is switched before each figure is built: the pet comes from its own
                // one, and the costume skeleton needs avatar.bin to be current again.
                SetCurrentArc("Datas\\PetAvatar.bin");
                pet = CAvatar::CreatePet(player->shownPet, 0);
            }
            SetCurrentArc("Datas\\avatar.bin");
            CSkeleton* skeleton = g_pResourceMgr != nullptr
                                      ? g_pResourceMgr->GetSkeleton(
                                            CAvatar::PoseSkeleton(c, player->sex != 0))
                                      : nullptr;
            CAvatar* avatar = CAvatar::Create(skeleton);
            if (skeleton != nullptr) {
                skeleton->Release();
            }
            if (avatar == nullptr) {
                // The old dancer has not been touched yet and stays on stage; just the new pet has
                // no owner and must be freed here.
                delete pet;
                continue;
            }
            // The player's name and marker stay over the player in costume.
            for (CSceneNode* mark :
                 {static_cast<CSceneNode*>(play::NameBillboardOf(old->GetAvatar())),
                  static_cast<CSceneNode*>(
                      play::MarkerBillboardOf(old->GetAvatar(), m_markerPicture))}) {
                if (mark != nullptr) {
                    old->GetAvatar()->RemoveChild(mark);
                    avatar->AddChild(mark);
                    mark->SetDirty();
                }
            }
            // Everything still needed from the old dancer is read before the delete below,
            // including the comparison with the fighter pointers.
            const D3DXVECTOR3 at = old->stagePosition;
            const uint32_t petKind = old->petKind;
            const bool wasFighter = old == fighterA || old == fighterB;
            // Detached from the scene first, so that no parent node keeps a pointer to a figure
            // that is about to go.
            if (old->GetAvatar()->GetParent() != nullptr) {
                old->GetAvatar()->GetParent()->RemoveChild(old->GetAvatar());
            }
            m_expressionSets[s] = nullptr; // went with the avatar
            // Cleared before the delete so that it never points to a freed dancer; it is set again
            // below if this slot is the player's own display slot.
            if (old == ownDancer) {
                ownDancer = nullptr;
            }
            delete old;
            auto* d = new CDancer(player->sex != 0 ? 1 : 0, avatar, pet);
            dancers[s] = d;
            if (wasFighter) {
                (s < h ? fighterA : fighterB) = d;
            }
            if (s == ownDisplayIndex) {
                ownDancer = d;
            }
            d->BindHandTrails(m_locusTexture);
            d->petKind = petKind;
            d->FindRootBones();
            d->stagePosition = at;
            d->poseIndex = c;
            d->SetName(player->name);
            d->ringLevel = player->team;
            ResultQueueFigure(avatar);
            ResultQueueFigure(pet);
            avatar->WearPreset(c, player->sex);
            avatar->SetBodySize(1.0f, 1.0f);
            // Kind 21 stores the costume in the event's last value.
            replay->AddEvent(static_cast<int32_t>(t), s, 21, 0, 0, 0, c);
            d->ResetMotionSpeed();
            if (pet != nullptr) {
                ResultPetMotion(d, 4);
            }
            // Filled by the random pick and then recorded, since a playback could not repeat the
            // choice without it. It stays 0 if there is no motion library.
            uint32_t index = 0;
            if (g_pMotionLibrary != nullptr) {
                ResultPlay(d,
                           g_pMotionLibrary->GetRandomMotion(kPoseCategory[c], d->isMale != 0,
                                                             &index),
                           0);
            }
            d->queuedSteps = 0;
            d->SetFacingDegrees(0);
            AddDancerMotionEvent(t, static_cast<uint8_t>(s), kPoseCategory[c],
                                 static_cast<uint8_t>(index));
        }
        if (turnPlateResult != -1 && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(59, false, 0);
        }
        break;
    }
    case 3: {
        uint32_t counted = 0;
        for (int i = 0; i < kPlayers; ++i) {
            CDancer* d = dancers[i];
            // A dancer without a figure has no motion to wait for.
            if (d == nullptr || d->GetAvatar() == nullptr) {
                continue;
            }
            ++counted;
            walkStates[i] = 3;
            // Bit i of m_stepsPlayed remembers that dancer i was counted, so a dancer adds to
            // poseDoneCount once; dancer 2 sets the value 4. A clear lowest motion flag is taken
            // as the sign that the pose has ended, and the looping motion takes over.
            if ((m_stepsPlayed & (1u << i)) == 0 && (d->GetAvatar()->GetMotionFlags() & 1) == 0) {
                m_stepsPlayed = static_cast<uint8_t>(m_stepsPlayed | (1u << i));
                ++poseDoneCount;
                ResultPetMotion(d, 0);
                const CPlayerInfo* player = room != nullptr ? room->places[i] : nullptr;
                const uint8_t c = player != nullptr ? player->pose : 255;
                if (g_pMotionLibrary != nullptr) {
                    ResultPlay(d,
                               g_pMotionLibrary->GetRandomMotion(c <= 4 ? kLoopCategory[c] : 0,
                                                                 d->isMale != 0),
                               1);
                }
                d->queuedSteps = 0;
            }
        }
        // Four ways out: no costume was given, there is no figure to wait for, the poses of the
        // counted dancers are over, or no best dancer was set. With four figures the third one
        // needs poseDoneCount to reach 4.
        if (turnPlateResult == -1 || counted == 0 || poseDoneCount >= counted || mvp == kNone) {
            resultStep = 6;
        }
        break;
    }
    case 6:
        ResultCameraList(3);
        // Leaving the machine here ensures that the dialog is created once and not on every call.
        resultStep = 0;
        for (int i = 0; i < kPlayers; ++i) {
            if (dancers[i] != nullptr) {
                walkStates[i] = 3;
            }
        }
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, CReplay::kEndKind, 0, 0, 0, 0);
        missionDone = CheckLevelMission() ? 1 : 0;
        resultsDialog = new CStatisticDlg(static_cast<uint8_t>(gameMode), missionDone, 0);
        resultsDialog->SetSpectator(spectator != 0);
        if (room != nullptr) {
            room->roomMessagesOn = 0;
        }
        break;
    default:
        break;
    }
}

// Needs the dialog that the show or BeginTeamResult has created; an answer that arrives without
// one is ignored. The rows are read and their places checked in full before the room, the dialog
// or the replay is changed, so a bad message leaves no half-applied result.
void CStateGameplay::OnTeamResultAck(CMsg& msg) {
    if (resultsDialog == nullptr) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    std::vector<ResultRow> rows;
    ResultsLayout layout;
    layout.showTime = showTime != 0;
    layout.moveUp = playSubMode == 3;
    if (!ReadResults(msg, layout, &rows)) {
        return;
    }
    for (const ResultRow& row : rows) {
        if (row.place >= kPlayers) {
            ZOR_LOG(LOG_WARNING, "CStateGameplay::OnTeamResultAck", "place %u past the players",
                    row.place);
            return;
        }
    }
    if (room != nullptr) {
        room->gameStarted = 0;
    }
    const auto count = static_cast<uint32_t>(rows.size());
    resultsDialog->SetRowCount(static_cast<int>(count));
    std::vector<play::TeamResultKey> keys;
    int32_t best = 0;
    for (ResultRow& row : rows) {
        // The best score up to and including the own record, in message order.
        best = std::max(best, static_cast<int32_t>(row.resultScore));
        if (room != nullptr && row.place == room->ownPlace) {
            resultsDialog->SetBestScore(best);
        }
        if (room != nullptr && row.place < kPlayers) {
            if (const CPlayerInfo* player = room->places[row.place]) {
                // The copy is taken before the gained levels are added to the room's record, so
                // the dialog row holds the level from before this result.
                row.record = *player;
            }
            std::snprintf(row.record.name, sizeof row.record.name, "%s",
                          room->placeNames[row.place].c_str());
            row.record.team = room->placeBytesA[row.place];
            if (CPlayerInfo* player = room->places[row.place]) {
                player->level += row.levelGained;
            }
        }
        row.record.perfectCount = static_cast<int32_t>(row.counts[0]);
        row.record.coolCount = static_cast<int32_t>(row.counts[1]);
        row.record.badCount = static_cast<int32_t>(row.counts[2]);
        row.record.missCount = static_cast<int32_t>(row.counts[3]);
        row.record.experience = static_cast<int32_t>(row.experience);
        // Keys are pushed in row order, so an index returned by TeamResultOrder can be used
        // directly on rows.
        keys.push_back({row.place, row.rank, static_cast<int32_t>(row.resultScore)});
    }
    // If the show has already written its end event, the replay is no longer recording and this
    // call adds nothing.
    replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, CReplay::kEndKind, 0, 0, 0, 0);
    if (spectator == 0) {
        replay->StartClock();
    }
    bool draw = false;
    int index = 0;
    // k is the row's position in the message and index its line in the dialog: an order of 2, 0, 1
    // puts the third row of the message on top.
    for (int k : play::TeamResultOrder(count, keys, &draw)) {
        resultsDialog->SetPlayerRow(rows[static_cast<size_t>(k)], index++);
    }
    teamDraw = draw ? 1 : 0;
    // A draw has no winning side, so the first row is left unmarked.
    if (teamDraw == 0) {
        resultsDialog->MarkFirstRow();
    }
    ShowControl(m_ui->win2, false);
    resultsDialog->HideResultBanners();
}
