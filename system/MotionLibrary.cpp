#include "system/MotionLibrary.h"

CMotionLibrary* g_pMotionLibrary = nullptr;

CMotionLibrary::CMotionLibrary() {
    g_pMotionLibrary = this;
}

CMotionLibrary::~CMotionLibrary() {
    if (g_pMotionLibrary == this) {
        g_pMotionLibrary = nullptr;
    }
}
