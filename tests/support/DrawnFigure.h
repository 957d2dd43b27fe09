// Whether one figure on the stage shows as the player sees a person: read from the pixels
// that differ between a frame drawn with the figure (or one of its parts) and the same
// frame drawn without it, so that whatever stands behind it is not counted, and with the
// other figures and the tags over them left out, so that none in front of it hides a part.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "platform/d3dx/D3dxMath.h"
#include "tests/support/Golden.h"

class CAvatar;

namespace test {

// Where a point of the stage lands on a screen of that size through the camera manager's
// camera as it stands.
D3DXVECTOR2 StageToScreen(const D3DXVECTOR3& point, int width, int height);

// draw draws the frame as the player sees it; the other figures on the stage (dancers and
// pets) and the name tags over the figures are left out of the frames read here. The avatar's own pixels cover its skeleton
// from the crown down both legs to the feet; a part of its own draws the head (no garment
// that reaches the feet stands in for it); its lowest pixels stand on the floor at place,
// within a tenth of its drawn height; all of it is inside the screen. Everything is drawn
// again afterwards.
::testing::AssertionResult DrawsFigureWholeAt(CAvatar& avatar,
                                              const std::function<Picture()>& draw,
                                              const D3DXVECTOR3& place);

} // namespace test
