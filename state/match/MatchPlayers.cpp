// The match's dancers, leaders, name tags, scoreboard, spectators and results list.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/EftGauge.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/match/MatchPlayerRules.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "state/play/ItemRules.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/Results.h"
#include "state/play/StatisticDlg.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/MotionLibrary.h"
#include "system/Random.h"
#include "system/RenderQueue.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Length of a leader swap; StepLeaderSwap snaps both dancers to their targets once it has passed.
constexpr uint32_t kMatchSwapMs = 1000;
constexpr uint32_t kOwnBoardColour = 0xFFFEFF96;
constexpr uint32_t kOtherBoardColour = 0xFFFFAE11;
constexpr uint32_t kBoardOutline = 0xFFA61B00;
constexpr int32_t kBoardOutlineStyle = 2; // the font's outline (not its shadow)

// A colour of 0 changes the text alone and leaves the label's colours and outline as they are; the
// board uses that to blank its rows.
void BoardText(Ctl2D::CCtlLabel* label, const char* text, uint32_t colour) {
    if (label != nullptr) {
        label->SetText(text);
        if (colour != 0) {
            label->m_textColour = colour;
            label->m_outlineColour = kBoardOutline;
            label->m_outlineStyle = kBoardOutlineStyle;
        }
    }
}

void BoardNumber(Ctl2D::CCtlNumLabel* number, int32_t value) {
    if (number != nullptr) {
        number->SetValue(value);
    }
}

// The position is clamped to the bar's own range, so callers can pass a large value to mean full.
void BoardBar(Ctl2D::CCtlProgressBar* bar, int32_t pos, bool shown) {
    if (bar != nullptr) {
        bar->SetPos(std::clamp(pos, bar->m_min, bar->m_max));
        bar->SetVisible(shown);
    }
}

// The value a number label shows or is counting to.
int32_t ShownNumber(const Ctl2D::CCtlNumLabel& label) {
    return label.m_state == 0 ? label.m_target : label.m_value;
}

// Moves by a share of the remaining distance per call, not per millisecond: with keep at 0.9, a
// coordinate going from 0 to 100 passes 10, 19 and 27.1. A keep of 0 lands exactly on the target.
void MoveToward(CDancer* d, const float target[3], float keep) {
    if (d == nullptr) {
        return;
    }
    D3DXVECTOR3& at = d->stagePosition;
    at.x = keep * at.x + (1 - keep) * target[0];
    at.y = keep * at.y + (1 - keep) * target[1];
    at.z = keep * at.z + (1 - keep) * target[2];
}

} // namespace

