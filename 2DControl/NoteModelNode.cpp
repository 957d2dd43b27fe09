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

// Bytes of one vertex of a fixed-function format: position (with blend weights), normal,
// colours and two-float texture sets.
uint32_t VertexBytes(uint32_t fvf) {
    uint32_t bytes = 0;
    switch (fvf & 0x00E) {
    case 0x002: bytes = 12; break;
    case 0x004: bytes = 16; break;
    case 0x006: bytes = 16; break;
    case 0x008: bytes = 20; break;
    case 0x00A: bytes = 24; break;
    case 0x00C: bytes = 28; break;
    case 0x00E: bytes = 32; break;
    default: return 0;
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
    return bytes + 8 * ((fvf >> 8) & 0xF);
}

} // namespace

CNoteModelNode::CNoteModelNode(CModel* model, CSkeleton* skeleton, CSceneNode* parent) {
    m_node = CModelNode::Create(model, skeleton);
    if (m_node != nullptr && parent != nullptr) {
        parent->AddChild(m_node);
        m_inTree = true;
    }
}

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

void CNoteModelNode::SetTextures(const std::vector<uint32_t>* textures, uint32_t now) {
    m_textures = textures;
    textureIndex = 0;
    m_textureStamp = now;
    ApplyTexture();
}

void CNoteModelNode::AnimateTexture(uint32_t now) {
    if (m_textures == nullptr || m_textures->empty() || now - m_textureStamp < kTexturePeriod) {
        return;
    }
    m_textureStamp = now;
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
    if (m_node == nullptr || (m_cut >= 0.0f && cut >= m_cut)) {
        return;
    }
    m_cut = cut;
    const float tv = 1.0f - cut * 0.03205128f;
    CModel* model = m_node->GetInstance()->GetModel();
    for (uint32_t i = 0; i < model->GetMeshCount(); ++i) {
        CMeshBase* mesh = model->GetMesh(i);
        CHwVtxBufferD3D* buffer = mesh != nullptr ? mesh->GetVertexBuffer() : nullptr;
        const uint32_t stride = mesh != nullptr ? VertexBytes(mesh->GetFvf()) : 0;
        if (buffer == nullptr || stride < 16) {
            continue;
        }
        const uint32_t bytes = mesh->GetVertexCount() * stride;
        auto* v = static_cast<uint8_t*>(buffer->Lock(0, bytes, HWLOCK_PLAIN));
        if (v == nullptr) {
            continue;
        }
        // The body runs along z, its texture's v in the last float of the vertex.
        for (uint32_t k = 0; k < mesh->GetVertexCount(); ++k) {
            uint8_t* vertex = v + static_cast<std::size_t>(k) * stride;
            float z = 0.0f;
            std::memcpy(&z, vertex + 8, 4);
            if (z > cut) {
                std::memcpy(vertex + 8, &cut, 4);
                std::memcpy(vertex + stride - 4, &tv, 4);
            }
        }
        buffer->Unlock();
    }
}

} // namespace Ctl2D
