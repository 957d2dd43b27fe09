// The match's play screen: the layout, the controls and effects the other files drive,
// the name tags and the lean view's moves. Built on the loader thread.
#include <cstdio>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

Ctl2D::CCtlBase* ScreenControl(const char* format, int n = -1) {
    if (g_pZorUIMgr == nullptr) {
        return nullptr;
    }
    char name[64];
    if (n >= 0) {
        std::snprintf(name, sizeof name, format, n);
        return g_pZorUIMgr->FindControl(name);
    }
    return g_pZorUIMgr->FindControl(format);
}

Ctl2D::IEffect* ScreenEffect(const char* format, int n = -1) {
    if (g_pZorUIMgr == nullptr) {
        return nullptr;
    }
    char name[64];
    if (n >= 0) {
        std::snprintf(name, sizeof name, format, n);
        return g_pZorUIMgr->FindEffect(name);
    }
    return g_pZorUIMgr->FindEffect(format);
}

void ScreenMove(Ctl2D::CCtlBase* c, float dx, float dy) {
    if (c != nullptr) {
        c->m_x += dx;
        c->m_y += dy;
    }
}

void ScreenOutline(Ctl2D::CCtlBase* c, int32_t style, uint32_t colour) {
    if (c != nullptr) {
        c->m_outlineStyle = style;
        c->m_outlineColour = colour;
    }
}

} // namespace

void CStateGameplayMatch::Show(Ctl2D::CCtlBase* control, bool shown) {
    if (control != nullptr) {
        control->SetVisible(shown);
    }
}

void CStateGameplayMatch::SetText(Ctl2D::CCtlBase* control, const std::string& text) {
    if (auto* label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetText(text.c_str());
    }
}

void CStateGameplayMatch::SetPicture(Ctl2D::CCtlBase* control, uint32_t texture) {
    if (auto* picture = dynamic_cast<Ctl2D::CCtlStatic*>(control)) {
        picture->SetAniFrames({texture});
    }
}

void CStateGameplayMatch::StartEffect(Ctl2D::IEffect* e) {
    if (auto* alpha = dynamic_cast<Ctl2D::CEftAlphaBlend*>(e)) {
        alpha->Restart();
    } else if (auto* scale = dynamic_cast<Ctl2D::CEftScale*>(e)) {
        scale->Restart();
    } else if (auto* move = dynamic_cast<Ctl2D::CEftTransform*>(e)) {
        move->Restart();
    } else if (auto* turn = dynamic_cast<Ctl2D::CEftCircumgyrate*>(e)) {
        turn->Start();
    } else if (auto* anim = dynamic_cast<Ctl2D::CEftAnimation*>(e)) {
        anim->Restart();
    } else if (e != nullptr) {
        e->Rewind();
        e->SetStopped(false);
    }
}

bool CStateGameplayMatch::EffectStopped(Ctl2D::IEffect* e) {
    return e == nullptr || e->IsStopped();
}

