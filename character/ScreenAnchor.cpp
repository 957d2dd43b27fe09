/*
 * Projects a world point to base-screen pixels. View and projection are applied in two steps
 * because the depth handed back is the view-space z, which the projection would replace.
 */
#include "character/ScreenAnchor.h"

#include <cmath>

#include "system/CameraMgr.h"

bool ProjectToScreen(const D3DXVECTOR3& point, float* x, float* y, float* depth) {
    if (g_pCameraMgr == nullptr) {
        return false;
    }
    D3DXVECTOR4 view;
    D3DXVec3Transform(&view, &point, &g_pCameraMgr->GetViewMatrix());
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &view, &g_pCameraMgr->GetProjectionMatrix());
    // Written as a negated test so that a NaN w is refused too.
    if (!(clip.w > 0.0f)) {
        return false;
    }
    // Maps -1..1 to 0..800; y is flipped, so 0.5 becomes 150.
    const float sx = (clip.x / clip.w + 1.0f) * 400.0f;
    const float sy = 300.0f - clip.y / clip.w * 300.0f;
    // Far off-screen points stay floats: only values an int can hold are truncated.
    if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > 1e9f || std::fabs(sy) > 1e9f) {
        return false;
    }
    *x = static_cast<float>(static_cast<int>(sx));
    *y = static_cast<float>(static_cast<int>(sy));
    *depth = view.z;
    return true;
}
