/*
 * Drives one dialog over the room tests' world, reads its controls back by name, and builds and
 * reads message bodies. Everything timed goes through Step, which the opening and closing helpers
 * repeat. The readers answer false or empty for a control that is not found, so such an answer can
 * also mean a misspelt name.
 */
#include "tests/state/dialog/DialogFixture.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTip.h"
#include "2DControl/NoticeBoxDlg.h"
#include "platform/text/Gbk.h"
#include "system/File.h"
#include "tests/support/Mouse.h"

namespace dlgtest {

DialogWorld::DialogWorld() : DialogWorld(nullptr, nullptr) {}

DialogWorld::DialogWorld(INetHandler* realNet, INormalTimer* serverTimer)
    : RoomWorld(realNet, serverTimer) {
    if (g_pLogMgr == nullptr) {
        ownLog = std::make_unique<CLogMgr>();
    }
}

DialogWorld::~DialogWorld() {
    // The dialog goes first, while the UI it uses still stands; then a box that a test left open
    // is closed.
    dlg.reset();
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
    }
}

// Runs 16 + 10 * 50 = 516 ms.
void DialogWorld::OpenFrames() {
    Step();
    for (int i = 0; i < 10; ++i) {
        Step(50);
    }
}

void DialogWorld::Step(uint32_t ms) {
    // All clocks move before anything is drawn, so the dialog and the UI see the same time. A
    // closed dialog is no longer shown, but the UI runs on.
    clock->time += ms;
    clock->elapsed = ms;
    milli.ms += ms;
    if (dlg && !dlg->IsClosed()) {
        dlg->Show();
    }
    ui->Update();
    ui->RenderFade();
}

void DialogWorld::CloseFrames() {
    for (int i = 0; i < 30; ++i) {
        Step(50);
    }
}

// Empty both for a message never sent and for one without a body; CountSent tells them apart.
std::vector<uint8_t> DialogWorld::SentBody(uint16_t id) const {
    const CMsg* m = LastSent(id);
    return m != nullptr ? m->Body() : std::vector<uint8_t>();
}

int DialogWorld::CountSent(uint16_t id) const {
    int n = 0;
    for (uint16_t s : SentIds()) {
        n += s == id ? 1 : 0;
    }
    return n;
}

bool DialogWorld::Shown(const std::string& name) const {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c != nullptr && c->IsShown();
}

// Looks only at the disabled flag: a hidden control can still count as enabled.
bool DialogWorld::Enabled(const std::string& name) const {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    return c != nullptr && !c->IsDisabled();
}

bool DialogWorld::Checked(const std::string& name) const {
    auto* c = dynamic_cast<Ctl2D::CCtl3StateButton*>(g_pZorUIMgr->FindControl(name));
    return c != nullptr && c->IsChecked();
}

std::string DialogWorld::Text(const std::string& name) const {
    auto* l = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(name));
    return l != nullptr ? plat::GbkToUtf8(l->GetText()) : "";
}

std::string DialogWorld::Tip(const std::string& name) const {
    Ctl2D::CCtlBase* c = g_pZorUIMgr->FindControl(name);
    auto* tip = c != nullptr ? dynamic_cast<Ctl2D::CCtlTip*>(c->GetTip()) : nullptr;
    return tip != nullptr ? plat::GbkToUtf8(tip->GetLabel()->GetText()) : "";
}

void DialogWorld::Fire(const std::string& name, int list) {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(test::Press(*ui, name, list));
}

Bytes& Bytes::U8(uint8_t v) {
    b.push_back(v);
    return *this;
}

Bytes& Bytes::U16(uint16_t v) {
    // Low byte first: 0x1234 becomes 34 12.
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

Bytes& Bytes::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    return *this;
}

Bytes& Bytes::Str(const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    // The closing zero is part of the field, so an empty string still takes one byte.
    b.push_back(0);
    return *this;
}

CMsg MsgOf(uint16_t id, const std::vector<uint8_t>& body) {
    CMsg m;
    m.ID(id);
    if (!body.empty()) {
        m.WriteData(body.data(), body.size());
    }
    return m;
}

} // namespace dlgtest
