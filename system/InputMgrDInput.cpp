/*
 * Reads keyboard, mouse and dance mat through DirectInput and turns them into one list of events
 * per frame. A background thread waits on the keyboard and mat signals and appends packed records
 * to a raw list; the mouse is polled in Update. Update reacquires devices if asked, builds the key
 * events, then the mouse events, and hands each to the mapper and the interface. The device lock
 * guards reading and swapping of devices, the raw lock guards the record list, and where both are
 * needed the device lock is taken first. Initialize must succeed before the thread runs, and
 * Shutdown joins it before any device is released.
 */
#include "system/InputMgrDInput.h"

#include <algorithm>
#include <system_error>

#include "ZorUIMgr.h"
#include "platform/text/Gbk.h"
#include "system/FrameClock.h"
#include "system/InputMapper.h"
#include "system/LogMgr.h"
#include "system/Trace.h"
#include "system/WindowWnd.h"
#include "system/ZorException.h"


namespace {

// The raw list's lock and the frame's copy of the list are process-wide.
std::mutex g_rawLock;
// Swapped with the raw list once per frame, so the events are built without holding the lock.
std::vector<uint32_t> g_frameRaw;

constexpr uint32_t kPressedBit = 0x800000; // 0x80 in the record's data byte

enum : uint32_t {
    KEY_LCONTROL = 0x1D,
    KEY_RCONTROL = 0x9D,
    KEY_LMENU = 0x38,
    KEY_RMENU = 0xB8,
    KEY_LSHIFT = 0x2A,
    KEY_RSHIFT = 0x36,
};

// Mat buttons 0-3 are the arrows left, down, up, right; 8 and 9 Esc and Enter.
uint32_t MatCode(uint32_t offset) {
    switch (offset - plat::DIJOFS_BUTTON(0)) {
    case 0:
        return kDanceMatBit | 0xCB;
    case 1:
        return kDanceMatBit | 0xD0;
    case 2:
        return kDanceMatBit | 0xC8;
    case 3:
        return kDanceMatBit | 0xCD;
    case 8:
        return kDanceMatBit | 0x01;
    case 9:
        return kDanceMatBit | 0x1C;
    default:
        return kDanceMatBit;
    }
}

plat::HWND GameWindow() {
    return g_pWindowWnd ? g_pWindowWnd->GetHandle() : nullptr;
}

// The mask on x keeps a negative value from spilling into y. For example, x 100 and y 50 give
// 0x00320064.
uint32_t PackPos(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) << 16);
}

} // namespace

CInputMgrDInput::CInputMgrDInput() {
    m_events.reserve(32);
    m_raw.reserve(32);
    g_pInputMgr = this;
    // Looks up the global manager on each call, so it answers false when there is none.
    g_pInputKeyDown = [](uint32_t code) { return g_pInputMgr != nullptr && g_pInputMgr->IsKeyDown(code); };
}

CInputMgrDInput::~CInputMgrDInput() {
    // After a fatal error the shutdown pass did not run: the thread must still end.
    Shutdown();
    if (g_pInputMgr == this) {
        g_pInputMgr = nullptr;
        g_pInputKeyDown = nullptr;
    }
}

// A failure of DirectInput or the keyboard raises; the game can run without a mouse or a mat, so
// those are only logged or passed over. The thread starts last because it uses the devices set up
// before it.
void CInputMgrDInput::Initialize() {
    m_quitSignal.Reset();
    m_keyboardSignal.Reset();
    m_matSignal.Reset();
    // The mapper's constructor also publishes it in g_pInputMapper.
    m_mapper = std::make_unique<CInputMapper>();
    m_mapper->SetDefaultBindings();
    if (!plat::DiSucceeded(plat::DirectInputCreate(m_directInput))) {
        ZOR_RAISE("CInputMgrDInput::Initialize", "%s", plat::Gbk("不能创建Directx Input对象"));
    }
    InitKeyboard();
    InitMouse();
    InitDanceRug();
    StartInputThread();
}

