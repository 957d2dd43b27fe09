// The male-against-female team mode (game mode 1): rounds of one fighter per team, the
// round machine with the server (4019-4022), the team reports (4014, 4015), the scoreboard
// and the walks of a round switch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "2DControl/BGMgr.h"
#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/SongMgr.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/play/DanceSteps.h"
#include "state/play/GameplayControls.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "state/play/StatisticDlg.h"
#include "state/play/TeamRules.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/Random.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/RibbonTrail.h"
#include "system/StateMgr.h"
#include "system/TextBillboard.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Runs a match of several rounds as a state machine. UpdateTeamPK loads in phase 0, waits in 2 for
// the server's start, in 3 for the start time and in 4 for the marker note, steps the dance in 5
// and lets it run out in 6; 7 is a failed load. OnTeamStartAck and OnTeamRoundAck lead to phase 3.
// The engines, dances and songs are parallel lists indexed by round, and the fighters point into
// dancers. teamOut counts the rounds each side is out of, and CheckTeamGameOver ends the match
// from it.
Ctl2D::CCtlBase* TeamFind(const char* name) {
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

void TeamText(Ctl2D::CCtlLabel* label, const char* text) {
    if (label != nullptr) {
        label->SetText(text);
    }
}

void TeamShow(const char* name, bool shown) {
    if (Ctl2D::CCtlBase* c = TeamFind(name)) {
        c->SetVisible(shown);
    }
}

void TeamBar(Ctl2D::CCtlProgressBar* bar, int32_t value) {
    if (bar != nullptr) {
        bar->SetPos(value);
    }
}

// A life bar's fill shows its fighter's team picture: picture team - 1 of those the bar's
// picture effect holds (the layout keeps it from playing: the other modes share the bar).
void TeamBarPicture(Ctl2D::CCtlProgressBar* bar, const CDancer* fighter) {
    Ctl2D::CCtlStatic* fill = bar != nullptr ? bar->m_foreground : nullptr;
    if (fill == nullptr || fill->GetBackground() == nullptr || fighter == nullptr) {
        return;
    }
    for (Ctl2D::IEffect* effect : fill->GetEffects()) {
        auto* pictures = dynamic_cast<Ctl2D::CEftAnimation*>(effect);
        if (pictures == nullptr || pictures == fill->GetBackground()) {
            continue; // the fill's own picture
        }
        const std::vector<uint32_t>& teams = pictures->GetFrames();
        // ringLevel counts from 1, so team 1 takes picture 0 and team 2 picture 1. A value without
        // a picture leaves the bar as it is.
        const int index = fighter->ringLevel - 1;
        if (index >= 0 && static_cast<std::size_t>(index) < teams.size()) {
            fill->GetBackground()->SetPicture(teams[static_cast<std::size_t>(index)]);
        }
        // The first animation that is not the fill's own picture is taken as the team pictures;
        // later effects are not looked at.
        return;
    }
}

void TeamMotion(CDancer* d, uint32_t category, uint32_t* index = nullptr) {
    if (d == nullptr || d->GetAvatar() == nullptr || g_pMotionLibrary == nullptr) {
        return;
    }
    // The index, when asked for, tells which clip was picked at random, so that EndTeamRound can
    // record the same one in the replay.
    if (const CMotion* clip = g_pMotionLibrary->GetRandomMotion(category, d->isMale != 0, index)) {
        d->PlayMotion(clip);
    }
}

void TeamPetMotion(CDancer* d, uint32_t category) {
    CAvatar* pet = d != nullptr ? d->GetCompanion() : nullptr;
    if (pet == nullptr || g_pMotionLibrary == nullptr) {
        return;
    }
    if (const CMotion* clip = g_pMotionLibrary->GetRandomPetMotion(category, d->petKind)) {
        pet->PlayMotion(clip, 1, true, 0, 0);
    }
}

} // namespace

void CStateGameplay::ResetTeamState() {
    // Until LoadTeamRounds sets a count, the tests for a round below roundCount fail, so nothing
    // reaches into the empty round lists, and CheckTeamGameOver leaves at once.
    roundCount = -1;
    round = 0;
    fighterA = fighterB = nullptr;
    teamGameOver = 0;
    teamOut[0] = teamOut[1] = 0;
    ownIsFighter = roundEnded = roundDoneSent = loadFailed = endEventSent = 0;
    swapA = TeamSwap{};
    swapB = TeamSwap{};
    turnPlateShown = 0;
    turnPlateResult = -1;
    mvp = kNone;
    turnPlateSent = 0;
    poseDoneCount = 0;
    teamDraw = 0;
}

void CStateGameplay::LoadTeamRounds() {
    teamGameOver = 0;
    CRoomMgr* room = g_pRoomMgr;
    delete replay;
    replay = new CReplay;
    replay->Reset();
    replay->StartRecording();
    const uint32_t n = playersAtStart;
    bool occupied[6] = {};
    for (int p = 0; p < kPlayers; ++p) {
        occupied[p] = room != nullptr && room->places[p] != nullptr;
    }
    // A failed load leaves the round lists empty. UpdateTeamPK sees loadFailed, reports it to the
    // server and stays in phase 7.
    if (room == nullptr || !play::TeamRoomUsable(n, occupied)) {
        loadFailed = 1;
        return;
    }
    // One round for each pair of opponents: six players give 3 rounds, four give 2.
    roundCount = static_cast<int32_t>(n / 2);
    teamOut[0] = teamOut[1] = 0;
    if (g_pClientConfig != nullptr) {
        g_pClientConfig->SetNotesPadPos(0);
    }
    const uint8_t difficulty = room->songLevel;
    for (int32_t j = 0; j < roundCount; ++j) {
        // The song number is the low 16 bits of the word: 0x00020105 gives 0x0105.
        const auto song = static_cast<uint16_t>(room->songWords[j] & 0xFFFF);
        roundSongs.push_back(song);
        SongRecord record{};
        if (g_pSongMgr != nullptr) {
            g_pSongMgr->CopySong(song, &record, room->deviceList);
        }
        auto* engine = new CNoteController;
        // Owned through roundNotes and deleted in FreeTeamData. noteController borrows one of
        // these engines for the current round.
        engine->Create();
        if (CNewNote* note = engine->GetNote()) {
            note->SetSpeed(room->roomKind);
            note->SetDifficulty(difficulty);
            if (NoteHeader* header = room->noteHeaders[j]) {
                note->LoadNote(("Music\\" + std::string(record.GetFileName())).c_str(), header);
            }
        }
        roundNotes.push_back(engine);
        replay->SetRoundSong(j, song);
        // The current archive is shared state. The dance file is read from one archive and its
        // motions are bound from another, so it is switched twice in each round of the loop.
        SetCurrentArc("Datas\\Dance.bin");
        auto dance = std::make_unique<CPasFile>();
        dance->Load(std::string(record.GetDanceFileName()).c_str());
        SetCurrentArc("Datas\\Motion.bin");
        dance->BindMotions();
        roundDances.push_back(std::move(dance));
    }
    ClearCurrentArc();
    SetHpTable(difficulty);
    CNewNote* first = roundNotes[0]->GetNote();
    // A zero measure or routine value gives no step unit (and so no report).
    measureMs = play::MeasureMs(first != nullptr ? first->GetLevelLength() : 0,
                                roundDances[0]->GetHeaderValue(),
                                first != nullptr ? first->GetLastMeasure() : 0);
}

