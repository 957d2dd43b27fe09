/*
 * Plays camera moves from files: a list entry is split into file name and follow flag, the file is
 * checked and copied into key arrays, and Update turns elapsed time into steps of one shared key
 * index, which the getters read. Running past the last key, or out of time on a still shot, fires
 * endOfPath. Time counts from startTime, so a camera built early needs Restart before it is shown.
 * Fixed and keyboard cameras reuse the same arrays with a single key.
 */
#include "system/Camera.h"

#include <cstdlib>
#include <cstring>

#include "platform/clock/Utilix.h"
#include "system/File.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/ZorException.h"

namespace {

constexpr float kFreeCameraTurn = 0.0058177644f; // a third of a degree per update

// DirectInput key codes of the fly camera.
constexpr uint32_t kKeyW = 0x11;
constexpr uint32_t kKeyI = 0x17;
constexpr uint32_t kKeyS = 0x1F;
constexpr uint32_t kKeyA = 0x1E;
constexpr uint32_t kKeyD = 0x20;
constexpr uint32_t kKeyJ = 0x24;
constexpr uint32_t kKeyK = 0x25;
constexpr uint32_t kKeyL = 0x26;

// Built byte by byte because header fields sit at unaligned offsets such as 17 and 18; bytes 10 27
// 00 00 give 0x2710, 10000.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

D3DXVECTOR3 ToVector(const CameraKey& k) {
    return D3DXVECTOR3(k.x, k.y, k.z);
}

bool KeyDown(uint32_t code) {
    return g_pInputKeyDown != nullptr && g_pInputKeyDown(code);
}

} // namespace

uint32_t CCamera::Now() {
    return g_pKernel != nullptr ? g_pKernel->GetLocalTime()->GetTime() : 0;
}

// The flag is the number after the second colon, or after the first when there is just one:
// "a.cv:5:1" gives file a.cv and flag 1. Without a colon the whole name goes through atoi, so a
// name starting with a letter clears the flag. A number other than 0 or 1 leaves follows as the
// caller set it, which for the constructor is true.
void CCamera::SplitEntry(const std::string& entry, std::string& file, bool& follows) {
    std::string number = entry;
    file = entry;
    const std::size_t colon = entry.find(':');
    if (colon != std::string::npos) {
        file = entry.substr(0, colon);
        const std::string rest = entry.substr(colon + 1);
        const std::size_t second = rest.find(':');
        number = second == std::string::npos ? rest : rest.substr(second + 1);
    }
    const int flag = std::atoi(number.c_str());
    if (flag == 0) {
        follows = false;
    } else if (flag == 1) {
        follows = true;
    }
}

CCamera::CCamera(const char* entry) {
    startTime = Now();
    std::string file;
    SplitEntry(entry != nullptr ? entry : "", file, followsOffset);
    CArcEntryFile in;
    if (!in.Open(file.c_str())) {
        ZOR_RAISE("CCamera::CCamera", "Camera create fail! Can't open file %s", file.c_str());
    }
    std::vector<uint8_t> bytes(in.GetSize());
    const uint32_t got = in.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    in.Close();
    bytes.resize(got);
    ReadFile(bytes.data(), bytes.size(), file.c_str());
    D3DXMatrixIdentity(&view);
    D3DXMatrixIdentity(&inverseView);
}

