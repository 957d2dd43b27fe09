// Camera paths (".cv", versions 2 to 4) and camera lists (".cdt") in the layouts the
// client reads (system/Camera.h, system/CameraMgr.h).
//
// Camera source ("scenekit cameras <source> <out folder>"; one statement a line, '#'
// starts a comment; angles in degrees; file names may hold '\', written as folders):
//   orbit NAME VERSION DURATION KEYS RADIUS HEIGHT FROM TO TARGETY
//       KEYS eye points on a circle about the y axis from angle FROM to TO, looking at
//       (0, TARGETY, 0); up (0, 1, 0).
//   dolly NAME VERSION DURATION KEYS X0 Y0 Z0 X1 Y1 Z1 TARGETY [TARGETX TARGETZ]
//       eye points on the line from (X0, Y0, Z0) to (X1, Y1, Z1), one target point:
//       (TARGETX, TARGETY, TARGETZ), or (0, TARGETY, 0) without the last two.
//   shot NAME DURATION EX EY EZ TX TY TZ
//       a version-4 static shot: one eye, one target, one up, ended after DURATION.
//   list NAME ENTRY ...     a camera list of the entries given, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

namespace scenekit {

struct CameraPath {
    int version = 3;        // 2, 3 or 4
    uint32_t duration = 0;  // milliseconds
    uint32_t keyCount = 0;  // 0: the longest of the three arrays
    bool singleEye = false; // versions 3 and 4
    bool singleTarget = false;
    std::vector<D3DXVECTOR3> eyes;
    std::vector<D3DXVECTOR3> ups;
    std::vector<D3DXVECTOR3> targets;
};

// The file's bytes; false, with the reason, when the arrays do not fit the flags.
bool BuildCameraFile(const CameraPath& path, std::vector<uint8_t>& out, std::string& error);
// u32 count, then each entry zero-terminated.
std::vector<uint8_t> BuildCameraList(const std::vector<std::string>& entries);

// Key arrays of the source's procedural paths.
CameraPath OrbitPath(int version, uint32_t duration, uint32_t keys, float radius, float height,
                     float fromDegrees, float toDegrees, float targetY);

// Writes every file of a camera source under folder.
bool WriteCameraSource(const std::string& text, const std::string& folder, std::string& error);

} // namespace scenekit
