#include "data/RoomMgr.h"

#include <algorithm>
#include <iterator>

#include "platform/net/Netvio.h"

CRoomMgr* g_pRoomMgr = nullptr;

namespace {

constexpr uint16_t kRoomOnlyIds[] = {2005, 3001, 3003, 3004, 3006, 3007, 3009, 3010, 3014,
                                     3022, 3026, 3032, 4001, 4003, 4005, 4007, 4009, 7522};

} // namespace

CRoomMgr::CRoomMgr() {
    g_pRoomMgr = this;
}

CRoomMgr::~CRoomMgr() {
    if (g_pRoomMgr == this) {
        g_pRoomMgr = nullptr;
    }
}

bool CRoomMgr::OnNetMessage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    if (std::find(std::begin(kRoomOnlyIds), std::end(kRoomOnlyIds), id) != std::end(kRoomOnlyIds)) {
        return inRoom;
    }
    return true;
}
