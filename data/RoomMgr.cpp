#include "data/RoomMgr.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "note/NoteFile.h"
#include "platform/net/Netvio.h"

CRoomMgr* g_pRoomMgr = nullptr;

namespace {

// Messages that belong to the room: they change the model and reach the state only while
// the room's messages are on.
constexpr uint16_t kRoomOnlyIds[] = {2005, 3001, 3003, 3004, 3006, 3007, 3009, 3010, 3014,
                                     3022, 3026, 3032, 4001, 4003, 4005, 4007, 4009, 7522};

constexpr uint32_t kRandomSongTag = 1;
constexpr uint32_t kSceneTag = 2;

bool IsRoomOnly(uint16_t id) {
    return std::find(std::begin(kRoomOnlyIds), std::end(kRoomOnlyIds), id) !=
           std::end(kRoomOnlyIds);
}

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
    ResetRoom();
}

CRoomMgr::~CRoomMgr() {
    for (NoteHeader*& header : noteHeaders) {
        delete header;
        header = nullptr;
    }
    if (g_pRoomMgr == this) {
        g_pRoomMgr = nullptr;
    }
}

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
}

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
    if (round >= roundGrids.size()) {
        roundGrids.resize(round + 1);
        roundGridWidths.resize(round + 1, 0);
    }
    roundGridWidths[round] = width;
    roundGrids[round] = cells;
}

uint8_t CRoomMgr::GetRoundGridCell(uint32_t round, uint32_t row, uint32_t column) const {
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
        for (uint32_t& v : roomValues3037) {
            msg >> v;
        }
        return roomMessagesOn != 0;
    }
    if (!IsRoomOnly(id)) {
        return true;
    }
    if (!roomMessagesOn) {
        return false;
    }
    switch (id) {
    case 3026: {
        uint32_t v = 0;
        msg >> v;
        optionBit = static_cast<uint8_t>(v & 1);
        optionWord = v > 5 ? 0 : v >> 1;
        break;
    }
    case 4001: {
        uint8_t unused = 0;
        msg >> songId >> songLevel >> unused >> levelFilter;
        if (mode == 0 || mode == 2) {
            savedSongId = songId;
            savedLevel = songLevel;
            savedFilter = levelFilter;
        } else if (mode == 1) {
            savedFilterMode1 = levelFilter;
        }
        if (songId >> 24 == kRandomSongTag) {
            songId &= 0x00FFFFFFu;
        }
        break;
    }
    case 4003:
        msg >> sceneId >> sceneByte;
        if (sceneId >> 24 == kSceneTag) {
            sceneId &= 0x00FFFFFFu;
        }
        break;
    case 4007: {
        uint8_t unused = 0;
        msg >> mode >> subMode >> unused >> showTime;
        if (mode == 4) {
            mode = 0;
            showTime = 1;
        }
        break;
    }
    case 7522:
        msg >> pushByte;
        break;
    default:
        break; // the place and header messages come with the full room model
    }
    return true;
}
