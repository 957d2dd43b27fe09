// A lens-flare streak: 19 additive screen sprites strung from a bright world point through
// the screen centre, shown while the camera looks within 40 degrees of the point and only
// during the first ten seconds of the flare's life. Kept outside the scene graph: the owner
// sets the local position (the flare point) and calls Render itself.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxMath.h"
#include "system/RenderState.h"
#include "system/SceneNode.h"

struct LensFlareElement {
    float v;         // top of the sprite's cell in the atlas
    uint32_t colour; // ARGB; the alpha is scaled by the brightness
    float t;         // 0 at the flare point, 1.25 at the screen centre
    float halfSize;  // pixels
};

extern const LensFlareElement LensFlareElements[19];

class CLensFlare : public CSceneNode, public CRenderable {
public:
    static constexpr uint32_t kElementCount = 19;
    static constexpr const char* kTextureName = "lensflare.bmp";

    CLensFlare();
    ~CLensFlare() override;

    bool IsVisible();
    void Render() override;

    uint32_t GetTexture() const { return m_texture; }

    uint32_t visibleTime = 10000; // ms after construction

private:
    uint32_t m_texture = 0; // 8 cells stacked vertically
    uint32_t m_startTime = 0;
};
