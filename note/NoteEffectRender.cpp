// Drawing of the effect layer: fog, sparks and glows, grade popups, the start and round
// banners, the combo counter and the stage-event announcements; and the tilted board view
// of the falling sub-mode.
#include <algorithm>
#include <cstdio>

#include "2DControl/UIDrawList.h"
#include "2DControl/UINode.h"
#include "note/ItemTransform.h"
#include "note/NoteEffect.h"
#include "note/SubMode.h"
#include "system/ClientConfig.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Alpha 0xCC is 204 of 255, four fifths opaque.
constexpr uint32_t kSlotColour = 0xCCFFFFFFu;
constexpr uint8_t kShake = 3;
constexpr uint8_t kPulse = 12;

// Grade and combo popups by frame: colour and scale. Later frames use the last entry.
constexpr uint32_t kPopColour[21] = {
    0x66FFFFFF, 0x66FFFFFF, 0x66FFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0xB2FFFFFF, 0xB2FFFFFF,
    0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF, 0xCCFFFFFF,
    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
};
// The popup starts at double size, shrinks to 1.0 by frame 6, swells again to 1.1 at frames 8 and
// 9 and then settles.
constexpr float kPopScale[12] = {2.0f, 2.0f, 1.6f, 1.6f, 1.4f, 1.4f,
                                 1.0f, 1.0f, 1.1f, 1.1f, 1.05f, 1.05f};

uint32_t PopColour(int32_t frame) {
    return kPopColour[std::clamp(frame, 0, 20)];
}
// From frame 12 on the scale is 1.0, not the table's last 1.05.
float PopScale(int32_t frame) {
    return frame >= 0 && frame < 12 ? kPopScale[frame] : 1.0f;
}

// Returns 0 for an index outside the list, which the drawing code takes as no picture. A list
// shorter than its slot expects therefore shows nothing instead of reading past its end.
uint32_t At(const std::vector<uint32_t>& list, int64_t index) {
    return index >= 0 && static_cast<uint64_t>(index) < list.size() ? list[index] : 0;
}

CRenderSysD3D* RenderSys() {
    return g_pRenderSysD3D;
}

void ScreenSize(float& w, float& h) {
    w = g_pClientConfig ? static_cast<float>(g_pClientConfig->width) : 800.0f;
    h = g_pClientConfig ? static_cast<float>(g_pClientConfig->height) : 600.0f;
}

} // namespace

// There are two ways to draw: a shake or pulse needs a matrix of its own and goes straight to the
// draw list, while the plain case uses the scale of the shared node.
void CNoteEffect::DrawCentred(uint32_t picture, float x, float y, uint32_t colour, float scale,
                              float px, float py, uint8_t itemEffect, uint32_t itemStart) {
    if (picture == 0 || !g_pTextureMgr || !m_node) {
        return;
    }
    const float w = static_cast<float>(g_pTextureMgr->GetWidth(picture));
    const float h = static_cast<float>(g_pTextureMgr->GetHeight(picture));
    const float left = x - w / 2.0f;
    const float top = y - h / 2.0f;
    const uint32_t t = Now() - itemStart;
    // An itemStart of 0 means no effect is running, whatever itemEffect says. Other effect kinds
    // take the plain path below.
    if (itemStart && (itemEffect == kShake || itemEffect == kPulse)) {
        D3DXMATRIX m = item::ScaleAbout(px, py, scale);
        D3DXMATRIX extra;
        if (itemEffect == kShake) {
            D3DXMatrixTranslation(&extra, item::ShakeOffset(t), 0.0f, 0.0f);
        } else {
            extra = item::PulseMatrix(left + w / 2.0f, t);
        }
        D3DXMATRIX both;
        // The scale is applied first and the shake or pulse after it, so the shake offset is not
        // itself scaled.
        D3DXMatrixMultiply(&both, &m, &extra);
        const RECT source{0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h)};
        if (CUIDrawList* list = CUIDrawList::Instance()) {
            list->DrawStretchedPieces(1, left, top, picture, source, colour, colour, colour,
                                      colour, &both);
        }
        return;
    }
    m_node->m_scaleX = m_node->m_scaleY = scale;
    m_node->m_scalePivotX = px;
    m_node->m_scalePivotY = py;
    m_node->UpdateTransform();
    m_node->DrawPicture(left, top, picture, nullptr, colour);
    // The node is shared, and the banner and the stage events draw with it without setting a
    // scale, so a popup's scale must not stay behind. At 1.0 a leftover pivot changes nothing.
    if (scale != 1.0f) {
        m_node->m_scaleX = m_node->m_scaleY = 1.0f;
        m_node->m_scalePivotX = m_node->m_scalePivotY = 0.0f;
        m_node->UpdateTransform();
    }
}

