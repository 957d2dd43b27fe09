#include "tests/state/CommunityFixture.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/text/Gbk.h"
#include "platform/window/WindowSdl.h"
#include "system/StateMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/Mouse.h"

namespace commtest {

KeyWindow::KeyWindow() {
    if (g_pWindowWnd != nullptr) {
        keys = g_pWindowWnd->GetHandle();
        return;
    }
    m_wasNull = plat::IsNullWindowBackend();
    plat::UseNullWindowBackend();
    keys = plat::CreateGameWindow(plat::WindowDesc{}, &plat::DefWindowProc);
    m_own = keys != nullptr;
    Ctl2D::SetEditWindow(keys);
}

KeyWindow::~KeyWindow() {
    if (!m_own) {
        return;
    }
    Ctl2D::SetEditWindow(nullptr);
    plat::DestroyWindow(keys);
    if (!m_wasNull) {
        plat::UseSdlWindowBackend();
    }
}

void KeyWindow::Pump() {
    plat::MSG m;
    while (plat::PeekMessage(m)) {
        plat::DispatchMessage(m);
    }
}

CommunityWorld::CommunityWorld() : CommunityWorld(nullptr, nullptr) {}

CommunityWorld::CommunityWorld(INetHandler* realNet, INormalTimer* serverTimer)
    : RoomWorld(realNet, serverTimer) {
    if (g_pLogMgr == nullptr) {
        ownLog = std::make_unique<CLogMgr>();
    }
    CPlayerInfo* me = SetLocal("Mira", 0);
    me->coupleLevel = 2;
    std::snprintf(me->partnerName, sizeof me->partnerName, "%s", "Kai");
    me->familyByte = 1;
    me->gCoins = 1000;
}

CommunityWorld::~CommunityWorld() {
    if (square) {
        square->Leave();
    }
    square.reset();
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
    // A previewed attachment loads the shop bodies; they go with this world's resources.
    Ctl2D::CCtlAvtShow::ReleaseHierarchy();
}

CPlayerInfo* CommunityWorld::Own() const {
    return users->GetLocalPlayer();
}

CStateCommunity& CommunityWorld::EnterSquare() {
    square = std::make_unique<CStateCommunity>();
    square->PreLoad();
    square->Initialize();
    ClearSent();
    return *square;
}

void CommunityWorld::Hand(CMsg msg) {
    msg.Clear();
    if (CStateMgr::RouteToModels(msg)) {
        msg.Clear();
        square->OnNetMessage(msg);
    }
}

void CommunityWorld::Step(uint32_t ms) {
    clock->time += ms;
    clock->elapsed = ms;
    milli.ms += ms;
    square->MainStep();
    ui->Update();
    ui->RenderFade();
}

void CommunityWorld::OpenFrames() {
    Step();
    for (int i = 0; i < 10; ++i) {
        Step(50);
    }
}

void CommunityWorld::Answer(int result) {
    CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
    ASSERT_NE(box, nullptr);
    CDelegateList handlers;
    handlers.TakeFrom(box->m_results);
    g_pZorUIMgr->CloseMessageBox();
    handlers.Fire1(static_cast<uintptr_t>(result));
}

int CommunityWorld::BoxType() const {
    const CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
    return box != nullptr ? box->GetType() : -1;
}

std::vector<uint8_t> CommunityWorld::SentBody(uint16_t id) const {
    const CMsg* m = LastSent(id);
    return m != nullptr ? m->Body() : std::vector<uint8_t>();
}

int CommunityWorld::CountSent(uint16_t id) const {
    int n = 0;
    for (uint16_t s : SentIds()) {
        n += s == id ? 1 : 0;
    }
    return n;
}

bool CommunityWorld::Shown(const std::string& name) const {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c != nullptr && c->IsShown();
}

bool CommunityWorld::Enabled(const std::string& name) const {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c != nullptr && !c->IsDisabled();
}

std::string CommunityWorld::LabelText(const std::string& name) const {
    auto* l = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
    return l != nullptr ? plat::GbkToUtf8(l->GetText()) : "";
}

void CommunityWorld::SetEdit(const std::string& name, const char* utf8) {
    auto* e = dynamic_cast<Ctl2D::CCtlEdit*>(g_pZorUIMgr->FindControl(name));
    ASSERT_NE(e, nullptr) << name;
    ASSERT_NE(keys, nullptr);
    ui->Update(); // a frame between what enabled the edit and the click
    test::ClickMiddle(*ui, *e);
    ASSERT_TRUE(Ctl2D::GetFocusedEdit() == e->GetBuffer() &&
                Ctl2D::GetKeyboardFocus() == static_cast<Ctl2D::IControl*>(e))
        << name << " takes no text" << (BoxOpen() ? ", a box is open: " + BoxText() : "");
    plat::PostMessage(keys, plat::WM_KEYDOWN, plat::VK_HOME, 0);
    plat::PostMessage(keys, plat::WM_KEYDOWN, plat::VK_END, plat::KEYMOD_SHIFT);
    plat::PostMessage(keys, plat::WM_KEYDOWN, plat::VK_DELETE, 0);
    std::string run; // UTF-8 waiting to be committed
    for (const char* c = utf8; *c != '\0'; ++c) {
        if (static_cast<unsigned char>(*c) >= 0x80) {
            run.push_back(*c);
            continue;
        }
        if (!run.empty()) {
            plat::PostImeResult(keys, plat::Utf8ToGbk(run));
            run.clear();
        }
        plat::PostMessage(keys, plat::WM_CHAR, static_cast<unsigned char>(*c), 0);
    }
    if (!run.empty()) {
        plat::PostImeResult(keys, plat::Utf8ToGbk(run));
    }
    Pump();
    e->GetBuffer()->Synchronize(); // as the frame's drawing does
}

void CommunityWorld::AddBagItem(uint16_t slot, uint32_t item, const char* name) {
    BagItemRecord r;
    r.bagSlot = slot;
    r.itemId = item;
    r.count = 1;
    std::snprintf(r.name, sizeof r.name, "%s", plat::Utf8ToGbk(name).c_str());
    bag->Items().push_back(r);
}

} // namespace commtest