void CInputMgrDInput::InitKeyboard() {
    const char* fn = "CInputMgrDInput::InitKeyboard";
    if (!plat::DiSucceeded(m_directInput->CreateKeyboard(m_keyboard))) {
        ZOR_RAISE(fn, "Error Create Keyboard device");
    }
    if (!plat::DiSucceeded(m_keyboard->SetDataFormat(plat::DataFormat::Keyboard))) {
        ZOR_RAISE(fn, "Error Set Keyboard data format");
    }
    if (!plat::DiSucceeded(m_keyboard->SetCooperativeLevel(
            GameWindow(),
            plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND | plat::DISCL_NOWINKEY))) {
        ZOR_RAISE(fn, "Error Set Keyboard cooper level");
    }
    // Buffered mode is what lets GetDeviceData return each press and release, even several between
    // two frames.
    if (!plat::DiSucceeded(m_keyboard->SetBufferSize(kDeviceBufferSize))) {
        ZOR_RAISE(fn, "Error Set Keyboard Buffer Size");
    }
}

// Neither an event signal nor a buffer is set: the mouse is read as a state once per frame in
// UpdateMouse.
void CInputMgrDInput::InitMouse() {
    if (!plat::DiSucceeded(m_directInput->CreateMouse(m_mouse))) {
        ZOR_LOG(LOG_ERROR, "CInputMgrDInput::InitMouse", "%s", plat::Gbk("无法创建鼠标设备"));
        m_mouse.reset();
        return;
    }
    m_mouse->SetDataFormat(plat::DataFormat::Mouse);
    m_mouse->SetCooperativeLevel(GameWindow(), plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND);
}

bool CInputMgrDInput::EnumDanceRugCallback(const plat::DIDEVICEINSTANCE& instance, void* context) {
    *static_cast<plat::DIDEVICEINSTANCE*>(context) = instance;
    return false; // the first controller is the mat
}

// Can run again later to pick up a mat plugged in after the start. A mat that can still be
// acquired is kept; otherwise it is taken out under the lock, released outside it, and a new
// device is fully set up before the thread can see it.
void CInputMgrDInput::InitDanceRug() {
    const char* fn = "CInputMgrDInput::InitDanceRug";
    if (!m_directInput) {
        return;
    }
    plat::DIDEVICEINSTANCE found;
    const plat::DIRESULT r = m_directInput->EnumGameControllers(
        [&found](const plat::DIDEVICEINSTANCE& i) { return EnumDanceRugCallback(i, &found); });
    if (!plat::DiSucceeded(r)) {
        ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("找不到跳舞毯"));
        return;
    }
    // A negative id is taken to mean that the callback stored no controller.
    if (found.instanceId < 0) {
        return;
    }
    if (m_mat && plat::DiSucceeded(m_mat->Acquire())) {
        return;
    }
    std::unique_ptr<plat::CInputDevice> old;
    {
        // The input thread reads the mat under this lock: it never sees a released one.
        std::lock_guard<std::mutex> guard(m_deviceLock);
        old = std::move(m_mat);
    }
    if (old) {
        old->Unacquire();
        old.reset();
    }
    std::unique_ptr<plat::CInputDevice> mat;
    if (!plat::DiSucceeded(m_directInput->CreateDevice(found, mat))) {
        ZOR_LOG(LOG_ERROR, fn, "%s", plat::Gbk("不能创建跳舞毯设备"));
        return;
    }
    mat->SetEventNotification(&m_matSignal);
    mat->SetDataFormat(plat::DataFormat::Joystick);
    mat->SetCooperativeLevel(GameWindow(), plat::DISCL_EXCLUSIVE | plat::DISCL_FOREGROUND);
    mat->SetBufferSize(kDeviceBufferSize);
    {
        std::lock_guard<std::mutex> guard(m_deviceLock);
        m_mat = std::move(mat);
    }
    // A mat found after start-up would otherwise wait for the next activation.
    m_reacquire = true;
}

