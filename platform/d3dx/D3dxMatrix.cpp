/*
 * Builds, combines and inverts 4x4 float matrices for row vectors: a point multiplies from the
 * left, translation sits in the fourth row, and the left factor of a product acts first. The free
 * functions write to a caller-owned out and return it, so a call can be nested in an expression;
 * the inverse returns null when there is none. Functions that take a matrix finish their result in
 * a local before storing it, which lets out be one of the inputs. The multiplying operators rely
 * on this. Nothing is kept between calls.
 */
#include <cmath>
#include <cstring>

#include "platform/d3dx/D3dxMath.h"

// Copies a full matrix of floats at once, so the pointer must lead to 16 readable values, the
// first row first.
D3DXMATRIX::D3DXMATRIX(const float* rowMajor16) {
    std::memcpy(m, rowMajor16, sizeof(m));
}

D3DXMATRIX::D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23,
                       float m24, float m31, float m32, float m33, float m34, float m41, float m42,
                       float m43, float m44)
    : D3DMATRIX{{{m11, m12, m13, m14},
                 {m21, m22, m23, m24},
                 {m31, m32, m33, m34},
                 {m41, m42, m43, m44}}} {}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& rhs) {
    // Target and left operand are the same object here, which works because D3DXMatrixMultiply
    // fills a local before it writes.
    D3DXMatrixMultiply(this, this, &rhs);
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator+=(const D3DXMATRIX& rhs) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m[r][c] += rhs.m[r][c];
        }
    }
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator-=(const D3DXMATRIX& rhs) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m[r][c] -= rhs.m[r][c];
        }
    }
    return *this;
}

D3DXMATRIX& D3DXMATRIX::operator*=(float f) {
    for (auto& row : m) {
        for (float& e : row) {
            e *= f;
        }
    }
    return *this;
}

// Divides each element separately and does not check f, so zero produces infinities or NaN rather
// than an error.
D3DXMATRIX& D3DXMATRIX::operator/=(float f) {
    for (auto& row : m) {
        for (float& e : row) {
            e /= f;
        }
    }
    return *this;
}

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& rhs) const {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, this, &rhs);
    return out;
}

D3DXMATRIX D3DXMATRIX::operator+(const D3DXMATRIX& rhs) const {
    D3DXMATRIX out = *this;
    return out += rhs;
}

D3DXMATRIX D3DXMATRIX::operator-(const D3DXMATRIX& rhs) const {
    D3DXMATRIX out = *this;
    return out -= rhs;
}

D3DXMATRIX D3DXMATRIX::operator*(float f) const {
    D3DXMATRIX out = *this;
    return out *= f;
}

D3DXMATRIX D3DXMATRIX::operator/(float f) const {
    D3DXMATRIX out = *this;
    return out /= f;
}

// Exact comparison with no tolerance. Being a float compare and not a byte compare, it treats 0
// and -0 as equal, and a matrix holding a NaN is unequal even to itself.
bool D3DXMATRIX::operator==(const D3DXMATRIX& rhs) const {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != rhs.m[r][c]) {
                return false;
            }
        }
    }
    return true;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// Inherits the exactness of operator==: a rotation by a computed full turn usually fails, since
// its sine comes out as a tiny number instead of 0.
bool D3DXMatrixIsIdentity(const D3DXMATRIX* m) {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return *m == identity;
}

namespace {

// The 2x2 minors of the upper and the lower row pair: the determinant and the inverse
// both expand along them (Laplace).
struct RowPairMinors {
    // The index names the column pair, in the order 01, 02, 03, 12, 13, 23. The lower pair below
    // uses the same order.
    float s0, s1, s2, s3, s4, s5; // rows 0 and 1
    float c0, c1, c2, c3, c4, c5; // rows 2 and 3
};

// Each minor is a 2x2 determinant over one column pair. Keep the numbering in step with
// Determinant and D3DXMatrixInverse, which pick minors by index alone.
RowPairMinors Minors(const D3DXMATRIX& a) {
    const auto& m = a.m;
    RowPairMinors s;
    s.s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    s.s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    s.s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    s.s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    s.s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    s.s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    s.c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    s.c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    s.c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    s.c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    s.c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    s.c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    return s;
}

float Determinant(const RowPairMinors& s) {
    // Each upper minor meets the lower minor of the two remaining columns, so the indices of a
    // pair add up to 5. For a scaling by 2, 3, 4 only s0 = 6 and c5 = 4 contribute, giving 24.
    return s.s0 * s.c5 - s.s1 * s.c4 + s.s2 * s.c3 + s.s3 * s.c2 - s.s4 * s.c1 + s.s5 * s.c0;
}

} // namespace

float D3DXMatrixDeterminant(const D3DXMATRIX* m) {
    return Determinant(Minors(*m));
}

