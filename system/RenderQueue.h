// The render queue: owns the root of the scene tree, brings world transforms up to date
// once a frame, collects drawables and lights from the tree and draws four buckets in a
// fixed order (opaque; alpha-tested near to far; blended far to near after effect pass 1;
// last).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/RenderState.h"
#include "system/SceneNode.h"

struct RenderLight;

class CRenderQueue {
public:
    static constexpr int kBucketCount = 4;
    static constexpr uint32_t kDeviceLights = 8;
    static constexpr size_t kReservedEntries = 512;

    CRenderQueue();
    ~CRenderQueue();
    CRenderQueue(const CRenderQueue&) = delete;
    CRenderQueue& operator=(const CRenderQueue&) = delete;

    CSceneNode* GetRoot() { return &m_root; }
    void UpdateTransforms();
    void Render();
    // Into the bucket the drawable names (0 to 3; anything else is dropped).
    void AddRenderable(CRenderable* drawable);
    // A light node passes its light while it is enabled.
    void AddLight(const RenderLight* light);
    void DeleteAllNodes();
    void ReserveBuckets();

    // What the last collection gathered (valid until the next Render).
    const std::vector<CRenderable*>& Bucket(int index) const { return m_buckets[index]; }
    const std::vector<const RenderLight*>& Lights() const { return m_lights; }

private:
    CSceneNode m_root;
    std::vector<const RenderLight*> m_lights;
    std::vector<CRenderable*> m_buckets[kBucketCount];
};

extern CRenderQueue* g_pRenderQueue;