// Builds the match in dependency order: textures first because CreateDancers hands the trail
// texture to each dancer, then the dancers, then the replay, which needs their starting points,
// and last the render queue and the own player's gauge. Does nothing without a room.
void CStateGameplayMatch::SetUpMatch() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    if (m_roomMode == 0 || m_roomMode == 1 || m_roomMode == 2 || m_roomMode == 5) {
        SetHpTable(room->songLevel);
    }
    if (g_pTextureMgr != nullptr) {
        SetCurrentArc("Datas\\3DEft.bin");
        g_pTextureMgr->LoadTexture(&m_trailTexture, "locus\\locus.png");
        SetCurrentArc("Datas\\effect.bin");
        uint32_t last = 0;
        m_outFrames.clear();
        g_pTextureMgr->LoadTextureAnim(&last, "GAMEOVERMATCH\\gameover.an", &m_outFrames);
        m_outFrameCount = static_cast<uint32_t>(m_outFrames.size());
    }
    SetCurrentArc("Datas\\UI.bin");
    if (g_pUIPicMgr != nullptr) {
        m_arrowFrames.clear();
        g_pUIPicMgr->GetPicture("Arrow\\arrow.an", &m_arrowFrames);
    }
    m_pStageScene = std::make_unique<CStageScene>(static_cast<int32_t>(room->sceneId));
    // Free play uses leader slot 0 alone and starts with the room master, or -1 if the master
    // holds none of the six places. In team play CreateDancers fills the slots instead.
    if (m_teamPlay == 0) {
        m_leaderPlace[0] = room->masterPlace < 6 ? room->masterPlace : -1;
    }
    m_dancerCount = static_cast<uint32_t>(room->GetPlayerCount());
    // ShowMatchResult tests this starting count to decide whether the match had more than one
    // player.
    m_playerCountAtStart = m_dancerCount;
    CreateDancers();
    for (CDancer* d : m_dancers) {
        if (d != nullptr) {
            d->LoadRoutines();
        }
    }
    SongRecord record{};
    const bool known = RoundSong(m_currentRound, &record);
    CNewNote* note = RoundNote(m_currentRound);
    const uint32_t levelLength = note != nullptr ? note->GetLevelLength() : 0;
    m_showTimeLengths[0] = 8000;
    m_showTimeLengths[1] = 12000;
    m_showTimeLengths[2] = 18000;

    // Any earlier recorder is freed first; deleting a null pointer does nothing.
    delete m_pReplay;
    m_pReplay = new CReplay;
    m_pReplay->Reset();
    m_pReplay->StartRecording();
    match::ReplayBlockInput in;
    in.random = static_cast<uint32_t>(GameRandom()());
    in.scene = room->sceneId;
    in.players = m_dancerCount;
    in.song = room->songId;
    in.ownPlace = room->ownPlace;
    in.levelLength = levelLength;
    in.recordValue = known ? record.GetLastMeasure(room->songLevel) : 0;
    in.difficulty = room->songLevel;
    in.songList = room->deviceList;
    in.teamLayout = static_cast<uint8_t>(room->teamLayout);
    // The length is bounded by the array because a name that fills it may have no terminator.
    in.roomName.assign(room->roomName, strnlen(room->roomName, sizeof room->roomName));
    in.speed = room->roomKind;
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &in.when);
    // Negative units are raised to 0 before the cast, which would turn -1 into 4294967295.
    in.stepUnitMs = static_cast<uint32_t>(std::max(m_stepUnitMs, 0));
    m_pReplay->SetHeader(match::MatchReplayBlock(in));
    // Replay players are recorded by place, not by dancer index. m_pointOfPlace is filled by
    // CreateDancers, so this loop has to come after it.
    for (uint8_t p = 0; p < kPlaces; ++p) {
        if (room->places[p] != nullptr) {
            m_pReplay->AddPlayer(*room->places[p], p);
            const float* at = m_pointOfPlace[p];
            m_pReplay->SetPlaceInfo(p, at[0], at[1], at[2]);
        }
    }
    if (g_pRenderQueue != nullptr && m_pStageScene->root != nullptr) {
        g_pRenderQueue->GetRoot()->AddChild(m_pStageScene->root);
    }
    for (CDancer* d : m_dancers) {
        if (d == nullptr) {
            continue;
        }
        if (g_pRenderQueue != nullptr && d->GetAvatar() != nullptr) {
            g_pRenderQueue->GetRoot()->AddChild(d->GetAvatar());
        }
        d->StartRingEffect();
    }
    // m_leaderSlot is derived from m_leaderPlace and must be rebuilt after a leader changes, since
    // the scoreboard reads the slots.
    play::CompactSpots(m_leaderPlace, m_leaderSlot);
    // The first six places belong to dancers; an own place beyond them makes this client a
    // spectator, with no own dancer and the player panels hidden.
    const uint8_t own = room->ownPlace;
    if (own < 6) {
        m_myDancerIndex = m_placeToDancer[own];
        m_pMyDancer = m_myDancerIndex < kPlaces ? m_dancers[m_myDancerIndex] : nullptr;
        // Only the own dancer gets gauge thresholds here, taken from the first round's row.
        if (m_pMyDancer != nullptr) {
            m_pMyDancer->gaugeLevel1 = m_roundGaugeThresholds[0][0];
            m_pMyDancer->gaugeLevel2 = m_roundGaugeThresholds[0][1];
            m_pMyDancer->gaugeMax = m_roundGaugeThresholds[0][2];
        }
    } else {
        m_isSpectator = 1;
        HideWatcherPanels();
    }
}

// Gives the point assigned in CreateDancers, not the present position: leader swaps move
// stagePosition and leave m_pointOfPlace alone. On false, out is untouched.
bool CStateGameplayMatch::StagePointOf(uint8_t place, float out[3]) const {
    if (DancerOf(place) >= kPlaces) {
        return false;
    }
    std::copy(m_pointOfPlace[place], m_pointOfPlace[place] + 3, out);
    return true;
}

