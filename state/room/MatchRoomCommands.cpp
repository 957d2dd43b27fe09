// The match room's countdown, the server's start of a game, and the commands that differ
// from the room state's (leaving, views, hit effects, scene, team, the song panel).
#include <cstdio>
#include <cstring>
#include <vector>

#include "2DControl/Control.h"
#include "2DControl/CtlNumLabel.h"
#include "ZorUIMgr.h"
#include "data/ItemBag.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NoteFile.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/ScreenUi.h"
#include "state/room/RoomUi.h"
#include "state/room/StateMatchRoom.h"
#include "system/ClientConfig.h"
#include "system/LogMgr.h"

using namespace screenui;
using roomui::RoomUi;

namespace {

constexpr const char* kMatchWho = "CStateMatchRoom";
// RefreshSongPanel indexes this with the room kind and checks against 9, so the length and that
// bound belong together.
constexpr float kMatchSpeeds[9] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 6.0f, 8.0f};

} // namespace

// Stores the end time on the server's clock, in milliseconds. A message that is too short leaves a
// running countdown as it was.
void CStateMatchRoom::OnMatchClockAck(CMsg& msg) {
    CMsgReader r(msg);
    const uint32_t end = r.Get<uint32_t>();
    if (!r.Ok()) {
        r.Drop("CStateMatchRoom::OnMatchClockAck");
        return;
    }
    countdownEnd = end;
    countdownActive = 1;
}

void CStateMatchRoom::UpdateCountdown() {
    const uint32_t now = ServerNow();
    // Once the end is reached the labels keep their last value; the return also keeps the unsigned
    // subtraction below from wrapping round.
    if (now >= countdownEnd) {
        return;
    }
    // Fractions of a second are cut off: an end of 95000 at time 32500 leaves 62500 ms, shown as
    // 62 seconds. During the last 999 ms the value is 0, which lets the final sound play.
    ShowCountdown((countdownEnd - now) / 1000);
}

void CStateMatchRoom::ShowCountdown(uint32_t remaining) {
    // Whole hours are dropped because there are only minute and second labels: 3725 seconds become
    // 125, shown as 2 and 5.
    const uint32_t r = remaining % 3600;
    if (timeMinuteLabel != nullptr) {
        timeMinuteLabel->SetNumber(r / 60);
    }
    if (timeSecondLabel != nullptr) {
        timeSecondLabel->SetNumber(r % 60);
    }
    // This runs many times within a second, so the counter is lowered after each sound to play it
    // once. At 0 sound 17 replaces 16 and the counter becomes -1, which no second can equal, so
    // the ticking ends.
    if (r / 60 == 0 && static_cast<int32_t>(r % 60) == tickCounter) {
        PlaySound(tickCounter != 0 ? 16 : 17);
        --tickCounter;
    }
}

void CStateMatchRoom::OnMatchStart(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    CRoomMgr* room = g_pRoomMgr;
    if (!r.Ok() || room == nullptr) {
        r.Drop("CStateMatchRoom::OnMatchStart");
        return;
    }
    // A refusal is passed on too, since ApplyMatchStart handles the view choice for every result.
    // 11 is also the playStateId set in the constructor.
    ApplyMatchStart(result, 11);
}

// Common end of both ways into a game. leavePending is set at once, unlike in OnLeaveRoomAck,
// where the end of an effect normally sets it.
void CStateMatchRoom::StartGameLeave(int32_t nextState) {
    nextStateId = nextState;
    switchBackground = 1;
    leavePending = 1;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    RoomUi::SetPushed("start", false);
    Box(0, "游戏开始……");
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBgm(1);
    }
}

void CStateMatchRoom::ApplyMatchStart(int32_t result, int32_t nextState) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    // Only result 0 starts the leave and copies the places; the view choice below is stored
    // whatever the result.
    if (result == 0) {
        room->teamLayout = 0;
        StartGameLeave(nextState);
        // Places without a record keep the names of an earlier game.
        for (int p = 0; p < kPlayerPlaces; ++p) {
            if (const CPlayerInfo* rec = room->places[p]) {
                room->placeNames[p] = rec->name;
                room->placeBytesA[p] = rec->team;
                room->placeBytesB[p] = rec->isListed;
            }
        }
    }
    if (g_pClientConfig != nullptr) {
        // Sub modes 2 to 4 force the normal view even when "Lean" is pushed.
        const bool flat = room->subMode >= 2 && room->subMode <= 4;
        g_pClientConfig->SetLeanView(!flat && RoomUi::IsPushed("Lean"));
    }
}

void CStateMatchRoom::OnEffectArrowClick(uintptr_t, uintptr_t sender, uintptr_t) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    // A skin outside 0 to 10 counts as 0 before the step. The steps go round: next from 10 gives
    // 11 % 11 = 0, and back from 0 gives 10. Every sender but "eftnext" steps back.
    const int32_t index = room->noteSkin >= 0 && room->noteSkin <= 10 ? room->noteSkin : 0;
    room->noteSkin =
        SenderName(sender) == "eftnext" ? (index + 1) % 11 : (index == 0 ? 10 : index - 1);
    ShowHitEffect(room->noteSkin);
}