void CStateGameplayMatch::Load2DInterface() {
    SetCurrentArc("Datas\\Ui.bin");
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    g_pZorUIMgr->OpenStateScreen("GamePlay\\ZorGamePlayMatch.xml");
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture("GamePlay\\normalmove.an", &m_moveFrames);
    }
    FindControls();
    // The pop-up menu, the expression picker, the chat lists and the speaker tip.
    BindChat();
    // The pop-up menu's controls exist only now.
    Screen& pop = *m_screen;
    pop.expression = ScreenControl("expression");
    pop.chatModeMenu = ScreenControl("chatmodemenu");
    pop.chatModeCur = ScreenControl("chatmode_cur");
    pop.chatModeFriend = ScreenControl("chatmode_friend");
    pop.chatModeFamily = ScreenControl("chatmode_family");
    pop.chatModeTalkback = ScreenControl("chatmode_talkback");
    SetUpScreenForModes();
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture("GamePlay\\bloodPKTeam1.an", &m_teamHpFrames[0]);
        g_pUIPicMgr->GetPicture("GamePlay\\bloodPKTeam2.an", &m_teamHpFrames[1]);
    }
    if (g_pTextureMgr != nullptr) {
        g_pTextureMgr->LoadTexture(&m_leanPictures[0], "gameplay\\energy_lean\\empty.png");
        char name[64];
        for (int i = 0; i < 16; ++i) {
            std::snprintf(name, sizeof name, "gameplay\\energy_lean\\%d.png", i);
            g_pTextureMgr->LoadTexture(&m_leanPictures[i + 1], name);
        }
        for (int i = 0; i < 16; ++i) {
            std::snprintf(name, sizeof name, "gameplay\\item\\Item%d.png", i);
            g_pTextureMgr->LoadTexture(&m_itemPictures[i], name);
        }
    }
    SetPicture(m_screen->energyLean, m_leanPictures[0]);
    for (Ctl2D::CCtlBase* c : m_screen->playItem) {
        SetPicture(c, m_itemPictures[0]);
    }
    Screen& s = *m_screen;
    for (Ctl2D::CCtlBase* c : {s.itemTimerProgress, s.itemTimerProgress1}) {
        if (auto* bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(c)) {
            bar->SetPos(bar->m_pos);
        }
    }
    if (m_leanView == 1) {
        Show(s.itemTimer1, false);
        Show(s.itemTimer2, false);
        Show(s.itemTimerProgress, false);
    } else {
        Show(s.timeBack1, false);
        Show(s.timeBack2, false);
        Show(s.itemTimerProgress1, false);
    }
    if (g_pClientConfig != nullptr && g_pClientConfig->GetNotesPadPos() != 0 &&
        m_roomMode != CRoomMgr::kModeItemBattle && m_roomMode != 1 && m_leanView != 1) {
        ScreenMove(s.winMyHp, 243, 0);
    }
    if (s.shortCutWin != nullptr) {
        s.shortCutWin->List(0).Append(MakeMemberDelegate(this, &CStateGameplayMatch::OnKeyDown));
        s.shortCutWin->List(1).Append(MakeMemberDelegate(this, &CStateGameplayMatch::OnKeyUp));
    }
    CreateNameTags();
    ClearCurrentArc();
    m_pOverlayNode = std::make_unique<Ctl2D::CUIPiece>();
    m_firstFrame = 0;
    if (m_leanView == 1) {
        MoveForLeanView();
    }
}