void CStateGameplay::LoadTeamGameResources() {
    CRoomMgr* room = g_pRoomMgr;
    if (g_pTextureMgr != nullptr) {
        SetCurrentArc("Datas\\3DEft.bin");
        g_pTextureMgr->LoadTexture(&m_locusTexture, "locus\\locus.png");
    }
    SetCurrentArc("Datas\\UI.bin");
    stageScene = new CStageScene(static_cast<int32_t>(room->sceneId));
    // The game block of the first round's song, as the file and the view after the song
    // read it.
    CNewNote* first = roundNotes.empty() ? nullptr : roundNotes[0]->GetNote();
    // Describes the first round's song. It needs the engines and songs of LoadTeamRounds, which
    // also gave the replay the song of each round.
    replay->SetHeader(ReplayBlock(static_cast<uint32_t>(GameRandom()()),
                                  roundSongs.empty() ? 0 : roundSongs[0],
                                  first != nullptr ? first->GetLevelLength() : 0,
                                  first != nullptr ? first->GetLastMeasure() : 0, room->songLevel));
    if (g_pUIPicMgr != nullptr) {
        m_emptyExpression = g_pUIPicMgr->GetPicture("Expressions\\empty.an");
        std::vector<uint32_t> marker;
        g_pUIPicMgr->GetPicture("Arrow\\arrow.an", &marker);
        m_markerPicture = marker.empty() ? 0 : marker[0];
    }
    // Slots are handed out to occupied places in order: with players at places 0, 2 and 3 they get
    // slots 0, 1 and 2. dancers is indexed by slot and placeDancers by place; seatToDancer leads
    // from one to the other.
    uint8_t slot = 0;
    for (int p = 0; p < kPlayers; ++p) {
        CPlayerInfo* player = room->places[p];
        if (player == nullptr) {
            continue;
        }
        replay->AddPlayer(*player, p);
        SetCurrentArc("Datas\\Avatar.bin");
        // Two complete figures are made from one player: the live one dances the match, and the
        // kept one stands by for the replay view, which thus starts with a figure the match has
        // not moved.
        CAvatar* first = CAvatar::CreateFromPlayer(player);
        CAvatar* second = CAvatar::CreateFromPlayer(player);
        CAvatar* firstPet = nullptr;
        CAvatar* secondPet = nullptr;
        play::CreatePetPair(*player, &firstPet, &secondPet);
        auto* live = new CDancer(player->sex == 1 ? 1 : 0, first, firstPet);
        auto* kept = new CDancer(player->sex == 1 ? 1 : 0, second, secondPet);
        if (player->shownPet != nullptr) {
            live->petKind = static_cast<uint32_t>(player->shownPet->petValue);
        }
        TeamMotion(live, 0);
        play::TeamSpot spot;
        play::TeamSpotOf(playersAtStart, slot, &spot);
        for (CDancer* d : {live, kept}) {
            play::PrepareDancer(*d, *player, m_locusTexture);
            d->stateValues[1] = 5;
            d->stagePosition = D3DXVECTOR3{spot.x, spot.y, spot.z};
            d->stopPosition = D3DXVECTOR3{spot.x, spot.y, spot.z - 10};
            d->SetFacingDegrees(spot.facing);
            // Each figure carries its name over its head, the own one the marker above it;
            // the replay view's show theirs when the view starts.
            CAvatar* figure = d->GetAvatar();
            if (figure == nullptr) {
                continue;
            }
            play::AddNameBillboard(*figure, d->name, kTeamColours[player->team & 3])->visible =
                d == live;
            if (p == room->ownPlace && m_markerPicture != 0) {
                play::AddMarkerBillboard(*figure, m_markerPicture)->visible = d == live;
            }
        }
        // The expression billboard hangs on the live avatar. m_expressionSets just points at it,
        // so the pointer has to be cleared when that avatar is deleted.
        if (CAvatar* head = live->GetAvatar()) {
            m_expressionSets[slot] =
                play::AddHeadBillboard(*head, D3DXVECTOR3(15, 60, 0), m_emptyExpression);
        }
        dancers[slot] = live;
        placeDancers[p] = kept;
        seatToDancer[p] = slot++;
        replay->SetPlaceInfo(p, spot.x, spot.y, spot.z);
    }
}

// ---- the frame step

