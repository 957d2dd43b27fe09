// Background screens. Temporary: keeps the requested type only; the full background
// manager replaces this file.
#pragma once

#include <cstdint>

class CBGMgr {
public:
    void ResetToLogin() { m_requested = 1; }
    void SetType(int type) { m_requested = type; }
    void Update() {
        if (m_requested >= 0) {
            m_type = m_requested;
            m_requested = -1;
        }
    }
    void Shutdown() {}
    int GetType() const { return m_type; }

private:
    int m_type = 0;
    int m_requested = -1;
};
