/*
 * Creates keyboard, mouse and joystick devices and feeds them from SDL events. One hub listens to
 * the events and keeps a list of device cores; it picks the cores an event is meant for by kind
 * and by window or joystick id, and calls their handlers. Key and joystick button events draw
 * their sequence numbers from one counter in the hub, which gives their order across devices. The
 * hub also starts the joystick subsystem, and controller calls fail when that did not work.
 */
#include "platform/input/DirectInput.h"

#include "platform/input/DirectInputInternal.h"
#include "platform/input/KeyCodes.h"
#include "platform/window/WindowSdl.h"

namespace plat {
namespace {

// A device on window 2 takes events of window 2 and events without a window, but not those of
// window 3.
bool FromWindow(const CInputDevice::Core& d, uint32_t windowId) {
    // Pushed events may carry no window; a device without a window takes everything.
    return d.windowId == 0 || windowId == 0 || windowId == d.windowId;
}

// Left, right, middle, then the first side button, as the client numbers them.
int MouseButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

} // namespace

CDirectInput::Hub::Hub() {
    // The devices follow the window's activation themselves; SDL must not drop controller
    // events while no window of ours has the keyboard focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A failure is only remembered: keyboard and mouse work without joysticks, and the destructor
    // must not shut down what never started.
    joystickUp = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    // The listener captures this, so the hub must stay at its address until the destructor removes
    // the listener.
    listenerId = AddSdlEventListener([this](const SDL_Event& e) { OnEvent(e); });
}

CDirectInput::Hub::~Hub() {
    // Comes first, so that no event reaches the hub while it is being torn down.
    RemoveSdlEventListener(listenerId);
    if (joystickUp) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
            SDL_Quit(); // nobody else (video, sound) still uses SDL
        }
    }
}

void CDirectInput::Hub::OnEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
            e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            for (auto* d : devices) {
                // Devices without a window do not follow focus changes.
                if (d->windowId != 0 && d->windowId == e.window.windowID) {
                    d->SetWindowActive(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                }
            }
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const uint8_t code = KeyCodeFromScancode(e.key.keysym.scancode);
        // Code 0 marks a key without a code here. Such keys and repeats leave before the sequence
        // number is drawn.
        if (e.key.repeat != 0 || code == 0) {
            break; // only changes are records
        }
        // Drawn once per event, so every device that receives this key change sees the same
        // number.
        const uint32_t seq = ++sequence;
        for (auto* d : devices) {
            if (d->kind == DeviceKind::Keyboard && FromWindow(*d, e.key.windowID)) {
                d->OnKey(code, e.type == SDL_KEYDOWN, e.key.timestamp, seq);
            }
        }
        break;
    }
    case SDL_MOUSEMOTION:
        for (auto* d : devices) {
            if (d->kind == DeviceKind::Mouse && FromWindow(*d, e.motion.windowID)) {
                d->OnMouseMotion(e.motion.xrel, e.motion.yrel);
            }
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int button = MouseButtonIndex(e.button.button);
        if (button < 0) {
            break;
        }
        for (auto* d : devices) {
            if (d->kind == DeviceKind::Mouse && FromWindow(*d, e.button.windowID)) {
                d->OnMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
            }
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        int32_t notches = e.wheel.y;
        // SDL reports reversed values when the system's scroll direction is flipped, so the sign
        // is turned back: -2 becomes 2 notches.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            notches = -notches;
        }
        for (auto* d : devices) {
            if (d->kind == DeviceKind::Mouse && FromWindow(*d, e.wheel.windowID)) {
                d->OnMouseWheel(notches * kWheelDelta);
            }
        }
        break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
        const uint32_t seq = ++sequence;
        for (auto* d : devices) {
            // Matched by instance id, not by window, so a controller's buttons arrive whichever
            // window has the focus.
            if (d->kind == DeviceKind::Joystick && d->joystickId == e.jbutton.which) {
                d->OnJoystickButton(e.jbutton.button, e.jbutton.state == SDL_PRESSED,
                                    e.jbutton.timestamp, seq);
            }
        }
        break;
    }
    case SDL_JOYDEVICEREMOVED:
        for (auto* d : devices) {
            // For a removal SDL puts the instance id in which, so it can be compared with the
            // stored id.
            if (d->kind == DeviceKind::Joystick && d->joystickId == e.jdevice.which) {
                d->OnUnplugged();
            }
        }
        break;
    default:
        break;
    }
}

CDirectInput::CDirectInput(std::shared_ptr<Hub> hub) : m_hub(std::move(hub)) {}

CDirectInput::~CDirectInput() = default;

DIRESULT CDirectInput::CreateKeyboard(std::unique_ptr<CInputDevice>& out) {
    auto core = std::make_unique<CInputDevice::Core>(DeviceKind::Keyboard, m_hub);
    // The hub's list holds a plain pointer while the device owns the core, so the entry is good
    // only as long as that core lives.
    m_hub->devices.push_back(core.get());
    out = std::make_unique<CInputDevice>(std::move(core));
    return DI_OK;
}

DIRESULT CDirectInput::CreateMouse(std::unique_ptr<CInputDevice>& out) {
    auto core = std::make_unique<CInputDevice::Core>(DeviceKind::Mouse, m_hub);
    m_hub->devices.push_back(core.get());
    out = std::make_unique<CInputDevice>(std::move(core));
    return DI_OK;
}

DIRESULT
CDirectInput::EnumGameControllers(const std::function<bool(const DIDEVICEINSTANCE&)>& callback) {
    if (!m_hub->joystickUp) {
        return DIERR_GENERIC;
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        DIDEVICEINSTANCE instance;
        instance.instanceId = SDL_JoystickGetDeviceInstanceID(i);
        const char* name = SDL_JoystickNameForIndex(i);
        // SDL may have no name for a controller, and a std::string must not be built from null.
        instance.name = name != nullptr ? name : "";
        // A negative id means SDL could not identify the device at this index, so it is skipped
        // without a call.
        if (instance.instanceId >= 0 && !callback(instance)) {
            break;
        }
    }
    return DI_OK;
}

DIRESULT CDirectInput::CreateDevice(const DIDEVICEINSTANCE& instance,
                                    std::unique_ptr<CInputDevice>& out) {
    if (!m_hub->joystickUp) {
        return DIERR_GENERIC;
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Searches again by instance id because SDL's device indexes shift when controllers come
        // and go, so an index from the enumeration may now mean another one.
        if (SDL_JoystickGetDeviceInstanceID(i) != instance.instanceId) {
            continue;
        }
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (joystick == nullptr) {
            return DIERR_DEVICENOTREG;
        }
        auto core = std::make_unique<CInputDevice::Core>(DeviceKind::Joystick, m_hub);
        core->joystick = joystick;
        core->joystickId = SDL_JoystickInstanceID(joystick);
        m_hub->devices.push_back(core.get());
        out = std::make_unique<CInputDevice>(std::move(core));
        return DI_OK;
    }
    // No connected controller has this id any more, for example because it was unplugged after the
    // enumeration. The caller's pointer is left as it was.
    return DIERR_DEVICENOTREG;
}

DIRESULT DirectInputCreate(std::unique_ptr<CDirectInput>& out) {
    out = std::make_unique<CDirectInput>(std::make_shared<CDirectInput::Hub>());
    return DI_OK;
}

} // namespace plat
