/*
 * Places a shared model in the scene with its own skeleton, render states and material
 * controllers. Collect updates the controllers, prepares the meshes and queues the instance for
 * its opaque subsets, plus one renderable for each transparent part. When drawn, each of these
 * applies the controllers, sets its render states, draws and restores the controllers, because the
 * materials belong to the model and other instances use them too. The model must have been through
 * PostLoad before an instance is made, since the parts and controllers are built from its lists.
 */
#include "system/ModelInstance.h"

#include "system/RenderQueue.h"
#include "system/SceneView.h"
#include "system/Skeleton.h"

// Turns material flags into render states. Later tests override the bucket of earlier ones:
// blended with alpha test (0x03) keeps the blend factors but lands in bucket 1, and MATERIAL_LAST
// always ends in 3. The material cannot be null here, as the model lists only subsets whose
// material has a transparent flag.
CMeshInstance::CMeshInstance(const ModelPart& part, CSkeleton* skeleton, CModelInstance* owner)
    : m_part(part), m_skeleton(skeleton), m_owner(owner) {
    const uint32_t flags = GetMaterial()->flags;
    if ((flags & MATERIAL_BLENDED) != 0) {
        srcBlend = BLEND_SRCALPHA;
        dstBlend = BLEND_INVSRCALPHA;
        bucket = 2;
    }
    if ((flags & MATERIAL_ADDITIVE) != 0) {
        srcBlend = BLEND_SRCALPHA;
        dstBlend = BLEND_ONE;
        bucket = 2;
    }
    if ((flags & MATERIAL_ALPHATEST) != 0) {
        alphaFunc = CMP_GREATER;
        alphaRef = 160;
        bucket = 1;
    }
    if ((flags & MATERIAL_DEPTHBIAS) != 0) {
        depthBias = 1;
    }
    if ((flags & MATERIAL_NOCULL) != 0) {
        cullMode = CULL_NONE;
    }
    if ((flags & MATERIAL_LAST) != 0) {
        bucket = 3;
    }
}

MeshMaterial* CMeshInstance::GetMaterial() const {
    return const_cast<MeshMaterial*>(m_part.mesh->SubsetMaterial(m_part.subset));
}

void CMeshInstance::Render() {
    // The part is drawn apart from its owner, so it has to apply and restore the owner's
    // controllers itself.
    m_owner->ApplyControllers();
    ApplyRenderStates();
    m_part.mesh->DrawSubset(m_skeleton, m_part.subset);
    m_owner->RestoreControllers();
}

CModelInstance::CModelInstance(CModel* model, CSkeleton* skeleton)
    : m_model(model), m_skeleton(skeleton) {
    // The parts and controllers keep plain pointers into the model, so this reference must last as
    // long as they do.
    m_model->AddRef();
    if (m_skeleton != nullptr) {
        m_skeleton->AddRef();
    }
    for (const ModelPart& part : m_model->Parts()) {
        m_parts.push_back(std::make_unique<CMeshInstance>(part, m_skeleton, this));
    }
    for (uint32_t i = 0; i < m_model->GetMaterialCount(); ++i) {
        MeshMaterial* m = m_model->GetMaterial(i);
        for (const auto& list : m->anims) {
            m_ctrls.push_back(std::make_unique<CFrameAnimCtrl>(m, list.get()));
        }
    }
}

CModelInstance::~CModelInstance() {
    // Controllers and parts go first because they point into the model and skeleton, which the
    // releases below may destroy.
    m_ctrls.clear();
    m_parts.clear();
    ReleaseSkeleton();
    m_model->Release();
}

void CModelInstance::ReleaseSkeleton() {
    if (m_skeleton != nullptr) {
        m_skeleton->Release();
        m_skeleton = nullptr;
    }
}

void CModelInstance::Render() {
    ApplyControllers();
    ApplyRenderStates();
    for (uint32_t i = 0; i < m_model->GetMeshCount(); ++i) {
        m_model->GetMesh(i)->DrawOpaqueSubsets(m_skeleton);
    }
    RestoreControllers();
}

