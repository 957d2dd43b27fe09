// A model drawn with one skeleton and its own material controllers: the instance draws
// the opaque subsets in bucket 0; each transparent subset is a part of its own, sorted in
// its bucket.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "system/MaterialCtrl.h"
#include "system/Model.h"
#include "system/RenderState.h"

class CModelInstance;
class CSceneNode;
class CSkeleton;
struct TexAnimList;

class CMeshInstance : public CRenderable {
public:
    CMeshInstance(const ModelPart& part, CSkeleton* skeleton, CModelInstance* owner);
    void Render() override;
    MeshMaterial* GetMaterial() const;
    const ModelPart& GetPart() const { return m_part; }

private:
    ModelPart m_part;
    CSkeleton* m_skeleton;
    CModelInstance* m_owner;
};

class CModelInstance : public CRenderable {
public:
    // Holds a reference on the model and the skeleton (which may be null).
    CModelInstance(CModel* model, CSkeleton* skeleton);
    ~CModelInstance() override;

    void Render() override;
    // Controllers' updates, then (when visible and the model has meshes) itself and its
    // parts into the render queue, transparent parts with their distance as sort key.
    void Collect();

    void SetLighting(bool on);
    void DisableCulling();
    uint32_t GetPartCount() const { return static_cast<uint32_t>(m_parts.size()); }
    CMeshInstance* GetPart(uint32_t index) const {
        return index < m_parts.size() ? m_parts[index].get() : nullptr;
    }
    CModel* GetModel() const { return m_model; }
    CSkeleton* GetSkeleton() const { return m_skeleton; }

    void AddMaterialSwap(uint32_t material, uint32_t texture);
    void SwapFirstMaterial(uint32_t texture) { AddMaterialSwap(0, texture); }
    void AddUVScroll(uint32_t material, float uSpeed, float vSpeed);
    void AddFrameAnim(uint32_t material, const TexAnimList* frames);
    void RemoveMaterialSwaps();
    uint32_t GetControllerCount() const { return static_cast<uint32_t>(m_ctrls.size()); }

    void UpdateControllers();
    void RenderParts();
    void ApplyControllers();
    void RestoreControllers();

    // The skeleton reference, given back by the node before the instance goes.
    void ReleaseSkeleton();

private:
    IMaterialCtrl* FindCtrl(MeshMaterial* material, int kind) const;

    CModel* m_model;
    CSkeleton* m_skeleton;
    std::vector<std::unique_ptr<CMeshInstance>> m_parts;
    std::vector<std::unique_ptr<IMaterialCtrl>> m_ctrls;
};
