// Meshes of a model: vertex and index data on the device, materials and subsets. Three
// kinds: skinned (indexed vertex blending with a palette per subset), rigid (each subset
// fixed to one bone) and culled scenery (visible triangles gathered through an octree
// every frame).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "platform/gfx/D3d9Defs.h"

class CSkeleton;
class CHwVtxBufferD3D;
class CHwIdxBufferD3D;
struct MshMeshRecord;

// Material flags.
enum MaterialFlags : uint32_t {
    MATERIAL_BLENDED = 0x01,
    MATERIAL_ALPHATEST = 0x02,
    MATERIAL_DEPTHBIAS = 0x04,
    MATERIAL_ADDITIVE = 0x08,
    MATERIAL_NOCULL = 0x10,
    MATERIAL_LAST = 0x20,
    MATERIAL_TRANSPARENT = 0x3F, // drawn as a part of its own, sorted in its bucket
    MATERIAL_TEXOFFSET = 0x10000,
    MATERIAL_FACTORALPHA = 0x20000,
    MATERIAL_FRAMECOPY = 0x40000,
    MATERIAL_FACTORCOLOUR = 0x80000,
};

// A flip-book of textures for one material, from a ".an" list.
struct TexAnimList {
    TexAnimList() = default;
    TexAnimList(const TexAnimList&) = delete;
    TexAnimList& operator=(const TexAnimList&) = delete;
    // Releases every frame.
    ~TexAnimList();

    std::vector<uint32_t> frames;
    int32_t period = 0; // milliseconds
    bool loop = false;
};

struct MeshMaterial {
    static constexpr uint32_t kNameSize = 72; // 71 characters and the terminator

    D3DMATERIAL9 material;
    uint32_t texture = 0;
    uint32_t flags = 0;
    uint32_t factorAlpha = 0;
    uint32_t factorColour = 0;
    float offsetU = 0;
    float offsetV = 0;
    char textureName[kNameSize] = {};
    std::vector<std::unique_ptr<TexAnimList>> anims;
};

struct MeshSubset {
    uint32_t material = 0;
    uint32_t firstTriangle = 0;
    uint32_t triangleCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    std::vector<uint32_t> palette; // skeleton bones; 0xFFFFFFFF marks an empty entry
};

struct MeshOctreeNode {
    float minimum[3];
    float maximum[3];
    uint32_t children[8]; // 0: none
    uint32_t first;       // into the leaf triangle list
    uint32_t count;       // 0 for an inner node
};
static_assert(sizeof(MeshOctreeNode) == 64);

class CMeshBase {
public:
    enum Kind : uint32_t { kSkinned = 0, kRigid = 1, kCulled = 2 };

    explicit CMeshBase(uint32_t kind) : m_kind(kind) {}
    // Releases the buffers and the materials' textures.
    virtual ~CMeshBase();
    CMeshBase(const CMeshBase&) = delete;
    CMeshBase& operator=(const CMeshBase&) = delete;

    virtual void DrawSubset(const CSkeleton* skeleton, uint32_t subset);
    virtual void DrawOpaqueSubsets(const CSkeleton* skeleton);
    virtual void Prepare() {}
    virtual int PrepareFrame() { return 1; }
    // The subset's centre in the world; false for skinned meshes.
    virtual bool GetSubsetCentre(D3DXVECTOR3* out, const CSkeleton* skeleton, uint32_t subset);

    // Takes what the file reader read (the device buffers are made here).
    virtual void Build(MshMeshRecord& record);

