// State setters and getters. While a state block records, setters only record.
#include "platform/gfx/Device.h"
#include "platform/gfx/StateBlock.h"

namespace gfx {

namespace {

// Maps a render state to the groups a backend must look at again. A state without a case gives 0:
// SetRenderState still stores it and GetRenderState returns it, but nothing becomes dirty, as with
// D3DRS_LASTPIXEL.
uint32_t DirtyOfRenderState(uint32_t state) {
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_FILLMODE:
    case D3DRS_SHADEMODE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_CULLMODE:
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHAFUNC:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_BLENDOP:
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
        return DIRTY_RASTER;
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
        return DIRTY_LIGHTS;
    case D3DRS_SPECULARENABLE:
        // Two groups depend on this one switch, so a change sets both bits: 0x04 | 0x10 = 0x14.
        return DIRTY_LIGHTS | DIRTY_STAGES;
    case D3DRS_TEXTUREFACTOR:
        return DIRTY_STAGES;
    case D3DRS_VERTEXBLEND:
    case D3DRS_INDEXEDVERTEXBLENDENABLE:
        return DIRTY_TRANSFORM;
    case D3DRS_CLIPPLANEENABLE:
        return DIRTY_CLIP;
    default:
        return 0;
    }
}

} // namespace

// The order of steps here is the pattern for most setters below. The range check comes first
// because the state indexes the table directly, and it keeps bad indexes out of a recorded block
// too. A recording block then takes the value and the device's own state stays untouched.
HRESULT CDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    if (state >= kRenderStateCount) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->RecordRenderState(state, value);
        return D3D_OK;
    }
    // Setting the value already held leaves the dirty bits alone, so repeated sets give the
    // backend no work.
    if (m_state.rs[state] != value) {
        m_state.rs[state] = value;
        m_state.dirty |= DirtyOfRenderState(state);
    }
    return D3D_OK;
}

// Reads the device's own state, so while a block records this returns the value in force, not the
// one just recorded.
HRESULT CDevice::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) {
    if (state >= kRenderStateCount || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state.rs[state];
    return D3D_OK;
}

HRESULT CDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                      uint32_t value) {
    if (stage >= kMaxTextureStages || type >= kStageStateCount) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->RecordStageState(stage, type, value);
        return D3D_OK;
    }
    if (m_state.tss[stage][type] != value) {
        m_state.tss[stage][type] = value;
        // One bit covers all stages and types; from the dirty bits alone a backend cannot tell
        // which entry changed.
        m_state.dirty |= DIRTY_STAGES;
    }
    return D3D_OK;
}

HRESULT CDevice::GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                      uint32_t* value) {
    if (stage >= kMaxTextureStages || type >= kStageStateCount || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state.tss[stage][type];
    return D3D_OK;
}

// Samplers are numbered like texture stages and share their limit and their dirty group.
HRESULT CDevice::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
    if (sampler >= kMaxTextureStages || type >= kSamplerStateCount) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->RecordSamplerState(sampler, type, value);
        return D3D_OK;
    }
    if (m_state.ss[sampler][type] != value) {
        m_state.ss[sampler][type] = value;
        m_state.dirty |= DIRTY_STAGES;
    }
    return D3D_OK;
}

