/*
 * Projects the flare's local position to the screen and draws a line of sprites from there through
 * the centre and beyond. Render first asks IsVisible about age and viewing angle, then rejects
 * points off the screen, and only then appends the sprites to the shared dynamic vertex buffer and
 * draws them. Brightness and spacing both follow from the point's distance to the screen centre,
 * worked out anew in each call.
 */
#include "system/LensFlare.h"

#include <cmath>

#include "platform/clock/Utilix.h"
#include "platform/gfx/D3d9.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"
#include "system/HwBuffer.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

const LensFlareElement LensFlareElements[19] = {
    {0.375f, 0x80FFCF6F, -0.25f, 8.0f}, {0.0f, 0xC0FFA0C0, 0.0f, 120.0f},
    {0.125f, 0xA0F06080, 0.0f, 40.0f},  {0.25f, 0xA0E03040, 0.0f, 100.0f},
    {0.375f, 0x68F0A090, 0.27f, 11.5f}, {0.5f, 0x781030D0, 0.45f, 31.5f},
    {0.5f, 0x704060E0, 0.6f, 7.5f},     {0.5f, 0x8070A0D0, 0.75f, 15.5f},
    {0.25f, 0x60F04040, 0.85f, 4.5f},   {0.0f, 0x80F0C0F0, 1.05f, 6.5f},
    {0.375f, 0x60F0C0F0, 1.3f, 6.5f},   {0.5f, 0x60F0C0F0, 1.4f, 11.5f},
    {0.0f, 0x60706000, 1.45f, 9.5f},    {0.5f, 0x6070A0F0, 1.7f, 21.5f},
    {0.375f, 0x6080C0F0, 1.77f, 44.5f}, {0.25f, 0x68106000, 1.81f, 13.5f},
    {0.375f, 0x70E06000, 2.1f, 33.5f},  {0.125f, 0x80F06030, 2.4f, 130.5f},
    {0.25f, 0x8070A0F0, 2.8f, 19.5f},
};

namespace {

struct FlareVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
// The layout has to match kFlareFvf: four position floats, a packed colour and two texture
// coordinates, 28 bytes in all.
static_assert(sizeof(FlareVertex) == 28);

constexpr uint32_t kFlareFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 0x144
constexpr float kCellHeight = 0.125f;

// A screen coordinate truncated towards zero; a value no int holds (or NaN) fails every
// on-screen test.
int64_t Truncate(float value) {
    // Written as a negated range test so that NaN, for which every comparison is false, is caught
    // too; converting such values to int32_t would be undefined.
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return -1;
    }
    return static_cast<int64_t>(static_cast<int32_t>(value));
}

} // namespace

CLensFlare::CLensFlare() {
    if (g_pTextureMgr != nullptr) {
        g_pTextureMgr->LoadTexture(&m_texture, kTextureName, 1, true, false);
    }
    ILocalTime* clock = FrameClock();
    m_startTime = clock != nullptr ? clock->GetTime() : 0;
}

CLensFlare::~CLensFlare() {
    // The texture manager may already be gone at shutdown, and id 0 means that no texture is held.
    if (m_texture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->ReleaseTexture(m_texture);
    }
}

bool CLensFlare::IsVisible() {
    ILocalTime* clock = FrameClock();
    const uint32_t now = clock != nullptr ? clock->GetTime() : m_startTime;
    // The unsigned difference stays right when the millisecond clock wraps past zero.
    if (now - m_startTime > visibleTime) {
        return false;
    }
    if (g_pCameraMgr == nullptr || g_pCameraMgr->currentCamera == nullptr) {
        return false;
    }
    const CCamera* camera = g_pCameraMgr->currentCamera;
    const D3DXVECTOR3 eye = camera->GetEye();
    const D3DXVECTOR3 point = GetLocalPosition() - eye;
    const D3DXVECTOR3 target = camera->GetTarget() - eye;
    // In double precision: a point a hair off the line of sight must not round onto it.
    const double ax = point.x, ay = point.y, az = point.z;
    const double bx = target.x, by = target.y, bz = target.z;
    const double lengths =
        std::sqrt(ax * ax + ay * ay + az * az) * std::sqrt(bx * bx + by * by + bz * bz);
    // The length is zero when the eye sits on the flare point or on the camera target; there is
    // then no angle to measure.
    if (!(lengths > 0.0)) {
        return false;
    }
    double dot = (ax * bx + ay * by + az * bz) / lengths;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    dot = dot > 1.0 ? 1.0 : (dot < -1.0 ? -1.0 : dot);
    const double angle = std::acos(dot) * (1.0 / 3.14159265358979) * 180.0;
    return angle > 0.0 && angle < 40.0;
}

