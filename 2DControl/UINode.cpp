/*
 * Turns a node's position, scale, rotation and colour fields into one matrix and one packed
 * colour, and passes its pictures, texts, lines and rectangles to the process-wide draw list under
 * that matrix. UpdateTransform has to run after the fields change and before the drawing calls,
 * since these read only its results. The picture calls share QuadRects for the destination and
 * texture rectangles and differ in colours and in how they bend the corners. Update advances the
 * private clock and ticks the effects, which the node owns and deletes.
 */
#include "2DControl/UINode.h"

#include <algorithm>
#include <cmath>

#include "2DControl/ControlEffects.h"
#include "2DControl/UIDrawList.h"
#include "platform/clock/Utilix.h"
#include "system/ClientConfig.h"
#include "system/Kernel.h"
#include "system/TextureMgr.h"

namespace Ctl2D {

namespace {

// Truncates, so 0.5 gives 127, not 128. Values belong in 0 to 1: the mask keeps the low byte
// without clamping, so 1.01 becomes 257 and then 1.
uint32_t Channel(float v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v * 255.0f)) & 0xFF;
}

} // namespace

CUINode::CUINode() {
    m_matrix = CUIDrawList::AllocMatrix();
    D3DXMatrixIdentity(m_matrix);
}

// Effects still in the list die with the node; one that must outlive it has to be taken out with
// RemoveEffect first.
CUINode::~CUINode() {
    ClearEffects();
    CUIDrawList::FreeMatrix(m_matrix);
}

void CUINode::Update() {
    ILocalTime* clock = g_pKernel ? g_pKernel->GetLocalTime() : nullptr;
    m_clock += clock ? clock->GetElapsed() : 0;
    // Dead effects are only noted in the loop and deleted after it, because erasing on the way
    // would shift the indexes still to be visited. One that dies inside its own Update stays
    // listed until the next tick finds it.
    std::vector<IEffect*> dead;
    // Indexes: an effect's handlers may attach further effects to this node.
    for (std::size_t i = 0; i < m_effects.size(); ++i) {
        IEffect* effect = m_effects[i];
        if (effect->IsDead()) {
            dead.push_back(effect);
        } else if (!effect->IsStopped()) {
            effect->Update();
        }
    }
    for (IEffect* effect : dead) {
        m_effects.erase(std::remove(m_effects.begin(), m_effects.end(), effect), m_effects.end());
        delete effect;
    }
}

bool CUINode::Render(CUINode*) {
    UpdateTransform();
    // The result is dropped: a node with picture 0 draws nothing and still reports true.
    DrawPicture(0, 0, m_picture, &m_rect, m_colour);
    return true;
}

// D3DX multiplies row vectors from the left, so the factors apply in reading order: scale about
// its pivot, rotate about its pivot, then move.
void CUINode::UpdateTransform() {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, m_scaleX, m_scaleY, 1);
    if (m_scalePivotX != 0 || m_scalePivotY != 0) {
        D3DXMATRIX t;
        D3DXMatrixTranslation(&t, -m_scalePivotX, -m_scalePivotY, 0);
        // Moves the pivot to the origin before scaling and back after it, so the pivot stays put.
        // With scale 2 and pivot 10, _41 is -20 + 10 = -10: x = 10 stays 10 and x = 15 becomes 20.
        D3DXMatrixMultiply(&m, &t, &m);
        m._41() += m_scalePivotX;
        m._42() += m_scalePivotY;
    }
    // The identity quaternion needs no rotation. The rotation pivot is measured in the already
    // scaled picture, as r is applied after the scaling.
    if (m_rotation.x != 0 || m_rotation.y != 0 || m_rotation.z != 0 || m_rotation.w != 1) {
        D3DXMATRIX r;
        D3DXMatrixRotationQuaternion(&r, &m_rotation);
        if (m_rotPivotX != 0 || m_rotPivotY != 0) {
            D3DXMATRIX t;
            D3DXMatrixTranslation(&t, -m_rotPivotX, -m_rotPivotY, 0);
            D3DXMatrixMultiply(&r, &t, &r);
            r._41() += m_rotPivotX;
            r._42() += m_rotPivotY;
        }
        D3DXMatrixMultiply(&m, &m, &r);
    }
    // Added last, so the position itself is neither scaled nor rotated.
    m._41() += m_x;
    m._42() += m_y;
    *m_matrix = m;
    m_colour =
        Channel(m_alpha) << 24 | Channel(m_red) << 16 | Channel(m_green) << 8 | Channel(m_blue);
}

