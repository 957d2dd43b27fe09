// Where a figure's head stands in one of the companion's views, and what the view shows
// there. Both views look straight along z from (0, eyeY, eyeZ) with a field of view of
// pi/4, so the head bone's point lands where the view's own projection puts it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ios>

#include "character/Avatar.h"
#include "platform/d3dx/D3dxMath.h"

namespace comptest {

struct ViewPoint {
    int x = 0;
    int y = 0;
};

inline ViewPoint HeadBoneInView(CAvatar* avatar, float eyeY, float eyeZ, int width, int height) {
    const D3DXMATRIX* bone = BoneMatrix(avatar, "Bip01_Head");
    EXPECT_NE(bone, nullptr);
    if (bone == nullptr) {
        return {};
    }
    D3DXMATRIX view, projection;
    const D3DXVECTOR3 eye(0, eyeY, eyeZ), at(0, eyeY, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4,
                               static_cast<float>(width) / static_cast<float>(height), 5.0f,
                               75000.0f);
    const D3DXMATRIX viewProjection = view * projection;
    const D3DXVECTOR3 head(bone->m[3][0], bone->m[3][1], bone->m[3][2]);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &head, &viewProjection);
    return {static_cast<int>((out.x + 1) * 0.5f * static_cast<float>(width)),
            static_cast<int>((1 - out.y) * 0.5f * static_cast<float>(height))};
}

// The sample's skin in any tone, lit: red over green over blue, well apart (the hair is
// blue, pink or gold, none of them so).
inline bool SkinColour(uint32_t argb) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r > g && g > b && r - b > 0x30;
}

// Down the head's column from the view's top edge: only what lies behind the figure, then
// the hair, then the face over the head bone; so the whole head stands inside the view.
inline void ExpectHeadInView(ViewPoint head, int width, int height,
                             const std::function<bool(int, int)>& background,
                             const std::function<uint32_t(int, int)>& colour) {
    ASSERT_TRUE(head.x > 0 && head.x < width && head.y > 4 && head.y < height)
        << "the head bone in the view: " << head.x << ',' << head.y;
    const auto face = [&](int x, int y) { return !background(x, y) && SkinColour(colour(x, y)); };
    EXPECT_TRUE(face(head.x, head.y - 4))
        << "the face over the head bone: " << std::hex << colour(head.x, head.y - 4);
    int y = 0;
    while (y < head.y && background(head.x, y)) {
        ++y;
    }
    EXPECT_GT(y, 0) << "the head cut by the view's top edge";
    const int hairTop = y;
    while (y < head.y && !background(head.x, y) && !face(head.x, y)) {
        ++y;
    }
    // Seen from below the chin, the hair shows as a thin crown over the face.
    EXPECT_GT(y - hairTop, 0) << "hair from row " << hairTop;
    EXPECT_LT(y, head.y - 4) << "the face below the hair";
}

} // namespace comptest
