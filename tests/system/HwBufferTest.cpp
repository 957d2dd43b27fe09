// Vertex and index buffers: the append ring, lock kinds, device loss, ownership.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/HwBufferMgrD3D.h"
#include "system/LogMgr.h"
#include "system/RenderSysD3D.h"
#include "tests/support/TempDir.h"

namespace {

// Sees the lock kinds the ring asks for.
class WatchedRing : public CHwDynamicVtxBufferD3D {
public:
    using CHwDynamicVtxBufferD3D::CHwDynamicVtxBufferD3D;
    // One entry for each LockImp call, in call order, so a test can match entries to its appends.
    std::vector<uint32_t> flags;
    uint32_t FlagsOf(int kind) const { return LockFlags(kind); }

protected:
    void* LockImp(uint32_t offset, uint32_t bytes, int kind) override {
        // Translates the same kind the base class gets, then lets the real lock go ahead.
        flags.push_back(LockFlags(kind));
        return CHwDynamicVtxBufferD3D::LockImp(offset, bytes, kind);
    }
};

class HwBuffers : public ::testing::Test {
protected:
    void SetUp() override {
        render = new CRenderSysD3D;
        render->Initialize();
        device = render->GetDevice();
    }
    void TearDown() override {
        // A test that has already shut down and deleted the render system sets the pointer to null
        // to skip this.
        if (render != nullptr) {
            render->Shutdown();
            delete render;
        }
    }
    // Builds the ring directly instead of through the manager, so the test that asks for it must
    // delete it. The device buffer has to be created before the first lock.
    WatchedRing* NewRing(uint32_t count) {
        auto* ring =
            new WatchedRing(24, count, HWBUFFER_DYNAMIC | HWBUFFER_WRITEONLY, false, false);
        ring->CreateD3DVertexBuffer(device);
        return ring;
    }

