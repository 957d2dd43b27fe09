// The couple scoreboard (game mode 2): rows by rank group, or one row per couple
// representative and its team mates by the pairing setting the state took at its start.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "state/play/CoupleRules.h"
#include "state/play/GameplayControls.h"
#include "state/play/StateGameplay.h"

namespace {

constexpr uint32_t kCoupleOwnColour = 0xFFFEFF96u;
constexpr uint32_t kCoupleOtherColour = 0xFFFFAE11u;
constexpr uint32_t kCoupleOutline = 0xFFA61B00u;

// A colour of 0 leaves the label's colours as they are; the clearing pass uses it to empty the
// text alone.
void CoupleBoardText(Ctl2D::CCtlLabel* label, const char* text, uint32_t colour) {
    if (label != nullptr) {
        label->SetText(text);
        if (colour != 0) {
            label->m_textColour = colour;
            label->m_outlineColour = kCoupleOutline;
        }
    }
}

void CoupleBoardNumber(Ctl2D::CCtlNumLabel* num, int32_t v) {
    if (num != nullptr) {
        num->SetValue(v);
    }
}

} // namespace

// Gathers scores, rank groups and teams by dancer slot, lets ComputeCoupleBoard give each slot a
// row, then writes the labels. It returns false with no label changed when there is no room or the
// board falls back.
bool CStateGameplay::RefreshCoupleScoreboard() {
    const CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return false;
    }
    play::CoupleBoardInput in;
    in.players = std::min<uint32_t>(playerCount, kPlayers);
    in.pairing = couplePairing;
    for (int p = 0; p < kPlayers; ++p) {
        // Place and dancer slot are different numbers: the rank group is read by place p, but
        // stored by slot d like the score and team.
        const uint8_t d = seatToDancer[p];
        if (d < in.players && dancers[d] != nullptr) {
            in.present[d] = true;
            in.scores[d] = dancers[d]->score;
            in.groups[d] = room->placeBytesB[p];
            in.teams[d] = dancers[d]->ringLevel;
        }
    }
    std::memcpy(in.couples, couples, sizeof in.couples);
    const play::CoupleBoard b = play::ComputeCoupleBoard(in);
    if (b.fallback) {
        couplePairing = 1; // for the rest of the game
        return false;
    }
    // The rows are emptied first because the next loop writes only those given to a present
    // dancer; the others would keep old names and scores.
    for (int r = 0; r < kPlayers; ++r) {
        CoupleBoardText(m_ui->nick[r], "", 0);
        CoupleBoardText(m_ui->score[r], "", 0);
        if (auto* bar = m_ui->hpBar[r]) {
            bar->SetPos(0);
            bar->SetVisible(false);
        }
    }
    for (int p = 0; p < kPlayers; ++p) {
        const uint8_t d = seatToDancer[p];
        // The last test skips a dancer without a row and keeps b.rows[d] from indexing past the
        // labels.
        if (room->places[p] == nullptr || d >= kPlayers || dancers[d] == nullptr ||
            b.rows[d] >= kPlayers) {
            continue;
        }
        const uint32_t colour = p == room->ownPlace ? kCoupleOwnColour : kCoupleOtherColour;
        CoupleBoardText(m_ui->nick[b.rows[d]], room->places[p]->name, colour);
        char text[16];
        std::snprintf(text, sizeof text, "%d", dancers[d]->score);
        CoupleBoardText(m_ui->score[b.rows[d]], text, colour);
    }
    // The two labels below show the own rank and the count it is measured against, so for a
    // spectator they are left alone.
    if (spectator != 0) {
        return true;
    }
    const uint8_t own = ownDisplayIndex;
    // Settings 1 and 3 rank the own team among the representatives, the others rank the own dancer
    // among all players. Rows count from 0, so row 2 shows as rank 3, and 0 stands for no rank.
    if (couplePairing != 1 && couplePairing != 3) {
        CoupleBoardNumber(m_ui->playerCount, static_cast<int32_t>(playerCount));
        CoupleBoardNumber(m_ui->myCurRank,
                          own < kPlayers && b.rows[own] < kPlayers ? b.rows[own] + 1 : 0);
    } else {
        const uint8_t team = ownDancer != nullptr ? ownDancer->ringLevel : 0;
        CoupleBoardNumber(m_ui->playerCount, static_cast<int32_t>(b.repCount));
        CoupleBoardNumber(m_ui->myCurRank, team <= 3 && b.teamPosition[team] != play::kNoSeat
                                               ? b.teamPosition[team] + 1
                                               : 0);
    }
    return true;
}
