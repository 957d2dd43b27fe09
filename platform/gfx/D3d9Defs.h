// Constants and records of our Direct3D-9-shaped drawing layer. The numeric values are
// the ones the engine's data and conversions are written against (render-state numbers,
// blend factors, FVF bits), so they must not change.
#pragma once

#include <cstdint>

#include "platform/gfx/D3dTypes.h"

using HRESULT = int32_t;

// Failure codes have the top bit set and so do not fit a positive int32_t. The cast keeps the bit
// pattern and makes them negative: 0x80004005 becomes -2147467259, which is what SUCCEEDED and
// FAILED rely on.
constexpr HRESULT MakeHResult(uint32_t value) {
    return static_cast<HRESULT>(value);
}

constexpr HRESULT D3D_OK = 0;
// Positive, so SUCCEEDED accepts it. Code polling IDirect3DQuery9::GetData must compare with
// D3D_OK, or it takes an unfinished query for a finished one.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = MakeHResult(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000Eu);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeHResult(0x88760818u);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeHResult(0x8876017Cu);
constexpr HRESULT D3DERR_WASSTILLDRAWING = MakeHResult(0x8876021Cu);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeHResult(0x88760827u);
constexpr HRESULT D3DERR_NOTFOUND = MakeHResult(0x88760866u);
constexpr HRESULT D3DERR_DEVICELOST = MakeHResult(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeHResult(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeHResult(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = MakeHResult(0x8876086Cu);
constexpr HRESULT D3DXERR_INVALIDDATA = MakeHResult(0x88760B59u);

// Tests the sign only, so any non-negative code counts as success, not just D3D_OK.
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

// Render states (only the ones the layer implements; others are stored and ignored).
enum D3DRENDERSTATETYPE : uint32_t {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    // Compared with the fragment's alpha on a 0 to 255 scale, so 128 stands for about one half.
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    // A packed D3DCOLOR, read by the stages whose argument is D3DTA_TFACTOR.
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    // A bit mask with one bit for each plane index: planes 0 and 2 together are 1 | 4 = 5.
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_BLENDOP = 171,
    D3DRS_SCISSORTESTENABLE = 174,
    // This and D3DRS_DEPTHBIAS carry the bits of a float in the uint32_t value. A bias of 1.0f is
    // passed as 0x3F800000; converting the number to an integer instead would pass 1, a tiny
    // denormal.
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    D3DRS_DEPTHBIAS = 195,
};
// An exclusive bound on state numbers, not a count of the names above. The numbering has gaps and
// the highest name is 195, so a new state must stay below 210.
constexpr uint32_t kRenderStateCount = 210;

enum D3DTEXTURESTAGESTATETYPE : uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    // The low 16 bits choose the vertex's texture coordinate set; in Direct3D the high 16 bits
    // choose generated coordinates instead.
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
// An exclusive bound like kRenderStateCount; the highest name above is 28.
constexpr uint32_t kStageStateCount = 33;

enum D3DSAMPLERSTATETYPE : uint32_t {
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    // D3DTEXF_NONE here turns mipmapping off, so only the largest level is sampled.
    D3DSAMP_MIPFILTER = 7,
    D3DSAMP_MAXANISOTROPY = 10,
};
constexpr uint32_t kSamplerStateCount = 14;
// Stage numbers run from 0 to 7. This is larger than the number of stages the device combines, so
// it is not the value to report as a capability.
constexpr uint32_t kMaxTextureStages = 8;

enum D3DTEXTUREOP : uint32_t {
    // In Direct3D a disabled colour operation also ends the chain: later stages are not evaluated,
    // whatever they hold.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    // Computes arg1 + arg2 - 0.5, so an argument of 0.5 leaves the other one unchanged.
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    // Computes arg1 + arg2 - arg1 * arg2, which cannot exceed 1 for inputs up to 1: two halves
    // give 0.75.
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    // The blend operations compute arg1 * alpha + arg2 * (1 - alpha) and differ only in where
    // alpha comes from.
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDCURRENTALPHA = 16,
    // Computes arg1's colour plus arg1's alpha times arg2's colour.
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
};

// Texture-stage arguments and their modifiers.
enum : uint32_t {
    // The low four bits select one source and the modifiers are added above them. An inverted
    // texture is 0x10 | 2 = 0x12, and masking with 0x0F gives back 2, so compare sources only
    // after masking.
    D3DTA_SELECTMASK = 0x0F,
    D3DTA_DIFFUSE = 0,
    D3DTA_CURRENT = 1,
    D3DTA_TEXTURE = 2,
    D3DTA_TFACTOR = 3,
    D3DTA_SPECULAR = 4,
    D3DTA_COMPLEMENT = 0x10,
    D3DTA_ALPHAREPLICATE = 0x20,
};

enum D3DTEXTURETRANSFORMFLAGS : uint32_t {
    D3DTTFF_DISABLE = 0,
    D3DTTFF_COUNT1 = 1,
    D3DTTFF_COUNT2 = 2,
    D3DTTFF_COUNT3 = 3,
    D3DTTFF_COUNT4 = 4,
    // A flag combined with one of the counts, not a further count: 256 | 3 = 259 divides the first
    // two coordinates by the third.
    D3DTTFF_PROJECTED = 256,
};

enum D3DTEXTUREFILTERTYPE : uint32_t {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};

enum D3DTEXTUREADDRESS : uint32_t {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
};

enum D3DBLEND : uint32_t {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
};

enum D3DBLENDOP : uint32_t {
    D3DBLENDOP_ADD = 1,
    // Source minus destination; D3DBLENDOP_REVSUBTRACT is destination minus source.
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};

enum D3DCMPFUNC : uint32_t {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};

// Names the winding that is thrown away, not the one that is kept.
enum D3DCULL : uint32_t {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};

enum D3DMATERIALCOLORSOURCE : uint32_t {
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
};

// Counts the weights stored in a vertex, not the matrices. The last weight is implied as 1 minus
// the others, so D3DVBF_3WEIGHTS blends four matrices: 0.5, 0.2 and 0.1 leave 0.2 for the fourth.
enum D3DVERTEXBLENDFLAGS : uint32_t {
    D3DVBF_DISABLE = 0,
    D3DVBF_1WEIGHTS = 1,
    D3DVBF_2WEIGHTS = 2,
    D3DVBF_3WEIGHTS = 3,
    // One matrix at full weight. It has its own value because 0 already means that blending is
    // off; with indexed blending the vertex's index picks that matrix.
    D3DVBF_0WEIGHTS = 256,
};

enum D3DZBUFFERTYPE : uint32_t {
    D3DZB_FALSE = 0,
    D3DZB_TRUE = 1,
};

// Draw calls count primitives, not vertices: 10 triangles need 30 vertices as a list but 12 as a
// strip or fan.
enum D3DPRIMITIVETYPE : uint32_t {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE : uint32_t {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};
// Matrix 3 is state 259. The index is not checked here and must stay below kWorldMatrixCount. The
// cast to a value without a name is valid because the enum has a fixed underlying type.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(uint32_t index) {
    return static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_WORLD + index);
}
constexpr uint32_t kWorldMatrixCount = 256;

// Flexible vertex format bits.
enum : uint32_t {
    // Position kinds are values of one field, not independent bits: D3DFVF_XYZB1 (0x006) contains
    // the bits of both D3DFVF_XYZ and D3DFVF_XYZRHW. Mask first and compare for equality; testing
    // a single bit mistakes one kind for another.
    D3DFVF_POSITION_MASK = 0x400E,
    D3DFVF_XYZ = 0x002,
    D3DFVF_XYZRHW = 0x004,
    D3DFVF_XYZB1 = 0x006,
    D3DFVF_XYZB2 = 0x008,
    D3DFVF_XYZB3 = 0x00A,
    D3DFVF_XYZB4 = 0x00C,
    D3DFVF_XYZB5 = 0x00E,
    D3DFVF_XYZW = 0x4002,
    D3DFVF_NORMAL = 0x010,
    D3DFVF_PSIZE = 0x020,
    D3DFVF_DIFFUSE = 0x040,
    D3DFVF_SPECULAR = 0x080,
    // A number from 0 to 15, not flags. For D3DFVF_TEX2, (0x200 & 0xF00) >> 8 is 2 coordinate
    // sets.
    D3DFVF_TEXCOUNT_MASK = 0xF00,
    D3DFVF_TEXCOUNT_SHIFT = 8,
    D3DFVF_TEX1 = 0x100,
    D3DFVF_TEX2 = 0x200,
    // The last blend value of the position holds four packed byte indices instead of a float
    // weight. D3DFVF_XYZB4 with this bit is therefore three weights and one index word.
    D3DFVF_LASTBETA_UBYTE4 = 0x1000,
    D3DFVF_LASTBETA_D3DCOLOR = 0x8000,
};

enum D3DPOOL : uint32_t {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

enum : uint32_t {
    D3DUSAGE_RENDERTARGET = 0x001,
    D3DUSAGE_DEPTHSTENCIL = 0x002,
    D3DUSAGE_WRITEONLY = 0x008,
    D3DUSAGE_SOFTWAREPROCESSING = 0x010,
    D3DUSAGE_DYNAMIC = 0x200,
};

enum : uint32_t {
    D3DLOCK_READONLY = 0x0010,
    D3DLOCK_NOSYSLOCK = 0x0800,
    // A promise by the caller not to touch data that earlier draws still use, so the lock need not
    // wait for them.
    D3DLOCK_NOOVERWRITE = 0x1000,
    // The caller gives up the old contents and must write again everything later draws will read.
    D3DLOCK_DISCARD = 0x2000,
};

enum : uint32_t {
    D3DCLEAR_TARGET = 1,
    D3DCLEAR_ZBUFFER = 2,
    D3DCLEAR_STENCIL = 4,
};

enum D3DLIGHTTYPE : uint32_t {
    D3DLIGHT_POINT = 1,
    D3DLIGHT_SPOT = 2,
    D3DLIGHT_DIRECTIONAL = 3,
};

enum D3DRESOURCETYPE : uint32_t {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

enum D3DDEVTYPE : uint32_t {
    D3DDEVTYPE_HAL = 1,
};

enum D3DSWAPEFFECT : uint32_t {
    D3DSWAPEFFECT_DISCARD = 1,
};

// Queries: only the event, which is done once the device has drawn all it was given
// before the query was issued.
enum D3DQUERYTYPE : uint32_t {
    D3DQUERYTYPE_EVENT = 8,
};
constexpr uint32_t D3DISSUE_END = 1u << 0;
// Asks for queued commands to be submitted, without which a loop polling for the event could wait
// on work that was never sent.
constexpr uint32_t D3DGETDATA_FLUSH = 1u << 0;

enum D3DBACKBUFFER_TYPE : uint32_t {
    D3DBACKBUFFER_TYPE_MONO = 0,
};

enum D3DSTATEBLOCKTYPE : uint32_t {
    D3DSBT_ALL = 1,
};

// Capability bits the engine tests.
enum : uint32_t {
    D3DPTEXTURECAPS_POW2 = 0x00000002,
    D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100,
    D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000,
    D3DDEVCAPS_PUREDEVICE = 0x00100000,
    D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES = 0x00000010,
};

// Device creation flags and presentation.
enum : uint32_t {
    D3DCREATE_MULTITHREADED = 0x04,
    // The software, hardware and mixed choices exclude one another, though each is a separate bit.
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    D3DCREATE_MIXED_VERTEXPROCESSING = 0x80,
};
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr uint32_t D3DADAPTER_DEFAULT = 0;
constexpr uint32_t D3D_SDK_VERSION = 31;

// The defaults describe a directional light with black colours, which adds nothing until it is
// filled in. Falloff, Theta and Phi concern spot lights only, with both angles in radians.
struct D3DLIGHT9 {
    D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction;
    float Range = 0;
    float Falloff = 0;
    // The three factors divide the light by A0 + A1 * d + A2 * d * d at distance d. With 1, 0.5
    // and 0, a point 2 units away gets 1 / 2 of the light.
    float Attenuation0 = 0;
    float Attenuation1 = 0;
    float Attenuation2 = 0;
    float Theta = 0;
    float Phi = 0;
};

// 68 bytes, the layout model files store.
struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power = 0;
};
// Four colours of 16 bytes and one float make 68. A new field or padding stops the build here
// instead of shifting the data read from models.
static_assert(sizeof(D3DMATERIAL9) == 68);

// Zero means unsupported or not reported, so a field FillCaps does not set reads as a missing
// capability.
struct D3DCAPS9 {
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    uint32_t AdapterOrdinal = 0;
    uint32_t Caps = 0;
    uint32_t Caps2 = 0;
    uint32_t Caps3 = 0;
    uint32_t PresentationIntervals = 0;
    uint32_t DevCaps = 0;
    uint32_t PrimitiveMiscCaps = 0;
    uint32_t RasterCaps = 0;
    uint32_t ZCmpCaps = 0;
    uint32_t SrcBlendCaps = 0;
    uint32_t DestBlendCaps = 0;
    uint32_t AlphaCmpCaps = 0;
    uint32_t ShadeCaps = 0;
    uint32_t TextureCaps = 0;
    uint32_t TextureFilterCaps = 0;
    uint32_t TextureAddressCaps = 0;
    uint32_t MaxTextureWidth = 0;
    uint32_t MaxTextureHeight = 0;
    uint32_t MaxTextureAspectRatio = 0;
    uint32_t MaxAnisotropy = 0;
    uint32_t TextureOpCaps = 0;
    uint32_t MaxTextureBlendStages = 0;
    uint32_t MaxSimultaneousTextures = 0;
    uint32_t VertexProcessingCaps = 0;
    uint32_t MaxActiveLights = 0;
    uint32_t MaxUserClipPlanes = 0;
    uint32_t MaxVertexBlendMatrices = 0;
    uint32_t MaxVertexBlendMatrixIndex = 0;
    uint32_t MaxPrimitiveCount = 0;
    uint32_t MaxVertexIndex = 0;
    uint32_t MaxStreams = 0;
    uint32_t DevCaps2 = 0;
};

struct D3DDISPLAYMODE {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512] = {};
    char Description[512] = {};
    char DeviceName[32] = {};
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
};

struct D3DPRESENT_PARAMETERS {
    uint32_t BackBufferWidth = 0;
    uint32_t BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    uint32_t BackBufferCount = 0;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
    void* hDeviceWindow = nullptr; // a plat::HWND; none means the focus window
    bool Windowed = true;
    bool EnableAutoDepthStencil = false;
    // Matters only while EnableAutoDepthStencil is true.
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    uint32_t Flags = 0;
    uint32_t FullScreen_RefreshRateInHz = 0;
    uint32_t PresentationInterval = 0;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE Type = D3DRTYPE_SURFACE;
    uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    uint32_t Width = 0;
    uint32_t Height = 0;
};

struct D3DVERTEXBUFFER_DESC {
    D3DRESOURCETYPE Type = D3DRTYPE_VERTEXBUFFER;
    uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    uint32_t Size = 0;
    uint32_t FVF = 0;
};

struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format = D3DFMT_INDEX16;
    D3DRESOURCETYPE Type = D3DRTYPE_INDEXBUFFER;
    uint32_t Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    uint32_t Size = 0;
};

// Pitch is the distance in bytes between stored rows and may exceed the bytes a row uses, so step
// by it rather than by width. In compressed formats one stored row covers four pixel rows. pBits
// is good only until the matching unlock.
struct D3DLOCKED_RECT {
    int32_t Pitch = 0;
    void* pBits = nullptr;
};
