// Motions (".mot"): key tracks per bone, in motion units (30 per second). Parsed without a
// skeleton: a track's bone is checked against the skeleton that plays it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx/D3dxMath.h"
#include "system/Resource.h"

struct MotionTrack {
    uint32_t bone = 0;
    std::vector<D3DXMATRIX> matrices;
    std::vector<float> matrixTimes;
    std::vector<D3DXQUATERNION> rotations;
    std::vector<float> rotationTimes;
    std::vector<D3DXVECTOR3> positions;
    std::vector<float> positionTimes;
    std::vector<D3DXVECTOR3> scales;
    std::vector<float> scaleTimes;
};

class CMotion : public IResource {
public:
    static constexpr uint32_t kHeaderSize = 12;
    static constexpr float kCrossFadeRate = 0.002f; // per millisecond

    // Raises for a short file and for a length that is not finite and positive.
    void Parse(const uint8_t* data, uint32_t size, int flag, float extra) override;

    float GetLength() const { return m_length; }
    float GetCrossFadeRate() const { return m_crossFadeRate; }
    const std::vector<MotionTrack>& Tracks() const { return m_tracks; }

private:
    float m_length = 0;
    float m_crossFadeRate = kCrossFadeRate;
    std::vector<MotionTrack> m_tracks;
};

// The two keys around time x and the fraction between them (negative before the first
// key). Needs at least one key.
struct KeyPair {
    uint32_t lo = 0;
    uint32_t hi = 0;
    float fraction = 0;
};
KeyPair FindKeys(const std::vector<float>& times, float x);
