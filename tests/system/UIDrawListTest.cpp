// The 2-D draw list on the recording null device: call order when drawing at once, the
// depth order of a flush, shapes, faded bands and small models in their viewports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "2DControl/UIDrawList.h"
#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/CameraMgr.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/HwBufferMgrD3D.h"
#include "system/RenderStateBatchMgrD3D.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "tests/support/TempDir.h"

namespace {

// Recorded draws carry these vertex format codes, and the tests use them to tell quads from
// shapes. Text shares the quad code and is recognised by its primitive count instead.
constexpr uint32_t kQuadFvf = 0x142;
constexpr uint32_t kShapeFvf = 0x42;

// Copied straight out of the recorded bytes, so the order and size of the fields must match the
// vertices the list writes: six 4-byte values, 24 bytes per corner.
struct QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Sees the viewport, the camera and the states it is drawn with.
class FakeModel : public IUIModel {
public:
    explicit FakeModel(int32_t kind) : m_kind(kind) {}
    int32_t GetCameraKind() const override { return m_kind; }
    // Takes its snapshot first and disturbs the states afterwards. The list changes the camera and
    // device just around this call, so the values can be seen only from in here.
    void Render() override {
        IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
        device->GetViewport(&viewport);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetLightEnable(0, &lightOn);
        device->GetLight(0, &light);
        device->GetRenderState(D3DRS_NORMALIZENORMALS, &normalize);
        fov = g_pCameraMgr->fieldOfView;
        aspect = g_pCameraMgr->aspect;
        viewportWidth = g_pCameraMgr->viewportWidth;
        viewportHeight = g_pCameraMgr->viewportHeight;
        ++renders;
        // A model leaves states of its own behind.
        g_pRenderSysD3D->SetLighting(true);
        g_pRenderSysD3D->SetDepthState(true, true);
        g_pRenderSysD3D->SetBlendFunc(BLEND_ONE, BLEND_ZERO);
    }

    int32_t m_kind;
    D3DVIEWPORT9 viewport;
    D3DMATRIX projection{};
    D3DMATRIX view{};
    D3DLIGHT9 light{};
    bool lightOn = false;
    uint32_t normalize = 0;
    float fov = 0, aspect = 0, viewportWidth = 0, viewportHeight = 0;
    int renders = 0;
};

// Builds the drawing stack on the recording device, without a window or real fonts. The list
// starts out batching; a test that wants immediate drawing calls SetProjection first. Draws
// accumulate in the device's current frame, so tests compare either from an empty frame or by
// difference.
class DrawList : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake fonts must be in place before the font manager is initialised and must outlive
        // it, as the installed pointer does not own them.
        fake = plat::font::MakeFakeFontSystem();
        plat::font::UseFontSystem(fake.get());
        render = std::make_unique<CRenderSysD3D>();
        render->Initialize();
        device = render->GetDevice();
        // The tests read the recorded frame through this record, so without it there is nothing to
        // check.
        ASSERT_NE(gfx::RecordOf(device), nullptr);
        ASSERT_TRUE(render->BeginScene());
        cameras = std::make_unique<CCameraMgr>();
        fonts = std::make_unique<CFontMgr>();
        fonts->SetFactory(new CFontD3DWinFactory);
        fonts->Init();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
        list = CUIDrawList::Instance();
        ASSERT_NE(list, nullptr);
    }
    // Takes the stack down from the top: UI, fonts and cameras before the device. The fake font
    // system is uninstalled last, and its object goes with the fixture after that.
    void TearDown() override {
        ui.reset();
        fonts.reset();
        cameras.reset();
        render->Shutdown();
        render.reset();
        plat::font::UseFontSystem(nullptr);
    }
    // Refers to the live frame, so a later call sees the draws added in between.
    const std::vector<gfx::RecordedDraw>& Draws() { return gfx::RecordOf(device)->frame.draws; }
    QuadVertex FirstVertex(const gfx::RecordedDraw& d) {
        QuadVertex v;
        std::memcpy(&v, d.vertices.data(), sizeof(v));
        return v;
    }
    // The left edge doubles as a label: tests tell which quad was drawn by reading x from its
    // first vertex.
    void Quad(float x, uint32_t depth) {
        list->AddQuad(UIRectF{x, 0, x + 10, 10}, depth, UIRectF{0, 0, 1, 1}, 0, 0xFFFFFFFF,
                      nullptr);
    }
    uint32_t State(D3DRENDERSTATETYPE state) {
        uint32_t value = 0;
        device->GetRenderState(state, &value);
        return value;
    }

    test::ScopedTempDir dir;
    std::unique_ptr<plat::font::IFontSystem> fake;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CZorUIMgr> ui;
    IDirect3DDevice9* device = nullptr;
    CUIDrawList* list = nullptr;
};