// The node takes ownership. An effect must be added only once, since ClearEffects deletes every
// entry of the list.
void CUINode::AddEffect(IEffect* effect) {
    if (effect) {
        m_effects.push_back(effect);
    }
}

void CUINode::RemoveEffect(IEffect* effect) {
    m_effects.erase(std::remove(m_effects.begin(), m_effects.end(), effect), m_effects.end());
}

void CUINode::ClearEffects() {
    // The list is emptied before the first delete, so an effect that calls RemoveEffect while
    // being destroyed cannot disturb this loop.
    std::vector<IEffect*> effects;
    effects.swap(m_effects);
    for (IEffect* effect : effects) {
        delete effect;
    }
}

bool CUINode::QuadRects(float x, float y, uint32_t picture, const RECT* src, float dest[4],
                        float tex[4]) const {
    if (picture == 0 || CUIDrawList::Instance() == nullptr || g_pTextureMgr == nullptr) {
        return false;
    }
    // Texture coordinates are fractions of the surface, which can be larger than the picture on
    // it: a picture 100 wide on a surface 128 wide ends at 0.78125. At least 1 keeps the division
    // defined.
    const float sw = static_cast<float>(std::max(1u, g_pTextureMgr->GetSurfaceWidth(picture)));
    const float sh = static_cast<float>(std::max(1u, g_pTextureMgr->GetSurfaceHeight(picture)));
    const float iw = static_cast<float>(g_pTextureMgr->GetWidth(picture));
    const float ih = static_cast<float>(g_pTextureMgr->GetHeight(picture));
    float w = iw, h = ih;
    tex[0] = 0;
    tex[1] = 0;
    tex[2] = iw / sw;
    tex[3] = ih / sh;
    if (src != nullptr) {
        w = static_cast<float>(src->right - src->left);
        h = static_cast<float>(src->bottom - src->top);
        // src always sets the drawn size. Without m_stretch it also selects that part of the
        // picture; with it the whole picture is fitted into that size.
        if (!m_stretch) {
            tex[0] = static_cast<float>(src->left) / sw;
            tex[1] = static_cast<float>(src->top) / sh;
            tex[2] = static_cast<float>(src->right) / sw;
            tex[3] = static_cast<float>(src->bottom) / sh;
        }
    }
    // Half a pixel back lines texels up with pixels where, as in Direct3D 9, pixel centres lie at
    // whole coordinates. The size is unchanged: x = 10, width 20 gives 9.5 to 29.5.
    dest[0] = x - 0.5f;
    dest[1] = y - 0.5f;
    dest[2] = dest[0] + w;
    dest[3] = dest[1] + h;
    return true;
}

bool CUINode::DrawPicture(float x, float y, uint32_t picture, const RECT* src, uint32_t colour) {
    float d[4], t[4];
    if (!QuadRects(x, y, picture, src, d, t)) {
        return false;
    }
    CUIDrawList::Instance()->AddQuad({d[0], d[1], d[2], d[3]}, static_cast<uint32_t>(m_depth),
                                     {t[0], t[1], t[2], t[3]}, picture, colour, m_matrix);
    return true;
}

bool CUINode::DrawPictureGradient(float x, float y, uint32_t picture, const RECT* src, uint32_t c0,
                                  uint32_t c1, uint32_t c2, uint32_t c3) {
    float d[4], t[4];
    if (!QuadRects(x, y, picture, src, d, t)) {
        return false;
    }
    CUIDrawList::Instance()->AddQuadGradient(
        {d[0], d[1], d[2], d[3]}, static_cast<uint32_t>(m_depth), {t[0], t[1], t[2], t[3]}, picture,
        c0, c1, c2, c3, m_matrix);
    return true;
}

bool CUINode::DrawPictureTransformed(float x, float y, uint32_t picture, const RECT* src,
                                     uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                                     const D3DXMATRIX* matrix) {
    float d[4], t[4];
    if (!QuadRects(x, y, picture, src, d, t)) {
        return false;
    }
    D3DXVECTOR3 corners[4] = {{d[0], d[1], 0}, {d[2], d[1], 0}, {d[0], d[3], 0}, {d[2], d[3], 0}};
    // The extra matrix works on the corners first and m_matrix follows in the draw call.
    // DrawQuadPoints draws at once and takes no depth, so m_depth has no effect here.
    if (matrix != nullptr) {
        for (D3DXVECTOR3& c : corners) {
            const float cx = c.x, cy = c.y;
            c.x = cx * matrix->_11() + cy * matrix->_21() + matrix->_41();
            c.y = cx * matrix->_12() + cy * matrix->_22() + matrix->_42();
        }
    }
    CUIDrawList::Instance()->DrawQuadPoints(corners, {t[0], t[1], t[2], t[3]}, picture, c0, c1, c2,
                                            c3, m_matrix);
    return true;
}

