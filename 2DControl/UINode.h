// The drawable 2-D node at the root of every control: position relative to the parent,
// size, picture, colour, scale and rotation about pivots, a private clock and the effects
// it ticks. Nodes hand quads and texts to the process-wide draw list.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "system/Rect.h"

class CUIRenderItem;

namespace Ctl2D {

class IEffect;

class CUINode {
public:
    CUINode();
    virtual ~CUINode();
    CUINode(const CUINode&) = delete;
    CUINode& operator=(const CUINode&) = delete;

    // Adds the frame's elapsed time to the clock, then ticks the effects.
    virtual void Update();
    // Plain nodes: transform, then the picture at (0, 0).
    virtual bool Render(CUINode* parent);

    // Rebuilds the matrix and the colour from the fields.
    void UpdateTransform();
    void AddEffect(IEffect* effect);
    void ClearEffects();
    // Takes an effect out of the list without destroying it.
    void RemoveEffect(IEffect* effect);
    const std::vector<IEffect*>& GetEffects() const { return m_effects; }

    // Picture 0 draws nothing (false). src null: the whole picture at its own size.
    bool DrawPicture(float x, float y, uint32_t picture, const RECT* src, uint32_t colour);
    bool DrawPictureGradient(float x, float y, uint32_t picture, const RECT* src, uint32_t c0,
                             uint32_t c1, uint32_t c2, uint32_t c3);
    bool DrawPictureTransformed(float x, float y, uint32_t picture, const RECT* src, uint32_t c0,
                                uint32_t c1, uint32_t c2, uint32_t c3, const D3DXMATRIX* matrix);
    bool DrawPictureWave(float x, float y, uint32_t picture, const RECT* src, uint32_t colour,
                         float amplitude, float phase, float period);
    // The text's alpha is scaled by the node's; null or empty text draws nothing.
    void DrawText(uint32_t font, const char* text, int32_t length, const RECT& rect, uint32_t flags,
                  uint32_t colour);
    void DrawTextNoOutline(uint32_t font, const char* text, int32_t length, const RECT& rect,
                           uint32_t flags, uint32_t colour);
    void DrawLine(const float points[4], uint32_t colour);
    void FillRect(const RECT& rect, uint32_t colour);

    // items[0] takes force as its camera kind; then, when rect lies inside the screen or
    // force is set, every item goes to the draw list in rect at the node's depth.
    void DrawRenderItems(const RECT& rect, CUIRenderItem* const* items, int32_t count,
                         int32_t force);

    int32_t Width() const { return m_rect.right - m_rect.left; }
    int32_t Height() const { return m_rect.bottom - m_rect.top; }

    RECT m_rect;
    D3DXMATRIX* m_matrix = nullptr;
    uint32_t m_picture = 0;
    uint32_t m_colour = 0xFFFFFFFFu;
    bool m_stretch = false;
    float m_x = 0, m_y = 0;
    int32_t m_depth = 0;
    float m_scaleX = 1, m_scaleY = 1;
    float m_scalePivotX = 0, m_scalePivotY = 0;
    D3DXQUATERNION m_rotation{0, 0, 0, 1};
    float m_rotPivotX = 0, m_rotPivotY = 0;
    float m_red = 1, m_green = 1, m_blue = 1, m_alpha = 1;
    uint32_t m_clock = 0;
    uint32_t m_outlineColour = 0x00FFFFFFu;
    int32_t m_outlineStyle = 0;

private:
    // The quad's destination and texture rectangles; false for picture 0 or no list.
    bool QuadRects(float x, float y, uint32_t picture, const RECT* src, float dest[4],
                   float tex[4]) const;
    void Text(uint32_t font, const char* text, int32_t length, const RECT& rect, uint32_t flags,
              uint32_t colour, int32_t outlineStyle);

    std::vector<IEffect*> m_effects;
};

// A plain node drawn on its own as a picture piece.
class CUIPiece : public CUINode {};

} // namespace Ctl2D
