// Skeletons (".hrc"). Text source, one bone a line, parents before children, the first
// bone the root:
//   bone <name> <parent name or -> <x> <y> <z> [<about x> <about y> <about z> degrees]
// The local matrix is the rotation then the translation to (x, y, z) in the parent's
// space. Children keep the order of the lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

namespace scenekit {

struct HrcBone {
    std::string name; // at most 27 characters
    int parent = -1;  // index of an earlier bone, -1 for the root
    D3DXMATRIX local;
};

bool ParseHrcSource(const std::string& text, std::vector<HrcBone>* bones, std::string* error);
// The whole figure scaled about the root's origin: meshes made on the unscaled skeleton
// keep their own bind pose, so on this one they draw that much larger.
void ScaleFigure(std::vector<HrcBone>* bones, float scale);
// Links computed from the parents.
std::vector<uint8_t> BuildHrc(const std::vector<HrcBone>& bones);

// A bone record as stored, for fixtures that need links of their own (bad ones too).
struct HrcRecord {
    D3DXMATRIX local;
    uint32_t firstChild = 0;
    uint32_t nextSibling = 0;
    std::string name;
};
std::vector<uint8_t> BuildHrcRecords(const std::vector<HrcRecord>& records);

// World matrices of the bind pose (local times the parent's world).
std::vector<D3DXMATRIX> BindPose(const std::vector<HrcBone>& bones);
int FindHrcBone(const std::vector<HrcBone>& bones, const std::string& name);
// Reads and parses a source file.
bool LoadHrcSource(const std::string& path, std::vector<HrcBone>* bones, std::string* error);

} // namespace scenekit