void CStateGameplay::UpdateTeamPK() {
    CRoomMgr* room = g_pRoomMgr;
    const bool flag = room != nullptr && room->sexSplit != 0;
    // 1. The song panel of the round.
    if (teamPanelState == 0 && m_ui->songLevel != nullptr && !m_ui->songLevel->IsVisible() &&
        ((!flag && teamPanelArmed != 0) || (flag && teamPanelArmed != 0 &&
                                            (round > 0 || screenui::EffectFinished("PKFlag4"))))) {
        // With sexSplit set, round 0 holds the panel back until the PKFlag4 effect has finished;
        // later rounds and other rooms don't wait for it. teamPanelArmed is set when a round
        // starts.
        for (Ctl2D::CCtlBase* c : {m_ui->songName, m_ui->songLevel, m_ui->songBpm}) {
            ShowControl(c, true);
        }
        play::StartPlayEffect("Start1");
        teamPanelState = 1;
        teamPanelTime = FrameTime();
    } else if (teamPanelState == 1 && screenui::EffectFinished("Start1") &&
               FrameTime() - teamPanelTime > 4000) {
        // Both conditions must hold, so the panel stays for more than 4000 ms even if its opening
        // effect ends earlier.
        play::StartPlayEffect("Start2");
        teamPanelState = 2;
    }
    // 2. Results without a dialog: back to the room.
    if (round != 0 && room != nullptr && room->gameStarted != 0 && resultsDialog == nullptr) {
        if (WaitLoading() == 0) {
            SetCurrentArc("Datas\\UI.bin");
            ChangeTo(6);
        }
        return;
    }
    // 3. Only the waiting members' expressions advance.
    StepExpressions();
    // 4.
    if (playPhase == 7) {
        // The load has failed and been reported; nothing below has the dancers or engines it
        // needs.
        return;
    }
    if (playPhase == 0) {
        DrawLoadingImage(0, 1, 1);
        // Leaves in phase 0, so the next frame tries again; the loading below starts once
        // WaitLoading returns 0.
        if (WaitLoading() != 0) {
            return;
        }
        LoadTeamRounds();
        if (loadFailed != 0) {
            CMsg msg;
            msg.ID(4016) << uint8_t{1} << uint8_t{0};
            Send(msg, 1);
            playPhase = 7;
            return;
        }
        LoadTeamGameResources();
        // Leaving phase 0 here makes the rest of this block run once. The figures are linked to
        // the scene and the handlers registered without a test for duplicates.
        playPhase = 2;
        if (g_pRenderQueue != nullptr) {
            if (stageScene->root != nullptr) {
                g_pRenderQueue->GetRoot()->AddChild(stageScene->root);
            }
            for (CDancer* d : dancers) {
                if (d != nullptr) {
                    play::LinkFigures(*d);
                    // The pets step on stage in a puff of smoke.
                    if (petSmokeOnView != 0 && d->GetCompanion() != nullptr) {
                        d->StartSmokeEffect();
                    }
                }
            }
        }
        const uint8_t own = room->ownPlace;
        // Places from 6 up are the spectators'. They get no dancer, so the code further on has to
        // test ownDancer before using it.
        if (own >= 6) {
            ownDisplayIndex = own;
            spectator = 1;
            ShowControl(m_ui->normalGame, false);
            ShowControl(m_ui->pkGame, false);
        } else {
            ownDisplayIndex = seatToDancer[own];
            ownDancer = ownDisplayIndex < kPlayers ? dancers[ownDisplayIndex] : nullptr;
        }
        noteController = roundNotes[0];
        if (CNewNote* note = noteController->GetNote()) {
            // Registered on the first round's engine alone. StartNextTeamRound does the same for
            // each later engine, since every round has its own.
            note->m_onJudge.Append(MakeMemberDelegate(this, &CStateGameplay::OnJudge));
            note->m_onReady.Append(MakeMemberDelegate(this, &CStateGameplay::OnSongMarker));
        }
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->StopBgm();
        }
        int32_t a = 0, b = 0;
        play::RoundFighters(playersAtStart, 0, &a, &b);
        fighterA = dancers[a];
        fighterB = dancers[b];
        CreateTeamNotes3D();
        TeamText(PlayControl<Ctl2D::CCtlLabel>("CurPlayer1Name"), fighterA != nullptr ? fighterA->name : "");
        TeamText(PlayControl<Ctl2D::CCtlLabel>("CurPlayer2Name"), fighterB != nullptr ? fighterB->name : "");
        TeamBarPicture(PlayControl<Ctl2D::CCtlProgressBar>("lefthp_progress"), fighterA);
        TeamBarPicture(PlayControl<Ctl2D::CCtlProgressBar>("righthp_progress"), fighterB);
        ownIsFighter = ownDancer != nullptr && (ownDancer == fighterA || ownDancer == fighterB);
        // A step lasts its group's value times the measure unit: a value of 4 at 500 ms gives 2000
        // ms.
        stepMs = roundDances[0]->GetGroupValue(0) * measureMs;
        SendReady();
        SongRecord record{};
        if (g_pSongMgr != nullptr) {
            g_pSongMgr->CopySong(roundSongs[0], &record, room->deviceList);
        }
        songSeconds = record.GetSongLength(room->songLevel);
        char text[64];
        // The length is in seconds: 215 shows as "3 : 35". The dashes stand until the song runs.
        std::snprintf(text, sizeof text, "%u : %02u    -- : --", songSeconds / 60,
                      songSeconds % 60);
        SetLabel(m_ui->musicTime, text);
        SetLabel(m_ui->musicName, std::string(record.GetSongName()).c_str());
    }
    // 5. The results dialog.
    if (resultsDialog != nullptr) {
        resultsDialog->Show();
        if (resultsDialog->IsClosed()) {
            // The dialog is closed, but the state changes only when the fade is over. Without an
            // interface manager there is no fade to wait for.
            const bool fadeOver =
                g_pZorUIMgr == nullptr || (g_pZorUIMgr->IsFading() && g_pZorUIMgr->IsFadeDone());
            if (fadeOver) {
                if (resultsDialog->saveReplay && spectator == 0 && replay != nullptr) {
                    replay->SaveToFile();
                }
                // Copied out because the dialog is deleted before the state changes.
                const auto next = static_cast<uint32_t>(resultsDialog->nextState);
                delete resultsDialog;
                resultsDialog = nullptr;
                resultsShown = 0;
                ChangeTo(next);
            }
            return;
        }
    }
    // 6. Waiting members and fighters.
    for (int i = 0; i < kPlayers; ++i) {
        CDancer* d = dancers[i];
        if (d == nullptr) {
            continue;
        }
        // waitingMarks remembers who was waiting. When such a member becomes a fighter, a walk or
        // cheer still running is cancelled once, or its flags would stay with the fighter.
        const bool fighting = d == fighterA || d == fighterB;
        if (!fighting) {
            waitingMarks[i] = 1;
        } else if (waitingMarks[i] != 0) {
            d->walking = 0;
            d->gesturePlaying = 0;
            waitingMarks[i] = 0;
        }
    }
    // 7.
    if (stageScene != nullptr) {
        stageScene->Update();
    }
    UpdateTeamDancers();
    UpdateTeamResultAnim();
    // 8. The replay view after the results.
    if (replay != nullptr && replay->GetState() == CReplay::CLOCK) {
        if (replayViewStarted == 0) {
            StartReplayView();
        }
        PlayReplayStep();
        StepReplayDancers();
    }
    // 9. The other mode's panel.
    ShowControl(m_ui->normalGame, false);
    // 10. The fighters' life bars.
    TeamBar(PlayControl<Ctl2D::CCtlProgressBar>("lefthp_progress"), fighterA != nullptr ? fighterA->hp : CDancer::kDeadHp);
    TeamBar(PlayControl<Ctl2D::CCtlProgressBar>("righthp_progress"), fighterB != nullptr ? fighterB->hp : CDancer::kDeadHp);
    // 11.
    if (playPhase == 2) {
        DrawLoadingImage(0, 1, 1);
        return;
    }
    // Null whenever round lies outside the loaded rounds; the blocks below test for it before
    // using the engine or the dance.
    CNoteController* engine =
        round >= 0 && round < roundCount ? roundNotes[static_cast<size_t>(round)] : nullptr;
    CPasFile* dance =
        round >= 0 && round < roundCount ? roundDances[static_cast<size_t>(round)].get() : nullptr;
    // 12. Phase 3: the round starts at the server's time.
    if (playPhase == 3) {
        INormalTimer* server = g_pKernel != nullptr ? g_pKernel->GetNormalTimer() : nullptr;
        const uint32_t now = server != nullptr ? server->GetTime() : 0;
        // The signed difference survives a wrap of the server clock: a start of 0xFFFFFFFB and a
        // time of 5 give 10, so the round starts, where a plain comparison would keep waiting.
        if (static_cast<int32_t>(now - startTime) >= 0 && engine != nullptr) {
            if (flag && round == 0) {
                for (int k = 1; k <= 4; ++k) {
                    char name[16];
                    std::snprintf(name, sizeof name, "PKFlag%d", k);
                    TeamShow(name, true);
                    play::StartPlayEffect(name);
                }
            }
            playPhase = 4;
            teamPanelArmed = 1;
            if (CNewNote* note = engine->GetNote()) {
                // Someone who isn't fighting this round gets the engine stopped, but it is still
                // started and the song still plays for them.
                note->m_stopped = ownIsFighter == 0 ? 1 : 0;
                note->ShowStartEffect(round, ownIsFighter != 0 ? 1 : 0);
                note->Start(0);
            }
            if (round == 0) {
                m_warningVoice.Open("SE\\VOICE_0016.wav", 0, false, true);
            }
            SongRecord record{};
            if (g_pSongMgr != nullptr && room != nullptr) {
                g_pSongMgr->CopySong(roundSongs[static_cast<size_t>(round)], &record,
                                     room->deviceList);
            }
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlaySong(play::SongOggPath(record.GetFileName()).c_str());
            }
            songSeconds = record.GetSongLength(room != nullptr ? room->songLevel : 0);
            SetLabel(m_ui->musicName, std::string(record.GetSongName()).c_str());
            for (CDancer* f : {fighterA, fighterB}) {
                if (f != nullptr) {
                    f->ResetOffset();
                }
            }
            // Opens the new round: until now EndTeamRound returned at once, score reports were
            // dropped and the fighters were kept from dancing.
            roundEnded = 0;
        }
    }
    if (playPhase >= 4 && engine != nullptr) {
        // 13. Round bookkeeping.
        if (teamGameOver == 0) {
            SendTeamRoundDone();
        } else if (endEventSent == 0) {
            endEventSent = 1;
            replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, 10, 0, 0, 0, 0);
        }
        // A local fighter who is out goes on watching: the engine runs with false, and lastCombo
        // keeps the value it had before.
        const bool watching = spectator == 0 && ownDancer != nullptr && ownDancer->finishState != 0;
        engine->Update(!watching);
        if (!watching && engine->GetNote() != nullptr) {
            lastCombo = engine->GetNote()->m_combo;
        }
        CNewNote* note = engine->GetNote();
        // The engine comes to this state when its song is done or when CheckTeamGameOver forces
        // it. The match being over decides between the results and the end of one round.
        if (note != nullptr && note->GetState() == CNewNote::STATE_OVER) {
            if (teamGameOver != 0) {
                BeginTeamResult();
            } else {
                EndTeamRound();
            }
        }
        // teamOut counts whole rounds, so the test grows with the round: in round 1 both must
        // stand at 2. Two fighters out end the round before its song does.
        if (teamGameOver == 0 && teamOut[0] == round + 1 && teamOut[1] == round + 1) {
            EndTeamRound();
        }
        // 14. The marker note starts the dance.
        if (playPhase == 4 && noteStarted != 0) {
            playPhase = 5;
            // The clock that the dance steps are measured by. OnTeamScoreAck also reads it, to
            // find how far into the current step a late report arrives.
            songStartClock = FrameTime();
            replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, 4, 0, 0, 0, 0);
            for (CDancer* f : {fighterA, fighterB}) {
                if (f != nullptr && dance != nullptr && stepIndex < dance->GetGroupCount()) {
                    play::StartGroup(*f, *dance, stepIndex);
                }
            }
        }
        // 15. A dance step each time its duration has passed.
        if (playPhase == 5) {
            ILocalTime* clock = FrameClock();
            if (stepMs > 0 && clock != nullptr && clock->IsTimeUp(&songStartClock, stepMs, 1)) {
                // Done before OnTeamDanceStep, which moves stepIndex on.
                if (firstStepPending != 0) {
                    RecordFirstStep();
                }
                OnTeamDanceStep();
            }
            ShowSongTime();
        } else if (playPhase == 6) {
            ShowControl(m_ui->petShow, false);
            ShowSongTime();
        }
    }
    // 17.
    CheckTeamDeath();
    // Comes before the swaps and the dancers' updates, so a match that ends in this frame is
    // already in phase 6 when they run.
    CheckTeamGameOver();
    StepTeamSwaps();
    // 18. Dancers.
    for (int i = 0; i < kPlayers; ++i) {
        CDancer* d = dancers[i];
        if (d == nullptr) {
            continue;
        }
        // A round that ended early (both fighters out) leaves its routine: dancing on would
        // set the dancing flag again and the round switch (4021) would never be asked for.
        if ((d == fighterA || d == fighterB) && roundEnded == 0) {
            d->Dance(static_cast<int>(gameMode));
        } else if (walkStates[i] == 0 && d->walking == 0) {
            // Idle takes over once a cheer's clip has ended, and clears its flag.
            d->PlayIdle();
        }
        d->Update();
    }
    // 19.
    if (g_pZorUIMgr != nullptr && nextState >= 0 && g_pZorUIMgr->IsFading() &&
        g_pZorUIMgr->IsFadeDone()) {
        // Cleared before the change so the same request can't be carried out again by a later
        // frame.
        const auto next = static_cast<uint32_t>(nextState);
        nextState = -1;
        ChangeTo(next);
        return;
    }
    // 20. Only the fighters show their floor rings.
    if (resultsShown == 0) {
        for (CDancer* d : dancers) {
            if (d == nullptr) {
                continue;
            }
            if (d == fighterA || d == fighterB) {
                // Tested first, so a running ring is not restarted in each frame. A new pair of
                // fighters is picked up here without a call from the round switch.
                if (!d->IsRingRunning()) {
                    d->StartRingEffect();
                }
            } else if (d->IsRingRunning()) {
                d->StopRingEffect();
            }
        }
    }
}

