/*
 * Holds the view of the current frame in one shared object. CaptureSceneView reads the device's
 * two transforms and Set derives the eye and six frustum planes from them, which IsBoxVisible then
 * tests boxes against. Until the first capture the view is built from identity matrices, so the
 * planes bound x and y to -1..1 and z to 0..1.
 */
#include "system/SceneView.h"

#include "platform/gfx/D3d9.h"

namespace {

SceneView g_view = [] {
    SceneView v;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    v.Set(identity, identity);
    return v;
}();

} // namespace

void SceneView::Set(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
    this->view = view;
    this->projection = projection;
    D3DXMATRIX inverse;
    // A view matrix that cannot be inverted leaves the eye where it was, while the planes below
    // are still rebuilt.
    if (D3DXMatrixInverse(&inverse, nullptr, &view) != nullptr) {
        eye = D3DXVECTOR3(inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]);
    }
    // Planes of the combined matrix (clip space x, y in [-w, w], z in [0, w]).
    const D3DXMATRIX m = view * projection;
    auto column = [&](int c) { return D3DXVECTOR4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]); };
    const D3DXVECTOR4 cx = column(0), cy = column(1), cz = column(2), cw = column(3);
    const D3DXVECTOR4 rows[6] = {cw + cx, cw - cx, cw + cy, cw - cy, cz, cw - cz};
    for (int i = 0; i < 6; ++i) {
        const D3DXPLANE p(rows[i].x, rows[i].y, rows[i].z, rows[i].w);
        D3DXPlaneNormalize(&planes[i], &p);
    }
}

bool SceneView::IsBoxVisible(const D3DXVECTOR3& minimum, const D3DXVECTOR3& maximum) const {
    for (const D3DXPLANE& p : planes) {
        // The box corner furthest along the plane's normal.
        const float x = p.a >= 0 ? maximum.x : minimum.x;
        const float y = p.b >= 0 ? maximum.y : minimum.y;
        const float z = p.c >= 0 ? maximum.z : minimum.z;
        // For the plane x >= -1, stored as (1, 0, 0, 1), a box with maximum.x = -2 gives -1 and is
        // rejected.
        if (p.a * x + p.b * y + p.c * z + p.d < 0) {
            return false;
        }
    }
    return true;
}

SceneView& CurrentSceneView() {
    return g_view;
}

void CaptureSceneView(IDirect3DDevice9* device) {
    if (device == nullptr) {
        return;
    }
    D3DXMATRIX view, projection;
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    g_view.Set(view, projection);
}
