/*
 * Keeps a chosen set of device states and can refresh or replay them. The record calls decide
 * which states belong to the block; Capture then overwrites those entries with the device's
 * current values, and Apply sends them back through the device's setters. Neither adds entries, so
 * states that were not recorded stay untouched. The block holds references to its device and to
 * the textures it stores.
 */
#include "platform/gfx/StateBlock.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/Resources.h"

namespace gfx {

// The reference keeps the device alive for as long as the block may call it.
CStateBlock::CStateBlock(CDevice* device) : m_device(device) {
    m_device->AddRef();
}

CStateBlock::~CStateBlock() {
    ReleaseTextures();
    // This may be the last reference to the device, so m_device must not be used after it.
    m_device->Release();
}

uint32_t CStateBlock::AddRef() {
    return m_refs.fetch_add(1) + 1;
}

uint32_t CStateBlock::Release() {
    const uint32_t left = m_refs.fetch_sub(1) - 1;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Gives back one reference for each stored texture; null entries hold none.
void CStateBlock::ReleaseTextures() {
    for (auto& [stage, texture] : m_textures) {
        if (texture != nullptr) {
            texture->Release();
        }
    }
    m_textures.clear();
}

void CStateBlock::RecordTexture(uint32_t stage, CTexture* texture) {
    // The new texture is referenced before the old one is released. If both are the same object,
    // the other order could destroy it in between.
    if (texture != nullptr) {
        texture->AddRef();
    }
    auto it = m_textures.find(stage);
    if (it != m_textures.end()) {
        if (it->second != nullptr) {
            it->second->Release();
        }
        it->second = texture;
    } else {
        m_textures.emplace(stage, texture);
    }
}

void CStateBlock::RecordClipPlane(uint32_t index, const float* plane) {
    m_clipPlanes[index] = {plane[0], plane[1], plane[2], plane[3]};
}

// The loops bind values by reference, so the getters write straight into the stored entries while
// the keys stay as recorded.
HRESULT CStateBlock::Capture() {
    CDevice& d = *m_device;
    for (auto& [state, value] : m_rs) {
        d.GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &value);
    }
    for (auto& [key, value] : m_tss) {
        d.GetTextureStageState(key.first, static_cast<D3DTEXTURESTAGESTATETYPE>(key.second),
                               &value);
    }
    for (auto& [key, value] : m_ss) {
        d.GetSamplerState(key.first, static_cast<D3DSAMPLERSTATETYPE>(key.second), &value);
    }
    for (auto& [stage, texture] : m_textures) {
        CTexture* current = d.State().textures[stage];
        // Same order as in RecordTexture: the current texture is often the stored one, and must
        // not lose its last reference here.
        if (current != nullptr) {
            current->AddRef();
        }
        if (texture != nullptr) {
            texture->Release();
        }
        texture = current;
    }
    for (auto& [state, m] : m_transforms) {
        d.GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &m);
    }
    if (m_viewport) {
        // Passes the address of the value inside the optional, which is filled in place.
        d.GetViewport(&*m_viewport);
    }
    if (m_material) {
        d.GetMaterial(&*m_material);
    }
    for (auto& [index, light] : m_lights) {
        d.GetLight(index, &light);
    }
    for (auto& [index, on] : m_lightEnables) {
        d.GetLightEnable(index, &on);
    }
    for (auto& [index, plane] : m_clipPlanes) {
        d.GetClipPlane(index, plane.data());
    }
    if (m_fvf) {
        d.GetFVF(&*m_fvf);
    }
    return D3D_OK;
}

// The block itself does not change, so it can be applied repeatedly.
HRESULT CStateBlock::Apply() {
    CDevice& d = *m_device;
    for (const auto& [state, value] : m_rs) {
        d.SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    }
    for (const auto& [key, value] : m_tss) {
        d.SetTextureStageState(key.first, static_cast<D3DTEXTURESTAGESTATETYPE>(key.second), value);
    }
    for (const auto& [key, value] : m_ss) {
        d.SetSamplerState(key.first, static_cast<D3DSAMPLERSTATETYPE>(key.second), value);
    }
    for (const auto& [stage, texture] : m_textures) {
        // A null entry is passed on too, so a stage recorded without a texture is set to none. The
        // block keeps its own reference.
        d.SetTexture(stage, texture);
    }
    for (const auto& [state, m] : m_transforms) {
        d.SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state), &m);
    }
    if (m_viewport) {
        d.SetViewport(&*m_viewport);
    }
    if (m_material) {
        d.SetMaterial(&*m_material);
    }
    // Light values go in before the switches below, so a light recorded with both has its values
    // when it is enabled.
    for (const auto& [index, light] : m_lights) {
        d.SetLight(index, &light);
    }
    for (const auto& [index, on] : m_lightEnables) {
        d.LightEnable(index, on);
    }
    for (const auto& [index, plane] : m_clipPlanes) {
        d.SetClipPlane(index, plane.data());
    }
    if (m_fvf) {
        d.SetFVF(*m_fvf);
    }
    return D3D_OK;
}

} // namespace gfx
