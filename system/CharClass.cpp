/*
 * Makes the newest instance reachable globally; its destructor withdraws it.
 */
#include "system/CharClass.h"

CCharClass* g_pCharClass = nullptr;

CCharClass::CCharClass() {
    g_pCharClass = this;
}

CCharClass::~CCharClass() {
    if (g_pCharClass == this) {
        g_pCharClass = nullptr;
    }
}
