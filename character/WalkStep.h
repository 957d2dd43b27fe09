// Walking toward a target along one of the four directions (0: +z, 1: -x, 2: -z, 3: +x),
// shared by the stage dancer and the room character.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxMath.h"

// The facing (degrees) of each walking direction.
inline constexpr float kWalkFacing[4] = {180, 90, 0, 270};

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

// Moves `position` by `step` in the walking direction; no such direction, no move.
inline void StepAlongWalk(int32_t direction, float step, D3DXVECTOR3& position) {
    switch (direction) {
    case 0:
        position.z += step;
        break;
    case 1:
        position.x -= step;
        break;
    case 2:
        position.z -= step;
        break;
    case 3:
        position.x += step;
        break;
    default:
        break;
    }
}

// True when `position` has reached or gone past the stop in the walking direction.
inline bool WalkStopPassed(int32_t direction, const D3DXVECTOR3& stop,
                           const D3DXVECTOR3& position) {
    switch (direction) {
    case 0:
        return position.z >= stop.z;
    case 1:
        return position.x <= stop.x;
    case 2:
        return position.z <= stop.z;
    case 3:
        return position.x >= stop.x;
    default:
        return false;
    }
}