HRESULT CDevice::GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) {
    if (sampler >= kMaxTextureStages || type >= kSamplerStateCount || value == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *value = m_state.ss[sampler][type];
    return D3D_OK;
}

HRESULT CDevice::SetTexture(uint32_t stage, IDirect3DTexture9* texture) {
    if (stage >= kMaxTextureStages) {
        return D3DERR_INVALIDCALL;
    }
    auto* t = static_cast<CTexture*>(texture);
    if (m_recording != nullptr) {
        m_recording->RecordTexture(stage, t);
        return D3D_OK;
    }
    CTexture*& slot = m_state.textures[stage];
    if (slot == t) {
        return D3D_OK;
    }
    // The new texture is referenced before the old one is released, so the slot never names a
    // texture the device holds no reference to. Null is allowed and empties the stage.
    if (t != nullptr) {
        t->AddRef();
    }
    if (slot != nullptr) {
        slot->Release();
    }
    slot = t;
    m_state.dirty |= DIRTY_STAGES;
    return D3D_OK;
}

// Hands the caller a reference of its own, to be given back with Release. An empty stage is no
// error: it gives D3D_OK and a null pointer.
HRESULT CDevice::GetTexture(uint32_t stage, IDirect3DTexture9** texture) {
    if (stage >= kMaxTextureStages || texture == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    CTexture* t = m_state.textures[stage];
    if (t != nullptr) {
        t->AddRef();
    }
    *texture = t;
    return D3D_OK;
}

HRESULT CDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // The slot is looked up before the recording check, so an unknown transform is refused even
    // while a block records.
    D3DMATRIX* slot = nullptr;
    if (state == D3DTS_VIEW) {
        slot = &m_state.view;
    } else if (state == D3DTS_PROJECTION) {
        slot = &m_state.projection;
    } else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) {
        slot = &m_state.texture[state - D3DTS_TEXTURE0];
    } else if (state >= D3DTS_WORLD && state < D3DTS_WORLD + kWorldMatrixCount) {
        // World matrices are numbered upwards from D3DTS_WORLD: D3DTS_WORLD + 3 is world[3]. The
        // range test above keeps the index inside the vector, whose size SetDefaults fixes at
        // kWorldMatrixCount.
        slot = &m_state.world[state - D3DTS_WORLD];
    } else {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->RecordTransform(state, *matrix);
        return D3D_OK;
    }
    // The comparison is on bits, so 0.0 and -0.0 count as different. That costs at most a needless
    // re-apply; a real change is not missed.
    if (!SameMatrix(*slot, *matrix)) {
        *slot = *matrix;
        // Texture matrices belong to the stage group, unlike view, projection and world matrices.
        if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) {
            m_state.dirty |= DIRTY_STAGES;
        } else {
            m_state.dirty |= DIRTY_TRANSFORM;
            if (state == D3DTS_VIEW) {
                // Lights and clip planes are given in world space.
                m_state.dirty |= DIRTY_LIGHTS | DIRTY_CLIP;
            }
        }
    }
    return D3D_OK;
}

// Accepts the same four ranges as SetTransform; a range added to one has to be added to the other.
HRESULT CDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (matrix == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (state == D3DTS_VIEW) {
        *matrix = m_state.view;
    } else if (state == D3DTS_PROJECTION) {
        *matrix = m_state.projection;
    } else if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + kMaxTextureStages) {
        *matrix = m_state.texture[state - D3DTS_TEXTURE0];
    } else if (state >= D3DTS_WORLD && state < D3DTS_WORLD + kWorldMatrixCount) {
        *matrix = m_state.world[state - D3DTS_WORLD];
    } else {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

HRESULT CDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // A recorded viewport is stored before the bounds test below, so it is not measured against
    // the current target at this point.
    if (m_recording != nullptr) {
        m_recording->RecordViewport(*viewport);
        return D3D_OK;
    }
    const CSurface* target = m_state.target;
    // The sums are made in 64 bits because 32 could wrap: X = 0xFFFFFFF0 with Width = 0x20 would
    // come out as 0x10 and pass as a small area.
    const uint64_t right = static_cast<uint64_t>(viewport->X) + viewport->Width;
    const uint64_t bottom = static_cast<uint64_t>(viewport->Y) + viewport->Height;
    // An area may touch the edge but not cross it: on a target 800 wide, X = 0 with Width = 800
    // passes, while X = 1 gives 801 and is refused. A refused viewport leaves the old one in
    // force.
    if (viewport->Width == 0 || viewport->Height == 0 || right > target->width ||
        bottom > target->height) {
        return D3DERR_INVALIDCALL;
    }
    m_state.viewport = *viewport;
    // The transform group is marked as well, so a backend applies the matrices again after each
    // accepted viewport.
    m_state.dirty |= DIRTY_VIEWPORT | DIRTY_TRANSFORM;
    return D3D_OK;
}

HRESULT CDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (viewport == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT CDevice::SetMaterial(const D3DMATERIAL9* material) {
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->RecordMaterial(*material);
        return D3D_OK;
    }
    // No comparison with the old material is made, so even an identical one marks the group dirty.
    m_state.material = *material;
    m_state.dirty |= DIRTY_MATERIAL;
    return D3D_OK;
}

HRESULT CDevice::GetMaterial(D3DMATERIAL9* material) {
    if (material == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *material = m_state.material;
    return D3D_OK;
}

// The index limit also bounds the memory used, since the light list grows to the highest index set
// and can reach at most kMaxLightIndex slots.
HRESULT CDevice::SetLight(uint32_t index, const D3DLIGHT9* light) {
    if (light == nullptr || index >= kMaxLightIndex) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->RecordLight(index, *light);
        return D3D_OK;
    }
    if (index >= m_state.lights.size()) {
        // Growing also creates the slots below the index, all disabled: setting light 5 on an
        // empty list makes six slots. Resizing may move the list, so pointers into it do not
        // outlast this call.
        m_state.lights.resize(index + 1);
    }
    // Only the description is replaced; whether the light is enabled stays as it was.
    m_state.lights[index].light = *light;
    m_state.dirty |= DIRTY_LIGHTS;
    return D3D_OK;
}

