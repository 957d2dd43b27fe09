// A node of the 3-D scene tree: local and world transforms, children owned, a collection
// hook through which drawables and lights reach the render queue.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxMath.h"

class CSceneNode {
public:
    CSceneNode() = default;
    // Leaves the parent's list, then deletes the children.
    virtual ~CSceneNode();
    CSceneNode(const CSceneNode&) = delete;
    CSceneNode& operator=(const CSceneNode&) = delete;

    // Every frame from the update pass, after the world transform.
    virtual void OnUpdate() {}
    // From the render queue's collection: offer drawables and lights.
    virtual void OnCollect() {}

    void SetPosition(const D3DXVECTOR3& position);
    void SetPositionXYZ(float x, float y, float z);
    void SetScaleXYZ(float x, float y, float z);
    void SetRotation(const D3DXQUATERNION& rotation);
    // Angles in radians about x, y and z.
    void SetRotationYawPitchRoll(float aboutX, float aboutY, float aboutZ);

    // The child goes to the head of the list: the newest child comes first.
    void AddChild(CSceneNode* child);
    // Unlinks the child; it keeps its parent pointer.
    void RemoveChild(CSceneNode* child);
    void DeleteChildren();

    void UpdateTransform(bool force);
    void GetWorldMatrix(D3DXMATRIX* out) const;
    // This node's OnCollect, then each child's collection in list order.
    void Collect();

    CSceneNode* GetParent() const { return m_parent; }
    CSceneNode* GetFirstChild() const { return m_firstChild; }
    CSceneNode* GetNextSibling() const { return m_nextSibling; }

    const D3DXVECTOR3& GetLocalPosition() const { return m_localPosition; }
    const D3DXVECTOR3& GetWorldScale() const { return m_worldScale; }
    const D3DXVECTOR3& GetWorldPosition() const { return m_worldPosition; }
    const D3DXQUATERNION& GetWorldRotation() const { return m_worldRotation; }

    bool IsDirty() const { return m_dirty != 0; }
    void SetDirty() { m_dirty = 1; }
    bool IsFrozen() const { return m_frozen != 0; }
    void SetFrozen(bool frozen) { m_frozen = frozen ? 1 : 0; }
    bool HasExternalMatrix() const { return m_externalMatrix != 0; }
    void SetExternalMatrix(bool on) { m_externalMatrix = on ? 1 : 0; }
    bool IsAbsolute() const { return m_absolute; }
    void SetAbsolute(bool on) { m_absolute = on; }

private:
    CSceneNode* m_firstChild = nullptr;
    CSceneNode* m_nextSibling = nullptr;
    CSceneNode* m_parent = nullptr;
    D3DXVECTOR3 m_localScale{1, 1, 1};
    D3DXVECTOR3 m_localPosition{0, 0, 0};
    D3DXQUATERNION m_localRotation{0, 0, 0, 1};
    D3DXVECTOR3 m_worldScale{1, 1, 1};
    D3DXVECTOR3 m_worldPosition{0, 0, 0};
    D3DXQUATERNION m_worldRotation{0, 0, 0, 1};
    int32_t m_dirty = 1;
    int32_t m_frozen = 0;
    int32_t m_externalMatrix = 0;
    bool m_absolute = false;
};
