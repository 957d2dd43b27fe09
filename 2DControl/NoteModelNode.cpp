/*
 * Draws one model node and edits its model's vertices and its instance's material. SetTextures,
 * AnimateTexture and Dim choose textureIndex, and ApplyTexture puts that entry on the instance.
 * CutBody, FadeAlongBoard and ScrollBoard walk the vertex buffers through ForEachVertex and find
 * the fields of a vertex from its fixed-function format bits. What they write stays in the model's
 * buffers, so nodes sharing a model share the result.
 */
#include "2DControl/NoteModelNode.h"

#include <algorithm>
#include <cstring>

#include "system/HwBufferMgrD3D.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"

namespace Ctl2D {

namespace {

// The bits 0x00E choose the Direct3D position type: xyz takes 12 bytes, xyz with rhw 16, and each
// blend weight adds 4 to xyz, so 0x00A gives 12 + 3 * 4 = 24. Zero means no position, and the
// callers give up on such a format.
uint32_t PositionBytes(uint32_t fvf) {
    switch (fvf & 0x00E) {
    case 0x002: return 12;
    case 0x004: return 16;
    case 0x006: return 16;
    case 0x008: return 20;
    case 0x00A: return 24;
    case 0x00C: return 28;
    case 0x00E: return 32;
    default: return 0;
    }
}

// Bytes of one vertex of a fixed-function format: position (with blend weights), normal,
// point size, colours and two-float texture sets.
uint32_t VertexBytes(uint32_t fvf) {
    uint32_t bytes = PositionBytes(fvf);
    if (bytes == 0) {
        return 0;
    }
    if (fvf & 0x010) {
        bytes += 12;
    }
    if (fvf & 0x020) {
        bytes += 4;
    }
    if (fvf & 0x040) {
        bytes += 4;
    }
    if (fvf & 0x080) {
        bytes += 4;
    }
    // Bits 8 to 11 count the texture sets. Format 0x152 has 12 bytes of position, 12 of normal, 4
    // of diffuse and 8 for one set, 36 in all.
    return bytes + 8 * ((fvf >> 8) & 0xF);
}

// Where the diffuse colour lies in a vertex; 0 when the format has none.
uint32_t ColourOffset(uint32_t fvf) {
    if ((fvf & 0x040) == 0 || PositionBytes(fvf) == 0) {
        return 0;
    }
    // Only the fields that come before the diffuse colour count, so 0x152 gives 12 + 12 = 24. A
    // position always comes first, which leaves 0 free to mean none.
    return PositionBytes(fvf) + ((fvf & 0x010) ? 12 : 0) + ((fvf & 0x020) ? 4 : 0);
}

// Calls fn(vertex bytes, stride, fvf) for every vertex of every mesh of the node's model,
// each buffer locked once.
template <class F> void ForEachVertex(CModelNode* node, F&& fn) {
    CModel* model = node->GetInstance()->GetModel();
    if (model == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < model->GetMeshCount(); ++i) {
        CMeshBase* mesh = model->GetMesh(i);
        CHwVtxBufferD3D* buffer = mesh != nullptr ? mesh->GetVertexBuffer() : nullptr;
        const uint32_t stride = mesh != nullptr ? VertexBytes(mesh->GetFvf()) : 0;
        // A vertex of position alone is 12 bytes, and its last float, which callers write as v,
        // would be z; the limit of 16 leaves such meshes out, along with formats of stride 0.
        if (buffer == nullptr || stride < 16 || mesh->GetVertexCount() == 0) {
            continue;
        }
        const uint32_t bytes = mesh->GetVertexCount() * stride;
        auto* v = static_cast<uint8_t*>(buffer->Lock(0, bytes, HWLOCK_PLAIN));
        if (v == nullptr) {
            continue;
        }
        for (uint32_t k = 0; k < mesh->GetVertexCount(); ++k) {
            // The pointer lies in locked memory and holds only until Unlock, so fn must not keep
            // it.
            fn(v + static_cast<std::size_t>(k) * stride, stride, mesh->GetFvf());
        }
        buffer->Unlock();
    }
}

// The vertex's height in the board root's space.
float HeightIn(const uint8_t* vertex, const D3DXMATRIX& toBoard) {
    float p[3];
    std::memcpy(p, vertex, sizeof(p));
    // Row vector times matrix with w taken as 1: the y column gives the height, m[3][1] the
    // translation.
    return p[0] * toBoard.m[0][1] + p[1] * toBoard.m[1][1] + p[2] * toBoard.m[2][1] + toBoard.m[3][1];
}

} // namespace

CNoteModelNode::CNoteModelNode(CModel* model, CSkeleton* skeleton, CSceneNode* parent) {
    m_node = CModelNode::Create(model, skeleton);
    if (m_node != nullptr && parent != nullptr) {
        parent->AddChild(m_node);
        m_inTree = true;
    }
}

// Relies on the node still naming its parent after RemoveChild; without that, the first test would
// stop it from being hung again. Comparing with m_inTree prevents adding or removing twice.
void CNoteModelNode::SetInTree(bool on) {
    if (m_node == nullptr || m_node->GetParent() == nullptr || on == m_inTree) {
        return;
    }
    if (on) {
        m_node->GetParent()->AddChild(m_node);
    } else {
        m_node->GetParent()->RemoveChild(m_node);
    }
    m_inTree = on;
}

CNoteModelNode::~CNoteModelNode() {
    delete m_node;
}

void CNoteModelNode::Render() {
    if (m_node == nullptr) {
        return;
    }
    CModelInstance* instance = m_node->GetInstance();
    instance->srcBlend = BLEND_SRCALPHA;
    instance->dstBlend = BLEND_INVSRCALPHA;
    instance->UpdateControllers();
    instance->Render();
    instance->RenderParts();
}

// Only the pointer is kept, so the list must outlive its use here. dimmed stays as it was.
void CNoteModelNode::SetTextures(const std::vector<uint32_t>* textures, uint32_t now) {
    m_textures = textures;
    textureIndex = 0;
    m_textureStamp = now;
    ApplyTexture();
}

void CNoteModelNode::AnimateTexture(uint32_t now) {
    // Unsigned subtraction stays right when the clock wraps: now 50 and a stamp of 0xFFFFFFCE give
    // 100 ms.
    if (m_textures == nullptr || m_textures->empty() || now - m_textureStamp < kTexturePeriod) {
        return;
    }
    // Set to now rather than moved on by one period, so a gap of 700 ms advances one texture, not
    // three.
    m_textureStamp = now;
    // With five textures the index runs 0 to 4, and once dimmed 0, 1, 0, 1. The empty test above
    // keeps count from being 0 in the modulo.
    const std::size_t count = dimmed ? std::min<std::size_t>(2, m_textures->size())
                                     : m_textures->size();
    textureIndex = static_cast<uint32_t>((textureIndex + 1) % count);
    ApplyTexture();
}

void CNoteModelNode::Dim() {
    if (dimmed) {
        return;
    }
    dimmed = true;
    // An index outside the dimmed cycle goes back to 0 at once instead of waiting for the next
    // period.
    if (m_textures != nullptr && textureIndex >= 2) {
        textureIndex = 0;
        ApplyTexture();
    }
}

void CNoteModelNode::ApplyTexture() {
    if (m_node == nullptr || m_textures == nullptr || textureIndex >= m_textures->size()) {
        return;
    }
    CModelInstance* instance = m_node->GetInstance();
    instance->RemoveMaterialSwaps();
    instance->SwapFirstMaterial((*m_textures)[textureIndex]);
}

void CNoteModelNode::CutBody(float cut) {
    // A cut overwrites z in the buffer, so the longer shape cannot be restored from it. m_cut
    // starts at -1, which lets the first cut through whatever its length.
    if (m_node == nullptr || (m_cut >= 0.0f && cut >= m_cut)) {
        return;
    }
    m_cut = cut;
    // v falls linearly with the length: 1 at cut 0, 0.5 at 15.6, 0 at about 31.2.
    const float tv = 1.0f - cut * 0.03205128f;
    // The body runs along z, its texture's v in the last float of the vertex.
    ForEachVertex(m_node, [&](uint8_t* vertex, uint32_t stride, uint32_t) {
        float z = 0.0f;
        std::memcpy(&z, vertex + 8, 4);
        if (z > cut) {
            std::memcpy(vertex + 8, &cut, 4);
            std::memcpy(vertex + stride - 4, &tv, 4);
        }
    });
}

uint8_t CNoteModelNode::FadeAlpha(float height) {
    // The clamp tops out at 24, and 10.625 * 24 = 255 just fits the byte. Heights up to about 40.6
    // give 255, 80 gives 10.625 * 8.5 = 90 after truncation, and from about 101.6 on the result is
    // 0.
    return static_cast<uint8_t>(10.625f * std::clamp(40.0f - 0.39375f * height, 0.0f, 24.0f));
}

void CNoteModelNode::FadeAlongBoard(const D3DXMATRIX& toBoard) {
    if (m_node == nullptr) {
        return;
    }
    ForEachVertex(m_node, [&](uint8_t* vertex, uint32_t, uint32_t fvf) {
        const uint32_t at = ColourOffset(fvf);
        // Writing at offset 0 would overwrite the position.
        if (at == 0) {
            return;
        }
        // Alpha is the top byte of the ARGB colour: 90 gives 0x5AFFFFFF.
        const uint32_t colour = uint32_t{FadeAlpha(HeightIn(vertex, toBoard))} << 24 | 0xFFFFFFu;
        std::memcpy(vertex + at, &colour, 4);
    });
}

void CNoteModelNode::ScrollBoard(float dv, const D3DXMATRIX& toBoard, float band) {
    if (m_node == nullptr) {
        return;
    }
    // The lowest height over all meshes must be known before any colour is chosen, hence two
    // walks. The flag makes the first height the starting minimum; starting from 0 would be wrong
    // for a board lying wholly above 0.
    float nearEnd = 0.0f;
    bool any = false;
    ForEachVertex(m_node, [&](uint8_t* vertex, uint32_t, uint32_t) {
        const float h = HeightIn(vertex, toBoard);
        nearEnd = any ? std::min(nearEnd, h) : h;
        any = true;
    });
    // A whole turn of the texture is taken back so v stays small over a long song.
    m_scroll += dv;
    // At most one turn is taken back per call, and from every vertex alike. With m_scroll at 0.9
    // and dv 0.2, the sum 1.1 becomes 0.1 and each v moves by -0.8, which a repeating texture
    // shows the same as +0.2.
    const float back = m_scroll >= 1.0f ? 1.0f : 0.0f;
    m_scroll -= back;
    ForEachVertex(m_node, [&](uint8_t* vertex, uint32_t stride, uint32_t fvf) {
        float v = 0.0f;
        std::memcpy(&v, vertex + stride - 4, 4);
        v += dv - back;
        std::memcpy(vertex + stride - 4, &v, 4);
        if (const uint32_t at = ColourOffset(fvf)) {
            const uint32_t colour =
                HeightIn(vertex, toBoard) - nearEnd < band ? 0u : 0xFFFFFFFFu;
            std::memcpy(vertex + at, &colour, 4);
        }
    });
}

} // namespace Ctl2D
