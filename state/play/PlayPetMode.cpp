// The pet dance mode (game mode 6): the players' pets dance a pet routine after a five-second
// intro, and good bonus notes feed the local pet cookies. The rest is the normal frame step.
#include <algorithm>
#include <cstdio>
#include <string>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/play/GameplayControls.h"
#include "state/play/PetRules.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayScreen.h"
#include "state/play/StateGameplay.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/UIPicMgr.h"
#include "system/ZorException.h"

// Lays the pet dance over the normal play steps. InitPetDance clears the cookie and intro state
// and copies the room's routine number, which LoadPetDance and UpdatePet both look up, so it has
// to run before them. CreatePetDancers then builds two dancers for each shown pet and gives them
// their stage points. Each frame UpdatePet lets UpdateNormal do the work and compares the phase
// before and after it, to hook the cookie counter onto the notes and to bring up the cookie panel.
// StepPetIntro plays the logo steps from the elapsed time it is handed.
void CStateGameplay::InitPetDance() {
    cookyCount = 0;
    cookyLevel = 0;
    petIntroStep = -1;
    petLoops = 0;
    CameraLowerView = 1;
    if (g_pRoomMgr != nullptr) {
        petDanceByte = g_pRoomMgr->petGameByte;
    }
}

void CStateGameplay::LoadPetDance() {
    const char* file = play::PetRoutineFile(petDanceByte);
    if (file == nullptr) {
        return; // the frame step refuses the room
    }
    // This thread reads with its own archive selection.
    SetCurrentArc("Datas\\PetDance.bin");
    auto set = std::make_unique<CPasFile>();
    set->Load(file);
    set->BindPetMotions();
    ClearCurrentArc();
    // Handed over only after loading and motion binding have finished, so danceSet does not point
    // at a half-prepared routine.
    danceSet = std::move(set);
}

// Two indices run side by side: p is the room place and j counts the dancers made. The dancers,
// tags, arrows and expression sets go by j, placeDancers goes by p, and seatToDancer links the
// two. With pets at places 0, 2 and 5, the last one is dancer 2 and seatToDancer[5] is 2.
void CStateGameplay::CreatePetDancers() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    if (g_pUIPicMgr != nullptr) {
        m_emptyExpression = g_pUIPicMgr->GetPicture("Expressions\\empty.an");
    }
    // Counted ahead of the main loop, because the first pet's point already depends on the total.
    uint32_t dancerCount = 0;
    for (int p = 0; p < kPlayers; ++p) {
        dancerCount += room->places[p] != nullptr && room->places[p]->shownPet != nullptr ? 1 : 0;
    }
    const int32_t pairing = room->teamLayout;
    // Three pets give layout 3, or 3 + 6 = 9 when optionWord is 1.
    const uint32_t layout = dancerCount + 6 * (room->optionWord == 1 ? 1 : 0);
    // Indexed by team 1 to 3, entry 0 staying unused. Slots are dealt in the order teams first
    // turn up: pets of teams 3, 1, 3 give team 3 slot 0 and team 1 slot 1, and the third pet
    // becomes member 1 of slot 0.
    uint8_t teamSlot[4] = {kNone, kNone, kNone, kNone};
    uint32_t teamPlaced[4] = {};
    uint32_t usedSlots = 0;
    uint32_t nextEntry = 1;
    uint8_t j = 0;
    for (int p = 0; p < kPlayers; ++p) {
        CPlayerInfo* player = room->places[p];
        // A player without a shown pet has no dancer and no slot.
        if (player == nullptr || player->shownPet == nullptr) {
            continue;
        }
        SetCurrentArc("Datas\\petavatar.bin");
        // One avatar serves the live dancer and the other the dancer in placeDancers, which the
        // replay view moves, so neither shares the other's state. Only the live one starts the
        // idle clip here.
        CAvatar* live = CAvatar::CreatePet(player->shownPet, 0);
        CAvatar* kept = CAvatar::CreatePet(player->shownPet, 0);
        const auto kind = static_cast<uint32_t>(player->shownPet->petValue);
        if (live != nullptr && g_pMotionLibrary != nullptr) {
            if (const CMotion* clip = g_pMotionLibrary->GetPetMotion(3, kind, 0)) {
                live->PlayMotion(clip, 1, true, 0, 0);
            }
        }
        if (p == room->ownPlace && m_ui->arrows[j] != nullptr) {
            m_ui->arrows[j]->SetVisible(true);
        }
        auto* shown = new CDancer(live);
        auto* replayDancer = new CDancer(kept);
        dancers[j] = shown;
        placeDancers[p] = replayDancer;
        for (CDancer* d : {shown, replayDancer}) {
            play::PrepareDancer(*d, *player, m_locusTexture);
            d->stateValues[1] = 5;
            d->resting = 1;
        }
        shown->petKind = kind;
        shown->isListed = player->isListed;
        if (auto* tag = m_ui->tags[j]) {
            tag->SetText(shown->name);
            tag->m_textColour = kTeamColours[player->team & 3];
            tag->SetVisible(true);
        }
        if (live != nullptr) {
            m_expressionSets[j] =
                play::AddHeadBillboard(*live, D3DXVECTOR3(5, 30, -5), m_emptyExpression);
        }
        float x = 0, z = 0;
        bool placed = false;
        if (pairing == 0) {
            // The master's pet takes entry 0 and the others count up from 1 in place order: with
            // the master at place 2 and pets at 0, 2 and 3, the entries are 1, 0 and 2.
            const uint32_t entry = p == room->masterPlace ? 0 : nextEntry++;
            placed = play::PetLayoutPoint(layout, entry, &x, &z);
        } else if (player->team >= 1 && player->team <= 3) {
            const uint8_t t = player->team;
            // Once the pairing's slots are used up, a further team gets none, and its pets keep
            // the position their dancers already have.
            if (teamSlot[t] == kNone && usedSlots < play::PetTeamSlots(pairing)) {
                teamSlot[t] = static_cast<uint8_t>(usedSlots++);
            }
            if (teamSlot[t] != kNone) {
                // The team's first pet holds its spot from the start.
                if (teamPlaced[t] == 0) {
                    spotSeat[t - 1] = p;
                }
                placed = play::PetTeamPoint(pairing, teamSlot[t], teamPlaced[t]++, &x, &z);
                shown->groupByte = teamSlot[t];
            }
        }
        if (placed) {
            for (CDancer* d : {shown, replayDancer}) {
                d->stagePosition = D3DXVECTOR3{x, 0, z};
            }
        }
        seatToDancer[p] = j++;
    }
}

