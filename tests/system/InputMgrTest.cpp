// The input manager on the real event pump of a real window (Xvfb), with keys, buttons and
// a virtual dance mat injected as SDL events; skipped without a display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/InputMapper.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/WindowWnd.h"
#include "tests/platform/input/SdlInjection.h"
#include "tests/support/FakeServices.h"
#include "tests/support/WaitFor.h"

// Found by argument lookup: InputEvent lives in the global namespace.
static bool operator==(const InputEvent& l, const InputEvent& r) {
    return l.type == r.type && l.a == r.a && l.b == r.b;
}

static std::ostream& operator<<(std::ostream& os, const InputEvent& e) {
    // Switches back to decimal at the end, so numbers printed later in the same message are not in
    // hex.
    return os << "{" << e.type << ", 0x" << std::hex << e.a << ", 0x" << e.b << std::dec << "}";
}

namespace {

constexpr int kMatButtons = 12;

using Events = std::vector<InputEvent>;

// Each test gets its own kernel, window, virtual mat and input manager, built in that order
// because each step needs what came before. Tests inject SDL events, run Frame and compare the
// events it returns.
class InputMgrTest : public testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0') {
            GTEST_SKIP() << "no X display";
        }
        // Has to be chosen before the window is made, because the injection below needs a real SDL
        // window id.
        plat::UseSdlWindowBackend();
        // The pointer is kept so tests can move the time; the kernel receives the object, and the
        // fixture does not delete it.
        m_clock = new test::FakeLocalTime;
        m_kernel =
            std::make_unique<CKernel>(new test::FakeNormalTimer, m_clock, new test::FakeNetHandler);
        m_window = std::make_unique<CWindowWnd>();
        m_window->Initialize();
        m_inject = std::make_unique<test::ScopedInputInjection>(
            SDL_GetWindowID(plat::SdlWindowOf(m_window->GetHandle())));

        // The mat is there before start-up, as a player's would be.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        m_matIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, kMatButtons, 0);
        ASSERT_GE(m_matIndex, 0) << SDL_GetError();
        // The instance id stays with the device, while an index can shift when devices come and
        // go.
        const SDL_JoystickID matId = SDL_JoystickGetDeviceInstanceID(m_matIndex);

        m_input = std::make_unique<CInputMgrDInput>();
        m_input->Initialize();
        ASSERT_TRUE(m_input->HasDanceRug());
        // SDL finds a joystick by instance id only once it has been opened, so this works only
        // after Initialize and shows that the manager opened the mat.
        m_mat = SDL_JoystickFromInstanceID(matId);
        ASSERT_NE(m_mat, nullptr) << "the first controller is not the mat";
        Frame(); // acquires the devices
    }

    // Also runs after a skip or a failed SetUp, hence the checks. The manager goes first, while
    // the mat, window and kernel it works with still exist; the mat is detached next and the
    // kernel goes last.
    void TearDown() override {
        if (m_input) {
            m_input->Shutdown();
            m_input.reset();
        }
        if (m_matIndex >= 0) {
            SDL_JoystickDetachVirtual(m_matIndex);
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
        m_inject.reset();
        m_window.reset();
        m_kernel.reset();
    }

    // One pass of the main loop: the pump takes the SDL events, the input thread moves
    // the records (waited for, so a frame sees all of them), then the update.
    const Events& Frame(size_t records = 0) {
        plat::MSG m;
        while (plat::PeekMessage(m)) {
            plat::DispatchMessage(m);
        }
        test::WaitFor([&] { return m_input->PendingRecords() >= records; });
        // The wait ends at the expected number or more; this catches any surplus, and also a wait
        // that ran out.
        EXPECT_EQ(m_input->PendingRecords(), records);
        m_input->Update();
        return m_input->GetEvents();
    }

    // Only sets the state on the virtual device. SDL turns it into an event at its next joystick
    // update, which the pump in Frame brings about.
    void Mat(int button, bool down) {
        SDL_JoystickSetVirtualButton(m_mat, button, down ? SDL_PRESSED : SDL_RELEASED);
    }

    // Button events only: moves that follow a left release stay, pointer moves (the
    // display is shared with other tests) go.
    static std::vector<uint32_t> ButtonTypes(const Events& events) {
        std::vector<uint32_t> types;
        for (size_t i = 0; i < events.size(); ++i) {
            const uint32_t t = events[i].type;
            // Down, move, left up, move becomes down, left up, move: only the move straight after
            // the left release is kept.
            if (t == INPUT_MOUSE_MOVE && (i == 0 || events[i - 1].type != INPUT_LBUTTON_UP)) {
                continue;
            }
            types.push_back(t);
        }
        return types;
    }

    test::FakeLocalTime* m_clock = nullptr;
    std::unique_ptr<CKernel> m_kernel;
    std::unique_ptr<CWindowWnd> m_window;
    std::unique_ptr<test::ScopedInputInjection> m_inject;
    // Stays negative until the mat is attached, which tells TearDown whether there is one to
    // detach.
    int m_matIndex = -1;
    // Opened by the manager and only borrowed here, so the fixture never closes it.
    SDL_Joystick* m_mat = nullptr;
    std::unique_ptr<CInputMgrDInput> m_input;
};