// The pictures are numbered from 1, so index 0 shows hiteft1 and index 11 shows hiteft12. An index
// outside 0 to 11 hides them all.
void CStateMatchRoom::ShowHitEffect(int32_t index) {
    for (int i = 1; i <= 12; ++i) {
        Show(Named("hiteft%d", i), false);
    }
    if (index >= 0 && index <= 11) {
        Show(Named("hiteft%d", index + 1), true);
    }
}

void CStateMatchRoom::RefreshSongPanel() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    char text[16];
    // Room kind 3 gives "2.5"; a kind of 9 or more falls back to the first entry, "1.0".
    std::snprintf(text, sizeof text, "%.1f", kMatchSpeeds[room->roomKind < 9 ? room->roomKind : 0]);
    RoomUi::SetText("songspeed", text);
    // The song is not revealed: a fixed text says that the event has set it, and the id and level
    // stay blank.
    RoomUi::SetText("songname", plat::Gbk(" 赛事指定歌曲 "));
    RoomUi::SetText("songid", " ");
    Show("songlevel", false);
}

void CStateMatchRoom::OnLeaveRoomClick() {
    // The button's own state is tested because OnEscape also calls this, without any click on the
    // button.
    if (!IsEnabled("leaveroom")) {
        return;
    }
    CStateRoom::OnLeaveRoomClick();
}

void CStateMatchRoom::OnLeaveRoomAck(CMsg& msg) {
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop(kMatchWho);
        return;
    }
    // The server refused: only the waiting box is closed and the player stays in the room.
    if (result != 0) {
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->CloseMessageBox();
        }
        return;
    }
    nextStateId = 4;
    switchBackground = 1;
    // Each effect is started on its own if the layout has it, but only "tranwin12" decides when
    // the room is left.
    for (const char* e : {"tranwin12", "tranwin22", "tranwin32"}) {
        if (Effect(e) != nullptr) {
            StartEffect(e);
        }
    }
    PlaySound(3);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    // leavePending comes with the end of "tranwin12"; without it nothing would ever leave.
    if (Effect("tranwin12") == nullptr) {
        leavePending = 1;
    }
}

void CStateMatchRoom::OnKickedToLobby() {
    nextStateId = 4;
    switchBackground = 1;
    // Here the effects run all together or not at all. If one is missing, leavePending is set
    // directly below; otherwise the end of "tranwin12" completes the leave.
    const bool all = Effect("tranwin12") && Effect("tranwin22") && Effect("tranwin32");
    if (all) {
        for (const char* e : {"tranwin12", "tranwin22", "tranwin32"}) {
            StartEffect(e);
        }
    }
    PlaySound(3);
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    if (!all) {
        leavePending = 1;
    }
}

// Keeps the two buttons exclusive: any sender but "Lean" selects the normal view. The pushed state
// is the only record of the choice until ApplyMatchStart reads it.
void CStateMatchRoom::OnViewButton(uintptr_t, uintptr_t sender, uintptr_t) {
    const bool lean = SenderName(sender) == "Lean";
    RoomUi::SetPushed("Lean", lean);
    RoomUi::SetPushed("Normal", !lean);
}

void CStateMatchRoom::OnStartGameAck(CMsg& msg) {
    CRoomMgr* room = g_pRoomMgr;
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    // Both chart headers always come, and nothing after them; the lean view is not saved.
    std::vector<uint8_t> bytes(2 * sizeof(NoteHeader));
    // The headers are read only after result 0, so a refusal that carries just its code is still a
    // good message.
    if (r.Ok() && result == 0) {
        for (uint8_t& b : bytes) {
            r >> b;
        }
    }
    if (!r.Ok() || room == nullptr) {
        r.Drop("CStateMatchRoom::OnStartGameAck");
        return;
    }
    if (result != 0) {
        ShowStartRefusal(result);
        return;
    }
    NoteHeader a{}, b{};
    // The headers are copied out of the byte buffer instead of being read in place, so its
    // alignment does not matter.
    std::memcpy(&a, bytes.data(), sizeof a);
    std::memcpy(&b, bytes.data() + sizeof a, sizeof b);
    const CPlayerInfo* me = Local();
    // The local player's isListed flag picks the second header; without a local player the first
    // is used.
    room->SetNoteHeader(0, me != nullptr && me->isListed != 0 ? &b : &a);
    int teams[3] = {};
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        if (rec != nullptr && rec->team >= 1 && rec->team <= 3) {
            ++teams[rec->team - 1];
        }
    }
    // Three teams of two must be tested first, because they also meet the next condition. Teams of
    // 2, 2 and 0 give layout 1, 3, 3 and 0 give 2, and 1, 2 and 3 give 0.
    if (teams[0] == 2 && teams[1] == 2 && teams[2] == 2) {
        room->teamLayout = 3;
    } else if ((teams[0] == 2) + (teams[1] == 2) + (teams[2] == 2) >= 2) {
        room->teamLayout = 1;
    } else if ((teams[0] == 3) + (teams[1] == 3) + (teams[2] == 3) >= 2) {
        room->teamLayout = 2;
    } else {
        room->teamLayout = 0;
    }
    StartGameLeave(10);
    // Unlike ApplyMatchStart, this clears the name and both bytes of an empty place, so nothing
    // remains from an earlier game.
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        room->placeNames[p] = rec != nullptr ? rec->name : "";
        room->placeBytesA[p] = rec != nullptr ? rec->team : 0;
        room->placeBytesB[p] = rec != nullptr ? rec->isListed : 0;
    }
    for (CPlayerInfo* rec : room->places) {
        if (rec != nullptr) {
            rec->pose = 255;
        }
    }
    room->gameStartByte = 1;
}

