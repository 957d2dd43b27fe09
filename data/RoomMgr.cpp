/*
 * Keeps the client's picture of one room and decides, message by message, whether the current
 * state gets to see it as well. OnNetMessage is the way in: it deals with 4018 and 3037 itself,
 * passes ids that are not the room's, and hands the others to HandleRoomMessage, which picks a
 * handler by id. The handler's true or false goes back to the caller as the verdict. Places hold
 * player pointers that are not deleted here, while the note headers are owned copies.
 */
#include "data/RoomMgr.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "note/NoteFile.h"
#include "platform/net/Netvio.h"

CRoomMgr* g_pRoomMgr = nullptr;

namespace {

// Messages that belong to the room: they change the model and reach the state only while
// the room's messages are on.
bool IsRoomOnly(uint16_t id) {
    // Goes together with the switch in HandleRoomMessage: an id added here without a case there
    // ends up in OnSettings.
    switch (id) {
    case 2005:
    case 3001:
    case 3003:
    case 3004:
    case 3006:
    case 3007:
    case 3009:
    case 3010:
    case 3014:
    case 3022:
    case 3026:
    case 3032:
    case 4001:
    case 4003:
    case 4005:
    case 4007:
    case 4009:
    case 7522:
        return true;
    default:
        return false;
    }
}

constexpr const char* kRoomMgrWho = "CRoomMgr::OnNetMessage";

// The column is checked against the width on its own, because the index alone would slide into the
// next row: with width 4, row 1 and column 5 give 9, which is row 2, column 1. A width of 0 or a
// row past the end of cells gives 0.
uint8_t GridCell(const std::vector<uint8_t>& cells, uint8_t width, uint32_t row, uint32_t column) {
    if (column >= width) {
        return 0;
    }
    const std::size_t i = std::size_t{row} * width + column;
    return i < cells.size() ? cells[i] : 0;
}

} // namespace

CRoomMgr::CRoomMgr() {
    g_pRoomMgr = this;
    // Replaces some of the header's initial values: ownPlace and masterPlace start as 255 instead
    // of 0, and so do the two place byte arrays.
    ResetRoom();
}

CRoomMgr::~CRoomMgr() {
    for (NoteHeader*& header : noteHeaders) {
        delete header;
        header = nullptr;
    }
    // A newer manager may have taken the pointer over; it must survive this one's end.
    if (g_pRoomMgr == this) {
        g_pRoomMgr = nullptr;
    }
}

// Player records are let go without being freed. The mode, the song choice, the note headers, the
// grids and roomMessagesOn keep their values.
void CRoomMgr::ResetRoom() {
    std::fill(std::begin(places), std::end(places), nullptr);
    std::fill(std::begin(placeStates), std::end(placeStates), 0);
    for (std::string& name : placeNames) {
        name.clear();
    }
    std::fill(std::begin(placeBytesA), std::end(placeBytesA), 255);
    std::fill(std::begin(placeBytesB), std::end(placeBytesB), 255);
    roomName[0] = '\0';
    sceneByte = 0;
    roomNumber = 0;
    subMode = 0;
    gameStarted = 0;
    roomKindLocked = 0;
    optionWord = 0;
    optionBit = 0;
    levelFilter = 255;
    leaderPlace = kNoPlace;
    ownPlace = masterPlace = kNoPlace; // out of a room: no place of one's own
    speedSync = speedChangedLocally = 0;
    std::fill(std::begin(songWords), std::end(songWords), 0);
    petGameValue = 0;
    petGameByte = sexSplit = gameStartByte = 0;
    std::fill(std::begin(StageTargetScores), std::end(StageTargetScores), 0);
    std::fill(std::begin(StagePrizeItemsMale), std::end(StagePrizeItemsMale), 0);
    std::fill(std::begin(StagePrizeItemsFemale), std::end(StagePrizeItemsFemale), 0);
}