struct ClickCase {
    const char* name;
    uint8_t button;
    uint32_t gapMs;
    bool moveBetween;
    bool doubleClick;
};

// 499 and 500 ms pin the limit: the gap must be less than half a second. Moving the pointer
// between the presses cancels the double click even at 400 ms.
const ClickCase kClicks[] = {
    {"left 400 ms", SDL_BUTTON_LEFT, 400, false, true},
    {"left 600 ms", SDL_BUTTON_LEFT, 600, false, false},
    {"left 400 ms, moved between", SDL_BUTTON_LEFT, 400, true, false},
    {"right 400 ms", SDL_BUTTON_RIGHT, 400, false, true},
    {"middle 499 ms", SDL_BUTTON_MIDDLE, 499, false, true},
    {"middle 500 ms", SDL_BUTTON_MIDDLE, 500, false, false},
};

TEST_F(InputMgrTest, SecondPressIsADoubleClickWithinHalfASecondWithoutMoving) {
    for (const ClickCase& c : kClicks) {
        SCOPED_TRACE(c.name);
        // Left, right and middle follow each other in the event types, so this offset selects the
        // right one of each kind.
        const uint32_t i = c.button == SDL_BUTTON_LEFT ? 0 : c.button == SDL_BUTTON_RIGHT ? 1 : 2;
        const uint32_t down = INPUT_LBUTTON_DOWN + i;
        const uint32_t up = INPUT_LBUTTON_UP + i;
        // A left release is followed by a move event; the other buttons give the release alone.
        const std::vector<uint32_t> release =
            i == 0 ? std::vector<uint32_t>{up, INPUT_MOUSE_MOVE} : std::vector<uint32_t>{up};

        m_clock->time += 10000; // no earlier click counts
        m_inject->Button(c.button, true);
        EXPECT_EQ(ButtonTypes(Frame()), std::vector<uint32_t>{down});
        m_inject->Button(c.button, false);
        EXPECT_EQ(ButtonTypes(Frame()), release);
        if (c.moveBetween) {
            m_inject->Motion(2, 0);
            Frame();
        }
        m_clock->time += c.gapMs;
        m_inject->Button(c.button, true);
        // The double click comes in addition to the normal press and after it, so code that
        // handles only presses still sees both.
        const std::vector<uint32_t> second =
            c.doubleClick ? std::vector<uint32_t>{down, INPUT_LBUTTON_DBLCLK + i}
                          : std::vector<uint32_t>{down};
        EXPECT_EQ(ButtonTypes(Frame()), second);
        m_inject->Button(c.button, false);
        EXPECT_EQ(ButtonTypes(Frame()), release);
        // A third quick press starts over rather than making another double click.
        m_clock->time += 100;
        m_inject->Button(c.button, true);
        // If the second press was no double click, it counts as a first click itself, and this
        // one, 100 ms later at the same place, completes the pair.
        const std::vector<uint32_t> third =
            c.doubleClick ? std::vector<uint32_t>{down} : std::vector<uint32_t>{down, down + 7};
        EXPECT_EQ(ButtonTypes(Frame()), third);
        m_inject->Button(c.button, false);
        Frame();
    }
}

