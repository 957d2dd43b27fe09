// Walking toward a target along one of the four directions (0: +z, 1: -x, 2: -z, 3: +x),
// shared by the stage dancer and the room character.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxMath.h"

// True when the target still lies ahead of `from` in the walking direction.
inline bool WalkTargetAhead(int32_t direction, const D3DXVECTOR3& target,
                            const D3DXVECTOR3& from) {
    switch (direction) {
    case 0:
        return target.z > from.z;
    case 1:
        return target.x < from.x;
    case 2:
        return target.z < from.z;
    default:
        return target.x > from.x;
    }
}

// Puts `position` on the target along the walking axis only.
inline void SnapToWalkTarget(int32_t direction, const D3DXVECTOR3& target,
                             D3DXVECTOR3& position) {
    if (direction == 0 || direction == 2) {
        position.z = target.z;
    } else {
        position.x = target.x;
    }
}
