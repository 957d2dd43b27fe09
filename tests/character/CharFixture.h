// Small character fixtures written into the working folder: a biped skeleton with the
// bones the avatar and dancer look up, one-box part meshes naming their textures, plain
// textures, and the recording device with the services the avatar reaches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/TempDir.h"

namespace chartest {

// Every biped bone name; "Bip01" is the root at (0, 40, 0), "Bip01_Head" ends at
// (0, 60, 0) in the bind pose.
void WriteBiped(const std::string& path);
// A skeleton of the root "Bip01" alone (no head).
void WriteRootOnly(const std::string& path);
// A rigid one-box mesh on bone 0, one material per texture name.
void WritePart(const std::string& path, const std::vector<std::string>& textures);
// A motion of length units (30 a second) turning bone 0 about y.
void WriteMotion(const std::string& path, float length);
// A 2 x 2 picture of one colour.
void WriteTexture(const std::string& path, uint32_t argb);

// A server clock the test sets.
class ServerClock : public test::FakeNormalTimer {
public:
    uint32_t GetTime() override { return now; }
    uint32_t now = 0;
};

// The services: a recording device, a fake frame clock, the resource cache, a render
// queue; all inside a temporary working folder.
class World {
public:
    World();
    ~World();
    // The handle a texture name has (loaded now and released again: shared names match).
    uint32_t HandleOf(const std::string& name);

    test::ScopedTempDir dir;
    std::unique_ptr<CRenderSysD3D> render;
    test::FakeLocalTime* clock = nullptr;
    ServerClock* timer = nullptr;
    test::FakeNetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CRenderQueue> queue;
};

} // namespace chartest
