/*
 * Ties one model instance to the scene: each update refreshes the cached world matrix, advances
 * the skeleton's animation by the elapsed time and then builds the bone matrices under that world
 * matrix, while collection passes straight to the instance. Motion control reaches the animation
 * player through the instance's skeleton, so on a node without one those calls do nothing.
 */
#include "system/ModelNode.h"

#include "platform/clock/Utilix.h"
#include "system/AnimPlayer.h"
#include "system/Kernel.h"
#include "system/Skeleton.h"

CModelNode* CModelNode::Create(CModel* model, CSkeleton* skeleton) {
    if (model == nullptr) {
        return nullptr;
    }
    auto* node = new CModelNode;
    D3DXMatrixIdentity(&node->m_world);
    node->m_instance = new CModelInstance(model, skeleton);
    return node;
}

CModelNode::~CModelNode() {
    if (m_instance != nullptr) {
        m_instance->ReleaseSkeleton();
        delete m_instance;
    }
}

void CModelNode::OnUpdate() {
    // A frozen node, or one with an external matrix, keeps the m_world it has; WorldMatrix() hands
    // out a writable reference to it.
    if (IsDirty() && !IsFrozen() && !HasExternalMatrix()) {
        GetWorldMatrix(&m_world);
    }
    CSkeleton* skeleton = m_instance->GetSkeleton();
    if (skeleton == nullptr) {
        return;
    }
    ILocalTime* clock = g_pKernel != nullptr ? g_pKernel->GetLocalTime() : nullptr;
    skeleton->GetAnimPlayer()->Update(clock != nullptr ? clock->GetElapsed() : 0);
    skeleton->UpdateBoneMatrices(m_world);
}

void CModelNode::OnCollect() {
    m_instance->Collect();
}

void CModelNode::PlayMotion(const CMotion* motion, int32_t loop, bool crossFade, float start,
                            float end) {
    CSkeleton* skeleton = m_instance->GetSkeleton();
    if (skeleton == nullptr) {
        return;
    }
    CAnimPlayer* player = skeleton->GetAnimPlayer();
    player->SetLoop(loop);
    player->Play(motion, crossFade, start, end);
}

void CModelNode::StopMotion() {
    CSkeleton* skeleton = m_instance->GetSkeleton();
    if (skeleton != nullptr) {
        skeleton->GetAnimPlayer()->Stop();
    }
}
