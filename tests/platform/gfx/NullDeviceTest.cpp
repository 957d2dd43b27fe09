// The device's own rules, on the recording null device: state blocks, the reset protocol,
// checked draws, targets and clears, event queries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/platform/gfx/DeviceFixture.h"

namespace {

using gfxtest::DeviceTest;
using gfxtest::ScreenVertex;

class NullDevice : public DeviceTest {
protected:
    void SetUp() override { MakeNull(); }

    // The result code is ignored, so a state that could not be read shows up as 0.
    uint32_t RenderState(D3DRENDERSTATETYPE state) {
        uint32_t value = 0;
        device->GetRenderState(state, &value);
        return value;
    }
};

// From BeginStateBlock to EndStateBlock the setters only fill the block. The test mixes render,
// texture stage and sampler states, because Apply has to bring back all three kinds.
TEST_F(NullDevice, RecordingAStateBlockDoesNotApplyItAndApplyDoes) {
    ASSERT_EQ(device->BeginStateBlock(), D3D_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADDSMOOTH);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->EndStateBlock(&block), D3D_OK);

    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 0u) << "recorded, not applied";
    // ONE is the default source blend, so the recorded SRCALPHA has not leaked into the device.
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), uint32_t{D3DBLEND_ONE});

    ASSERT_EQ(block->Apply(), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), uint32_t{D3DBLEND_SRCALPHA});
    uint32_t op = 0;
    device->GetTextureStageState(1, D3DTSS_COLOROP, &op);
    EXPECT_EQ(op, uint32_t{D3DTOP_ADDSMOOTH});
    uint32_t address = 0;
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    EXPECT_EQ(address, uint32_t{D3DTADDRESS_CLAMP});
    block->Release();
}

// Recording fixes which states the block holds, and Capture replaces their values. Cull mode goes
// NONE when recorded, CW when captured and CCW afterwards, so Apply must return CW, neither the
// recorded value nor the latest.
TEST_F(NullDevice, CaptureTakesTheCurrentValuesOfTheBlocksStatesOnly) {
    device->BeginStateBlock();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    IDirect3DStateBlock9* block = nullptr;
    device->EndStateBlock(&block);

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Lighting is changed around the capture too, but was never recorded. Had Capture taken it,
    // Apply would bring back 0 in place of the later 1.
    device->SetRenderState(D3DRS_LIGHTING, 0);
    block->Capture();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_LIGHTING, 1);
    block->Apply();
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), uint32_t{D3DCULL_CW}) << "captured value";
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 1u) << "not part of the block";
    block->Release();
}

TEST_F(NullDevice, ResetNeedsEveryDefaultPoolObjectGoneAndRestoresDefaults) {
    IDirect3DVertexBuffer9* dynamic = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &dynamic),
              D3D_OK);
    IDirect3DVertexBuffer9* managed = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &managed), D3D_OK);
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &target),
              D3D_OK);
    device->SetTexture(0, target); // a binding alone does not keep it
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // The dynamic buffer and the render target count; the managed buffer does not, and it stays
    // alive across the successful Reset below.
    EXPECT_EQ(gfx::LiveDefaultPoolResources(device), 2u);

    D3DPRESENT_PARAMETERS p = gfxtest::Params();
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    // The texture is still bound to stage 0 when its last outside reference goes. Reset must
    // succeed all the same and leave the stage empty.
    dynamic->Release();
    target->Release();
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), 1u);
    IDirect3DTexture9* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    managed->Release();
}

// Each script list is used up one answer per call. TestCooperativeLevel gives its single
// DEVICELOST and then DEVICENOTRESET; Reset gives its two failures and then succeeds.
TEST_F(NullDevice, ALostDeviceAnswersFromItsScriptUntilAResetSucceeds) {
    gfx::LossScript script;
    script.cooperativeLevel = {D3DERR_DEVICELOST};
    script.reset = {D3DERR_DEVICELOST, D3DERR_DRIVERINTERNALERROR};
    gfx::LoseDevice(device, script);

    EXPECT_EQ(device->Present(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS p = gfxtest::Params();
    EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&p), D3DERR_DRIVERINTERNALERROR);
    // Failed resets leave the device lost; only the one that returns D3D_OK ends the loss.
    EXPECT_TRUE(gfx::IsDeviceLost(device));
    EXPECT_EQ(device->Reset(&p), D3D_OK);
    EXPECT_FALSE(gfx::IsDeviceLost(device));
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(), D3D_OK);
}