void CStateGameplay::OnTeamJudge(uint32_t grade) {
    // Grades change the life of the local fighter alone. The others' life comes from the server in
    // OnTeamScoreAck.
    if (ownDancer == nullptr || ownIsFighter == 0) {
        return;
    }
    OnGradeLife(grade);
}

void CStateGameplay::OnTeamDanceStep() {
    CPasFile* dance =
        round >= 0 && round < roundCount ? roundDances[static_cast<size_t>(round)].get() : nullptr;
    if (dance == nullptr) {
        return;
    }
    const uint32_t g = dance->GetGroupCount();
    // Taken from the grades gathered since the last step, so it must be calculated before the
    // counts are cleared at the end.
    const float accuracy =
        play::StepRate(stepCounts.perfect, stepCounts.cool, stepCounts.bad, stepCounts.miss);
    // A fighter who is out sends no more step reports here; CheckTeamDeath has sent the last one.
    const bool acting = ownIsFighter != 0 && ownDancer != nullptr && ownDancer->finishState == 0 &&
                        spectator == 0;
    if (acting) {
        // A report carries the length of the dance two steps ahead. With 10 groups, step 7 still
        // announces group 9, but step 8 has none to announce and sends 10, which receivers take as
        // a score without a dance.
        uint32_t step = g;
        float length = 0;
        if (g >= 2 && stepIndex < g - 2) {
            step = stepIndex;
            length = play::TeamStepLength(accuracy, dance->GetGroupLength(stepIndex + 2));
        }
        CMsg msg;
        msg.ID(4014) << step;
        play::WriteF32(msg, length);
        msg << stepCounts.perfect << stepCounts.cool << stepCounts.bad << stepCounts.miss
            << static_cast<uint32_t>(ownDancer->score) << ownDancer->hp;
        Send(msg, 0);
    }
    ++stepIndex;
    if (stepIndex < g) {
        stepMs = dance->GetGroupValue(stepIndex) * measureMs;
        // The first two steps have no report to rely on, as the one for step 0 is about step 2, so
        // both fighters dance them straight from the file.
        if (stepIndex < 2) {
            for (CDancer* f : {fighterA, fighterB}) {
                if (f != nullptr) {
                    play::StartGroup(*f, *dance, stepIndex);
                }
            }
        } else {
            for (int i = 0; i < kPlayers; ++i) {
                CDancer* d = dancers[i];
                if (d == nullptr) {
                    continue;
                }
                if (i == ownDisplayIndex) {
                    if (acting) {
                        // The local dancer uses the accuracy of the step before, to match what the
                        // others were sent: the end of step 3 announces group 5, and the end of
                        // step 4 starts group 5 here with step 3's accuracy.
                        d->SetRoutine(dance->GetGroup(stepIndex),
                                      play::TeamStepLength(lastStepRate,
                                                           dance->GetGroupLength(stepIndex)));
                        d->NextStep();
                        lastStepRate = accuracy;
                    }
                    continue;
                }
                if (d->queuedSteps != 1) {
                    continue;
                }
                auto& queue = stepQueues[i];
                // Entries for steps already past are thrown away, so a report that came too late
                // can't hold up the ones behind it.
                while (!queue.empty() && queue.front().first < stepIndex) {
                    queue.pop_front();
                }
                if (!queue.empty() && queue.front().first == stepIndex) {
                    d->SetRoutine(dance->GetGroup(stepIndex), queue.front().second);
                    d->NextStep();
                    queue.pop_front();
                }
                if (queue.empty()) {
                    // An empty queue sets the flag back, and the dancer is passed over until
                    // OnTeamScoreAck queues another step.
                    d->queuedSteps = 0;
                }
            }
        }
    } else {
        // The last group has begun its end; in phase 6 no further steps are timed, and the round
        // closes when the engine is over.
        playPhase = 6;
    }
    if (acting) {
        stepCounts.Clear();
    }
}