bool CUINode::DrawPictureWave(float x, float y, uint32_t picture, const RECT* src, uint32_t colour,
                              float amplitude, float phase, float period) {
    float d[4], t[4];
    if (!QuadRects(x, y, picture, src, d, t)) {
        return false;
    }
    D3DXVECTOR3 corners[4] = {{d[0], d[1], 0}, {d[2], d[1], 0}, {d[0], d[3], 0}, {d[2], d[3], 0}};
    // Guards the division. Each corner shifts sideways by its own y, so the top and bottom edges
    // slide apart and the quad leans. With amplitude 5, phase 0 and period 100, a corner at y = 50
    // moves by 5 * sin(pi / 2) = 5.
    if (period != 0) {
        for (D3DXVECTOR3& c : corners) {
            c.x += amplitude * std::sin(3.14159265f * (phase + c.y) / period);
        }
    }
    CUIDrawList::Instance()->DrawQuadPoints(corners, {t[0], t[1], t[2], t[3]}, picture, colour,
                                            colour, colour, colour, m_matrix);
    return true;
}

void CUINode::Text(uint32_t font, const char* text, int32_t length, const RECT& rect,
                   uint32_t flags, uint32_t colour, int32_t outlineStyle) {
    if (text == nullptr || text[0] == '\0' || length == 0 || CUIDrawList::Instance() == nullptr) {
        return;
    }
    // Dividing by 256 leaves two opaque alphas at 255 * 255 / 256 = 254. The outline colour is
    // passed on unscaled.
    const uint32_t alpha = ((m_colour >> 24) * (colour >> 24)) / 256;
    CUIDrawList::Instance()->AddText(rect, static_cast<uint32_t>(m_depth), font, text, length,
                                     flags, (colour & 0x00FFFFFFu) | alpha << 24, m_outlineColour,
                                     outlineStyle, m_matrix);
}

void CUINode::DrawText(uint32_t font, const char* text, int32_t length, const RECT& rect,
                       uint32_t flags, uint32_t colour) {
    Text(font, text, length, rect, flags, colour, m_outlineStyle);
}

void CUINode::DrawTextNoOutline(uint32_t font, const char* text, int32_t length, const RECT& rect,
                                uint32_t flags, uint32_t colour) {
    Text(font, text, length, rect, flags, colour, 0);
}

void CUINode::DrawLine(const float points[4], uint32_t colour) {
    if (CUIDrawList::Instance() == nullptr) {
        return;
    }
    const float p[6] = {
        points[0] - 0.5f, points[1] - 0.5f, points[2] - 0.5f, points[3] - 0.5f, 0, 0};
    CUIDrawList::Instance()->AddShape(p, static_cast<uint32_t>(m_depth), colour, m_matrix,
                                      UISHAPE_LINE);
}

void CUINode::FillRect(const RECT& rect, uint32_t colour) {
    if (CUIDrawList::Instance() == nullptr) {
        return;
    }
    const float p[6] = {
        rect.left - 0.5f, rect.top - 0.5f, rect.right - 0.5f, rect.bottom - 0.5f, 0, 0};
    CUIDrawList::Instance()->AddShape(p, static_cast<uint32_t>(m_depth), colour, m_matrix,
                                      UISHAPE_RECT);
}

void CUINode::DrawRenderItems(const RECT& rect, CUIRenderItem* const* items, int32_t count,
                              int32_t force) {
    if (items == nullptr || count <= 0 || items[0] == nullptr) {
        return;
    }
    // Set before the tests below, so the first item keeps the new camera kind even when nothing is
    // drawn.
    items[0]->m_cameraKind = force;
    CUIDrawList* list = CUIDrawList::Instance();
    if (list == nullptr) {
        return;
    }
    const int64_t screenWidth = g_pClientConfig != nullptr ? g_pClientConfig->width : 800;
    const int64_t screenHeight = g_pClientConfig != nullptr ? g_pClientConfig->height : 600;
    const bool inside =
        rect.left >= 0 && rect.top >= 0 && rect.right <= screenWidth && rect.bottom <= screenHeight;
    // With force 0 a rectangle reaching one pixel past the screen drops all items; any other force
    // lets it through.
    if (!inside && force == 0) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (items[i] != nullptr) {
            list->AddRenderItem(rect, static_cast<uint32_t>(m_depth), items[i]);
        }
    }
}

} // namespace Ctl2D
