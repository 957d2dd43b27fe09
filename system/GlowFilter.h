// The glow post-process: the frame is copied into a small square texture, blurred by a
// separable Gaussian into a second texture and blended over the frame with a grey,
// semi-transparent colour.
#pragma once

#include <cstdint>
#include <vector>

#include "system/RenderStateBatchMgrD3D.h"

class CGlowFilter;
class CHwVtxBufferD3D;
extern CGlowFilter* g_pGlowFilter;

class CGlowFilter : public IStateBlockRecorder {
public:
    static constexpr uint32_t kBlendColour = 0x60808080;

    // spare is not used.
    CGlowFilter(int textureSize, int taps, int spare);
    ~CGlowFilter() override;
    CGlowFilter(const CGlowFilter&) = delete;
    CGlowFilter& operator=(const CGlowFilter&) = delete;

    void PostProcess();
    void RecordStateBlock(CRenderStateBlockD3D* block) override;

    uint32_t Taps() const { return m_taps; }
    uint32_t Stages() const { return m_stages; }
    bool Ready() const { return m_ready; }
    // The tap weights of the tap count (summing to 255); empty for one tap.
    static std::vector<uint8_t> Weights(uint32_t taps);

    // One filtered read of the blur: an offset in texels and a weight (all of them sum to
    // 255). Each read lands between two taps of each axis, so that the filter mixes them
    // in their weights' proportion: the whole separable kernel in one pass.
    struct Sample {
        float u, v;
        uint8_t weight;
    };
    static std::vector<Sample> Samples(uint32_t taps);

    bool active = false; // the current state wants the glow
    bool enabled = true; // the player's graphics option, written by the configuration

private:
    void RecordBlur();
    void RecordSaved();
    bool Blur(uint32_t source, uint32_t destination);

    bool m_ready = false;
    uint32_t m_textureA = 0;
    uint32_t m_textureB = 0;
    uint32_t m_size = 256;
    uint32_t m_taps = 3;
    uint32_t m_stages = 1;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_standIn = false;
    CHwVtxBufferD3D* m_quads = nullptr; // the blur's two-texture quads
    CRenderStateBlockD3D* m_blurBlock = nullptr;
    CRenderStateBlockD3D* m_savedBlock = nullptr;
    std::vector<Sample> m_samples; // offsets already in texture coordinates
};
