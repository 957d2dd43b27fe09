// Keyboard, mouse and dance mat, turned once a frame into the frame's input records that
// go to the input mapper and the UI manager. Keys and mat buttons arrive on an input
// thread of their own, and each update also takes what the devices hold at once; the
// mouse is polled.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/input/DirectInput.h"
#include "system/InputEvent.h"

class CInputMapper;

class CInputMgrDInput {
public:
    static constexpr uint32_t kDoubleClickTime = 500; // frame-clock milliseconds
    static constexpr uint32_t kDeviceBufferSize = 32;

    CInputMgrDInput();
    virtual ~CInputMgrDInput();
    CInputMgrDInput(const CInputMgrDInput&) = delete;
    CInputMgrDInput& operator=(const CInputMgrDInput&) = delete;

    // Creates the mapper, the devices and the input thread; raises when the keyboard or
    // the thread cannot be had. A missing mouse or mat is logged.
    virtual void Initialize();
    virtual void Shutdown();
    // The devices are acquired again in the next update (the window was activated).
    virtual void MarkReacquire();
    // Once per idle pass while the window is active: this frame's records, then dispatch.
    virtual void Update();
    virtual void PushEvent(const InputEvent& event);
    // Each record to the mapper, then (without the mat bit) to the UI manager.
    virtual void DispatchEvents();
    virtual void GetMousePos(int32_t& x, int32_t& y);
    // The key went down this frame / is held (low byte of the code: a mat arrow and the
    // keyboard arrow of the same direction share one entry).
    virtual bool IsKeyPressed(uint32_t code);
    virtual bool IsKeyDown(uint32_t code);
    virtual bool HasDanceRug();
    // Takes the first attached game controller as the mat; the entry states call it again.
    virtual void InitDanceRug();
    virtual void ClearEvents();

    const std::vector<InputEvent>& GetEvents() const { return m_events; }
    uint32_t GetModifierFlags() const { return m_modifiers; }
    // The devices are still to be acquired again (see MarkReacquire).
    bool IsReacquirePending() const { return m_reacquire; }
    // Records the input thread has handed over that no update has taken yet.
    size_t PendingRecords() const;

private:
    void InitKeyboard();
    void InitMouse();
    void StartInputThread();
    void StopInputThread();
    void InputThreadMain();
    void ReadDevice(plat::CInputDevice* device, bool mat);
    void UpdateKeys();
    void UpdateMouse();
    static bool EnumDanceRugCallback(const plat::DIDEVICEINSTANCE& instance, void* context);

    std::unique_ptr<CInputMapper> m_mapper;
    std::unique_ptr<plat::CDirectInput> m_directInput;
    std::unique_ptr<plat::CInputDevice> m_keyboard;
    std::unique_ptr<plat::CInputDevice> m_mouse;
    std::unique_ptr<plat::CInputDevice> m_mat;
    std::mutex m_deviceLock; // the mat is replaced while the input thread may read it
    std::thread m_thread;
    plat::CInputSignal m_quitSignal{true};
    plat::CInputSignal m_keyboardSignal{false};
    plat::CInputSignal m_matSignal{false};
    bool m_reacquire = true; // a new window starts out active
    uint32_t m_doubleClickTime = kDoubleClickTime;
    int32_t m_mouseX = 0;
    int32_t m_mouseY = 0;
    std::array<uint8_t, 3> m_buttonHeld{};
    std::array<uint8_t, 3> m_doubleClickArmed{};
    std::array<uint32_t, 3> m_lastPress{};
    uint32_t m_modifiers = 0;
    std::array<uint8_t, 256> m_pressed{}; // went down this frame, by the code's low byte
    std::array<uint8_t, 256> m_held{};
    std::vector<InputEvent> m_events;
    std::vector<uint32_t> m_raw; // code | data << 16, appended by the input thread
};

extern CInputMgrDInput* g_pInputMgr;
// Whether a key is down, for parts that only ask (the cameras): set while a manager lives.
extern bool (*g_pInputKeyDown)(uint32_t code);
