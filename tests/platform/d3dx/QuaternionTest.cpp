/*
 * Checks the D3DX quaternion functions against hand-computed values and against the matrix
 * functions. Products, yaw-pitch-roll and conversions are turned into matrices and compared there,
 * which ties both representations to one order of rotation: the left operand acts first. Expected
 * values follow from half angles, so a 90-degree turn has 45-degree sines and cosines. Where
 * either sign of a quaternion is acceptable the comparison tries both, and elsewhere the sign is
 * part of the expectation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/D3dxMath.h"
#include "tests/platform/d3dx/MathExpect.h"

namespace {

using d3dxtest::HalfSqrt2;
using d3dxtest::MatrixNear;
using d3dxtest::QuatNear;

// q and -q are the same rotation.
testing::AssertionResult SameRotation(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    if (QuatNear(a, b) || QuatNear(a, -b)) {
        return testing::AssertionSuccess();
    }
    // Reached only when neither sign matches. The comparison with b is repeated because its result
    // carries the message to print.
    return QuatNear(a, b);
}

// The vector part is the unit axis times the sine of half the angle, and w is the cosine. For 180
// degrees about x that is sin 90 = 1 and cos 90 = 0. The axis (0,0,2) must be normalised first, or
// z would come out twice as large.
TEST(D3dxQuaternion, RotationAxisUsesHalfAngles) {
    const float h = HalfSqrt2();
    struct Case {
        const char* name;
        D3DXVECTOR3 axis;
        float angle;
        D3DXQUATERNION expected;
    } const cases[] = {
        {"z 90, axis not unit", {0, 0, 2}, D3DX_PI / 2, {0, 0, h, h}},
        {"x 180", {1, 0, 0}, D3DX_PI, {1, 0, 0, 0}},
        {"(1,1,1) 120", {1, 1, 1}, 2 * D3DX_PI / 3, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"no angle", {0, 1, 0}, 0, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXQUATERNION q;
        EXPECT_EQ(D3DXQuaternionRotationAxis(&q, &c.axis, c.angle), &q);
        EXPECT_TRUE(QuatNear(q, c.expected));
    }
}

// The y component shows the order: z first and then x gives -0.5, while the opposite order would
// give (0.5,0.5,0.5,0.5).
TEST(D3dxQuaternion, MultiplyAppliesTheFirstRotationFirst) {
    const float h = HalfSqrt2();
    const D3DXQUATERNION z90(0, 0, h, h), x90(h, 0, 0, h);
    // x turns to y about z, then y to z about x: x ends on z.
    const D3DXQUATERNION expected(0.5f, -0.5f, 0.5f, 0.5f);
    D3DXQUATERNION q;
    EXPECT_EQ(D3DXQuaternionMultiply(&q, &z90, &x90), &q);
    EXPECT_TRUE(QuatNear(q, expected));
    EXPECT_TRUE(QuatNear(z90 * x90, expected));

    // The same order as the matrix product.
    D3DXMATRIX rz, rx, fromQ;
    D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
    D3DXMatrixRotationX(&rx, D3DX_PI / 2);
    D3DXMatrixRotationQuaternion(&fromQ, &q);
    EXPECT_TRUE(MatrixNear(fromQ, rz * rx));

    // General quaternions exercise every term of the product.
    D3DXQUATERNION g1(1, 2, 3, 4), g2(-2, 1, 0.5f, 3);
    // The conversion to a matrix describes a pure rotation only for a unit quaternion. These have
    // squared lengths 30 and 14.25, so without this step the matrices would not be comparable.
    D3DXQuaternionNormalize(&g1, &g1);
    D3DXQuaternionNormalize(&g2, &g2);
    D3DXMATRIX m1, m2;
    D3DXMatrixRotationQuaternion(&m1, &g1);
    D3DXMatrixRotationQuaternion(&m2, &g2);
    D3DXQuaternionMultiply(&q, &g1, &g2);
    D3DXMatrixRotationQuaternion(&fromQ, &q);
    EXPECT_TRUE(MatrixNear(fromQ, m1 * m2));

    D3DXQUATERNION inPlace = z90;
    // The output may be the left operand here and the right one below, so all four components must
    // be computed before one is stored.
    D3DXQuaternionMultiply(&inPlace, &inPlace, &x90);
    EXPECT_TRUE(QuatNear(inPlace, expected));
    inPlace = x90;
    D3DXQuaternionMultiply(&inPlace, &z90, &inPlace);
    EXPECT_TRUE(QuatNear(inPlace, expected));
    inPlace = z90;
    inPlace *= x90;
    EXPECT_TRUE(QuatNear(inPlace, expected));
}

// The single turns fix which argument belongs to which axis: yaw to y, pitch to x, roll to z. The
// mixed angles then compare the quaternion route with the direct matrix builder, which fails if
// the two combine the turns in different orders.
TEST(D3dxQuaternion, YawPitchRollMatchesTheMatrixBuilder) {
    const float h = HalfSqrt2();
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, D3DX_PI / 2, 0, 0);
    EXPECT_TRUE(QuatNear(q, D3DXQUATERNION(0, h, 0, h)));
    D3DXQuaternionRotationYawPitchRoll(&q, 0, D3DX_PI / 2, 0);
    EXPECT_TRUE(QuatNear(q, D3DXQUATERNION(h, 0, 0, h)));
    D3DXQuaternionRotationYawPitchRoll(&q, 0, 0, D3DX_PI / 2);
    EXPECT_TRUE(QuatNear(q, D3DXQUATERNION(0, 0, h, h)));

    const float angles[][3] = {{D3DX_PI / 2, D3DX_PI / 2, 0},
                               {0, D3DX_PI / 2, D3DX_PI / 2},
                               {0.3f, -1.1f, 2.5f},
                               {-2.0f, 0.7f, -0.4f}};
    for (const auto& a : angles) {
        SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
        D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
        D3DXMATRIX fromQ, direct;
        D3DXMatrixRotationQuaternion(&fromQ, &q);
        D3DXMatrixRotationYawPitchRoll(&direct, a[0], a[1], a[2]);
        EXPECT_TRUE(MatrixNear(fromQ, direct));
    }
}

// The trace of a rotation matrix is 4w² - 1. At w = 0 it is -1 and the usual division by w is
// impossible, so the largest axis component has to be used instead, and the cases put it on x, y
// and z in turn. The last one has w = 0.1 and a trace of -0.96, close to that limit.
TEST(D3dxQuaternion, RotationMatrixRecoversTheQuaternion) {
    const float h = HalfSqrt2();
    // The 180-degree turns have a trace of -1 and take the other branches.
    const D3DXQUATERNION cases[] = {
        {0, 0, 0, 1},
        {0, 0, h, h},
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0, h, 0, -h},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {0.5f, -0.5f, 0.5f, 0.5f},
        {0.1f, 0.7f, -0.7f, 0.1f},
    };
    for (const D3DXQUATERNION& expected : cases) {
        SCOPED_TRACE(testing::Message()
                     << expected.x << " " << expected.y << " " << expected.z << " " << expected.w);
        D3DXMATRIX m;
        D3DXMatrixRotationQuaternion(&m, &expected);
        D3DXQUATERNION q;
        EXPECT_EQ(D3DXQuaternionRotationMatrix(&q, &m), &q);
        // The matrix is the same for q and -q, so the original sign cannot be recovered. The case
        // with w = -h may legitimately come back with all signs flipped.
        EXPECT_TRUE(SameRotation(q, expected));
    }
}

TEST(D3dxQuaternion, SlerpFollowsTheShorterArc) {
    const float h = HalfSqrt2();
    const D3DXQUATERNION identity(0, 0, 0, 1), z90(0, 0, h, h), x180(1, 0, 0, 0);
    // Halfway to a 90-degree turn is 45 degrees, whose half angle is 22.5 degrees, or pi/8.
    const float s225 = std::sin(D3DX_PI / 8), c225 = std::cos(D3DX_PI / 8);
    struct Case {
        const char* name;
        D3DXQUATERNION a, b;
        float t;
        D3DXQUATERNION expected;
    } const cases[] = {
        {"start", identity, z90, 0, identity},
        {"end", identity, z90, 1, z90},
        {"halfway is z 45", identity, z90, 0.5f, {0, 0, s225, c225}},
        {"a quarter of the way is z 22.5",
         identity,
         z90,
         0.25f,
         {0, 0, std::sin(D3DX_PI / 16), std::cos(D3DX_PI / 16)}},
        // -z90 is the same turn: the result stays on the short side, not through 270.
        {"negated end", identity, -z90, 0.5f, {0, 0, s225, c225}},
        {"half a half turn", identity, x180, 0.5f, {h, 0, 0, h}},
        {"nearly equal ends", {0, 0, 0.0001f, 1}, {0, 0, 0.0003f, 1}, 0.5f, {0, 0, 0.0002f, 1}},
    };
    // The strict comparison also fixes which end is negated. For the end -z90 the dot product with
    // the identity is negative, and the expected w is positive, so it is the second end that
    // changes sign. For nearly equal ends the sine of the angle between them is almost 0, and
    // dividing by it must not spoil the midpoint 0.0002.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXQUATERNION q;
        EXPECT_EQ(D3DXQuaternionSlerp(&q, &c.a, &c.b, c.t), &q);
        EXPECT_TRUE(QuatNear(q, c.expected));
    }
}

TEST(D3dxQuaternion, NormalizeConjugateAndInverse) {
    D3DXQUATERNION q(0, 0, 3, 4);
    EXPECT_FLOAT_EQ(D3DXQuaternionLength(&q), 5.0f);
    D3DXQuaternionNormalize(&q, &q);
    EXPECT_TRUE(QuatNear(q, D3DXQUATERNION(0, 0, 0.6f, 0.8f)));

    // Normalising and inverting both divide by a length, which is 0 here. The expected result is
    // the zero quaternion, not NaN.
    const D3DXQUATERNION zero;
    D3DXQuaternionNormalize(&q, &zero);
    EXPECT_EQ(q, D3DXQUATERNION(0, 0, 0, 0));
    D3DXQuaternionInverse(&q, &zero);
    EXPECT_EQ(q, D3DXQUATERNION(0, 0, 0, 0));

    const D3DXQUATERNION r(1, 2, 3, 4);
    D3DXQuaternionConjugate(&q, &r);
    EXPECT_EQ(q, D3DXQUATERNION(-1, -2, -3, 4));
    // The inverse is the conjugate divided by the squared length, 1 + 4 + 9 + 16 = 30. The
    // conjugate alone would give a product with w = 30 instead of 1.
    D3DXQuaternionInverse(&q, &r);
    D3DXQUATERNION product;
    D3DXQuaternionMultiply(&product, &r, &q);
    EXPECT_TRUE(QuatNear(product, D3DXQUATERNION(0, 0, 0, 1)));

    EXPECT_TRUE(D3DXQuaternionIsIdentity(D3DXQuaternionIdentity(&q)));
    EXPECT_FALSE(D3DXQuaternionIsIdentity(&r));
}

// The angle is twice the arc cosine of w, so 45 degrees becomes 90. The axis is the raw vector
// part, here of length 0.707, and a caller that needs a unit axis has to normalise it.
TEST(D3dxQuaternion, ToAxisAngleGivesTheFullAngle) {
    const float h = HalfSqrt2();
    const D3DXQUATERNION z90(0, 0, h, h);
    D3DXVECTOR3 axis;
    float angle = 0;
    D3DXQuaternionToAxisAngle(&z90, &axis, &angle);
    EXPECT_NEAR(angle, D3DX_PI / 2, 1e-5f);
    EXPECT_TRUE(d3dxtest::VecNear(axis, D3DXVECTOR3(0, 0, h)));
}

} // namespace
