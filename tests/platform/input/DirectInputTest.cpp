// The devices against SDL events pumped by a real window (Xvfb); skipped without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "SdlInjection.h"
#include "platform/input/DirectInput.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"

namespace {

using namespace plat;

// A buffered record cut down to offset and data, so that a whole read can be compared with a
// literal list. The sequence number is left out because its value depends on earlier events.
struct Rec {
    uint32_t ofs;
    uint32_t data;
    bool operator==(const Rec&) const = default;
};

// Lets gtest print mismatched records in hex, the way the expectations are written. The stream is
// set back to decimal so that later numbers are not affected.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "{0x" << std::hex << r.ofs << ", 0x" << r.data << std::dec << "}";
}

// Gives each test its own window, injection filter and input object. Input takes one path
// throughout: the test injects SDL events, Pump dispatches them, and the devices then hold the
// result for reading.
class DirectInputTest : public testing::Test {
protected:
    // The order matters: the backend is chosen before the window is made, and the injection needs
    // the window's SDL id. The last Pump clears events left over from creating the window, before
    // a test acquires any device.
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0') {
            GTEST_SKIP() << "no X display";
        }
        UseSdlWindowBackend();
        WindowDesc desc;
        desc.width = 320;
        desc.height = 240;
        m_hwnd = CreateGameWindow(desc, [](HWND, uint32_t, uint64_t, int64_t) { return 0; });
        ASSERT_NE(m_hwnd, nullptr) << LastWindowError();
        m_inject =
            std::make_unique<test::ScopedInputInjection>(SDL_GetWindowID(SdlWindowOf(m_hwnd)));
        ASSERT_EQ(DirectInputCreate(m_di), DI_OK);
        Pump();
    }

    // Undoes SetUp in reverse, with the devices going before the object that made them. It also
    // runs after a skip or a failed SetUp, when the window may be null.
    void TearDown() override {
        m_devices.clear();
        m_di.reset();
        m_inject.reset();
        if (m_hwnd != nullptr) {
            DestroyWindow(m_hwnd);
        }
    }

    // Handles messages until the queue is empty. Tests must call it between injecting and reading,
    // since injection alone does not reach the devices.
    static void Pump() {
        MSG m;
        while (PeekMessage(m)) {
            DispatchMessage(m);
        }
    }

    // Returns a configured device that is not yet acquired. The buffer size has to be set here
    // because an acquired device refuses the change. The fixture keeps ownership, and the pointer
    // stays valid when further devices are added, as the vector moves just the unique_ptrs.
    CInputDevice* Keyboard(uint32_t cooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) {
        std::unique_ptr<CInputDevice> d;
        EXPECT_EQ(m_di->CreateKeyboard(d), DI_OK);
        EXPECT_EQ(d->SetDataFormat(DataFormat::Keyboard), DI_OK);
        EXPECT_EQ(d->SetCooperativeLevel(m_hwnd, cooperation), DI_OK);
        EXPECT_EQ(d->SetBufferSize(32), DI_OK);
        m_devices.push_back(std::move(d));
        return m_devices.back().get();
    }

    // No buffer size is set, since the tests read the mouse through GetDeviceState.
    CInputDevice* Mouse() {
        std::unique_ptr<CInputDevice> d;
        EXPECT_EQ(m_di->CreateMouse(d), DI_OK);
        EXPECT_EQ(d->SetDataFormat(DataFormat::Mouse), DI_OK);
        EXPECT_EQ(d->SetCooperativeLevel(m_hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        m_devices.push_back(std::move(d));
        return m_devices.back().get();
    }

    // count goes in as the capacity and comes back as the number of records. The 64 places exceed
    // the 32-record buffers used here, so one call empties a device.
    static std::vector<Rec> Read(CInputDevice* d, DIRESULT expected = DI_OK) {
        DIDEVICEOBJECTDATA data[64];
        uint32_t count = 64;
        EXPECT_EQ(d->GetDeviceData(data, count), expected);
        std::vector<Rec> out;
        for (uint32_t i = 0; i < count; ++i) {
            out.push_back({data[i].dwOfs, data[i].dwData});
        }
        return out;
    }

    HWND m_hwnd = nullptr;
    std::unique_ptr<test::ScopedInputInjection> m_inject;
    std::unique_ptr<CDirectInput> m_di;
    std::vector<std::unique_ptr<CInputDevice>> m_devices;
};

TEST_F(DirectInputTest, KeyboardBuffersChangesWithPressedFlagsAndSignals) {
    CInputDevice* kb = Keyboard();
    CInputSignal signal(false);
    kb->SetEventNotification(&signal);
    ASSERT_EQ(kb->Acquire(), DI_OK);

    m_inject->Key(SDL_SCANCODE_S, true);
    m_inject->Key(SDL_SCANCODE_S, true, true); // auto-repeat is no change
    m_inject->Key(SDL_SCANCODE_F24, true);     // no code for it
    m_inject->Key(SDL_SCANCODE_S, false);
    m_inject->Key(SDL_SCANCODE_KP_ENTER, true);
    EXPECT_FALSE(signal.IsSet()) << "records arrive through the pump only";
    Pump();
    EXPECT_TRUE(signal.IsSet());
    // Five injected events leave three records: S down, S up and keypad Enter down. A press
    // carries 0x80 and a release 0.
    EXPECT_EQ(Read(kb), (std::vector<Rec>{{0x1F, 0x80}, {0x1F, 0}, {0x9C, 0x80}}));
    // Reading removes the records, so a second read finds none.
    EXPECT_TRUE(Read(kb).empty());
}

TEST_F(DirectInputTest, RecordsKeepTheirOrderAcrossDevices) {
    CInputDevice* a = Keyboard();
    CInputDevice* b = Keyboard();
    ASSERT_EQ(a->Acquire(), DI_OK);
    ASSERT_EQ(b->Acquire(), DI_OK);
    m_inject->Key(SDL_SCANCODE_D, true);
    m_inject->Key(SDL_SCANCODE_F, true);
    Pump();
    DIDEVICEOBJECTDATA data[2];
    uint32_t count = 2;
    ASSERT_EQ(a->GetDeviceData(data, count), DI_OK);
    ASSERT_EQ(count, 2u);
    // The sequence number orders records even when they come from different devices, so a later
    // change must have the higher one.
    EXPECT_LT(data[0].dwSequence, data[1].dwSequence);
    // Both keyboards get their own copy of the changes; reading the first takes nothing from the
    // second.
    EXPECT_EQ(Read(b), (std::vector<Rec>{{0x20, 0x80}, {0x21, 0x80}}));
}

// Twenty presses and releases make 40 records for a buffer of 32. The first 32 stay and the last 8
// are dropped, so the final record kept is the release of the sixteenth press.
TEST_F(DirectInputTest, AFullBufferKeepsTheOldestRecordsAndReportsTheOverflow) {
    CInputDevice* kb = Keyboard();
    ASSERT_EQ(kb->Acquire(), DI_OK);
    for (int i = 0; i < 20; ++i) {
        m_inject->Key(SDL_SCANCODE_J, true);
        m_inject->Key(SDL_SCANCODE_J, false);
    }
    Pump();
    const std::vector<Rec> got = Read(kb, DI_BUFFEROVERFLOW);
    ASSERT_EQ(got.size(), 32u);
    EXPECT_EQ(got.front(), (Rec{0x24, 0x80}));
    EXPECT_EQ(got.back(), (Rec{0x24, 0}));
    // The overflow is reported by one read and is cleared by it.
    EXPECT_TRUE(Read(kb, DI_OK).empty());
}

TEST_F(DirectInputTest, ForegroundDevicesLoseAcquisitionWithTheWindowsActivation) {
    CInputDevice* kb = Keyboard();
    CInputDevice* background = Keyboard(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    CInputDevice* mouse = Mouse();
    for (CInputDevice* d : {kb, background, mouse}) {
        ASSERT_EQ(d->Acquire(), DI_OK);
    }
    // Focus goes before the key press, so the foreground keyboard must miss L while the background
    // one still records it.
    m_inject->Focus(false);
    m_inject->Key(SDL_SCANCODE_L, true);
    Pump();
    // The first call after the loss says the input was lost; later ones say the device is not
    // acquired. The mouse follows the same two steps through GetDeviceState.
    EXPECT_TRUE(Read(kb, DIERR_INPUTLOST).empty());
    EXPECT_TRUE(Read(kb, DIERR_NOTACQUIRED).empty());
    DIMOUSESTATE state;
    EXPECT_EQ(mouse->GetDeviceState(state), DIERR_INPUTLOST);
    EXPECT_EQ(mouse->GetDeviceState(state), DIERR_NOTACQUIRED);
    // A foreground device cannot be acquired again until its window has the focus.
    EXPECT_EQ(kb->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_EQ(Read(background), (std::vector<Rec>{{0x26, 0x80}}));

    m_inject->Focus(true);
    Pump();
    // Regaining focus does not reacquire the device by itself. This call returns DI_OK, and the
    // repeat returns DI_NOEFFECT.
    ASSERT_EQ(kb->Acquire(), DI_OK);
    EXPECT_EQ(kb->Acquire(), DI_NOEFFECT);
    // The key went down unseen; its release is still a change.
    m_inject->Key(SDL_SCANCODE_L, false);
    Pump();
    EXPECT_EQ(Read(kb), (std::vector<Rec>{{0x26, 0}}));
}

// Motion adds up between polls: 3 + 4 = 7 across and -2 + 5 = 3 down. A flipped wheel event counts
// backwards, so 2 notches less 1 leave one wheel step.
TEST_F(DirectInputTest, MouseReportsMotionWheelAndShortClicksOncePerPoll) {
    CInputDevice* mouse = Mouse();
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    m_inject->Motion(3, -2);
    m_inject->Motion(4, 5);
    m_inject->Wheel(2);
    m_inject->Wheel(1, true);
    m_inject->Button(SDL_BUTTON_LEFT, true);
    m_inject->Button(SDL_BUTTON_LEFT, false);
    m_inject->Button(SDL_BUTTON_MIDDLE, true);
    Pump();
    DIMOUSESTATE s;
    ASSERT_EQ(mouse->GetDeviceState(s), DI_OK);
    EXPECT_EQ(s.lX, 7);
    EXPECT_EQ(s.lY, 3);
    EXPECT_EQ(s.lZ, 2 * kWheelDelta - kWheelDelta);
    EXPECT_EQ(s.rgbButtons[0], 0x80) << "a click between two polls shows once";
    EXPECT_EQ(s.rgbButtons[1], 0);
    EXPECT_EQ(s.rgbButtons[2], 0x80);

    // The second poll shows that reading cleared the motion and the finished left click, while the
    // middle button, still held, stays down.
    m_inject->Button(SDL_BUTTON_RIGHT, true);
    Pump();
    ASSERT_EQ(mouse->GetDeviceState(s), DI_OK);
    EXPECT_EQ(s.lX, 0);
    EXPECT_EQ(s.lY, 0);
    EXPECT_EQ(s.lZ, 0);
    EXPECT_EQ(s.rgbButtons[0], 0);
    EXPECT_EQ(s.rgbButtons[1], 0x80);
    EXPECT_EQ(s.rgbButtons[2], 0x80);
}

TEST_F(DirectInputTest, GameControllerButtonsAreBufferedUntilItIsUnplugged) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // The virtual controller has no axes, 12 buttons and no hats.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 12, 0);
    ASSERT_GE(index, 0) << SDL_GetError();

    std::vector<DIDEVICEINSTANCE> found;
    ASSERT_EQ(m_di->EnumGameControllers([&](const DIDEVICEINSTANCE& i) {
        found.push_back(i);
        return true;
    }),
              DI_OK);
    ASSERT_FALSE(found.empty());
    const DIDEVICEINSTANCE mat = found.back(); // the one just attached
    std::unique_ptr<CInputDevice> d;
    ASSERT_EQ(m_di->CreateDevice(mat, d), DI_OK);
    EXPECT_EQ(d->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    ASSERT_EQ(d->SetDataFormat(DataFormat::Joystick), DI_OK);
    ASSERT_EQ(d->SetCooperativeLevel(m_hwnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(d->SetBufferSize(32), DI_OK);
    ASSERT_EQ(d->Acquire(), DI_OK);

    // SDL finds a joystick by instance id just while it is open, so this lookup has to follow the
    // device's creation.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(mat.instanceId);
    ASSERT_NE(joystick, nullptr);
    // A virtual controller's buttons are sampled when the pump runs.
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(joystick, 9, SDL_PRESSED);
    Pump();
    // The release needs a pump of its own. Pressed and released before one sample, the button
    // would show no change.
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_RELEASED);
    Pump();
    EXPECT_EQ(Read(d.get()),
              (std::vector<Rec>{
                  {DIJOFS_BUTTON(0), 0x80}, {DIJOFS_BUTTON(9), 0x80}, {DIJOFS_BUTTON(0), 0}}));

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    Pump();
    EXPECT_TRUE(Read(d.get(), DIERR_INPUTLOST).empty());
    // Unlike a loss of focus, unplugging gives Acquire a distinct error.
    EXPECT_EQ(d->Acquire(), DIERR_UNPLUGGED);
    // This device is not in m_devices, so it is released by hand before the joystick subsystem it
    // uses is shut down.
    d.reset();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

struct SetupCase {
    const char* name;
    DataFormat format;
    uint32_t cooperation;
    bool withWindow;
    DIRESULT formatResult;
    DIRESULT cooperationResult;
};

// The rows show the rules: the format must suit the device, one sharing level and one focus level
// must be named, and a window is required for foreground use but not for background use.
const SetupCase kSetupCases[] = {
    {"keyboard", DataFormat::Keyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, true, DI_OK, DI_OK},
    {"wrong format", DataFormat::Mouse, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, true,
     DIERR_INVALIDPARAM, DI_OK},
    {"foreground needs a window", DataFormat::Keyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND,
     false, DI_OK, DIERR_INVALIDPARAM},
    {"background without window", DataFormat::Keyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND,
     false, DI_OK, DI_OK},
    {"both sharing levels", DataFormat::Keyboard,
     DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, true, DI_OK, DIERR_INVALIDPARAM},
    {"no focus level", DataFormat::Keyboard, DISCL_NONEXCLUSIVE, true, DI_OK, DIERR_INVALIDPARAM},
};

TEST_F(DirectInputTest, SetupIsChecked) {
    for (const SetupCase& c : kSetupCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CInputDevice> d;
        ASSERT_EQ(m_di->CreateKeyboard(d), DI_OK);
        EXPECT_EQ(d->SetDataFormat(c.format), c.formatResult);
        EXPECT_EQ(d->SetCooperativeLevel(c.withWindow ? m_hwnd : nullptr, c.cooperation),
                  c.cooperationResult);
        // Acquire depends on the format alone. A refused cooperative level, as in the "no focus
        // level" row, does not stop the device from being acquired.
        const bool usable = DiSucceeded(c.formatResult);
        EXPECT_EQ(DiSucceeded(d->Acquire()), usable);
        if (usable) {
            // Settings such as the buffer size are locked while the device is acquired.
            EXPECT_EQ(d->SetBufferSize(8), DIERR_ACQUIRED);
            EXPECT_EQ(d->Unacquire(), DI_OK);
            EXPECT_EQ(d->Unacquire(), DI_NOEFFECT);
        }
    }
}

} // namespace
