#include "system/ClientConfig.h"

#include <cstring>

CClientConfig* g_pClientConfig = nullptr;

CClientConfig::CClientConfig() {
    g_pClientConfig = this;
}

CClientConfig::~CClientConfig() {
    if (g_pClientConfig == this) {
        g_pClientConfig = nullptr;
    }
}

void CClientConfig::SetHost(const char* host) {
    std::strncpy(m_host, host ? host : "", kHostSize - 1);
    m_host[kHostSize - 1] = '\0';
}