// Nothing is stored until magic, header, counts and total length have passed, so a raise leaves
// the members as they were.
void CCamera::ReadFile(const uint8_t* data, std::size_t size, const char* name) {
    using namespace camfile;
    int version = 0;
    if (size >= kMagicSize) {
        if (std::memcmp(data, kMagicV2, kMagicSize) == 0) {
            version = 2;
        } else if (std::memcmp(data, kMagicV3, kMagicSize) == 0) {
            version = 3;
        } else if (std::memcmp(data, kMagicV4, kMagicSize) == 0) {
            version = 4;
        }
    }
    const std::size_t headerSize = version == 2 ? 21 : 22;
    if (version == 0 || size < headerSize) {
        ZOR_RAISE("CCamera::CCamera", "Camera create fail! Not a camera file: %s", name);
    }
    const uint32_t duration = ReadU32(data + 12);
    bool eyeOne = false;
    bool targetOne = false;
    uint32_t count = 0;
    if (version == 2) {
        targetOne = data[16] != 0;
        count = ReadU32(data + 17);
    } else {
        eyeOne = data[16] != 0;
        targetOne = data[17] != 0;
        count = ReadU32(data + 18);
    }
    // A path without keys or time would divide by zero and read an empty array.
    if (count == 0 || duration == 0) {
        ZOR_RAISE("CCamera::CCamera", "Camera create fail! No keys or no duration in %s", name);
    }
    // Summed in 64 bits because count comes from the file and up to 44 bytes per key can overflow
    // 32. With 100 keys and a single target, need is (100 + 1) * 16 + 100 * 12 = 2816 bytes.
    const uint64_t eyes = eyeOne ? 1 : count;
    const uint64_t ups = eyeOne && targetOne ? 1 : count;
    const uint64_t targets = targetOne ? 1 : count;
    const uint64_t need = (eyes + targets) * kPointKeySize + ups * kUpKeySize;
    if (need > size - headerSize) {
        ZOR_RAISE("CCamera::CCamera", "Camera create fail! Camera file %s is cut short", name);
    }
    const uint8_t* p = data + headerSize;
    eyeKeys.assign(static_cast<std::size_t>(eyes), CameraKey());
    std::memcpy(eyeKeys.data(), p, static_cast<std::size_t>(eyes) * kPointKeySize);
    p += eyes * kPointKeySize;
    upKeys.assign(static_cast<std::size_t>(ups), D3DXVECTOR3(0, 0, 0));
    for (auto& up : upKeys) {
        std::memcpy(&up.x, p, 4);
        std::memcpy(&up.y, p + 4, 4);
        std::memcpy(&up.z, p + 8, 4);
        p += kUpKeySize;
    }
    targetKeys.assign(static_cast<std::size_t>(targets), CameraKey());
    std::memcpy(targetKeys.data(), p, static_cast<std::size_t>(targets) * kPointKeySize);
    singleEye = eyeOne;
    singleTarget = targetOne;
    staticShot = eyeOne && targetOne;
    // Version 2 has no single-eye flag and so cannot be a still shot; this duration is not used
    // for it.
    staticDuration = version == 2 ? 0 : duration;
    keyCount = count;
    keyIndex = 0;
    // 300 keys over 10000 ms give 0.03 keys per millisecond.
    speed = static_cast<float>(count) / static_cast<float>(duration);
}

CCamera::CCamera(const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
    startTime = Now();
    followsOffset = false;
    singleTarget = true;
    speed = 0.0f; // one key: never advances, never ends
    keyCount = 1;
    eyeKeys.assign(1, CameraKey{eye.x, eye.y, eye.z, 0});
    upKeys.assign(1, D3DXVECTOR3(0, 1, 0));
    targetKeys.assign(1, CameraKey{target.x, target.y, target.z, 0});
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    D3DXMatrixInverse(&inverseView, nullptr, &view);
    const D3DXVECTOR3 towards = target - eye;
    D3DXVec3Normalize(&viewDirection, &towards);
}

void CCamera::Update() {
    const uint32_t now = Now();
    const uint32_t elapsed = now - startTime;
    // In float, as the key rate is: 100 ms at 0.01 keys/ms is one whole key.
    const float whole = static_cast<float>(elapsed) * speed;
    // The cap keeps the float-to-integer conversion in range and the 64-bit sum below from
    // overflowing.
    const uint64_t steps = whole >= 4294967296.0f ? 0xFFFFFFFFu : static_cast<uint64_t>(whole);
    if (staticShot) {
        // startTime stays put here, so the signal repeats on each update past the duration until
        // the camera is restarted or no longer updated.
        if (elapsed >= staticDuration) {
            endOfPath.Fire1(reinterpret_cast<uintptr_t>(this));
        }
        return;
    }
    // startTime is left alone until a whole key has passed, so short frames add up: at 0.03
    // keys/ms, updates 16 ms apart give 0.48, 0.96, then 1.44, which moves one key.
    if (steps == 0) {
        return;
    }
    startTime = now;
    const uint64_t next = keyIndex + steps;
    // With 10 keys, index 8 plus 2 steps is 10, past the last index 9: hold there and signal the
    // end.
    if (next >= keyCount) {
        keyIndex = keyCount - 1;
        // Last: a handler may restart this camera.
        endOfPath.Fire1(reinterpret_cast<uintptr_t>(this));
        return;
    }
    keyIndex = static_cast<uint32_t>(next);
}