void CInputMgrDInput::StartInputThread() {
    m_keyboard->SetEventNotification(&m_keyboardSignal);
    if (m_mat) {
        m_mat->SetEventNotification(&m_matSignal);
    }
    // Cleared before the thread exists; a signal left from an earlier stop could end it at once.
    m_quitSignal.Reset();
    try {
        m_thread = std::thread(&CInputMgrDInput::InputThreadMain, this);
    } catch (const std::system_error&) {
        ZOR_RAISE("CInputMgrDInput::StartInputThread", "%s", plat::Gbk("不能创建输入监视线程"));
    }
}

void CInputMgrDInput::StopInputThread() {
    // Not joinable when the thread never started or was already stopped, so repeated calls are
    // fine.
    if (m_thread.joinable()) {
        m_quitSignal.Set();
        m_thread.join();
    }
    // Detached only after the join, when nobody waits on these signals any longer.
    if (m_keyboard) {
        m_keyboard->SetEventNotification(nullptr);
    }
    if (m_mat) {
        m_mat->SetEventNotification(nullptr);
    }
}

void CInputMgrDInput::InputThreadMain() {
    plat::CInputSignal* signals[] = {&m_quitSignal, &m_keyboardSignal, &m_matSignal};
    for (;;) {
        const int which = plat::WaitForSignals(signals, 3, -1);
        // Index 0 is the quit signal; a negative result ends the thread as well.
        if (which <= 0) {
            return;
        }
        // Taken after the wait, not around it, so the frame and InitDanceRug can use the devices
        // while the thread sleeps.
        std::lock_guard<std::mutex> guard(m_deviceLock);
        if (which == 1) {
            ReadDevice(m_keyboard.get(), false);
        } else {
            ReadDevice(m_mat.get(), true);
        }
    }
}

// Moves a device's buffered records to the raw list. Both callers hold m_deviceLock, which keeps
// the device alive and the batches in order. A missing or unacquired device adds nothing.
void CInputMgrDInput::ReadDevice(plat::CInputDevice* device, bool mat) {
    if (device == nullptr) {
        return;
    }
    plat::DIDEVICEOBJECTDATA records[kDeviceBufferSize];
    // Passed in as the room in records and returned as the number read. It equals the buffer size
    // set on the devices, so one call can empty a full buffer.
    uint32_t count = kDeviceBufferSize;
    if (!plat::DiSucceeded(device->GetDeviceData(records, count))) {
        return;
    }
    std::lock_guard<std::mutex> guard(g_rawLock);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t code = mat ? MatCode(records[i].dwOfs) : (records[i].dwOfs & 0xFF);
        // Bits 0 to 15 hold the key code with its mat bit, bits 16 to 23 the data byte. Left Ctrl
        // pressed (0x1D, data 0x80) becomes 0x80001D; the mat's left arrow becomes 0x8080CB.
        m_raw.push_back(code | ((records[i].dwData & 0xFF) << 16));
    }
}

size_t CInputMgrDInput::PendingRecords() const {
    std::lock_guard<std::mutex> guard(g_rawLock);
    return m_raw.size();
}

void CInputMgrDInput::Shutdown() {
    // The thread must be gone first, since it reads the devices through their raw pointers. The
    // devices then go before the DirectInput object that made them. Every step tolerates what is
    // already released, so the destructor can repeat the call.
    StopInputThread();
    for (auto* device : {&m_mat, &m_mouse, &m_keyboard}) {
        if (*device) {
            (*device)->Unacquire();
            device->reset();
        }
    }
    m_directInput.reset();
    m_mapper.reset();
}

void CInputMgrDInput::MarkReacquire() {
    m_reacquire = true;
}