TEST_F(DrawList, TheUIManagerPublishesTheListAndAPassDrawsAtOnce) {
    EXPECT_TRUE(list->IsBatching());
    Quad(0, 0);
    // Starting a pass throws away what was queued before it, as well as ending batching.
    ui->SetProjection(0);
    EXPECT_FALSE(list->IsBatching());
    list->Flush(); // the queue was discarded
    EXPECT_TRUE(Draws().empty());
    ui->Shutdown();
    EXPECT_EQ(CUIDrawList::Instance(), nullptr);
}

// The depths are 9, 0, 5 and 1 in call order, so any sorting would show up as a different
// sequence.
TEST_F(DrawList, ImmediateDrawingKeepsCallOrderWhateverTheDepths) {
    ui->SetProjection(0);
    Quad(100, 9);
    const float line[6] = {0, 0, 5, 5, 0, 0};
    list->AddShape(line, 0, 0xFF00FF00, nullptr, UISHAPE_LINE);
    list->AddText(RECT{0, 0, 100, 20}, 5, 0, "ab", -1, 0, 0xFFFFFFFF, 0, 0, nullptr);
    Quad(200, 1);
    ASSERT_EQ(Draws().size(), 4u);
    EXPECT_EQ(Draws()[0].fvf, kQuadFvf);
    EXPECT_EQ(FirstVertex(Draws()[0]).x, 100.0f);
    EXPECT_EQ(Draws()[1].fvf, kShapeFvf);
    EXPECT_EQ(Draws()[1].type, D3DPT_LINELIST);
    EXPECT_EQ(Draws()[2].fvf, 0x142u); // text in flat space: the same vertex layout
    // Two letters at two triangles each.
    EXPECT_EQ(Draws()[2].primitives, 4u);
    EXPECT_EQ(FirstVertex(Draws()[3]).x, 200.0f);
}

TEST_F(DrawList, AFlushDrawsByDepthStablyWithQuadsBeforeTextAtEqualDepth) {
    // Text is queued first on purpose: at equal depth it must still come after both quads. The
    // expected order is the shape at 0, quad 10 at depth 1, quads 30 and 20 at depth 2, then the
    // text.
    list->AddText(RECT{0, 0, 100, 20}, 2, 0, "ab", -1, 0, 0xFFFFFFFF, 0, 0, nullptr);
    Quad(30, 2);
    Quad(10, 1);
    Quad(20, 2);
    const float rect[6] = {0, 0, 4, 4, 0, 0};
    list->AddShape(rect, 0, 0xFF00FF00, nullptr, UISHAPE_RECT);
    list->Flush();
    ASSERT_EQ(Draws().size(), 5u);
    EXPECT_EQ(Draws()[0].fvf, kShapeFvf);
    EXPECT_EQ(FirstVertex(Draws()[1]).x, 10.0f);
    EXPECT_EQ(FirstVertex(Draws()[2]).x, 30.0f); // added before the other quad of depth 2
    EXPECT_EQ(FirstVertex(Draws()[3]).x, 20.0f);
    EXPECT_EQ(Draws()[4].primitives, 4u); // the text last
    // The queues stay until Clear.
    list->Flush();
    // The second flush repeats the same five draws, which makes ten; after Clear a flush adds
    // nothing.
    EXPECT_EQ(Draws().size(), 10u);
    list->Clear();
    list->Flush();
    EXPECT_EQ(Draws().size(), 10u);
}

