// Where a point of an avatar preview's model lands on the screen: the preview places its
// root as a draw does, then the draw list's view of a preview model (the first preset
// camera, orthographic over 128 units across the viewport) maps it into the viewport.
#pragma once

#include "platform/d3dx/D3dxMath.h"

namespace Ctl2D {
class CCtlAvtShow;
}

namespace test {

struct PreviewPoint {
    float x = 0.0f;
    float y = 0.0f;
    bool inside = false; // within the preview's viewport
};

// A point in the main model's own space; without a main model, a point outside.
PreviewPoint ProjectInPreview(Ctl2D::CCtlAvtShow& preview, const D3DXVECTOR3& modelPoint);

} // namespace test
