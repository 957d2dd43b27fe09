#include "system/CameraMgr.h"

CCameraMgr* g_pCameraMgr = nullptr;

namespace {

D3DXMATRIX LookAt(float eyeY, float eyeZ, float atY) {
    D3DXMATRIX view;
    const D3DXVECTOR3 eye(0.0f, eyeY, eyeZ);
    const D3DXVECTOR3 at(0.0f, atY, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    return view;
}

} // namespace

CCameraMgr::CCameraMgr() {
    D3DXMatrixIdentity(&m_projection);
    D3DXMatrixIdentity(&m_alternative);
    g_pCameraMgr = this;
}

CCameraMgr::~CCameraMgr() {
    if (g_pCameraMgr == this) {
        g_pCameraMgr = nullptr;
    }
}

void CCameraMgr::Init() {}

void CCameraMgr::Update() {}

void CCameraMgr::ApplyViewProjection() {}

void CCameraMgr::SetFov(float fov) {
    m_fov = fov;
    m_projectionDirty = true;
    m_alternativeDirty = true;
}

void CCameraMgr::SetAspect(float aspect) {
    m_aspect = aspect;
    m_projectionDirty = true;
}

void CCameraMgr::SetViewportSize(float width, float height) {
    m_viewportWidth = width;
    m_viewportHeight = height;
    m_alternativeDirty = true;
}

const D3DXMATRIX* CCameraMgr::GetProjectionMatrix() {
    if (m_projectionDirty) {
        D3DXMatrixPerspectiveFovLH(&m_projection, m_fov, m_aspect, m_near, 75000.0f);
        m_projectionDirty = false;
    }
    return &m_projection;
}

const D3DXMATRIX* CCameraMgr::Alternative(int kind) {
    if (m_alternativeDirty || m_alternativeKind != kind) {
        if (kind == 0) {
            D3DXMatrixOrthoLH(&m_alternative, m_viewportWidth, m_viewportHeight, m_near, 1000.0f);
        } else {
            const float divisor = kind == 1 ? 115.0f : 42.0f;
            D3DXMatrixPerspectiveLH(&m_alternative, m_viewportWidth * m_near / divisor,
                                    m_viewportHeight * m_near / divisor, m_near, 1000.0f);
        }
        m_alternativeDirty = false;
        m_alternativeKind = kind;
    }
    return &m_alternative;
}

const D3DXMATRIX* CCameraMgr::GetOrthoMatrix() {
    return Alternative(0);
}

const D3DXMATRIX* CCameraMgr::GetNarrowPerspective() {
    return Alternative(1);
}

const D3DXMATRIX* CCameraMgr::GetWidePerspective() {
    return Alternative(2);
}

const D3DXMATRIX* CCameraMgr::GetPresetCamera1() {
    static const D3DXMATRIX view = LookAt(0.0f, -110.0f, 0.0f);
    return &view;
}

const D3DXMATRIX* CCameraMgr::GetPresetCamera2() {
    static const D3DXMATRIX view = LookAt(0.0f, -110.0f, 0.0f);
    return &view;
}

const D3DXMATRIX* CCameraMgr::GetPresetCamera3() {
    static const D3DXMATRIX view = LookAt(-25.0f, -30.0f, -25.0f);
    return &view;
}
