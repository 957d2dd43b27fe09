// Room model. Temporary: only the fields and the message filter that the core reads; the
// full model replaces this file.
#pragma once

#include <cstdint>

class CMsg;

class CRoomMgr {
public:
    CRoomMgr();
    ~CRoomMgr();
    CRoomMgr(const CRoomMgr&) = delete;
    CRoomMgr& operator=(const CRoomMgr&) = delete;

    // Updates the room model and tells whether the message may reach the current state:
    // room messages pass only while the player is in a room.
    bool OnNetMessage(CMsg& msg);

    uint16_t serverType = 0; // below 5 ordinary, 5 match, 6 stage match
    uint8_t mode = 0;
    uint8_t subMode = 0;
    bool inRoom = false;
};

extern CRoomMgr* g_pRoomMgr;
