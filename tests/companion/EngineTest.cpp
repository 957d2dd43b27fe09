// The companion's build of the engine: a font whose metrics cannot be read gets a zero
// cell without a report, and a mesh that does not parse loads as nothing, silently.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/font/Font.h"
#include "system/EngineVariant.h"
#include "system/FontD3DWin.h"
#include "system/Model.h"
#include "system/RenderSysD3D.h"
#include "tests/support/TempDir.h"

namespace {

// Faces whose metrics read as nothing.
class NoMetricsFace : public plat::font::IFace {
public:
    // Takes ownership of a working face and forwards drawing and file name to it, so the metrics
    // are the one thing that differs.
    explicit NoMetricsFace(std::unique_ptr<plat::font::IFace> inner) : m_inner(std::move(inner)) {}
    const plat::font::FaceMetrics& Metrics() const override { return m_none; }
    bool Render(char32_t c, uint8_t* cell, int w, int h, int pitch) override {
        return m_inner->Render(c, cell, w, h, pitch);
    }
    const std::string& File() const override { return m_inner->File(); }

private:
    std::unique_ptr<plat::font::IFace> m_inner;
    plat::font::FaceMetrics m_none;
};

class NoMetricsFonts : public plat::font::IFontSystem {
public:
    std::unique_ptr<plat::font::IFace> Open(const plat::font::FaceRequest& r) override {
        return std::make_unique<NoMetricsFace>(m_fake->Open(r));
    }
    std::size_t CacheBytes() const override { return 0; }
    uint64_t RasterCount() const override { return 0; }

private:
    std::unique_ptr<plat::font::IFontSystem> m_fake = plat::font::MakeFakeFontSystem();
};

class CompanionEngine : public testing::Test {
protected:
    // The font system is installed before the renderer is initialized, so fonts opened later come
    // from the faces without metrics.
    void SetUp() override {
        plat::font::UseFontSystem(&fonts);
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
    }
    // The engine variant and the font system are process-wide, so both are put back for later
    // tests. The renderer goes first, while the fixture's font system is still installed; the
    // pointer to it is cleared before that member is destroyed.
    void TearDown() override {
        zor::SetCompanionEngine(false);
        render->Shutdown();
        render.reset();
        plat::font::UseFontSystem(nullptr);
    }
    test::ScopedTempDir dir;
    NoMetricsFonts fonts;
    std::unique_ptr<CRenderSysD3D> render;
};

TEST_F(CompanionEngine, UnreadableFontMetricsGiveAZeroCell) {
    // Runs both variants on the same unreadable face: the companion's cell is 0 x 0, the other
    // falls back to the requested 12. Neither may leave a log file.
    for (bool companion : {true, false}) {
        zor::SetCompanionEngine(companion);
        CFontD3DWin font;
        ASSERT_TRUE(font.Create("SimSun", 0, 12, 400, false)) << companion;
        EXPECT_EQ(font.CellWidth(), companion ? 0 : 12);
        EXPECT_EQ(font.CellHeight(), companion ? 0 : 12);
        font.Release();
    }
    EXPECT_FALSE(std::filesystem::exists("DefaultLog.xml"));
}

TEST_F(CompanionEngine, AMeshThatDoesNotParseLoadsAsNothing) {
    zor::SetCompanionEngine(true);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the model reads it.
    std::ofstream("broken.msh", std::ios::binary) << "not a mesh at all";
    CModel model;
    EXPECT_FALSE(model.LoadFromFile("broken.msh"));
    EXPECT_FALSE(std::filesystem::exists("DefaultLog.xml"));
}

} // namespace
