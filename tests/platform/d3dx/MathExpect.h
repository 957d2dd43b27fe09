// Comparisons with a tolerance for the math tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/D3dxMath.h"

namespace d3dxtest {

// The tolerance is absolute, so it suits values near 1, where it spans many float steps. From 128
// upwards neighbouring floats lie more than 1e-5 apart, so a larger result must match exactly
// unless the caller passes a wider tol.
constexpr float kTol = 1e-5f;

// About 0.70711, the sine and the cosine of 45 degrees. Quaternions hold half angles, so a
// 90-degree turn has this value in both its axis part and w.
inline float HalfSqrt2() {
    return std::sqrt(0.5f);
}

inline testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected,
                                           float tol = kTol) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The test is written as not-within rather than as greater-than, because a comparison
            // with NaN is false: a NaN element makes this branch run and fails the match. The
            // first element out of range ends the search, and the message then prints the whole
            // actual matrix.
            if (!(std::fabs(actual.m[r][c] - expected.m[r][c]) <= tol)) {
                auto failure = testing::AssertionFailure();
                failure << "element _" << r + 1 << c + 1 << " is " << actual.m[r][c]
                        << ", expected " << expected.m[r][c] << "\nactual:";
                for (const auto& row : actual.m) {
                    failure << "\n  " << row[0] << " " << row[1] << " " << row[2] << " " << row[3];
                }
                return failure;
            }
        }
    }
    return testing::AssertionSuccess();
}

inline testing::AssertionResult VecNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected,
                                        float tol = kTol) {
    // Success needs each comparison to be true, so a NaN in either vector falls through to the
    // failure below.
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline testing::AssertionResult Vec4Near(const D3DXVECTOR4& actual, const D3DXVECTOR4& expected,
                                         float tol = kTol) {
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol && std::fabs(actual.w - expected.w) <= tol) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
           << "), expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
           << expected.w << ")";
}

// Compares component by component, so q and -q count as different even though they turn space
// alike. A caller that accepts either sign has to try both.
inline testing::AssertionResult QuatNear(const D3DXQUATERNION& actual,
                                         const D3DXQUATERNION& expected, float tol = kTol) {
    return Vec4Near(D3DXVECTOR4(actual.x, actual.y, actual.z, actual.w),
                    D3DXVECTOR4(expected.x, expected.y, expected.z, expected.w), tol);
}

} // namespace d3dxtest
