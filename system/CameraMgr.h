// Cameras.
// Temporary: start-up, the frame and shutdown do nothing yet; only the projections, the
// preset cameras and the settings the 2-D previews switch are here. The full manager
// replaces this file.
#pragma once

#include <cstdint>

#include "platform/d3dx/D3dxMath.h"

class CCameraMgr {
public:
    static constexpr float kDefaultFov = 0.7853982f; // pi / 4

    CCameraMgr();
    ~CCameraMgr();
    CCameraMgr(const CCameraMgr&) = delete;
    CCameraMgr& operator=(const CCameraMgr&) = delete;

    void Init();
    void Update();
    void ApplyViewProjection();

    float GetFov() const { return m_fov; }
    float GetDefaultFov() const { return kDefaultFov; }
    // Marks both projections for rebuilding.
    void SetFov(float fov);
    void SetAspect(float aspect);
    // Marks the alternative projection for rebuilding.
    void SetViewportSize(float width, float height);
    float GetViewportWidth() const { return m_viewportWidth; }
    float GetViewportHeight() const { return m_viewportHeight; }
    float GetAspect() const { return m_aspect; }

    const D3DXMATRIX* GetProjectionMatrix();
    // The three share one matrix: the last one asked for is the one held.
    const D3DXMATRIX* GetOrthoMatrix();
    const D3DXMATRIX* GetNarrowPerspective();
    const D3DXMATRIX* GetWidePerspective();
    // Fixed cameras for the 2-D previews: 1 and 2 at (0, 0, -110) looking at the origin,
    // 3 at (0, -25, -30) looking at (0, -25, 0).
    const D3DXMATRIX* GetPresetCamera1();
    const D3DXMATRIX* GetPresetCamera2();
    const D3DXMATRIX* GetPresetCamera3();

private:
    const D3DXMATRIX* Alternative(int kind);

    float m_fov = kDefaultFov;
    float m_aspect = 4.0f / 3.0f;
    float m_near = 5.0f;
    float m_viewportWidth = 800.0f;
    float m_viewportHeight = 600.0f;
    bool m_projectionDirty = true;
    bool m_alternativeDirty = true;
    int m_alternativeKind = -1;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_alternative;
};

extern CCameraMgr* g_pCameraMgr;
