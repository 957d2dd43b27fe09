#include "system/VecHelpers.h"

D3DXVECTOR3* Vec3Modulate(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->x * b->x, a->y * b->y, a->z * b->z);
    return out;
}

namespace {

// Every product is stored in a float before it is summed, so each is rounded to single
// precision whatever the compiler's contraction settings.
D3DXVECTOR3 RoundedCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float yz = a.y * b.z, zy = a.z * b.y;
    const float zx = a.z * b.x, xz = a.x * b.z;
    const float xy = a.x * b.y, yx = a.y * b.x;
    return D3DXVECTOR3(yz - zy, zx - xz, xy - yx);
}

} // namespace

D3DXVECTOR3* Vec3RotateByQuat(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXQUATERNION* q) {
    // v' = v + 2w (u x v) + 2 (u x (u x v)), u = (q.x, q.y, q.z)
    const D3DXVECTOR3 u(q->x, q->y, q->z);
    const D3DXVECTOR3 t = RoundedCross(u, *v);
    const D3DXVECTOR3 ut = RoundedCross(u, t);
    const float w2 = 2.0f * q->w;
    const float wtx = w2 * t.x, wty = w2 * t.y, wtz = w2 * t.z;
    const float utx = 2.0f * ut.x, uty = 2.0f * ut.y, utz = 2.0f * ut.z;
    *out = D3DXVECTOR3(v->x + wtx + utx, v->y + wty + uty, v->z + wtz + utz);
    return out;
}
