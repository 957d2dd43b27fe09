// The glow filter on the recording device: tap counts, the blur's filtered reads, the
// one- and two-stage blur paths, and the switches that leave the frame alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/GlowFilter.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

class Glow : public ::testing::Test {
protected:
    void SetUp() override {
        render = new CRenderSysD3D;
        render->Initialize();
        record = gfx::RecordOf(render->GetDevice());
        ASSERT_NE(record, nullptr);
    }
    void TearDown() override {
        render->Shutdown();
        delete render;
    }
    void UseStages(uint32_t stages) {
        RenderCaps caps = render->GetCaps();
        caps.maxSimultaneousTextures = stages;
        render->OverrideCaps(caps);
    }
    // The draws one PostProcess adds, with each draw's first vertex colour.
    std::vector<uint32_t> Run(CGlowFilter& glow) {
        EXPECT_TRUE(render->BeginScene());
        const size_t before = record->frame.draws.size();
        glow.PostProcess();
        render->EndScene();
        std::vector<uint32_t> colours;
        for (size_t i = before; i < record->frame.draws.size(); ++i) {
            const gfx::RecordedDraw& draw = record->frame.draws[i];
            uint32_t colour = 0;
            // Both the blur's vertices and the composite's screen vertices hold the colour
            // after x, y, z and rhw.
            if ((draw.fvf == 0x244u || draw.fvf == 0x144u) && draw.vertices.size() >= 20) {
                std::memcpy(&colour, draw.vertices.data() + 16, 4);
            }
            colours.push_back(colour);
        }
        return colours;
    }

    CRenderSysD3D* render = nullptr;
    const gfx::DeviceRecord* record = nullptr;
};

TEST_F(Glow, TapCountsAreOddAndAtMostSeven) {
    struct Case {
        int asked;
        uint32_t used;
    };
    for (const Case& c : {Case{1, 1}, Case{2, 3}, Case{3, 3}, Case{6, 7}, Case{9, 7}}) {
        CGlowFilter glow(256, c.asked, 0);
        EXPECT_EQ(glow.Taps(), c.used) << c.asked;
        EXPECT_EQ(g_pGlowFilter, &glow);
        uint32_t sum = 0;
        for (uint8_t w : CGlowFilter::Weights(glow.Taps())) {
            sum += w;
        }
        EXPECT_EQ(sum, c.used == 1 ? 0u : 255u);
    }
    EXPECT_EQ(g_pGlowFilter, nullptr);
}

// Each read lands between texels; spread by the filter over the four texels around it,
// all reads together weigh every texel as the separable kernel of the taps does.
TEST_F(Glow, FilteredReadsMakeTheSeparableKernel) {
    for (uint32_t taps : {3u, 5u, 7u}) {
        SCOPED_TRACE(taps);
        const std::vector<uint8_t> w = CGlowFilter::Weights(taps);
        const int half = static_cast<int>(taps / 2);
        const int side = 2 * half + 1;
        std::vector<double> texels(static_cast<size_t>(side * side), 0.0);
        uint32_t sum = 0;
        const std::vector<CGlowFilter::Sample> samples = CGlowFilter::Samples(taps);
        for (const CGlowFilter::Sample& s : samples) {
            sum += s.weight;
            const int x0 = static_cast<int>(std::floor(s.u));
            const int y0 = static_cast<int>(std::floor(s.v));
            const double fx = s.u - x0, fy = s.v - y0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const double share = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
                    if (share == 0) {
                        continue;
                    }
                    const int x = x0 + dx + half, y = y0 + dy + half;
                    ASSERT_TRUE(x >= 0 && y >= 0 && x < side && y < side) << s.u << "," << s.v;
                    texels[static_cast<size_t>(y * side + x)] += s.weight * share;
                }
            }
        }
        EXPECT_EQ(sum, 255u);
        EXPECT_LT(samples.size(), taps * taps) << "fewer reads than taps";
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const double kernel = w[static_cast<size_t>(x)] * w[static_cast<size_t>(y)] / 255.0;
                EXPECT_NEAR(texels[static_cast<size_t>(y * side + x)], kernel, 1.0) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(CGlowFilter::Samples(1).empty());
}

TEST_F(Glow, OffOrInactiveLeavesTheFrameAlone) {
    CGlowFilter glow(256, 3, 0);
    ASSERT_TRUE(glow.Ready());
    EXPECT_TRUE(Run(glow).empty()) << "not active";
    glow.active = true;
    glow.enabled = false;
    EXPECT_TRUE(Run(glow).empty()) << "switched off";
}

TEST_F(Glow, BlurPathsByTextureStages) {
    struct Case {
        const char* what;
        uint32_t stages;
        int taps;
        std::vector<uint32_t> blur; // the colours of the blur's quads
    };
    const Case cases[] = {
        {"one stage: four grey quads", 1, 3, {0xFF3F3F3F, 0xFF404040, 0xFF404040, 0xFF404040}},
        {"two stages: two reads a quad", 2, 3, {0x403F3F3F, 0x40404040}},
        {"one tap: no blur", 2, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseStages(c.stages);
        CGlowFilter glow(256, c.taps, 0);
        ASSERT_TRUE(glow.Ready());
        EXPECT_EQ(glow.Stages(), c.stages);
        glow.active = true;
        std::vector<uint32_t> colours = Run(glow);
        ASSERT_FALSE(colours.empty());
        EXPECT_EQ(colours.back(), CGlowFilter::kBlendColour) << "the composite comes last";
        colours.pop_back();
        // The copy into the first texture may draw one quad of its own first.
        std::vector<uint32_t> blurs;
        for (uint32_t colour : colours) {
            if (colour != 0) {
                blurs.push_back(colour);
            }
        }
        EXPECT_EQ(blurs, c.blur) << "one pass";
    }
}

} // namespace
