/*
 * Turns keyboard, mouse and controller events into what a device hands its reader. The On...
 * handlers update key and button state under the device's lock and, while the device is acquired,
 * also queue records or add up mouse motion. GetDeviceData drains the queue and GetDeviceState
 * takes the motion. A device needs SetDataFormat and then Acquire before either read yields
 * anything. Once an acquisition is taken away, reads fail until Acquire succeeds again.
 */
#include <algorithm>

#include "platform/input/DirectInputInternal.h"
#include "platform/window/WindowSdl.h"

namespace plat {
namespace {

constexpr uint32_t kMaxBufferSize = 1024;
constexpr uint32_t kPressed = 0x80;

} // namespace

// The hub keeps plain pointers to its devices, so a device takes itself off the list before its
// memory goes. That list has no lock and belongs to the main thread, so devices must be destroyed
// there.
CInputDevice::Core::~Core() {
    auto& list = hub->devices;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (joystick != nullptr) {
        SDL_JoystickClose(joystick);
    }
}

void CInputDevice::Core::Append(const DIDEVICEOBJECTDATA& record) {
    if (bufferSize == 0) {
        return;
    }
    // With a buffer size of 2, a third record arriving before a read is dropped without raising
    // the signal.
    if (buffer.size() >= bufferSize) {
        overflow = true; // the newest records are the ones lost
        return;
    }
    buffer.push_back(record);
    // Set runs under the device's lock, which SetEventNotification also takes. Once that call has
    // replaced a signal, this device no longer touches the old one.
    if (signal != nullptr) {
        signal->Set();
    }
}

// Queued records stay in the buffer but can no longer be read, and the next Acquire throws them
// away.
void CInputDevice::Core::LoseAcquisition() {
    acquired = false;
    lost = true;
}

// GetDeviceState and GetDeviceData share the one flag, so whichever is called first gets
// DIERR_INPUTLOST and uses it up.
DIRESULT CInputDevice::Core::NotAcquiredResult() {
    if (lost) {
        lost = false;
        return DIERR_INPUTLOST;
    }
    return DIERR_NOTACQUIRED;
}

void CInputDevice::Core::SetWindowActive(bool active) {
    std::lock_guard<std::mutex> guard(lock);
    windowActive = active;
    // A background device only notes the change. Becoming active again does not restore a lost
    // acquisition; the owner has to call Acquire.
    if (!active && acquired && (cooperation & DISCL_FOREGROUND) != 0) {
        LoseAcquisition();
    }
}

void CInputDevice::Core::OnKey(uint8_t code, bool down, uint32_t time, uint32_t sequence) {
    std::lock_guard<std::mutex> guard(lock);
    // The state follows the keys even while not acquired, so a key released after
    // acquisition still reports its release; records only come while acquired.
    if ((keys[code] != 0) == down) {
        // A repeated press of a key already held changes nothing and so makes no record.
        return;
    }
    keys[code] = down ? 1 : 0;
    if (acquired) {
        Append({code, down ? kPressed : 0, time, sequence});
    }
}

void CInputDevice::Core::OnMouseMotion(int32_t x, int32_t y) {
    std::lock_guard<std::mutex> guard(lock);
    if (acquired) {
        dx += x;
        dy += y;
    }
}

void CInputDevice::Core::OnMouseButton(int button, bool down) {
    std::lock_guard<std::mutex> guard(lock);
    // The held state is followed even while not acquired, so a button held down across Acquire
    // shows as pressed in the first poll.
    buttons[button] = down;
    if (down && acquired) {
        pressedSince[button] = true;
    }
}

void CInputDevice::Core::OnMouseWheel(int32_t delta) {
    std::lock_guard<std::mutex> guard(lock);
    if (acquired) {
        dz += delta;
    }
}

void CInputDevice::Core::OnJoystickButton(uint32_t button, bool down, uint32_t time,
                                          uint32_t sequence) {
    // joyButtons has 32 slots, so button 31 is the last one reported.
    if (button >= kJoystickButtons) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    if (joyButtons[button] == down) {
        return;
    }
    joyButtons[button] = down;
    if (acquired) {
        Append({DIJOFS_BUTTON(button), down ? kPressed : 0, time, sequence});
    }
}

void CInputDevice::Core::OnUnplugged() {
    std::lock_guard<std::mutex> guard(lock);
    unplugged = true;
    // The loss is flagged only if there was an acquisition to lose; otherwise readers would get
    // DIERR_INPUTLOST for a device they did not hold.
    if (acquired) {
        LoseAcquisition();
    }
}

CInputDevice::CInputDevice(std::unique_ptr<Core> core) : m_core(std::move(core)) {}

CInputDevice::~CInputDevice() = default;

DIRESULT CInputDevice::SetDataFormat(DataFormat format) {
    Core& c = *m_core;
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.acquired) {
        return DIERR_ACQUIRED;
    }
    const bool matches = (format == DataFormat::Keyboard && c.kind == DeviceKind::Keyboard) ||
                         (format == DataFormat::Mouse && c.kind == DeviceKind::Mouse) ||
                         (format == DataFormat::Joystick && c.kind == DeviceKind::Joystick);
    if (!matches) {
        return DIERR_INVALIDPARAM;
    }
    c.formatSet = true;
    return DI_OK;
}

