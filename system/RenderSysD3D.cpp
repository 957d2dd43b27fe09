#include "system/RenderSysD3D.h"

CRenderSysD3D* g_pRenderSysD3D = nullptr;

CRenderSysD3D::CRenderSysD3D() {
    g_pRenderSysD3D = this;
}

CRenderSysD3D::~CRenderSysD3D() {
    if (g_pRenderSysD3D == this) {
        g_pRenderSysD3D = nullptr;
    }
}

void CRenderSysD3D::Initialize() {}

void CRenderSysD3D::Shutdown() {}

void CRenderSysD3D::SwapBuffers() {}

bool CRenderSysD3D::BeginScene() {
    return true;
}

void CRenderSysD3D::EndScene() {}

void CRenderSysD3D::BeginStandInBackbuffer() {}

void CRenderSysD3D::EndStandInBackbuffer() {}

void CRenderSysD3D::SetRecordRenderTarget() {}

void CRenderSysD3D::EndRecordFrame() {}

void CRenderSysD3D::ClearDepth() {}

void CRenderSysD3D::Present() {}

bool CRenderSysD3D::WriteScreenToFile(const char* path) {
    (void)path;
    return false;
}
