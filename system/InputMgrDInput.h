// Keyboard, mouse and dance mat.
// Temporary: only the operations start-up, the frame and shutdown call, doing nothing
// yet. The full manager replaces this file.
#pragma once

#include <cstdint>

class CInputMgrDInput {
public:
    CInputMgrDInput();
    ~CInputMgrDInput();
    CInputMgrDInput(const CInputMgrDInput&) = delete;
    CInputMgrDInput& operator=(const CInputMgrDInput&) = delete;

    void Initialize();
    void Update();
    void Shutdown();
    void MarkReacquire();
    bool IsKeyPressed(uint32_t keyCode);
};

extern CInputMgrDInput* g_pInputMgr;