void CStateGameplay::CheckTeamDeath() {
    CPasFile* dance =
        round >= 0 && round < roundCount ? roundDances[static_cast<size_t>(round)].get() : nullptr;
    for (CDancer* f : {fighterA, fighterB}) {
        // A fighter is out at a life of -150 or less. finishState latches this, so the reports
        // below go out once.
        if (f == nullptr || f->finishState != 0 || f->hp >= -149) {
            continue;
        }
        f->finishState = 1;
        // Another player's fighter is just marked; reporting the death is left to that player's
        // own client.
        if (f != ownDancer || spectator != 0) {
            continue;
        }
        CMsg report;
        // The group count as the step tells receivers that there is no dance to set, while score
        // and life still count. The life is sent as exactly -150, however far below it fell.
        report.ID(4014) << (dance != nullptr ? dance->GetGroupCount() : 0u);
        play::WriteF32(report, 0.0f);
        report << stepCounts.perfect << stepCounts.cool << stepCounts.bad << stepCounts.miss
               << static_cast<uint32_t>(f->score) << int32_t{-150};
        Send(report, 0);
        CMsg out;
        // teamOut isn't raised here: OnTeamPlayerOutAck does that when message 4020 arrives.
        out.ID(4019);
        Send(out, 0);
    }
}

void CStateGameplay::CheckTeamGameOver() {
    if (teamGameOver != 0 || roundCount <= 0) {
        return;
    }
    const auto b = static_cast<uint8_t>(roundCount);
    bool over = false;
    if (teamOut[0] >= b && teamOut[1] >= b) {
        teamOut[0] = teamOut[1] = b;
        over = true;
    }
    if (round >= roundCount) {
        // round is used as an index into the round lists, so it is taken back to the last valid
        // one: with 3 rounds, 3 becomes 2.
        round = roundCount - 1;
        over = true;
    }
    if (!over) {
        return;
    }
    teamGameOver = 1;
    // Every engine is put in the over state, whichever round is current. UpdateTeamPK then finds
    // it with teamGameOver set and begins the results.
    for (CNoteController* engine : roundNotes) {
        if (engine != nullptr && engine->GetNote() != nullptr) {
            engine->GetNote()->SetState(CNewNote::STATE_OVER);
        }
    }
    playPhase = 6;
}

void CStateGameplay::EndTeamRound() {
    // UpdateTeamPK can call this in several frames and for two reasons; roundEnded lets the first
    // call alone through, until the next round starts.
    if (roundEnded != 0 || round < 0 || round >= roundCount) {
        return;
    }
    if (CNewNote* note = roundNotes[static_cast<size_t>(round)]->GetNote()) {
        note->SetState(CNewNote::STATE_OVER);
    }
    roundEnded = 1;
    const auto scoreOf = [this](CDancer* f) {
        const auto slot = static_cast<size_t>(std::find(dancers, dancers + kPlayers, f) - dancers);
        // For a missing fighter the search may stop at an empty slot, so FighterScore is told
        // separately whether there is a fighter at all.
        return play::FighterScore(f != nullptr, f != nullptr ? f->hp : 0,
                                  slot < kPlayers ? teamScores[slot] : 0);
    };
    const int winner = play::RoundWinner(scoreOf(fighterA), scoreOf(fighterB));
    const uint32_t t = GetPlayTime();
    for (int side = 0; side < 2; ++side) {
        CDancer* f = side == 0 ? fighterA : fighterB;
        if (f == nullptr) {
            continue;
        }
        // 1 means fighterA won and 2 fighterB. With any other result both get the losing motions.
        const bool won = winner == side + 1;
        f->ResetMotionSpeed();
        TeamPetMotion(f, won ? 5 : 4);
        uint32_t index = 0;
        const uint8_t category = won ? 8 : 9;
        TeamMotion(f, category, &index);
        const auto slot = static_cast<uint8_t>(std::find(dancers, dancers + kPlayers, f) - dancers);
        AddDancerMotionEvent(t, slot, category, static_cast<uint8_t>(index));
        // SendTeamRoundDone waits for both fighters to have stopped dancing, so without this the
        // server would not be asked for the next round.
        f->ClearDancing();
    }
}

void CStateGameplay::SendTeamRoundDone() {
    if (roundEnded == 0 || roundDoneSent != 0) {
        return;
    }
    for (CDancer* f : {fighterA, fighterB}) {
        if (f != nullptr && f->IsDancing() != 0) {
            return;
        }
    }
    CMsg msg;
    msg.ID(4021);
    Send(msg, 0);
    // Keeps the request to one a round; OnTeamRoundAck clears it.
    roundDoneSent = 1;
}

