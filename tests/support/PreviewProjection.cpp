/*
 * Projects a model point to screen pixels by repeating the steps of a preview draw: place the
 * root, apply the world matrix, then the view and projection, then scale into the viewport. It
 * borrows the process's camera manager when there is one and puts its viewport size back
 * afterwards.
 */
#include "tests/support/PreviewProjection.h"

#include <memory>

#include "2DControl/CtlAvtShow.h"
#include "character/Avatar.h"
#include "system/CameraMgr.h"

namespace test {

PreviewPoint ProjectInPreview(Ctl2D::CCtlAvtShow& preview, const D3DXVECTOR3& modelPoint) {
    PreviewPoint out;
    CAvatar* model = preview.GetMainModel();
    const RECT& draw = preview.GetDrawRect();
    const auto width = static_cast<uint32_t>(draw.right - draw.left);
    const auto height = static_cast<uint32_t>(draw.bottom - draw.top);
    if (model == nullptr || width == 0 || height == 0) {
        return out;
    }
    // Must come before the world matrix is read, which would otherwise hold an earlier placement.
    preview.PlaceRoot();
    D3DXMATRIX world;
    model->GetWorldMatrix(&world);
    D3DXVECTOR3 placed;
    D3DXVec3TransformCoord(&placed, &modelPoint, &world);
    // The projection the draw list asks the camera manager for; the process's manager
    // keeps its own viewport afterwards.
    std::unique_ptr<CCameraMgr> own;
    CCameraMgr* cameras = g_pCameraMgr;
    if (cameras == nullptr) {
        own = std::make_unique<CCameraMgr>();
        cameras = own.get();
    }
    const float savedWidth = cameras->viewportWidth;
    const float savedHeight = cameras->viewportHeight;
    cameras->viewportWidth = 128.0f;
    // Keeps the viewport's proportions in whole units: 99 by 80 pixels gives 80 * 128 / 99 = 103.
    cameras->viewportHeight = static_cast<float>(height * 128u / width);
    cameras->altProjectionDirty = 1;
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &CCameraMgr::GetPresetCamera1(),
                       &cameras->GetOrthoMatrix());
    cameras->viewportWidth = savedWidth;
    cameras->viewportHeight = savedHeight;
    // Marked stale again, so that the next user does not get the projection made for the preview.
    cameras->altProjectionDirty = 1;
    D3DXVECTOR3 clip;
    D3DXVec3TransformCoord(&clip, &placed, &viewProjection);
    float left = 0.0f;
    float top = 0.0f;
    preview.LocalToScreen(&left, &top);
    // Clip space runs from -1 to 1 with y upwards, screen rows downwards, hence the flipped y.
    // With left 20 and width 100, clip x 0 lands at 70. Points outside get coordinates too, which
    // failure messages can print.
    out.x = left + (clip.x + 1.0f) * 0.5f * static_cast<float>(width);
    out.y = top + (1.0f - clip.y) * 0.5f * static_cast<float>(height);
    out.inside = clip.x >= -1.0f && clip.x <= 1.0f && clip.y >= -1.0f && clip.y <= 1.0f &&
                 clip.z >= 0.0f && clip.z <= 1.0f;
    return out;
}

} // namespace test
