// The scene tree and the render queue on the recording null device: transforms through
// parents, frozen nodes, collection order, lights and the buckets' sort orders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "tests/support/TempDir.h"

namespace {

// Records the order in which drawables and nodes are reached.
std::vector<std::string> g_trace;

// Stands in for scenery: drawing it only logs its name, so the trace shows the draw order. The
// queue files it by the base class's bucket and orders it by sortKey, both set here.
class Drawable : public CRenderable {
public:
    Drawable(std::string name, int bucketIndex, float key) : m_name(std::move(name)) {
        bucket = bucketIndex;
        sortKey = key;
    }
    void Render() override { g_trace.push_back(m_name); }

private:
    std::string m_name;
};

// Logs its visit first and then submits its lists, so in the trace a node's "collect" entry comes
// before the names of its drawables. The lists hold plain pointers to objects the test owns and
// are not emptied by collecting, so the same entries are submitted again on each Render.
class Node : public CSceneNode {
public:
    explicit Node(std::string name) : m_name(std::move(name)) {}
    void OnCollect() override {
        g_trace.push_back("collect " + m_name);
        for (Drawable* d : drawables) {
            g_pRenderQueue->AddRenderable(d);
        }
        for (const RenderLight* l : lights) {
            g_pRenderQueue->AddLight(l);
        }
    }
    std::vector<Drawable*> drawables;
    std::vector<const RenderLight*> lights;

private:
    std::string m_name;
};

class SceneQueue : public ::testing::Test {
protected:
    void SetUp() override {
        g_trace.clear();
        render = new CRenderSysD3D;
        render->Initialize();
        device = render->GetDevice();
        // A null record means the device is not the recording one, and the state read back later
        // would prove nothing.
        ASSERT_NE(gfx::RecordOf(device), nullptr);
        queue = new CRenderQueue;
        queue->ReserveBuckets();
    }
    void TearDown() override {
        delete queue;
        // Deleting the queue has to clear the global pointer too, or the next test would start
        // with a dangling one.
        EXPECT_EQ(g_pRenderQueue, nullptr);
        render->Shutdown();
        delete render;
    }
    bool LightOn(uint32_t index) {
        // Starts as false, so a query that leaves it untouched reads as a light that is off.
        bool on = false;
        device->GetLightEnable(index, &on);
        return on;
    }

    test::ScopedTempDir dir;
    CRenderSysD3D* render = nullptr;
    IDirect3DDevice9* device = nullptr;
    CRenderQueue* queue = nullptr;
};

// Compares within a tolerance because a turn by a float quarter circle leaves tiny remainders
// where the exact result is 0.
void ExpectVecNear(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST_F(SceneQueue, ChildrenFollowTheirParentScaledAndTurnedInTheSameFrame) {
    auto* parent = new Node("parent");
    auto* child = new Node("child");
    queue->GetRoot()->AddChild(parent);
    parent->AddChild(child);
    child->SetPositionXYZ(1, 0, 0);
    queue->UpdateTransforms();
    ExpectVecNear(child->GetWorldPosition(), 1, 0, 0);

    // A quarter turn about y takes +x to -z; the scale of 2 doubles the offset.
    parent->SetPositionXYZ(10, 0, 0);
    parent->SetScaleXYZ(2, 2, 2);
    // The second angle is the one about y. A turn about x would leave the child's offset on +x, at
    // (12, 0, 0).
    parent->SetRotationYawPitchRoll(0, D3DX_PI / 2, 0);
    queue->UpdateTransforms();
    ExpectVecNear(child->GetWorldPosition(), 10, 0, -2);
    ExpectVecNear(child->GetWorldScale(), 2, 2, 2);

    D3DXMATRIX world;
    child->GetWorldMatrix(&world);
    D3DXVECTOR3 at;
    const D3DXVECTOR3 unitX(1, 0, 0);
    // Takes a point one unit along the child's own x through its matrix: the child sits at z = -2,
    // and the unit, doubled and turned to -z, adds another -2.
    D3DXVec3TransformCoord(&at, &unitX, &world);
    ExpectVecNear(at, 10, 0, -4);
}

TEST_F(SceneQueue, AFrozenNodeKeepsItsPlaceWhileItsChildrenAreStillComputedFromIt) {
    auto* parent = new Node("parent");
    auto* frozen = new Node("frozen");
    auto* below = new Node("below");
    queue->GetRoot()->AddChild(parent);
    parent->AddChild(frozen);
    frozen->AddChild(below);
    frozen->SetPositionXYZ(0, 1, 0);
    below->SetPositionXYZ(0, 0, 1);
    queue->UpdateTransforms();
    // Frozen only after an update, so the place it keeps is the computed (0, 1, 0). Following its
    // parent it would move to (5, 1, 0).
    frozen->SetFrozen(true);

    parent->SetPositionXYZ(5, 0, 0);
    below->SetPositionXYZ(0, 0, 3);
    queue->UpdateTransforms();
    ExpectVecNear(frozen->GetWorldPosition(), 0, 1, 0);
    ExpectVecNear(below->GetWorldPosition(), 0, 1, 3);
}

TEST_F(SceneQueue, TheNewestChildIsCollectedFirstAndAnAbsoluteNodeIgnoresItsParent) {
    auto* a = new Node("A");
    auto* b = new Node("B");
    queue->GetRoot()->AddChild(a);
    queue->GetRoot()->AddChild(b);
    auto* absolute = new Node("absolute");
    b->AddChild(absolute);
    // Moves the parent away so that inheriting would show: the absolute node would then be at (7,
    // 2, 0).
    b->SetPositionXYZ(7, 0, 0);
    absolute->SetAbsolute(true);
    absolute->SetPositionXYZ(0, 2, 0);
    queue->UpdateTransforms();
    ExpectVecNear(absolute->GetWorldPosition(), 0, 2, 0);

    ASSERT_TRUE(render->BeginScene());
    queue->Render();
    render->EndScene();
    // B was added last and comes first, and its child is reached before its sibling A, so the walk
    // goes depth first.
    EXPECT_EQ(g_trace, (std::vector<std::string>{"collect B", "collect absolute", "collect A"}));

    // Deleting a node takes it out of its parent's list with its subtree.
    delete b;
    g_trace.clear();
    queue->Render();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"collect A"}));
}

