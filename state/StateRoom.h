// The game room.
//
// Temporary least form: the room does nothing but answer the start reply 4011 (its chart
// header, the item grid or pet values, the start roster) and fade to the playing state.
#pragma once

#include <cstdint>

#include "state/TemporaryState.h"

class CStateRoom : public CTemporaryState {
public:
    void MainStep() override;
    void OnNetMessage(CMsg& msg) override;
    // 4011: i32 result; when 0 header A (84 bytes), header B (84, not in sub-modes 3 and
    // 4), room mode 5: u8 width, u8 height, width x height bytes; room mode 6: u32, u8.
    void OnStartGameAck(CMsg& msg);

    int32_t nextStateId = -1;
};