// Draws that would read past their memory fail instead.
struct BadDraw {
    const char* name;
    // First vertex for a plain draw, first index for an indexed one.
    uint32_t start;
    uint32_t primitives;
    // Written to the last of the six indexes. The value 2 is the valid one, used where the fault
    // lies elsewhere.
    uint32_t indexValue;
    bool indexed;
};

class NullDeviceDraws : public NullDevice, public ::testing::WithParamInterface<BadDraw> {};

// Four vertices and six indexes are bound, enough for two triangles either way, so each case goes
// wrong only through its own parameters.
TEST_P(NullDeviceDraws, OutOfRangeDrawsFail) {
    const BadDraw& c = GetParam();
    IDirect3DVertexBuffer9* vb = nullptr;
    device->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, 0, D3DPOOL_MANAGED, &vb);
    IDirect3DIndexBuffer9* ib = nullptr;
    device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    uint16_t* indexes = nullptr;
    ib->Lock(0, 0, reinterpret_cast<void**>(&indexes), 0);
    const uint16_t ok[6] = {0, 1, 2, 1, 3, 2};
    std::memcpy(indexes, ok, sizeof(ok));
    indexes[5] = static_cast<uint16_t>(c.indexValue);
    ib->Unlock();
    device->SetFVF(gfxtest::kScreenFvf);
    device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    device->SetIndices(ib);
    device->BeginScene();
    const HRESULT hr =
        c.indexed ? device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, c.start, c.primitives)
                  : device->DrawPrimitive(D3DPT_TRIANGLESTRIP, c.start, c.primitives);
    device->EndScene();
    EXPECT_EQ(hr, D3DERR_INVALIDCALL);
    // A refused draw must leave no trace in the record either.
    EXPECT_TRUE(gfx::RecordOf(device)->frame.draws.empty());
    // Unbound before the release, so the device is not left pointing at buffers the test has given
    // up.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

INSTANTIATE_TEST_SUITE_P(Draws, NullDeviceDraws,
                         ::testing::Values(BadDraw{"StripPastTheEnd", 1, 2, 2, false},
                                           BadDraw{"TooManyPrimitives", 0, 3, 2, false},
                                           BadDraw{"IndexPastTheVertices", 0, 2, 4, true},
                                           BadDraw{"IndexesPastTheBuffer", 3, 2, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NullDevice, DrawingFromMemoryRecordsTheVerticesAndUnbindsTheStream) {
    IDirect3DVertexBuffer9* vb = nullptr;
    device->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, 0, D3DPOOL_MANAGED, &vb);
    // Bound only so that the drawing from memory has something to unbind.
    device->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    device->BeginScene();
    Quad(10, 20, 30, 40, 0xFF00FF00u);
    device->EndScene();
    const gfx::DeviceRecord* record = gfx::RecordOf(device);
    ASSERT_EQ(record->frame.draws.size(), 1u);
    const gfx::RecordedDraw& d = record->frame.draws[0];
    EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
    ASSERT_EQ(d.vertices.size(), 4 * sizeof(ScreenVertex));
    ScreenVertex last;
    // The record keeps the vertices as raw bytes, so the fourth is found by byte offset and copied
    // out. It is the corner at (30, 40).
    std::memcpy(&last, d.vertices.data() + 3 * sizeof(ScreenVertex), sizeof(last));
    EXPECT_EQ(last.x, 30.0f);
    EXPECT_EQ(last.y, 40.0f);
    EXPECT_EQ(last.colour, 0xFF00FF00u);
    // The buffer was unbound: a draw from the stream now fails.
    device->BeginScene();
    // Two strip triangles need four vertices, exactly what vb holds, so this draw would be in
    // range if the stream were still bound.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    device->EndScene();
    vb->Release();
}

TEST_F(NullDevice, SettingATargetResetsTheViewportAndClearsStayInsideIt) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &texture),
              D3D_OK);
    // A viewport unlike the target's full size, so that the reset done by SetRenderTarget can be
    // seen.
    D3DVIEWPORT9 small;
    small.X = 10;
    small.Y = 10;
    small.Width = 20;
    small.Height = 20;
    ASSERT_EQ(device->SetViewport(&small), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    texture->GetSurfaceLevel(0, &level);
    ASSERT_EQ(device->SetRenderTarget(0, level), D3D_OK);
    D3DVIEWPORT9 v;
    device->GetViewport(&v);
    EXPECT_EQ(v.X, 0u);
    EXPECT_EQ(v.Width, 64u);
    EXPECT_EQ(v.Height, 32u);

    // With the viewport at full size this fills the whole target blue, the background against
    // which the smaller red clear is judged.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    // Covers x 8 to 23 and y 4 to 11. Of the samples below, (10, 6) is inside, (30, 6) is past the
    // right edge and (10, 20) is under the bottom one.
    small.X = 8;
    small.Y = 4;
    small.Width = 16;
    small.Height = 8;
    device->SetViewport(&small);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    uint32_t width = 0;
    // Pixels come back row by row, so (x, y) is at y * width + x.
    const auto pixels = ReadTarget(&width);
    EXPECT_TRUE(gfxtest::Near(pixels[6 * width + 10], 0xFFFF0000u)) << "inside the viewport";
    EXPECT_TRUE(gfxtest::Near(pixels[6 * width + 30], 0xFF0000FFu)) << "right of it";
    EXPECT_TRUE(gfxtest::Near(pixels[20 * width + 10], 0xFF0000FFu)) << "below it";
    level->Release();
    texture->Release();
}

