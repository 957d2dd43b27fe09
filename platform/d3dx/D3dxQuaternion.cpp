/*
 * Quaternion arithmetic for rotations, with x, y, z as the vector part and w as the scalar part.
 * Products follow the matrix code's order, so the left operand acts first, and the conversions
 * match its rotation directions. Results are built completely before out is assigned, so out may
 * be an input. Several functions assume unit length without checking it; D3DXQuaternionNormalize
 * restores it when products have drifted.
 */
#include <algorithm>
#include <cmath>

#include "platform/d3dx/D3dxMath.h"

D3DXQUATERNION& D3DXQUATERNION::operator*=(const D3DXQUATERNION& rhs) {
    D3DXQuaternionMultiply(this, this, &rhs);
    return *this;
}

D3DXQUATERNION D3DXQUATERNION::operator*(const D3DXQUATERNION& rhs) const {
    D3DXQUATERNION out;
    D3DXQuaternionMultiply(&out, this, &rhs);
    return out;
}

float D3DXQuaternionLength(const D3DXQUATERNION* q) {
    return std::sqrt(D3DXQuaternionLengthSq(q));
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
    *out = D3DXQUATERNION(0, 0, 0, 1);
    return out;
}

// Exact comparison. (0, 0, 0, -1) is reported as different although it describes the same
// rotation.
bool D3DXQuaternionIsIdentity(const D3DXQUATERNION* q) {
    return *q == D3DXQUATERNION(0, 0, 0, 1);
}

// Undoes a rotation only for unit length; D3DXQuaternionInverse also handles other lengths.
D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    *out = D3DXQUATERNION(-q->x, -q->y, -q->z, q->w);
    return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float len = D3DXQuaternionLength(q);
    *out = len > 0.0f ? D3DXQUATERNION(q->x / len, q->y / len, q->z / len, q->w / len)
                      : D3DXQUATERNION();
    return out;
}

// The conjugate divided by the squared length: (0, 0, 0, 2) gives w = 2 / 4 = 0.5, and the product
// of the two is 1. Zero length has no inverse and yields a default quaternion.
D3DXQUATERNION* D3DXQuaternionInverse(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
    const float lenSq = D3DXQuaternionLengthSq(q);
    *out = lenSq > 0.0f ? D3DXQUATERNION(-q->x / lenSq, -q->y / lenSq, -q->z / lenSq, q->w / lenSq)
                        : D3DXQUATERNION();
    return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                       const D3DXQUATERNION* b) {
    // Hamilton product b a, so that a acts on a row vector before b.
    *out = D3DXQUATERNION(b->w * a->x + b->x * a->w + b->y * a->z - b->z * a->y,
                          b->w * a->y - b->x * a->z + b->y * a->w + b->z * a->x,
                          b->w * a->z + b->x * a->y - b->y * a->x + b->z * a->w,
                          b->w * a->w - b->x * a->x - b->y * a->y - b->z * a->z);
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis,
                                           float angle) {
    D3DXVECTOR3 v;
    D3DXVec3Normalize(&v, axis);
    // Half the angle, because a quaternion acts twice on a vector. A half turn about z gives (0,
    // 0, 1, 0) up to rounding.
    const float s = std::sin(angle / 2.0f);
    *out = D3DXQUATERNION(v.x * s, v.y * s, v.z * s, std::cos(angle / 2.0f));
    return out;
}

// Reads only the upper 3x3 block, which must be a pure rotation; scaling would distort the
// diagonal sums used below.
D3DXQUATERNION* D3DXQuaternionRotationMatrix(D3DXQUATERNION* out, const D3DXMATRIX* mat) {
    const auto& m = mat->m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    D3DXQUATERNION q;
    // Divide by the largest of 4w, 4x, 4y, 4z to stay clear of cancellation.
    if (trace > 0.0f) {
        // For a rotation the trace is 4w² - 1, so s equals 4w. The identity has trace 3, hence s =
        // 4 and w = 1. The differences of mirrored elements are 4xw, 4yw and 4zw, and dividing by
        // s leaves x, y and z.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = D3DXQUATERNION((m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s,
                           (m[0][1] - m[1][0]) / s, s / 4.0f);
    } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        // Here s is 4x, and the two branches below do the same for y and z. A half turn about x
        // has the diagonal 1, -1, -1, so s = 4 and x = 1, where the first branch would have
        // divided by zero.
        const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q = D3DXQUATERNION(s / 4.0f, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s,
                           (m[1][2] - m[2][1]) / s);
    } else if (m[1][1] >= m[2][2]) {
        const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q = D3DXQUATERNION((m[0][1] + m[1][0]) / s, s / 4.0f, (m[1][2] + m[2][1]) / s,
                           (m[2][0] - m[0][2]) / s);
    } else {
        const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q = D3DXQUATERNION((m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4.0f,
                           (m[0][1] - m[1][0]) / s);
    }
    *out = q;
    return out;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* out, float yaw, float pitch,
                                                   float roll) {
    // Roll, then pitch, then yaw, multiplied out on the half angles.
    const float cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
    // With pitch and roll at 0 only y = sin(yaw / 2) and w = cos(yaw / 2) remain, the plain turn
    // about y.
    const float cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    const float cr = std::cos(roll / 2), sr = std::sin(roll / 2);
    *out = D3DXQUATERNION(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr,
                          cy * cp * sr - sy * sp * cr, cy * cp * cr + sy * sp * sr);
    return out;
}

// Weights both inputs so that the angle grows evenly with t. Both must be unit quaternions, as
// their dot product is taken as the cosine of the angle between them.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* out, const D3DXQUATERNION* a,
                                    const D3DXQUATERNION* b, float t) {
    float cosTheta = D3DXQuaternionDot(a, b);
    float sign = 1.0f;
    if (cosTheta < 0.0f) {
        // q and -q are the same rotation: go the short way round.
        cosTheta = -cosTheta;
        // Applied to b's weight after either path below. At t = 1 the result is then -b, the same
        // rotation with opposite signs.
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // Nearly equal quaternions: sin(theta) vanishes, and the straight line is as good.
    if (1.0f - cosTheta > 0.001f) {
        const float theta = std::acos(std::min(cosTheta, 1.0f));
        const float sinTheta = std::sin(theta);
        // For perpendicular inputs at t = 0.5 both weights are sin(45°) / 1, about 0.707, which
        // keeps the result at unit length. The linear weights would give 0.5 each and a shorter
        // quaternion.
        wa = std::sin((1.0f - t) * theta) / sinTheta;
        wb = std::sin(t * theta) / sinTheta;
    }
    wb *= sign;
    *out = D3DXQUATERNION(wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z,
                          wa * a->w + wb * b->w);
    return out;
}

// Either output pointer may be null. The axis is the raw vector part, so for a unit quaternion its
// length is sin(angle / 2), not 1, and it vanishes for the identity. The clamp keeps a w rounded
// slightly above 1 from making acos return NaN; angles run from 0 to a full turn.
void D3DXQuaternionToAxisAngle(const D3DXQUATERNION* q, D3DXVECTOR3* axis, float* angle) {
    if (axis) {
        *axis = D3DXVECTOR3(q->x, q->y, q->z);
    }
    if (angle) {
        *angle = 2.0f * std::acos(std::clamp(q->w, -1.0f, 1.0f));
    }
}