// Only the running count is carried from note to note; AddCookie works out the level, the bar and
// whether the bar just filled.
void CStateGameplay::OnPetCookyNote(int32_t*) {
    play::Cookies c;
    c.count = cookyCount;
    c = play::AddCookie(c);
    cookyCount = c.count;
    cookyLevel = c.level;
    auto* progress = PlayControl<Ctl2D::CCtlProgressBar>("PetCooky_Pro");
    if (progress != nullptr) {
        progress->SetPos(c.filled ? 100 : c.bar);
    }
    // Tens and units of the cookie level.
    if (auto* tens = PlayControl<Ctl2D::CCtlNumLabel>("PetCookyNum1")) {
        tens->SetValue(cookyLevel / 10);
    }
    if (auto* units = PlayControl<Ctl2D::CCtlNumLabel>("PetCookyNum2")) {
        units->SetValue(cookyLevel % 10);
    }
    if (c.filled) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(117, true, 0);
        }
        play::StartPlayEffect("Cooky_EF");
        if (progress != nullptr) {
            progress->SetPos(0);
        }
    }
}

void CStateGameplay::UpdatePet() {
    if (playPhase == 0) {
        // A pet-dance index past the routine table: the room is refused as a bad seating,
        // and the player goes back to it as when nobody plays.
        if (play::PetRoutineFile(petDanceByte) == nullptr) {
            DrawLoadingImage(0, 1, 1);
            // The refusal is sent only after WaitLoading reports zero; until then the loading
            // picture stays up.
            if (WaitLoading() != 0) {
                return;
            }
            SendNobodyPlays();
            return;
        }
    }
    if (playPhase == 7) {
        return;
    }
    // UpdateNormal may change playPhase, so the old value is kept to recognise a change made
    // within this very frame.
    const uint32_t phaseBefore = playPhase;
    UpdateNormal();
    // Acting on the change from 0 to 2, not on phase 2 itself, keeps the delegate from being
    // appended again every frame.
    if (phaseBefore == 0 && playPhase == 2) {
        if (CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr) {
            note->m_onMarkMode6.Append(MakeMemberDelegate(this, &CStateGameplay::OnPetCookyNote));
        }
    }
    if (phaseBefore == 3 && playPhase == 4 && showTime == 0 && g_pRoomMgr != nullptr &&
        g_pRoomMgr->ownPlace < 6) {
        ShowControl(g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("PetCooky") : nullptr, true);
    }
}

void CStateGameplay::StepPetIntro(uint32_t elapsed) {
    // One step a frame, each when its time has passed.
    static constexpr int32_t kAfter[8] = {-1, 1000, 1025, 1075, 1125, 1175, 1225, 3000};
    const int32_t next = petIntroStep + 1;
    // The cast matters: compared as unsigned, the -1 of step 0 would become the largest value and
    // the intro would never start. The test is strict, so step 1 needs 1001, not 1000. After a
    // long frame the steps catch up one per call: at 1100 with step 1 shown, this call shows step
    // 2 and the next one step 3.
    if (next > 7 || static_cast<int32_t>(elapsed) <= kAfter[next]) {
        return;
    }
    petIntroStep = next;
    char name[24];
    if (next == 0) {
        std::snprintf(name, sizeof name, "TransPetLogo");
    } else {
        std::snprintf(name, sizeof name, "TransPetLogo%d", next);
    }
    ShowControl(g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr, true);
    play::StartPlayEffect(name);
    if (next == 1 && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(116, true, 0);
    }
}
