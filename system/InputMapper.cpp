/*
 * Filters one frame's input events by device and turns physical key codes into logical ones
 * through a list of pairs. The input manager clears the list, then passes in each event; readers
 * take the result from GetEvents until the next clear.
 */
#include "system/InputMapper.h"

#include <algorithm>

CInputMapper* g_pInputMapper = nullptr;

CInputMapper::CInputMapper() {
    m_events.reserve(32);
    g_pInputMapper = this;
}

CInputMapper::~CInputMapper() {
    // A newer mapper may already have replaced this one in the global pointer, and must stay
    // there.
    if (g_pInputMapper == this) {
        g_pInputMapper = nullptr;
    }
}

void CInputMapper::SetDefaultBindings() {
    Bind(0x25, KEY_LANE_J); // K
    Bind(0x26, KEY_LANE_K); // L
    Bind(0x39, KEY_LANE_L); // Space
    Bind(kDanceMatBit | 0xCB, KEY_LANE_LEFT);
    Bind(kDanceMatBit | 0xD0, KEY_LANE_DOWN);
    Bind(kDanceMatBit | 0xC8, KEY_LANE_UP);
    Bind(kDanceMatBit | 0xCD, KEY_LANE_RIGHT);
}

void CInputMapper::Bind(uint32_t physical, uint32_t logical) {
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(),
                                 [physical](const auto& pair) { return pair.first == physical; });
    if (it != m_bindings.end()) {
        if (logical == 0) {
            m_bindings.erase(it);
        } else {
            it->second = logical;
        }
    } else if (logical != 0) {
        m_bindings.emplace_back(physical, logical);
    }
}

void CInputMapper::OnRawEvent(const InputEvent& event) {
    // Mouse events hold modifier flags here, all below 0x100, so they count as page 0 and pass
    // only while the keyboard is chosen.
    if ((event.a & 0xFF00) != m_devicePage) {
        return;
    }
    switch (event.type) {
    case INPUT_LBUTTON_DOWN:
    case INPUT_LBUTTON_UP:
    case INPUT_RBUTTON_UP:
    case INPUT_LBUTTON_DBLCLK:
        m_events.push_back(event);
        break;
    case INPUT_KEY_DOWN:
    case INPUT_KEY_UP:
        for (const auto& [physical, logical] : m_bindings) {
            // One translation per event: 0x26 becomes 0x25 and stops, although 0x25 is itself
            // bound to 0x24. An unbound key adds nothing.
            if (physical == event.a) {
                m_events.push_back({event.type, logical, 0});
                break;
            }
        }
        break;
    default:
        break;
    }
}
