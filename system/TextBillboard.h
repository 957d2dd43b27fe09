// One line of text in world space, facing the camera, drawn through the font manager in
// the blended bucket.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3dx/D3dxMath.h"
#include "system/RenderState.h"
#include "system/SceneNode.h"

class CTextBillboard : public CSceneNode, public CRenderable {
public:
    CTextBillboard();

    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }

    void OnUpdate() override;
    void OnCollect() override;
    void Render() override;

    const D3DXMATRIX& GetWorld() const { return m_world; }

    uint32_t font = 0; // 0: the default font
    uint32_t colour = 0xFFFFFFFF;
    uint32_t outlineColour = 0x00FFFFFF;
    int32_t outlineStyle = 0; // 0: none

private:
    std::string m_text; // the font's double-byte text
    D3DXMATRIX m_world;
};