// Computes the adjugate divided by the determinant. The determinant pointer may be null; otherwise
// it is written even when the inversion fails. On failure the result is null and out keeps its old
// contents, so callers must check the return value before using out.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* in) {
    const auto& m = in->m;
    const RowPairMinors s = Minors(*in);
    const float det = Determinant(s);
    if (determinant) {
        *determinant = det;
    }
    // Only an exact zero, an infinity or a NaN is refused. A small determinant is no proof of a
    // singular matrix: scaling by 0.001 on three axes gives about 1e-9 and still inverts well, so
    // a tolerance here would reject usable input.
    if (det == 0.0f || !std::isfinite(det)) {
        return nullptr;
    }
    const float k = 1.0f / det;
    D3DXMATRIX r;
    // Row i, column j takes the cofactor of input row j, column i, so the term leaves out that
    // input row and column. The first two result columns therefore use the lower minors, the last
    // two the upper ones. For a scaling by 2, 3, 4 this element is 3 * 4 / 24 = 0.5.
    r.m[0][0] = (m[1][1] * s.c5 - m[1][2] * s.c4 + m[1][3] * s.c3) * k;
    r.m[0][1] = (-m[0][1] * s.c5 + m[0][2] * s.c4 - m[0][3] * s.c3) * k;
    r.m[0][2] = (m[3][1] * s.s5 - m[3][2] * s.s4 + m[3][3] * s.s3) * k;
    r.m[0][3] = (-m[2][1] * s.s5 + m[2][2] * s.s4 - m[2][3] * s.s3) * k;

    r.m[1][0] = (-m[1][0] * s.c5 + m[1][2] * s.c2 - m[1][3] * s.c1) * k;
    r.m[1][1] = (m[0][0] * s.c5 - m[0][2] * s.c2 + m[0][3] * s.c1) * k;
    r.m[1][2] = (-m[3][0] * s.s5 + m[3][2] * s.s2 - m[3][3] * s.s1) * k;
    r.m[1][3] = (m[2][0] * s.s5 - m[2][2] * s.s2 + m[2][3] * s.s1) * k;

    r.m[2][0] = (m[1][0] * s.c4 - m[1][1] * s.c2 + m[1][3] * s.c0) * k;
    r.m[2][1] = (-m[0][0] * s.c4 + m[0][1] * s.c2 - m[0][3] * s.c0) * k;
    r.m[2][2] = (m[3][0] * s.s4 - m[3][1] * s.s2 + m[3][3] * s.s0) * k;
    r.m[2][3] = (-m[2][0] * s.s4 + m[2][1] * s.s2 - m[2][3] * s.s0) * k;

    r.m[3][0] = (-m[1][0] * s.c3 + m[1][1] * s.c1 - m[1][2] * s.c0) * k;
    r.m[3][1] = (m[0][0] * s.c3 - m[0][1] * s.c1 + m[0][2] * s.c0) * k;
    r.m[3][2] = (-m[3][0] * s.s3 + m[3][1] * s.s1 - m[3][2] * s.s0) * k;
    r.m[3][3] = (m[2][0] * s.s3 - m[2][1] * s.s1 + m[2][2] * s.s0) * k;
    *out = r;
    return out;
}

// Row i of a meets column j of b, so a acts first on a row vector. Order matters: scaling by 2
// times a translation by 1 in x takes x = 1 to 3, while the reverse order takes it to 4.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    // Writing straight to out would overwrite elements still to be read when out is a or b.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] +
                        a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
        }
    }
    *out = r;
    return out;
}

// Yields the transpose of a times b, not a times the transpose of b. The second step runs in place
// on out.
D3DXMATRIX* D3DXMatrixMultiplyTranspose(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    D3DXMatrixMultiply(out, a, b);
    return D3DXMatrixTranspose(out, out);
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // An in-place transpose needs this copy, since each off-diagonal element is read after its
    // mirror has been written.
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = m->m[j][i];
        }
    }
    *out = r;
    return out;
}

// A zero factor makes the matrix singular, and D3DXMatrixInverse then returns null.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
    *out = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return out;
}

// The offset is in the fourth row, so it is weighted by the vector's w: points with w = 1 move,
// directions with w = 0 do not.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
    *out = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    return out;
}

// Angles are in radians. A positive quarter turn takes +y to +z here, +z to +x in
// D3DXMatrixRotationY and +x to +y in D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *out = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return out;
}

// Rodrigues' rotation formula on a normalized copy, so the caller's axis may have any nonzero
// length and is left unchanged. With axis (0, 0, 1) it reduces to D3DXMatrixRotationZ.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *out = D3DXMATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                      t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                      t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0, 0, 0,
                      0, 1);
    return out;
}

