// What a running item-battle effect does to a picture of the board: the effect kinds and
// the offsets, angles and scales they take at t ms after the effect started.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/d3dx/D3dxMath.h"

namespace item {

enum Effect : uint8_t {
    kFog = 1,
    kSpin = 2,
    kShake = 3,
    kWave = 4,
    kBreathe = 5,
    kNoReceptors = 6,
    kSnake = 7,
    kHidden = 8,
    kSudden = 9,
    kLaneSpeeds = 10,
    kMergeLanes = 11,
    kPulse = 12,
};

constexpr float kPi = 3.14159265f;

// Sideways shake, period 250 ms.
inline float ShakeOffset(uint32_t t) {
    return 20.0f * std::sin(0.025132742f * static_cast<float>(t) - 0.5235988f) + 10.0f;
}

// A rocking of plus and minus 45 degrees twice a second.
inline float SpinAngle(uint32_t t) {
    const float b = static_cast<float>(t % 1000) * 2.0f * kPi / 1000.0f;
    if (b < kPi / 4 || b >= 7 * kPi / 4) {
        return b >= 7 * kPi / 4 ? b - 2 * kPi : b;
    }
    if (b < 3 * kPi / 4) {
        return kPi / 2 - b;
    }
    if (b < 5 * kPi / 4) {
        return b - kPi;
    }
    return 3 * kPi / 2 - b;
}

// Fade out and in once a second: the alpha mask.
inline uint32_t BreathAlpha(uint32_t t) {
    const uint32_t v = (t % 1000) * 510 / 1000;
    return v > 255 ? 510 - v : v;
}

// 1 down to 0.5 and back, on a seven-second course that then stays at 1.
inline float PulseScale(uint32_t t) {
    const float f = static_cast<float>(t);
    if (t < 1000) {
        return 1.0f - 0.5f * f / 1000.0f;
    }
    if (t < 2000) {
        return 0.5f;
    }
    if (t < 3000) {
        return 0.5f + 0.5f * (f - 2000.0f) / 1000.0f;
    }
    if (t < 4000) {
        return 1.0f;
    }
    if (t < 5000) {
        return 1.0f - 0.5f * (f - 4000.0f) / 1000.0f;
    }
    if (t < 6000) {
        return 0.5f;
    }
    if (t < 7000) {
        return 0.5f + 0.5f * (f - 6000.0f) / 1000.0f;
    }
    return 1.0f;
}

// Scaling by s about (px, py).
inline D3DXMATRIX ScaleAbout(float px, float py, float s) {
    D3DXMATRIX a, b, c;
    D3DXMatrixTranslation(&a, -px, -py, 0.0f);
    D3DXMatrixScaling(&b, s, s, 1.0f);
    D3DXMatrixMultiply(&c, &a, &b);
    D3DXMatrixTranslation(&a, px, py, 0.0f);
    D3DXMatrixMultiply(&b, &c, &a);
    return b;
}

inline D3DXMATRIX PulseMatrix(float px, uint32_t t) {
    return ScaleAbout(px, 300.0f, PulseScale(t));
}

// Turning by angle about (px, py).
inline D3DXMATRIX TurnAbout(float px, float py, float angle) {
    D3DXMATRIX a, b, c;
    D3DXMatrixTranslation(&a, -px, -py, 0.0f);
    D3DXMatrixRotationZ(&b, angle);
    D3DXMatrixMultiply(&c, &a, &b);
    D3DXMatrixTranslation(&a, px, py, 0.0f);
    D3DXMatrixMultiply(&b, &c, &a);
    return b;
}

// The drum strip: turned by -90 degrees about the origin and moved by (70, 500).
inline D3DXMATRIX DrumTurn() {
    D3DXMATRIX r, t, m;
    D3DXMatrixRotationZ(&r, -kPi / 2);
    D3DXMatrixTranslation(&t, 70.0f, 500.0f, 0.0f);
    D3DXMatrixMultiply(&m, &r, &t);
    return m;
}

} // namespace item