void CLensFlare::Render() {
    if (!IsVisible() || g_pRenderSysD3D == nullptr || g_pHwBufferMgr == nullptr) {
        return;
    }
    D3DXVECTOR3 p;
    // IsVisible has already established that the camera manager exists and that the point is not
    // behind the camera.
    D3DXVec3TransformCoord(&p, &GetLocalPosition(), &g_pCameraMgr->GetViewProjection());
    // Projected x and y run from -1 to 1, with y pointing up: (0.5, 0.5) becomes pixel (600, 150).
    const float sx = (p.x + 1.0f) * 400.0f;
    const float sy = 300.0f - p.y * 300.0f;
    const uint32_t w = g_pClientConfig != nullptr ? g_pClientConfig->width : 800;
    const uint32_t h = g_pClientConfig != nullptr ? g_pClientConfig->height : 600;
    const int64_t ix = Truncate(sx);
    const int64_t iy = Truncate(sy);
    if (ix < 0 || iy < 0 || ix > static_cast<int64_t>(w) || iy > static_cast<int64_t>(h)) {
        return;
    }
    const auto cx = static_cast<float>(w / 2);
    const auto cy = static_cast<float>(h / 2);
    // A width or height below 2 halves to 0, and cy is a divisor below.
    if (cx <= 0.0f || cy <= 0.0f) {
        return;
    }
    const float dx = sx - cx;
    // Vertical distance is rescaled to horizontal units, so at 800x600 the top edge, 300 pixels
    // away, counts as 400 like the side edge.
    const float dy = (sy - cy) / cy * cx;
    const float d = std::sqrt(dx * dx + dy * dy);
    // The distance is taken as a fraction of centre to corner. The centre gives 62.5 and a corner
    // 12.5, both capped to 1 below; the fade itself lies between fractions 1.23 and 1.25.
    float brightness = (1.25f - d / (cx * 1.4142135f)) * 50.0f;
    if (brightness <= 0.0f) {
        return;
    }
    if (brightness > 1.0f) {
        brightness = 1.0f;
    }
    const auto eighth = static_cast<float>(w / 8);
    const float t = eighth > 0.0f ? d / eighth : 0.0f;
    // Close to the centre the streak would shrink to nothing, so it is stretched up to twofold. At
    // width 800 a distance of 50 gives t = 0.5 and stretch 1.5; from 100 pixels on there is no
    // stretch.
    const float stretch = t < 1.0f ? 2.0f - t : 1.0f;

    CHwVtxBufferD3D* buffer = g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatScreenColorTex);
    if (buffer == nullptr) {
        return;
    }
    uint32_t first = 0;
    auto* v = static_cast<FlareVertex*>(buffer->LockAppend(&first, 4 * kElementCount));
    if (v == nullptr) {
        return;
    }
    for (const LensFlareElement& e : LensFlareElements) {
        // The factor 0.8 makes t = 1.25 land on the centre when stretch is 1. With sx = 600 and cx
        // = 400, t = 2.4 gives 600 - 200 * 1.92 = 216, on the far side; a negative t lies outward
        // of the flare point.
        const float x = sx + (cx - sx) * stretch * e.t * 0.8f;
        const float y = sy + (cy - sy) * stretch * e.t * 0.8f;
        const float hs = e.halfSize;
        const auto alpha = static_cast<uint32_t>(static_cast<float>(e.colour >> 24) * brightness);
        const uint32_t c = (alpha << 24) | (e.colour & 0x00FFFFFFu);
        *v++ = FlareVertex{x - hs, y - hs, 0, 1, c, 0, e.v};
        *v++ = FlareVertex{x + hs, y - hs, 0, 1, c, 1, e.v};
        *v++ = FlareVertex{x - hs, y + hs, 0, 1, c, 0, e.v + kCellHeight};
        *v++ = FlareVertex{x + hs, y + hs, 0, 1, c, 1, e.v + kCellHeight};
    }
    buffer->Unlock();
    g_pRenderSysD3D->SetVertexBuffer(0, buffer);
    g_pRenderSysD3D->SetBlendFunc(BLEND_ONE, BLEND_ONE);
    g_pRenderSysD3D->SetBlendOp(BLENDOP_ADD);
    g_pRenderSysD3D->SetTexture(0, m_texture);
    IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
    device->SetFVF(kFlareFvf);
    // One strip per sprite, four vertices apart from first; a single long strip would join
    // neighbouring sprites with extra triangles.
    for (uint32_t k = 0; k < kElementCount; ++k) {
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, first + 4 * k, 2);
    }
}
