// The playing state's first-frame set-up, its dancers on the stage and the replay view.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "2DControl/Control.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteFile.h"
#include "note/SongMgr.h"
#include "sound/SoundMgr.h"
#include "state/play/DanceSteps.h"
#include "state/play/GameplayControls.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayRules.h"
#include "state/play/Replay.h"
#include "state/play/ReplayView.h"
#include "state/play/StateGameplay.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/Random.h"
#include "system/RenderQueue.h"
#include "system/TextBillboard.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Fits the shared game generator to the callback that DrawVoiceSecond takes, a function plus a
// context pointer. The state lives behind GameRandom(), so the context is ignored and callers pass
// null.
uint32_t NextGameRandom(void*) {
    return static_cast<uint32_t>(GameRandom()());
}

// Picks the game-over picture list by note skin. Skins 7 and 8 share one list, and a skin without
// a case, 0 included, takes the default, so the caller always gets a usable name.
const char* GameOverAnimation(int32_t skin) {
    switch (skin) {
    case 3:
        return "gameover8\\gameover.an";
    case 4:
        return "gameover9\\gameover.an";
    case 5:
        return "gameover10\\gameover.an";
    case 7:
    case 8:
        return "gameover2\\gameover.an";
    default:
        return "gameover5\\gameover.an";
    }
}

// Copies the raw bytes of a value to a byte offset of the block. memcpy avoids an unaligned or
// mistyped write through a cast pointer. T decides how many bytes are written, so callers name it
// explicitly to keep each field's width fixed; at plus that size must stay inside the block.
template <class T> void PutBlock(ReplayGameBlock& b, std::size_t at, T v) {
    std::memcpy(&b[at], &v, sizeof v);
}

} // namespace

void CStateGameplay::SetHpTable(int difficulty) {
    play::HpTableOf(difficulty, hpTable);
}

