// In-memory stand-ins for the outside services the kernel holds.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"

namespace test {

// Connect succeeds at once, so no test passes through a connecting state. What the client sends is
// kept for reading back, and what a test puts in incoming reaches the receivers at the next Poll.
class FakeNetHandler : public INetHandler {
public:
    bool Connect(const char*, int) override {
        connected = true;
        return true;
    }
    void Close() override { connected = false; }
    bool IsConnected() override { return connected; }
    bool IsConnecting() override { return false; }
    bool IsConnectPending() override { return pending; }
    void SetConnectPending(bool p) override { pending = p; }
    bool SendMsg(CMsg& msg, int flag, int) override {
        // sent and flags grow together, so flags[i] belongs to sent[i]. A message is kept even
        // when sendResult makes the call report failure.
        sent.push_back(msg);
        flags.push_back(flag);
        return sendResult;
    }
    void Poll() override {
        // The queue is taken out before delivery, so a message that a receiver adds to incoming
        // waits for the next Poll and does not disturb this loop.
        auto queue = std::move(incoming);
        incoming.clear();
        for (auto& msg : queue) {
            msg.Clear();
            m_receivers.Fire1(reinterpret_cast<uintptr_t>(&msg));
        }
    }

    bool connected = false;
    bool pending = false;
    bool sendResult = true;
    std::vector<CMsg> sent;
    std::vector<int> flags;
    std::vector<CMsg> incoming;
};

class FakeNormalTimer : public INormalTimer {
public:
    void Start(uint32_t, uint32_t) override { ++starts; }
    void Update() override { ++updates; }
    void SetServerTime(uint32_t, uint32_t) override {}
    void SetServerTimeInPlay(uint32_t, uint32_t) override {}
    uint32_t GetPendingTime() override { return pending; }
    // Clears the pending time as well as counting, so a second GetPendingTime gives 0 until a test
    // sets it again.
    void OnPendingTimeSent() override {
        ++sentNotices;
        pending = 0;
    }
    void OnLobbyItemList() override {}
    void OnChannelEntered() override {}
    uint32_t GetTime() override { return now; }

    uint32_t now = 0; // the server-synchronised time a test sets
    uint32_t pending = 0;
    int starts = 0;
    int updates = 0;
    int sentNotices = 0;
};

class FakeLocalTime : public ILocalTime {
public:
    uint32_t GetTime() override { return time; }
    uint32_t GetElapsed() override { return elapsed; }
    bool IsTimeUp(uint32_t* stamp, uint32_t period, int renew) override {
        // Unsigned subtraction holds across the wrap of the counter: a stamp of 0xFFFFFFFB and a
        // time of 5 are 10 apart. A period of 0 is up at once.
        if (time - *stamp < period) {
            return false;
        }
        if (renew) {
            *stamp = time;
        }
        return true;
    }
    // Time moves only here or by SetTime: from 1000, one update gives 1016 with 16 elapsed.
    void Update() override {
        time += step;
        elapsed = step;
        ++updates;
    }
    void SetTime(uint32_t t) override { time = t; }
    void SetElapsed(uint32_t e) override { elapsed = e; }

    uint32_t time = 1000;
    uint32_t elapsed = 0;
    uint32_t step = 16;
    int updates = 0;
};

} // namespace test
