// The layer's pure pieces: vertex layouts, CPU vertex blending and the combiner mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gfx/DeviceState.h"
#include "platform/gfx/GlCombiner.h"
#include "platform/gfx/Skinning.h"
#include "platform/gfx/VertexLayout.h"

namespace {

// Offsets and sizes are in bytes from the start of the vertex, and -1 marks a part the format does
// not have. When texCount is 0, tex0 is not compared, so its value in such a row is filler.
struct LayoutCase {
    const char* name;
    uint32_t fvf;
    uint32_t size;
    int32_t normal, diffuse, specular;
    uint32_t texCount;
    int32_t tex0;
    uint32_t betas;
};

class FvfLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FvfLayout, PartsLieWhereTheFormatSays) {
    const LayoutCase& c = GetParam();
    gfx::VertexLayout l;
    ASSERT_TRUE(gfx::DescribeFvf(c.fvf, &l));
    EXPECT_EQ(l.size, c.size);
    EXPECT_EQ(l.normal, c.normal);
    EXPECT_EQ(l.diffuse, c.diffuse);
    EXPECT_EQ(l.specular, c.specular);
    EXPECT_EQ(l.texCount, c.texCount);
    if (c.texCount > 0) {
        EXPECT_EQ(l.tex[0], c.tex0);
    }
    EXPECT_EQ(l.betas, c.betas);
}

