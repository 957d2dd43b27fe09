/*
 * Gives tests a community square they can drive by hand, on top of RoomWorld. The constructor
 * fills in a local player with known values, and EnterSquare then builds the square; Hand and Step
 * use it unchecked, so EnterSquare must come first. Hand feeds in a server message, Step moves
 * time and runs a frame, and the remaining helpers read back what was sent or what the controls
 * show.
 */
#include "tests/state/CommunityFixture.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/text/Gbk.h"
#include "system/StateMgr.h"

namespace commtest {

CommunityWorld::CommunityWorld() : CommunityWorld(nullptr, nullptr) {}

CommunityWorld::CommunityWorld(INetHandler* realNet, INormalTimer* serverTimer)
    : RoomWorld(realNet, serverTimer) {
    // A log manager that already exists is used as it is.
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
    // The square leaves and is destroyed here, while the base class's members still exist. It is
    // null if the test never entered.
    if (square) {
        square->Leave();
    }
    square.reset();
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
}

CPlayerInfo* CommunityWorld::Own() const {
    return users->GetLocalPlayer();
}

CStateCommunity& CommunityWorld::EnterSquare() {
    square = std::make_unique<CStateCommunity>();
    square->PreLoad();
    square->Initialize();
    // Drops what entering sent, so later checks see only the test's own traffic.
    ClearSent();
    return *square;
}

// Works on its own copy. The models get the message first and the square sees it only when routing
// returns true; Clear() runs before each of the two.
void CommunityWorld::Hand(CMsg msg) {
    msg.Clear();
    if (CStateMgr::RouteToModels(msg)) {
        msg.Clear();
        square->OnNetMessage(msg);
    }
}

void CommunityWorld::Step(uint32_t ms) {
    clock->time += ms;
    // Elapsed is set, not added: two steps of 50 move the clocks by 100 but leave elapsed at 50.
    clock->elapsed = ms;
    milli.ms += ms;
    square->MainStep();
    ui->Update();
    ui->RenderFade();
}

void CommunityWorld::OpenFrames() {
    // One step of the default length, then 500 ms in ten steps.
    Step();
    for (int i = 0; i < 10; ++i) {
        Step(50);
    }
}

int CommunityWorld::BoxType() const {
    const CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox();
    return box != nullptr ? box->GetType() : -1;
}

// An empty result means either nothing sent or an empty body; CountSent tells them apart.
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

// A missing control counts as not enabled, but a hidden one can still be enabled.
bool CommunityWorld::Enabled(const std::string& name) const {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c != nullptr && !c->IsDisabled();
}

// Labels hold GBK, converted here so tests can compare UTF-8. A missing control or one of another
// kind reads like an empty label.
std::string CommunityWorld::LabelText(const std::string& name) const {
    auto* l = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
    return l != nullptr ? plat::GbkToUtf8(l->GetText()) : "";
}

void CommunityWorld::AddBagItem(uint16_t slot, uint32_t item, const char* name) {
    BagItemRecord r;
    r.bagSlot = slot;
    r.itemId = item;
    r.count = 1;
    // Stored as GBK and cut to the field's size. The slot is not checked, so using one twice adds
    // a second record.
    std::snprintf(r.name, sizeof r.name, "%s", plat::Utf8ToGbk(name).c_str());
    bag->Items().push_back(r);
}

} // namespace commtest
