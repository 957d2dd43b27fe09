/*
 * Checks the D3DX matrix functions against matrices and points worked out by hand. Most tests run
 * a table of cases through one loop: a case builds or supplies a matrix, which is compared element
 * by element and often also applied to points whose images are known. The conventions held
 * throughout are row vectors, translation in the fourth row, left-handed axes and depth from 0 to
 * 1. Results that pass through roots or trigonometry are compared with a tolerance, while small
 * whole-number arithmetic is compared exactly. Several tests also pass the same matrix as input
 * and output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/d3dx/D3dxMath.h"
#include "tests/platform/d3dx/MathExpect.h"

namespace {

using d3dxtest::HalfSqrt2;
using d3dxtest::MatrixNear;
using d3dxtest::VecNear;

// Fills in the fourth column as 0, 0, 0, 1, so it can express only affine matrices. A perspective
// matrix needs a 1 in the third row of that column and has to be written out with all sixteen
// elements.
D3DXMATRIX Rows(float a11, float a12, float a13, float a21, float a22, float a23, float a31,
                float a32, float a33, float a41 = 0, float a42 = 0, float a43 = 0) {
    return D3DXMATRIX(a11, a12, a13, 0, a21, a22, a23, 0, a31, a32, a33, 0, a41, a42, a43, 1);
}

// Wrapping each builder in a callable that takes just the output pointer lets functions with quite
// different parameters share one table and one checking loop.
struct BuilderCase {
    const char* name;
    std::function<void(D3DXMATRIX*)> build;
    D3DXMATRIX expected;
};

// With row vectors, each of the first three rows of an expected rotation is the image of one axis.
// For "y 90", row 1 is (0,0,-1), so x turns to -z, and row 3 is (1,0,0), so z turns to x. The
// combined yaw, pitch and roll cases pin the order roll, pitch, yaw, since another order would
// give other rows.
TEST(D3dxMatrix, BuildersGiveHandComputedMatrices) {
    const float c30 = std::sqrt(3.0f) / 2.0f; // cos 30 degrees
    const float h = HalfSqrt2();
    const BuilderCase cases[] = {
        {"identity", [](D3DXMATRIX* m) { D3DXMatrixIdentity(m); },
         Rows(1, 0, 0, 0, 1, 0, 0, 0, 1)},
        {"scaling", [](D3DXMATRIX* m) { D3DXMatrixScaling(m, 2, 3, 4); },
         Rows(2, 0, 0, 0, 3, 0, 0, 0, 4)},
        {"translation in the fourth row",
         [](D3DXMATRIX* m) { D3DXMatrixTranslation(m, 5, -6, 7); },
         Rows(1, 0, 0, 0, 1, 0, 0, 0, 1, 5, -6, 7)},
        {"x 90: y to z", [&](D3DXMATRIX* m) { D3DXMatrixRotationX(m, D3DX_PI / 2); },
         Rows(1, 0, 0, 0, 0, 1, 0, -1, 0)},
        {"y 90: z to x", [&](D3DXMATRIX* m) { D3DXMatrixRotationY(m, D3DX_PI / 2); },
         Rows(0, 0, -1, 0, 1, 0, 1, 0, 0)},
        {"z 90: x to y", [&](D3DXMATRIX* m) { D3DXMatrixRotationZ(m, D3DX_PI / 2); },
         Rows(0, 1, 0, -1, 0, 0, 0, 0, 1)},
        {"z 30", [&](D3DXMATRIX* m) { D3DXMatrixRotationZ(m, D3DX_PI / 6); },
         Rows(c30, 0.5f, 0, -0.5f, c30, 0, 0, 0, 1)},
        {"axis of any length",
         [&](D3DXMATRIX* m) {
             // The axis has length 5, yet the expected matrix is the plain 90-degree turn about z.
             // Without normalisation inside the builder the length would scale the sine terms and
             // break the match.
             const D3DXVECTOR3 axis(0, 0, 5);
             D3DXMatrixRotationAxis(m, &axis, D3DX_PI / 2);
         },
         Rows(0, 1, 0, -1, 0, 0, 0, 0, 1)},
        {"axis (1,1,1) 120: x to y to z",
         [&](D3DXMATRIX* m) {
             // A third of a turn about the diagonal moves each axis onto the next, so the result
             // is a pure permutation: row 1 is (0,1,0), row 2 is (0,0,1) and row 3 is (1,0,0).
             const D3DXVECTOR3 axis(1, 1, 1);
             D3DXMatrixRotationAxis(m, &axis, 2 * D3DX_PI / 3);
         },
         Rows(0, 1, 0, 0, 0, 1, 1, 0, 0)},
        {"yaw alone is y", [&](D3DXMATRIX* m) { D3DXMatrixRotationYawPitchRoll(m, D3DX_PI / 2, 0, 0); },
         Rows(0, 0, -1, 0, 1, 0, 1, 0, 0)},
        {"pitch alone is x",
         [&](D3DXMATRIX* m) { D3DXMatrixRotationYawPitchRoll(m, 0, D3DX_PI / 2, 0); },
         Rows(1, 0, 0, 0, 0, 1, 0, -1, 0)},
        {"roll alone is z",
         [&](D3DXMATRIX* m) { D3DXMatrixRotationYawPitchRoll(m, 0, 0, D3DX_PI / 2); },
         Rows(0, 1, 0, -1, 0, 0, 0, 0, 1)},
        // Pitch before yaw: up (0,1,0) turns to +z, then to +x.
        {"pitch then yaw",
         [&](D3DXMATRIX* m) { D3DXMatrixRotationYawPitchRoll(m, D3DX_PI / 2, D3DX_PI / 2, 0); },
         Rows(0, 0, -1, 1, 0, 0, 0, -1, 0)},
        // Roll before pitch: x turns to y, then to z.
        {"roll then pitch",
         [&](D3DXMATRIX* m) { D3DXMatrixRotationYawPitchRoll(m, 0, D3DX_PI / 2, D3DX_PI / 2); },
         Rows(0, 0, 1, -1, 0, 0, 0, -1, 0)},
        {"quaternion z 90",
         [&](D3DXMATRIX* m) {
             const D3DXQUATERNION q(0, 0, h, h);
             D3DXMatrixRotationQuaternion(m, &q);
         },
         Rows(0, 1, 0, -1, 0, 0, 0, 0, 1)},
        {"quaternion (1,1,1) 120",
         [&](D3DXMATRIX* m) {
             // The half angle is 60 degrees: w is cos 60 = 0.5, and each axis component is sin 60
             // divided by the square root of 3, again 0.5.
             const D3DXQUATERNION q(0.5f, 0.5f, 0.5f, 0.5f);
             D3DXMatrixRotationQuaternion(m, &q);
         },
         Rows(0, 1, 0, 0, 0, 1, 1, 0, 0)},
    };
    for (const BuilderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No expected matrix contains a 9, so an element that a builder forgets to write shows up
        // as a mismatch instead of passing by luck as a zero.
        D3DXMATRIX m(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
        c.build(&m);
        EXPECT_TRUE(MatrixNear(m, c.expected));
    }
}

TEST(D3dxMatrix, RotationsTurnClockwiseLookingDownTheAxis) {
    // Left-handed: looking from +z toward the origin, +x turns to +y.
    D3DXMATRIX rz;
    // Multiplying the row vector (1,0,0) by the matrix picks out its first row, so this checks the
    // sign of the sine in that row as well as the vector transform.
    D3DXMatrixRotationZ(&rz, D3DX_PI / 2);
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXVECTOR3 out;
    EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &x, &rz), D3DXVECTOR3(0, 1, 0)));
}

TEST(D3dxMatrix, AffineTransformationScalesTurnsAboutCentreAndMoves) {
    const D3DXVECTOR3 centre(1, 0, 0), move(0, 0, 5);
    const float h = HalfSqrt2();
    const D3DXQUATERNION z90(0, 0, h, h);
    D3DXMATRIX m;
    // The scale works about the origin and only the turn works about the centre. If the scale used
    // the centre too, the point would stay at (1,0,0) and end at (1,0,5) instead of (1,1,5).
    D3DXMatrixAffineTransformation(&m, 2, &centre, &z90, &move);
    // (1,0,0) scaled to (2,0,0), turned about (1,0,0) to (1,1,0), moved to (1,1,5).
    const D3DXVECTOR3 p(1, 0, 0);
    D3DXVECTOR3 out;
    EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &p, &m), D3DXVECTOR3(1, 1, 5)));

    // Null stands for no centre, no turn and no move, which leaves just the uniform scale of 3.
    D3DXMatrixAffineTransformation(&m, 3, nullptr, nullptr, nullptr);
    EXPECT_TRUE(MatrixNear(m, Rows(3, 0, 0, 0, 3, 0, 0, 0, 3)));
}

struct LookAtCase {
    const char* name;
    D3DXVECTOR3 eye, at, up;
    D3DXMATRIX expected;
};

// The view axes stand in the columns of the expected matrices, and the fourth row holds minus the
// eye's dot product with each axis. For the eye at (10,0,0) looking at the origin, forward is
// (-1,0,0) and right is up x forward = (0,0,1), so the last row ends in -(10 * -1) = 10. The up
// vector (0,3,-3) loses its part along the line of sight and its length, which leaves (0,1,0).
TEST(D3dxMatrix, LookAtLHBuildsViewFromEyeTargetAndUp) {
    const LookAtCase cases[] = {
        {"down +z from -10",
         {0, 0, -10},
         {0, 0, 0},
         {0, 1, 0},
         Rows(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 10)},
        {"down -x from +10",
         {10, 0, 0},
         {0, 0, 0},
         {0, 1, 0},
         Rows(0, 0, -1, 0, 1, 0, 1, 0, 0, 0, 0, 10)},
        {"up need not be perpendicular nor unit",
         {0, 0, -10},
         {0, 0, 0},
         {0, 3, -3},
         Rows(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 10)},
        {"the preset camera 3",
         {0, -25, -30},
         {0, -25, 0},
         {0, 1, 0},
         Rows(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 25, 30)},
    };
    for (const LookAtCase& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXMATRIX view;
        EXPECT_EQ(D3DXMatrixLookAtLH(&view, &c.eye, &c.at, &c.up), &view);
        EXPECT_TRUE(MatrixNear(view, c.expected));
        // The eye goes to the origin and the target straight ahead on +z.
        D3DXVECTOR3 out;
        // These two checks do not depend on the handwritten matrix, so they would also expose a
        // mistake in the table. For the last case the sight vector is (0,0,30), and the target
        // must land on (0,0,30).
        EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &c.eye, &view), D3DXVECTOR3(0, 0, 0)));
        const D3DXVECTOR3 sight = c.at - c.eye;
        const float distance = D3DXVec3Length(&sight);
        EXPECT_TRUE(
            VecNear(*D3DXVec3TransformCoord(&out, &c.at, &view), D3DXVECTOR3(0, 0, distance)));
    }
}

struct ProjectionCase {
    const char* name;
    std::function<void(D3DXMATRIX*)> build;
    D3DXMATRIX expected;
    // View-space points and where they land after the division by w.
    D3DXVECTOR3 nearPoint, nearProjected, farPoint, farProjected;
};

// For the first case the x scale is 1/2 for aspect 2, the depth scale is 101/(101-1) = 1.01 and
// the depth offset is -1.01. The far point (-202,0,101) becomes x = -101, z = 102.01 - 1.01 = 101
// and w = 101, which divides to (-1,0,1). In the screen case y becomes 1 - y/300, so 0 maps to 1
// at the top and 600 to -1 at the bottom.
TEST(D3dxMatrix, ProjectionsMapNearToDepthZeroAndFarToOne) {
    const ProjectionCase cases[] = {
        {"perspective fov 90, aspect 2",
         [&](D3DXMATRIX* m) { D3DXMatrixPerspectiveFovLH(m, D3DX_PI / 2, 2, 1, 101); },
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0),
         {2, 1, 1},
         {1, 1, 0},
         {-202, 0, 101},
         {-1, 0, 1}},
        {"perspective by near-plane size",
         [](D3DXMATRIX* m) { D3DXMatrixPerspectiveLH(m, 2, 1, 1, 11); },
         D3DXMATRIX(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0),
         {1, -0.5f, 1},
         {1, -1, 0},
         {0, 5.5f, 11},
         {0, 1, 1}},
        {"orthographic",
         [](D3DXMATRIX* m) { D3DXMatrixOrthoLH(m, 800, 600, 5, 1005); },
         D3DXMATRIX(0.0025f, 0, 0, 0, 0, 1.0f / 300, 0, 0, 0, 0, 0.001f, 0, 0, 0, -0.005f, 1),
         {-400, 300, 5},
         {-1, 1, 0},
         {400, -300, 1005},
         {1, -1, 1}},
        // The 2-D pass: pixel (0,0) is the top-left corner, y grows downwards.
        {"orthographic off-centre, screen",
         [](D3DXMATRIX* m) { D3DXMatrixOrthoOffCenterLH(m, 0, 800, 600, 0, -150, 150); },
         D3DXMATRIX(0.0025f, 0, 0, 0, 0, -1.0f / 300, 0, 0, 0, 0, 1.0f / 300, 0, -1, 1, 0.5f, 1),
         {0, 0, -150},
         {-1, 1, 0},
         {800, 600, 150},
         {1, -1, 1}},
    };
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        D3DXMATRIX m;
        c.build(&m);
        // The tolerance is tighter than the default because some elements are tiny: 1e-5 would
        // already be one percent of the orthographic depth scale 0.001.
        EXPECT_TRUE(MatrixNear(m, c.expected, 1e-6f));
        D3DXVECTOR3 out;
        EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &c.nearPoint, &m), c.nearProjected));
        EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &c.farPoint, &m), c.farProjected));
    }
}

// The fourth row tells the two orders apart. Scaling first leaves the move at (1,2,3), while
// moving first lets the scale double it to (2,4,6). All values are small whole numbers, so exact
// equality holds.
TEST(D3dxMatrix, MultiplyAppliesTheLeftMatrixFirst) {
    D3DXMATRIX scale, move;
    D3DXMatrixScaling(&scale, 2, 2, 2);
    D3DXMatrixTranslation(&move, 1, 2, 3);
    const D3DXMATRIX scaleThenMove = Rows(2, 0, 0, 0, 2, 0, 0, 0, 2, 1, 2, 3);
    const D3DXMATRIX moveThenScale = Rows(2, 0, 0, 0, 2, 0, 0, 0, 2, 2, 4, 6);

    D3DXMATRIX out;
    EXPECT_EQ(D3DXMatrixMultiply(&out, &scale, &move), &out);
    EXPECT_EQ(out, scaleThenMove);
    EXPECT_EQ(scale * move, scaleThenMove);
    EXPECT_EQ(move * scale, moveThenScale);

    // out may be either operand.
    D3DXMATRIX a = scale;
    // The product has to be complete before the output is stored. Writing elements straight into
    // an aliased operand would feed new values into the sums still to come.
    D3DXMatrixMultiply(&a, &a, &move);
    EXPECT_EQ(a, scaleThenMove);
    D3DXMATRIX b = move;
    D3DXMatrixMultiply(&b, &scale, &b);
    EXPECT_EQ(b, scaleThenMove);
    D3DXMATRIX c = scale;
    c *= move;
    EXPECT_EQ(c, scaleThenMove);
    EXPECT_NE(c, moveThenScale);

    D3DXMATRIX t;
    // After the transpose the translation stands in the fourth column, so the x move of 1 is found
    // at row 0, column 3, and its old place holds 0.
    D3DXMatrixMultiplyTranspose(&t, &scale, &move);
    EXPECT_EQ(t.m[0][3], 1.0f);
    EXPECT_EQ(t.m[3][0], 0.0f);
}

// Scales and moves leave many terms zero, so this product uses a full left matrix. The first
// element is row (1,2,3,4) times column (1,0,3,0), which is 1 + 9 = 10.
TEST(D3dxMatrix, MultiplyOfGeneralMatricesSumsRowsByColumns) {
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const D3DXMATRIX b(1, 0, 2, 0, 0, 1, 0, 2, 3, 0, 1, 0, 0, 3, 0, 1);
    const D3DXMATRIX expected(10, 14, 5, 8, 26, 30, 17, 20, 42, 46, 29, 32, 58, 62, 41, 44);
    EXPECT_EQ(a * b, expected);
}

struct InverseCase {
    const char* name;
    D3DXMATRIX m;
    float determinant;
    D3DXMATRIX inverse;
};

// In the scale and move case the determinant is 2 * 4 * 8 = 64, and the inverse must undo the move
// after scaling it: -1/2, -2/4 and -3/8. The general matrix has no zeros, and its fourth column is
// not 0, 0, 0, 1, so a shortcut for affine matrices would fail on it.
TEST(D3dxMatrix, InverseAndDeterminantMatchHandComputedValues) {
    const InverseCase cases[] = {
        {"scale and move", Rows(2, 0, 0, 0, 4, 0, 0, 0, 8, 1, 2, 3), 64,
         Rows(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f, -0.5f, -0.5f, -0.375f)},
        {"rotation inverts to its transpose", Rows(0, 1, 0, -1, 0, 0, 0, 0, 1), 1,
         Rows(0, -1, 0, 1, 0, 0, 0, 0, 1)},
        {"general", D3DXMATRIX(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2), 72,
         D3DXMATRIX(-1.0f / 6, 1.0f / 18, -1.0f / 18, 1.0f / 3, -5.0f / 6, 5.0f / 18, 2.0f / 9,
                    -1.0f / 3, 1.0f / 6, 5.0f / 18, -5.0f / 18, -1.0f / 3, 7.0f / 12, -13.0f / 36,
                    1.0f / 9, 1.0f / 3)},
    };
    for (const InverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(D3DXMatrixDeterminant(&c.m), c.determinant, 1e-4f);
        D3DXMATRIX inv;
        float det = 0;
        // The inverse comes back as the return value and in the output, and null marks failure.
        // ASSERT stops the test here so that the checks below never read an inverse that was not
        // computed.
        ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &c.m), &inv);
        EXPECT_NEAR(det, c.determinant, 1e-4f);
        EXPECT_TRUE(MatrixNear(inv, c.inverse));
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // Multiplying back to the identity confirms the result independently of the inverse
        // written in the table.
        EXPECT_TRUE(MatrixNear(c.m * inv, identity));

        D3DXMATRIX inPlace = c.m;
        // Covers two allowances at once: the determinant pointer may be null, and the output may
        // be the input itself.
        ASSERT_NE(D3DXMatrixInverse(&inPlace, nullptr, &inPlace), nullptr);
        EXPECT_TRUE(MatrixNear(inPlace, c.inverse));
    }
}

TEST(D3dxMatrix, InverseOfSingularMatrixFailsAndLeavesOutAlone) {
    // Row 2 is twice row 1, so the determinant is exactly 0 in whole-number arithmetic. Starting
    // det at 5 and filling out with 7s shows that a failed call still reports the determinant but
    // does not touch the output matrix.
    const D3DXMATRIX singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX out(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
    const D3DXMATRIX before = out;
    float det = 5;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &singular), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(out, before);
}

TEST(D3dxMatrix, InverseViewTakesViewSpaceBackToTheWorld) {
    // The camera manager's use: the inverse view maps the view-space origin to the eye.
    const D3DXVECTOR3 eye(3, 4, -12), at(-2, 1, 5), up(0, 1, 0);
    D3DXMATRIX view, inv;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &view), nullptr);
    const D3DXVECTOR3 origin(0, 0, 0);
    D3DXVECTOR3 out;
    // The tolerance is ten times the default because rounding from the normalised axes and from
    // the inversion adds up on coordinates as large as 12.
    EXPECT_TRUE(VecNear(*D3DXVec3TransformCoord(&out, &origin, &inv), eye, 1e-4f));
}

TEST(D3dxMatrix, TransposeSwapsRowsAndColumns) {
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &a);
    EXPECT_EQ(t, D3DXMATRIX(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16));
    // Transposing in place must keep both elements of a pair before it overwrites one: storing the
    // 5 over the 2 first would lose the 2.
    D3DXMatrixTranspose(&t, &t);
    EXPECT_EQ(t, a);
}

// The underscore accessors count from one and the call operator counts from zero, so _43() and (3,
// 2) both name the element 15. Both also return references that can be assigned through.
TEST(D3dxMatrix, NamedElementsAreRowThenColumn) {
    D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(a._12(), 2.0f);
    EXPECT_EQ(a._21(), 5.0f);
    EXPECT_EQ(a._34(), 12.0f);
    EXPECT_EQ(a._43(), 15.0f);
    EXPECT_EQ(a(3, 2), 15.0f);
    a._41() = -1;
    a(3, 1) = -2;
    EXPECT_EQ(a.m[3][0], -1.0f);
    EXPECT_EQ(a.m[3][1], -2.0f);

    // A D3DXMATRIX is a D3DMATRIX with the same bytes.
    const D3DMATRIX& plain = a;
    EXPECT_EQ(plain.m[2][3], 12.0f);
    const float raw[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    EXPECT_EQ(D3DXMATRIX(raw), Rows(1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6));
    EXPECT_FALSE(D3DXMatrixIsIdentity(&a));
    // D3DXMatrixIdentity overwrites the matrix and returns its address, which is passed straight
    // on. The earlier contents are gone after this, so checks that need them have to come before
    // it.
    EXPECT_TRUE(D3DXMatrixIsIdentity(D3DXMatrixIdentity(&a)));
    static_assert(alignof(D3DXMATRIXA16) == 16);
}

// Doubling and halving whole numbers this small is exact in float, which is why these comparisons
// need no tolerance.
TEST(D3dxMatrix, ElementwiseOperators) {
    const D3DXMATRIX a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const D3DXMATRIX doubled = a * 2.0f;
    EXPECT_EQ(doubled.m[3][3], 32.0f);
    EXPECT_EQ(2.0f * a, doubled);
    EXPECT_EQ(doubled / 2.0f, a);
    EXPECT_EQ(a + a, doubled);
    EXPECT_EQ(doubled - a, a);
}

} // namespace