// Closes the gaps between occupied places: with players at places 1 and 4, they become dancers 0
// and 1, and m_placeToDancer[4] is 1. m_dancers, the name tags and the head billboards go by
// dancer index, while m_dancerByPlace, m_pointOfPlace and m_rowOfPlace go by place. Mixing the two
// only works by chance when no place is empty.
void CStateGameplayMatch::CreateDancers() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    if (g_pUIPicMgr != nullptr) {
        m_emptyHeadPicture = g_pUIPicMgr->GetPicture("Expressions\\empty.an");
    }
    // Dancer indexes in place order, and each one's team for the team rows.
    uint8_t places[kPlaces] = {};
    uint8_t teams[kPlaces] = {};
    uint32_t n = 0;
    for (uint8_t p = 0; p < kPlaces; ++p) {
        if (room->places[p] != nullptr) {
            places[n] = p;
            teams[n] = room->places[p]->team;
            ++n;
        }
    }
    // A layout above 3 is passed as 0, which leaves every spot without a row or leader, at the
    // origin.
    const auto spots = match::TeamSpots(m_teamPlay <= 3 ? m_teamPlay : 0, n, teams);
    // Point 0 is kept for the master. With places 0, 2 and 3 taken and the master at 2, they get
    // points 1, 0 and 2.
    uint32_t nextPoint = 1;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t p = places[i];
        CPlayerInfo* player = room->places[p];
        const bool male = player->sex == 1;
        SetCurrentArc("Datas\\Avatar.bin");
        // Each player needs three separate avatars: one for the live dancer, one for the replay
        // dancer and one for the portrait.
        CAvatar* first = CAvatar::CreateFromPlayer(player);
        CAvatar* second = CAvatar::CreateFromPlayer(player);
        CAvatar* third = CAvatar::CreateFromPlayer(player);
        if (m_screen != nullptr) {
            if (auto* portrait = m_screen->avtTarget[p]) {
                if (third != nullptr) {
                    third->SetFacePaint(player->skinTone, 0, male ? 1 : 0);
                }
                portrait->SetModel(third, male);
                portrait->SetOffset(0, -40, 0);
                portrait->m_freeScale = 1.5f;
                portrait->SetVisible(false);
                // The portrait now holds this avatar, so the pointer is cleared to keep the delete
                // below from freeing it. Without a portrait control the avatar is freed there.
                third = nullptr;
            }
        }
        delete third;
        if (first != nullptr && g_pMotionLibrary != nullptr) {
            if (const CMotion* clip = g_pMotionLibrary->GetRandomMotion(0, male)) {
                first->PlayMotion(clip, 1, true, 0, 0);
            }
        }
        // Only the own player's dancer gets the arrow, and a spectator sees none.
        if (p == room->ownPlace) {
            Show(m_arrowTags[i], true);
        }
        auto* dancer = new CDancer(male ? 1 : 0, first);
        auto* replayDancer = new CDancer(male ? 1 : 0, second);
        m_dancers[i] = dancer;
        m_dancerByPlace[p] = replayDancer;
        m_placeToDancer[p] = static_cast<uint8_t>(i);
        if (auto* tag = m_nameTags[i]) {
            tag->SetText(player->name);
            tag->m_textColour = TeamColour(player->team);
        }
        Show(m_tagHolders[i], true);
        // The live and replay dancers get the same preparation, so both match the player's data.
        for (CDancer* d : {dancer, replayDancer}) {
            play::PrepareDancer(*d, *player, m_trailTexture);
            // RefreshScoreBoard passes isListed to RankByDevice as the input device, where 0 means
            // a dance mat.
            d->isListed = player->isListed;
        }
        // The head starts with a one-frame list holding the empty picture, the same picture the
        // billboard is created with.
        m_milestoneFrames[i].assign(1, m_emptyHeadPicture);
        if (CAvatar* head = dancer->GetAvatar()) {
            m_headBillboards[i] =
                play::AddHeadBillboard(*head, D3DXVECTOR3(15, 60, 0), m_emptyHeadPicture, 2);
        }
        // Zeroed because FreeLayoutPoint writes nothing when it refuses a point; the dancer then
        // stands at the origin.
        float at[3] = {};
        if (m_teamPlay == 0) {
            const uint32_t point = p == room->masterPlace ? 0 : nextPoint++;
            match::FreeLayoutPoint(n, point, at);
        } else {
            const match::TeamSpot& spot = spots[i];
            std::copy(spot.at, spot.at + 3, at);
            m_rowOfPlace[p] = spot.row;
            // The row is tested as well because kNoRow would index past the three leader slots.
            if (spot.leads && spot.row < 3) {
                m_leaderPlace[spot.row] = p;
            }
        }
        std::copy(at, at + 3, m_pointOfPlace[p]);
        // Both copies start on the same point, the one SetUpMatch also writes to the replay.
        for (CDancer* d : {dancer, replayDancer}) {
            d->stagePosition = D3DXVECTOR3{at[0], at[1], at[2]};
        }
    }
}

// Accepts -1 and places outside the six and answers null for them, so leader slots can be passed
// in without a test.
CDancer* CStateGameplayMatch::LeaderDancer(int32_t place) const {
    const uint8_t d = place >= 0 && place < kPlaces ? DancerOf(static_cast<uint8_t>(place)) : kNone;
    return d < kPlaces ? m_dancers[d] : nullptr;
}

// Returns true while a swap runs, including the call that finishes it, so the callers pick no new
// leader until the next frame. The rows share m_swapStartTime, so a swap starting in one row also
// prolongs those still running in the others.
bool CStateGameplayMatch::StepLeaderSwap(LeaderSwap& swap, uint32_t now) {
    if (swap.running == 0) {
        return false;
    }
    // A place of -1 survives the trip through the unsigned field and back; LeaderDancer then gives
    // null, which MoveToward ignores.
    CDancer* newer = LeaderDancer(static_cast<int32_t>(swap.newPlace));
    CDancer* older = LeaderDancer(static_cast<int32_t>(swap.oldPlace));
    // Unsigned subtraction keeps the elapsed time right even when the millisecond counter wraps.
    const bool done = now - m_swapStartTime >= kMatchSwapMs;
    MoveToward(newer, swap.newTarget, done ? 0.0f : 0.9f);
    MoveToward(older, swap.oldTarget, done ? 0.0f : 0.9f);
    if (done) {
        swap.running = 0;
    }
    return true;
}