void CStateGameplayMatch::FindControls() {
    Screen& s = *m_screen;
    s.start1 = ScreenEffect("Start1");
    s.start2 = ScreenEffect("Start2");
    s.songName = ScreenControl("s_musicname");
    s.songLevel = ScreenControl("s_musiclevel");
    s.songBpm = ScreenControl("s_musicbpm");
    for (Ctl2D::CCtlBase* c : {s.songName, s.songLevel, s.songBpm}) {
        Show(c, false);
        ScreenOutline(c, 2, 0xFF000000u);
    }
    s.expression = ScreenControl("expression");
    s.chatModeMenu = ScreenControl("chatmodemenu");
    if (s.chatModeMenu != nullptr) {
        s.chatModeMenu->SetVisible(false);
        s.chatModeMenu->SetEnabled(false);
    }
    s.expression1 = ScreenControl("expression1");
    s.chatMode = ScreenControl("chatmode");
    Show(s.chatMode, true);
    s.friendChatMode = ScreenControl("friendchatmode");
    s.familyChatMode = ScreenControl("Familychatmode");
    Show(s.friendChatMode, false);
    Show(s.familyChatMode, false);
    s.chatModeCur = ScreenControl("chatmode_cur");
    s.chatModeFriend = ScreenControl("chatmode_friend");
    s.chatModeFamily = ScreenControl("chatmode_family");
    s.chatModeTalkback = ScreenControl("chatmode_talkback");
    s.audiLabel = ScreenControl("AudiLabel");
    s.win2 = ScreenControl("win2");
    Show(s.win2, false);
    s.normalGame = ScreenControl("normalgame");
    s.pkGame = ScreenControl("PKgame");
    s.stage = ScreenControl("Stage");
    Show(s.stage, false);
    for (int i = 0; i < 6; ++i) {
        s.nick[i] = ScreenControl("nick%d", i);
        s.score[i] = ScreenControl("score%d", i);
        s.hpBar[i] = ScreenControl("hp%d_progress", i);
    }
    for (int i = 0; i < 10; ++i) {
        s.looker[i] = ScreenControl("looker%d", i);
        ScreenOutline(s.looker[i], 1, 0xFF000000u);
    }
    s.lookerTitle = ScreenControl("lookerTitle");
    RefreshSpectators();
    s.musicName = ScreenControl("musicname");
    s.musicLev = ScreenControl("musiclev");
    s.winChat = ScreenControl("winchat");
    s.chatSendButton = ScreenControl("ChatSendButton");
    s.chatEdit = ScreenControl("ChatEdit");
    s.chatList = ScreenControl("ChatList");
    s.friendChatList = ScreenControl("FriendChatList");
    s.familyChatList = ScreenControl("FamilyChatList");
    s.magicProgress = ScreenControl("magic_progress");
    s.curPlayer1Name = ScreenControl("CurPlayer1Name");
    s.curPlayer2Name = ScreenControl("CurPlayer2Name");
    s.myHp = ScreenControl("myhp_progress");
    s.hpEffect = ScreenControl("HpEft_Progress");
    s.myFullHp = ScreenControl("MyFullHp");
    s.myHpBack = ScreenControl("MyHpBack");
    for (Ctl2D::CCtlBase* c : {s.myHp, s.hpEffect, s.myFullHp, s.myHpBack}) {
        Show(c, false);
    }
    for (int i = 0; i < 4; ++i) {
        s.pkFlag[i] = ScreenControl("PKFlag%d", i + 1);
        Show(s.pkFlag[i], false);
    }
    s.musicTime = ScreenControl("musictime");
    s.winMyEnergy = ScreenControl("WinMyEnergy");
    s.showTimeScore = ScreenControl("ShowTimeScore");
    s.space = ScreenControl("space");
    for (Ctl2D::CCtlBase* c : {s.winMyEnergy, s.showTimeScore, s.space}) {
        Show(c, false);
    }
    for (int i = 0; i < 3; ++i) {
        s.energyLevel[i] = ScreenControl("EnergyLevel%d", i + 1);
        s.energyEft[i] = ScreenControl("EnergyEft%d", i + 1);
        Show(s.energyLevel[i], false);
        Show(s.energyEft[i], false);
    }
    for (int i = 0; i < 3; ++i) {
        s.energyProgress[i] = ScreenControl("EnergyProgress%d", i + 1);
    }
    s.energyScore = ScreenControl("EnergyScore");
    s.energyBonus = ScreenControl("EnergyBonus");
    s.transShowTime1 = ScreenEffect("TransShowTime1");
    s.transShowTime2 = ScreenEffect("TransShowTime2");
    s.cirwin1 = ScreenEffect("Cirwin1");
    s.cirwin2 = ScreenEffect("Cirwin2");
    s.myScore = ScreenControl("myscore");
    s.medicine = ScreenControl("medicine");
    for (int i = 0; i < 3; ++i) {
        s.pkScore1Team[i] = ScreenControl("PKscore1_team%d", i + 1);
        s.pkScore2Team[i] = ScreenControl("PKscore2_team%d", i + 1);
        Show(s.pkScore1Team[i], false);
        Show(s.pkScore2Team[i], false);
    }
    s.myCurRank = ScreenControl("MyCurRank");
    s.playerCount = ScreenControl("PlayerCount");
    s.winMyHp = ScreenControl("WinMyHp");
    if (m_showTime == 1 || m_roomMode == CRoomMgr::kModeItemBattle) {
        Show(s.winMyHp, false);
    }
    s.winMyEnergyLean = ScreenControl("WinMyEnergyLean");
    Show(s.winMyEnergyLean, false);
    s.energyLean = ScreenControl("Energylean");
    for (int i = 0; i < 3; ++i) {
        s.x[i] = ScreenControl("X%d", i + 1);
        s.energyLevelLean[i] = ScreenControl("EnergyLevel%dlean", i + 1);
        Show(s.x[i], false);
        Show(s.energyLevelLean[i], false);
    }
    s.cirShowTimeLean = ScreenEffect("CirShowTimeLean");
    const auto finished = [this](Ctl2D::IEffect* e) {
        if (auto* base = dynamic_cast<Ctl2D::CEftBase*>(e)) {
            base->FinishList().Append(MakeMemberDelegate(this, &CStateGameplayMatch::OnEffectFinished));
        }
    };
    s.transShowTimeLean1 = ScreenEffect("TransShowTimeLean1");
    s.transShowTimeLean2 = ScreenEffect("TransShowTimeLean2");
    s.cirShowTimeLean1 = ScreenEffect("CirShowTimeLean1");
    s.cirShowTimeLean2 = ScreenEffect("CirShowTimeLean2");
    s.cirShowTimeLean3 = ScreenEffect("CirShowTimeLean3");
    for (Ctl2D::IEffect* e : {s.transShowTimeLean1, s.transShowTimeLean2, s.cirShowTimeLean1,
                              s.cirShowTimeLean2, s.cirShowTimeLean3}) {
        finished(e);
    }
    s.alphaShowTimeLean = ScreenEffect("AlphaShowTimeLean");
    if (s.alphaShowTimeLean != nullptr) {
        s.alphaShowTimeLean->Rewind();
        s.alphaShowTimeLean->SetStopped(false);
    }
    s.light = ScreenControl("light");
    Show(s.light, false);
    s.itemBattle[0] = ScreenControl("ItemBattle");
    for (int i = 1; i < 4; ++i) {
        s.itemBattle[i] = ScreenControl("ItemBattle%d", i);
    }
    for (Ctl2D::CCtlBase* c : s.itemBattle) {
        Show(c, false);
    }
    s.transItemBattle1 = ScreenEffect("TransItemBattle1");
    s.transItemBattle2 = ScreenEffect("TransItemBattle2");
    finished(s.transItemBattle1);
    finished(s.transItemBattle2);
    for (int i = 0; i < 4; ++i) {
        s.scaleItem[i] = ScreenEffect("ScaleItem%d", i + 1);
        finished(s.scaleItem[i]);
    }
    for (int i = 0; i < 3; ++i) {
        s.cirItem[i] = ScreenEffect("CirItem%d", i + 1);
        finished(s.cirItem[i]);
    }
    for (int i = 0; i < 6; ++i) {
        s.itemStar[i] = ScreenControl("ItemStar%d", i + 1);
        Show(s.itemStar[i], false);
    }
    for (int i = 0; i < 6; ++i) {
        s.scaleItemStar[i] = ScreenEffect("ScaleItemStar%d", i + 1);
        s.scaleItemStar1[i] = ScreenEffect("ScaleItemStar1%d", i + 1);
        s.scaleItemStar2[i] = ScreenEffect("ScaleItemStar2%d", i + 1);
        finished(s.scaleItemStar[i]);
        finished(s.scaleItemStar1[i]);
        finished(s.scaleItemStar2[i]);
    }
    s.winItem = ScreenControl("winitemgame");
    s.itemTimerProgress = ScreenControl("itemtimer_progress");
    s.itemTimerProgress1 = ScreenControl("itemtimer_progress1");
    s.itemTimer1 = ScreenControl("ItemTimer1");
    s.itemTimer2 = ScreenControl("ItemTimer2");
    s.timeBack1 = ScreenControl("TimeBack1");
    s.timeBack2 = ScreenControl("TimeBack2");
    s.winItem = ScreenControl("winitem");
    Show(s.winItem, false);
    const char* prefix = m_leanView == 1 ? "Lean" : "";
    char name[64];
    for (int slot = 0; slot < 3; ++slot) {
        std::snprintf(name, sizeof name, "%sAlphaGetItem%d", prefix, slot + 1);
        m_getItemAlpha[slot] = ScreenEffect(name);
        std::snprintf(name, sizeof name, "%sScaleGetItem%d", prefix, slot + 1);
        m_getItemScale[slot] = ScreenEffect(name);
        finished(m_getItemAlpha[slot]);
        finished(m_getItemScale[slot]);
    }
    // Item pictures of both views: entry slot x 15 + item - 1.
    for (int slot = 0; slot < 3; ++slot) {
        for (int item = 1; item <= 15; ++item) {
            const int entry = slot * 15 + item - 1;
            std::snprintf(name, sizeof name, "getitem%d%d", slot + 1, item);
            m_itemPics[entry] = ScreenControl(name);
            std::snprintf(name, sizeof name, "Leangetitem%d%d", slot + 1, item);
            m_itemPicsLean[entry] = ScreenControl(name);
            Show(m_itemPics[entry], false);
            Show(m_itemPicsLean[entry], false);
        }
    }
    s.itemTimer = ScreenControl("itemtimer");
    s.itemAvatar = ScreenControl("itemavtar");
    Show(s.itemAvatar, false);
    for (int i = 0; i < 6; ++i) {
        s.avtTarget[i] = ScreenControl("avttarget%d", i);
        s.playItem[i] = ScreenControl("playitem%d", i);
        Show(s.avtTarget[i], false);
    }
    s.shortCutWin = ScreenControl("ShortCutWin");
    s.musicAttr = ScreenControl("MusicAttr");
    s.winChat2 = ScreenControl("winchat2");
    s.playersAndLookers = ScreenControl("Playersandlookers");
}

