// Models (".msh"): one or more meshes, shared through the resource cache. The part list
// names every transparent subset, which model instances draw and sort one by one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "system/Mesh.h"
#include "system/Resource.h"

struct ModelPart {
    CMeshBase* mesh = nullptr;
    uint32_t subset = 0;
};

class CModel : public IResource {
public:
    CModel();
    ~CModel() override;

    // flag 1: the long-note form, extra its length. Raises on a bad file.
    void Parse(const uint8_t* data, uint32_t size, int flag, float extra) override;
    void PostLoad() override;

    uint32_t GetMeshCount() const { return static_cast<uint32_t>(m_meshes.size()); }
    CMeshBase* GetMesh(uint32_t index) const {
        return index < m_meshes.size() ? m_meshes[index].get() : nullptr;
    }
    const std::vector<ModelPart>& Parts() const { return m_parts; }
    uint32_t GetMaterialCount() const { return static_cast<uint32_t>(m_materials.size()); }
    MeshMaterial* GetMaterial(uint32_t index) const {
        return index < m_materials.size() ? m_materials[index] : nullptr;
    }
    // Every mesh's PrepareFrame; 0 for a model without meshes.
    int PrepareFrame();

private:
    std::vector<std::unique_ptr<CMeshBase>> m_meshes;
    std::vector<ModelPart> m_parts;
    std::vector<MeshMaterial*> m_materials;
};