// The two dancers trade spots: the new leader heads for the front and the old one for where the
// new leader stands now. It sets neither m_swapStartTime nor m_leaderPlace; the callers do that
// afterwards, because the old leader's place is still needed here.
void CStateGameplayMatch::StartLeaderSwap(LeaderSwap& swap, int32_t candidate, int32_t leader,
                                          const float front[3], const CDancer& newer,
                                          bool recordOld, uint32_t now) {
    swap.running = 1;
    swap.newPlace = static_cast<uint32_t>(candidate);
    swap.oldPlace = static_cast<uint32_t>(leader);
    std::copy(front, front + 3, swap.newTarget);
    swap.oldTarget[0] = newer.stagePosition.x;
    swap.oldTarget[1] = newer.stagePosition.y;
    swap.oldTarget[2] = newer.stagePosition.z;
    if (m_pReplay != nullptr) {
        // Replay events are timed from the start of the game, not by the frame clock.
        const auto t = static_cast<int32_t>(now - m_gameStartTime);
        m_pReplay->AddEvent(t, candidate, 2, front[0], front[1], front[2], 0);
        // With the old leader's dancer gone there is nobody to move, so only the new leader's
        // event is written.
        if (recordOld) {
            m_pReplay->AddEvent(t, leader, 2, swap.oldTarget[0], swap.oldTarget[1],
                                swap.oldTarget[2], 0);
        }
    }
}

// Runs after the leader choice in both update paths, so m_leaderSlot already reflects a leader
// changed in the same frame.
void CStateGameplayMatch::DanceWithLeaders() {
    for (CDancer* d : m_dancers) {
        if (d != nullptr) {
            d->Dance(m_roomMode);
            d->Update();
        }
    }
    play::CompactSpots(m_leaderPlace, m_leaderSlot);
}

// Free play's leader choice, which uses slot 0 only. A running swap has to finish before the
// scores are compared again, so two dancers with close scores cannot reverse a swap halfway.
void CStateGameplayMatch::UpdateLeaders() {
    const uint32_t now = FrameTime();
    LeaderSwap& swap = m_leaderSwaps[0];
    if (!StepLeaderSwap(swap, now)) {
        int32_t candidate = m_leaderPlace[0];
        if (m_showTimeActive == 0) {
            CDancer* leader = LeaderDancer(m_leaderPlace[0]);
            // Starting from -1 when the leader is gone or finished lets a score of 0 take the
            // front. Otherwise a challenger must be strictly better: against a leader at 500,
            // another 500 changes nothing and 501 starts a swap.
            int64_t best = leader != nullptr && leader->finishState == 0 ? leader->score : -1;
            for (int32_t p = 0; p < kPlaces; ++p) {
                CDancer* d = LeaderDancer(p);
                if (d != nullptr && d->finishState == 0 && d->score > best) {
                    best = d->score;
                    candidate = p;
                }
            }
        } else if (OwnPlace() < kPlaces) {
            // During show time each client brings its own player to the front, whatever the
            // scores. A spectator has no such place and keeps the current leader.
            candidate = OwnPlace();
        }
        CDancer* newer = LeaderDancer(candidate);
        CDancer* older = LeaderDancer(m_leaderPlace[0]);
        float front[3] = {};
        // The front point depends on the player count: (0, 0, 0) for five players and (-25, 0, 0)
        // for the other counts.
        if (candidate != m_leaderPlace[0] && newer != nullptr &&
            match::FreeLayoutPoint(m_dancerCount, 0, front)) {
            StartLeaderSwap(swap, candidate, m_leaderPlace[0], front, *newer, older != nullptr,
                            now);
            m_swapStartTime = now;
            // Changed only after StartLeaderSwap has been given the previous leader.
            m_leaderPlace[0] = candidate;
        }
    }
    DanceWithLeaders();
}

// Picks the best scorer among the dancers standing in this row and starts the swap if that is
// somebody new. Returns true only when a swap began; the caller must then set m_swapStartTime, or
// the swap would be timed from an older one.
bool CStateGameplayMatch::ChooseTeamLeader(uint8_t row, uint32_t now) {
    CDancer* leader = LeaderDancer(m_leaderPlace[row]);
    int64_t best = leader != nullptr && leader->finishState == 0 ? leader->score : -1;
    // A leader whose dancer still exists stays the candidate unless outscored; if the dancer is
    // gone, the candidate stays -1 until a member of the row is found.
    int32_t candidate = leader != nullptr ? m_leaderPlace[row] : -1;
    for (int32_t p = 0; p < kPlaces; ++p) {
        const uint8_t d = DancerOf(static_cast<uint8_t>(p));
        if (d < kPlaces && m_dancers[d] != nullptr && m_rowOfPlace[p] == row &&
            m_dancers[d]->score > best) {
            best = m_dancers[d]->score;
            candidate = p;
        }
    }
    if (candidate < 0) {
        m_leaderPlace[row] = -1; // the whole team has left
        return false;
    }
    CDancer* newer = LeaderDancer(candidate);
    float front[3] = {};
    if (candidate == m_leaderPlace[row] || newer == nullptr ||
        !match::TeamFrontPoint(m_teamLayout, row, front)) {
        return false;
    }
    // Must precede the assignment below, which overwrites the old leader's place.
    StartLeaderSwap(m_leaderSwaps[row], candidate, m_leaderPlace[row], front, *newer,
                    leader != nullptr, now);
    m_leaderPlace[row] = candidate;
    return true;
}