void CStateGameplay::StartNextTeamRound() {
    CRoomMgr* room = g_pRoomMgr;
    replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, 10, 0, 0, 0, 0);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
    if (round >= 0 && round < roundCount && roundNotes[static_cast<size_t>(round)]->GetNote()) {
        roundNotes[static_cast<size_t>(round)]->GetNote()->SetState(CNewNote::STATE_OVER);
    }
    ++round;
    if (round <= roundCount) {
        for (int team = 0; team < 2; ++team) {
            // Moves both sides up to the finished round. If the round ended with one fighter
            // standing, round 1 arrives with counts of 1 and 0, and the second becomes 1 with that
            // fighter marked finished.
            if (teamOut[team] < round) {
                ++teamOut[team];
                CDancer* old = team == 0 ? fighterA : fighterB;
                if (old != nullptr) {
                    old->finishState = 1;
                }
            }
        }
        if (round < roundCount) {
            const auto r = static_cast<size_t>(round);
            stepIndex = 0;
            // The frame step and the score handler work through this pointer, so it has to move
            // along with round. The new engine has no handlers yet.
            noteController = roundNotes[r];
            if (CNewNote* note = noteController->GetNote()) {
                note->m_onJudge.Append(MakeMemberDelegate(this, &CStateGameplay::OnJudge));
                note->m_onReady.Append(MakeMemberDelegate(this, &CStateGameplay::OnSongMarker));
                measureMs = play::MeasureMs(note->GetLevelLength(), roundDances[r]->GetHeaderValue(),
                                            note->GetLastMeasure());
            }
            stepMs = roundDances[r]->GetGroupValue(0) * measureMs;
            SongRecord record{};
            if (g_pSongMgr != nullptr && room != nullptr) {
                g_pSongMgr->CopySong(roundSongs[r], &record, room->deviceList);
            }
            m_ui->SetSongPanel(record, room != nullptr ? room->songLevel : 0, true);
            play::StartPlayEffect("Start1");
            // The panel is set and started here directly, so its state skips 0, where UpdateTeamPK
            // would wait to show it.
            teamPanelState = 1;
            teamPanelTime = FrameTime();
            CheckTeamGameOver();
            if (teamGameOver == 0) {
                TeamMotion(fighterA, 0);
                TeamMotion(fighterB, 0);
                const uint32_t n = playersAtStart;
                const auto h = static_cast<int32_t>(n / 2);
                // Finds the slot a dancer stands in, looking from the given one on, and returns -1
                // for a dancer who is gone.
                const auto slotOf = [this](CDancer* d, int from) -> int32_t {
                    for (int i = from; i < kPlayers; ++i) {
                        if (d != nullptr && dancers[i] == d) {
                            return i;
                        }
                    }
                    return -1;
                };
                // The two change places: the leaving fighter goes to the entering one's waiting
                // spot, and the entering one to the centre spot of the team.
                const auto fill = [n](TeamSwap& s, int32_t leaving, int32_t entering,
                                      int32_t centre) {
                    play::TeamSpot home, middle;
                    play::TeamSpotOf(n, entering, &home);
                    play::TeamSpotOf(n, centre, &middle);
                    s.leaving = leaving;
                    s.entering = entering;
                    s.leavingTo[0] = home.x;
                    s.leavingTo[1] = home.y;
                    s.leavingTo[2] = home.z;
                    s.enteringTo[0] = middle.x;
                    s.enteringTo[1] = middle.y;
                    s.enteringTo[2] = middle.z;
                    s.leavingFacing = home.facing;
                    s.enteringFacing = middle.facing;
                };
                int32_t leavingA = slotOf(fighterA, 0);
                if (leavingA != 0 && leavingA != 1) {
                    leavingA = 2;
                }
                fill(swapA, leavingA, round, 0);
                // The second team starts at slot h. With six players, round 1 brings in slot 4,
                // which goes to spot 3, while the old fighter goes to spot 4. If that fighter has
                // left, -1 makes StepTeamSwaps move the newcomer alone.
                fill(swapB, slotOf(fighterB, h), h + round, h);
                // Changed after both swaps are filled in, because those look up the old fighters.
                fighterA = dancers[round];
                fighterB = dancers[h + round];
                for (CDancer* f : {fighterA, fighterB}) {
                    if (f != nullptr) {
                        f->CheckWalkTarget(f->stagePosition);
                        f->StopDance();
                    }
                }
                swapStart = FrameTime();
                const auto t = static_cast<int32_t>(GetPlayTime());
                for (const TeamSwap* s : {&swapA, &swapB}) {
                    if (s->leaving >= 0) {
                        replay->AddEvent(t, s->leaving, 2, s->leavingTo[0], s->leavingTo[1],
                                         s->leavingTo[2], -1);
                    }
                    replay->AddEvent(t, s->entering, 2, s->enteringTo[0], s->enteringTo[1],
                                     s->enteringTo[2], -1);
                }
                ownIsFighter =
                    ownDancer != nullptr && (ownDancer == fighterA || ownDancer == fighterB);
                for (int team = 0; team < 2; ++team) {
                    CDancer* f = team == 0 ? fighterA : fighterB;
                    // A player who left before their turn gives up the round at once. If both
                    // sides of the last of 3 rounds are empty, the counts become 3 and 3 and the
                    // check below ends the match.
                    if (f == nullptr) {
                        ++teamOut[team];
                    } else {
                        TeamMotion(f, 0);
                    }
                }
                CheckTeamGameOver();
            }
        }
    }
    TeamText(PlayControl<Ctl2D::CCtlLabel>("CurPlayer1Name"), fighterA != nullptr ? fighterA->name : "");
    TeamText(PlayControl<Ctl2D::CCtlLabel>("CurPlayer2Name"), fighterB != nullptr ? fighterB->name : "");
}

void CStateGameplay::StepTeamSwaps() {
    ILocalTime* clock = FrameClock();
    for (TeamSwap* s : {&swapA, &swapB}) {
        // Two negative slots mean no swap is under way; the end of the move sets them back to
        // that.
        if (s->leaving < 0 && s->entering < 0) {
            continue;
        }
        const bool done = clock != nullptr && clock->IsTimeUp(&swapStart, 1000, 0);
        const int32_t slots[2] = {s->leaving, s->entering};
        const float* targets[2] = {s->leavingTo, s->enteringTo};
        const float facings[2] = {s->leavingFacing, s->enteringFacing};
        for (int k = 0; k < 2; ++k) {
            CDancer* d = slots[k] >= 0 && slots[k] < kPlayers ? dancers[slots[k]] : nullptr;
            if (d == nullptr) {
                continue;
            }
            const D3DXVECTOR3 to{targets[k][0], targets[k][1], targets[k][2]};
            // When the second is over, the figure is put exactly on its spot, since the easing
            // below comes closer without reaching it.
            if (done) {
                d->stagePosition = to;
                d->ResetOffset();
                d->SetFacingDegrees(facings[k]);
            } else {
                // Each frame covers a tenth of the distance left: 100 becomes 90, then 81, so the
                // pace depends on the frame rate.
                d->stagePosition = to * 0.1f + d->stagePosition * 0.9f;
                d->SetFacingDegrees(facings[k] * 0.1f + d->GetFacing() * 0.9f);
            }
        }
        if (done) {
            s->leaving = s->entering = -1;
        }
    }
}

void CStateGameplay::RefreshTeamScoreboard() {
    bool present[kPlayers] = {};
    for (int i = 0; i < kPlayers; ++i) {
        present[i] = dancers[i] != nullptr;
    }
    uint8_t ranks[kPlayers];
    // Ranks are kept by dancer slot, while names and ownership come from the room by place;
    // seatToDancer joins the two in the loop below.
    play::TeamBoardRanks(teamScores, present, ranks);
    const CRoomMgr* room = g_pRoomMgr;
    uint32_t count = 0;
    for (int p = 0; p < kPlayers && room != nullptr; ++p) {
        const uint8_t d = seatToDancer[p];
        if (room->places[p] == nullptr || d >= kPlayers || ranks[d] >= kPlayers) {
            continue;
        }
        ++count;
        const uint32_t colour = p == room->ownPlace ? 0xFFFEFF96u : 0xFFFFAE11u;
        if (auto* nick = m_ui->nick[ranks[d]]) {
            nick->SetText(room->places[p]->name);
            nick->m_textColour = colour;
        }
        char text[16];
        std::snprintf(text, sizeof text, "%u", teamScores[d]);
        if (auto* label = m_ui->score[ranks[d]]) {
            label->SetText(text);
            label->m_textColour = colour;
        }
    }
    // Clears the rows below the ranked players, for example after one has left. This counts on the
    // ranks filling the rows from 0 without a gap.
    for (uint32_t r = count; r < kPlayers; ++r) {
        SetLabel(m_ui->nick[r], "");
        SetLabel(m_ui->score[r], "");
        TeamBar(m_ui->hpBar[r], 0);
        ShowControl(m_ui->hpBar[r], false);
    }
}

