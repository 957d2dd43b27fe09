// Camera-facing quads sharing one texture, drawn with one indexed draw. The quads come
// from a process-wide pool of 256 records, built by the first live set and deleted with
// the last one; records are reused last returned, first taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "platform/d3dx/D3dxMath.h"
#include "system/RenderState.h"
#include "system/SceneNode.h"

// One quad; owners keep the pointer and change the fields directly.
struct Billboard {
    D3DXVECTOR3 position{0, 0, 0}; // see the set's orientation modes
    float width = 0;
    float height = 0;
    float rotation = 0; // radians about the viewing axis
    uint32_t colour = 0xFFFFFFFF;
};

class CBillboardSet : public CSceneNode, public CRenderable {
public:
    static constexpr uint32_t kPoolSize = 256;

    // Counts the set as live, building the pool when it is the first.
    static CBillboardSet* CreateInstance();
    ~CBillboardSet() override;

    // Null (logged) when the pool is empty; the set is then unchanged.
    Billboard* CreateBillboard(const D3DXVECTOR3& position, const D3DXVECTOR2& size);
    // Every billboard back onto the pool, in list order.
    void ClearBillboards();

    void OnUpdate() override;
    void OnCollect() override;
    void Render() override;

    const std::list<Billboard*>& Billboards() const { return m_billboards; }
    const D3DXMATRIX& GetWorld() const { return m_world; }
    // Records waiting on the pool (none without a live set).
    static std::size_t FreeRecords();

    uint32_t texture = 0; // 0 draws untextured
    // 0: quads turned by the camera, placed along the set's axes; 1: placed along the
    // camera's axes; other: every quad at the set's origin in its x-y plane.
    int32_t orientation = 0;

private:
    CBillboardSet();

    std::list<Billboard*> m_billboards;
    D3DXMATRIX m_world;
};

// The world matrix of a camera-facing node: its world scale, then its world position.
void FacingWorldMatrix(const CSceneNode& node, D3DXMATRIX* out);
// The squared distance from the eye of the current camera (or the default one) to the
// node's world position.
float DistanceToEyeSq(const CSceneNode& node);
