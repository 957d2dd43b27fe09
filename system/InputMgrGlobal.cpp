// The input manager's pointer in a file of its own: parts that only ask it (the cameras)
// link without the manager, its window and the screens it feeds (the companion).
#include "system/InputMgrDInput.h"

CInputMgrDInput* g_pInputMgr = nullptr;
bool (*g_pInputKeyDown)(uint32_t code) = nullptr;
