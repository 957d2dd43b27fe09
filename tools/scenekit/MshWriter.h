// Models (".msh") of the three kinds: skinned (positions in the bind pose, up to four
// bones a vertex, a palette per subset), rigid (each subset in the space of one bone) and
// culled scenery (an octree over its triangles). Each piece of geometry is one subset.
//
// Text source:
//   skeleton <hrc source, relative to this file>    (bone names; the bind pose for skins)
//   mesh skinned|rigid|culled
//   material <texture name or -> <flags> <r> <g> <b> <a>
//   ellipsoid <material> <bone> <cx> <cy> <cz> <rx> <ry> <rz> <slices> <stacks>
//   tube <material> <bone from> <bone to> <radius from> <radius to> <sides> <rings> [capped]
//       (skinned: a limb from one bone to the next, blended over the joints, or down a chain
//       of bones, bending at each joint on the way; capped closes both ends)
//   box <material> <bone> <cx> <cy> <cz> <sx> <sy> <sz> <divisions>
//   grid <material> <bone> <x0> <z0> <x1> <z1> <y> <cells x> <cells z> <bump height>
// Materials are numbered from 0 within their mesh; positions are in the bone's space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "tools/scenekit/HrcWriter.h"

namespace scenekit {

struct MshVertex {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 normal{0, 1, 0};
    float u = 0, v = 0;
    uint32_t colour = 0xFFFFFFFF; // ARGB, written when the mesh has vertex colours
    uint32_t bones[4] = {0, 0, 0, 0}; // skeleton bones (skinned)
    float weights[4] = {1, 0, 0, 0};
};

struct MshPiece {
    uint32_t material = 0;
    uint32_t bone = 0; // rigid and culled: the subset's bone
    std::vector<MshVertex> vertices;
    std::vector<uint32_t> indexes; // into vertices, three a triangle
};

struct MshMaterialDesc {
    std::string texture; // empty: none
    uint32_t flags = 0;
    D3DCOLORVALUE diffuse{1, 1, 1, 1};
};

struct MshMeshDesc {
    uint32_t kind = 1; // 0 skinned, 1 rigid, 2 culled
    uint32_t influences = 4;
    bool colours = false; // a diffuse colour in every vertex
    std::vector<MshMaterialDesc> materials;
    std::vector<MshPiece> pieces;
};

constexpr uint32_t kSkinnedFvf = 0x000C | 0x1000 | 0x010 | 0x100; // XYZB4, UBYTE4, normal, 1 tex
constexpr uint32_t kRigidFvf = 0x002 | 0x010 | 0x100;             // XYZ, normal, 1 tex
constexpr uint32_t kMaxPalette = 24;

// bones: the skeleton (skinned meshes need it for their offset matrices). False with the
// reason for a palette over 24 bones, too many vertices for 16-bit scenery, a material
// out of range and the like.
bool BuildMsh(const std::vector<MshMeshDesc>& meshes, const std::vector<HrcBone>& bones,
              std::vector<uint8_t>* out, std::string* error);

bool ParseMshSource(const std::string& text, const std::string& sourcePath,
                    std::vector<MshMeshDesc>* meshes, std::vector<HrcBone>* bones,
                    std::string* error);

// Geometry helpers (also for tests): pieces in the given bone's space.
MshPiece Ellipsoid(uint32_t material, uint32_t bone, D3DXVECTOR3 centre, D3DXVECTOR3 radii,
                   int slices, int stacks);
MshPiece Box(uint32_t material, uint32_t bone, D3DXVECTOR3 centre, D3DXVECTOR3 size, int divisions);

} // namespace scenekit