// Builds the round in an order that later steps rely on: the locus texture before the dancers that
// are given it, the player count before the dancers and the replay block, measureMs before
// ReplayBlock stores it, and the dancers before the replay asks for their positions. Without a
// room the numeric settings fall back to defaults, no dancers come from CreateDancers, and the
// local player ends up as a spectator.
void CStateGameplay::LoadPlayResources() {
    CRoomMgr* room = g_pRoomMgr;
    const uint8_t difficulty = room != nullptr ? room->songLevel : 0;
    SetHpTable(difficulty);
    if (g_pTextureMgr != nullptr) {
        // Mode 6 leaves m_locusTexture unloaded. In the other modes it has to be loaded by now,
        // because CreateDancers hands its value to PrepareDancer.
        if (gameMode != 6) {
            SetCurrentArc("Datas\\3DEft.bin");
            g_pTextureMgr->LoadTexture(&m_locusTexture, "locus\\locus.png");
        }
        SetCurrentArc("Datas\\effect.bin");
        uint32_t last = 0;
        g_pTextureMgr->LoadTextureAnim(&last, GameOverAnimation(room ? room->noteSkin : 0),
                                       &m_gameOverPictures);
        gameOverFrames = static_cast<uint32_t>(m_gameOverPictures.size());
    }
    SetCurrentArc("Datas\\UI.bin");
    stageScene = new CStageScene(room != nullptr ? static_cast<int32_t>(room->sceneId) : 0);
    // Without teams there is a single contested spot, and the room master holds it at the start.
    // With a team layout CreateDancers fills spotSeat instead, from the first member of each team.
    if (room != nullptr && room->teamLayout == 0) {
        spotSeat[0] = room->masterPlace;
    }
    playerCount = room != nullptr ? static_cast<uint32_t>(room->GetPlayerCount()) : 0;
    playersAtStart = playerCount;
    rankingOrder.clear();
    for (int32_t r = static_cast<int32_t>(playerCount) - 2; r >= 0; --r) {
        rankingOrder.push_back(r);
    }
    // Each of the three builders fills dancers for its own mode. The code below works on whatever
    // they leave there and skips empty entries, so a seat without a dancer is allowed.
    if (gameMode == 6) {
        CreatePetDancers();
    } else if (gameMode == 2) {
        CreateCoupleDancers();
    } else {
        CreateDancers();
    }
    for (CDancer* d : dancers) {
        if (d != nullptr) {
            d->LoadRoutines();
        }
    }

    // The song and the chart.
    SongRecord record{};
    const int32_t song = room != nullptr ? static_cast<int32_t>(room->songId) : 0;
    const char* folder = "Music\\";
    if (g_pSongMgr != nullptr) {
        // The sub mode chooses both the song table and the folder. The two must change together,
        // because the chart path is the folder followed by the file name from the copied record.
        if (playSubMode == 3) {
            g_pSongMgr->CopyMoveUpSong(song, &record);
            folder = "Music\\MoveUp\\";
        } else if (playSubMode == 4) {
            g_pSongMgr->CopyDrumSong(song, &record);
            folder = "Music\\Drum\\";
        } else {
            g_pSongMgr->CopySong(song, &record, room != nullptr ? room->deviceList : 1);
        }
    }
    const std::string fileName(record.GetFileName());
    const std::string music = play::SongOggPath(fileName);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySong(music.c_str());
    }
    noteController = new CNoteController;
    noteController->Create();
    CNewNote* note = noteController->GetNote();
    // In sub modes 3 and 4 the chart engine and the song's level and length are read at index 0,
    // whatever difficulty the room has set.
    const uint32_t engineDifficulty = playSubMode == 3 || playSubMode == 4 ? 0 : difficulty;
    if (note != nullptr) {
        note->SetSpeed(room != nullptr ? room->roomKind : 0);
        note->SetDifficulty(engineDifficulty);
        NoteHeader* header = room != nullptr ? room->noteHeaders[0] : nullptr;
        if (header != nullptr) {
            note->LoadNote((std::string(folder) + fileName).c_str(), header);
        }
    }
    const std::string chartPath = std::string(folder) + fileName;
    if (playSubMode == 4 && g_pClientConfig != nullptr) {
        g_pClientConfig->SuppressStickyKeys(true);
    }
    songLevelValue = record.GetLevel(static_cast<int>(engineDifficulty));
    songSeconds = record.GetSongLength(static_cast<int>(engineDifficulty));

    // Gauge thresholds by the song's level value (record offset 496, not the level number
    // the room filters by) and the local pet; the value compares signed.
    const CPlayerInfo* me = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    const CPetEntry* pet = me != nullptr ? me->shownPet : nullptr;
    // A missing user manager, local player or shown pet gives a factor of 1, so the pet then
    // leaves the gauge thresholds unscaled.
    const float factor = pet != nullptr ? play::PetGaugeFactor(pet->petValue, pet->petLevel) : 1.0f;
    const play::GaugeThresholds g = play::GaugeThresholdsOf(
        static_cast<int32_t>(record.GetNoteCount(difficulty)), factor, playSubMode);
    gaugeLevelValues[0] = g.level1;
    gaugeLevelValues[1] = g.level2;
    gaugeLevelValues[2] = g.max;

    // A missing note engine or dance set turns into zeros here, so MeasureMs and DrawVoiceSecond
    // are still called and must cope with a level length of 0.
    const uint32_t levelLength = note != nullptr ? note->GetLevelLength() : 0;
    measureMs = play::MeasureMs(levelLength, danceSet != nullptr ? danceSet->GetHeaderValue() : 0,
                                note != nullptr ? note->GetLastMeasure() : 0);
    firstFrameClock = FrameTime();
    voiceSecondA = play::DrawVoiceSecond(levelLength, 20, NextGameRandom, nullptr);
    voiceSecondB = play::DrawVoiceSecond(levelLength, 40, NextGameRandom, nullptr);

    // The replay recorder and its game block.
    replay = new CReplay;
    replay->Reset();
    replay->StartRecording();
    // The header goes in after Reset and StartRecording, and after measureMs is known, since
    // ReplayBlock reads that member instead of taking it as an argument.
    replay->SetHeader(ReplayBlock(static_cast<uint32_t>(GameRandom()()), song, levelLength,
                                  record.GetLastMeasure(difficulty), difficulty));
    replayStep = 0;
    replay->SetRoundSong(0, song);
    for (int p = 0; p < kPlayers; ++p) {
        m_walks[p] = Walk{};
        if (room != nullptr && room->places[p] != nullptr) {
            replay->AddPlayer(*room->places[p], p);
            // Places and display indexes are different numberings: the room and the replay count
            // places, while dancers is indexed by display index. The range check also catches
            // kNone, and a place without a dancer is recorded at the origin.
            const uint8_t d = seatToDancer[p];
            const D3DXVECTOR3 at = d < kPlayers && dancers[d] != nullptr ? dancers[d]->stagePosition
                                                                         : D3DXVECTOR3{0, 0, 0};
            replay->SetPlaceInfo(p, at.x, at.y, at.z);
        }
    }
    if (gameMode == 2) {
        // The couples' places and heart styles, for the view after the song and the file.
        for (int c = 0; c < 3; ++c) {
            for (int seat = 0; seat < 2; ++seat) {
                // couples holds display indexes but the replay wants places, so seatToDancer is
                // searched backwards. The result goes to slot 2 * c + seat: the second partner of
                // the third couple lands in slot 2 * 2 + 1 = 5. A seat without a dancer stays
                // kNone.
                uint8_t place = kNone;
                for (int p = 0; p < kPlayers; ++p) {
                    if (couples[c][seat] < kPlayers && seatToDancer[p] == couples[c][seat]) {
                        place = static_cast<uint8_t>(p);
                    }
                }
                replay->SetCouplePlace(2 * c + seat, place);
            }
            replay->SetCoupleValue(
                c, hearts[c].big != nullptr ? static_cast<uint8_t>(hearts[c].chaseStyle) : kNone);
        }
    }
    if (g_pRenderQueue != nullptr && stageScene->root != nullptr) {
        g_pRenderQueue->GetRoot()->AddChild(stageScene->root);
    }
    play::CompactSpots(spotSeat, spotList);
    // LinkFigures and the ring effect wait until every dancer exists and has its routines.
    // StartReplayView repeats both calls for the second set of dancers when the view takes over.
    for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
        if (dancers[i] == nullptr) {
            continue;
        }
        play::LinkFigures(*dancers[i]);
        dancers[i]->StartRingEffect();
    }
    // A place of 6 or more means the local user watches. The raw place is then kept as
    // ownDisplayIndex without going through seatToDancer, ownDancer is not set here, and the two
    // play panels are hidden.
    const uint8_t own = room != nullptr ? room->ownPlace : kNone;
    if (own >= 6) {
        ownDisplayIndex = own;
        spectator = 1;
        ShowControl(m_ui->normalGame, false);
        ShowControl(m_ui->pkGame, false);
    } else {
        ownDisplayIndex = seatToDancer[own];
        ownDancer = ownDisplayIndex < kPlayers ? dancers[ownDisplayIndex] : nullptr;
        // The thresholds are copied to the local dancer alone. The other dancers get none here, so
        // code reading these gauge fields should not expect them on every dancer.
        if (ownDancer != nullptr) {
            ownDancer->gaugeLevel1 = g.level1;
            ownDancer->gaugeLevel2 = g.level2;
            ownDancer->gaugeMax = g.max;
        }
    }
    if (room != nullptr && room->noteHeaders[0] != nullptr) {
        CreateNotes3D(chartPath.c_str(), *room->noteHeaders[0]);
    }
}