void CStateMatchRoom::OnStartButtonClick() {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    // These modes use the room state's own start rules; the team check below is for mode 0 alone.
    if (room->mode == 1 || room->mode == 2 || room->mode == 5) {
        CStateRoom::OnStartButtonClick();
        return;
    }
    if (room->mode != 0) {
        // The pet mode and modes the server should never set: logged, nothing sent.
        ZOR_LOG(LOG_WARNING, "CStateMatchRoom::OnStartButtonClick",
                "OnStartButtonClick Error: Wrong TeamMode! (mode %u)", unsigned{room->mode});
        return;
    }
    // Mode 0 has no ShowTime branch: the team rule alone decides.
    room->teamLayout = 0;
    // Free counts the players whose team is outside 1 to 3; empty places count nowhere.
    int free = 0, a = 0, b = 0, c = 0;
    for (int p = 0; p < kPlayerPlaces; ++p) {
        const CPlayerInfo* rec = room->places[p];
        if (rec == nullptr) {
            continue;
        }
        a += rec->team == 1 ? 1 : 0;
        b += rec->team == 2 ? 1 : 0;
        c += rec->team == 3 ? 1 : 0;
        free += rec->team < 1 || rec->team > 3 ? 1 : 0;
    }
    // True when exactly two teams have n players and the third has none: 2, 2 and 0 pass for n =
    // 2, while 2, 2 and 1 do not. This is stricter than the count in OnStartGameAck.
    auto pair = [&](int n) {
        return (a == n && b == n && c == 0) || (a == n && c == n && b == 0) ||
               (b == n && c == n && a == 0);
    };
    int layout = -1;
    if (a == 2 && b == 2 && c == 2) {
        layout = 3;
    } else if (pair(2)) {
        layout = 1;
    } else if (pair(3)) {
        // Nobody has chosen a team and at least one player is present, so the game is free for
        // all.
        layout = 2;
    } else if (a == 0 && b == 0 && c == 0 && free >= 1) {
        layout = 0;
    }
    // Any other split is refused with a box that asks to check the teams; nothing is sent and
    // teamLayout stays at the 0 set above.
    if (layout < 0) {
        Box(1, "VS模式无法开局,请检查组队是否正确！");
        return;
    }
    room->teamLayout = layout;
    CMsg msg;
    msg.ID(4010);
    Send(msg, 1);
}

// Rebuilds the item id of each function pair from its saved bag position. The ids are emptied
// first, so a pair whose position holds no record ends up as kEmptyItem instead of keeping an old
// item.
void CStateMatchRoom::OnItemBagAck() {
    CPlayerInfo* me = Local();
    if (me == nullptr || g_pItemBag == nullptr) {
        return;
    }
    // The match room takes pairs 16 and 17 their saved positions, so that they stay
    // empty; pair 11 keeps its item as the list finds it.
    constexpr int kKeptPair = 11;
    const bool emptyPairs = EmptiesPairs16And17();
    if (emptyPairs) {
        me->functionItems[16].bagSlot = -1;
        me->functionItems[17].bagSlot = -1;
    }
    for (int pair = 0; pair < PlayerValues::kFunctionItems; ++pair) {
        if (pair != kKeptPair) {
            me->functionItems[pair].itemId = kEmptyItem;
        }
    }
    for (const BagItemRecord& item : g_pItemBag->Items()) {
        const auto slot = static_cast<int16_t>(item.bagSlot);
        for (int pair = 0; pair < PlayerValues::kFunctionItems; ++pair) {
            // A record at bag position 65535 reads as -1: it fills no cleared pair either.
            const bool emptied = emptyPairs && (pair == 16 || pair == 17);
            // A pair saved at position 40 takes the id of the record whose bagSlot is 40. The
            // search does not stop at the first match, so pairs with the same position all get the
            // item.
            if (pair != kKeptPair && !emptied && me->functionItems[pair].bagSlot == slot) {
                me->functionItems[pair].itemId = static_cast<int32_t>(item.itemId);
            }
        }
    }
    // This comes last, so that it works on the finished pairs.
    ApplyItemBag();
}
