// One model of the 3-D notes board (a note, a long-note body, a judge line, the board or an
// extra note): its model node hangs in the board's scene tree, which owns it; this item
// hands it to the draw list in the board's viewport and animates its texture list.
#pragma once

#include <cstdint>
#include <vector>

#include "2DControl/UIDrawList.h"
#include "platform/d3dx/D3dxMath.h"

class CModel;
class CModelNode;
class CSceneNode;
class CSkeleton;

namespace Ctl2D {

class CNoteModelNode : public CUIRenderItem {
public:
    // Texture lists switch every this many ms of the frame clock.
    static constexpr uint32_t kTexturePeriod = 200;

    // A node of model on skeleton hung under parent (the node adds its own references).
    // Without a model the item stays empty and draws nothing.
    CNoteModelNode(CModel* model, CSkeleton* skeleton, CSceneNode* parent);
    // The model node leaves its parent and goes with its instance.
    ~CNoteModelNode() override;
    CNoteModelNode(const CNoteModelNode&) = delete;
    CNoteModelNode& operator=(const CNoteModelNode&) = delete;

    // Blends by source alpha, then the instance's controllers, its opaque draw, its parts.
    void Render() override;

    // The texture list it cycles through (null: none); starts at its first texture.
    void SetTextures(const std::vector<uint32_t>* textures, uint32_t now);
    // The next texture once kTexturePeriod has passed; only the first two after Dim.
    void AnimateTexture(uint32_t now);
    // Keeps the texture cycle to the list's first two entries from now on.
    void Dim();

    // Cuts a long-note body to length L along its note: vertices beyond L come to L and
    // their v coordinate follows. Lengths only shrink: a longer L changes nothing.
    void CutBody(float length);

    // Slanted board: every vertex white with an alpha by its height h along the board
    // (toBoard: the node's world matrix into the board root's space), opaque near the
    // judge line and gone toward the far end. Notes share their model, so this runs right
    // before each one draws.
    void FadeAlongBoard(const D3DXMATRIX& toBoard);
    static uint8_t FadeAlpha(float height);
    // The slanted board's texture runs on by dv; vertices within band of its near end
    // (lowest along the board) are transparent, the others opaque white.
    void ScrollBoard(float dv, const D3DXMATRIX& toBoard, float band);

    CModelNode* Node() const { return m_node; }
    // The length the body was last cut to, -1 before any cut.
    float CutLength() const { return m_cut; }
    bool IsEmpty() const { return m_node == nullptr; }

    // Hangs the node under its parent or takes it off (it keeps its parent): only the notes
    // in view are in the tree, so the frame's transform pass walks only them.
    void SetInTree(bool on);
    bool IsInTree() const { return m_inTree; }

    int32_t serial = 0;
    uint32_t word = 0;
    int32_t state = 0;
    int32_t startSerial = -1;
    uint8_t visible = 1;
    uint8_t lane = 0;
    uint32_t measure = 0;
    uint32_t tick = 0;
    uint32_t step = 0;
    float scale = 1.0f;
    float length = 0.0f;
    uint32_t textureIndex = 0;
    bool dimmed = false;

private:
    void ApplyTexture();

    CModelNode* m_node = nullptr;
    const std::vector<uint32_t>* m_textures = nullptr;
    uint32_t m_textureStamp = 0;
    float m_cut = -1.0f;
    float m_scroll = 0.0f;
    bool m_inTree = false;
};

} // namespace Ctl2D
