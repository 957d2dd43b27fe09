// The system root: creates the singleton managers in one fixed order, runs the two
// start-up passes and the main loop, shuts the managers down and deletes them in a second
// fixed order.
#pragma once

#include <cstdint>
#include <functional>

class CLogMgr;
class CWindowWnd;

class CSysRoot {
public:
    static constexpr int kSingletonCount = 29;

    CSysRoot();
    virtual ~CSysRoot();
    CSysRoot(const CSysRoot&) = delete;
    CSysRoot& operator=(const CSysRoot&) = delete;

    virtual void OnActivate(bool active);
    virtual void Reserved() {}
    virtual void CreateSingletons();
    virtual void DestroySingletons();
    virtual void MainLoop();

    void Run(void* instance);
    void Startup1();
    void Startup2();
    void ShutdownSystems();
    void DrawLogo();

    bool IsActive() const { return m_active != 0; }
    uint32_t GetRunState() const { return m_runState; }

    // Sees every manager just after it is created or deleted (name, created).
    using SingletonObserver = std::function<void(const char* name, bool created)>;
    static void SetSingletonObserver(SingletonObserver observer);

private:
    void* m_instance = nullptr;
    uint32_t m_active = 1;        // a new window starts out active
    bool m_focusTraceDue = false; // activated, "focus in" not yet traced
    uint32_t m_runState = 0;
    uint32_t m_logoTexture = 0;
    uint32_t m_framePaceMs = 0; // test runs only (ZOR_TEST_FRAME_MS): a frame's least length
    CWindowWnd* m_window = nullptr;
    CLogMgr* m_logMgr = nullptr;
};

extern CSysRoot* g_pSysRoot;