// Lays out the replay's game block by fixed byte offsets. The block starts zeroed, so gaps and
// skipped room fields read as 0. It takes playerCount and measureMs from the state, so both must
// be set before the call. Moving an offset breaks every reader of the block: PlayReplayStep, for
// one, reads the mode back from byte 42.
ReplayGameBlock CStateGameplay::ReplayBlock(uint32_t random, int32_t song, uint32_t levelLength,
                                            uint32_t lastMeasure, uint8_t difficulty) const {
    const CRoomMgr* room = g_pRoomMgr;
    ReplayGameBlock block{};
    PutBlock<uint32_t>(block, 0, 176);
    PutBlock<uint32_t>(block, 12, random);
    PutBlock<uint32_t>(block, 16, room != nullptr ? room->sceneId : 0);
    PutBlock<uint32_t>(block, 20, playerCount);
    PutBlock<uint32_t>(block, 24, static_cast<uint32_t>(song));
    block[28] = room != nullptr ? room->ownPlace : 0;
    PutBlock<uint32_t>(block, 32, levelLength);
    PutBlock<uint32_t>(block, 36, lastMeasure);
    block[40] = difficulty;
    block[41] = room != nullptr ? room->deviceList : 0;
    // A pet room records 6 even with ShowTime: its player blocks carry the pet-dance byte.
    block[42] = room != nullptr ? (room->showTime != 0 && room->mode != 6 ? 4 : room->mode) : 0;
    block[43] = room != nullptr ? static_cast<uint8_t>(room->teamLayout) : 0;
    if (room != nullptr) {
        // The length is bounded by the array, so a room name that fills it without a terminator is
        // still read correctly. The name starts at 44 and the next field is at 108, which leaves
        // it 64 bytes.
        std::memcpy(&block[44], room->roomName, strnlen(room->roomName, sizeof room->roomName));
        block[108] = room->roomKind;
    }
    char date[16] = {};
    char clock[16] = {};
    const std::time_t now = std::time(nullptr);
    // The time is formatted and then parsed back so that the stored numbers match the text: the
    // month counts from 1 and the year has two digits, unlike the raw tm fields. The six values
    // sit 4 bytes apart from offset 112, so a clock text of 09:05:30 stores 9, 5 and 30 at 124,
    // 128 and 132.
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    std::sscanf(date, "%d/%d/%d", &month, &day, &year);
    std::sscanf(clock, "%d:%d:%d", &hour, &minute, &second);
    const int dateParts[6] = {year, month, day, hour, minute, second};
    for (int i = 0; i < 6; ++i) {
        PutBlock<int32_t>(block, 112 + 4 * static_cast<std::size_t>(i), dateParts[i]);
    }
    PutBlock<uint32_t>(block, 140, measureMs);
    return block;
}

