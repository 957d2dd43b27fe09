// The glow post-process: the frame is copied into a small square texture, blurred by a
// separable Gaussian (horizontal into a second texture, vertical back) and blended over
// the frame with a grey, semi-transparent colour.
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

    bool active = false; // the current state wants the glow
    bool enabled = true; // the player's graphics option, written by the configuration

private:
    struct Offset {
        float u, v;
    };
    void RecordBlur();
    void RecordSaved();
    bool Blur(uint32_t source, uint32_t destination, const std::vector<Offset>& offsets);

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
    std::vector<Offset> m_horizontal;
    std::vector<Offset> m_vertical;
    std::vector<uint8_t> m_weights;
};
