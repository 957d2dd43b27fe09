// A room of three players on places 0-2 for the match and stage states' own tests, with the
// local player among them or watching from a place of 6 or more.
#pragma once

#include <cstdint>

#include "data/RoomMgr.h"
#include "tests/state/RoomFixture.h"

namespace matchtest {

class ThreePlayers : public roomtest::RoomWorld {
protected:
    // `names` on places 0-2; a spectator "eve" on own when own is 6 or more.
    void SeatThree(const char* const (&names)[3], uint8_t own, uint8_t mode) {
        for (int p = 0; p < 3; ++p) {
            roomtest::SeatedPlayer s;
            s.name = names[p];
            Seat(p, s);
        }
        if (own >= 6) {
            roomtest::SeatedPlayer s;
            s.name = "eve";
            Seat(own, s);
        }
        room->ownPlace = own;
        room->mode = mode;
    }
};

} // namespace matchtest