// Makes two dancers for each occupied place. One goes to dancers under a dense display index and
// plays the live round; the other goes to placeDancers under the place number and is kept for the
// replay view. seatToDancer links the numberings: with places 0, 2 and 5 taken, the display
// indexes are 0, 1 and 2. Without a room nothing is created.
void CStateGameplay::CreateDancers() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    if (g_pUIPicMgr != nullptr) {
        m_emptyExpression = g_pUIPicMgr->GetPicture("Expressions\\empty.an");
    }
    uint32_t teamMembers[4] = {};
    uint8_t slotOwner[3] = {kNone, kNone, kNone};
    uint32_t nextPoint = 1;
    uint8_t display = 0;
    const uint32_t players = static_cast<uint32_t>(room->GetPlayerCount());
    // ShowTime overrides the room's option and always uses placement table 1.
    const uint32_t table = room->showTime != 0 ? 1 : room->optionWord;
    for (int p = 0; p < kPlayers; ++p) {
        CPlayerInfo* player = room->places[p];
        if (player == nullptr) {
            continue;
        }
        SetCurrentArc("Datas\\Avatar.bin");
        CAvatar* first = CAvatar::CreateFromPlayer(player);
        // Each dancer gets an avatar of its own. StartReplayView deletes the live dancers along
        // with their avatars while the kept ones carry on, so the two must not share one.
        CAvatar* second = CAvatar::CreateFromPlayer(player);
        // The third goes to the item panel's view of the place, hidden until an item.
        if (Ctl2D::CCtlAvtShow* portrait = ItemPortrait(static_cast<uint8_t>(p))) {
            if (CAvatar* third = CAvatar::CreateFromPlayer(player)) {
                const bool male = player->sex == 1;
                third->SetFacePaint(player->skinTone, 0, male ? 1 : 0);
                portrait->SetModel(third, male);
                portrait->SetOffset(0, -40, 0);
                portrait->m_freeScale = 1.5f;
            }
            portrait->SetVisible(false);
        }
        // The random idle motion is started on the live avatar only. The kept one stays without it
        // until the replay view uses it.
        if (first != nullptr && g_pMotionLibrary != nullptr) {
            if (const CMotion* clip = g_pMotionLibrary->GetRandomMotion(0, player->sex == 1)) {
                first->PlayMotion(clip, 1, true, 0, 0);
            }
        }
        CAvatar* firstPet = nullptr;
        CAvatar* secondPet = nullptr;
        play::CreatePetPair(*player, &firstPet, &secondPet);
        auto* shown = new CDancer(player->sex == 1 ? 1 : 0, first, firstPet);
        auto* kept = new CDancer(player->sex == 1 ? 1 : 0, second, secondPet);
        dancers[display] = shown;
        placeDancers[p] = kept;
        // Both copies get the same preparation so that the replay dancer matches the live one.
        // What is set outside this loop, such as petKind, isListed and groupByte, reaches the live
        // dancer alone.
        for (CDancer* d : {shown, kept}) {
            play::PrepareDancer(*d, *player, m_locusTexture);
            d->stateValues[1] = 5;
            d->resting = 1;
        }
        if (player->shownPet != nullptr) {
            shown->petKind = static_cast<uint32_t>(player->shownPet->petValue);
        }
        shown->isListed = player->isListed;
        // The expression billboard over the head, empty at first.
        if (CAvatar* head = shown->GetAvatar()) {
            m_expressionSets[display] =
                play::AddHeadBillboard(*head, D3DXVECTOR3(15, 60, -20), m_emptyExpression);
        }
        if (auto* tag = m_ui->tags[display]) {
            tag->SetText(shown->name);
            tag->m_textColour = kTeamColours[player->team & 3];
        }
        if (p == room->ownPlace && m_ui->arrows[display] != nullptr) {
            m_ui->arrows[display]->SetVisible(true);
        }
        // Placement: both dancers on one point, the home point beside it.
        float x = 0, z = 0;
        bool placed = false;
        if (room->teamLayout == 0) {
            // The master takes point 0 wherever he sits, and the others take 1, 2 and so on in
            // place order. With the master at place 2 and players at 0, 2 and 5, the points are 1,
            // 0 and 2.
            const uint32_t point = p == room->masterPlace ? 0 : nextPoint++;
            placed = play::PlacementPoint(table, players, point, &x, &z);
        } else {
            const uint8_t team = player->team;
            if (team >= 1 && team <= 3) {
                // k is the player's rank inside its team in place order. It chooses the position
                // within the slot, and 0 marks the member who first holds the team's spot.
                const uint32_t k = teamMembers[team]++;
                for (uint32_t slot = 0; slot < play::TeamSlotCount(room->teamLayout); ++slot) {
                    // A team claims the first slot that is free or already its own, so slots
                    // follow the order in which teams appear, not their numbers. If place 0 is in
                    // team 3 and place 1 in team 1, team 3 gets slot 0 and team 1 slot 1. The
                    // break comes even when the slot has no point for k; the player then counts as
                    // not placed.
                    if (slotOwner[slot] == kNone || slotOwner[slot] == team) {
                        if (play::TeamSlotPoint(room->teamLayout, slot, k, &x, &z)) {
                            slotOwner[slot] = team;
                            shown->groupByte = static_cast<uint8_t>(slot);
                            placed = true;
                        }
                        break;
                    }
                }
                if (k == 0) {
                    // spotSeat is indexed by team number less one, not by slot. UpdateTeamSpots
                    // depends on this when it compares ringLevel with spot + 1.
                    spotSeat[team - 1] = p;
                }
            }
        }
        if (placed) {
            for (CDancer* d : {shown, kept}) {
                d->stagePosition = D3DXVECTOR3{x, 0, z};
            }
        }
        // The display index advances for occupied places only, which keeps dancers free of gaps
        // and lets loops stop at playerCount.
        seatToDancer[p] = display++;
    }
}

// Turns a place into a display index, giving kNone for a place out of range. Callers still have to
// test the result against kPlayers before using it as an index.
uint8_t CStateGameplay::GetDisplayIndex(uint8_t place) const {
    return place >= kPlayers ? kNone : seatToDancer[place];
}

uint32_t CStateGameplay::GetPlayTime(uint32_t* out) const {
    const uint32_t t = FrameTime() - initClock;
    if (out != nullptr) {
        *out = t;
    }
    return t;
}

// Loads the animation's pictures for one dancer but draws nothing itself; StepExpressions puts
// them on the billboard. The start time is one value for all dancers, so a new animation also
// restarts the three seconds of those still running. The old list is cleared first because
// GetPicture is handed the same vector to fill.
void CStateGameplay::ShowMilestoneAnimation(uint8_t displayIndex, uint16_t code) {
    // A code past the nine animations shows nothing.
    const char* name = play::MilestoneAnimation(code);
    if (name == nullptr || displayIndex >= kPlayers || g_pUIPicMgr == nullptr) {
        return;
    }
    m_expressionStart = FrameTime();
    m_expressionFrames[displayIndex].clear();
    g_pUIPicMgr->GetPicture(name, &m_expressionFrames[displayIndex]);
    m_expressionFrame[displayIndex] = 0;
}

uint32_t CStateGameplay::ExpressionPicture(int index) const {
    return index >= 0 && index < kPlayers && m_expressionSets[index] != nullptr
               ? m_expressionSets[index]->texture
               : 0;
}

// Puts a picture on the billboard over a dancer's head and sets each of its billboards to 16 by
// 16. The index is not checked, so callers must keep it within kPlayers; a dancer without a
// billboard is skipped.
void CStateGameplay::ShowExpressionPicture(int index, uint32_t picture) {
    CBillboardSet* set = m_expressionSets[index];
    if (set == nullptr) {
        return;
    }
    set->texture = picture;
    for (Billboard* b : set->Billboards()) {
        b->width = 16;
        b->height = 16;
    }
}

