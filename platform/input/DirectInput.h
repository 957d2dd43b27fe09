// Keyboard, mouse and game controllers in the shape the client reads them: devices that
// are acquired while the game window is active, keep a buffer of key and button records
// and raise a signal when records arrive, and a mouse polled for its relative state.
//
// Everything comes from the SDL events the window's message pump takes off SDL's queue on
// the main thread; only GetDeviceData may be called from another thread.
//
// LIMITATIONS: exclusive use of a device is not enforced and the Windows keys are never
// taken away from the desktop; joysticks report buttons only (no axes or hats).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/input/InputSignal.h"
#include "platform/window/Window.h"

namespace plat {

using DIRESULT = int32_t;

constexpr DIRESULT DI_OK = 0;
constexpr DIRESULT DI_NOEFFECT = 1;       // already in the asked state
constexpr DIRESULT DI_BUFFEROVERFLOW = 1; // records were lost since the last read
constexpr DIRESULT DIERR_GENERIC = static_cast<DIRESULT>(0x80004005u);
constexpr DIRESULT DIERR_OTHERAPPHASPRIO = static_cast<DIRESULT>(0x80070005u);
constexpr DIRESULT DIERR_NOTACQUIRED = static_cast<DIRESULT>(0x8007000Cu);
constexpr DIRESULT DIERR_INPUTLOST = static_cast<DIRESULT>(0x8007001Eu);
constexpr DIRESULT DIERR_ACQUIRED = static_cast<DIRESULT>(0x800700AAu);
constexpr DIRESULT DIERR_INVALIDPARAM = static_cast<DIRESULT>(0x80070057u);
constexpr DIRESULT DIERR_DEVICENOTREG = static_cast<DIRESULT>(0x80040154u);
constexpr DIRESULT DIERR_NOTBUFFERED = static_cast<DIRESULT>(0x80040207u);
constexpr DIRESULT DIERR_UNPLUGGED = static_cast<DIRESULT>(0x80040209u);

constexpr bool DiSucceeded(DIRESULT r) {
    return r >= 0;
}

// Cooperative levels: one of exclusive / non-exclusive and one of foreground / background.
// Foreground devices lose their acquisition when the window goes inactive.
constexpr uint32_t DISCL_EXCLUSIVE = 0x01;
constexpr uint32_t DISCL_NONEXCLUSIVE = 0x02;
constexpr uint32_t DISCL_FOREGROUND = 0x04;
constexpr uint32_t DISCL_BACKGROUND = 0x08;
constexpr uint32_t DISCL_NOWINKEY = 0x10;

enum class DataFormat { Keyboard, Mouse, Joystick };

// A buffered record. Keyboard: dwOfs is the key code; joystick: DIJOFS_BUTTON(n).
// dwData holds 0x80 while pressed, 0 when released.
struct DIDEVICEOBJECTDATA {
    uint32_t dwOfs = 0;
    uint32_t dwData = 0;
    uint32_t dwTimeStamp = 0; // milliseconds, SDL's clock
    uint32_t dwSequence = 0;  // order across all devices
};

constexpr uint32_t DIJOFS_BUTTON(uint32_t n) {
    return 48 + n;
}
constexpr uint32_t kJoystickButtons = 32;

// Relative motion since the last poll, the wheel in 120 units a notch, and the buttons
// left, right, middle, fourth (0x80 while pressed).
struct DIMOUSESTATE {
    int32_t lX = 0;
    int32_t lY = 0;
    int32_t lZ = 0;
    uint8_t rgbButtons[4] = {};
};
static_assert(sizeof(DIMOUSESTATE) == 16);

constexpr int32_t kWheelDelta = 120;

// An attached game controller: SDL's joystick instance id.
struct DIDEVICEINSTANCE {
    int32_t instanceId = -1;
    std::string name;
};

class CInputDevice {
public:
    struct Core;
    explicit CInputDevice(std::unique_ptr<Core> core);
    ~CInputDevice();
    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;

    // The format must be the device's own kind and be set before the first Acquire.
    DIRESULT SetDataFormat(DataFormat format);
    DIRESULT SetCooperativeLevel(HWND hwnd, uint32_t flags);
    // Records kept until read; 0 (the default) keeps none.
    DIRESULT SetBufferSize(uint32_t records);
    // Set whenever a record is buffered; null stops it.
    DIRESULT SetEventNotification(CInputSignal* signal);

    // Refused while a foreground device's window is inactive and for an unplugged
    // controller. Acquiring starts from an empty buffer.
    DIRESULT Acquire();
    DIRESULT Unacquire();

    // Mouse only. DIERR_INPUTLOST once after the acquisition was lost, then
    // DIERR_NOTACQUIRED.
    DIRESULT GetDeviceState(DIMOUSESTATE& state);
    // Takes up to count records, oldest first; count becomes the number taken. Any thread.
    DIRESULT GetDeviceData(DIDEVICEOBJECTDATA* records, uint32_t& count);

private:
    std::unique_ptr<Core> m_core;
};

class CDirectInput {
public:
    struct Hub;
    explicit CDirectInput(std::shared_ptr<Hub> hub);
    ~CDirectInput();
    CDirectInput(const CDirectInput&) = delete;
    CDirectInput& operator=(const CDirectInput&) = delete;

    DIRESULT CreateKeyboard(std::unique_ptr<CInputDevice>& out);
    DIRESULT CreateMouse(std::unique_ptr<CInputDevice>& out);
    // Attached game controllers in SDL's order; the callback returns false to stop.
    // Fails when controllers cannot be read at all.
    DIRESULT EnumGameControllers(const std::function<bool(const DIDEVICEINSTANCE&)>& callback);
    DIRESULT CreateDevice(const DIDEVICEINSTANCE& instance, std::unique_ptr<CInputDevice>& out);

private:
    std::shared_ptr<Hub> m_hub;
};

// Starts listening to the window's event pump (and SDL's joystick support). Main thread.
DIRESULT DirectInputCreate(std::unique_ptr<CDirectInput>& out);

} // namespace plat