void CStateGameplay::UpdateTeamDancers() {
    // The first call just arms the step, so the effects begin to update one frame later.
    if (teamDancersPrimed == 0) {
        teamDancersPrimed = 1;
        return;
    }
    for (CDancer* d : dancers) {
        if (d == nullptr) {
            continue;
        }
        d->UpdateEffects();
        const bool fighter = d == fighterA || d == fighterB;
        if (fighter && resultsShown == 0) {
            d->UpdateHandTrails();
        } else if (fighter && d->IsRingRunning()) {
            d->StopRingEffect();
        }
    }
    // The replay view's dancers walk and dance too: their rings and smoke go with them.
    if (replay != nullptr && replay->GetState() == CReplay::CLOCK) {
        for (CDancer* d : placeDancers) {
            if (d != nullptr) {
                d->UpdateEffects();
            }
        }
    }
}

void CStateGameplay::RenderTeam() {
    if (playPhase == 0) {
        return;
    }
    IDirect3DDevice9* device = g_pRenderSysD3D != nullptr ? g_pRenderSysD3D->GetDevice() : nullptr;
    if (resultsShown == 0) {
        for (CDancer* f : {fighterA, fighterB}) {
            for (int side = 0; side < 2 && f != nullptr; ++side) {
                if (CRibbonTrail* trail = f->GetTrail(side)) {
                    trail->Render(device);
                }
            }
        }
    }
    if (round >= 0 && round < roundCount) {
        const bool out = spectator == 0 && ownDancer != nullptr && ownDancer->finishState != 0;
        CNoteController* engine = roundNotes[static_cast<size_t>(round)];
        // On the 3-D board (screen 2) the lanes' judge and combo texts go over it.
        const bool onBoard = engine->GetNote() != nullptr && engine->GetNote()->m_notesHidden != 0;
        if (!onBoard) {
            engine->Render(!out);
        }
        if (ownIsFighter != 0 && g_pZorUIMgr != nullptr) {
            if (g_pRenderSysD3D != nullptr) {
                // Clearing the depth buffer lets screen 2 be drawn over the stage; otherwise
                // nearer parts of the scene already drawn could hide it.
                g_pRenderSysD3D->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            }
            g_pZorUIMgr->RenderScreen2();
        }
        if (onBoard) {
            engine->Render(!out);
        }
    }
}

void CStateGameplay::FreeTeamData() {
    // The board hooks into its round's engine: it goes first.
    DropNotes3D();
    for (CNoteController*& engine : roundNotes) {
        // The borrowed pointer is dropped before its engine is deleted, so nothing can reach the
        // freed engine through it.
        if (engine == noteController) {
            noteController = nullptr;
        }
        engine->Destroy();
        delete engine;
        engine = nullptr;
    }
    roundNotes.clear();
    roundDances.clear();
    roundSongs.clear();
    // Just the pointers are cleared: the fighters are entries of dancers and aren't deleted here.
    fighterA = fighterB = nullptr;
}

// ---- messages

bool CStateGameplay::OnModeMessage(CMsg& msg) {
    if (gameMode == 2) {
        switch (msg.GetID()) {
        case 3007:
            OnCouplePlayerLeft(msg);
            RefreshScoreboard();
            return true;
        case 4018:
            OnCoupleResultAck(msg);
            return true;
        case 4028:
            OnCoupleStartAck(msg);
            return true;
        default:
            return false; // the normal handlers
        }
    }
    if (gameMode != 1) {
        return false;
    }
    switch (msg.GetID()) {
    case 3007:
        OnTeamPlayerLeftAck(msg);
        // Drawn again after the player is removed, so the others move up in the ranking.
        RefreshTeamScoreboard();
        break;
    case 4015:
        OnTeamScoreAck(msg);
        break;
    case 4018:
        OnTeamResultAck(msg);
        break;
    case 4020:
        OnTeamPlayerOutAck(msg);
        break;
    case 4022:
        OnTeamRoundAck(msg);
        break;
    case 4026:
        OnTurnPlateResult(msg);
        break;
    case 4028:
        OnTeamStartAck(msg);
        break;
    case 4032:
        OnTeamCheerAck(msg);
        break;
    case 4034:
        OnTeamWalkAck(msg);
        break;
    default:
        // Chat reaches the team players' panel as every room's.
        if (!OnEveryModeMessage(msg)) {
            OnPlayChatMessage(msg);
        }
        break;
    }
    // In the team mode a message counts as handled even if none of the handlers knew it, so the
    // normal handlers don't run on it.
    return true;
}

void CStateGameplay::OnTeamScoreAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    const uint32_t step = r.Get<uint32_t>();
    float length = 0;
    if (r.Ok()) {
        play::ReadF32(msg, &length);
    }
    const uint32_t score = r.Get<uint32_t>();
    const int32_t life = r.Get<int32_t>();
    for (int i = 0; i < 4; ++i) {
        // The four grade counts are not used, but reading them moves through the message, and a
        // message cut short here fails the test below.
        r.Get<uint32_t>();
    }
    if (!r.Ok() || !r.Place(place, kPlayers)) {
        r.Drop("CStateGameplay::OnTeamScoreAck");
        return;
    }
    // A report that arrives after the round has ended would otherwise still change the scores, so
    // it is dropped.
    if (roundEnded != 0 || round < 0 || round >= roundCount) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr && place == room->ownPlace) {
        if (auto* num = m_ui->myScore) {
            num->SetNumber(score);
        }
    }
    CPasFile* dance = roundDances[static_cast<size_t>(round)].get();
    const uint32_t g = dance->GetGroupCount();
    const uint8_t slot = GetDisplayIndex(place);
    CDancer* d = slot < kPlayers ? dancers[slot] : nullptr;
    if (g >= 2 && step < g - 2) {
        CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
        const uint32_t position = note != nullptr ? play::PlayTicks(note->GetPosition()) : 0;
        replay->AddStepReport({place, static_cast<int32_t>(step + 2), position, length,
                               static_cast<int32_t>(score), life, round},
                              dance->GetGroupLength(1), d != nullptr ? d->hp : 0);
    }
    if (d != nullptr) {
        teamScores[slot] = score;
        d->score = static_cast<int32_t>(score);
    }
    RefreshTeamScoreboard();
    // The own life is worked out locally from the grades, so the echo, which is older, must not
    // overwrite it.
    if (d != nullptr && slot != ownDisplayIndex) {
        d->hp = life;
    }
    if (d != nullptr && step < g && slot != ownDisplayIndex && (d == fighterA || d == fighterB)) {
        if (step + 2 == stepIndex) {
            d->SetRoutine(dance->GetGroup(step), length);
            // The step this report is about has already begun, so the routine is moved forward by
            // the time passed: 300 ms into the step seeks to 0.3 seconds.
            d->SeekRoutine(static_cast<float>(FrameTime() - songStartClock) * 0.001f);
            d->queuedSteps = 2;
        } else if (step + 1 >= stepIndex) {
            // The usual case, with the report ahead of its step: at stepIndex 5, a report for step
            // 4 is queued for step 6 and OnTeamDanceStep takes it out when that step comes.
            stepQueues[slot].emplace_back(step + 2, length);
            d->queuedSteps = 1;
        } else {
            d->SetRoutine(dance->GetGroup(step), length);
            d->NextStep();
            d->queuedSteps = 0;
        }
    }
    // The team totals of both sides.
    for (int side = 0; side < 2; ++side) {
        CDancer* f = side == 0 ? fighterA : fighterB;
        if (f == nullptr) {
            if (side == 1) {
                TeamText(PlayControl<Ctl2D::CCtlLabel>("CurPlayer2Name"), "");
            }
            continue;
        }
        // The total covers the whole team, waiting members included: scores of 1200, 800 and 400
        // make 2400. Team mates are those with the fighter's ringLevel.
        uint32_t total = 0;
        for (int i = 0; i < kPlayers; ++i) {
            if (dancers[i] != nullptr && dancers[i]->ringLevel == f->ringLevel) {
                total += teamScores[i];
            }
        }
        // The side chooses between the left and right sets of controls, and ringLevel chooses the
        // one for that team within the set.
        Ctl2D::CCtlNumLabel* num =
            side == 0 ? PlayControl<Ctl2D::CCtlNumLabel>("PKscore1_team%d", f->ringLevel)
                      : PlayControl<Ctl2D::CCtlNumLabel>("PKscore2_team%d", f->ringLevel);
        if (num != nullptr) {
            num->SetVisible(true);
            num->SetAnimated(true);
            num->AnimateTo(static_cast<int32_t>(total));
        }
    }
}

