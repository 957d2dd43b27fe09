// Holder of the outside services: the network handler, the server clock and the frame
// clock. Every part that sends messages or reads the clocks reaches them through here.
#pragma once

#include <cstdint>

class INetHandler;
class INormalTimer;
class ILocalTime;

class CKernel {
public:
    static constexpr int kEncMsgIdCount = 14;
    static const uint32_t kEncMsgIds[kEncMsgIdCount];

    CKernel();
    // Takes ownership of the three services (tests hand in fakes).
    CKernel(INormalTimer* normalTimer, ILocalTime* localTime, INetHandler* net);
    ~CKernel();
    CKernel(const CKernel&) = delete;
    CKernel& operator=(const CKernel&) = delete;

    INormalTimer* GetNormalTimer() const { return m_normalTimer; }
    ILocalTime* GetLocalTime() const { return m_localTime; }
    INetHandler* GetNetHandler() const { return m_net; }

    // Reports the server clock's pending value with message 2029, when there is one.
    void SendNormalTime();

private:
    INormalTimer* m_normalTimer = nullptr;
    ILocalTime* m_localTime = nullptr;
    INetHandler* m_net = nullptr;
};

extern CKernel* g_pKernel;