DIRESULT CInputDevice::SetCooperativeLevel(HWND hwnd, uint32_t flags) {
    const uint32_t sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const uint32_t focus = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    // Exactly one flag of each pair must be given: 0x06 (non-exclusive, foreground) passes, 0x07
    // has both sharing flags and 0x02 has no focus flag, so both are refused.
    if (sharing == 0 || sharing == (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE) || focus == 0 ||
        focus == (DISCL_FOREGROUND | DISCL_BACKGROUND)) {
        return DIERR_INVALIDPARAM;
    }
    if (focus == DISCL_FOREGROUND && hwnd == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    Core& c = *m_core;
    SDL_Window* window = SdlWindowOf(hwnd);
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.acquired) {
        return DIERR_ACQUIRED;
    }
    c.cooperation = flags;
    c.windowId = window != nullptr ? SDL_GetWindowID(window) : 0;
    return DI_OK;
}

DIRESULT CInputDevice::SetBufferSize(uint32_t records) {
    Core& c = *m_core;
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.acquired) {
        return DIERR_ACQUIRED;
    }
    // A larger request is cut to 1024 and still succeeds.
    c.bufferSize = std::min(records, kMaxBufferSize);
    return DI_OK;
}

DIRESULT CInputDevice::SetEventNotification(CInputSignal* signal) {
    Core& c = *m_core;
    std::lock_guard<std::mutex> guard(c.lock);
    c.signal = signal;
    return DI_OK;
}

DIRESULT CInputDevice::Acquire() {
    Core& c = *m_core;
    std::lock_guard<std::mutex> guard(c.lock);
    if (!c.formatSet) {
        return DIERR_INVALIDPARAM;
    }
    // SDL is asked as well as the flag, because it can know of a removal while the event for it is
    // still waiting to reach OnUnplugged.
    if (c.kind == DeviceKind::Joystick &&
        (c.unplugged || c.joystick == nullptr || !SDL_JoystickGetAttached(c.joystick))) {
        return DIERR_UNPLUGGED;
    }
    if ((c.cooperation & DISCL_FOREGROUND) != 0 && !c.windowActive) {
        return DIERR_OTHERAPPHASPRIO;
    }
    // Returning before the clearing below lets a repeated Acquire keep the records and motion
    // still waiting to be read.
    if (c.acquired) {
        return DI_NOEFFECT;
    }
    c.acquired = true;
    c.lost = false;
    c.buffer.clear();
    c.overflow = false;
    // Motion and short clicks start afresh, but keys, buttons and joyButtons are left alone
    // because they mirror what is physically held.
    c.dx = c.dy = c.dz = 0;
    c.pressedSince = {};
    return DI_OK;
}

DIRESULT CInputDevice::Unacquire() {
    Core& c = *m_core;
    std::lock_guard<std::mutex> guard(c.lock);
    // Giving the device up on purpose cancels a loss not yet reported, so the next read returns
    // DIERR_NOTACQUIRED.
    c.lost = false;
    if (!c.acquired) {
        return DI_NOEFFECT;
    }
    c.acquired = false;
    return DI_OK;
}

DIRESULT CInputDevice::GetDeviceState(DIMOUSESTATE& state) {
    Core& c = *m_core;
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.kind != DeviceKind::Mouse) {
        return DIERR_INVALIDPARAM;
    }
    if (!c.acquired) {
        return c.NotAcquiredResult();
    }
    state.lX = c.dx;
    state.lY = c.dy;
    state.lZ = c.dz;
    for (size_t i = 0; i < c.buttons.size(); ++i) {
        // A click that came and went since the last poll still shows once.
        state.rgbButtons[i] = (c.buttons[i] || c.pressedSince[i]) ? kPressed : 0;
    }
    // Motion is handed out once: moves of 3 and 4 give lX 7 in this poll and 0 in the next if the
    // mouse rests.
    c.dx = c.dy = c.dz = 0;
    c.pressedSince = {};
    return DI_OK;
}

DIRESULT CInputDevice::GetDeviceData(DIDEVICEOBJECTDATA* records, uint32_t& count) {
    Core& c = *m_core;
    std::lock_guard<std::mutex> guard(c.lock);
    if (records == nullptr) {
        count = 0;
        return DIERR_INVALIDPARAM;
    }
    if (!c.acquired) {
        count = 0;
        return c.NotAcquiredResult();
    }
    if (c.bufferSize == 0) {
        count = 0;
        return DIERR_NOTBUFFERED;
    }
    // Asking for 10 with 3 queued takes 3; asking for 2 leaves the third for the next call. An
    // empty queue is a success with count 0.
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(c.buffer.size()));
    for (uint32_t i = 0; i < n; ++i) {
        records[i] = c.buffer.front();
        c.buffer.pop_front();
    }
    count = n;
    // DI_BUFFEROVERFLOW is positive, so DiSucceeded accepts it and the records taken are valid. It
    // is reported once per overflow, even when the caller asked for 0 records.
    const DIRESULT result = c.overflow ? DI_BUFFEROVERFLOW : DI_OK;
    c.overflow = false;
    return result;
}

} // namespace plat