// Fills the front spot in a team layout at once when its leader leaves, replacing any swap still
// running in that row. The leaver's dancer must already be gone from m_dancers, since
// ChooseTeamLeader would otherwise still count it as leader. Free play needs no such step:
// UpdateLeaders finds the leader missing and chooses again.
void CStateGameplayMatch::ReplaceLeftLeader(uint8_t place) {
    if (m_teamLayout == 0) {
        return;
    }
    const uint32_t now = FrameTime();
    for (uint8_t row = 0; row < 3; ++row) {
        if (m_leaderPlace[row] == place && ChooseTeamLeader(row, now)) {
            m_swapStartTime = now;
        }
    }
    play::CompactSpots(m_leaderPlace, m_leaderSlot);
}

// Steps or restarts each row on its own, so one team can change leaders while another is still
// moving.
void CStateGameplayMatch::UpdateTeamLeaders() {
    const uint32_t now = FrameTime();
    bool started = false;
    for (uint8_t row = 0; row < 3; ++row) {
        if (!StepLeaderSwap(m_leaderSwaps[row], now) && ChooseTeamLeader(row, now)) {
            started = true;
        }
    }
    // Set after the loop so that all three rows are stepped against the same start time; setting
    // it inside would make a later row's finished swap look newly begun.
    if (started) {
        m_swapStartTime = now;
    }
    DanceWithLeaders();
}

// The first call only sets the flag, so trails and effects start one frame later.
void CStateGameplayMatch::UpdateDancerTrails() {
    if (m_firstFrame == 0) {
        m_firstFrame = 1;
        return;
    }
    // While the replay runs on its clock, the copies held by place are updated and the live
    // dancers' trails rest.
    if (m_pReplay != nullptr && m_pReplay->GetState() == CReplay::CLOCK) {
        // The replay dancers, in the replay's place order.
        for (uint32_t k = 0; k < m_pReplay->GetPlayerCount(); ++k) {
            const int32_t place = m_pReplay->GetPlaceOrder(static_cast<int>(k));
            CDancer* d = place >= 0 && place < kPlaces ? m_dancerByPlace[place] : nullptr;
            if (d != nullptr) {
                d->UpdateHandTrails();
                d->UpdateEffects();
            }
        }
        return;
    }
    for (CDancer* d : m_dancers) {
        if (d != nullptr) {
            d->UpdateHandTrails();
            d->UpdateEffects();
        }
    }
}

// Runs the replay copies through the same two steps as the live dancers, but makes no leader
// choice.
void CStateGameplayMatch::UpdateReplayDancers() {
    for (CDancer* d : m_dancerByPlace) {
        if (d != nullptr) {
            d->Dance(m_roomMode);
            d->Update();
        }
    }
}

// An insertion sort limited to entries 10 to 15, leaving the first ten as they are. Dancers at
// depths 5 and 9 plus one empty entry end up as empty, 9, 5.
void CStateGameplayMatch::SortNameLayers() {
    const auto dancerOf = [this](int entry) -> CDancer* {
        return entry >= 0 && entry < kPlaces ? m_dancers[entry] : nullptr;
    };
    // Entries 10-15: deeper dancers drawn first, entries without a dancer before them all.
    for (int i = 11; i <= 15; ++i) {
        for (int j = i; j > 10; --j) {
            CDancer* before = dancerOf(m_tagLayerOrder[j - 1]);
            CDancer* self = dancerOf(m_tagLayerOrder[j]);
            const bool earlier =
                before != nullptr &&
                (self == nullptr || self->GetScreenDepth() > before->GetScreenDepth());
            // The entries before j are already sorted, so the first one that need not move ends
            // the search. Equal depths do not swap, which keeps overlapping tags from flickering
            // between frames.
            if (!earlier) {
                break;
            }
            std::swap(m_tagLayerOrder[j - 1], m_tagLayerOrder[j]);
        }
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->SetLayerOrder(m_tagLayerOrder);
    }
}

// Looks up m_boardRow in reverse, from row to place. A place counts only while both its player and
// its dancer exist, so an old row number cannot lead to somebody who has left.
uint8_t CStateGameplayMatch::PlaceOnRow(int32_t row) const {
    bool seated[kPlaces] = {};
    for (uint8_t p = 0; p < kPlaces; ++p) {
        const uint8_t d = m_placeToDancer[p];
        seated[p] = g_pRoomMgr != nullptr && g_pRoomMgr->places[p] != nullptr && d < kPlaces &&
                    m_dancers[d] != nullptr;
    }
    return play::PlaceOnBoardRow(m_placeToDancer, m_boardRow, seated, row);
}