TEST_F(DrawList, ManyQueuedQuadsGrowTheBatchBuffer) {
    for (int i = 0; i < 100; ++i) {
        // Depth falls as i rises, so the quad queued last, x = 99 at depth 1, has to be drawn
        // first.
        Quad(static_cast<float>(i), static_cast<uint32_t>(100 - i));
    }
    list->Flush();
    // One hundred quads at four corners need 400 vertices, and 512 is the next power of two.
    EXPECT_EQ(list->QuadBuffer()->GetCount(), 512u);
    ASSERT_EQ(Draws().size(), 100u);
    EXPECT_EQ(FirstVertex(Draws()[0]).x, 99.0f);
}

TEST_F(DrawList, ShapesDrawTheirPrimitivesAndAMirroredRectangleStillDraws) {
    ui->SetProjection(0);
    // Left and top are 10, right and bottom are 2, so the rectangle is turned over in both
    // directions. The last pair is a third point for the triangles.
    const float points[6] = {10, 10, 2, 2, 6, 0}; // left beyond right
    const struct {
        int32_t type;
        D3DPRIMITIVETYPE primitive;
        uint32_t primitives;
    } cases[] = {{UISHAPE_LINE, D3DPT_LINELIST, 1},
                 {UISHAPE_TRIANGLE, D3DPT_TRIANGLELIST, 1},
                 {UISHAPE_TRIANGLE_EDGE, D3DPT_LINESTRIP, 3},
                 {UISHAPE_RECT, D3DPT_TRIANGLESTRIP, 2}};
    for (const auto& c : cases) {
        list->AddShape(points, 0, 0xFF00FF00, nullptr, c.type);
        ASSERT_FALSE(Draws().empty());
        EXPECT_EQ(Draws().back().type, c.primitive);
        EXPECT_EQ(Draws().back().primitives, c.primitives);
    }
    const size_t drawn = Draws().size();
    // A type outside the known ones must add no draw at all.
    list->AddShape(points, 0, 0xFF00FF00, nullptr, 7);
    EXPECT_EQ(Draws().size(), drawn);
}

TEST_F(DrawList, FadedBandsSplitTheSourceAndFadeBetweenTheLimits) {
    // A count of 0 lets the function choose: 25 source rows become three bands of 8, 8 and 9, the
    // last taking the remainder. They start at 100, 108 and 116.
    const auto bands = CUIDrawList::FadedBands(0, 100, 0, 25, 0x80FFFFFF, 200, 100);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].srcBottom - bands[0].srcTop, 8);
    EXPECT_EQ(bands[1].srcBottom - bands[1].srcTop, 8);
    EXPECT_EQ(bands[2].srcBottom - bands[2].srcTop, 9);
    EXPECT_EQ(bands[2].y, 116);
    // The first top edge lies on limit B: the given colour; then (edge - B) x 255 / (A - B)
    // AND-ed into the colour's alpha.
    EXPECT_EQ(bands[0].topColour, 0x80FFFFFFu);
    // The lower edge is at 108, so the fade is 8 x 255 / 100 = 20, or 0x14. AND-ed with the given
    // alpha 0x80 this leaves 0, since the two share no bit; the alpha is masked and not scaled.
    EXPECT_EQ(bands[0].bottomColour, 0x00FFFFFFu | ((8u * 255 / 100) << 24 & 0x80000000u));
    // Here limit A lies before B, and the five bands have their edges at 0, 10, 20, 30, 40 and 50.
    const auto mirrored = CUIDrawList::FadedBands(5, 0, 0, 50, 0xFF102030, 10, 40);
    ASSERT_EQ(mirrored.size(), 5u);
    EXPECT_EQ(mirrored[0].topColour, 0xFF102030u);    // before A
    EXPECT_EQ(mirrored[0].bottomColour, 0xFF102030u); // on A: the band before's (given)
    EXPECT_EQ(mirrored[1].bottomColour, 0xAA102030u); // (40 - 20) x 255 / 30 = 170
    EXPECT_EQ(mirrored[4].bottomColour, 0x00102030u); // beyond B
    // A source without rows gives no bands.
    EXPECT_TRUE(CUIDrawList::FadedBands(0, 0, 10, 10, 0xFFFFFFFF, 0, 1).empty());
}

