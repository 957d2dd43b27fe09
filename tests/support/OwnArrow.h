// The own player's arrow as the screen shows it: where the marker stands against the point
// over the head it marks, and what its rectangle shows drawn with the marker and without.
#pragma once

#include <functional>

#include "system/Rect.h"
#include "tests/support/Golden.h"

namespace Ctl2D {
class CCtlBase;
}

namespace test {

struct ArrowReading {
    RECT rect{};     // on the screen
    int area = 0;    // pixels of rect inside the picture
    int changed = 0; // pixels that differ once the marker is hidden
    int yellow = 0;  // of those, pixels the sample's yellow marker tints
};

// Where the marker over the point (headX, headY) stands on the screen.
RECT MarkerOver(float headX, float headY);
// The marker's place lies on the screen and clear of what a play screen draws over the
// layers: the note lanes on the left and the shown score board ("win2").
bool MarkerInTheClear(float headX, float headY);

// Called once a frame with the head point: true when the marker's place is in the clear and
// the point stands where it stood the frame before (the tags follow the heads a frame late,
// so a moving camera leaves them behind).
class MarkerWatch {
public:
    bool SteadyInTheClear(float headX, float headY);

private:
    bool m_seen = false;
    float m_x = 0, m_y = 0;
};

// Draws one frame with the arrow as it is and one with it hidden (then shows it again);
// draw draws a frame and reads it back without stepping the game.
ArrowReading ReadArrow(Ctl2D::CCtlBase& arrow, const std::function<Picture()>& draw);

// The arrow and every control above it shown, its rectangle on the screen, centred over
// (headX, headY) and just above it, and drawn there: its shape's pixels change when it is
// hidden, most of them in the marker's yellow.
void ExpectArrowOverHead(Ctl2D::CCtlBase& arrow, float headX, float headY,
                         const std::function<Picture()>& draw);

} // namespace test