void CStateGameplayMatch::SetUpScreenForModes() {
    Screen& s = *m_screen;
    if (m_roomMode == 0 || m_roomMode == 2 || m_roomMode == CRoomMgr::kModeItemBattle) {
        Show(s.pkGame, false);
    } else if (m_roomMode == 1) {
        Show(s.normalGame, false);
    }
    Show(s.audiLabel, OwnPlace() >= kPlaces && OwnPlace() != kNone);
}

void CStateGameplayMatch::MoveForLeanView() {
    Screen& s = *m_screen;
    for (Ctl2D::CCtlBase* c : {s.chatMode, s.friendChatMode, s.familyChatMode, s.expression1,
                               s.winChat2, s.chatSendButton, s.chatEdit}) {
        ScreenMove(c, 0, -560);
    }
    ScreenMove(s.chatModeMenu, 0, -428);
    ScreenMove(s.musicAttr, 420, 0);
    ScreenMove(s.playersAndLookers, -550, 0);
    for (Ctl2D::CCtlBase* c : {s.chatList, s.friendChatList, s.familyChatList}) {
        ScreenMove(c, 5, -320);
    }
}

void CStateGameplayMatch::CreateNameTags() {
    if (g_pZorUIMgr == nullptr) {
        return;
    }
    const RECT anchorRect{-50, -50, 50, 0};
    for (int i = 0; i < 16; ++i) {
        auto* anchor = new Ctl2D::CCtlStatic;
        anchor->Create("empty.an", &anchorRect, g_pZorUIMgr->GetLayer(static_cast<uint32_t>(i)), 0);
        anchor->SetVisible(false);
        m_tagHolders[i] = anchor;
    }
    for (int i = 0; i < kPlaces; ++i) {
        auto* tag = new Ctl2D::CCtlLabel;
        tag->m_fontHeight = 14;
        tag->m_weight = 700;
        tag->Create("empty.an", &anchorRect, m_tagHolders[i], 0);
        tag->m_textColour = 0xFFFFFFFFu;
        tag->m_outlineStyle = 3;
        tag->m_outlineColour = 0xFF2B2B2Bu;
        m_nameTags[i] = tag;
        const RECT arrowRect{-10, -65, 10, -45};
        auto* arrow = new Ctl2D::CCtlLabel;
        arrow->Create("Arrow\\arrow.an", &arrowRect, m_tagHolders[i], 0);
        arrow->SetVisible(false);
        m_arrowTags[i] = arrow;
    }
}

void CStateGameplayMatch::DeleteNameTags() {
    for (Ctl2D::CCtlBase*& anchor : m_tagHolders) {
        if (anchor != nullptr) {
            anchor->Detach();
            anchor->SetNextSibling(nullptr);
            delete anchor;
            anchor = nullptr;
        }
    }
    for (int i = 0; i < kPlaces; ++i) {
        m_nameTags[i] = nullptr;
        m_arrowTags[i] = nullptr;
    }
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->ClearScreen2();
    }
}
