// The ".msh" layout read into memory, every count and index checked against the bytes
// left and the tables it indexes; no device is needed (the fuzz target and the tools'
// tests read through here).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "system/Mesh.h"

struct MshMaterialRecord {
    D3DMATERIAL9 material;
    std::string textureName; // at most 71 characters (longer names are cut and logged)
    uint32_t flags = 0;
};

struct MshMeshRecord {
    uint32_t fvf = 0;
    uint32_t indexFormat = 0; // 101: 16-bit
    std::vector<uint8_t> indexData;
    uint32_t stride = 0;
    std::vector<uint8_t> vertexData;
    D3DXVECTOR3 bounds[2];
    std::vector<MshMaterialRecord> materials;
    uint32_t kind = 0; // 0 skinned, 1 rigid, 2 culled; others make no mesh
    uint32_t influences = 0;
    uint32_t paletteSize = 0;
    std::vector<MeshSubset> subsets;
    std::vector<D3DXVECTOR3> centres; // kinds 1 and 2
    uint32_t boneMapCount = 0;
    std::vector<D3DXMATRIXA16> offsets;  // kind 0
    std::vector<uint32_t> boneMap;       // kind 0
    std::vector<uint16_t> leafTriangles; // kind 2
    std::vector<MeshOctreeNode> nodes;   // kind 2

    uint32_t IndexSize() const { return indexFormat == kIndex16 ? 2 : 4; }
    uint32_t IndexCount() const { return static_cast<uint32_t>(indexData.size()) / IndexSize(); }
    uint32_t VertexCount() const {
        return stride == 0 ? 0 : static_cast<uint32_t>(vertexData.size()) / stride;
    }
    uint32_t IndexAt(uint32_t i) const;

    static constexpr uint32_t kIndex16 = 101;
};

namespace msh {
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kMaterialRecordSize = 408;
constexpr uint32_t kMaterialNameSize = 336;
constexpr uint32_t kSubsetHeaderSize = 24;
} // namespace msh

// Raises CZorException (function "CModel::Parse") for anything that does not fit.
void ReadMshFile(const uint8_t* data, uint32_t size, std::vector<MshMeshRecord>* out);

// The long-note form: E = length x 0.2 segments of body added to a 16-bit mesh.
void StretchLongNote(MshMeshRecord& mesh, float length);