// The order of drawing is the order of layers: fog at the bottom, then slots 0-134 by number, then
// banner, combo and stage events on top. A slot's number thus also decides what covers it.
void CNoteEffect::Render(uint8_t itemEffect, uint32_t itemStart) {
    if (!m_node) {
        return;
    }
    CRenderSysD3D* render = RenderSys();
    // Fog clouds: frame k of the fog list for cloud k.
    for (int k = 0; k < 5; ++k) {
        const NoteEffectSlot& s = m_slots[kFogSlot + k];
        if (s.active) {
            // The two zeros keep the clouds out of the item effects.
            DrawCentred(At(m_lists[kListFog], k), s.x, s.y, kOpaqueWhite, m_fogScale[k], s.x, s.y,
                        0, 0);
        }
    }
    // In these two sub-modes the lane does not select a part of the list; every spark plays from
    // its first picture.
    const bool flat = m_subMode == kSubModeMoveUp || m_subMode == kSubModeDrum;
    bool screenView = false;
    for (int i = 0; i < kFogSlot; ++i) {
        const NoteEffectSlot& s = m_slots[i];
        // Combo and banners are left for their own functions after the loop, which puts them above
        // the other popups.
        if (!s.active || i == kComboSlot || i == kBannerSlot || i == kRoundBannerSlot) {
            continue;
        }
        // StartHeld marks a glow active even while lane effects are hidden, so active alone does
        // not mean visible.
        if (m_hideLaneEffects && i >= kHeldSlot && i < kHeldSlot + 7) {
            continue;
        }
        // Only the picture is left out. Update still steps the slot, so the start sequence goes on
        // to STATE_READY_DONE.
        if (i == kReadySlot && !m_showReady) {
            continue;
        }
        // Slots up to 109 keep the view the caller has set. As slots come in rising order, one
        // switch at the first popup above them is enough.
        if (m_subMode == kSubModeDown && i > kHeldEndSlot && !screenView) {
            // The popups over the falling board lie flat on the screen.
            SetScreenViewport();
            SetScreenOrtho();
            screenView = true;
        }
        if (render) {
            // Sparks and glows are added to what is already there, so black picture areas leave
            // the board unchanged. The held-note end in slot 109 and all popups blend by alpha.
            if (i < kHeldEndSlot) {
                render->SetBlendFunc(BLEND_ONE, BLEND_ONE);
            } else {
                render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            }
        }
        if (s.list < 0 || s.list >= kListCount) {
            continue;
        }
        // For example, part 2 with 6 frames per part at frame 3 gives picture 2 * 6 + 3 = 15. The
        // 64-bit product cannot overflow before At checks it.
        const int64_t index = flat ? s.frame
                                   : static_cast<int64_t>(s.part) * s.partFrames + s.frame;
        const uint32_t picture = At(m_lists[s.list], index);
        if (picture == 0) {
            continue;
        }
        if (m_subMode == kSubModeDrum && (s.list == kListHit || s.list == kListHeldEnd) &&
            g_pTextureMgr) {
            // Drum hits: double size, whole picture, turned with the strip.
            const int32_t w = static_cast<int32_t>(g_pTextureMgr->GetWidth(picture)) * 2;
            const int32_t h = static_cast<int32_t>(g_pTextureMgr->GetHeight(picture)) * 2;
            const RECT source{0, 0, w, h};
            const bool stretch = m_node->m_stretch;
            // Switched on for this one draw and put back below, since the other draws share the
            // node. This path bypasses DrawCentred, so shake and pulse do not move drum hits.
            m_node->m_stretch = true;
            const D3DXMATRIX turn = item::DrumTurn();
            m_node->DrawPictureTransformed(s.x - static_cast<float>(w) / 2.0f,
                                           s.y - static_cast<float>(h) / 2.0f, picture, &source,
                                           kSlotColour, kSlotColour, kSlotColour, kSlotColour,
                                           &turn);
            m_node->m_stretch = stretch;
            continue;
        }
        if (i == kGradeSlot) {
            // Frame 0 is drawn at 0.8 * 2.0 = 1.6 and the settled popup at 0.8.
            DrawCentred(picture, s.x, s.y, PopColour(s.frame), 0.8f * PopScale(s.frame), s.x, s.y,
                        itemEffect, itemStart);
        } else {
            DrawCentred(picture, s.x, s.y, kSlotColour, 1.0f, s.x, s.y, itemEffect, itemStart);
        }
    }
    // The last slot drawn may have left additive blending on, which would show through in the
    // banner, combo and stage events.
    if (render) {
        render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    }
    // Without a running popup the loop never left the tilted view, and the banner and combo need
    // the flat one.
    if (m_subMode == kSubModeDown && !screenView) {
        SetScreenViewport();
        SetScreenOrtho();
    }
    DrawBanner();
    DrawCombo(itemEffect, itemStart);
    for (int kind = 0; kind < 4; ++kind) {
        const NoteEffectSlot& s = m_slots[kStageEventSlot + kind];
        if (s.active) {
            // The place is fixed by the pad layout; the slot's own x and y are not used.
            m_node->DrawPicture(m_centred ? 368.0f : 128.0f, 268.0f,
                                At(m_lists[kListStageEvent + kind], s.frame), nullptr,
                                kOpaqueWhite);
        }
    }
}

