/*
 * Builds and intersects planes stored as ax + by + cz + d = 0, and converts colors between packed
 * 8-bit ARGB and four floats. Float colors may leave the range 0 to 1 during arithmetic; they are
 * clamped only when packed again.
 */
#include <cmath>

#include "platform/d3dx/D3dxMath.h"

// Dividing d along with the normal keeps the plane in place: (0, 0, 2, -6) becomes (0, 0, 1, -3),
// still z = 3. A zero or NaN length yields a default plane.
D3DXPLANE* D3DXPlaneNormalize(D3DXPLANE* out, const D3DXPLANE* p) {
    const float len = std::sqrt(p->a * p->a + p->b * p->b + p->c * p->c);
    *out = len > 0.0f ? D3DXPLANE(p->a / len, p->b / len, p->c / len, p->d / len) : D3DXPLANE();
    return out;
}

D3DXPLANE* D3DXPlaneFromPointNormal(D3DXPLANE* out, const D3DXVECTOR3* point,
                                    const D3DXVECTOR3* normal) {
    *out = D3DXPLANE(normal->x, normal->y, normal->z, -D3DXVec3Dot(point, normal));
    return out;
}

// The order of the points sets the facing: (0,0,0), (1,0,0), (0,1,0) give a +z normal, and
// swapping the last two flips it.
D3DXPLANE* D3DXPlaneFromPoints(D3DXPLANE* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b,
                               const D3DXVECTOR3* c) {
    const D3DXVECTOR3 ab = *b - *a, ac = *c - *a;
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &ab, &ac);
    D3DXVec3Normalize(&n, &n);
    return D3DXPlaneFromPointNormal(out, a, &n);
}

// Treats a and b as an infinite line, so the hit may lie outside the segment. A parallel line
// returns null and leaves out alone, even if it lies in the plane. The plane need not be
// normalized, as its scale cancels in the quotient.
D3DXVECTOR3* D3DXPlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* a,
                                    const D3DXVECTOR3* b) {
    const D3DXVECTOR3 dir = *b - *a;
    const float along = D3DXPlaneDotNormal(p, &dir);
    if (along == 0.0f) {
        return nullptr;
    }
    *out = *a - dir * (D3DXPlaneDotCoord(p, a) / along);
    return out;
}

D3DXCOLOR::D3DXCOLOR(D3DCOLOR argb)
    : r(static_cast<float>((argb >> 16) & 0xFF) / 255.0f),
      g(static_cast<float>((argb >> 8) & 0xFF) / 255.0f),
      b(static_cast<float>(argb & 0xFF) / 255.0f), a(static_cast<float>(argb >> 24) / 255.0f) {}

namespace {

uint32_t ToByte(float f) {
    // Written so that NaN lands on 0 instead of reaching the integer conversion.
    if (f >= 1.0f) {
        return 0xFF;
    }
    if (!(f > 0.0f)) {
        return 0;
    }
    // The half rounds to nearest: 0.5 becomes 128.
    return static_cast<uint32_t>(f * 255.0f + 0.5f);
}

} // namespace

D3DXCOLOR::operator D3DCOLOR() const {
    return D3DCOLOR_ARGB(ToByte(a), ToByte(r), ToByte(g), ToByte(b));
}

// s is not clamped, so values outside 0 to 1 extrapolate. Alpha blends too.
D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b, float s) {
    *out = *a + (*b - *a) * s;
    return out;
}

D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* out, const D3DXCOLOR* a, const D3DXCOLOR* b) {
    *out = D3DXCOLOR(a->r * b->r, a->g * b->g, a->b * b->b, a->a * b->a);
    return out;
}