// Goes by the place states and not by the pointers: states 1, 1, 2, 0, 1, 3 give 3.
int CRoomMgr::GetPlayerCount() const {
    return static_cast<int>(
        std::count(std::begin(placeStates), std::begin(placeStates) + kPlayerPlaces, 1));
}

void CRoomMgr::SetNoteHeader(int index, const NoteHeader* header) {
    if (index < 0 || index >= kNoteHeaderCount) {
        return;
    }
    delete noteHeaders[index];
    noteHeaders[index] = header ? new NoteHeader(*header) : nullptr;
}

void CRoomMgr::SetItemGrid(uint8_t width, const std::vector<uint8_t>& cells) {
    itemGridWidth = width;
    itemGrid = cells;
}

uint8_t CRoomMgr::GetItemGridCell(uint32_t row, uint32_t column) const {
    return GridCell(itemGrid, itemGridWidth, row, column);
}

void CRoomMgr::SetRoundGrid(uint32_t round, uint8_t width, const std::vector<uint8_t>& cells) {
    // Skipped rounds become empty grids of width 0, which read as 0: a first call for round 2 also
    // creates rounds 0 and 1.
    if (round >= roundGrids.size()) {
        roundGrids.resize(round + 1);
        roundGridWidths.resize(round + 1, 0);
    }
    roundGridWidths[round] = width;
    roundGrids[round] = cells;
}

uint8_t CRoomMgr::GetRoundGridCell(uint32_t round, uint32_t row, uint32_t column) const {
    // Both vectors are public and can differ in length, so both are checked.
    if (round >= roundGrids.size() || round >= roundGridWidths.size()) {
        return 0;
    }
    return GridCell(roundGrids[round], roundGridWidths[round], row, column);
}

bool CRoomMgr::OnNetMessage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    if (id == 4018) {
        gameStarted = 1;
        return true;
    }
    if (id == 3037) {
        CMsgReader r(msg);
        // Read into locals first, so a message that ends early leaves the stored values as they
        // were.
        uint32_t values[3] = {};
        r >> values[0] >> values[1] >> values[2];
        if (!r.Ok()) {
            return r.Drop(kRoomMgrWho);
        }
        std::copy(std::begin(values), std::end(values), std::begin(roomValues3037));
        return roomMessagesOn != 0;
    }
    if (!IsRoomOnly(id)) {
        return true;
    }
    if (!roomMessagesOn) {
        return false;
    }
    return HandleRoomMessage(msg);
}

bool CRoomMgr::HandleRoomMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2005:
        return OnCreateRoom(msg);
    case 3001:
        return OnRoomName(msg);
    case 3003:
    case 3014:
        return OnRoomList(msg);
    case 3004:
        return OnPlayerIn(msg);
    case 3022:
        return OnMove(msg);
    case 3032:
        return OnPetChange(msg);
    case 3006:
    case 3007:
    case 3009:
    case 3010:
    case 4005:
    case 4009:
        return OnPlaceMessage(msg);
    default:
        return OnSettings(msg);
    }
}

int CRoomMgr::GetTeamCount() const {
    bool seen[4] = {};
    for (int i = 0; i < kPlayerPlaces; ++i) {
        // The test against 4 also keeps the index inside seen. Team 0 counts like the others:
        // teams 0, 0 and 1 give 2.
        if (places[i] && places[i]->team < 4) {
            seen[places[i]->team] = true;
        }
    }
    return static_cast<int>(std::count(std::begin(seen), std::end(seen), true));
}

void CRoomMgr::ForgetPlayer(const CPlayerInfo* player) {
    for (int i = 0; i < kPlaceCount; ++i) {
        // The search goes on after a match, so a record held by several places leaves them all. A
        // null player would match the empty places and open them, closed ones included.
        if (places[i] == player) {
            places[i] = nullptr;
            placeStates[i] = kPlaceOpen;
        }
    }
}