    test::ScopedTempDir dir;
    CRenderSysD3D* render = nullptr;
    IDirect3DDevice9* device = nullptr;
};

struct AppendCase {
    const char* name;
    uint32_t first, second;
    uint32_t expectedStart;
    uint32_t expectedFlags;
};

class RingAppends : public HwBuffers, public ::testing::WithParamInterface<AppendCase> {};

// The first append takes 2000 of 2048 vertices. Another 100 would end at 2100, so the ring goes
// back to 0 with a discard and the cursor ends at 100. Another 48 ends at exactly 2048, which
// still fits, so it starts at 2000 and keeps the no-overwrite lock.
TEST_P(RingAppends, AnAppendThatDoesNotFitStartsOverWithADiscard) {
    const AppendCase& c = GetParam();
    WatchedRing* ring = NewRing(2048);
    // Neither case expects 99, so a start that was never written would show.
    uint32_t start = 99;
    ASSERT_NE(ring->LockAppend(&start, c.first), nullptr);
    ring->Unlock();
    EXPECT_EQ(start, 0u);
    ASSERT_NE(ring->LockAppend(&start, c.second), nullptr);
    ring->Unlock();
    EXPECT_EQ(start, c.expectedStart);
    ASSERT_EQ(ring->flags.size(), 2u);
    EXPECT_EQ(ring->flags[0], uint32_t{D3DLOCK_NOOVERWRITE});
    EXPECT_EQ(ring->flags[1], c.expectedFlags);
    EXPECT_EQ(ring->GetCursor(), c.expectedStart + c.second);
    delete ring;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RingAppends,
                         ::testing::Values(AppendCase{"Overflows", 2000, 100, 0, D3DLOCK_DISCARD},
                                           AppendCase{"FitsExactly", 2000, 48, 2000,
                                                      D3DLOCK_NOOVERWRITE}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refusal must leave no trace: the caller's start keeps its 7 and the ring stays unlocked, so an
// append of exactly the ring's size still works afterwards.
TEST_F(HwBuffers, AnAppendLargerThanTheRingIsRefused) {
    WatchedRing* ring = NewRing(64);
    uint32_t start = 7;
    EXPECT_EQ(ring->LockAppend(&start, 65), nullptr);
    EXPECT_EQ(start, 7u);
    EXPECT_FALSE(ring->IsLocked());
    EXPECT_NE(ring->LockAppend(&start, 64), nullptr);
    ring->Unlock();
    delete ring;
}

TEST_F(HwBuffers, ALockOutsideTheBufferGivesNullWithoutAnError) {
    // 320 bytes each: 10 vertices of 32 bytes, 80 indexes of 4 bytes.
    CHwVtxBufferD3D* vertices =
        g_pHwBufferMgr->CreateVertexBuffer(32, 10, HWBUFFER_WRITEONLY, HWPOOL_MANAGED, false);
    CHwIdxBufferD3D* indexes =
        g_pHwBufferMgr->CreateIndexBuffer(4, 80, HWBUFFER_WRITEONLY, HWPOOL_MANAGED, false);
    // 310 + 10 ends on the last byte and is allowed; 320 + 5 begins just past it. A length of 0
    // does not excuse an offset outside, as 400 shows. In 32 bits 5 + 0xFFFFFFFF would come to 4
    // and 0xFFFFFFF0 + 0x20 to 0x10, both seemingly inside, so the check must not wrap.
    const struct {
        uint32_t offset, bytes;
        bool inside;
    } cases[] = {
        {0, 320, true},          {310, 10, true},          {0, 0, true}, // 0, 0: all of it
        {0, 325, false},         {320, 5, false},          {400, 0, false},
        {5, 0xFFFFFFFFu, false}, {0xFFFFFFF0u, 0x20, false}, // would wrap in 32 bits
    };
    for (CHwBuffer* buffer : {static_cast<CHwBuffer*>(vertices), static_cast<CHwBuffer*>(indexes)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (buffer == vertices ? "vertices " : "indexes ")
                                            << c.offset << " + " << c.bytes);
            void* data = nullptr;
            ASSERT_NO_THROW(data = buffer->Lock(c.offset, c.bytes, HWLOCK_PLAIN));
            EXPECT_EQ(data != nullptr, c.inside);
            // A refused lock must not mark the buffer as locked, or the next case would start from
            // the wrong state.
            EXPECT_EQ(buffer->IsLocked(), c.inside);
            if (data != nullptr) {
                buffer->Unlock();
            }
        }
    }
    // Ranges count elements, not bytes, so the multiplication can wrap too: 0x08000000 vertices of
    // 32 bytes and 0x40000000 indexes of 4 bytes both give an offset of 0 in 32 bits. Two vertices
    // from 9 would end at byte 352 of 320.
    const struct {
        CHwBuffer* buffer;
        uint32_t first, count;
        bool inside;
    } ranges[] = {
        {vertices, 9, 1, true},  {vertices, 9, 2, false},  {vertices, 0x08000000u, 1, false},
        {indexes, 0, 80, true},  {indexes, 79, 2, false},  {indexes, 0x40000000u, 1, false},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.first << " + " << r.count);
        void* data = r.buffer->LockRange(r.first, r.count);
        EXPECT_EQ(data != nullptr, r.inside);
        if (data != nullptr) {
            r.buffer->Unlock();
        }
    }
    delete vertices;
    delete indexes;
}

// The table starts with three formats and the loop fills the rest, so the next registration is the
// first without room. It must return kNoFormat, log one event and leave the stored entries alone.
TEST(VertexFormats, TheThirtyThirdRegistrationIsRefusedWithAnErrorEvent) {
    test::ScopedTempDir dir;
    VertexFormatTable table{{16, 0x42}, {24, 0x142}, {28, 0x144}};
    uint32_t errors = 0;
    {
        CLogMgr log;
        // Each entry gets its own index as stride, which makes the last one recognisable after the
        // refusal.
        for (uint32_t n = 3; n < VertexFormatTable::kCapacity; ++n) {
            EXPECT_EQ(table.Register(n, n), n);
        }
        EXPECT_EQ(log.CurrentSink()->EventCount(), 0u);
        EXPECT_EQ(table.Register(99, 0x99), VertexFormatTable::kNoFormat);
        // Read while the log still exists; it is destroyed at the end of this block, before its
        // file is searched.
        errors = log.CurrentSink()->EventCount();
    }
    EXPECT_EQ(errors, 1u);
    EXPECT_NE(dir.Read("DefaultLog.xml").find("<Function>VertexFormatRegistry::Register</Function>"),
              std::string::npos);
    EXPECT_EQ(table.Count(), VertexFormatTable::kCapacity);
    EXPECT_EQ(table.Get(VertexFormatTable::kCapacity - 1).stride, VertexFormatTable::kCapacity - 1)
        << "the last entry is not overwritten";
    EXPECT_EQ(table.Get(VertexFormatTable::kNoFormat).stride, 0u);
    // The table and its error path work with no buffer manager around.
    EXPECT_EQ(g_pHwBufferMgr, nullptr);
}

TEST_F(HwBuffers, LockKindsBecomeDeviceFlagsByBufferKind) {
    WatchedRing* dynamicWriteOnly = NewRing(16);
    // The flag mapping depends on the usage bits alone, so these two buffers never get a device
    // buffer.
    auto* readable = new WatchedRing(24, 16, HWBUFFER_DYNAMIC, false, false);
    EXPECT_EQ(dynamicWriteOnly->FlagsOf(HWLOCK_READ), 0u) << "write-only: no read flag";
    EXPECT_EQ(readable->FlagsOf(HWLOCK_READ), uint32_t{D3DLOCK_READONLY});
    EXPECT_EQ(dynamicWriteOnly->FlagsOf(HWLOCK_DISCARD), uint32_t{D3DLOCK_DISCARD});
    EXPECT_EQ(dynamicWriteOnly->FlagsOf(HWLOCK_PLAIN), 0u);
    auto* fixed = new WatchedRing(24, 16, HWBUFFER_WRITEONLY, false, false);
    EXPECT_EQ(fixed->FlagsOf(HWLOCK_DISCARD), 0u) << "static buffers never discard";
    EXPECT_EQ(fixed->FlagsOf(HWLOCK_NOOVERWRITE), 0u);
    delete fixed;
    delete readable;
    delete dynamicWriteOnly;
}

TEST_F(HwBuffers, TheManagerKeepsOneRingPerFormatAndOneForIndexes) {
    // In the order of the format numbers, which the loop uses as indexes here.
    const uint32_t strides[] = {16, 24, 28};
    for (uint32_t format = 0; format < 3; ++format) {
        CHwVtxBufferD3D* ring = g_pHwBufferMgr->GetDynamicVertexBuffer(format);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->GetStride(), strides[format]);
        EXPECT_EQ(ring->GetCount(), 2048u);
        EXPECT_TRUE(ring->IsDynamic());
        EXPECT_FALSE(ring->IsManaged()) << "dynamic buffers live in the default pool";
    }
    CHwIdxBufferD3D* indexes = g_pHwBufferMgr->GetDynamicIndexBuffer();
    ASSERT_NE(indexes, nullptr);
    EXPECT_EQ(indexes->GetIndexSize(), 2u);
    EXPECT_EQ(indexes->GetCount(), 2048u);
}

