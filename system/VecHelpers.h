// Small vector helpers of the render engine and the characters.
#pragma once

#include "platform/d3dx/D3dxTypes.h"

// Degrees to radians, as the engine's effect and scene data are converted.
inline constexpr float kDegToRad = 0.017453292f;

// out = (a.x b.x, a.y b.y, a.z b.z). out may alias a or b.
D3DXVECTOR3* Vec3Modulate(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b);

// Rotates v by the unit quaternion q in single precision. out may alias v.
D3DXVECTOR3* Vec3RotateByQuat(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXQUATERNION* q);
