// Screen points of 3-D positions for name tags and bubbles: the 800 x 600 base screen.
#pragma once

#include "platform/d3dx/D3dxMath.h"

// The current camera's view and projection map point to (x, y), each truncated to an
// integer, and its view-space depth. False, with nothing written, without a camera or
// when the point is at or behind the camera plane (or does not map to a finite point).
bool ProjectToScreen(const D3DXVECTOR3& point, float* x, float* y, float* depth);