TEST_F(NullDevice, RenderTargetsCannotBeLockedAndOtherLevelsHalve) {
    IDirect3DTexture9* target = nullptr;
    device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                          &target);
    IDirect3DTexture9* chain = nullptr;
    // A level count of 0 asks for the full chain down to 1x1.
    device->CreateTexture(16, 4, 0, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &chain);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetLevelCount(), 5u); // 16x4, 8x2, 4x1, 2x1, 1x1
    D3DSURFACE_DESC desc;
    // Each side halves on its own and stops at 1: at level 3 the width is 16 / 8 = 2, while the
    // height of 4 has already reached 1.
    chain->GetLevelDesc(3, &desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(chain->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Sixteen texels of two bytes each.
    EXPECT_EQ(locked.Pitch, 32);
    EXPECT_EQ(chain->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL) << "locked twice";
    // Unlocked first, so that the next failure comes from the rectangle, 17 wide on a level of 16,
    // and not from a lock still held.
    chain->UnlockRect(0);
    const D3DRECT outside{0, 0, 17, 4};
    EXPECT_EQ(chain->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    target->Release();
    chain->Release();
}

TEST_F(NullDevice, DrawsOutsideAScenePresentsInsideOneAndStrayEndsFail) {
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->Present(), D3DERR_INVALIDCALL);
    // The refused second BeginScene and the refused Present leave the scene open, so one EndScene
    // closes it.
    device->EndScene();
    device->SetFVF(gfxtest::kScreenFvf);
    // Three vertices are enough for one triangle and the FVF is set, which leaves the missing
    // scene as the reason for the failure.
    const ScreenVertex q[3] = {};
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, q, sizeof(ScreenVertex)),
              D3DERR_INVALIDCALL);
}

TEST_F(NullDevice, AnEventIsDoneOnceTheDrawingIssuedBeforeItIs) {
    IDirect3DQuery9* query = nullptr;
    // With no place to store a query, the call creates nothing and only reports whether the type
    // is supported.
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, nullptr), D3D_OK) << "asking whether";
    EXPECT_EQ(device->CreateQuery(static_cast<D3DQUERYTYPE>(9), &query), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &query), D3D_OK);
    EXPECT_EQ(query->GetType(), D3DQUERYTYPE_EVENT);
    EXPECT_EQ(query->Issue(0), D3DERR_INVALIDCALL) << "an event only ends";
    // A reference into the live record, so the checks below see waits added later without fetching
    // it again.
    const std::vector<size_t>& finishes = gfx::RecordOf(device)->frame.finishes;
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->SetFVF(gfxtest::kScreenFvf);
    const ScreenVertex q[3] = {};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, q, sizeof(ScreenVertex)), D3D_OK);
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_TRUE(finishes.empty()) << "issued, not yet waited for";
    // Starts at 0, so the 1 checked below must have been written by GetData.
    int32_t done = 0;
    EXPECT_EQ(query->GetData(&done, sizeof done, D3DGETDATA_FLUSH), D3D_OK);
    EXPECT_EQ(done, 1);
    // The entry matches the number of draws issued before the event, here one.
    EXPECT_EQ(finishes, std::vector<size_t>{1}) << "waited for the one draw";
    EXPECT_EQ(query->GetData(nullptr, 0, 0), D3D_OK) << "done stays done, without a new wait";
    EXPECT_EQ(finishes.size(), 1u);
    device->EndScene();
    // The test holds the only reference, so the count drops to zero.
    EXPECT_EQ(query->Release(), 0u);
}

} // namespace
