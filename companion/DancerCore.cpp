// TEMPORARY: see DancerCore.h.
#include "companion/DancerCore.h"

namespace {

CDancerCore* g_core = nullptr;

} // namespace

CDancerCore::CDancerCore() {
    g_core = this;
}

CDancerCore::~CDancerCore() {
    if (g_core == this) {
        g_core = nullptr;
    }
}

CDancerCore* CDancerCore::GetInstance() {
    return g_core;
}

void CDancerCore::SetAccount(const char* user, const char* password) {
    m_user = user != nullptr ? user : "";
    m_password = password != nullptr ? password : "";
    ++m_accountCalls;
}