// Expects a unit quaternion and does not normalize. A half turn about z, (0, 0, 1, 0), gives -1 in
// the first element; doubled to (0, 0, 2, 0) it would give 1 - 2 * 4 = -7.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q) {
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,
                      2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,
                      2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0, 0, 0, 0,
                      1);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll) {
    // Rz(roll) x Rx(pitch) x Ry(yaw), multiplied out.
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    // The parameter order differs from the order of action: roll acts first, yaw last. With yaw
    // and roll at 0 the product reduces to D3DXMatrixRotationX(pitch).
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cr = std::cos(roll), sr = std::sin(roll);
    *out = D3DXMATRIX(cr * cy + sr * sp * sy, sr * cp, sr * sp * cy - cr * sy, 0,
                      cr * sp * sy - sr * cy, cr * cp, sr * sy + cr * sp * cy, 0, cp * sy, -sp,
                      cp * cy, 0, 0, 0, 0, 1);
    return out;
}

// Scales about the origin, then rotates about the center, then translates. Each pointer may be
// null to skip its step, but a center without a rotation has no effect. Scale 2 with a half turn
// about z around (1, 0, 0) takes x = 1 to 2, then to 0.
D3DXMATRIX* D3DXMatrixAffineTransformation(D3DXMATRIX* out, float scaling,
                                           const D3DXVECTOR3* rotationCenter,
                                           const D3DXQUATERNION* rotation,
                                           const D3DXVECTOR3* translation) {
    D3DXMATRIX r;
    D3DXMatrixScaling(&r, scaling, scaling, scaling);
    if (rotation) {
        D3DXMATRIX rot;
        D3DXMatrixRotationQuaternion(&rot, rotation);
        if (rotationCenter) {
            D3DXMATRIX t;
            // The same t serves both shifts, so this product must be finished before t is refilled
            // below.
            r *= *D3DXMatrixTranslation(&t, -rotationCenter->x, -rotationCenter->y,
                                        -rotationCenter->z);
            r *= rot;
            r *=
                *D3DXMatrixTranslation(&t, rotationCenter->x, rotationCenter->y, rotationCenter->z);
        } else {
            r *= rot;
        }
    }
    if (translation) {
        // Adding to the fourth row equals a final multiplication by a translation, because the
        // fourth column is still 0, 0, 0, 1.
        r.m[3][0] += translation->x;
        r.m[3][1] += translation->y;
        r.m[3][2] += translation->z;
    }
    *out = r;
    return out;
}

// Places the camera axes in the columns, which inverts the camera's rotation, and the negated dot
// products in the last row, which send eye to the origin. Needs eye different from at, and up not
// parallel to the view direction, or the axes are undefined.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
    D3DXVECTOR3 zaxis = *at - *eye;
    D3DXVec3Normalize(&zaxis, &zaxis);
    D3DXVECTOR3 xaxis;
    // The operand order fixes the handedness: up +y and forward +z give right +x. Swapping them
    // mirrors the view.
    D3DXVec3Cross(&xaxis, up, &zaxis);
    D3DXVec3Normalize(&xaxis, &xaxis);
    D3DXVECTOR3 yaxis;
    // Needs no normalizing, as both operands are already unit length and perpendicular.
    D3DXVec3Cross(&yaxis, &zaxis, &xaxis);
    *out = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z,
                      zaxis.z, 0, -D3DXVec3Dot(&xaxis, eye), -D3DXVec3Dot(&yaxis, eye),
                      -D3DXVec3Dot(&zaxis, eye), 1);
    return out;
}

// Copies view z into w, so the later division by w shrinks distant points. Depth runs from 0 at zn
// to 1 at zf, but not linearly: with zn = 1 and zf = 2, q is 2 and z = 1.5 lands on 1 / 1.5, about
// 0.67. The planes must differ, and zn = 0 would collapse all depths to 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zn,
                                       float zf) {
    // fovY is the full vertical angle in radians; a quarter turn gives a scale of 1. Aspect is
    // width over height.
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    const float q = zf / (zf - zn);
    *out = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return out;
}

// Here w and h measure the view volume at the near plane: x = w / 2 at z = zn ends at 1 after the
// division by w.
D3DXMATRIX* D3DXMatrixPerspectiveLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    const float q = zf / (zf - zn);
    *out = D3DXMATRIX(2 * zn / w, 0, 0, 0, 0, 2 * zn / h, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return out;
}

// Leaves w at 1, so size does not depend on distance and depth is linear from zn to zf.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float w, float h, float zn, float zf) {
    *out =
        D3DXMATRIX(2 / w, 0, 0, 0, 0, 2 / h, 0, 0, 0, 0, 1 / (zf - zn), 0, 0, 0, zn / (zn - zf), 1);
    return out;
}

// Maps l to -1, r to 1, b to -1 and t to 1. Bounds may run downwards: with b = 600 and t = 0, y =
// 0 goes to 1 and y = 600 to -1. Opposite bounds must differ.
D3DXMATRIX* D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* out, float l, float r, float b, float t,
                                       float zn, float zf) {
    *out = D3DXMATRIX(2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, 1 / (zf - zn), 0,
                      (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1);
    return out;
}