// Answers kNone when the own place has no dancer, as for a spectator.
uint8_t CStateGameplayMatch::OwnRow() const {
    const uint8_t d = DancerOf(OwnPlace());
    return d < kPlaces ? m_boardRow[d] : kNone;
}

// Ranks the dancers, turns ranks into board rows, then repaints the board from them. m_boardRow is
// the result other code depends on: PlaceOnRow, OwnRow and OnResultListAck read it, so it must be
// refreshed after a score changes.
void CStateGameplayMatch::RefreshScoreBoard() {
    const CRoomMgr* room = g_pRoomMgr;
    const uint32_t n = std::min<uint32_t>(m_dancerCount, kPlaces);
    int32_t scores[kPlaces] = {};
    uint8_t devices[kPlaces] = {};
    for (uint32_t i = 0; i < n; ++i) {
        if (m_dancers[i] != nullptr) {
            scores[i] = m_dancers[i]->score;
            devices[i] = m_dancers[i]->isListed;
        }
    }
    const match::DeviceRanks ranks = match::RankByDevice(n, scores, devices);
    std::copy(ranks.mat, ranks.mat + kPlaces, m_rankDevice0);
    std::copy(ranks.keyboard, ranks.keyboard + kPlaces, m_rankDevice1);
    std::copy(ranks.combined, ranks.combined + kPlaces, m_rank);
    // A team layout above 3 has no rows of its own: read as none.
    const uint8_t layout = m_teamPlay <= 3 ? m_teamPlay : 0;
    // Without teams the combined rank is the board row itself, and -1 becomes kNone.
    if (layout == 0) {
        for (uint32_t i = 0; i < kPlaces; ++i) {
            m_boardRow[i] = i < n && m_rank[i] >= 0 ? static_cast<uint8_t>(m_rank[i]) : kNone;
        }
    } else {
        play::BoardInput in;
        in.players = n;
        in.teamRoom = layout;
        for (uint32_t i = 0; i < n; ++i) {
            // The board takes unsigned scores, so negative ones are raised to 0; a cast alone
            // would put -5 at the top as 4294967291.
            in.scores[i] = static_cast<uint32_t>(std::max(scores[i], 0));
            in.teams[i] = m_dancers[i] != nullptr ? m_dancers[i]->ringLevel : 0;
        }
        for (int k = 0; k < 3; ++k) {
            // Leader slots hold places while ComputeBoard works with dancer indexes, hence the
            // conversion.
            in.spots[k] = m_leaderSlot[k] >= 0 ? DancerOf(static_cast<uint8_t>(m_leaderSlot[k]))
                                               : play::kNoIndex;
        }
        const play::BoardRows rows = play::ComputeBoard(in);
        std::copy(rows.rows, rows.rows + kPlaces, m_boardRow);
        for (int k = 0; k < 3; ++k) {
            // m_teamOrder is unsigned, so a negative standing is stored as 0.
            m_teamOrder[k] = rows.standing[k] >= 0 ? static_cast<uint32_t>(rows.standing[k]) : 0;
        }
        // ComputeBoard can hand back a different team setting, and the player count and rank below
        // already follow it.
        m_teamPlay = rows.teamRoom;
    }
    // Checked only now because the ranks and rows are needed even when there is no screen to draw
    // them on.
    if (m_screen == nullptr) {
        return;
    }
    // All rows are blanked first; otherwise a row nobody holds any more would keep its old name
    // and score.
    for (int r = 0; r < kPlaces; ++r) {
        BoardText(m_screen->nick[r], "", 0);
        BoardText(m_screen->score[r], "", 0);
        BoardBar(m_screen->hpBar[r], 0, false);
    }
    const uint8_t own = OwnPlace();
    for (uint8_t p = 0; p < kPlaces; ++p) {
        const uint8_t d = DancerOf(p);
        const CPlayerInfo* player = room != nullptr ? room->places[p] : nullptr;
        if (player == nullptr || d >= kPlaces || m_dancers[d] == nullptr ||
            m_boardRow[d] >= kPlaces) {
            continue;
        }
        const uint8_t r = m_boardRow[d];
        const uint32_t colour = p == own ? kOwnBoardColour : kOtherBoardColour;
        BoardText(m_screen->nick[r], player->name, colour);
        char text[16];
        std::snprintf(text, sizeof text, "%d", m_dancers[d]->score);
        BoardText(m_screen->score[r], text, colour);
    }
    if (m_isSpectator == 0) {
        const uint8_t d = DancerOf(own);
        // Board rows count from 0 and the label from 1, so row 0 shows as 1; 0 is shown when the
        // own dancer has no row.
        if (m_teamPlay == 0) {
            BoardNumber(m_screen->playerCount, static_cast<int32_t>(m_dancerCount));
            BoardNumber(m_screen->myCurRank,
                        d < kPlaces && m_boardRow[d] < kPlaces ? m_boardRow[d] + 1 : 0);
        } else {
            // In team play the label counts teams, one for each slot that still has a leader.
            int32_t teams = 0;
            for (int32_t place : m_leaderSlot) {
                teams += place >= 0 ? 1 : 0;
            }
            BoardNumber(m_screen->playerCount, teams);
            const uint8_t row = own < kPlaces ? m_rowOfPlace[own] : kNone;
            // Finds the own team's slot through its leader, the one standing in the same stage
            // row. If that is slot 1 and m_teamOrder[1] is 0, the label shows 1.
            int32_t slot = -1;
            for (int k = 0; k < 3; ++k) {
                const int32_t leader = m_leaderSlot[k];
                if (row < 3 && leader >= 0 && leader < kPlaces && m_rowOfPlace[leader] == row) {
                    slot = k;
                }
            }
            BoardNumber(m_screen->myCurRank,
                        slot >= 0 ? static_cast<int32_t>(m_teamOrder[slot]) + 1 : 0);
        }
    }
    // Item icons are refreshed last, once the new board rows are in place.
    if (m_roomMode == 5) {
        for (uint8_t d = 0; d < kPlaces; ++d) {
            if (m_dancers[d] != nullptr) {
                RefreshItemIcon(d);
            }
        }
    }
}

