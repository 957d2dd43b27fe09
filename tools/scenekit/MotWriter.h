// Motions (".mot"). Text source:
//   skeleton <hrc source, relative to this file>   (lets tracks name their bones)
//   length <motion units>                           (30 a second)
//   track <bone name or index>
//     rot <time> <axis x> <axis y> <axis z> <degrees>
//     pos <time> <x> <y> <z>
//     scale <time> <x> <y> <z>
//     matrix <time> <16 numbers, row by row>
//     swing <axis x> <axis y> <axis z> <degrees> <period> <phase> <keys>
//       (rotation keys over the length: angle = degrees x sin(2 pi (t / period + phase)))
//     bob <x> <y> <z> <period> <phase> <keys>
//       (position keys: the bone's rest position plus the vector x sin(...); needs the
//        skeleton)
// A track with matrix keys keeps only those. Turning keys hold the bone at its rest
// position, which needs the skeleton: `mot <source> <out> <hrc source>` names it for a
// source shared by figures of several skeletons (a skeleton line in the source wins).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

namespace scenekit {

struct MotTrack {
    uint32_t bone = 0;
    std::vector<std::pair<float, D3DXMATRIX>> matrices;
    std::vector<std::pair<float, D3DXQUATERNION>> rotations; // the rotation meant
    std::vector<std::pair<float, D3DXVECTOR3>> scales;
    std::vector<std::pair<float, D3DXVECTOR3>> positions;
};

// Rotations are stored as the client reads them back (w negated).
std::vector<uint8_t> BuildMot(const std::vector<MotTrack>& tracks, float length);
// sourcePath: for the skeleton line's relative path; figurePath, if not empty, the
// skeleton source used when the text has no skeleton line.
bool ParseMotSource(const std::string& text, const std::string& sourcePath,
                    std::vector<MotTrack>* tracks, float* length, std::string* error,
                    const std::string& figurePath = "");

} // namespace scenekit
