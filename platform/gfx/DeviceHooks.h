// Seams of the drawing layer for tests and tools: the recording null device, a simulated
// device loss, and counts that show whether resources were given back.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/gfx/D3d9.h"

namespace gfx {

// Every device created from now on is the null device, real window or not.
void UseNullDevice(bool on);
bool IsNullDeviceForced();

// What the null device saw. Frames are cut at Present: `frame` holds the calls since the
// last Present, `presented` those of the frame the last Present showed.
struct RecordedDraw {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    uint32_t primitives = 0;
    uint32_t fvf = 0;
    uint32_t stride = 0;
    // The vertices in the order they are drawn (indexed draws are expanded).
    std::vector<uint8_t> vertices;
    IDirect3DTexture9* textures[2] = {}; // not referenced: compare only
    IDirect3DSurface9* target = nullptr;
    bool lighting = false;
    bool blending = false;
};

struct RecordedClear {
    uint32_t flags = 0;
    D3DCOLOR color = 0;
    float z = 0;
    D3DRECT rect; // after bounding by the viewport
    IDirect3DSurface9* target = nullptr;
};

struct RecordedFrame {
    std::vector<RecordedDraw> draws;
    std::vector<RecordedClear> clears;
    uint32_t scenes = 0; // BeginScene / EndScene pairs
    // Waits for the drawing so far (event queries), each after this many draws.
    std::vector<size_t> finishes;
};

struct DeviceRecord {
    RecordedFrame frame;
    RecordedFrame presented;
    uint32_t presents = 0;
    uint32_t resets = 0;
};

// Null for a device that does not record.
const DeviceRecord* RecordOf(IDirect3DDevice9* device);

// Simulated device loss: Present reports D3DERR_DEVICELOST from now on; while lost,
// TestCooperativeLevel answers from `cooperativeLevel` (D3DERR_DEVICENOTRESET once it
// runs dry) and Reset from `reset` (D3D_OK once it runs dry). A successful Reset ends
// the loss.
struct LossScript {
    std::deque<HRESULT> cooperativeLevel;
    std::deque<HRESULT> reset;
};
void LoseDevice(IDirect3DDevice9* device, LossScript script = {});
bool IsDeviceLost(IDirect3DDevice9* device);

// Live resources of the default pool (render targets, dynamic buffers, ...), which must
// all be released before a Reset.
uint32_t LiveDefaultPoolResources(IDirect3DDevice9* device);

// The pixels of an area of a render target (A8R8G8B8, rows top first, (x2 - x1) a row):
// a reader of what a frame draws looks at a small part of it many times a frame.
HRESULT ReadTargetArea(IDirect3DDevice9* device, IDirect3DSurface9* target, const D3DRECT& area,
                       uint32_t* out);

} // namespace gfx