// The right button is already held when the left goes down, so the test can see which of the two
// flags is reported and from which event on.
TEST_F(InputMgrTest, HeldButtonsAndWheelShowInTheEvents) {
    m_inject->Button(SDL_BUTTON_RIGHT, true);
    Frame();
    EXPECT_EQ(m_input->GetModifierFlags(), INPUT_MOD_RBUTTON);
    m_inject->Button(SDL_BUTTON_LEFT, true);
    m_inject->Wheel(1);
    m_inject->Wheel(-2);
    const Events& events = Frame();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().type, INPUT_LBUTTON_DOWN);
    // Mouse events carry this frame's key flags only: the button flags come after them.
    EXPECT_EQ(events.front().a, 0u);
    // The two wheel movements add up within the frame: 1 - 2 is -1, times 120 gives -120. The
    // field is unsigned, so it is compared in its wrapped form.
    EXPECT_EQ(events.back(), (InputEvent{INPUT_WHEEL, INPUT_MOD_LBUTTON, uint32_t(-120)}));
    EXPECT_EQ(m_input->GetModifierFlags(), INPUT_MOD_LBUTTON) << "left wins over right";
    m_inject->Button(SDL_BUTTON_LEFT, false);
    m_inject->Button(SDL_BUTTON_RIGHT, false);
    Frame();
    EXPECT_EQ(m_input->GetModifierFlags(), 0u);
}

// Separates the two queries: IsKeyPressed holds only in the frame in which the key went down,
// IsKeyDown until its release. A held key sends no further events.
TEST_F(InputMgrTest, KeysAreBufferedAcrossFrames) {
    m_inject->Key(SDL_SCANCODE_D, true);
    m_inject->Key(SDL_SCANCODE_F, true);
    EXPECT_EQ(Frame(2), (Events{{INPUT_KEY_DOWN, 0x20, 0}, {INPUT_KEY_DOWN, 0x21, 0}}));
    EXPECT_TRUE(m_input->IsKeyPressed(0x20));
    EXPECT_TRUE(m_input->IsKeyDown(0x21));

    EXPECT_EQ(Frame(), Events{});
    EXPECT_FALSE(m_input->IsKeyPressed(0x20)) << "went down in an earlier frame";
    EXPECT_TRUE(m_input->IsKeyDown(0x20));

    m_inject->Key(SDL_SCANCODE_D, false);
    m_inject->Key(SDL_SCANCODE_PRINTSCREEN, true);
    EXPECT_EQ(Frame(2), (Events{{INPUT_KEY_UP, 0x20, 0}, {INPUT_KEY_DOWN, 0xB7, 0}}));
    EXPECT_FALSE(m_input->IsKeyDown(0x20));
    EXPECT_TRUE(m_input->IsKeyDown(0x21));
    EXPECT_TRUE(m_input->IsKeyPressed(0xB7)) << "the frame's screenshot key";
}

// Both queries describe the state at the end of the frame, so neither shows such a short tap. Code
// that must not miss it has to read the events.
TEST_F(InputMgrTest, AKeyPressedAndReleasedWithinAFrameGivesBothEvents) {
    m_inject->Key(SDL_SCANCODE_J, true);
    m_inject->Key(SDL_SCANCODE_J, false);
    EXPECT_EQ(Frame(2), (Events{{INPUT_KEY_DOWN, 0x24, 0}, {INPUT_KEY_UP, 0x24, 0}}));
    EXPECT_FALSE(m_input->IsKeyPressed(0x24));
    EXPECT_FALSE(m_input->IsKeyDown(0x24));
}

