/*
 * Checks the componentwise product and the quaternion rotation of D3DX vectors, both into a
 * separate output and in place. The hand-computed cases go through ExpectVec with a tolerance,
 * while the last test compares floats exactly because the rounding itself is what it pins down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "system/VecHelpers.h"

namespace {

void ExpectVec(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST(VecHelpersTest, ModulateMultipliesComponentwise) {
    const D3DXVECTOR3 a(1.5f, -2.0f, 0.25f), b(4.0f, 3.0f, -8.0f);
    D3DXVECTOR3 out;
    EXPECT_EQ(Vec3Modulate(&out, &a, &b), &out);
    ExpectVec(out, 6.0f, -6.0f, -2.0f);

    D3DXVECTOR3 inPlace = a;
    Vec3Modulate(&inPlace, &inPlace, &b);
    ExpectVec(inPlace, 6.0f, -6.0f, -2.0f);
}

TEST(VecHelpersTest, RotateByQuatTurnsVectorsAsHandComputed) {
    const float h = std::sqrt(0.5f); // sin 45 = cos 45
    struct Case {
        const char* name;
        D3DXQUATERNION q;
        D3DXVECTOR3 v;
        D3DXVECTOR3 expected;
    };
    // Quaternions are listed x, y, z, w: the unit axis times the sine of half the angle, then its
    // cosine. For 120 degrees about (1,1,1) that is sin 60 / sqrt 3 = 0.5 three times and cos 60 =
    // 0.5.
    const Case cases[] = {
        {"identity", {0, 0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
        {"90 about z: x to y", {0, 0, h, h}, {1, 0, 0}, {0, 1, 0}},
        {"90 about z: y to -x", {0, 0, h, h}, {0, 1, 0}, {-1, 0, 0}},
        {"90 about z keeps z", {0, 0, h, h}, {0, 0, 2}, {0, 0, 2}},
        {"90 about x: y to z", {h, 0, 0, h}, {0, 1, 0}, {0, 0, 1}},
        {"90 about y: z to x", {0, h, 0, h}, {0, 0, 1}, {1, 0, 0}},
        {"180 about y", {0, 1, 0, 0}, {1, 2, 3}, {-1, 2, -3}},
        {"120 about (1,1,1): x to y", {0.5f, 0.5f, 0.5f, 0.5f}, {1, 0, 0}, {0, 1, 0}},
        {"120 about (1,1,1): (1,2,3) to (3,1,2)", {0.5f, 0.5f, 0.5f, 0.5f}, {1, 2, 3}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXVECTOR3 out;
        EXPECT_EQ(Vec3RotateByQuat(&out, &c.v, &c.q), &out);
        ExpectVec(out, c.expected.x, c.expected.y, c.expected.z);
        // With input and output the same object, storing x before y is computed would break the
        // result: (1, 0, 0) turned 90 degrees about z needs the old x of 1 to give y = 1.
        D3DXVECTOR3 inPlace = c.v;
        Vec3RotateByQuat(&inPlace, &inPlace, &c.q);
        ExpectVec(inPlace, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(VecHelpersTest, RotateByQuatRoundsEveryStepToSinglePrecision) {
    // 45 degrees about z. Exact arithmetic rounded once gives x == y == 0x1.6a09e6p-1;
    // rounding every product and sum to float leaves x one unit in the last place higher.
    const D3DXQUATERNION q(0.0f, 0.0f, 0x1.87de2ap-2f, 0x1.d906bcp-1f);
    const D3DXVECTOR3 v(1.0f, 0.0f, 0.0f);
    D3DXVECTOR3 out;
    Vec3RotateByQuat(&out, &v, &q);
    // The two values differ by about 6e-8, far inside ExpectVec's 1e-6, so only an exact
    // comparison can tell them apart.
    EXPECT_EQ(out.x, 0x1.6a09e8p-1f);
    EXPECT_EQ(out.y, 0x1.6a09e6p-1f);
    EXPECT_EQ(out.z, 0.0f);

    // 30 degrees about (1,1,1): here the rounding of the cross products shows in y.
    const float s = 0x1.3207f6p-3f; // sin 15 / sqrt 3
    const D3DXQUATERNION q30(s, s, s, 0x1.ee8dd4p-1f);
    const D3DXVECTOR3 v123(1.0f, 2.0f, 3.0f);
    Vec3RotateByQuat(&out, &v123, &q30);
    // In exact arithmetic x and y are both 2 - 1 / sqrt 3, about 1.42265; the floats expected here
    // lie two units in the last place apart.
    EXPECT_EQ(out.x, 0x1.6c32c4p+0f);
    EXPECT_EQ(out.y, 0x1.6c32c8p+0f);
    EXPECT_EQ(out.z, 0x1.93cd3ap+1f);
}

} // namespace
