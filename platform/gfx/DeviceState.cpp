/*
 * Gives a DeviceState the values a Direct3D 9 device begins with. The constructor runs
 * SetDefaults, which can be run again on a state already in use. It first clears each table to
 * zero and then writes the entries that start at something else, so a state not named there begins
 * at 0. It ends by marking all groups dirty, which makes a backend apply the new values whatever
 * it applied before.
 */
#include "platform/gfx/DeviceState.h"

#include <cstring>

namespace gfx {

namespace {

// Float render states are kept in the same uint32_t table as the others, so the bits are copied
// rather than the number converted: 1.0f becomes 0x3F800000, not 1.
uint32_t FloatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

} // namespace

// Only the four diagonal cells are written; the other twelve keep what D3DMATRIX's own default
// construction gives them.
D3DMATRIX IdentityMatrix() {
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

DeviceState::DeviceState() : world(kWorldMatrixCount) {
    SetDefaults(true);
}

// Leaves the viewport and the bound textures, stream, indices, target and depth surface alone.
// Those pointers hold references, and overwriting them here would lose a reference without its
// Release.
void DeviceState::SetDefaults(bool depthBuffer) {
    rs.fill(0);
    rs[D3DRS_ZENABLE] = depthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = 3;  // solid
    rs[D3DRS_SHADEMODE] = 2; // gouraud
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_SLOPESCALEDEPTHBIAS] = FloatBits(0.0f);
    rs[D3DRS_DEPTHBIAS] = FloatBits(0.0f);

    for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        auto& t = tss[stage];
        t.fill(0);
        // Only stage 0 starts active: its colour is texture times current colour, its alpha the
        // texture's alone. The later stages start disabled.
        t[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts on the coordinate set of its own number, so stage 1 reads set 1.
        t[D3DTSS_TEXCOORDINDEX] = stage;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;

        auto& s = ss[stage];
        s.fill(0);
        s[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        s[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        s[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        s[D3DSAMP_MAXANISOTROPY] = 1;
    }
    view = IdentityMatrix();
    projection = IdentityMatrix();
    texture.fill(IdentityMatrix());
    world.assign(kWorldMatrixCount, IdentityMatrix());
    material = D3DMATERIAL9{};
    lights.clear();
    for (auto& plane : clipPlanes) {
        plane.fill(0.0f);
    }
    fvf = 0;
    softwareVertexProcessing = false;
    dirty = DIRTY_ALL;
}

} // namespace gfx