// Runs one frame of input. Keys come before the mouse because UpdateKeys rebuilds m_modifiers,
// which the mouse events then carry. The event list stays readable until the next Update.
void CInputMgrDInput::Update() {
    if (m_reacquire) {
        bool all = !m_keyboard || plat::DiSucceeded(m_keyboard->Acquire());
        if (m_mouse) {
            // Acquire stands before the && so that each device is tried even when an earlier one
            // failed. The flag stays set until all succeed in the same frame, which makes this a
            // retry per frame.
            all = plat::DiSucceeded(m_mouse->Acquire()) && all;
        }
        if (m_mat) {
            all = plat::DiSucceeded(m_mat->Acquire()) && all;
        }
        if (all) {
            m_reacquire = false;
        }
    }
    ClearEvents();
    UpdateKeys();
    UpdateMouse();
    DispatchEvents();
    if (TraceOn()) {
        // A whole click, handled: what it did is done before the next input is taken.
        for (const InputEvent& event : m_events) {
            if (event.type == INPUT_LBUTTON_UP) {
                TraceLine("click %u %u", event.b & 0xFFFF, event.b >> 16);
            }
        }
    }
}

void CInputMgrDInput::UpdateKeys() {
    {
        // What the devices hold now is taken here too, not left for the input thread to
        // hand over late: a key pressed before this frame is this frame's. The device lock
        // keeps the thread's records ahead of these.
        std::lock_guard<std::mutex> devices(m_deviceLock);
        ReadDevice(m_keyboard.get(), false);
        ReadDevice(m_mat.get(), true);
    }
    {
        std::lock_guard<std::mutex> guard(g_rawLock);
        g_frameRaw.clear();
        g_frameRaw.swap(m_raw); // both keep their storage between frames
    }
    // m_pressed describes this frame alone, while m_held carries over until a release arrives. In
    // both, the last record for a key decides.
    m_pressed.fill(0);
    for (const uint32_t raw : g_frameRaw) {
        const bool down = (raw & kPressedBit) != 0;
        // The mat bit is dropped for the tables but kept in the event: raw 0x8080CB sets entry
        // 0xCB and sends code 0x80CB.
        const uint32_t index = raw & 0xFF;
        m_pressed[index] = down ? 1 : 0;
        m_held[index] = down ? 1 : 0;
        PushEvent({down ? INPUT_KEY_DOWN : INPUT_KEY_UP, raw & 0xFFFF, m_modifiers});
    }
    // Events of this frame carried the flags of the previous one.
    m_modifiers = 0;
    if (m_held[KEY_LCONTROL] || m_held[KEY_RCONTROL]) {
        m_modifiers |= INPUT_MOD_CTRL;
    }
    if (m_held[KEY_LMENU] || m_held[KEY_RMENU]) {
        m_modifiers |= INPUT_MOD_ALT;
    }
    if (m_held[KEY_LSHIFT] || m_held[KEY_RSHIFT]) {
        m_modifiers |= INPUT_MOD_SHIFT;
    }
}

