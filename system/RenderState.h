// The engine's own render-state values, converted to device values only by the render
// system, and CRenderable: what every drawable carries about how it is drawn.
#pragma once

#include <cstdint>

enum BlendFactor : int32_t {
    BLEND_ZERO = 0,
    BLEND_ONE = 1,
    BLEND_SRCCOLOR = 2,
    BLEND_INVSRCCOLOR = 3,
    BLEND_SRCALPHA = 4,
    BLEND_INVSRCALPHA = 5,
    BLEND_DESTALPHA = 6,
    BLEND_INVDESTALPHA = 7,
    BLEND_DESTCOLOR = 8,
    BLEND_INVDESTCOLOR = 9,
};

enum CompareFunc : int32_t {
    CMP_NEVER = 0,
    CMP_ALWAYS = 1, // as an alpha test: no test
    CMP_LESS = 2,
    CMP_LESSEQUAL = 3,
    CMP_EQUAL = 4,
    CMP_NOTEQUAL = 5,
    CMP_GREATEREQUAL = 6,
    CMP_GREATER = 7,
};

enum CullMode : int32_t {
    CULL_NONE = 0,
    CULL_CW = 1,
    CULL_CCW = 2,
};

enum TextureAddress : int32_t {
    TADDRESS_WRAP = 0,
    TADDRESS_MIRROR = 1,
    TADDRESS_CLAMP = 2,
};

enum SamplerStateKind : int32_t {
    SAMP_MINFILTER = 0,
    SAMP_MAGFILTER = 1,
    SAMP_MIPFILTER = 2,
};

enum TextureFilter : int32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
};

enum BlendOp : int32_t {
    BLENDOP_ADD = 0,
    BLENDOP_SUBTRACT = 1,
    BLENDOP_REVSUBTRACT = 2,
    BLENDOP_MIN = 3,
    BLENDOP_MAX = 4,
};

// Device values. Values outside an enumeration give 0x7FFFFFFF (compare: 0).
uint32_t ToD3DBlend(BlendFactor factor);
uint32_t ToD3DCompare(CompareFunc func);
uint32_t ToD3DCull(CullMode mode);
uint32_t ToD3DAddress(TextureAddress address);
uint32_t ToD3DSamplerState(SamplerStateKind kind);
uint32_t ToD3DFilter(TextureFilter filter);
uint32_t ToD3DBlendOp(BlendOp op);

// The base of every drawable: its render states, draw bucket and sort key.
class CRenderable {
public:
    CRenderable() = default;
    virtual ~CRenderable() = default;
    virtual void Render() = 0;

    // Through the render system, at the start of Render.
    void ApplyRenderStates();
    void SetDepthBias(uint32_t bias) { depthBias = bias; }
    void SetAlphaRef(uint32_t ref) { alphaRef = ref; }

    bool visible = true; // collected for drawing (lights: enabled)
    bool lighting = true;
    bool zTest = true;
    bool zWrite = true;
    int32_t bucket = 0; // render-queue bucket, 0 to 3
    BlendFactor srcBlend = BLEND_ONE;
    BlendFactor dstBlend = BLEND_ZERO; // (one, zero): no blending
    uint32_t depthBias = 0;
    CompareFunc alphaFunc = CMP_ALWAYS; // always: no alpha test
    uint32_t alphaRef = 0;
    CullMode cullMode = CULL_CCW;
    float sortKey = 0.0f; // squared distance to the camera, buckets 1 and 2
};