// Moves every running head animation on by one picture about every 200 ms, and stops doing so once
// the results dialog exists. An empty picture list means that the dancer has no animation.
void CStateGameplay::StepExpressions() {
    ILocalTime* clock = FrameClock();
    if (resultsDialog != nullptr || clock == nullptr || !clock->IsTimeUp(&m_lastTagTick, 200, 1)) {
        return;
    }
    for (int i = 0; i < kPlayers; ++i) {
        std::vector<uint32_t>& frames = m_expressionFrames[i];
        if (dancers[i] == nullptr || frames.empty()) {
            continue;
        }
        m_expressionFrame[i] = (m_expressionFrame[i] + 1) % frames.size();
        ShowExpressionPicture(i, frames[m_expressionFrame[i]]);
        // An animation ends at the first last picture reached after three seconds, so a loop is
        // not cut in the middle. With ten pictures the last one comes at steps 9 and 19, and the
        // clip ends at step 19 although three seconds passed earlier. On that step the empty
        // picture replaces the last one at once.
        if (FrameTime() - m_expressionStart >= 3000 && m_expressionFrame[i] + 1 == frames.size()) {
            ShowExpressionPicture(i, m_emptyExpression);
            frames.clear();
            m_expressionFrame[i] = 0;
        }
    }
}

void CStateGameplay::AddDancerMotionEvent(uint32_t playTime, uint8_t displayIndex, uint8_t category,
                                          uint8_t index) {
    if (replay == nullptr) {
        return;
    }
    // The replay files events by place, so the display index is searched back to its place. An
    // index that belongs to no place records nothing.
    for (int p = 0; p < kPlayers; ++p) {
        if (seatToDancer[p] == displayIndex) {
            replay->AddPlaceEvent(static_cast<int32_t>(playTime), p, 13, category, index);
            return;
        }
    }
}

// Advances the exchange of two dancers on a spot and returns true while it is still running. On
// the call that finishes it the result is already false, so the caller can choose a new leader in
// the same frame.
bool CStateGameplay::StepSpotMove(int spot) {
    ILocalTime* clock = FrameClock();
    if (moveActive[spot] == 0 || clock == nullptr) {
        return false;
    }
    // IsTimeUp is given a copy, so moveStartTime cannot change under the check. Both dancers of a
    // spot, and all spots, measure from that one member.
    uint32_t stamp = moveStartTime;
    const bool over = clock->IsTimeUp(&stamp, 1000, 0);
    for (int k = 0; k < 2; ++k) {
        const int32_t place = moveSeats[spot][k];
        const uint8_t d = place >= 0 ? GetDisplayIndex(static_cast<uint8_t>(place)) : kNone;
        if (d >= kPlayers || dancers[d] == nullptr) {
            continue;
        }
        const float* target = movePos[spot][k];
        D3DXVECTOR3& at = dancers[d]->stagePosition;
        if (over) {
            at = D3DXVECTOR3{target[0], target[1], target[2]};
        } else {
            // Each call covers a tenth of the remaining distance, so the speed follows the frame
            // rate and the target is only approached. From 10 units away, 9 are left after one
            // call and about 3.5 after ten. The exact target is set once the second is over.
            at.x = at.x * 0.9f + target[0] * 0.1f;
            at.y = at.y * 0.9f + target[1] * 0.1f;
            at.z = at.z * 0.9f + target[2] * 0.1f;
        }
    }
    if (over) {
        moveActive[spot] = 0;
        return false;
    }
    return true;
}

// Starts swapping the spot's holder with a new leader, who must be a valid place. The old holder
// has to be read from spotSeat before the last line overwrites it, and the leader's position is
// captured before StepSpotMove begins to move him. Both targets are also recorded as events of
// kind 2, which the replay view turns into walks.
void CStateGameplay::StartSpotMove(int spot, int32_t leader, float x, float z) {
    const uint8_t d = GetDisplayIndex(static_cast<uint8_t>(leader));
    moveSeats[spot][0] = leader;
    moveSeats[spot][1] = spotSeat[spot];
    movePos[spot][0][0] = x;
    movePos[spot][0][1] = 0;
    movePos[spot][0][2] = z;
    // The old holder takes the leader's place.
    const D3DXVECTOR3 from =
        d < kPlayers && dancers[d] != nullptr ? dancers[d]->stagePosition : D3DXVECTOR3{0, 0, 0};
    movePos[spot][1][0] = from.x;
    movePos[spot][1][1] = from.y;
    movePos[spot][1][2] = from.z;
    moveActive[spot] = 1;
    const int32_t t = static_cast<int32_t>(FrameTime() - initClock);
    if (replay != nullptr) {
        for (int k = 0; k < 2; ++k) {
            replay->AddEvent(t, moveSeats[spot][k], 2, movePos[spot][k][0], movePos[spot][k][1],
                             movePos[spot][k][2], 0);
        }
    }
    moveStartTime = FrameTime();
    spotSeat[spot] = leader;
}

// The common end of both spot updates. Dancing comes after the spot movement, so each dancer is
// updated at this frame's position, and spotList is rebuilt after any change of holder.
void CStateGameplay::StepDancersAndSpots() {
    for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
        if (dancers[i] != nullptr) {
            dancers[i]->Dance(static_cast<int>(gameMode));
            dancers[i]->Update();
        }
    }
    play::CompactSpots(spotSeat, spotList);
}