TEST_F(HwBuffers, AResetRemakesDefaultPoolBuffersAndLeavesManagedOnes) {
    CHwVtxBufferD3D* fixed =
        g_pHwBufferMgr->CreateVertexBuffer(32, 10, HWBUFFER_WRITEONLY, HWPOOL_DEFAULT, false);
    CHwIdxBufferD3D* managed =
        g_pHwBufferMgr->CreateIndexBuffer(4, 30, HWBUFFER_WRITEONLY, HWPOOL_MANAGED, false);
    // Kept to show that the managed buffer is the very same device object after the reset, not an
    // equal new one.
    IDirect3DIndexBuffer9* managedBefore = managed->GetD3DBuffer();
    CHwVtxBufferD3D* ring = g_pHwBufferMgr->GetDynamicVertexBuffer(VertexFormatXyzColor);
    uint32_t start = 0;
    // Moves the cursor to 100, so that a ring starting over after the reset would be noticed.
    ring->LockAppend(&start, 100);
    ring->Unlock();

    gfx::LoseDevice(device);
    // Presenting and beginning the next scene take the render system through the loss; the buffers
    // are looked at only after a scene could begin again.
    render->SwapBuffers();
    ASSERT_TRUE(render->BeginScene());
    render->EndScene();

    ASSERT_NE(fixed->GetD3DBuffer(), nullptr);
    D3DVERTEXBUFFER_DESC desc;
    fixed->GetD3DBuffer()->GetDesc(&desc);
    // 32 bytes times 10 vertices: the remade buffer has the old size and pool.
    EXPECT_EQ(desc.Size, 320u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(managed->GetD3DBuffer(), managedBefore);
    EXPECT_NE(ring->GetD3DBuffer(), nullptr);
    ring->LockAppend(&start, 10);
    ring->Unlock();
    EXPECT_EQ(start, 100u) << "the cursor keeps its place";
    delete fixed;
    delete managed;
}

TEST_F(HwBuffers, ABufferOutlivingItsManagerStillReleasesItsDeviceBuffer) {
    CHwVtxBufferD3D* late =
        g_pHwBufferMgr->NewVertexBuffer(16, 8, HWBUFFER_WRITEONLY, HWPOOL_MANAGED, false);
    IDirect3DVertexBuffer9* deviceBuffer = late->GetD3DBuffer();
    // This extra reference lets the test see the count after the wrapper is gone.
    deviceBuffer->AddRef();
    render->Shutdown(); // deletes the manager; the device stays alive through our reference
    EXPECT_EQ(g_pHwBufferMgr, nullptr);
    delete late;
    // Release returns the references left, so 0 proves that deleting the wrapper gave up its own.
    EXPECT_EQ(deviceBuffer->Release(), 0u) << "ours was the last reference";
    delete render;
    // Shutdown and delete are done here, so TearDown must not repeat them.
    render = nullptr;
}

} // namespace
