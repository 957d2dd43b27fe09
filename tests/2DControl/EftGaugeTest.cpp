// The effect gauge: its indicator slides over 500 ms of the frame clock and changes
// template as it passes from one range into the next. Templates are empty: the
// instances the gauge starts and places are what is watched.
#include <gtest/gtest.h>

#include <vector>

#include "2DControl/EftGauge.h"
#include "tests/2DControl/ControlFixture.h"

namespace {

class EffectGauges : public ::testing::Test {
protected:
    void SetUp() override { effects.StopAll(); }
    void Init(const int limits[3], bool vertical = true) {
        gauge.Init(kTemplates, kRect, 0, limits, 2.0f, vertical);
    }
    // Frames of 10 ms up to ms after now; the gauge's template at each of them.
    std::vector<int> Run(uint32_t ms) {
        std::vector<int> seen;
        for (uint32_t t = 10; t <= ms; t += 10) {
            world.Advance(10);
            gauge.Update();
            seen.push_back(gauge.GetEffect().GetTemplate());
        }
        return seen;
    }
    const EftInstance& Instance() { return effects.Instance(gauge.GetEffect().GetInstance()); }

    static constexpr int kTemplates[3] = {10, 11, 12};
    static constexpr int kLimits[3] = {30, 60, 100};
    static constexpr RECT kRect{600, 100, 640, 300}; // 200 high: positions -125 to 0

    test::ControlWorld world;
    CEft3DMgr effects;
    CEftGauge gauge;
};

TEST_F(EffectGauges, StartsHiddenInItsRectangleWithItsOwnMatrices) {
    Init(kLimits);
    ASSERT_GE(gauge.GetEffect().GetInstance(), 0);
    const EftInstance& in = Instance();
    EXPECT_EQ(gauge.GetEffect().GetTemplate(), 10);
    EXPECT_EQ(in.pass, 2);
    EXPECT_TRUE(in.hasMatrices);
    EXPECT_FALSE(in.wholeScreen);
    EXPECT_EQ(in.rect.left, 600);
    EXPECT_EQ(in.rect.bottom, 300);
    EXPECT_EQ(in.position, D3DXVECTOR3(0, -10000, 0));
    EXPECT_EQ(in.rotation, D3DXVECTOR3(-90, 90, 0));
    EXPECT_EQ(in.scale, D3DXVECTOR3(2, 2, 2));
    EXPECT_GT(in.projection.m[1][1], 0);
    EXPECT_EQ(gauge.GetDisplayedValue(), 0);
}

TEST_F(EffectGauges, From20To70ShowsTheFirstSecondAndThirdRangesTemplates) {
    Init(kLimits);
    gauge.m_shown = true;
    gauge.SetValue(20);
    Run(600);
    EXPECT_EQ(gauge.GetDisplayedValue(), 20);
    EXPECT_EQ(gauge.GetEffect().GetTemplate(), 10);

    gauge.SetValue(70);
    const std::vector<int> seen = Run(600);
    // Range 0 leaves the bounds after a fifth of the animation, range 1 after four fifths.
    for (size_t i = 0; i < seen.size(); ++i) {
        const uint32_t t = static_cast<uint32_t>(i + 1) * 10;
        const int expected = t < 100 ? 10 : t > 100 && t < 400 ? 11 : t > 400 ? 12 : seen[i];
        EXPECT_EQ(seen[i], expected) << t << " ms";
    }
    // At rest in range 2, shown at its position: (70 - 60) / 40 of the way up.
    EXPECT_EQ(gauge.GetActiveRange(), 2);
    EXPECT_NEAR(Instance().position.y, -125.0f + 125.0f * 0.25f, 1e-3f);
    EXPECT_EQ(Instance().rect.top, 100) << "a restarted effect keeps the rectangle";
    EXPECT_TRUE(Instance().hasMatrices);
}

TEST_F(EffectGauges, ValuesOutsideTheRangeAreIgnoredAndHiddenGaugesStayAway) {
    Init(kLimits);
    gauge.SetValue(20);
    Run(600);
    EXPECT_EQ(Instance().position, D3DXVECTOR3(0, -10000, 0)) << "not shown";
    for (int v : {101, -1}) {
        gauge.SetValue(v);
        Run(600);
        EXPECT_EQ(gauge.GetDisplayedValue(), 20) << v;
        EXPECT_EQ(gauge.GetEffect().GetTemplate(), 10) << v;
    }
}

TEST_F(EffectGauges, ARangeOfNoWidthIsNeverActive) {
    const int limits[3] = {30, 30, 100};
    Init(limits, false);
    gauge.m_shown = true;
    gauge.SetValue(20);
    Run(600);
    gauge.SetValue(70);
    for (int seen : Run(600)) {
        EXPECT_NE(seen, 11);
    }
    EXPECT_EQ(gauge.GetEffect().GetTemplate(), 12);
    // Horizontal: along x, the picture's y turned over.
    EXPECT_EQ(Instance().position.y, 0);
    EXPECT_EQ(Instance().rotation, D3DXVECTOR3(0, 90, 0));
    EXPECT_LT(Instance().projection.m[1][1], 0);
}

TEST_F(EffectGauges, ResetStopsTheEffect) {
    Init(kLimits);
    gauge.Reset();
    EXPECT_EQ(gauge.GetEffect().GetTemplate(), -1);
    EXPECT_FALSE(gauge.GetEffect().IsFinished());
}

} // namespace