// Calls Update directly, because Frame would wait for the thread and hide the race. Twenty rounds
// give the thread many chances to be late.
TEST_F(InputMgrTest, AKeyPumpedJustBeforeTheUpdateIsThatFramesWithoutWaitingForTheThread) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        m_inject->Key(SDL_SCANCODE_K, true);
        Mat(0, true);
        plat::MSG m;
        while (plat::PeekMessage(m)) {
            plat::DispatchMessage(m);
        }
        m_input->Update(); // at once: the input thread may not have woken yet
        // Two devices: which one the thread read first is open.
        Events got = m_input->GetEvents();
        // Sorting by key code makes the order fixed: 0x25 comes before 0x80CB.
        std::sort(got.begin(), got.end(), [](auto& l, auto& r) { return l.a < r.a; });
        EXPECT_EQ(got, (Events{{INPUT_KEY_DOWN, 0x25, 0}, {INPUT_KEY_DOWN, 0x80CB, 0}}));
        m_inject->Key(SDL_SCANCODE_K, false);
        // Each device is released in its own frame, so these comparisons need no sorting.
        EXPECT_EQ(Frame(1), (Events{{INPUT_KEY_UP, 0x25, 0}}));
        Mat(0, false);
        EXPECT_EQ(Frame(1), (Events{{INPUT_KEY_UP, 0x80CB, 0}}));
    }
}

struct ModifierCase {
    SDL_Scancode key;
    uint32_t code;
    uint32_t flag;
};

const ModifierCase kModifiers[] = {
    {SDL_SCANCODE_LCTRL, 0x1D, INPUT_MOD_CTRL},   {SDL_SCANCODE_RCTRL, 0x9D, INPUT_MOD_CTRL},
    {SDL_SCANCODE_LALT, 0x38, INPUT_MOD_ALT},     {SDL_SCANCODE_RALT, 0xB8, INPUT_MOD_ALT},
    {SDL_SCANCODE_LSHIFT, 0x2A, INPUT_MOD_SHIFT}, {SDL_SCANCODE_RSHIFT, 0x36, INPUT_MOD_SHIFT},
};

// Events carry the flags left by the previous frame. Ctrl and A pressed together both carry 0; A
// released in the next frame carries the Ctrl flag. The release of Ctrl still carries its own
// flag, and only afterwards do the flags read 0.
TEST_F(InputMgrTest, ModifierFlagsReachEventsOneFrameLate) {
    for (const ModifierCase& c : kModifiers) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        m_inject->Key(c.key, true);
        m_inject->Key(SDL_SCANCODE_A, true);
        EXPECT_EQ(Frame(2), (Events{{INPUT_KEY_DOWN, c.code, 0}, {INPUT_KEY_DOWN, 0x1E, 0}}));
        EXPECT_EQ(m_input->GetModifierFlags(), c.flag);
        m_inject->Key(SDL_SCANCODE_A, false);
        EXPECT_EQ(Frame(1), (Events{{INPUT_KEY_UP, 0x1E, c.flag}}));
        m_inject->Key(c.key, false);
        EXPECT_EQ(Frame(1), (Events{{INPUT_KEY_UP, c.code, c.flag}}));
        EXPECT_EQ(m_input->GetModifierFlags(), 0u);
    }
}

// Events keep the mat bit, but the key state is stored without it: button 0 sends 0x80CB and sets
// entry 0xCB, button 8 sends 0x8001 and sets entry 0x01. Code that polls the state therefore
// cannot tell mat from keyboard.
TEST_F(InputMgrTest, MatButtonsCarryTheMatBitAndShareTheArrowsEntries) {
    for (const int button : {0, 1, 2, 3, 5, 8, 9}) {
        Mat(button, true);
    }
    EXPECT_EQ(Frame(7), (Events{{INPUT_KEY_DOWN, 0x80CB, 0},
                                {INPUT_KEY_DOWN, 0x80D0, 0},
                                {INPUT_KEY_DOWN, 0x80C8, 0},
                                {INPUT_KEY_DOWN, 0x80CD, 0},
                                {INPUT_KEY_DOWN, 0x8000, 0},
                                {INPUT_KEY_DOWN, 0x8001, 0},
                                {INPUT_KEY_DOWN, 0x801C, 0}}));
    EXPECT_TRUE(m_input->IsKeyPressed(0xCB)) << "the keyboard's left arrow entry";
    EXPECT_TRUE(m_input->IsKeyDown(0x01));
    Mat(0, false);
    EXPECT_EQ(Frame(1), (Events{{INPUT_KEY_UP, 0x80CB, 0}}));
    // The entry is shared, so releasing the mat's arrow clears what the keyboard's arrow would
    // show.
    EXPECT_FALSE(m_input->IsKeyDown(0xCB));
}

