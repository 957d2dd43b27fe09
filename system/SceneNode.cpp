/*
 * Holds a tree of nodes whose local scale, rotation and position are combined with the parent's
 * into world values. The setters only store a value and mark the node; UpdateTransform does the
 * work down the tree and passes a change on to the whole subtree. GetWorldMatrix gives the values
 * of the last update. A parent owns its children and deletes them with itself.
 */
#include "system/SceneNode.h"

CSceneNode::~CSceneNode() {
    if (m_parent != nullptr) {
        m_parent->RemoveChild(this);
    }
    DeleteChildren();
}

void CSceneNode::SetPosition(const D3DXVECTOR3& position) {
    m_localPosition = position;
    m_dirty = 1;
}

void CSceneNode::SetPositionXYZ(float x, float y, float z) {
    SetPosition(D3DXVECTOR3(x, y, z));
}

void CSceneNode::SetScaleXYZ(float x, float y, float z) {
    m_localScale = D3DXVECTOR3(x, y, z);
    m_dirty = 1;
}

void CSceneNode::SetRotation(const D3DXQUATERNION& rotation) {
    m_localRotation = rotation;
    m_dirty = 1;
}

void CSceneNode::SetRotationYawPitchRoll(float aboutX, float aboutY, float aboutZ) {
    D3DXQuaternionRotationYawPitchRoll(&m_localRotation, aboutY, aboutX, aboutZ);
    m_dirty = 1;
}

// The new child goes to the front, so later children are visited first. It must not be in another
// list: its sibling link is overwritten.
void CSceneNode::AddChild(CSceneNode* child) {
    child->m_parent = this;
    child->m_nextSibling = m_firstChild;
    m_firstChild = child;
}

void CSceneNode::RemoveChild(CSceneNode* child) {
    for (CSceneNode** link = &m_firstChild; *link != nullptr; link = &(*link)->m_nextSibling) {
        if (*link == child) {
            *link = child->m_nextSibling;
            child->m_nextSibling = nullptr;
            return;
        }
    }
}

void CSceneNode::DeleteChildren() {
    while (m_firstChild != nullptr) {
        CSceneNode* child = m_firstChild;
        m_firstChild = child->m_nextSibling;
        child->m_parent = nullptr; // already unlinked: its destructor must not search
        child->m_nextSibling = nullptr;
        delete child;
    }
}

void CSceneNode::UpdateTransform(bool force) {
    if (force) {
        m_dirty = 1;
    }
    if (m_dirty != 0 && m_frozen == 0) {
        if (m_absolute || m_parent == nullptr) {
            m_worldScale = m_localScale;
            m_worldPosition = m_localPosition;
            m_worldRotation = m_localRotation;
        } else {
            const CSceneNode& p = *m_parent;
            m_worldScale =
                D3DXVECTOR3(m_localScale.x * p.m_worldScale.x, m_localScale.y * p.m_worldScale.y,
                            m_localScale.z * p.m_worldScale.z);
            // The local rotation is applied first, then the parent's.
            D3DXQuaternionMultiply(&m_worldRotation, &m_localRotation, &p.m_worldRotation);
            // Scaled, then turned, then moved: under a parent at (10, 0, 0) with scale 2 and a
            // quarter turn about z, (1, 0, 0) becomes (2, 0, 0), (0, 2, 0) and (10, 2, 0).
            const D3DXVECTOR3 scaled(m_localPosition.x * p.m_worldScale.x,
                                     m_localPosition.y * p.m_worldScale.y,
                                     m_localPosition.z * p.m_worldScale.z);
            D3DXMATRIX rotation;
            D3DXMatrixRotationQuaternion(&rotation, &p.m_worldRotation);
            D3DXVECTOR3 turned;
            D3DXVec3TransformNormal(&turned, &scaled, &rotation);
            m_worldPosition = p.m_worldPosition + turned;
        }
    }
    OnUpdate();
    for (CSceneNode* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        // A changed node forces its children, so the mark is cleared only after the loop. A frozen
        // node forces them too, though its own world values stay.
        child->UpdateTransform(m_dirty != 0);
    }
    m_dirty = 0;
}

void CSceneNode::GetWorldMatrix(D3DXMATRIX* out) const {
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, m_worldScale.x, m_worldScale.y, m_worldScale.z);
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &m_worldRotation);
    D3DXMatrixMultiply(out, &scaling, &rotation);
    // The translation goes in row 3 because D3DX multiplies row vectors.
    out->m[3][0] = m_worldPosition.x;
    out->m[3][1] = m_worldPosition.y;
    out->m[3][2] = m_worldPosition.z;
}

void CSceneNode::Collect() {
    OnCollect();
    for (CSceneNode* child = m_firstChild; child != nullptr; child = child->m_nextSibling) {
        child->Collect();
    }
}
