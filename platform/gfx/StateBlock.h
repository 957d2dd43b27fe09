// A recorded set of states: the setters called while recording, with their values.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "platform/gfx/D3d9.h"

namespace gfx {

class CDevice;
class CTexture;

// An entry's presence means the state belongs to the block, whatever its value. Recording the same
// state again replaces the earlier value, so only the last one is kept.
class CStateBlock final : public IDirect3DStateBlock9 {
public:
    explicit CStateBlock(CDevice* device);
    ~CStateBlock() override;

    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Capture() override;
    HRESULT Apply() override;

    // Recording, called by the device's setters.
    void RecordRenderState(uint32_t state, uint32_t value) { m_rs[state] = value; }
    void RecordStageState(uint32_t stage, uint32_t type, uint32_t value) {
        m_tss[{stage, type}] = value;
    }
    void RecordSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
        m_ss[{sampler, type}] = value;
    }
    void RecordTexture(uint32_t stage, CTexture* texture);
    void RecordTransform(uint32_t state, const D3DMATRIX& m) { m_transforms[state] = m; }
    void RecordViewport(const D3DVIEWPORT9& v) { m_viewport = v; }
    void RecordMaterial(const D3DMATERIAL9& m) { m_material = m; }
    void RecordLight(uint32_t index, const D3DLIGHT9& l) { m_lights[index] = l; }
    void RecordLightEnable(uint32_t index, bool on) { m_lightEnables[index] = on; }
    // Reads four floats from plane and stores a copy, so the caller's array need not outlive the
    // call.
    void RecordClipPlane(uint32_t index, const float* plane);
    void RecordFvf(uint32_t fvf) { m_fvf = fvf; }

private:
    void ReleaseTextures();

    CDevice* m_device; // referenced
    // Starts at 1 for the creator, who must call Release once.
    std::atomic<uint32_t> m_refs{1};
    std::map<uint32_t, uint32_t> m_rs;
    // Keyed by stage and state type together, as each stage has its own value of a type.
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_tss;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_ss;
    // A null pointer is a recorded "no texture", unlike a missing stage, which Apply leaves alone.
    std::map<uint32_t, CTexture*> m_textures; // referenced
    std::map<uint32_t, D3DMATRIX> m_transforms;
    // Empty until recorded; Capture and Apply skip it while it is.
    std::optional<D3DVIEWPORT9> m_viewport;
    std::optional<D3DMATERIAL9> m_material;
    std::map<uint32_t, D3DLIGHT9> m_lights;
    std::map<uint32_t, bool> m_lightEnables;
    std::map<uint32_t, std::array<float, 4>> m_clipPlanes;
    std::optional<uint32_t> m_fvf;
};

} // namespace gfx