TEST_F(SceneQueue, CollectedLightsTakeTheFirstDeviceLightsAndTheRestGoOff) {
    auto* node = new Node("lights");
    queue->GetRoot()->AddChild(node);
    RenderLight lights[3];
    for (RenderLight& l : lights) {
        l.direction = D3DVECTOR{0, -1, 0};
        node->lights.push_back(&l);
    }
    // Turns on all eight lights behind the queue's back, so lights 3 to 7 can only be off
    // afterwards if Render switched them off.
    for (uint32_t i = 0; i < 8; ++i) {
        RenderLight on;
        on.direction = D3DVECTOR{0, -1, 0};
        render->SetLight(i, &on);
    }
    queue->Render();
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(LightOn(i), i < 3) << "light " << i;
    }
    // With nothing collected, lights 0 to 2 must go off as well: the lights of the previous Render
    // do not carry over.
    node->lights.clear();
    queue->Render();
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_FALSE(LightOn(i)) << "light " << i;
    }
}

TEST_F(SceneQueue, BucketsDrawInOrderTestedNearToFarBlendedFarToNear) {
    auto* node = new Node("n");
    queue->GetRoot()->AddChild(node);
    // The keys of the tested and blended drawables are squared distances, 25 for 5 and 100 for 10.
    // The opaque pair has keys 50 and 1, which a near to far sort would swap.
    Drawable last("last", 3, 0), blendNear("blend 5", 2, 25), blendFar("blend 10", 2, 100),
        testNear("test 5", 1, 25), testFar("test 10", 1, 100), opaque1("opaque 1", 0, 50),
        opaque2("opaque 2", 0, 1), dropped("dropped", 7, 0);
    // Submitted out of order, so the expected trace cannot come from the order of adding, except
    // for the opaque pair, which keeps it. Bucket 7 is out of range, and its drawable is never
    // drawn.
    node->drawables = {&last,     &blendNear, &testFar, &opaque1,
                       &blendFar, &testNear,  &opaque2, &dropped};
    queue->Render();
    EXPECT_EQ(g_trace, (std::vector<std::string>{"collect n", "opaque 1", "opaque 2", "test 5",
                                                 "test 10", "blend 10", "blend 5", "last"}));
    // A bucket still holds its entries after Render has drawn them.
    EXPECT_EQ(queue->Bucket(2).size(), 2u);

    // Blended drawables draw with source alpha over the rest, the alpha test off.
    uint32_t value = 0;
    // The states are read once Render has returned, so they also hold after bucket 3 has drawn.
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 1u);
    device->GetRenderState(D3DRS_SRCBLEND, &value);
    EXPECT_EQ(value, uint32_t{D3DBLEND_SRCALPHA});
    device->GetRenderState(D3DRS_ALPHATESTENABLE, &value);
    EXPECT_EQ(value, 0u);
}

TEST_F(SceneQueue, DeleteAllNodesEmptiesTheTreeButKeepsTheRoot) {
    queue->GetRoot()->AddChild(new Node("a"));
    queue->GetRoot()->AddChild(new Node("b"));
    queue->DeleteAllNodes();
    EXPECT_EQ(queue->GetRoot()->GetFirstChild(), nullptr);
    // The root must still be usable here: rendering the emptied tree walks from it and collects
    // nothing.
    queue->Render();
    EXPECT_TRUE(g_trace.empty());
}

} // namespace
