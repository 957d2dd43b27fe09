/*
 * Checks the D3DX vector, plane and colour functions with small inputs whose results can be worked
 * out by hand. The vector tests separate points, which take the translation, from directions,
 * which do not, and show which transforms divide by w. Array transforms are run over records with
 * gaps to check that strides are counted in bytes. The plane tests rely on the signed distance
 * being positive on the side the normal faces, and the colour tests cover the packing of floats
 * into bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/d3dx/D3dxMath.h"
#include "tests/platform/d3dx/MathExpect.h"

namespace {

using d3dxtest::HalfSqrt2;
using d3dxtest::Vec4Near;
using d3dxtest::VecNear;

TEST(D3dxVector, ThreeDimensionalBasics) {
    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), a(1, 2, 3), b(4, -5, 6);
    D3DXVECTOR3 out;
    EXPECT_TRUE(VecNear(*D3DXVec3Cross(&out, &x, &y), D3DXVECTOR3(0, 0, 1)));
    EXPECT_TRUE(VecNear(*D3DXVec3Cross(&out, &a, &b), D3DXVECTOR3(27, 6, -13)));
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 12.0f);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&a), 14.0f);
    EXPECT_FLOAT_EQ(D3DXVec3Length(&a), std::sqrt(14.0f));
    // A quarter of the way from a to b: 1 + 0.25 * 3 = 1.75, 2 - 0.25 * 7 = 0.25 and 3 + 0.25 * 3
    // = 3.75.
    EXPECT_TRUE(VecNear(*D3DXVec3Lerp(&out, &a, &b, 0.25f), D3DXVECTOR3(1.75f, 0.25f, 3.75f)));
    EXPECT_TRUE(VecNear(*D3DXVec3Minimize(&out, &a, &b), D3DXVECTOR3(1, -5, 3)));
    EXPECT_TRUE(VecNear(*D3DXVec3Maximize(&out, &a, &b), D3DXVECTOR3(4, 2, 6)));
    EXPECT_TRUE(VecNear(*D3DXVec3Add(&out, &a, &b), D3DXVECTOR3(5, -3, 9)));
    EXPECT_TRUE(VecNear(*D3DXVec3Subtract(&out, &a, &b), D3DXVECTOR3(-3, 7, -3)));
    EXPECT_TRUE(VecNear(*D3DXVec3Scale(&out, &a, -2), D3DXVECTOR3(-2, -4, -6)));
    EXPECT_TRUE(VecNear(2.0f * a - b / 2.0f, D3DXVECTOR3(0, 6.5f, 3)));

    // out may alias an input.
    D3DXVECTOR3 c = a;
    // If x were stored before y is computed, the y term would read 27 where it needs 1, so the
    // result has to be finished before it is written.
    D3DXVec3Cross(&c, &c, &b);
    EXPECT_TRUE(VecNear(c, D3DXVECTOR3(27, 6, -13)));

    // A D3DXVECTOR3 is the device's D3DVECTOR.
    const D3DVECTOR& plain = a;
    EXPECT_EQ(plain.z, 3.0f);
    EXPECT_EQ(D3DXVECTOR3(plain), a);
}

// The vector of length 0.001 must still reach full length, so only a true zero, or something far
// smaller than this, may be treated as having no direction. Zero stays zero instead of turning
// into NaN.
TEST(D3dxVector, NormalizeGivesUnitLengthAndKeepsZero) {
    const struct {
        D3DXVECTOR3 in, expected;
    } cases[] = {
        {{3, 0, -4}, {0.6f, 0, -0.8f}},
        {{0, 0.001f, 0}, {0, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 out(9, 9, 9);
        EXPECT_TRUE(VecNear(*D3DXVec3Normalize(&out, &c.in), c.expected));
    }
    D3DXVECTOR2 v2(0, -5);
    // Braced initialisers are evaluated from left to right, so the vector is normalised in place
    // before v2.y is read. Ordinary function arguments would not promise that order.
    EXPECT_TRUE(VecNear({D3DXVec2Normalize(&v2, &v2)->x, v2.y, 0}, D3DXVECTOR3(0, -1, 0)));
    D3DXVECTOR4 v4(0, 0, 0, 2);
    D3DXVec4Normalize(&v4, &v4);
    EXPECT_TRUE(Vec4Near(v4, D3DXVECTOR4(0, 0, 0, 1)));
}

TEST(D3dxVector, TransformsTreatPointsAndDirectionsApart) {
    // Scale by 2, turn z 90, move by (10, 20, 30); and one matrix with a w column.
    D3DXMATRIX scale, turn, move;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 10, 20, 30);
    // The leftmost matrix acts first: (1,0,0) is scaled to (2,0,0), turned to (0,2,0) and moved to
    // (10,22,30). As a direction it skips the move and ends at (0,2,0).
    const D3DXMATRIX m = scale * turn * move;
    const D3DXVECTOR3 p(1, 0, 0);
    D3DXVECTOR3 out;
    EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &p, &m), D3DXVECTOR3(10, 22, 30)));
    EXPECT_TRUE(VecNear(*D3DXVec3TransformNormal(&out, &p, &m), D3DXVECTOR3(0, 2, 0)));
    D3DXVECTOR4 out4;
    EXPECT_TRUE(Vec4Near(*D3DXVec3Transform(&out4, &p, &m), D3DXVECTOR4(10, 22, 30, 1)));

    // TransformCoord divides by w; Transform does not.
    const D3DXMATRIX withW(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    const D3DXVECTOR3 q(4, 6, 1);
    EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &q, &withW), D3DXVECTOR3(2, 3, 0.5f)));
    EXPECT_TRUE(Vec4Near(*D3DXVec3Transform(&out4, &q, &withW), D3DXVECTOR4(4, 6, 1, 2)));
    // With an input w of 0 the fourth row drops out, so the resulting w is just z, 1 instead of 2.
    const D3DXVECTOR4 q4(4, 6, 1, 0);
    EXPECT_TRUE(Vec4Near(*D3DXVec4Transform(&out4, &q4, &withW), D3DXVECTOR4(4, 6, 1, 1)));

    D3DXVECTOR2 out2;
    const D3DXVECTOR2 p2(1, 0);
    D3DXVec2TransformCoord(&out2, &p2, &m);
    EXPECT_TRUE(VecNear({out2.x, out2.y, 0}, D3DXVECTOR3(10, 22, 0)));
    D3DXVec2TransformNormal(&out2, &p2, &m);
    EXPECT_TRUE(VecNear({out2.x, out2.y, 0}, D3DXVECTOR3(0, 2, 0)));

    // In place.
    out = p;
    D3DXVec3TransformCoord(&out, &out, &m);
    EXPECT_TRUE(VecNear(out, D3DXVECTOR3(10, 22, 30)));
}

TEST(D3dxVector, ArrayTransformsHonourByteStrides) {
    // The billboard corners: 2-D points inside larger records, 4-D results with gaps.
    struct Corner {
        D3DXVECTOR2 xy;
        float extra;
    };
    const Corner corners[4] = {{{-1, -1}, 7}, {{1, -1}, 7}, {{-1, 1}, 7}, {{1, 1}, 7}};
    D3DXMATRIX turn, move;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, 5, 0, 2);
    const D3DXMATRIX m = turn * move;

    // The stride is in bytes: five floats of 4 bytes, of which a result fills the first four. The
    // input stride is the size of a whole Corner, so the extra value is stepped over.
    constexpr unsigned kOutStride = 20; // one float of gap after each result
    float outBuffer[4 * 5];
    std::fill(std::begin(outBuffer), std::end(outBuffer), -99.0f);
    auto* out = reinterpret_cast<D3DXVECTOR4*>(outBuffer);
    EXPECT_EQ(D3DXVec2TransformArray(out, kOutStride, &corners[0].xy, sizeof(Corner), &m, 4), out);
    // A 2-D point counts as having z = 0 and w = 1. The corner (-1,-1) turns to (1,-1) and then
    // moves by (5,0,2) to (6,-1,2,1).
    const D3DXVECTOR4 expected[4] = {{6, -1, 2, 1}, {6, 1, 2, 1}, {4, -1, 2, 1}, {4, 1, 2, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const float* r4 = outBuffer + 5 * i;
        const D3DXVECTOR4 r(r4[0], r4[1], r4[2], r4[3]);
        EXPECT_TRUE(Vec4Near(r, expected[i]));
        // The marker after each result must survive, which shows that exactly four floats are
        // written per point.
        EXPECT_EQ(outBuffer[5 * i + 4], -99.0f);
    }

    const D3DXVECTOR3 points[2] = {{1, 0, 0}, {0, 1, 0}};
    D3DXVECTOR3 moved[2];
    D3DXVec3TransformCoordArray(moved, sizeof(D3DXVECTOR3), points, sizeof(D3DXVECTOR3), &m, 2);
    EXPECT_TRUE(VecNear(moved[0], D3DXVECTOR3(5, 1, 2)));
    EXPECT_TRUE(VecNear(moved[1], D3DXVECTOR3(4, 0, 2)));
    D3DXVec3TransformNormalArray(moved, sizeof(D3DXVECTOR3), points, sizeof(D3DXVECTOR3), &m, 2);
    EXPECT_TRUE(VecNear(moved[0], D3DXVECTOR3(0, 1, 0)));
    EXPECT_TRUE(VecNear(moved[1], D3DXVECTOR3(-1, 0, 0)));
}

TEST(D3dxPlane, NormalizeFromPointsAndDistances) {
    // Normalising divides all four numbers by the length of the normal, here 2. Dividing the
    // normal alone would leave d at 4 and move the plane.
    D3DXPLANE p(0, 0, 2, 4);
    D3DXPlaneNormalize(&p, &p);
    EXPECT_EQ(p, D3DXPLANE(0, 0, 1, 2));
    const D3DXPLANE none;
    EXPECT_EQ(*D3DXPlaneNormalize(&p, &none), D3DXPLANE(0, 0, 0, 0));

    // Three points in the plane z = 5, clockwise as seen from the origin: the normal faces
    // the origin, which lies 5 in front.
    const D3DXVECTOR3 a(0, 0, 5), b(0, 1, 5), c(1, 0, 5), origin(0, 0, 0);
    // The normal is (b - a) x (c - a) = (0,1,0) x (1,0,0) = (0,0,-1), and d is minus its dot
    // product with a, which is 5. Swapping b and c would turn the plane round and negate both.
    D3DXPlaneFromPoints(&p, &a, &b, &c);
    EXPECT_EQ(p, D3DXPLANE(0, 0, -1, 5));
    EXPECT_FLOAT_EQ(D3DXPlaneDotCoord(&p, &origin), 5.0f);
    const D3DXVECTOR3 dir(0, 0, 1);
    // A direction has no position, so d is left out. The four-component product below gives the
    // same -1 because its w is 0.
    EXPECT_FLOAT_EQ(D3DXPlaneDotNormal(&p, &dir), -1.0f);
    const D3DXVECTOR4 w0(0, 0, 1, 0);
    EXPECT_FLOAT_EQ(D3DXPlaneDot(&p, &w0), -1.0f);

    const D3DXPLANE z5(0, 0, 1, -5);
    const D3DXVECTOR3 from(0, 0, 0), to(2, 2, 10), sideways(1, 0, 0);
    D3DXVECTOR3 hit;
    // The line climbs from z = 0 to z = 10 and meets the plane z = 5 halfway, at (1,1,5). The
    // second line stays at z = 0, parallel to the plane, and null reports that there is no hit.
    ASSERT_EQ(D3DXPlaneIntersectLine(&hit, &z5, &from, &to), &hit);
    EXPECT_TRUE(VecNear(hit, D3DXVECTOR3(1, 1, 5)));
    EXPECT_EQ(D3DXPlaneIntersectLine(&hit, &z5, &from, &sideways), nullptr);
}

TEST(D3dxPlane, FrustumPlaneFromViewProjectionMeasuresDistance) {
    // The camera manager's left plane: column 4 plus column 1, normalised.
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 1, 1, 100);
    // A point is inside the left edge when x >= -w after projection, that is when x + w >= 0, so
    // the plane is the sum of the two columns that yield x and w. Here that is (1,0,1,0), which
    // normalises to (h,0,h,0).
    D3DXPLANE left(proj.m[0][3] + proj.m[0][0], proj.m[1][3] + proj.m[1][0],
                   proj.m[2][3] + proj.m[2][0], proj.m[3][3] + proj.m[3][0]);
    D3DXPlaneNormalize(&left, &left);
    const float h = HalfSqrt2();
    EXPECT_NEAR(left.a, h, 1e-6f);
    EXPECT_NEAR(left.c, h, 1e-6f);
    const D3DXVECTOR3 inside(0, 0, 10), outside(-20, 0, 10);
    // Normalising makes the result a true distance: 10h, about 7.07, where the raw plane would
    // give 10. The outside point gives -20h + 10h, which is negative.
    EXPECT_NEAR(D3DXPlaneDotCoord(&left, &inside), 10 * h, 1e-5f);
    EXPECT_LT(D3DXPlaneDotCoord(&left, &outside), 0.0f);
}

TEST(D3dxColor, ConvertsToAndFromPackedColours) {
    const D3DXCOLOR c(0x80FF4000u);
    EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 64 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_EQ(static_cast<D3DCOLOR>(c), 0x80FF4000u);

    // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and becomes 0x80, 0.0019 gives 0.48
    // and becomes 0, 0.0021 gives 0.54 and becomes 1, and 0.998 gives 254.49 and becomes 0xFE.
    const struct {
        D3DXCOLOR in;
        D3DCOLOR expected;
    } cases[] = {
        {{1.5f, -0.2f, NAN, 0.5f}, 0x80FF0000u}, // clamped; NaN as 0
        {{0.2f, 0.4f, 0.6f, 1.0f}, 0xFF336699u},
        {{0.0019f, 0.0021f, 0.998f, 0}, 0x000001FEu}, // rounded to nearest
    };
    for (const auto& k : cases) {
        EXPECT_EQ(static_cast<D3DCOLOR>(k.in), k.expected) << std::hex << k.expected;
    }

    const D3DCOLORVALUE v = D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ(v.b, 0.3f);
    EXPECT_EQ(D3DXCOLOR(v), D3DXCOLOR(0.1f, 0.2f, 0.3f, 0.4f));

    const D3DXCOLOR black(0, 0, 0, 0), white(1, 1, 1, 1), grey(0.5f, 0.5f, 0.5f, 1);
    D3DXCOLOR out;
    // Alpha is interpolated and multiplied like the other channels. Black has alpha 0 here, so a
    // quarter of the way gives alpha 0.25 too.
    EXPECT_EQ(*D3DXColorLerp(&out, &black, &white, 0.25f), D3DXCOLOR(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_EQ(*D3DXColorModulate(&out, &grey, &grey), D3DXCOLOR(0.25f, 0.25f, 0.25f, 1));
}

} // namespace