    uint32_t GetKind() const { return m_kind; }
    uint32_t GetFvf() const { return m_fvf; }
    uint32_t GetInfluences() const { return m_influences; }
    uint32_t GetPaletteSize() const { return m_paletteSize; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetIndexCount() const { return m_indexCount; }
    uint32_t GetMaterialCount() const { return static_cast<uint32_t>(m_materials.size()); }
    MeshMaterial* GetMaterial(uint32_t index) {
        return index < m_materials.size() ? m_materials[index].get() : nullptr;
    }
    uint32_t GetSubsetCount() const { return static_cast<uint32_t>(m_subsets.size()); }
    const MeshSubset& GetSubset(uint32_t index) const { return m_subsets[index]; }
    const MeshMaterial* SubsetMaterial(uint32_t subset) const;
    bool IsSubsetTransparent(uint32_t subset) const;
    const D3DXVECTOR3& GetBound(int i) const { return m_bounds[i]; }
    CHwVtxBufferD3D* GetVertexBuffer() const { return m_vertices; }
    CHwIdxBufferD3D* GetIndexBuffer() const { return m_indexes; }

    static void ApplyMaterial(MeshMaterial& material);
    static void UndoMaterial(const MeshMaterial& material);

protected:
    void Bind();
    // World matrix of a bone of the skeleton (identity without one, or beyond it).
    static D3DXMATRIX BoneWorld(const CSkeleton* skeleton, uint32_t bone);
    void DrawRange(const MeshSubset& subset);
    D3DXMATRIX SubsetWorld(const CSkeleton* skeleton, uint32_t subset) const;

    uint32_t m_kind;
    CHwIdxBufferD3D* m_indexes = nullptr;
    CHwVtxBufferD3D* m_vertices = nullptr;
    uint32_t m_fvf = 0;
    uint32_t m_stride = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
    uint32_t m_indexSize = 2;
    std::vector<std::unique_ptr<MeshMaterial>> m_materials;
    std::vector<MeshSubset> m_subsets;
    uint32_t m_paletteSize = 0;
    uint32_t m_influences = 0;
    D3DXVECTOR3 m_bounds[2];
    std::vector<D3DXVECTOR3> m_centres;
    uint32_t m_boneMapCount = 0;
};

// Kind 1.
class CMesh : public CMeshBase {
public:
    CMesh() : CMeshBase(kRigid) {}
};

// Kind 0.
class CSkinnedMesh : public CMeshBase {
public:
    CSkinnedMesh() : CMeshBase(kSkinned) {}
    void DrawSubset(const CSkeleton* skeleton, uint32_t subset) override;
    void DrawOpaqueSubsets(const CSkeleton* skeleton) override;
    bool GetSubsetCentre(D3DXVECTOR3*, const CSkeleton*, uint32_t) override { return false; }
    void Build(MshMeshRecord& record) override;

    // The palette matrices of a subset: offset matrix of each entry's bone times the
    // bone's world matrix (identity where the skeleton or the map has no such bone).
    void PaletteMatrices(const CSkeleton* skeleton, uint32_t subset,
                         std::vector<D3DXMATRIXA16>* out) const;

private:
    void Begin();
    void End();
    void DrawSkinned(const CSkeleton* skeleton, uint32_t subset);

    std::vector<uint32_t> m_boneMap;
    std::vector<D3DXMATRIXA16> m_offsets;
    std::vector<D3DXMATRIXA16> m_palette; // kept between draws: no allocation per subset
};

// Kind 2.
class CCulledMesh : public CMeshBase {
public:
    CCulledMesh() : CMeshBase(kCulled) {}
    void Prepare() override;
    int PrepareFrame() override;
    void Build(MshMeshRecord& record) override;

    // After PrepareFrame: the triangles gathered for a subset.
    uint32_t GatheredTriangles(uint32_t subset) const { return m_subsets[subset].triangleCount; }

private:
    struct Triangle {
        uint16_t i0, i1, i2, subset;
        uint32_t frame;
    };
    struct Gather {
        std::vector<uint16_t> indexes;
        uint32_t first = 0xFFFF;
        uint32_t last = 0;
    };

    uint32_t m_frame = 0;
    std::vector<uint16_t> m_leafTriangles;
    std::vector<MeshOctreeNode> m_nodes;
    std::vector<Triangle> m_triangles;
    std::vector<Gather> m_gathers;
    std::vector<uint32_t> m_stack;
    std::vector<uint8_t> m_indexData; // the file's indexes, kept for Prepare
    bool m_prepared = false;
};