void CModelInstance::Collect() {
    // Runs before the visibility test, so controllers are updated on hidden instances too. The
    // test then stops a hidden instance before PrepareFrame gathers triangles for it.
    UpdateControllers();
    if (!visible || m_model->PrepareFrame() == 0 || g_pRenderQueue == nullptr) {
        return;
    }
    g_pRenderQueue->AddRenderable(this);
    const D3DXVECTOR3& eye = CurrentSceneView().eye;
    for (const auto& part : m_parts) {
        if (part->bucket != 0) {
            D3DXVECTOR3 at(0, 0, 0);
            const ModelPart& p = part->GetPart();
            // Skinned meshes have no fixed centre, so the root bone's position stands in, taken
            // from the translation row of its world matrix. Without a skeleton it is the world
            // origin.
            if (!p.mesh->GetSubsetCentre(&at, m_skeleton, p.subset)) {
                const Bone* root = m_skeleton != nullptr ? m_skeleton->GetBone(0) : nullptr;
                if (root != nullptr) {
                    at = D3DXVECTOR3(root->world.m[3][0], root->world.m[3][1], root->world.m[3][2]);
                }
            }
            const D3DXVECTOR3 d = at - eye;
            // The squared distance sorts in the same order as the distance and saves a square
            // root: an offset of (3, 0, 4) gives 25, not 5.
            part->sortKey = D3DXVec3LengthSq(&d);
        }
        g_pRenderQueue->AddRenderable(part.get());
    }
}

// Parts carry render states of their own, so a change on the instance alone would miss the
// transparent subsets.
void CModelInstance::SetLighting(bool on) {
    lighting = on;
    for (const auto& part : m_parts) {
        part->lighting = on;
    }
}

void CModelInstance::DisableCulling() {
    cullMode = CULL_NONE;
    for (const auto& part : m_parts) {
        part->cullMode = CULL_NONE;
    }
}

// Matching the kind as well as the material is what makes the callers' static_cast to the concrete
// controller valid.
IMaterialCtrl* CModelInstance::FindCtrl(MeshMaterial* material, int kind) const {
    for (const auto& c : m_ctrls) {
        if (c->GetMaterial() == material && c->GetKind() == kind) {
            return c.get();
        }
    }
    return nullptr;
}

void CModelInstance::AddMaterialSwap(uint32_t material, uint32_t texture) {
    MeshMaterial* m = m_model->GetMaterial(material);
    if (m == nullptr) {
        return;
    }
    // Reusing the controller keeps one swap per material, so the newest texture replaces the
    // former one instead of stacking on it.
    if (auto* c = static_cast<CTextureSwapCtrl*>(FindCtrl(m, IMaterialCtrl::kSwap))) {
        c->SetTexture(texture);
        return;
    }
    m_ctrls.push_back(std::make_unique<CTextureSwapCtrl>(m, texture));
}

void CModelInstance::AddUVScroll(uint32_t material, float uSpeed, float vSpeed) {
    MeshMaterial* m = m_model->GetMaterial(material);
    if (m == nullptr) {
        return;
    }
    if (auto* c = static_cast<CUVScrollCtrl*>(FindCtrl(m, IMaterialCtrl::kUVScroll))) {
        c->SetSpeed(uSpeed, vSpeed);
        return;
    }
    m_ctrls.push_back(std::make_unique<CUVScrollCtrl>(m, uSpeed, vSpeed));
}

void CModelInstance::AddFrameAnim(uint32_t material, const TexAnimList* frames) {
    MeshMaterial* m = m_model->GetMaterial(material);
    if (m == nullptr || frames == nullptr) {
        return;
    }
    // A material with an animation from the file already got such a controller in the constructor;
    // its frames are then replaced.
    if (auto* c = static_cast<CFrameAnimCtrl*>(FindCtrl(m, IMaterialCtrl::kFrames))) {
        c->SetFrames(frames);
        return;
    }
    m_ctrls.push_back(std::make_unique<CFrameAnimCtrl>(m, frames));
}

void CModelInstance::RemoveMaterialSwaps() {
    std::erase_if(m_ctrls, [](const auto& c) { return c->GetKind() == IMaterialCtrl::kSwap; });
}

void CModelInstance::UpdateControllers() {
    for (const auto& c : m_ctrls) {
        c->Update();
    }
}

// Draws the parts at once in the model's order, without the queue and its sorting.
void CModelInstance::RenderParts() {
    for (const auto& part : m_parts) {
        part->Render();
    }
}

void CModelInstance::ApplyControllers() {
    for (const auto& c : m_ctrls) {
        c->Apply();
    }
}

// Goes backwards so that, where two controllers change the same material, the later change is
// undone first and the original values come back last.
void CModelInstance::RestoreControllers() {
    for (auto it = m_ctrls.rbegin(); it != m_ctrls.rend(); ++it) {
        (*it)->Restore();
    }
}
