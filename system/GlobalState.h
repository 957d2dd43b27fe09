// Global state: holds nothing that any part reads, kept for its place in the start-up and
// deletion orders.
#pragma once

#include <cstdint>
#include <vector>

class CGlobalState {
public:
    CGlobalState();
    ~CGlobalState();
    CGlobalState(const CGlobalState&) = delete;
    CGlobalState& operator=(const CGlobalState&) = delete;

    // Nothing reads these.
    std::vector<uint32_t> m_items;
    int32_t m_value = -1;
    bool m_flag = false;
};

extern CGlobalState* g_pGlobalState;
