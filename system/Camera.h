// Cameras: a fixed eye and target, or a path of keys read from a camera file and played
// over the file's duration, with an end-of-path signal; and the keyboard fly camera.
//
// Camera file (".cv"), little-endian:
//   version 2: "CV0000000002", u32 duration D (ms), u8 single target, u32 key count N,
//              N eye keys, N up vectors, 1 or N target keys;
//   versions 3, 4 ("CV0000000003", "CV0000000004"): magic, u32 D, u8 single eye,
//              u8 single target, u32 N, 1 or N eye keys, up vectors (1 when both single
//              flags are set, else N), 1 or N target keys.
// An eye or target key is 16 bytes (x, y, z float and 4 unread bytes), an up vector 12.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "platform/d3dx/D3dxMath.h"

namespace camfile {

constexpr std::size_t kMagicSize = 12;
constexpr const char* kMagicV2 = "CV0000000002";
constexpr const char* kMagicV3 = "CV0000000003";
constexpr const char* kMagicV4 = "CV0000000004";
constexpr uint32_t kPointKeySize = 16;
constexpr uint32_t kUpKeySize = 12;

} // namespace camfile

struct CameraKey {
    float x = 0, y = 0, z = 0;
    uint32_t unused = 0;
};
static_assert(sizeof(CameraKey) == camfile::kPointKeySize);

class CCamera {
public:
    // A path camera from a list entry ("file[:unread[:flag]]"); raises "Camera create
    // fail! ..." when the file does not open or does not hold a usable path.
    explicit CCamera(const char* entry);
    // A fixed camera: one key, up (0, 1, 0), never moves and never ends.
    CCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& target);
    virtual ~CCamera() = default;
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Advances the key index by the whole keys the frame clock has passed.
    virtual void Update();

    // The key shown now, plus the stage offset when the camera follows it.
    D3DXVECTOR3 GetEye() const;
    D3DXVECTOR3 GetTarget() const;
    // The up vector the manager builds its view with.
    D3DXVECTOR3 GetUp() const;
    void Restart();

    // Reads a camera file held in memory; raises "Camera create fail! ..." naming it.
    void ReadFile(const uint8_t* data, std::size_t size, const char* name);

    // Splits a list entry: the file's name and whether the camera follows the stage offset.
    static void SplitEntry(const std::string& entry, std::string& file, bool& followsOffset);

    bool singleEye = false;
    bool singleTarget = false;
    bool followsOffset = true;
    bool staticShot = false;
    uint32_t keyCount = 0;
    std::vector<CameraKey> eyeKeys;
    std::vector<D3DXVECTOR3> upKeys;
    std::vector<CameraKey> targetKeys;
    uint32_t keyIndex = 0;
    D3DXMATRIX view;
    D3DXMATRIX inverseView;
    D3DXVECTOR3 viewDirection{0, 0, 0};
    float speed = 0.2f; // keys per millisecond
    uint32_t startTime = 0;
    uint32_t staticDuration = 0;
    D3DXVECTOR3 offset{0, 0, 0};
    // Fired with the camera at the end of its path.
    CDelegateList endOfPath;

protected:
    static uint32_t Now();
};

class CFreeCamera : public CCamera {
public:
    CFreeCamera();
    // I/K pitch, J/L yaw, W/S forward and back, A/D sideways; the target stays put.
    void Update() override;

    D3DXVECTOR3 forward;
    D3DXVECTOR3 right;
};
