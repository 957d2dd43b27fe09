// A short additive ribbon that follows a moving pair of points (a dancer's hand swing).
// The owner pushes a sample on a fixed period (Shift, then AddPoints); the trail keeps the
// last N as a strip of N segments, newest at u = 0, and draws once it holds 2N samples.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

class IDirect3DDevice9;

struct RibbonVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class CRibbonTrail {
public:
    CRibbonTrail() = default;
    ~CRibbonTrail() { Release(); }
    CRibbonTrail(const CRibbonTrail&) = delete;
    CRibbonTrail& operator=(const CRibbonTrail&) = delete;

    // Allocates 3N + 2 vertices and 12N indexes; a second call releases the first arrays.
    // Keeps the sample count and the full flag. N of 0 creates nothing; N is held to what
    // one draw from the dynamic rings can take.
    void Create(uint32_t segments, uint32_t texture, uint32_t colour);
    // The history one segment back.
    void Shift();
    // The newest pair: a + (b - a) x 2 and c raised by 0.5; the newest middle smoothed.
    void AddPoints(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
    // Additive, depth tested and written, no culling; the states stay set. The device is
    // the render system's when none is given.
    void Render(IDirect3DDevice9* device = nullptr);
    void Release();

    uint32_t GetSegments() const { return m_segments; }
    uint32_t GetSampleCount() const { return m_samples; }
    bool IsFull() const { return m_full != 0; }
    const RibbonVertex* GetVertices() const {
        return m_vertices.empty() ? nullptr : m_vertices.data();
    }
    const uint16_t* GetIndexes() const { return m_indexes.empty() ? nullptr : m_indexes.data(); }

private:
    void SetPosition(uint32_t vertex, const D3DXVECTOR3& p);
    D3DXVECTOR3 Position(uint32_t vertex) const;

    uint32_t m_segments = 0;
    std::vector<RibbonVertex> m_vertices;
    std::vector<uint16_t> m_indexes;
    uint32_t m_texture = 0; // not owned
    uint32_t m_samples = 0;
    int32_t m_full = 0;
};
