#include "system/InputMgrDInput.h"

CInputMgrDInput* g_pInputMgr = nullptr;

CInputMgrDInput::CInputMgrDInput() {
    g_pInputMgr = this;
}

CInputMgrDInput::~CInputMgrDInput() {
    if (g_pInputMgr == this) {
        g_pInputMgr = nullptr;
    }
}

void CInputMgrDInput::Initialize() {}

void CInputMgrDInput::Update() {}

void CInputMgrDInput::Shutdown() {}

void CInputMgrDInput::MarkReacquire() {}

bool CInputMgrDInput::IsKeyPressed(uint32_t keyCode) {
    (void)keyCode;
    return false;
}
