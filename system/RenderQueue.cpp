/*
 * Draws one frame from the scene tree. Render empties the lists, captures the camera, collects
 * drawables and lights from the root, sets the lights, sorts two buckets and draws them all in
 * order. The lists hold plain pointers that the queue doesn't own, so a collected object must
 * outlive the drawing. UpdateTransforms is a separate step that Render doesn't run.
 */
#include "system/RenderQueue.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "system/Eft3DMgr.h"
#include "system/RenderSysD3D.h"
#include "system/SceneView.h"

CRenderQueue* g_pRenderQueue = nullptr;

namespace {

// A key that is not a number (a corrupt model's centre) sorts as the farthest: the sort
// needs a strict order.
float KeyOf(const CRenderable* drawable) {
    // NaN compares false with everything, which would break std::sort's ordering rule. Infinity
    // puts such a drawable last in bucket 1 and first in bucket 2.
    return std::isnan(drawable->sortKey) ? std::numeric_limits<float>::infinity()
                                         : drawable->sortKey;
}

} // namespace

CRenderQueue::CRenderQueue() {
    g_pRenderQueue = this;
}

CRenderQueue::~CRenderQueue() {
    m_root.DeleteChildren();
    // A queue created later may have taken over the pointer; then it is left alone.
    if (g_pRenderQueue == this) {
        g_pRenderQueue = nullptr;
    }
}

void CRenderQueue::UpdateTransforms() {
    m_root.UpdateTransform(false);
}

void CRenderQueue::AddRenderable(CRenderable* drawable) {
    // The range test keeps a bad bucket number from indexing outside the array.
    if (drawable != nullptr && drawable->bucket >= 0 && drawable->bucket < kBucketCount) {
        m_buckets[drawable->bucket].push_back(drawable);
    }
}

void CRenderQueue::AddLight(const RenderLight* light) {
    if (light != nullptr) {
        m_lights.push_back(light);
    }
}

void CRenderQueue::DeleteAllNodes() {
    m_root.DeleteChildren();
}

void CRenderQueue::ReserveBuckets() {
    for (int i = 0; i < 3; ++i) {
        m_buckets[i].reserve(kReservedEntries);
    }
}

void CRenderQueue::Render() {
    CRenderSysD3D* render = g_pRenderSysD3D;
    render->SetTextureAddress(0, TADDRESS_WRAP);
    m_lights.clear();
    // Clearing drops last frame's pointers but keeps the capacity, so ReserveBuckets needn't be
    // repeated.
    for (auto& bucket : m_buckets) {
        bucket.clear();
    }
    // Sort keys and the scenery's culling see the camera the frame was set up with.
    CaptureSceneView(render->GetDevice());
    m_root.Collect();

    const uint32_t lightCount = static_cast<uint32_t>(m_lights.size());
    for (uint32_t i = 0; i < lightCount; ++i) {
        render->SetLight(i, m_lights[i]);
    }
    // With 3 lights, slots 3 to 7 are passed null, so all eight are set each frame.
    for (uint32_t i = lightCount; i < kDeviceLights; ++i) {
        render->SetLight(i, nullptr);
    }

    std::sort(m_buckets[1].begin(), m_buckets[1].end(),
              [](const CRenderable* a, const CRenderable* b) { return KeyOf(a) < KeyOf(b); });
    // Farthest first, so nearer blended surfaces go over those behind: key 9 is drawn before key
    // 4. Equal keys have no fixed order.
    std::sort(m_buckets[2].begin(), m_buckets[2].end(),
              [](const CRenderable* a, const CRenderable* b) { return KeyOf(a) > KeyOf(b); });
    for (int b = 0; b < kBucketCount; ++b) {
        if (b == 2) {
            render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            render->SetAlphaTest(CMP_ALWAYS, 0);
            if (g_pEft3DMgr != nullptr) {
                g_pEft3DMgr->Render(1);
            }
            // Set again so that bucket 2 starts from wrap whatever the effect pass chose.
            render->SetTextureAddress(0, TADDRESS_WRAP);
        }
        for (CRenderable* drawable : m_buckets[b]) {
            drawable->Render();
        }
    }
}