// The banner in slot 117 wins when both are active; the round banner shows only without it.
void CNoteEffect::DrawBanner() {
    const NoteEffectSlot* s = &m_slots[kBannerSlot];
    int list = kListBanner;
    if (!s->active) {
        s = &m_slots[kRoundBannerSlot];
        list = kListRoundBanner;
    }
    if (!s->active || !g_pTextureMgr) {
        return;
    }
    const uint32_t picture = At(m_lists[list], s->frame);
    if (picture == 0) {
        return;
    }
    const int32_t w = static_cast<int32_t>(g_pTextureMgr->GetWidth(picture));
    const int32_t h = static_cast<int32_t>(g_pTextureMgr->GetHeight(picture));
    // Slides in from the left, rests 20 steps near the centre, slides out to the right.
    const int32_t u = (w + 800) / 30;
    // With a picture 400 wide, u is 1200 / 30 = 40 and n is 600 / 40 = 15. After 15 steps x is 600
    // and the left edge 200, which centres the picture on 400. It rests through step 35; at step
    // 49, the last one drawn, the left edge is at 760.
    const int32_t n = u > 0 ? (w / 2 + 400) / u : 0;
    int32_t x = 0;
    for (int32_t j = 0; j < m_bannerStep; ++j) {
        if (j < n || j > n + 19) {
            x += u;
        }
    }
    // x is the right edge of the picture, so at step 0 it lies just outside the screen on the
    // left.
    m_node->DrawPicture(static_cast<float>(x - w), static_cast<float>(300 - h / 2), picture,
                        nullptr, kOpaqueWhite);
}