D3DXVECTOR3 CCamera::GetEye() const {
    const D3DXVECTOR3 eye = ToVector(eyeKeys[singleEye ? 0 : keyIndex]);
    return followsOffset ? eye + offset : eye;
}

D3DXVECTOR3 CCamera::GetTarget() const {
    const D3DXVECTOR3 target = ToVector(targetKeys[singleTarget ? 0 : keyIndex]);
    return followsOffset ? target + offset : target;
}

// The up array shrinks to one vector just when both single flags are set, so a single eye or
// target alone still indexes it by key.
D3DXVECTOR3 CCamera::GetUp() const {
    return upKeys[staticShot ? 0 : keyIndex];
}

void CCamera::Restart() {
    keyIndex = 0;
    startTime = Now();
}

// Forward starts as (-0.577, -0.577, 0.577), from (50, 50, -50) to the origin; world up crossed
// with it gives right as (0.707, 0, 0.707).
CFreeCamera::CFreeCamera() : CCamera(D3DXVECTOR3(50, 50, -50), D3DXVECTOR3(0, 0, 0)) {
    const D3DXVECTOR3 towards = GetTarget() - GetEye();
    D3DXVec3Normalize(&forward, &towards);
    const D3DXVECTOR3 worldUp(0, 1, 0);
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, &worldUp, &forward);
    D3DXVec3Normalize(&right, &side);
}

// Replaces path playback and ignores the clock: moves and turns are per call. Of two opposing turn
// keys the later test wins (K over I, J over L), while opposing move keys cancel out.
void CFreeCamera::Update() {
    float pitch = 0;
    if (KeyDown(kKeyI)) {
        pitch = 1;
    }
    if (KeyDown(kKeyK)) {
        pitch = -1;
    }
    float yaw = 0;
    if (KeyDown(kKeyL)) {
        yaw = 1;
    }
    if (KeyDown(kKeyJ)) {
        yaw = -1;
    }
    D3DXVECTOR3& up = upKeys[0];
    D3DXMATRIX turn;
    if (pitch != 0) {
        D3DXMatrixRotationAxis(&turn, &right, pitch * kFreeCameraTurn);
        D3DXVec3TransformCoord(&forward, &forward, &turn);
        D3DXVec3TransformCoord(&up, &up, &turn);
    }
    if (yaw != 0) {
        // Yaw turns about the world's vertical, not the camera's own up, so a pitched camera still
        // swings around level.
        const D3DXVECTOR3 worldUp(0, 1, 0);
        D3DXMatrixRotationAxis(&turn, &worldUp, yaw * kFreeCameraTurn);
        D3DXVec3TransformCoord(&forward, &forward, &turn);
        D3DXVec3TransformCoord(&up, &up, &turn);
    }
    CameraKey& eye = eyeKeys[0];
    D3DXVECTOR3 move(0, 0, 0);
    if (KeyDown(kKeyW)) {
        move += forward;
    }
    if (KeyDown(kKeyS)) {
        move -= forward;
    }
    if (KeyDown(kKeyD)) {
        move += right;
    }
    if (KeyDown(kKeyA)) {
        move -= right;
    }
    eye.x += move.x;
    eye.y += move.y;
    eye.z += move.z;
    // Repeated turns add rounding error, so the axes are made unit length and perpendicular again:
    // right from up x forward, then up from forward x right. Each step uses the result of the one
    // before.
    D3DXVec3Normalize(&forward, &forward);
    D3DXVECTOR3 side;
    D3DXVec3Cross(&side, &up, &forward);
    D3DXVec3Normalize(&right, &side);
    D3DXVECTOR3 upNew;
    D3DXVec3Cross(&upNew, &forward, &right);
    D3DXVec3Normalize(&up, &upNew);
    const D3DXVECTOR3 eyePoint = ToVector(eye);
    const D3DXVECTOR3 target = ToVector(targetKeys[0]);
    D3DXMatrixLookAtLH(&view, &eyePoint, &target, &up);
}
