// The timing library: the server-synchronised clock and the frame clock.
// Times are unsigned 32-bit milliseconds.
#pragma once

#include <cstdint>

// Server-synchronised clock.
//
// Scheme: every 10 s of local time the clock makes a pending value (its local time in
// ms), which the client sends as message 2029. The server answers 2030 with that value
// echoed and its own time; the offset is then server time + half the round trip - local
// time, and GetTime is local time + offset.
class INormalTimer {
public:
    virtual ~INormalTimer() = default;
    virtual void Start(uint32_t a, uint32_t b) = 0; // once, at start-up
    virtual void Update() = 0;                      // first call of every frame
    virtual void SetServerTime(uint32_t echoed, uint32_t serverTime) = 0;       // 2030
    virtual void SetServerTimeInPlay(uint32_t echoed, uint32_t serverTime) = 0; // 2030 in play
    virtual uint32_t GetPendingTime() = 0;                                      // 0 when none
    virtual void OnPendingTimeSent() = 0;
    virtual void OnLobbyItemList() = 0;
    virtual void OnChannelEntered() = 0;
    virtual uint32_t GetTime() = 0; // server-synchronised ms
};

// Frame clock: constant within a frame.
class ILocalTime {
public:
    virtual ~ILocalTime() = default;
    virtual uint32_t GetTime() = 0;
    virtual uint32_t GetElapsed() = 0;
    // True when period ms of frame time have passed since *stamp; renew = 1 makes the
    // clock renew the stamp when it answers true.
    virtual bool IsTimeUp(uint32_t* stamp, uint32_t period, int renew) = 0;
    virtual void Update() = 0; // the millisecond clock's time; elapsed: real time since the
                               // last Update or SetTime
    virtual void SetTime(uint32_t time) = 0; // fixed-step video capture
    virtual void SetElapsed(uint32_t elapsed) = 0;
};

INormalTimer* CreateNormalTimer();
ILocalTime* CreateLocalTime();