void CStateGameplay::OnTeamStartAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t start = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnTeamStartAck");
        return;
    }
    // The start time is kept whatever the phase here.
    startTime = start;
    // Past this point the match is set up once, from phase 2; a repeated start message changes
    // nothing but the time.
    if (playPhase != 2) {
        return;
    }
    playPhase = 3;
    CMsg friends;
    friends.ID(2031);
    Send(friends, 1);
    ShowStartScreen(m_ui->normalGame, false);
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->LoadSceneCameras(3);
        g_pCameraMgr->StartMainList();
    }
    replay->AddEvent(static_cast<int32_t>(GetPlayTime()), -1, 18, 0, 0, 0, 0);
    const uint32_t t = GetPlayTime();
    for (int i = 0; i < kPlayers; ++i) {
        CDancer* d = dancers[i];
        if (d == nullptr) {
            continue;
        }
        d->StartRingEffect();
        // Team 1 takes the first clip of the category and the other team the second. The index is
        // recorded so the replay shows the same motion.
        const uint32_t index = d->ringLevel == 1 ? 0 : 1;
        if (g_pMotionLibrary != nullptr) {
            if (const CMotion* clip = g_pMotionLibrary->GetMotion(7, index, d->isMale != 0)) {
                d->PlayMotion(clip);
            }
        }
        AddDancerMotionEvent(t, static_cast<uint8_t>(i), 7, static_cast<uint8_t>(index));
    }
}

void CStateGameplay::OnTeamPlayerLeftAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    // Tested against all places of the room and not just the players', because a spectator can
    // leave too.
    if (!r.Ok() || !r.Place(place, CRoomMgr::kPlaceCount)) {
        r.Drop("CStateGameplay::OnTeamPlayerLeftAck");
        return;
    }
    if (resultsDialog != nullptr) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr && place == room->ownPlace) {
        ChangeTo(3);
    }
    if (room != nullptr) {
        // The record is the user manager's: the place only forgets it.
        room->places[place] = nullptr;
        RefreshLookers();
    }
    if (replay != nullptr) {
        replay->AddEvent(static_cast<int32_t>(GetPlayTime()), place, 1, 0, 0, 0, 0);
    }
    const uint8_t slot = GetDisplayIndex(place);
    // A spectator has no dancer slot, so the player count and the fighters stay as they are.
    if (slot >= kPlayers || playerCount == 0) {
        return;
    }
    --playerCount;
    CDancer* d = dancers[slot];
    if (d == nullptr) {
        return;
    }
    // The side is counted out along with its fighter, so the round can still end by both sides
    // being out. The pointer is cleared because the dancer is deleted below.
    if (d == fighterA) {
        fighterA = nullptr;
        ++teamOut[0];
    } else if (d == fighterB) {
        fighterB = nullptr;
        ++teamOut[1];
    }
    if (d == ownDancer) {
        ownDancer = nullptr;
    }
    ShowControl(m_ui->tags[slot], false);
    ShowControl(m_ui->arrows[slot], false);
    if (d->GetAvatar() != nullptr && d->GetAvatar()->GetParent() != nullptr) {
        // The avatar is a child of the scene, so it is taken out first; otherwise the scene would
        // keep a pointer to a deleted figure.
        d->GetAvatar()->GetParent()->RemoveChild(d->GetAvatar());
    }
    m_expressionSets[slot] = nullptr; // went with the avatar
    m_expressionFrames[slot].clear();
    delete d;
    // A swap under way holds slots and not pointers, and StepTeamSwaps skips an empty slot, so it
    // needs no repair here.
    dancers[slot] = nullptr;
}

void CStateGameplay::OnTeamPlayerOutAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    if (!r.Ok() || !r.Place(place, kPlayers)) {
        r.Drop("CStateGameplay::OnTeamPlayerOutAck");
        return;
    }
    const uint8_t slot = GetDisplayIndex(place);
    CDancer* d = slot < kPlayers ? dancers[slot] : nullptr;
    if (d == nullptr) {
        return;
    }
    // Only a current fighter counts towards teamOut; the message changes nothing for a waiting
    // member.
    if (d == fighterA) {
        d->finishState = 1;
        ++teamOut[0];
    } else if (d == fighterB) {
        d->finishState = 1;
        ++teamOut[1];
    }
    CheckTeamGameOver();
}

void CStateGameplay::OnTeamRoundAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t start = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplay::OnTeamRoundAck");
        return;
    }
    // After the last round there is no next engine to run.
    if (teamGameOver != 0 || roundCount <= 0) {
        r.Warn("CStateGameplay::OnTeamRoundAck", "round after the game is over ignored");
        return;
    }
    StartNextTeamRound();
    roundDoneSent = 0;
    startTime = start;
    // StartNextTeamRound may itself have found the match over and set phase 6, which must not be
    // turned back to 3.
    if (teamGameOver == 0) {
        // Phase 4 waits for this flag, so a value left from the last song would start the dance
        // before the new song's marker note.
        noteStarted = 0;
        songMarkerSeen = 0;
        playPhase = 3;
        firstStepPending = 1;
    }
}

// ---- leaving

void CStateGameplay::LeaveModes() {
    // The team's engines are freed here on leaving. FreeTeamData empties its lists and clears its
    // pointers, so a second call finds nothing more to delete.
    if (gameMode == 1) {
        FreeTeamData();
    }
    if (gameMode == 2) {
        LeaveCouple();
    }
    if (gameMode == 6) {
        // Later cameras are no pet view.
        CameraLowerView = 0;
    }
}