HRESULT CDevice::GetLight(uint32_t index, D3DLIGHT9* light) {
    // The limit is the current length of the list, not kMaxLightIndex, so after SetDefaults has
    // cleared it each index fails until a light is set or enabled.
    if (light == nullptr || index >= m_state.lights.size()) {
        return D3DERR_INVALIDCALL;
    }
    *light = m_state.lights[index].light;
    return D3D_OK;
}

HRESULT CDevice::LightEnable(uint32_t index, bool enable) {
    if (index >= kMaxLightIndex) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->RecordLightEnable(index, enable);
        return D3D_OK;
    }
    if (index >= m_state.lights.size()) {
        // Enabling a light never set gives the default light, as on the real thing.
        m_state.lights.resize(index + 1);
        D3DLIGHT9& l = m_state.lights[index].light;
        l.Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
        l.Direction = D3DVECTOR{0, 0, 1};
    }
    // A slot just created starts disabled, so disabling a light never seen before adds the slot
    // but marks nothing dirty.
    if (m_state.lights[index].enabled != enable) {
        m_state.lights[index].enabled = enable;
        m_state.dirty |= DIRTY_LIGHTS;
    }
    return D3D_OK;
}

HRESULT CDevice::GetLightEnable(uint32_t index, bool* enable) {
    if (enable == nullptr || index >= m_state.lights.size()) {
        return D3DERR_INVALIDCALL;
    }
    *enable = m_state.lights[index].enabled;
    return D3D_OK;
}

// The plane must point to four floats; they are copied, so the caller's array need not outlive the
// call.
HRESULT CDevice::SetClipPlane(uint32_t index, const float* plane) {
    if (plane == nullptr || index >= kMaxClipPlanes) {
        return D3DERR_INVALIDCALL;
    }
    if (m_recording != nullptr) {
        m_recording->RecordClipPlane(index, plane);
        return D3D_OK;
    }
    for (int i = 0; i < 4; ++i) {
        m_state.clipPlanes[index][i] = plane[i];
    }
    m_state.dirty |= DIRTY_CLIP;
    return D3D_OK;
}

HRESULT CDevice::GetClipPlane(uint32_t index, float* plane) {
    if (plane == nullptr || index >= kMaxClipPlanes) {
        return D3DERR_INVALIDCALL;
    }
    for (int i = 0; i < 4; ++i) {
        plane[i] = m_state.clipPlanes[index][i];
    }
    return D3D_OK;
}

// Takes effect at once even while a state block records, and sets no dirty bit.
HRESULT CDevice::SetSoftwareVertexProcessing(bool software) {
    m_state.softwareVertexProcessing = software;
    return D3D_OK;
}

bool CDevice::GetSoftwareVertexProcessing() {
    return m_state.softwareVertexProcessing;
}

HRESULT CDevice::SetFVF(uint32_t fvf) {
    if (m_recording != nullptr) {
        m_recording->RecordFvf(fvf);
        return D3D_OK;
    }
    // No dirty group stands for the vertex format, so a change shows only in the fvf field itself.
    m_state.fvf = fvf;
    return D3D_OK;
}

HRESULT CDevice::GetFVF(uint32_t* fvf) {
    if (fvf == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    *fvf = m_state.fvf;
    return D3D_OK;
}

HRESULT CDevice::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                 uint32_t stride) {
    // The state holds a single vertex stream, so just stream 0 is accepted.
    if (stream != 0) {
        return D3DERR_INVALIDCALL;
    }
    auto* b = static_cast<CVertexBuffer*>(buffer);
    // Referencing the new buffer before releasing the old matters when both are the same: if the
    // device holds the last reference, the count goes 1, 2, 1 instead of reaching 0 and destroying
    // the buffer about to be stored.
    if (b != nullptr) {
        b->AddRef();
    }
    if (m_state.stream.buffer != nullptr) {
        m_state.stream.buffer->Release();
    }
    // Binding is immediate, with no look at a recording state block. Offset and stride are stored
    // unchecked, and a null buffer unbinds the stream.
    m_state.stream = StreamSource{b, offset, stride};
    return D3D_OK;
}

// Follows SetStreamSource: the same order of AddRef and Release for the same reason, no recording,
// no dirty bit, and null to unbind.
HRESULT CDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    auto* b = static_cast<CIndexBuffer*>(buffer);
    if (b != nullptr) {
        b->AddRef();
    }
    if (m_state.indices != nullptr) {
        m_state.indices->Release();
    }
    m_state.indices = b;
    return D3D_OK;
}

} // namespace gfx