// Compares the polled button state with m_buttonHeld and emits an event for each change, then a
// move and a wheel event where they apply.
void CInputMgrDInput::UpdateMouse() {
    if (!m_mouse) {
        return;
    }
    plat::DIMOUSESTATE state;
    const plat::DIRESULT r = m_mouse->GetDeviceState(state);
    // The device is taken back now and read in the next frame; until then the button states and
    // the position stay as they were.
    if (r == plat::DIERR_INPUTLOST || r == plat::DIERR_NOTACQUIRED) {
        m_mouse->Acquire();
        return;
    }
    if (!plat::DiSucceeded(r)) {
        return;
    }
    int x = m_mouseX;
    int y = m_mouseY;
    if (g_pWindowWnd && g_pWindowWnd->GetCursorPos(x, y)) {
        int width = 0;
        int height = 0;
        g_pWindowWnd->GetClientSize(width, height);
        // A cursor outside the client area is reported at its edge, so the packed position never
        // holds a negative coordinate.
        x = std::clamp(x, 0, width);
        y = std::clamp(y, 0, height);
    }
    // Movement cancels a pending double click on all buttons. It is checked before the presses, so
    // moving and pressing within one frame counts as a first click.
    if (state.lX != 0 || state.lY != 0) {
        m_doubleClickArmed.fill(0);
    }
    const uint32_t pos = PackPos(x, y);
    for (uint32_t b = 0; b < 3; ++b) {
        const bool down = (state.rgbButtons[b] & 0x80) != 0;
        if (down && !m_buttonHeld[b]) {
            m_buttonHeld[b] = 1;
            // The down, up and double-click types each run left, right, middle, in the same order
            // as rgbButtons, so adding b selects the button: b = 1 gives INPUT_RBUTTON_DOWN.
            PushEvent({INPUT_LBUTTON_DOWN + b, m_modifiers, pos});
            const uint32_t now = FrameTime();
            // With a limit of 500, presses at 1000, 1200 and 1400 without movement give a double
            // click at 1200 only: it disarms the button, so the third press starts a new pair. The
            // double-click event follows the ordinary down event.
            if (m_doubleClickArmed[b] && now - m_lastPress[b] < m_doubleClickTime) {
                PushEvent({INPUT_LBUTTON_DBLCLK + b, m_modifiers, pos});
                m_doubleClickArmed[b] = 0;
            } else {
                m_doubleClickArmed[b] = 1;
            }
            m_lastPress[b] = now;
        } else if (!down && m_buttonHeld[b]) {
            m_buttonHeld[b] = 0;
            PushEvent({INPUT_LBUTTON_UP + b, m_modifiers, pos});
            if (b == 0) {
                PushEvent({INPUT_MOUSE_MOVE, m_modifiers, pos});
            }
        }
    }
    // Set after the button loop, so presses and releases carry only the keyboard flags, while the
    // move and wheel events below include the button. With both buttons held, only the left one is
    // flagged.
    if (m_buttonHeld[0]) {
        m_modifiers |= INPUT_MOD_LBUTTON;
    } else if (m_buttonHeld[1]) {
        m_modifiers |= INPUT_MOD_RBUTTON;
    }
    if (x != m_mouseX || y != m_mouseY) {
        m_mouseX = x;
        m_mouseY = y;
        PushEvent({INPUT_MOUSE_MOVE, m_modifiers, pos});
    }
    if (state.lZ != 0) {
        // A backward turn is negative and travels as its two's complement, so a reader must cast b
        // back to a signed value.
        PushEvent({INPUT_WHEEL, m_modifiers, static_cast<uint32_t>(state.lZ)});
    }
}

void CInputMgrDInput::PushEvent(const InputEvent& event) {
    m_events.push_back(event);
}

// The mapper is cleared first, so it holds this frame's events only, and it sees each event before
// the interface does.
void CInputMgrDInput::DispatchEvents() {
    if (m_mapper) {
        m_mapper->ClearEvents();
    }
    for (const InputEvent& event : m_events) {
        if (m_mapper) {
            m_mapper->OnRawEvent(event);
        }
        if (g_pZorUIMgr) {
            InputEvent forUi = event;
            // Code 0x80CB reaches the interface as 0xCB. The modifier flags of mouse events all
            // fit in the low byte and pass unchanged.
            forUi.a &= 0xFF; // the interface does not tell the mat from the keyboard
            g_pZorUIMgr->ProcessInput(forUi);
        }
    }
}

// The position as of the last successful mouse read, in client coordinates once the window has
// supplied one.
void CInputMgrDInput::GetMousePos(int32_t& x, int32_t& y) {
    x = m_mouseX;
    y = m_mouseY;
}

// True only in the frame that brought the press; holding the key does not repeat it. The mat bit
// in code is ignored.
bool CInputMgrDInput::IsKeyPressed(uint32_t code) {
    return m_pressed[code & 0xFF] != 0;
}

bool CInputMgrDInput::IsKeyDown(uint32_t code) {
    return m_held[code & 0xFF] != 0;
}

// Tells whether a mat device is held, not whether it can be acquired at this moment.
bool CInputMgrDInput::HasDanceRug() {
    return m_mat != nullptr;
}

void CInputMgrDInput::ClearEvents() {
    m_events.clear();
}