// Keeps the best living dancer on the front spot. No new leader is sought while a swap is running,
// so swaps do not overlap. During ShowTime the local dancer takes the spot whatever the scores
// are.
void CStateGameplay::UpdateLeaderSpot() {
    if (!StepSpotMove(0)) {
        int32_t leader = spotSeat[0];
        if (showTimeActive != 0) {
            for (int p = 0; p < kPlayers; ++p) {
                const uint8_t d = seatToDancer[p];
                if (d < kPlayers && ownDancer != nullptr && dancers[d] == ownDancer) {
                    leader = p;
                    break;
                }
            }
        } else {
            const auto alive = [this](int32_t place) -> CDancer* {
                const uint8_t d = place >= 0 ? GetDisplayIndex(static_cast<uint8_t>(place)) : kNone;
                CDancer* dancer = d < kPlayers ? dancers[d] : nullptr;
                return dancer != nullptr && dancer->finishState == 0 ? dancer : nullptr;
            };
            const CDancer* holder = alive(spotSeat[0]);
            // Only a strictly higher score takes the spot, so a tie with a living holder at 500
            // changes nothing. A finished or missing holder counts as -1, which lets even a living
            // dancer with 0 points replace him. If nobody is alive the holder stays.
            int64_t best = holder != nullptr ? holder->score : -1;
            for (int p = 0; p < kPlayers; ++p) {
                const CDancer* d = alive(p);
                if (d != nullptr && d->score > best) {
                    best = d->score;
                    leader = p;
                }
            }
        }
        if (leader != spotSeat[0] && leader >= 0) {
            float x = 0, z = 0;
            const uint32_t table = g_pRoomMgr != nullptr ? g_pRoomMgr->optionWord : 0;
            play::PlacementPoint(table, playerCount, 0, &x, &z);
            StartSpotMove(0, leader, x, z);
        }
    }
    StepDancersAndSpots();
}

// Runs the same contest once for each team spot, with members recognised by ringLevel equal to
// spot + 1. Each spot has its own swap, so one team can be moving while another is still choosing
// its leader.
void CStateGameplay::UpdateTeamSpots() {
    const int32_t layout = g_pRoomMgr != nullptr ? g_pRoomMgr->teamLayout : 0;
    for (int spot = 0; spot < 3; ++spot) {
        if (StepSpotMove(spot)) {
            continue;
        }
        // The holder must be alive; the other members of its team need only a dancer.
        const auto dancerAt = [this](int32_t place) -> CDancer* {
            const uint8_t d = place >= 0 ? GetDisplayIndex(static_cast<uint8_t>(place)) : kNone;
            return d < kPlayers ? dancers[d] : nullptr;
        };
        const CDancer* holder = dancerAt(spotSeat[spot]);
        // A finished holder starts at -1 but is still met in the loop with his real score. He
        // therefore keeps the spot against a teammate with fewer points and loses it to one with
        // more.
        int64_t best = holder != nullptr && holder->finishState == 0 ? holder->score : -1;
        int32_t leader = spotSeat[spot];
        for (int p = 0; p < kPlayers; ++p) {
            const CDancer* d = dancerAt(p);
            if (d != nullptr && d->ringLevel == spot + 1 &&
                d->score > best) {
                best = d->score;
                leader = p;
            }
        }
        if (leader != spotSeat[spot] && leader >= 0) {
            const CDancer* d = dancerAt(leader);
            float x = 0, z = 0;
            // A team without a slot's point keeps the dancer where it stands.
            if (d == nullptr || !play::TeamSlotPoint(layout, d->groupByte, 0, &x, &z)) {
                x = d != nullptr ? d->stagePosition.x : 0;
                z = d != nullptr ? d->stagePosition.z : 0;
            }
            StartSpotMove(spot, leader, x, z);
        }
    }
    StepDancersAndSpots();
}

// The first call only sets the flag, so effects start one call later. After that it updates the
// set on show: the kept dancers while the replay is in its CLOCK state, otherwise the live ones.
void CStateGameplay::UpdateDancerEffects() {
    if (m_effectsPrimed == 0) {
        m_effectsPrimed = 1;
        return;
    }
    const bool view = replay != nullptr && replay->GetState() == CReplay::CLOCK;
    CDancer* const* list = view ? placeDancers : dancers;
    for (int i = 0; i < kPlayers; ++i) {
        if (list[i] != nullptr) {
            list[i]->UpdateHandTrails();
            list[i]->UpdateEffects();
        }
    }
}