// Spectators sit at places 6 to 15 and are listed without gaps: people at places 7 and 12 take the
// first two labels. The title is hidden when nobody watches.
void CStateGameplayMatch::RefreshSpectators() {
    if (m_screen == nullptr) {
        return;
    }
    for (Ctl2D::CCtlLabel* label : m_screen->looker) {
        BoardText(label, "", 0);
    }
    int shown = 0;
    const CRoomMgr* room = g_pRoomMgr;
    for (int p = 6; p < 16 && room != nullptr; ++p) {
        if (room->places[p] != nullptr && shown < 10) {
            BoardText(m_screen->looker[shown++], room->places[p]->name, 0);
        }
    }
    Show(m_screen->lookerTitle, shown > 0);
}

void CStateGameplayMatch::GoScreenSetUp() {
    if (m_screen != nullptr) {
        Show(m_screen->win2, true);
        // Fills the bar but hands back its present visibility, so a hidden bar stays hidden. The
        // null test is needed here because the argument is evaluated before BoardBar can check the
        // pointer.
        BoardBar(m_screen->myHp, 1000, m_screen->myHp != nullptr && m_screen->myHp->IsVisible());
        BoardBar(m_screen->hpEffect, 1000,
                 m_screen->hpEffect != nullptr && m_screen->hpEffect->IsVisible());
        // Modes 0, 2 and 5 hide one panel and mode 1 the other; any other mode leaves both alone.
        if (m_roomMode == 0 || m_roomMode == 2 || m_roomMode == 5) {
            Show(m_screen->pkGame, false);
        } else if (m_roomMode == 1) {
            Show(m_screen->normalGame, false);
        }
        for (int r = 0; r < kPlaces; ++r) {
            BoardText(m_screen->nick[r], "", 0);
            BoardText(m_screen->score[r], "", 0);
            Show(m_screen->hpBar[r], false);
        }
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->LoadSceneCameras(53);
        g_pCameraMgr->StartMainList();
        // Comes after StartMainList so that the fixed camera replaces the one the list has
        // started.
        if (g_pClientConfig != nullptr && g_pClientConfig->IsFixedView() && m_cameras[0]) {
            m_cameraIndex = 0;
            g_pCameraMgr->ChangeCamera(m_cameras[0].get());
        }
    }
    if (m_showTime != 0) {
        if (m_screen != nullptr) {
            play::StartPlayEffect(m_screen->transShowTime1);
            play::StartPlayEffect(m_screen->cirwin1);
            play::StartPlayEffect(m_screen->cirwin2);
        }
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(78, true, 0);
        }
        m_introShowTime = 1;
    }
    m_introNormal = 1;
}

// Both values are read before the check, so a message that is too short is dropped whole and never
// sets the clock from half a pair.
void CStateGameplayMatch::OnServerTimeAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t echoed = r.Get<uint32_t>();
    const uint32_t server = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateGameplayMatch::OnServerTimeAck");
        return;
    }
    // The time is applied only from round phase 4 on and until the result dialog opens; outside
    // that span the message is ignored.
    if (m_roundPhase >= 4 && m_pResultDlg == nullptr && g_pKernel != nullptr &&
        g_pKernel->GetNormalTimer() != nullptr) {
        g_pKernel->GetNormalTimer()->SetServerTimeInPlay(echoed, server);
    }
}

