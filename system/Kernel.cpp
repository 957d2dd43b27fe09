/*
 * Creates the network handler and the two clocks, or adopts three passed in, and owns them from
 * then on. The newest kernel publishes itself as g_pKernel. SendNormalTime passes the server
 * clock's pending value through the network handler.
 */
#include "system/Kernel.h"

#include "platform/clock/Utilix.h"
#include "platform/net/NetLog.h"
#include "platform/net/Netvio.h"
#include "system/LogMgr.h"
#include "system/Settings.h"

CKernel* g_pKernel = nullptr;

const uint32_t CKernel::kEncMsgIds[kEncMsgIdCount] = {
    1000, 1007, 1002, 1009, 1004, 10001, 2041, 2039, 2066, 1011, 1013, 1015, 1006, 2029,
};

namespace {

void LogNetError(const char* text) {
    ZOR_LOG(LOG_ERROR, "INetHandler::Poll", "%s", text);
}

} // namespace

CKernel::CKernel() {
    g_pKernel = this;
    m_normalTimer = CreateNormalTimer();
    m_localTime = CreateLocalTime();
    SetNormalTime(m_normalTimer);
    m_net = CreateNetvio();
    SetEncMsgId(kEncMsgIds, kEncMsgIdCount);
    SetServerPublicKey(zor::GetSetting(zor::kServerPublicKey));
    SetNetErrorHook(&LogNetError);
}

CKernel::CKernel(INormalTimer* normalTimer, ILocalTime* localTime, INetHandler* net)
    : m_normalTimer(normalTimer), m_localTime(localTime), m_net(net) {
    g_pKernel = this;
}

CKernel::~CKernel() {
    delete m_normalTimer;
    delete m_localTime;
    delete m_net;
    // A kernel created later has taken the pointer over, so only the one still registered clears
    // it.
    if (g_pKernel == this) {
        g_pKernel = nullptr;
    }
}

void CKernel::SendNormalTime() {
    const uint32_t pending = m_normalTimer->GetPendingTime();
    if (pending == 0) {
        return;
    }
    CMsg msg;
    msg.ID(2029) << pending;
    // The clock is told only after a successful send, so a failed one is not marked as reported.
    if (m_net->SendMsg(msg, 0, 0)) {
        m_normalTimer->OnPendingTimeSent();
    }
}