void CNoteEffect::DrawCombo(uint8_t itemEffect, uint32_t itemStart) {
    const NoteEffectSlot& s = m_slots[kComboSlot];
    if (!s.active) {
        return;
    }
    const bool moveUp = m_subMode == kSubModeMoveUp;
    const bool drum = m_subMode == kSubModeDrum;
    const float px = moveUp ? 170.0f : drum ? 130.0f : m_centred ? 413.0f : 170.0f;
    // All digits scale about this one point instead of their own centres, so their spacing of 50
    // scales along: 80 at scale 1.6, 40 at 0.8.
    const float px2 = moveUp ? 170.0f : drum ? 135.0f : m_centred ? 413.0f : 170.0f;
    const uint32_t colour = PopColour(s.frame);
    const float scale = 0.8f * PopScale(s.frame);
    DrawCentred(At(m_lists[kListComboLabel], s.frame), s.x, s.y, colour, scale, px, 286.0f,
                itemEffect, itemStart);
    char digits[16];
    // A negative value prints as 0, so there is at least one digit and the table index below never
    // drops under 0. The largest value has 10 digits and fits the buffer.
    const int count = std::snprintf(digits, sizeof(digits), "%u",
                                    static_cast<uint32_t>(std::max(m_comboValue, 0)));
    // The x of the rightmost digit, by number of digits. The value 123 starts at 215 and its
    // digits stand at 215, 165 and 115; five digits start at 240 + 25 = 265.
    static const int32_t kStart[4] = {170, 190, 215, 240};
    static const int32_t kStartCentred[4] = {413, 433, 458, 483};
    const int32_t* table = m_centred && !moveUp && !drum ? kStartCentred : kStart;
    // Five digits and more: 25 pixels further right per extra digit.
    int32_t x0 = table[std::min(count, 4) - 1] + 25 * std::max(0, count - 4);
    if (moveUp) {
        x0 += 10;
    } else if (drum) {
        x0 -= 35;
    }
    const float y = moveUp ? 376.0f : 346.0f;
    for (int i = 0; i < count; ++i) {
        // Digits are taken from the end, units first, and placed leftwards. The list after the
        // label holds the picture of digit d at index d.
        const int digit = digits[count - 1 - i] - '0';
        DrawCentred(At(m_lists[kListComboLabel + 1], digit), static_cast<float>(x0 - 50 * i), y,
                    colour, scale, px2, 326.0f, itemEffect, itemStart);
    }
}

void CNoteEffect::SetBoardCamera() {
    CRenderSysD3D* render = RenderSys();
    if (!render) {
        return;
    }
    const bool workaround = g_pClientConfig && g_pClientConfig->adapterWorkaround;
    const D3DXVECTOR3 eye{155.0f, workaround ? 489.5f : 539.5f, -415.0f};
    const D3DXVECTOR3 at{155.0f, 3.0f, 0.0f};
    const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    // A field of view of 120 degrees; together with the high eye point it gives the board its
    // strong tilt.
    D3DXMatrixPerspectiveFovLH(&projection, 2.0f * item::kPi / 3.0f, 0.5f, 1.0f, 20240.0f);
    // Flips the picture top to bottom, so y runs downwards as it does in the flat screen view.
    projection._22() = -projection._22();
    render->SetViewMatrix(&view);
    render->SetProjectionMatrix(&projection);
    // Stays in force until SetScreenOrtho sets wrapping again.
    render->SetTextureAddress(0, TADDRESS_CLAMP);
    if (CUIDrawList* list = CUIDrawList::Instance()) {
        list->SetBatching(false);
        list->Clear();
    }
}

void CNoteEffect::SetBoardViewport() {
    // The board's viewport reaches past a 600-row target; the device refuses it then and
    // the previous viewport stays, as the board was always drawn.
    if (CRenderSysD3D* render = RenderSys()) {
        render->SetViewport(D3DVIEWPORT9{135, 40, 550, 600, 0.0f, 1.0f});
    }
}

void CNoteEffect::SetScreenViewport() {
    float w, h;
    ScreenSize(w, h);
    if (CRenderSysD3D* render = RenderSys()) {
        render->SetViewport(
            D3DVIEWPORT9{0, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 0.0f, 1.0f});
    }
}

void CNoteEffect::SetScreenOrtho() {
    CRenderSysD3D* render = RenderSys();
    if (!render) {
        return;
    }
    float w, h;
    ScreenSize(w, h);
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    // One unit is one pixel of the configured size, with the origin at the top left because bottom
    // is h and top is 0. Pictures at depth 0 lie midway in the depth range.
    D3DXMatrixOrthoOffCenterLH(&projection, 0.0f, w, h, 0.0f, -1024.0f, 1024.0f);
    render->SetViewMatrix(&view);
    render->SetProjectionMatrix(&projection);
    if (CUIDrawList* list = CUIDrawList::Instance()) {
        list->Flush();
    }
    render->SetTextureAddress(0, TADDRESS_WRAP);
}