// Runs its ending once, guarded by m_resultShown. An m_outState other than 0 or 3 leaves the flag
// clear, so a later call can still show the result.
void CStateGameplayMatch::ShowMatchResult() {
    if (m_resultShown != 0) {
        return;
    }
    bool open = false;
    if (m_outState == 0) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayEffect(24, true, 1);
        }
        m_resultShown = 1;
        // Modes 0 and 5 with more than one starting player enter result phase 1 and return without
        // opening the dialog; the rest open it straight away.
        if ((m_roomMode == 0 || m_roomMode == 5) && m_playerCountAtStart > 1) {
            m_resultPhase = 1;
            auto* score = m_screen != nullptr
                              ? m_screen->energyScore
                              : nullptr;
            auto* bonus = m_screen != nullptr
                              ? m_screen->energyBonus
                              : nullptr;
            if (m_showTime != 0 && score != nullptr && bonus != nullptr) {
                // The bonus is read before it is sent to 0. A score of 1200 with a bonus of 300
                // counts up to 1500 while the bonus runs down.
                const int32_t extra = ShownNumber(*bonus);
                score->AnimateTo(ShownNumber(*score) + extra);
                bonus->AnimateTo(0);
                if (extra > 0 && g_pSoundMgr != nullptr) {
                    g_pSoundMgr->PlayEffect(84, true, 0);
                }
            }
            return;
        }
        open = true;
    } else if (m_outState == 3) {
        m_resultShown = 1;
        open = true;
    }
    if (!open) {
        return;
    }
    // The pointer is cleared right after the delete, so it never refers to a freed dialog while
    // the new one is being opened.
    delete m_pResultDlg;
    m_pResultDlg = nullptr;
    OpenResultDialog();
}

// Needs the dialog from ShowMatchResult; a list that arrives without one is ignored. The rows are
// read, filtered and completed, given a row by ResultRows, then written to the dialog, and last
// the replay is closed.
void CStateGameplayMatch::OnResultListAck(CMsg& msg) {
    if (m_pResultDlg == nullptr) {
        return;
    }
    // Show time and item battle are passed to ReadResults so that it reads the message in the form
    // this match uses.
    ResultsLayout layout;
    layout.showTime = m_showTime != 0;
    layout.itemBattle = m_roomMode == 5;
    std::vector<ResultRow> rows;
    if (!ReadResults(msg, layout, &rows)) {
        return;
    }
    CRoomMgr* room = g_pRoomMgr;
    if (room != nullptr) {
        room->gameStarted = 0;
    }
    // Six rows at most: the dialog has no seventh.
    if (rows.size() > kPlaces) {
        CMsgReader(msg).Warn("CStateGameplayMatch::OnResultListAck", "rows past six");
        rows.resize(kPlaces);
    }
    m_pResultDlg->SetRowCount(static_cast<int>(rows.size()));
    std::vector<ResultRow> kept;
    for (ResultRow& row : rows) {
        if (row.place >= kPlaces || room == nullptr) {
            continue; // names no dancer
        }
        if (room->placeBytesA[row.place] == 255) {
            continue;
        }
        CompleteResultRow(row, *room);
        row.record.onlineTimeMode = row.onlineTimeMode;
        row.record.onlineMinutes = static_cast<int32_t>(row.onlineMinutes);
        kept.push_back(row);
    }
    std::vector<match::ResultEntry> entries;
    // entries is built in step with kept, so one index serves both, and placed as well.
    for (const ResultRow& row : kept) {
        match::ResultEntry e;
        e.team = row.record.team;
        e.rank = row.rank;
        e.score = row.resultScore;
        const uint8_t d = DancerOf(row.place);
        // ResultRows expects -1 for a dancer without a board row, so kNone is translated here.
        e.boardRow = d < kPlaces && m_boardRow[d] < kPlaces ? m_boardRow[d] : -1;
        entries.push_back(e);
    }
    const std::vector<int> placed =
        match::ResultRows(entries, m_roomMode, m_deviceZeroPlayers != 0);
    // Rows written in row order, as the dialog reveals them.
    std::vector<std::size_t> byRow(kept.size());
    for (std::size_t i = 0; i < byRow.size(); ++i) {
        byRow[i] = i;
    }
    // Sorts entry indexes by their assigned row: placed {2, 0, 1} gives byRow {1, 2, 0}.
    std::stable_sort(byRow.begin(), byRow.end(),
                     [&](std::size_t a, std::size_t b) { return placed[a] < placed[b]; });
    for (std::size_t i : byRow) {
        m_pResultDlg->SetPlayerRow(kept[i], placed[i]);
    }
    if (m_pReplay != nullptr) {
        // The end event is added before StartClock, so the recording is complete when its clock
        // starts. A spectator's replay gets the event too, but its clock is not started here.
        m_pReplay->AddEvent(static_cast<int32_t>(FrameTime() - m_gameStartTime), -1,
                            CReplay::kEndKind, 0, 0, 0, 0);
        if (m_isSpectator == 0) {
            m_pReplay->StartClock();
        }
    }
}
