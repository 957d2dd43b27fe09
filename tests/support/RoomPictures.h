// A room state's screen as a player sees it, for pictures: the sample pack on the OpenGL
// device under Xvfb (SampleClient, every clock stopped), the models with the own player and
// the players a shot seats on their spots, the state built and entered, its frames stepped
// and the frame compared with a golden; and what every such picture is checked for: each
// preview frames its player's head, the players' names and the place marks stand over the
// previews, and nothing of the screen's panels stands over a dancer or a chat bubble.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FakeServices.h"

class CRoomMgr;
class CStateRoom;

namespace test {

// One picture of a room state: up to six players (the own one first) on their places, the
// state built, one hook after its entry, the room run on when asked, two frames, the golden
// compared.
struct RoomShot {
    test::FakeNormalTimer* serverClock = nullptr; // the kernel takes it
    uint8_t ownPlace = 0;
    int placeOf[6] = {0, 1, 2, 3, 4, 5};
    int players = 6; // the first this many of placeOf are seated
    std::function<void(CRoomMgr&)> setUp;
    // Where each of them stands (x, z): the own player in the middle of the walk area, the
    // others around him, near and far, apart on the screen.
    float spots[6][2] = {{0, 20}, {43, 40}, {-45, 44}, {56, 5}, {-57, 10}, {18, 0}};
    std::function<void(CRoomMgr&)> seated; // after the players are seated
    std::function<std::unique_ptr<CStateRoom>()> make;
    std::function<void(CStateRoom&)> entered;
    // How long the room runs on after the entry hook before the two frames, in frames of
    // 16 ms on every clock (walks end, gestures and idles play); running is called before
    // each of them with its time, in ms since the entry.
    uint32_t runMs = 0;
    std::function<void(CStateRoom&, uint32_t ms)> running;
    std::vector<const char*> colouredMarks; // the ready and owner marks the room shows
    const char* golden = "";                // none: only the checks
    std::function<void(CStateRoom&)> drawn; // after the frame is drawn
};

void ExpectRoomGolden(const RoomShot& shot);

// Each speaker's bubbles stand over its head, clear of it, on the screen, and cover no
// player's head.
void ExpectBubblesOverHeads(CStateRoom& state, const std::vector<int>& speakers);

// A line said in the room, as the server hands it on.
void Say(CStateRoom& state, const char* sender, const std::string& text);

} // namespace test
