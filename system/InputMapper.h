// Translates the physical keys of the chosen device (keyboard or dance mat) into the
// logical play keys that the note engine and the room characters read.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "system/InputEvent.h"

// Logical play keys: the four lanes left, down, up, right, and three more for seven lanes.
enum : uint32_t {
    KEY_LANE_LEFT = 0x1F,  // S
    KEY_LANE_DOWN = 0x20,  // D
    KEY_LANE_UP = 0x21,    // F
    KEY_LANE_RIGHT = 0x39, // Space
    KEY_LANE_J = 0x24,
    KEY_LANE_K = 0x25,
    KEY_LANE_L = 0x26,
};

class CInputMapper {
public:
    CInputMapper();
    virtual ~CInputMapper();
    CInputMapper(const CInputMapper&) = delete;
    CInputMapper& operator=(const CInputMapper&) = delete;

    // K -> J, L -> K, Space -> L, and the mat arrows left, down, up, right -> S, D, F, Space.
    virtual void SetDefaultBindings();
    virtual void Reserved() {}
    // Rebinds an existing physical code (logical 0 removes it), or appends a new pair.
    virtual void Bind(uint32_t physical, uint32_t logical);
    virtual void ClearEvents() { m_events.clear(); }
    virtual const std::vector<InputEvent>& GetEvents() const { return m_events; }
    // Keeps the event when it belongs to the device page: bound keys become logical keys,
    // left-button and right-button events pass as they are.
    virtual void OnRawEvent(const InputEvent& event);
    // 0 keyboard, 0x8000 dance mat.
    virtual void SetDevicePage(uint32_t page) { m_devicePage = page; }

    uint32_t GetDevicePage() const { return m_devicePage; }
    const std::vector<std::pair<uint32_t, uint32_t>>& GetBindings() const { return m_bindings; }

private:
    std::vector<std::pair<uint32_t, uint32_t>> m_bindings;
    std::vector<InputEvent> m_events;
    uint32_t m_devicePage = 0;
};

extern CInputMapper* g_pInputMapper;
