// Render system.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CRenderSysD3D {
public:
    CRenderSysD3D();
    ~CRenderSysD3D();
    CRenderSysD3D(const CRenderSysD3D&) = delete;
    CRenderSysD3D& operator=(const CRenderSysD3D&) = delete;

    void Initialize();
    void Shutdown();
    void SwapBuffers();
    bool BeginScene();
    void EndScene();
    void BeginStandInBackbuffer();
    void EndStandInBackbuffer();
    void SetRecordRenderTarget();
    void EndRecordFrame();
    void ClearDepth();
    void Present();
    bool WriteScreenToFile(const char* path);
};

extern CRenderSysD3D* g_pRenderSysD3D;
