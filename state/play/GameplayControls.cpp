#include "state/play/GameplayControls.h"

#include <cstdio>
#include <string>

#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "system/UIPicMgr.h"

namespace {

Ctl2D::CCtlBase* FindNamed(const char* format, int n = -1) {
    char name[64];
    if (n >= 0) {
        std::snprintf(name, sizeof name, format, n);
    } else {
        std::snprintf(name, sizeof name, "%s", format);
    }
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

void ControlsHide(Ctl2D::CCtlBase* c) {
    if (c != nullptr) {
        c->SetVisible(false);
    }
}

void SetLabelText(Ctl2D::CCtlBase* c, const char* text) {
    if (auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(c)) {
        label->SetText(text);
    }
}

} // namespace

void CStateGameplay::Controls::Find(uint32_t gameMode, uint8_t subMode, uint8_t showTime) {
    audiLabel = FindNamed("AudiLabel");
    myScore = FindNamed("myscore");
    myHp = FindNamed("myhp_progress");
    hpEffect = FindNamed("HpEft_Progress");
    myFullHp = FindNamed("MyFullHp");
    myHpBack = FindNamed("MyHpBack");
    musicName = FindNamed("musicname");
    musicLevel = FindNamed("musiclev");
    musicTime = FindNamed("musictime");
    songName = FindNamed("s_musicname");
    songLevel = FindNamed("s_musiclevel");
    songBpm = FindNamed("s_musicbpm");
    win2 = FindNamed("win2");
    pkGame = FindNamed("PKgame");
    normalGame = FindNamed("normalgame");
    myCurRank = FindNamed("MyCurRank");
    playerCount = FindNamed("PlayerCount");
    lookerTitle = FindNamed("lookerTitle");
    energyScore = FindNamed("EnergyScore");
    energyBonus = FindNamed("EnergyBonus");
    petShow = FindNamed("PetShow");
    for (int i = 0; i < 6; ++i) {
        nick[i] = FindNamed("nick%d", i);
        score[i] = FindNamed("score%d", i);
        hpBar[i] = FindNamed("hp%d_progress", i);
    }
    for (int i = 0; i < 10; ++i) {
        lookers[i] = FindNamed("looker%d", i);
        if (auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(lookers[i])) {
            label->m_outlineStyle = 1;
            label->m_outlineColour = 0xFF000000u;
        }
    }
    for (Ctl2D::CCtlBase* c :
         {songName, songLevel, songBpm, win2, myHp, hpEffect, myFullHp, myHpBack}) {
        ControlsHide(c);
    }
    if (gameMode == 1) {
        ControlsHide(normalGame);
    } else if (gameMode != 3 && gameMode != 4) {
        ControlsHide(pkGame);
    }
    if (gameMode == 6) {
        ControlsHide(petShow);
    }
    if (subMode == 3) {
        if (auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(myHp)) {
            bar->m_min = 0;
            bar->m_max = 3;
            bar->SetPos(0);
        }
    } else if (auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(myHp)) {
        bar->SetPos(1000);
    }
    if (auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(hpEffect)) {
        bar->SetPos(1000);
    }
    (void)showTime;
    // The name tags and arrow markers float over the dancers, one anchor per layer.
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    const RECT anchorRect{-50, -50, 50, 0};
    for (int i = 0; i < 16; ++i) {
        auto* anchor = new Ctl2D::CCtlStatic;
        anchor->Create("empty.an", &anchorRect, g_pZorUIMgr->GetLayer(i), 0);
        anchor->SetVisible(false);
        anchors[i] = anchor;
    }
    for (int i = 0; i < 6; ++i) {
        auto* tag = new Ctl2D::CCtlLabel;
        tag->m_fontHeight = 14;
        tag->m_weight = 700;
        tag->Create("empty.an", &anchorRect, anchors[i], 0);
        tag->m_textColour = 0xFFFFFFFFu;
        tag->m_outlineStyle = 3;
        tag->m_outlineColour = 0xFF2B2B2Bu;
        tags[i] = tag;
        const RECT arrowRect{-10, -65, 10, -45};
        auto* arrow = new Ctl2D::CCtlLabel;
        arrow->Create("Arrow\\arrow.an", &arrowRect, anchors[i], 0);
        arrow->SetVisible(false);
        arrows[i] = arrow;
    }
}

void CStateGameplay::Controls::SetSongPanel(const SongRecord& record, uint8_t difficulty) {
    const std::string name(record.GetSongName());
    SetLabelText(songName, name.c_str());
    SetLabelText(musicName, name.c_str());
    char text[32];
    std::snprintf(text, sizeof text, "%d", record.GetLevel(difficulty));
    SetLabelText(songLevel, text);
    SetLabelText(musicLevel, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(record.GetTempo()));
    SetLabelText(songBpm, text);
    const uint32_t length = record.GetSongLength(difficulty);
    std::snprintf(text, sizeof text, "-- : --    %u : %02u", length / 60, length % 60);
    SetLabelText(musicTime, text);
}

bool CStateGameplay::Controls::HasTags() const {
    return anchors[0] != nullptr;
}

void CStateGameplay::Controls::PlaceTag(int index, float x, float y) {
    if (index < 0 || index >= 6 || anchors[index] == nullptr) {
        return;
    }
    anchors[index]->m_x = x;
    anchors[index]->m_y = y;
    anchors[index]->SetVisible(true);
}