TEST_F(DrawList, ModelsSplitTheDepthRangeAndSwitchTheCameraToTheirViewport) {
    ui->SetProjection(0);
    // A value other than the default, so that both the switch during the draw and the return
    // afterwards can be seen.
    cameras->fieldOfView = 1.186824f;
    FakeModel far(0), near(1), wide(2);
    // 3999 and 4000 sit on either side of the split: lower depths get the far half of the depth
    // range, and 4000 gets the near half.
    list->AddModel(RECT{100, 50, 300, 150}, 3999, &far);
    list->AddModel(RECT{100, 50, 300, 150}, 4000, &near);
    list->AddModel(RECT{0, 0, 64, 128}, 0, &wide);
    ASSERT_EQ(far.renders, 1);
    EXPECT_EQ(far.viewport.X, 100u);
    EXPECT_EQ(far.viewport.Y, 50u);
    EXPECT_EQ(far.viewport.Width, 200u);
    EXPECT_EQ(far.viewport.Height, 100u);
    EXPECT_EQ(far.viewport.MinZ, 0.5f);
    EXPECT_EQ(far.viewport.MaxZ, 1.0f);
    EXPECT_EQ(near.viewport.MinZ, 0.0f);
    EXPECT_EQ(near.viewport.MaxZ, 0.5f);
    EXPECT_FLOAT_EQ(far.fov, CCameraMgr::kDefaultFov);
    EXPECT_FLOAT_EQ(far.aspect, 2.0f);
    // The camera width is 128 for each model and the height follows from the aspect: 200 x 100
    // gives 128 / 2 = 64, and 64 x 128 gives 128 / 0.5 = 256.
    EXPECT_EQ(far.viewportWidth, 128.0f);
    EXPECT_EQ(far.viewportHeight, 64.0f);
    EXPECT_EQ(wide.viewportHeight, 256.0f);
    EXPECT_TRUE(far.lightOn);
    EXPECT_EQ(far.light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(far.light.Diffuse.g, 0.38f);
    EXPECT_EQ(far.normalize, 1u);

    // The camera is back as it was.
    EXPECT_FLOAT_EQ(cameras->fieldOfView, 1.186824f);
    EXPECT_EQ(cameras->viewportWidth, 800.0f);
    EXPECT_FLOAT_EQ(cameras->aspect, 800.0f / 600.0f);

    // Each kind has its camera and projection.
    cameras->viewportWidth = 128;
    cameras->viewportHeight = 64;
    cameras->altProjectionDirty = 1;
    EXPECT_EQ(std::memcmp(&far.projection, &cameras->GetOrthoMatrix(), sizeof(D3DMATRIX)), 0);
    EXPECT_EQ(std::memcmp(&far.view, &CCameraMgr::GetPresetCamera1(), sizeof(D3DMATRIX)), 0);
    EXPECT_EQ(std::memcmp(&near.projection, &cameras->GetNarrowPerspective(), sizeof(D3DMATRIX)),
              0);
    EXPECT_EQ(std::memcmp(&wide.view, &CCameraMgr::GetPresetCamera3(), sizeof(D3DMATRIX)), 0);

    // Everything is back: the whole screen, the camera, the 2-D states and projection.
    D3DVIEWPORT9 viewport;
    device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 800u);
    EXPECT_EQ(viewport.Height, 600u);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);
    EXPECT_EQ(State(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(State(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), 1u);
    bool lightOn = true;
    device->GetLightEnable(0, &lightOn);
    EXPECT_FALSE(lightOn);
    D3DMATRIX projection;
    device->GetTransform(D3DTS_PROJECTION, &projection);
    EXPECT_EQ(std::memcmp(&projection, ui->GetProjection(), sizeof(D3DMATRIX)), 0);
    // The engine's default states are untouched by the capture.
    g_pRenderStateBatchMgr->GetDefaultBlock()->Apply();
    EXPECT_EQ(State(D3DRS_LIGHTING), 1u);
    EXPECT_EQ(State(D3DRS_ZENABLE), 1u);
}

TEST_F(DrawList, AnEmptyViewportDrawsNoModel) {
    FakeModel model(0);
    ui->SetProjection(0);
    // The first rectangle has no width, and the second ends above its top; neither may reach the
    // model.
    list->AddModel(RECT{10, 10, 10, 50}, 0, &model);
    list->AddModel(RECT{10, 10, 50, 5}, 0, &model);
    EXPECT_EQ(model.renders, 0);
}

TEST_F(DrawList, BatchedModelsDrawAtTheirDepth) {
    FakeModel model(0);
    Quad(0, 4000);
    list->AddModel(RECT{0, 0, 10, 10}, 3999, &model);
    list->Flush();
    ASSERT_EQ(model.renders, 1);
    EXPECT_EQ(model.viewport.MinZ, 0.5f);
    // The fake model issues no draw of its own, so the one recorded draw is the quad.
    ASSERT_EQ(Draws().size(), 1u);
}

// Band drawing on a 32 x 32 picture; each band is one immediate quad.
class Bands : public DrawList {
protected:
    void SetUp() override {
        DrawList::SetUp();
        // Needs the device that the base SetUp makes, and for the same reason goes first in
        // TearDown.
        textures = std::make_unique<CTextureMgr>(device);
        picture = textures->CreateTexture(nullptr, "bands", 32, 32, TEXKIND_PLAIN, D3DFMT_A8R8G8B8);
        ASSERT_NE(picture, 0u);
        ui->SetProjection(0);
    }
    void TearDown() override {
        textures.reset();
        DrawList::TearDown();
    }
    // The corners come in strip order: top left, top right, bottom left, bottom right.
    std::vector<QuadVertex> Corners(size_t draw) {
        std::vector<QuadVertex> v(4);
        EXPECT_GE(Draws()[draw].vertices.size(), sizeof(QuadVertex) * 4);
        std::memcpy(v.data(), Draws()[draw].vertices.data(), sizeof(QuadVertex) * 4);
        return v;
    }

    std::unique_ptr<CTextureMgr> textures;
    uint32_t picture = 0;
};

TEST_F(Bands, FadedPiecesDrawEachBandWithItsEdgeColours) {
    const RECT src{0, 0, 32, 25};
    list->DrawFadedPieces(0, 10, 100, picture, src, 0x80FFFFFF, 200, 100);
    const auto bands = CUIDrawList::FadedBands(0, 100, 0, 25, 0x80FFFFFF, 200, 100);
    ASSERT_EQ(Draws().size(), 3u);
    const float rows[] = {8, 8, 9};
    for (size_t i = 0; i < 3; ++i) {
        const auto v = Corners(i);
        EXPECT_EQ(Draws()[i].type, D3DPT_TRIANGLESTRIP);
        // Edges are moved back by half a pixel so that texels fall on pixel centres under Direct3D
        // 9 rules: 10 becomes 9.5.
        EXPECT_FLOAT_EQ(v[0].x, 9.5f);
        EXPECT_FLOAT_EQ(v[0].y, static_cast<float>(bands[i].y) - 0.5f);
        EXPECT_FLOAT_EQ(v[2].y - v[0].y, rows[i]) << "band " << i;
        // Texture rows are divided by the picture's height of 32, not by the 25 rows being drawn.
        EXPECT_FLOAT_EQ(v[0].v, static_cast<float>(bands[i].srcTop) / 32);
        EXPECT_FLOAT_EQ(v[2].v, static_cast<float>(bands[i].srcBottom) / 32);
        EXPECT_EQ(v[0].colour, bands[i].topColour);
        EXPECT_EQ(v[1].colour, bands[i].topColour);
        EXPECT_EQ(v[2].colour, bands[i].bottomColour);
        EXPECT_EQ(v[3].colour, bands[i].bottomColour);
    }
    // Guards the loop above: with equal colours, swapped edges would go unnoticed.
    EXPECT_NE(bands[0].topColour, bands[0].bottomColour);
}

TEST_F(Bands, StretchedAndWavedPiecesCutTheSourceIntoBands) {
    const struct {
        int32_t count;
        int32_t height;
        size_t bands;
    } cases[] = {{0, 25, 13}, {0, 1, 1}, {4, 25, 4}, {1000000, 25, 25}, {0, 0, 0}};
    for (const auto& c : cases) {
        const RECT src{0, 0, 32, c.height};
        size_t before = Draws().size();
        list->DrawStretchedPieces(c.count, 0, 0, picture, src, ~0u, ~0u, ~0u, ~0u, nullptr);
        EXPECT_EQ(Draws().size() - before, c.bands) << c.count << " over " << c.height;
        before = Draws().size();
        list->DrawTransformedPieces(c.count, 0, 0, picture, src, ~0u, 0, 0, 1);
        EXPECT_EQ(Draws().size() - before, c.bands) << c.count << " over " << c.height;
    }
    const size_t before = Draws().size();
    list->DrawFadedPieces(0, 0, 0, 0, RECT{0, 0, 32, 25}, ~0u, 0, 1);
    EXPECT_EQ(Draws().size(), before) << "picture 0 draws nothing";
}

TEST_F(Bands, StretchedPiecesMoveTheirCornersByTheMatrix) {
    D3DXMATRIX shift;
    D3DXMatrixTranslation(&shift, 7, 3, 0);
    list->DrawStretchedPieces(2, 0, 10, picture, RECT{0, 0, 32, 4}, 1, 2, 3, 4, &shift);
    ASSERT_EQ(Draws().size(), 2u);
    // Looks at the second band, because it must carry both its own offset and the matrix. Its
    // colours are again 1 to 4, so the corner colours repeat for each band and are not spread over
    // the whole picture.
    const auto v = Corners(1);
    EXPECT_FLOAT_EQ(v[0].x, 6.5f);
    EXPECT_FLOAT_EQ(v[0].y, 14.5f); // second band at 10 + 2, moved by 3
    EXPECT_FLOAT_EQ(v[3].x, 38.5f);
    EXPECT_EQ(v[0].colour, 1u);
    EXPECT_EQ(v[1].colour, 2u);
    EXPECT_EQ(v[2].colour, 3u);
    EXPECT_EQ(v[3].colour, 4u);
}

TEST_F(Bands, WavedPiecesShiftEachCornerByTheSineOfItsRow) {
    // Corner rows -0.5, 1.5 (band 0) and 1.5, 3.5 (band 1); phase 10.5 over a period of 20
    // puts row -0.5 on the crest.
    list->DrawTransformedPieces(2, 0, 0, picture, RECT{0, 0, 32, 4}, 0xFF00FF00, 4, 10.5f, 20);
    ASSERT_EQ(Draws().size(), 2u);
    const auto top = Corners(0);
    const auto next = Corners(1);
    // On the crest the sine is that of 3.14159265 x (10.5 - 0.5) / 20, a quarter turn, so the
    // shift is the full 4 pixels.
    const auto shift = [](float row) { return 4 * std::sin(3.14159265f * (10.5f + row) / 20); };
    EXPECT_NEAR(top[0].x, -0.5f + 4, 1e-4);
    EXPECT_NEAR(top[1].x, 31.5f + 4, 1e-4);
    EXPECT_NEAR(top[2].x, -0.5f + shift(1.5f), 1e-4);
    // The lower edge of one band and the upper edge of the next use the same row and so the same
    // shift, which keeps the picture joined.
    EXPECT_NEAR(next[0].x, -0.5f + shift(1.5f), 1e-4);
    EXPECT_NEAR(next[3].x, 31.5f + shift(3.5f), 1e-4);
    EXPECT_EQ(next[3].colour, 0xFF00FF00u);
}

// A render item that notes the camera kind it was drawn with.
class FakeItem : public CUIRenderItem {
public:
    void Render() override {
        g_pRenderSysD3D->GetDevice()->GetViewport(&viewport);
        kinds.push_back(GetCameraKind());
    }
    D3DVIEWPORT9 viewport;
    std::vector<int32_t> kinds;
};

TEST_F(DrawList, RenderItemsDrawInsideTheScreenOrWhenForced) {
    ui->SetProjection(0);
    // The screen is 800 x 600. A rectangle that ends exactly on its edge counts as inside; one
    // that crosses the right or left edge is skipped unless forced.
    const struct {
        RECT rect;
        int32_t force;
        bool drawn;
    } cases[] = {{{100, 50, 800, 600}, 0, true},
                 {{700, 50, 900, 150}, 0, false},
                 {{-10, 50, 90, 150}, 0, false},
                 {{700, 50, 900, 150}, 1, true}};
    for (const auto& c : cases) {
        Ctl2D::CUIPiece node;
        node.m_depth = 4000;
        FakeItem first, second;
        // Both start at 2, a value no case uses as its force, so an overwritten kind can be told
        // from an untouched one.
        first.m_cameraKind = 2;
        second.m_cameraKind = 2;
        CUIRenderItem* items[] = {&first, &second};
        node.DrawRenderItems(c.rect, items, 2, c.force);
        EXPECT_EQ(first.GetCameraKind(), c.force) << "the force is stored even when not drawn";
        if (!c.drawn) {
            EXPECT_TRUE(first.kinds.empty());
            EXPECT_TRUE(second.kinds.empty());
            continue;
        }
        ASSERT_EQ(first.kinds.size(), 1u);
        EXPECT_EQ(first.kinds[0], c.force);
        if (c.force == 0) { // a viewport off the target is refused by the device
            EXPECT_EQ(first.viewport.X, static_cast<uint32_t>(c.rect.left));
            EXPECT_EQ(first.viewport.MaxZ, 0.5f) << "at the node's depth";
        }
        ASSERT_EQ(second.kinds.size(), 1u);
        EXPECT_EQ(second.kinds[0], 2) << "only the first item takes the force";
    }
}

TEST(UIManager, TheCurrentFolderIsTheFolderPartOfTheLastLayout) {
    // The folder keeps its closing backslash, so a file name can be appended directly. A null path
    // leaves the last folder standing, whereas a name without a folder clears it.
    SetCurrentUIFolderFromPath("Login\\ZorLogin.xml");
    EXPECT_EQ(GetCurrentUIFolder(), "Login\\");
    SetCurrentUIFolderFromPath("a\\b\\c.xml");
    EXPECT_EQ(GetCurrentUIFolder(), "a\\b\\");
    SetCurrentUIFolderFromPath(nullptr);
    EXPECT_EQ(GetCurrentUIFolder(), "a\\b\\");
    SetCurrentUIFolderFromPath("plain.xml");
    EXPECT_EQ(GetCurrentUIFolder(), "");
}

TEST(UIManager, TooltipsAreShownOnScreen7AndOnlyDetached) {
    CZorUIMgr ui;
    ui.Initialize();
    auto* owner = new CCtlStatic;
    auto* tip = new CCtlStatic;
    owner->SetTip(tip);
    ui.ShowTip(5, 6, nullptr);
    EXPECT_EQ(ui.GetShownTip(), nullptr);
    // The second round uses the same tip again, which works only if hiding detaches it without
    // deleting it.
    for (int round = 0; round < 2; ++round) {
        ui.ShowTip(5, 6, tip);
        EXPECT_EQ(ui.GetShownTip(), tip);
        EXPECT_EQ(tip->m_x, 5);
        EXPECT_EQ(tip->m_y, 6);
        EXPECT_EQ(ui.GetScreen(CZorUIMgr::SCREEN_TIP)->m_depth, 7000);
        ui.HideTip();
        EXPECT_EQ(ui.GetShownTip(), nullptr);
    }
    // Its control goes while it is shown: the screen must not keep it.
    ui.ShowTip(1, 1, tip);
    // The owner takes its tip along, so a screen that kept the pointer would be left with a dead
    // one.
    delete owner;
    EXPECT_EQ(ui.GetShownTip(), nullptr);
}

TEST_F(DrawList, SetProjectionSetsTheTwoDimensionalStateOfAPass) {
    ui->SetProjection(1.0f);
    D3DMATRIX projection;
    device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMATRIX expected;
    // The bounds run from 0 to 800 across and from 600 at the bottom to 0 at the top, so y grows
    // downwards as on the screen. The comparison is by bytes, so the matrix must match to the last
    // bit.
    D3DXMatrixOrthoOffCenterLH(&expected, 0, 800, 600, 0, -1024, 0);
    EXPECT_EQ(std::memcmp(&projection, &expected, sizeof(D3DMATRIX)), 0);
    EXPECT_EQ(State(D3DRS_LIGHTING), 0u);
    EXPECT_EQ(State(D3DRS_ZENABLE), 0u);
    EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 0u);
    EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), 0u);
    EXPECT_EQ(State(D3DRS_SRCBLEND), uint32_t{D3DBLEND_SRCALPHA});
    EXPECT_EQ(State(D3DRS_DESTBLEND), uint32_t{D3DBLEND_INVSRCALPHA});
    uint32_t address = 0;
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, uint32_t{D3DTADDRESS_CLAMP});
}

} // namespace