void CStateGameplay::SortPanelLayers() {
    // Entries 9 to 15 name display indexes: those without a dancer first, then by depth.
    static const int kBase[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    int order[16];
    std::copy(kBase, kBase + 16, order);
    const auto dancerOf = [this](int index) -> CDancer* {
        return index >= 0 && index < kPlayers ? dancers[index] : nullptr;
    };
    // An insertion sort over entries 9 to 15; entries 0 to 8 keep their fixed order. Missing
    // dancers move to the front and larger depths come before smaller ones: with depths 10 and 30,
    // the 30 is placed first. Equal depths are not swapped, so such panels keep their order from
    // frame to frame.
    for (int i = 10; i <= 15; ++i) {
        for (int j = i; j > 9; --j) {
            CDancer* before = dancerOf(order[j - 1]);
            CDancer* self = dancerOf(order[j]);
            if (before == nullptr) {
                break;
            }
            if (self == nullptr || self->GetScreenDepth() > before->GetScreenDepth()) {
                std::swap(order[j - 1], order[j]);
            } else {
                break;
            }
        }
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->SetLayerOrder(order);
    }
}

void CStateGameplay::FinishDeadDancers() {
    for (uint32_t i = 0; i < playerCount && i < kPlayers; ++i) {
        if (dancers[i] != nullptr &&
            (dancers[i]->finishState == 1 || dancers[i]->finishState == 2)) {
            dancers[i]->finishState = 3;
        }
    }
}

void CStateGameplay::ShowGameOver() {
    gameOverFrame = 0;
    gameOverShow = 2;
}

// Hands the stage from the live dancers to the kept ones. Everything that points into the live set
// is dropped or reset first, and the avatars leave the render queue before they are deleted, so
// nothing draws or reads a freed object. Afterwards dancers is all null, and code running during
// the view must use placeDancers.
void CStateGameplay::StartReplayView() {
    replayViewStarted = 1;
    replayStep = 1;
    if (gameMode == 2) {
        ResetHeartsForReplay(); // before the live dancers go
    }
    for (int i = 0; i < kPlayers; ++i) {
        if (m_ui->tags[i] != nullptr) {
            m_ui->tags[i]->SetVisible(false);
        }
        if (m_ui->arrows[i] != nullptr) {
            m_ui->arrows[i]->SetVisible(false);
        }
    }
    for (int i = 0; i < kPlayers; ++i) {
        m_expressionSets[i] = nullptr; // owned by the avatars deleted below
        m_expressionFrames[i].clear();
    }
    for (CDancer*& d : dancers) {
        if (d != nullptr && d->GetAvatar() != nullptr && g_pRenderQueue != nullptr) {
            g_pRenderQueue->GetRoot()->RemoveChild(d->GetAvatar());
        }
        delete d;
        d = nullptr;
    }
    // ownDancer pointed at one of the dancers just deleted, so it must be cleared along with them.
    ownDancer = nullptr;
    if (replay == nullptr) {
        return;
    }
    // k is the entry in the replay's order and place is the seat. The name tags and arrows are
    // taken by entry here, whereas the live round took them by display index.
    for (uint32_t k = 0; k < replay->GetPlayerCount(); ++k) {
        const int32_t place = replay->GetPlaceOrder(static_cast<int>(k));
        if (place < 0 || place >= kPlayers || placeDancers[place] == nullptr) {
            continue;
        }
        CDancer* d = placeDancers[place];
        d->StartRingEffect();
        // The entry's name over its dancer, in its team's colour; the marker on the own. The
        // team mode's hang on the dancer.
        const bool own = g_pRoomMgr != nullptr && place == g_pRoomMgr->ownPlace;
        if (gameMode == 1) {
            if (CTextBillboard* tag = play::NameBillboardOf(d->GetAvatar())) {
                tag->SetText(d->name);
                tag->colour = kTeamColours[d->ringLevel & 3];
                tag->visible = true;
            }
            if (CBillboardSet* marker = play::MarkerBillboardOf(d->GetAvatar(), m_markerPicture)) {
                marker->visible = own;
            }
        } else if (k < static_cast<uint32_t>(kPlayers)) {
            if (auto* tag = m_ui->tags[k]) {
                tag->SetText(d->name);
                tag->m_textColour = kTeamColours[d->ringLevel & 3];
                tag->SetVisible(true);
            }
            if (m_ui->arrows[k] != nullptr && own) {
                m_ui->arrows[k]->SetVisible(true);
            }
        }
        play::LinkFigures(*d);
        // The pet comes back in a puff of smoke, unless an ending has shown it already.
        if (petSmokeOnView != 0 && d->GetCompanion() != nullptr) {
            d->StartSmokeEffect();
        }
        if (gameMode != 1 && danceSet != nullptr && danceSet->GetGroupCount() > 0) {
            play::StartGroup(*d, *danceSet, 0);
        }
    }
    StartModeReplayView();
}

// Finds the dancer behind an entry of the replay order. It gives null before the view has started,
// for an entry out of range and for a place without a kept dancer.
CDancer* CStateGameplay::ReplayViewDancer(int entry) const {
    if (replayViewStarted == 0 || replay == nullptr || entry < 0 ||
        static_cast<uint32_t>(entry) >= replay->GetPlayerCount()) {
        return nullptr;
    }
    const int32_t place = replay->GetPlaceOrder(entry);
    return place >= 0 && place < kPlayers ? placeDancers[place] : nullptr;
}

// Runs one frame of the replay view: recorded dance steps, then at most one due event, then the
// walks. replayStep goes from 1 through 3 to 2 within a single call; 2 plays steps, and 4, set by
// event 7, stops new ones while events and walks continue.
void CStateGameplay::PlayReplayStep() {
    if (replay == nullptr) {
        return;
    }
    replay->UpdateDueEvents();
    if (gameMode == 2) {
        StepReplayHearts();
    }
    if (replayStep == 1) {
        replayStep = 3;
    }
    if (replayStep == 3) {
        replayRecordIndex = 0;
        replayStepState = 0;
        // The team and couple views keep their events' clock: a team round restarts the
        // steps without replaying what went before.
        const uint8_t mode = replay->Header()[42];
        if (mode != 1 && mode != 2) {
            replay->ResetPlayback(false);
        }
        replayStep = 2;
    }
    ILocalTime* clock = FrameClock();
    const uint8_t stepCount = replay->Header()[296];
    CPasFile* routine = ReplayViewRoutine();
    const int32_t recordRound = gameMode == 1 ? replayViewRound : 0;
    if (replayStep == 2 && routine != nullptr) {
        // Starts the record at replayRecordIndex for each dancer still in the replay. Those who
        // left, are out or have no more records are skipped. All share one timer, so the duration
        // set by the last dancer started applies to everybody: the group's value times measureMs,
        // so a value of 2 with 1500 ms measures lasts 3000 ms.
        const auto startAll = [&](bool checkGroup) {
            for (uint32_t k = 0; k < replay->GetPlayerCount(); ++k) {
                const int32_t place = replay->GetPlaceOrder(static_cast<int>(k));
                if (place < 0 || place >= kPlayers || placeDancers[place] == nullptr ||
                    !StepsInReplayView(place)) {
                    continue;
                }
                const int32_t state = replay->GetPlaceState(place);
                if (state == CReplay::LEFT || state == CReplay::OUT) {
                    continue;
                }
                const auto& list = replay->Records(place, recordRound);
                if (replayRecordIndex >= list.size()) {
                    continue;
                }
                const ReplayPlayerRecord& r = list[replayRecordIndex];
                if (checkGroup && static_cast<uint32_t>(r.step) >= routine->GetGroupCount()) {
                    continue;
                }
                placeDancers[place]->SetRoutine(routine->GetGroup(static_cast<uint32_t>(r.step)),
                                                r.length);
                placeDancers[place]->NextStep();
                placeDancers[place]->queuedSteps = 0;
                replayStepMs =
                    static_cast<float>(routine->GetGroupValue(static_cast<uint32_t>(r.step))) *
                    static_cast<float>(measureMs);
                replayStepState = std::max(replayStepState, 1);
            }
        };
        // State 0 starts the first record without waiting; states 1 and 2 wait for the current
        // step to run out. The index is raised after the start, so it points at the next record.
        if (replayStepState == 0) {
            startAll(false);
            ++replayRecordIndex;
            replayStepClock = FrameTime();
        } else if ((replayStepState == 1 || replayStepState == 2) && clock != nullptr &&
                   clock->IsTimeUp(&replayStepClock, static_cast<uint32_t>(replayStepMs), 1)) {
            startAll(true);
            ++replayRecordIndex;
            replayStepState = 2;
            // State 3 has no branch here, so no further steps start. With a step count of 8,
            // starting record 7 raises the index to 8 and ends the run. A count of 0 sets no
            // limit, and mode 1 does not stop by the count.
            if (gameMode != 1 && stepCount != 0 && replayRecordIndex == stepCount) {
                replayStepState = 3;
            }
            replayStepClock = FrameTime();
        }
    }
    ReplayEvent e;
    if (replay->PopDueEvent(&e)) {
        const bool player = e.place < kPlayers;
        CDancer* d = player ? placeDancers[e.place] : nullptr;
        switch (e.kind) {
        case 1:
            ReplayPlaceLeft(e.place);
            break;
        case 2:
        case 3:
            if (player) {
                // A new walk for a place replaces the one in progress, starting from wherever the
                // dancer now stands. Events whose place is not a player's go to the mode's own
                // handler.
                m_walks[e.place] = Walk{1, e.place, e.A(), e.B(), e.C(), FrameTime()};
            } else {
                ShowModeReplayEvent(e);
            }
            break;
        case 5:
        case 6:
        case 8:
        case 9:
        case 23:
        case 24:
            play::ShowDancerEvent(d, e, ReplayViewRoutine());
            break;
        case 7:
            replayStep = 4;
            break;
        case 13:
            ShowReplayCoupleAction(e);
            break;
        case 22:
            play::ShowDancerEvent(d, e, nullptr);
            if (d != nullptr && g_pCameraMgr != nullptr) {
                g_pCameraMgr->StartAlternateList();
            }
            break;
        default:
            ShowModeReplayEvent(e);
            break;
        }
    }
    StepHeartMoves();
    for (Walk& w : m_walks) {
        if (w.active == 0 || w.place < 0 || w.place >= kPlayers || clock == nullptr) {
            continue;
        }
        CDancer* d = placeDancers[w.place];
        // Every walk keeps its own start time and clears itself after a second, on the call that
        // passes over as true to Toward.
        uint32_t stamp = w.start;
        const bool over = clock->IsTimeUp(&stamp, 1000, 0);
        if (d != nullptr) {
            d->stagePosition = play::Toward(d->stagePosition, D3DXVECTOR3{w.x, w.y, w.z}, over);
            // A team fighter arriving on its spot stands there without its step's offset.
            if (over && gameMode == 1) {
                d->ResetOffset();
            }
        }
        if (over) {
            w = Walk{};
        }
    }
    // A team round's song has played its first step: the recorded steps begin.
    if (replaySongPending != 0 && clock != nullptr && clock->IsTimeUp(&songStartClock, stepMs, 1)) {
        replaySongPending = 0;
        replayStep = 1;
    }
}

// The replay's counterpart of StepDancersAndSpots. It goes through the kept dancers in replay
// order and leaves the spots alone, since the view moves dancers through the recorded walks.
void CStateGameplay::StepReplayDancers() {
    if (replay == nullptr) {
        return;
    }
    for (uint32_t k = 0; k < replay->GetPlayerCount(); ++k) {
        const int32_t place = replay->GetPlaceOrder(static_cast<int>(k));
        if (place >= 0 && place < kPlayers && placeDancers[place] != nullptr) {
            placeDancers[place]->Dance(static_cast<int>(gameMode));
            placeDancers[place]->Update();
        }
    }
}
