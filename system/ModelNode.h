// A model in the scene: a scene node carrying one model instance. Each frame it advances
// its skeleton's animation and computes the bone matrices under its world matrix.
#pragma once

#include <cstdint>

#include "system/ModelInstance.h"
#include "system/SceneNode.h"

class CMotion;

class CModelNode : public CSceneNode {
public:
    // A new node with a new instance; references are added to both. The owner attaches
    // the node and deletes it.
    static CModelNode* Create(CModel* model, CSkeleton* skeleton);
    ~CModelNode() override;

    void OnUpdate() override;
    void OnCollect() override;

    void PlayMotion(const CMotion* motion, int32_t loop, bool crossFade, float start, float end);
    void StopMotion();

    CModelInstance* GetInstance() const { return m_instance; }
    D3DXMATRIX& WorldMatrix() { return m_world; }

private:
    CModelNode() = default;

    D3DXMATRIXA16 m_world;
    CModelInstance* m_instance = nullptr;
};
