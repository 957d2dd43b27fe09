// The game-state manager: owns the current state, switches states at the start of a
// frame, drives the current state, owns the quit dialog and receives every network
// message (models first, then the room filter, then the state).
#pragma once

#include <cstdint>

class CMsg;
class CQuitDlg;
class IState;

using StateFactoryFn = IState* (*)(uint32_t id);

class CStateMgr {
public:
    // factory null = the game's own states.
    explicit CStateMgr(StateFactoryFn factory = nullptr);
    ~CStateMgr();
    CStateMgr(const CStateMgr&) = delete;
    CStateMgr& operator=(const CStateMgr&) = delete;

    void Start();
    void Stop();
    void ChangeState(uint32_t id);
    void Update();
    void Render();
    // The frame is drawn: "state A -> B" is traced once a new state's first running frame
    // (its first step included) is drawn, so the screen then takes input.
    void OnFrameDrawn();
    bool IsLoading() const;
    bool IsLoaderRunning() const;
    // The program is ending: the state left now has no successor to prepare for.
    bool IsStopping() const { return m_stopping; }
    void OnNetMessage(CMsg& msg);
    // The models' share of a received message, then the room filter; the message comes
    // back rewound. False when the state must not see it: a model dropped it (and logged
    // one warning) or it is a room message outside a room.
    static bool RouteToModels(CMsg& msg);

    IState* GetCurrentState() const { return m_current; }
    uint32_t GetCurrentStateId() const { return m_currentId; }
    uint32_t GetRequestedStateId() const { return m_requestedId; }
    uint32_t GetPreviousStateId() const { return m_previousId; }

    // The game manager's factory for new managers (tests put their own states in).
    static void SetDefaultFactory(StateFactoryFn factory);

    CQuitDlg* quitDlg = nullptr; // written by the edit window's close handling
    uint8_t quitPending = 0;     // a close request waits for loading to end

private:
    void ReleaseScreens();

    StateFactoryFn m_factory;
    IState* m_current = nullptr;
    uint32_t m_currentId = 0;
    uint32_t m_requestedId = 0;
    uint32_t m_previousId = 0;
    IState* m_old = nullptr;
    bool m_stopping = false;
    // The trace of a new state: due once it runs, ready once it has stepped.
    enum class RunTrace { None, Due, Ready } m_runTrace = RunTrace::None;
};

extern CStateMgr* g_pStateMgr;