struct PageCase {
    const char* name;
    uint32_t page;
    Events mapped;
};

// The keyboard arrow and the mat arrow share the one binding for 0xCB, so the page alone decides
// which of them arrives. On the keyboard page K, the arrow and the mouse get through; on the mat
// page only the mat's arrow does.
TEST_F(InputMgrTest, OnlyTheChosenDevicesKeysReachTheMapper) {
    ASSERT_NE(g_pInputMapper, nullptr);
    g_pInputMapper->Bind(0xCB, KEY_LANE_LEFT); // a player's binding of the left arrow
    const PageCase cases[] = {
        {"keyboard",
         0,
         {{INPUT_KEY_DOWN, KEY_LANE_J, 0},
          {INPUT_KEY_DOWN, KEY_LANE_LEFT, 0},
          {INPUT_LBUTTON_DOWN, 0, 0}}},
        {"dance mat", kDanceMatBit, {{INPUT_KEY_DOWN, KEY_LANE_LEFT, 0}}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_pInputMapper->SetDevicePage(c.page);
        m_inject->Key(SDL_SCANCODE_K, true);
        m_inject->Key(SDL_SCANCODE_LEFT, true);
        Mat(0, true);
        m_inject->Button(SDL_BUTTON_LEFT, true);
        // Two keys and one mat button make three records; the mouse press is not one of them.
        const Events& events = Frame(3);
        ASSERT_GE(events.size(), 3u);
        // The page filters only the mapper's list: the manager still reports the keyboard arrow
        // when the mat is chosen.
        EXPECT_EQ(events[1], (InputEvent{INPUT_KEY_DOWN, 0xCB, 0}));
        Events mapped = g_pInputMapper->GetEvents();
        for (InputEvent& e : mapped) {
            if (e.type == INPUT_LBUTTON_DOWN) {
                e.b = 0; // the position is the pointer's, wherever it is
            }
        }
        EXPECT_EQ(mapped, c.mapped);
        // Everything is released again, so that the next case sees fresh presses.
        m_inject->Key(SDL_SCANCODE_K, false);
        m_inject->Key(SDL_SCANCODE_LEFT, false);
        Mat(0, false);
        m_inject->Button(SDL_BUTTON_LEFT, false);
        Frame(3);
    }
}

// Input that arrives while the window is inactive is dropped, not queued for later. After
// reactivation a mouse button that is still held shows up as a new press, but keys and mat buttons
// that changed meanwhile give no event.
TEST_F(InputMgrTest, NothingIsReadWhileTheWindowIsInactive) {
    m_inject->Key(SDL_SCANCODE_S, true);
    Frame(1);
    m_inject->Focus(false);
    m_inject->Key(SDL_SCANCODE_S, false);
    m_inject->Key(SDL_SCANCODE_L, true);
    Mat(3, true);
    m_inject->Button(SDL_BUTTON_LEFT, true);
    // Expects 0 records although two key changes and a mat press were injected.
    EXPECT_EQ(ButtonTypes(Frame(0)), std::vector<uint32_t>{});

    // Activation marks the devices for acquisition, as the system root does.
    m_inject->Focus(true);
    m_input->MarkReacquire();
    EXPECT_EQ(ButtonTypes(Frame(0)), std::vector<uint32_t>{INPUT_LBUTTON_DOWN});
    m_inject->Key(SDL_SCANCODE_L, false); // went down unseen: the release still counts
    Mat(3, false);
    // The left button has been held since the previous frame, so both releases carry its flag.
    EXPECT_EQ(Frame(2), (Events{{INPUT_KEY_UP, 0x26, INPUT_MOD_LBUTTON},
                                {INPUT_KEY_UP, 0x80CD, INPUT_MOD_LBUTTON}}));
    m_inject->Button(SDL_BUTTON_LEFT, false);
    Frame();
}

} // namespace
