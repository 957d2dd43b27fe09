// Shared by the input files only: a device's state and the hub that feeds every live
// device from the window's event pump.
#pragma once

#include <SDL.h>

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/input/DirectInput.h"

namespace plat {

enum class DeviceKind { Keyboard, Mouse, Joystick };

struct CInputDevice::Core {
    Core(DeviceKind k, std::shared_ptr<CDirectInput::Hub> h) : kind(k), hub(std::move(h)) {}
    ~Core();

    // Main thread, from the hub.
    void SetWindowActive(bool active);
    void OnKey(uint8_t code, bool down, uint32_t time, uint32_t sequence);
    void OnMouseMotion(int32_t dx, int32_t dy);
    void OnMouseButton(int button, bool down);
    void OnMouseWheel(int32_t delta);
    void OnJoystickButton(uint32_t button, bool down, uint32_t time, uint32_t sequence);
    void OnUnplugged();

    // Callers hold the lock.
    void Append(const DIDEVICEOBJECTDATA& record);
    void LoseAcquisition();
    DIRESULT NotAcquiredResult();

    const DeviceKind kind;
    std::shared_ptr<CDirectInput::Hub> hub;
    uint32_t windowId = 0; // SDL's id of the cooperative window, 0 for none

    std::mutex lock; // everything below
    bool formatSet = false;
    uint32_t cooperation = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool windowActive = true; // a new window starts out active
    bool acquired = false;
    bool lost = false; // acquisition taken away, not yet reported
    bool unplugged = false;
    uint32_t bufferSize = 0;
    std::deque<DIDEVICEOBJECTDATA> buffer;
    bool overflow = false;
    CInputSignal* signal = nullptr;

    std::array<uint8_t, 256> keys{}; // keyboard: held keys by code
    int32_t dx = 0;                  // mouse: motion since the last poll
    int32_t dy = 0;
    int32_t dz = 0;
    std::array<bool, 4> buttons{};      // held now
    std::array<bool, 4> pressedSince{}; // pressed since the last poll (short clicks)
    std::array<bool, kJoystickButtons> joyButtons{};

    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID joystickId = -1;
};

struct CDirectInput::Hub {
    Hub();
    ~Hub();
    Hub(const Hub&) = delete;
    Hub& operator=(const Hub&) = delete;

    void OnEvent(const SDL_Event& e);

    int listenerId = 0;
    bool joystickUp = false;
    uint32_t sequence = 0;
    std::vector<CInputDevice::Core*> devices; // main thread only
};

} // namespace plat
