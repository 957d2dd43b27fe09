/*
 * Registers the newest instance in a global, which only that instance's destructor clears.
 */
#include "system/GlobalState.h"

CGlobalState* g_pGlobalState = nullptr;

CGlobalState::CGlobalState() {
    g_pGlobalState = this;
}

CGlobalState::~CGlobalState() {
    if (g_pGlobalState == this) {
        g_pGlobalState = nullptr;
    }
}
