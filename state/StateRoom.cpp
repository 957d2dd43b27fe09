/*
 * Waits for the server's start reply and then leads the player from the room into the song.
 * OnNetMessage passes message 4011 to OnStartGameAck, which reads it, stores the song's data in
 * the shared g_pRoomMgr and leaves the next state's id in nextStateId. MainStep polls that field
 * and performs the switch once the screen has faded out. The message handler never changes the
 * state itself.
 */
#include "state/StateRoom.h"

#include <cstdio>
#include <vector>

#include "2DControl/BGMgr.h"
#include "ZorUIMgr.h"
#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/NoteFile.h"
#include "sound/SoundMgr.h"
#include "system/StateMgr.h"

void CStateRoom::MainStep() {
    if (nextStateId < 0) {
        return;
    }
    // The switch waits for the fade when there is a screen to fade.
    if (g_pZorUIMgr != nullptr && !(g_pZorUIMgr->IsFading() && g_pZorUIMgr->IsFadeDone())) {
        // The request stays in nextStateId, so the test is repeated on the next step. Both
        // conditions must hold: a fade has to be in progress and be done, so a request without a
        // FadeOut would keep waiting here.
        return;
    }
    const auto next = static_cast<uint32_t>(nextStateId);
    // Cleared before ChangeState, so the same request cannot be made twice.
    nextStateId = -1;
    if (g_pBGMgr != nullptr) {
        g_pBGMgr->SetType(static_cast<int>(next));
    }
    if (g_pStateMgr != nullptr) {
        g_pStateMgr->ChangeState(next);
    }
}

void CStateRoom::OnNetMessage(CMsg& msg) {
    if (msg.GetID() == 4011) {
        OnStartGameAck(msg);
    }
}

void CStateRoom::OnStartGameAck(CMsg& msg) {
    CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr) {
        return;
    }
    CMsgReader r(msg);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        r.Drop("CStateRoom::OnStartGameAck");
        return;
    }
    if (result != 0) {
        return; // the refusal texts come with the room itself
    }
    // Sub-modes 3 and 4 send a single header. Chart B then stays unread, which is why header A is
    // used below even if deviceList is set.
    const bool newGn = room->subMode == 3 || room->subMode == 4;
    NoteHeader a;
    NoteHeader b;
    msg.ReadData(a.bytes, NoteHeader::kSize);
    if (!newGn) {
        msg.ReadData(b.bytes, NoteHeader::kSize);
    }
    uint8_t width = 0;
    uint8_t height = 0;
    std::vector<uint8_t> grid;
    uint32_t petValue = 0;
    uint8_t petByte = 0;
    if (room->mode == CRoomMgr::kModeItemBattle) {
        r >> width >> height;
        // Both sides are single bytes, so the grid has at most 255 x 255 = 65025 cells; it is
        // sized only after Count has accepted that number.
        if (r.Ok() && r.Count(uint64_t{width} * height, 1)) {
            grid.resize(static_cast<std::size_t>(width) * height);
            msg.ReadData(grid.data(), grid.size());
        }
    } else if (room->mode == 6) {
        r >> petValue >> petByte;
    }
    // Up to here everything was read into locals, so a message dropped at this point leaves the
    // room unchanged.
    if (!r.Ok()) {
        r.Drop("CStateRoom::OnStartGameAck");
        return;
    }
    if (room->mode == CRoomMgr::kModeItemBattle) {
        room->SetItemGrid(width, grid);
    } else if (room->mode == 6) {
        room->petGameValue = petValue;
        room->petGameByte = petByte;
    }
    // The keyboard lists play chart B.
    room->SetNoteHeader(0, room->deviceList != 0 && !newGn ? &b : &a);
    // Every place is rewritten, so an empty one gets an empty name, 255 and 0 instead of keeping
    // values from an earlier start.
    for (int p = 0; p < CRoomMgr::kPlayerPlaces; ++p) {
        const CPlayerInfo* player = room->places[p];
        room->placeNames[p] = player != nullptr ? player->name : "";
        room->placeBytesA[p] = player != nullptr ? player->team : 255;
        room->placeBytesB[p] = player != nullptr ? player->isListed : 0;
    }
    for (CPlayerInfo* player : room->places) {
        if (player != nullptr) {
            player->pose = 255;
        }
    }
    room->gameStartByte = 1;
    // Id 10 is CStateGameplay in CreateGameState; MainStep picks it up after the fade started
    // below.
    nextStateId = 10;
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->FadeOut(1000);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBgm(1);
    }
}
