#include "system/StateMgr.h"

#include <exception>
#include <memory>
#include <utility>

#include "2DControl/QuitDlg.h"
#include "ZorUIMgr.h"
#include "data/Banner.h"
#include "data/BulletinBoard.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "state/StateBase.h"
#include "state/StateFactory.h"
#include "system/Kernel.h"
#include "system/Trace.h"

CStateMgr* g_pStateMgr = nullptr;

namespace {

StateFactoryFn g_defaultFactory = nullptr;

bool IsConnected() {
    return g_pKernel && g_pKernel->GetNetHandler() && g_pKernel->GetNetHandler()->IsConnected();
}

void HideTip() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->HideTip();
    }
}

// Tests and the run command wait for this line instead of guessing how long loading
// takes; it is never written to the run-time log.
void TraceRunning(uint32_t from, uint32_t to) {
    TraceLine("state %u -> %u", from, to);
}

} // namespace

void CStateMgr::SetDefaultFactory(StateFactoryFn factory) {
    g_defaultFactory = factory;
}

CStateMgr::CStateMgr(StateFactoryFn factory) {
    m_factory = factory ? factory : g_defaultFactory ? g_defaultFactory : &CreateGameState;
    g_pStateMgr = this;
}

CStateMgr::~CStateMgr() {
    try {
        Stop();
    } catch (const std::exception&) {
        // Only after the run's own error: this one is logged and not shown again.
    }
    delete quitDlg;
    quitDlg = nullptr;
    if (g_pStateMgr == this) {
        g_pStateMgr = nullptr;
    }
}

void CStateMgr::ReleaseScreens() {
    if (g_pZorUIMgr) {
        g_pZorUIMgr->ReleaseAllScreens();
        g_pZorUIMgr->OpenDialogScreen(nullptr, false);
        g_pZorUIMgr->CreatePopMenu(nullptr);
    }
}

void CStateMgr::Start() {
    if (g_pKernel && g_pKernel->GetNetHandler()) {
        g_pKernel->GetNetHandler()->m_receivers.Append(
            MakeMemberDelegate(this, &CStateMgr::OnNetMessage));
    }
    HideTip();
    m_requestedId = 1;
    ReleaseScreens();
}

void CStateMgr::Stop() {
    m_stopping = true;
    if (g_pKernel && g_pKernel->GetNetHandler()) {
        g_pKernel->GetNetHandler()->m_receivers.Remove(
            MakeMemberDelegate(this, &CStateMgr::OnNetMessage));
    }
    // A state whose loader still runs is waited for before it is left and deleted. Both go
    // whatever their Leave raises (a state whose PreLoad failed unloads what it never
    // loaded); the first error goes on after them.
    std::exception_ptr error;
    for (IState** slot : {&m_old, &m_current}) {
        const std::unique_ptr<IState> state(std::exchange(*slot, nullptr));
        if (!state) {
            continue;
        }
        try {
            state->WaitForLoader();
            state->Leave();
        } catch (const std::exception&) {
            if (!error) {
                error = std::current_exception();
            }
        }
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

void CStateMgr::ChangeState(uint32_t id) {
    HideTip();
    if (IsConnected() || id == 1 || (id == 16 && m_currentId == 1)) {
        m_requestedId = id;
    }
    ReleaseScreens();
}

void CStateMgr::Update() {
    // The box's layout must not be built while the loader builds with the same reader.
    if (quitDlg && (quitDlg->IsCreated() || !IsLoaderRunning())) {
        quitDlg->Show();
        if (quitDlg->IsClosed()) {
            delete quitDlg;
            quitDlg = nullptr;
        }
    }

    if (m_requestedId != 0 && m_requestedId != m_currentId) {
        m_previousId = m_currentId;
        m_currentId = m_requestedId;
        m_requestedId = 0;
        m_old = m_current;
        m_current = nullptr;
        m_runTrace = RunTrace::None;
        if (m_currentId >= 1 && m_currentId <= 22) {
            m_current = m_factory(m_currentId);
        }
    }

    if (m_old) {
        m_old->WaitForLoader();
        m_old->SetPhase(STATE_LEAVING);
        m_old->Update();
        delete m_old;
        m_old = nullptr;
    }

    if (m_current) {
        const bool wasRunning = m_current->GetPhase() == STATE_RUNNING;
        m_current->Update();
        if (!wasRunning && m_current && m_current->GetPhase() == STATE_RUNNING) {
            m_runTrace = RunTrace::Due;
        } else if (wasRunning && m_runTrace == RunTrace::Due) {
            m_runTrace = RunTrace::Ready;
        }
    }
}

void CStateMgr::OnFrameDrawn() {
    if (m_runTrace == RunTrace::Ready) {
        m_runTrace = RunTrace::None;
        TraceRunning(m_previousId, m_currentId);
    }
}

void CStateMgr::Render() {
    if (m_current && !m_current->IsLoading()) {
        m_current->Render();
    }
}

bool CStateMgr::IsLoading() const {
    return m_current && m_current->IsLoading();
}

bool CStateMgr::IsLoaderRunning() const {
    return m_current && m_current->IsLoaderRunning();
}

bool CStateMgr::RouteToModels(CMsg& msg) {
    // A model that drops a message (it did not read clean) logs it and keeps it from the
    // state too.
    bool accepted = true;
    switch (msg.GetID()) {
    case 2001:
    case 2011:
    case 2032:
    case 2034:
    case 2036:
    case 2060:
    case 2062:
    case 2064:
    case 11011:
        if (g_pUserMgr) {
            accepted = g_pUserMgr->OnNetMessage(msg);
        }
        break;
    case 2016:
        if (g_pBulletinBoard) {
            accepted = g_pBulletinBoard->OnNetMessage(msg);
        }
        break;
    case 2047:
        if (g_pNoticeQueue) {
            accepted = g_pNoticeQueue->OnNetMessage(msg);
        }
        break;
    case 2055:
        if (g_pBanner) {
            accepted = g_pBanner->OnNetMessage(msg);
        }
        break;
    case 7001:
        if (g_pItemBag) {
            accepted = g_pItemBag->OnNetMessage(msg);
        }
        break;
    case 7505:
    case 7507:
    case 7509:
        if (g_pFamilyInfo) {
            accepted = g_pFamilyInfo->OnNetMessage(msg);
        }
        break;
    default:
        break;
    }

    msg.Clear();
    const bool toState = accepted && (g_pRoomMgr ? g_pRoomMgr->OnNetMessage(msg) : true);
    msg.Clear();
    return toState;
}

void CStateMgr::OnNetMessage(CMsg& msg) {
    if (RouteToModels(msg) && m_current && !m_current->IsLoading()) {
        m_current->OnNetMessage(msg);
    }
}
