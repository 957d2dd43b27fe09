/*
 * Does vector arithmetic on 2-, 3- and 4-component floats. Vectors are rows multiplied on the left
 * of the matrix, so m[3] holds the translation. Functions that yield a vector write it through out
 * and return that pointer, so calls can be nested. They finish computing before they assign, so
 * out may be one of the input vectors. The Coord forms run the full transform and divide by w, the
 * Normal forms skip the translation row, and the Array forms load, transform and store one element
 * at a time.
 */
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/d3dx/D3dxMath.h"

namespace {

// Reads and writes through memcpy: strided arrays may sit at any offset of a vertex.
template <typename T> T LoadAt(const void* base, std::size_t offset) {
    // T must be trivially copyable, and the offset counts bytes, not elements.
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof(T));
    return value;
}

// Overwrites just sizeof(T) bytes, so other vertex fields lying between two strided elements keep
// their values.
template <typename T> void StoreAt(void* base, std::size_t offset, const T& value) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof(T));
}

} // namespace

// --- 2-D ---

float D3DXVec2Length(const D3DXVECTOR2* v) {
    return std::sqrt(D3DXVec2LengthSq(v));
}

// (3, 4) has length 5 and becomes (0.6, 0.8). A zero vector would divide 0 by 0, so it gives the
// default-constructed vector instead; a NaN length fails the test in the same way.
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* out, const D3DXVECTOR2* v) {
    const float len = D3DXVec2Length(v);
    *out = len > 0.0f ? D3DXVECTOR2(v->x / len, v->y / len) : D3DXVECTOR2();
    return out;
}

// s is not clamped: 0 gives a, and values above 1 extrapolate. From 2 to 6 with s = 1.5 gives 8.
D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* out, const D3DXVECTOR2* a, const D3DXVECTOR2* b, float s) {
    *out = D3DXVECTOR2(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y));
    return out;
}

// Treats the input as (x, y, 0, 1): matrix row 2 drops out and row 3 is added whole.
D3DXVECTOR4* D3DXVec2Transform(D3DXVECTOR4* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y;
    *out = D3DXVECTOR4(
        x * m->m[0][0] + y * m->m[1][0] + m->m[3][0], x * m->m[0][1] + y * m->m[1][1] + m->m[3][1],
        x * m->m[0][2] + y * m->m[1][2] + m->m[3][2], x * m->m[0][3] + y * m->m[1][3] + m->m[3][3]);
    return out;
}

// The divide by w matters for projections; an affine matrix has w = 1 and is unaffected. w is not
// tested, so w = 0 gives infinities or NaNs.
D3DXVECTOR2* D3DXVec2TransformCoord(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    D3DXVec2Transform(&r, v, m);
    *out = D3DXVECTOR2(r.x / r.w, r.y / r.w);
    return out;
}

// For directions: moving the origin must not change them, so row 3 is ignored. The result is not
// rescaled to unit length.
D3DXVECTOR2* D3DXVec2TransformNormal(D3DXVECTOR2* out, const D3DXVECTOR2* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y;
    *out = D3DXVECTOR2(x * m->m[0][0] + y * m->m[1][0], x * m->m[0][1] + y * m->m[1][1]);
    return out;
}

// Strides are in bytes: with outStride 16, element 2 is written at byte 32. With n = 0 nothing is
// touched.
D3DXVECTOR4* D3DXVec2TransformArray(D3DXVECTOR4* out, unsigned outStride, const D3DXVECTOR2* v,
                                    unsigned vStride, const D3DXMATRIX* m, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        // The index is widened before multiplying, so a 64-bit size_t keeps large offsets from
        // wrapping at 32 bits.
        const auto in = LoadAt<D3DXVECTOR2>(v, std::size_t{i} * vStride);
        D3DXVECTOR4 r;
        D3DXVec2Transform(&r, &in, m);
        StoreAt(out, std::size_t{i} * outStride, r);
    }
    return out;
}

// --- 3-D ---

float D3DXVec3Length(const D3DXVECTOR3* v) {
    return std::sqrt(D3DXVec3LengthSq(v));
}

// The order of a and b matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them negates it.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                       a->x * b->y - a->y * b->x);
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a + *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = *a - *b;
    return out;
}

D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* out, const D3DXVECTOR3* v, float s) {
    *out = *v * s;
    return out;
}

// Works per component, so the result may equal neither input: (1,5,2) and (3,4,2) give (1,4,2).
// fmin returns the other operand when one is NaN.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b) {
    *out = D3DXVECTOR3(std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    *out =
        D3DXVECTOR3(a->x + s * (b->x - a->x), a->y + s * (b->y - a->y), a->z + s * (b->z - a->z));
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const float len = D3DXVec3Length(v);
    *out = len > 0.0f ? D3DXVECTOR3(v->x / len, v->y / len, v->z / len) : D3DXVECTOR3();
    return out;
}

// Uses an implied w of 1, so the translation row is added unscaled.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    *out = D3DXVECTOR4(x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0] + m->m[3][0],
                       x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1] + m->m[3][1],
                       x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2] + m->m[3][2],
                       x * m->m[0][3] + y * m->m[1][3] + z * m->m[2][3] + m->m[3][3]);
    return out;
}

// The homogeneous result goes to a local first because all three components need the same w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    D3DXVECTOR4 r;
    D3DXVec3Transform(&r, v, m);
    *out = D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    *out = D3DXVECTOR3(x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0],
                       x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1],
                       x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2]);
    return out;
}

// Each element passes through a local copy, used as both input and output of the call.
// Transforming an array onto itself with equal strides therefore works.
D3DXVECTOR3* D3DXVec3TransformCoordArray(D3DXVECTOR3* out, unsigned outStride, const D3DXVECTOR3* v,
                                         unsigned vStride, const D3DXMATRIX* m, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        auto r = LoadAt<D3DXVECTOR3>(v, std::size_t{i} * vStride);
        D3DXVec3TransformCoord(&r, &r, m);
        StoreAt(out, std::size_t{i} * outStride, r);
    }
    return out;
}

D3DXVECTOR3* D3DXVec3TransformNormalArray(D3DXVECTOR3* out, unsigned outStride,
                                          const D3DXVECTOR3* v, unsigned vStride,
                                          const D3DXMATRIX* m, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        auto r = LoadAt<D3DXVECTOR3>(v, std::size_t{i} * vStride);
        D3DXVec3TransformNormal(&r, &r, m);
        StoreAt(out, std::size_t{i} * outStride, r);
    }
    return out;
}

// --- 4-D ---

float D3DXVec4Length(const D3DXVECTOR4* v) {
    return std::sqrt(D3DXVec4Dot(v, v));
}

// All four components count towards the length, w included.
D3DXVECTOR4* D3DXVec4Normalize(D3DXVECTOR4* out, const D3DXVECTOR4* v) {
    const float len = D3DXVec4Length(v);
    *out = len > 0.0f ? *v / len : D3DXVECTOR4();
    return out;
}

D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* out, const D3DXVECTOR4* a, const D3DXVECTOR4* b, float s) {
    *out = *a + (*b - *a) * s;
    return out;
}

// Here w comes from the input and scales the translation row: w = 0 drops the translation, w = 1
// applies it in full.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z, w = v->w;
    *out = D3DXVECTOR4(x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0] + w * m->m[3][0],
                       x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1] + w * m->m[3][1],
                       x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2] + w * m->m[3][2],
                       x * m->m[0][3] + y * m->m[1][3] + z * m->m[2][3] + w * m->m[3][3]);
    return out;
}
