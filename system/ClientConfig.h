// The client configuration: window size and mode, the command line's host, port, movie
// flag and area number. Temporary: config.dat and serverconfig.dat are not read yet; the
// full configuration replaces this file.
#pragma once

#include <cstdint>

class CClientConfig {
public:
    static constexpr int kHostSize = 256;

    CClientConfig();
    ~CClientConfig();
    CClientConfig(const CClientConfig&) = delete;
    CClientConfig& operator=(const CClientConfig&) = delete;

    // Copies the login host, cut to the field's size.
    void SetHost(const char* host);
    const char* GetHost() const { return m_host; }

    int32_t port = 0;
    uint8_t movieEnabled = 0;
    uint8_t areaNumber = 0;
    bool fullScreen = false;
    int32_t width = 800;
    int32_t height = 600;

private:
    char m_host[kHostSize] = {};
};

extern CClientConfig* g_pClientConfig;
