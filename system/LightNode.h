// One device light as a scene node: while enabled (the drawable's visible flag) the render
// queue collects it and the render system turns it into a device light. Owners write the
// fields directly after construction.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxMath.h"
#include "system/RenderState.h"
#include "system/RenderSysD3D.h"
#include "system/SceneNode.h"

class CLightNode : public CSceneNode, public CRenderable {
public:
    CLightNode() = default;

    // The direction turned by the world rotation, when the node moved or the owner
    // changed the direction.
    void OnUpdate() override;
    void OnCollect() override;
    void Render() override {} // a light draws nothing

    // What the render system is given: the direction as set.
    const RenderLight& GetRenderLight();

    int32_t kind = 1; // 1 directional, 2 spot, anything else point
    D3DXVECTOR3 direction{0, 0, 0};
    D3DXVECTOR3 worldDirection{0, 0, 0};
    D3DCOLORVALUE diffuse{0, 0, 0, 1};
    D3DCOLORVALUE specular{0, 0, 0, 1};
    float theta = 0;
    float phi = 0;
    float falloff = 1;
    float range = 1;
    float constantAttenuation = 0;
    float attenuation = 0; // linear and quadratic alike
    int32_t directionChanged = 0;

private:
    RenderLight m_light;
};
