#include "state/room/RoomUi.h"

#include <cstdio>
#include <cstring>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "ZorUIMgr.h"
#include "data/ChatHistory.h"
#include "data/PlayerInfo.h"
#include "data/UserMgr.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "sound/SoundMgr.h"
#include "system/Kernel.h"

namespace roomui {

Ctl2D::CCtlBase* Find(const std::string& name) {
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

std::string Named(const char* format, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, n);
    return buf;
}

void Show(const std::string& name, bool visible) {
    if (Ctl2D::CCtlBase* c = Find(name)) {
        c->SetVisible(visible);
    }
}

void Enable(const std::string& name, bool enabled) {
    if (Ctl2D::CCtlBase* c = Find(name)) {
        c->SetEnabled(enabled);
    }
}

bool IsShown(const std::string& name) {
    Ctl2D::CCtlBase* c = Find(name);
    return c != nullptr && c->IsShown();
}

bool IsEnabled(const std::string& name) {
    Ctl2D::CCtlBase* c = Find(name);
    return c != nullptr && !c->IsDisabled();
}

void SetText(const std::string& name, const char* text) {
    if (auto* label = FindAs<Ctl2D::CCtlLabel>(name)) {
        label->SetText(text);
    }
}

void SetPushed(const std::string& name, bool pushed) {
    if (auto* check = FindAs<Ctl2D::CCtl3StateButton>(name)) {
        check->SetChecked(pushed);
    } else if (auto* button = FindAs<Ctl2D::CCtlButton>(name)) {
        button->m_pressed = pushed;
    }
}

bool IsPushed(const std::string& name) {
    if (auto* check = FindAs<Ctl2D::CCtl3StateButton>(name)) {
        return check->IsChecked();
    }
    auto* button = FindAs<Ctl2D::CCtlButton>(name);
    return button != nullptr && button->m_pressed;
}

void SetTip(const std::string& name, const char* text) {
    if (Ctl2D::CCtlBase* c = Find(name)) {
        c->SetTipText(text);
    }
}

void Bind(const std::string& name, int list, IDelegate* delegate) {
    if (Ctl2D::CCtlBase* c = Find(name)) {
        c->List(list).Append(delegate);
    } else {
        delete delegate;
    }
}

Ctl2D::IEffect* Effect(const std::string& name) {
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindEffect(name) : nullptr;
}

void StartEffect(const std::string& name) {
    Ctl2D::IEffect* e = Effect(name);
    if (auto* alpha = dynamic_cast<Ctl2D::CEftAlphaBlend*>(e)) {
        alpha->Restart();
    } else if (auto* scale = dynamic_cast<Ctl2D::CEftScale*>(e)) {
        scale->Restart();
    } else if (auto* move = dynamic_cast<Ctl2D::CEftTransform*>(e)) {
        move->Restart();
    } else if (e != nullptr) {
        e->Rewind();
        e->SetStopped(false);
    }
}

void StopEffect(const std::string& name) {
    Ctl2D::IEffect* e = Effect(name);
    if (auto* alpha = dynamic_cast<Ctl2D::CEftAlphaBlend*>(e)) {
        alpha->Stop();
    } else if (auto* scale = dynamic_cast<Ctl2D::CEftScale*>(e)) {
        scale->Stop();
    } else if (auto* move = dynamic_cast<Ctl2D::CEftTransform*>(e)) {
        move->Stop();
    }
}

bool EffectFinished(const std::string& name) {
    Ctl2D::IEffect* e = Effect(name);
    return e == nullptr || e->IsStopped();
}

void OnEffectEnd(const std::string& name, IDelegate* delegate) {
    if (auto* e = dynamic_cast<Ctl2D::CEftBase*>(Effect(name))) {
        e->FinishList().Append(delegate);
    } else {
        delete delegate;
    }
}

void Send(CMsg& msg, int flag) {
    if (g_pKernel != nullptr && g_pKernel->GetNetHandler() != nullptr) {
        g_pKernel->GetNetHandler()->SendMsg(msg, flag, 0);
    }
}

void ChatLine(const char* list, const char* text, uint32_t colour, const char* sender,
              bool highlight) {
    AppendChatLine(FindAs<Ctl2D::CCtlTextList>(list), text, colour, sender, highlight);
}

Ctl2D::CCtlEdit* ChatEdit() {
    return FindAs<Ctl2D::CCtlEdit>("ChatEdit");
}

std::string EditText() {
    Ctl2D::CCtlEdit* edit = ChatEdit();
    return edit != nullptr ? edit->GetText() : std::string();
}

void SetEditText(const char* text) {
    if (Ctl2D::CCtlEdit* edit = ChatEdit()) {
        edit->SetTextCaretEnd(text);
    }
}

void Box(int type, const char* utf8Text) {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->MessageBox(type, false);
    if (utf8Text != nullptr) {
        g_pZorUIMgr->SetMessageText(plat::Gbk(utf8Text));
    }
}

void PlaySound(int entry) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(entry, true, 0);
    }
}

CPlayerInfo* Local() {
    return g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
}

float WalkValue(const CPlayerInfo& p, int i) {
    float v = 0;
    std::memcpy(&v, &p.roomValues[i], sizeof v);
    return v;
}

void SetWalkValue(CPlayerInfo& p, int i, float v) {
    std::memcpy(&p.roomValues[i], &v, sizeof v);
}

uint32_t FrameNow() {
    return g_pKernel != nullptr && g_pKernel->GetLocalTime() != nullptr
               ? g_pKernel->GetLocalTime()->GetTime()
               : 0;
}

uint32_t ServerNow() {
    return g_pKernel != nullptr && g_pKernel->GetNormalTimer() != nullptr
               ? g_pKernel->GetNormalTimer()->GetTime()
               : 0;
}

} // namespace roomui