// The offsets follow from adding up the parts in order. MeshNormalTex has 12 bytes of position, so
// the normal is at 12, the texture set at 24 and the end at 32. SkinnedFourIndexes puts four
// 4-byte betas after the position, which moves the normal to 28, the texture set to 40 and the end
// to 48; its betas count of 4 includes the one that holds the packed indexes.
INSTANTIATE_TEST_SUITE_P(
    Formats, FvfLayout,
    ::testing::Values(LayoutCase{"XyzColour", 0x42, 16, -1, 12, -1, 0, 0, 0},
                      LayoutCase{"XyzColourTex", 0x142, 24, -1, 12, -1, 1, 16, 0},
                      LayoutCase{"ScreenColourTex", 0x144, 28, -1, 16, -1, 1, 20, 0},
                      LayoutCase{"Particles", 0x1C2, 28, -1, 12, 16, 1, 20, 0},
                      LayoutCase{"GlowTwoSets", 0x244, 36, -1, 16, -1, 2, 20, 0},
                      LayoutCase{"MeshNormalTex", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, 12,
                                 -1, -1, 1, 24, 0},
                      LayoutCase{"SkinnedFourIndexes",
                                 D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL |
                                     D3DFVF_TEX1,
                                 48, 28, -1, -1, 1, 40, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FvfLayout, FormatsWithoutAPositionAreRefused) {
    gfx::VertexLayout l;
    EXPECT_FALSE(gfx::DescribeFvf(D3DFVF_DIFFUSE | D3DFVF_TEX1, &l));
}

// Strips and fans share vertices, so n triangles take n + 2 and n lines take n + 1. Lists share
// none and take 3n or 2n.
TEST(PrimitiveCounts, VerticesPerPrimitiveKind) {
    EXPECT_EQ(gfx::VerticesFor(D3DPT_TRIANGLESTRIP, 2), 4u);
    EXPECT_EQ(gfx::VerticesFor(D3DPT_TRIANGLEFAN, 2), 4u);
    EXPECT_EQ(gfx::VerticesFor(D3DPT_TRIANGLELIST, 2), 6u);
    EXPECT_EQ(gfx::VerticesFor(D3DPT_LINESTRIP, 3), 4u);
    EXPECT_EQ(gfx::VerticesFor(D3DPT_LINELIST, 1), 2u);
}

// One vertex: position, two betas (a weight and four indexes), normal.
struct SkinVertex {
    float x, y, z;
    // Just the first weight is stored. The second matrix gets what is left up to 1, so 0.25 here
    // means 0.75 there.
    float weight;
    // The four indexes fill the last beta as bytes. The struct must match the format without
    // padding: 12 + 4 + 4 + 12 = 32 bytes, which the skinning test asserts before it casts the
    // array.
    uint8_t indexes[4];
    float nx, ny, nz;
};

// The offset goes in the fourth row because vertices are row vectors multiplied from the left, as
// Direct3D does.
D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m = gfx::IdentityMatrix();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// Runs two vertices through SkinVertices: the first blends two translations, the second follows a
// single rotation. The expected numbers depend on the index bytes, the implied second weight and
// the row-vector order all being read correctly.
TEST(Skinning, IndexedWeightsBlendTheNamedMatrices) {
    const uint32_t fvf = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL;
    gfx::VertexLayout l;
    ASSERT_TRUE(gfx::DescribeFvf(fvf, &l));
    ASSERT_EQ(l.size, sizeof(SkinVertex));
    // Unused slots hold the identity, so a wrongly read index leaves the vertex in place and shows
    // up in the results.
    std::vector<D3DMATRIX> world(kWorldMatrixCount, gfx::IdentityMatrix());
    world[5] = Translation(10, 0, 0);
    world[7] = Translation(0, 20, 0);
    D3DMATRIX turn = gfx::IdentityMatrix(); // 90 degrees about z: x -> y
    turn.m[0][0] = 0;
    turn.m[0][1] = 1;
    turn.m[1][0] = -1;
    turn.m[1][1] = 0;
    world[9] = turn;
    // The first vertex gives 0.25 to matrix 5 and 0.75 to matrix 7. The second gives its full
    // weight to matrix 9, which leaves 0 for matrix 0.
    const SkinVertex v[2] = {{1, 1, 1, 0.25f, {5, 7, 0, 0}, 0, 0, 1},
                             {1, 0, 0, 1.0f, {9, 0, 0, 0}, 1, 0, 0}};
    gfx::SkinInput in;
    in.vertices = reinterpret_cast<const uint8_t*>(v);
    in.stride = sizeof(SkinVertex);
    in.count = 2;
    in.layout = &l;
    in.blend = D3DVBF_1WEIGHTS;
    in.indexed = true;
    in.world = world.data();
    std::vector<float> out;
    gfx::SkinVertices(in, &out);
    // Each vertex comes out as six floats, position then normal, so the second vertex starts at
    // out[6] and its normal at out[9].
    ASSERT_EQ(out.size(), 12u);
    // 0.25 of (11, 1, 1) and 0.75 of (1, 21, 1).
    EXPECT_FLOAT_EQ(out[0], 3.5f);
    // 0.25 * 1 + 0.75 * 21 = 16.
    EXPECT_FLOAT_EQ(out[1], 16.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    EXPECT_FLOAT_EQ(out[5], 1.0f) << "normals ignore translation";
    // The rotation turns position and normal alike.
    EXPECT_NEAR(out[6], 0.0f, 1e-6);
    // Position and normal both start as (1, 0, 0) and must end as (0, 1, 0); out[7] and out[10]
    // are their y values.
    EXPECT_FLOAT_EQ(out[7], 1.0f);
    EXPECT_FLOAT_EQ(out[10], 1.0f);
}

// A layout without betas is never skinned here, even with a blend state and indexing on. With
// betas, either a blend state or indexing is enough, and with both off the vertices are left
// alone.
TEST(Skinning, OnlyBlendingStatesWithBlendWeightsNeedIt) {
    gfx::VertexLayout plain;
    gfx::DescribeFvf(D3DFVF_XYZ | D3DFVF_NORMAL, &plain);
    gfx::VertexLayout skinned;
    gfx::DescribeFvf(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4, &skinned);
    EXPECT_FALSE(gfx::NeedsSkinning(plain, D3DVBF_2WEIGHTS, true));
    EXPECT_FALSE(gfx::NeedsSkinning(skinned, D3DVBF_DISABLE, false));
    EXPECT_TRUE(gfx::NeedsSkinning(skinned, D3DVBF_DISABLE, true)) << "one index per vertex";
    EXPECT_TRUE(gfx::NeedsSkinning(skinned, D3DVBF_1WEIGHTS, false));
}

// A source2 of 0 means the operation has no third input, and neither source2 nor operand2 is then
// compared.
struct CombineCase {
    const char* name;
    uint32_t op, arg1, arg2;
    bool alpha;
    GLenum mode;
    GLenum source0, source1, source2;
    GLenum operand2;
};

class Combiner : public ::testing::TestWithParam<CombineCase> {};

TEST_P(Combiner, StageOperationsBecomeCombiners) {
    const CombineCase& c = GetParam();
    const gfx::GlCombine g = gfx::CombineFor(c.op, c.arg1, c.arg2, c.alpha, true);
    EXPECT_EQ(g.mode, c.mode);
    EXPECT_EQ(g.source[0], c.source0);
    // GL_REPLACE reads one source, so whatever the mapping leaves in the second does not matter.
    if (c.mode != GL_REPLACE) {
        EXPECT_EQ(g.source[1], c.source1);
    }
    if (c.source2 != 0) {
        EXPECT_EQ(g.source[2], c.source2);
        EXPECT_EQ(g.operand[2], c.operand2);
    }
}

// The rows that use this mode rely on it computing source0 * source2 + source1, which is why the
// added term stands in the middle.
constexpr GLenum kModulateAdd = 0x8744;

// AddSmooth shows the reordering: the texture becomes source 0 and the factor fills both other
// places, once added as it is and once inverted as the multiplier. A disabled alpha stage ignores
// its arguments and hands on the previous stage's value.
INSTANTIATE_TEST_SUITE_P(
    Ops, Combiner,
    ::testing::Values(CombineCase{"Modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, false,
                                  GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR, 0, 0},
                      CombineCase{"SelectFactor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT,
                                  true, GL_REPLACE, GL_CONSTANT, 0, 0, 0},
                      // factor + texture - factor * texture = texture * (1 - factor) + factor
                      CombineCase{"AddSmooth", D3DTOP_ADDSMOOTH, D3DTA_TFACTOR, D3DTA_TEXTURE,
                                  false, kModulateAdd, GL_TEXTURE, GL_CONSTANT, GL_CONSTANT,
                                  GL_ONE_MINUS_SRC_COLOR},
                      // current + current.alpha * texture
                      CombineCase{"ModulateAlphaAddColour", D3DTOP_MODULATEALPHA_ADDCOLOR,
                                  D3DTA_CURRENT, D3DTA_TEXTURE, false, kModulateAdd, GL_PREVIOUS,
                                  GL_PREVIOUS, GL_TEXTURE, GL_SRC_COLOR},
                      CombineCase{"AlphaStageOff", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                  true, GL_REPLACE, GL_PREVIOUS, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The table compares no operand but the third. Here the previous colour is used twice, and just
// the operands tell the multiplied alpha from the added colour.
TEST(Combiner, ModulateAlphaAddColourReadsTheFirstArgumentsAlpha) {
    const gfx::GlCombine g =
        gfx::CombineFor(D3DTOP_MODULATEALPHA_ADDCOLOR, D3DTA_CURRENT, D3DTA_TEXTURE, false, true);
    EXPECT_EQ(g.operand[0], static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(g.operand[1], static_cast<GLenum>(GL_SRC_COLOR));
}

} // namespace
