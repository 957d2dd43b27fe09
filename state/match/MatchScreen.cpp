// The match's play screen: the layout, the controls and effects the other files drive,
// the name tags and the lean view's moves. Built on the loader thread.
#include <cstdio>
#include <initializer_list>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UINode.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "state/match/MatchScreen.h"
#include "state/match/StateGameplayMatch.h"
#include "state/ScreenUi.h"
#include "state/play/PlayScreen.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace match {

// A negative n takes format as the complete name; any other n is written into it first, so
// "PKFlag%d" with 1 looks up "PKFlag1". Callers in this file allow for a null result.
Ctl2D::CCtlBase* ScreenControl(const char* format, int n) {
    return screenui::Find(n >= 0 ? screenui::Named(format, n) : std::string(format));
}

// The move is relative to where the control stands, so a second call with the same offsets shifts
// it again. Null is ignored, which lets callers pass a looked-up control without testing it.
void MoveControl(Ctl2D::CCtlBase* c, float dx, float dy) {
    if (c != nullptr) {
        c->m_x += dx;
        c->m_y += dy;
    }
}

} // namespace match

namespace {

// Follows the same naming rule as ScreenControl, but searches the effects. The default of -1 is
// what lets a complete name be passed alone.
Ctl2D::IEffect* ScreenEffect(const char* format, int n = -1) {
    return screenui::Effect(n >= 0 ? screenui::Named(format, n) : std::string(format));
}

void ScreenOutline(Ctl2D::CCtlBase* c, int32_t style, uint32_t colour) {
    if (c != nullptr) {
        c->m_outlineStyle = style;
        c->m_outlineColour = colour;
    }
}

} // namespace

// Accepting null here is what lets the setup code hide whole groups of controls straight after
// looking them up, whether or not each was found.
void CStateGameplayMatch::Show(Ctl2D::CCtlBase* control, bool shown) {
    if (control != nullptr) {
        control->SetVisible(shown);
    }
}

void CStateGameplayMatch::SetText(Ctl2D::CCtlLabel* label, const std::string& text) {
    if (label != nullptr) {
        label->SetText(text.c_str());
    }
}

// A still picture is set as an animation of one frame, so it replaces whatever frames the control
// had.
void CStateGameplayMatch::SetPicture(Ctl2D::CCtlStatic* picture, uint32_t texture) {
    if (picture != nullptr) {
        picture->SetAniFrames({texture});
    }
}

// Returns quietly while there is no screen yet; controls that were not found are skipped by Show.
void CStateGameplayMatch::HideWatcherPanels() {
    if (m_screen == nullptr) {
        return;
    }
    // The list type is spelled out because the controls have different pointer types: the rank and
    // count are number labels, and a plain braced list could not settle on one common type.
    for (Ctl2D::CCtlBase* c : std::initializer_list<Ctl2D::CCtlBase*>{
             m_screen->normalGame, m_screen->pkGame, m_screen->myCurRank, m_screen->playerCount}) {
        Show(c, false);
    }
}

// A missing effect counts as stopped, so code that waits for an effect to end is not held up for
// ever by one the layout does not have.
bool CStateGameplayMatch::EffectStopped(Ctl2D::IEffect* e) {
    return e == nullptr || e->IsStopped();
}

// First half of building the screen; FinishPlayScreen is the second, and the caller loads its own
// pictures between them. Returns false when there is no UI manager, and then no control has been
// looked up, so the caller must not go on. m_screen must already exist, because the steps below
// write into it.
bool CStateGameplayMatch::OpenPlayScreen(const char* layout) {
    // The archive stays current after this method returns, so the caller's picture loading also
    // runs under it. FinishPlayScreen clears it.
    SetCurrentArc("Datas\\Ui.bin");
    if (g_pZorUIMgr == nullptr) {
        return false;
    }
    g_pZorUIMgr->OpenStateScreen(layout);
    // The picture manager is optional: without it m_moveFrames is left as it was and the screen
    // still opens.
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture("GamePlay\\normalmove.an", &m_moveFrames);
    }
    // The order matters. The lookups need the open layout, BindChatPopup looks up again some of
    // what FindControls stored, and SetUpScreenForModes works on the stored pointers. Run too
    // early, its Show calls would meet null pointers and do nothing, with no error to tell of it.
    FindControls();
    BindChatPopup();
    SetUpScreenForModes();
    return true;
}

// Must run once after a successful OpenPlayScreen. The name tags are created before the archive is
// cleared, and the lean moves come last because they shift the controls already found.
void CStateGameplayMatch::FinishPlayScreen() {
    CreateNameTags();
    ClearCurrentArc();
    m_pOverlayNode = std::make_unique<Ctl2D::CUIPiece>();
    m_firstFrame = 0;
    if (m_leanView == 1) {
        MoveForLeanView();
    }
}

// Builds the whole screen between OpenPlayScreen and FinishPlayScreen: loads the pictures, gives
// the controls their first ones, hides the timer parts the current view does not use and hooks up
// the keys. If the screen cannot be opened nothing else is done.
void CStateGameplayMatch::Load2DInterface() {
    if (!OpenPlayScreen("GamePlay\\ZorGamePlayMatch.xml")) {
        return;
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetPicture("GamePlay\\bloodPKTeam1.an", &m_teamHpFrames[0]);
        g_pUIPicMgr->GetPicture("GamePlay\\bloodPKTeam2.an", &m_teamHpFrames[1]);
    }
    if (g_pTextureMgr != nullptr) {
        // Entry 0 is the empty gauge, so the numbered files sit one place higher: 0.png goes to
        // entry 1 and 15.png to entry 16. The array therefore needs 17 entries.
        g_pTextureMgr->LoadTexture(&m_leanPictures[0], "gameplay\\energy_lean\\empty.png");
        char name[64];
        for (int i = 0; i < 16; ++i) {
            std::snprintf(name, sizeof name, "gameplay\\energy_lean\\%d.png", i);
            g_pTextureMgr->LoadTexture(&m_leanPictures[i + 1], name);
        }
    }
    play::LoadItemPictures(m_itemPictures);
    // The gauge starts on the empty picture, which has to be loaded before this line because the
    // texture value itself is handed over.
    SetPicture(m_screen->energyLean, m_leanPictures[0]);
    for (Ctl2D::CCtlStatic* c : m_screen->playItem) {
        SetPicture(c, m_itemPictures[0]);
    }
    Screen& s = *m_screen;
    for (Ctl2D::CCtlProgressBar* bar : {s.itemTimerProgress, s.itemTimerProgress1}) {
        if (bar != nullptr) {
            // The position is set to the value it already has, so the number does not change; only
            // the setter's own work is run for it.
            bar->SetPos(bar->m_pos);
        }
    }
    // The layout carries the item timer twice. The lean view keeps TimeBack1, TimeBack2 and
    // itemtimer_progress1; the other view keeps ItemTimer1, ItemTimer2 and itemtimer_progress.
    // Exactly one set is hidden here.
    if (m_leanView == 1) {
        Show(s.itemTimer1, false);
        Show(s.itemTimer2, false);
        Show(s.itemTimerProgress, false);
    } else {
        Show(s.timeBack1, false);
        Show(s.timeBack2, false);
        Show(s.itemTimerProgress1, false);
    }
    // All the conditions must hold: a non-zero notes pad position, a room mode that is neither
    // item battle nor 1, and not the lean view. The window then gets 243 added to its x, so one
    // laid out at 100 ends at 343, with y unchanged.
    if (g_pClientConfig != nullptr && g_pClientConfig->GetNotesPadPos() != 0 &&
        m_roomMode != CRoomMgr::kModeItemBattle && m_roomMode != 1 && m_leanView != 1) {
        match::MoveControl(s.winMyHp, 243, 0);
    }
    // List 0 takes the key-down handler and list 1 the key-up handler. The delegates are bound to
    // this object, so it has to stay alive for as long as the window can call them.
    if (s.shortCutWin != nullptr) {
        s.shortCutWin->List(0).Append(MakeMemberDelegate(this, &CStateGameplayMatch::OnKeyDown));
        s.shortCutWin->List(1).Append(MakeMemberDelegate(this, &CStateGameplayMatch::OnKeyUp));
    }
    // Kept last because it clears the current archive, under which the loading above runs.
    FinishPlayScreen();
}

void CStateGameplayMatch::BindChatPopup() {
    // The pop-up menu, the expression picker, the chat lists and the speaker tip.
    BindChat();
    // The pop-up menu's controls exist only now.
    Screen& pop = *m_screen;
    // These six lookups replace the pointers FindControls stored under the same names before
    // BindChat ran. Later code, such as the move of chatModeMenu in MoveForLeanView, thus works on
    // the controls found here.
    pop.expression = match::ScreenControl("expression");
    pop.chatModeMenu = match::ScreenControl("chatmodemenu");
    pop.chatModeCur = match::ScreenControl("chatmode_cur");
    pop.chatModeFriend = match::ScreenControl("chatmode_friend");
    pop.chatModeFamily = match::ScreenControl("chatmode_family");
    pop.chatModeTalkback = match::ScreenControl("chatmode_talkback");
}

// Fills the Screen record by name and sets what is visible at the start. The layout must be open,
// and m_showTime, m_roomMode and m_leanView must already have their values, since they decide what
// is hidden and which effects are looked up. A name that is not found leaves a null pointer, which
// the helpers accept.
void CStateGameplayMatch::FindControls() {
    Screen& s = *m_screen;
    s.start1 = ScreenEffect("Start1");
    s.start2 = ScreenEffect("Start2");
    s.songName = match::MatchControl<Ctl2D::CCtlLabel>("s_musicname");
    s.songLevel = match::MatchControl<Ctl2D::CCtlLabel>("s_musiclevel");
    s.songBpm = match::MatchControl<Ctl2D::CCtlLabel>("s_musicbpm");
    for (Ctl2D::CCtlBase* c : {s.songName, s.songLevel, s.songBpm}) {
        Show(c, false);
        ScreenOutline(c, 2, 0xFF000000u);
    }
    s.expression = match::ScreenControl("expression");
    s.chatModeMenu = match::ScreenControl("chatmodemenu");
    // Tested for null by hand because the menu is disabled as well as hidden, and Show covers only
    // the hiding.
    if (s.chatModeMenu != nullptr) {
        s.chatModeMenu->SetVisible(false);
        s.chatModeMenu->SetEnabled(false);
    }
    s.expression1 = match::ScreenControl("expression1");
    s.chatMode = match::ScreenControl("chatmode");
    // Of the three chat mode controls only the general one starts visible; the friend and family
    // ones wait hidden.
    Show(s.chatMode, true);
    s.friendChatMode = match::ScreenControl("friendchatmode");
    s.familyChatMode = match::ScreenControl("Familychatmode");
    Show(s.friendChatMode, false);
    Show(s.familyChatMode, false);
    s.chatModeCur = match::ScreenControl("chatmode_cur");
    s.chatModeFriend = match::ScreenControl("chatmode_friend");
    s.chatModeFamily = match::ScreenControl("chatmode_family");
    s.chatModeTalkback = match::ScreenControl("chatmode_talkback");
    s.audiLabel = match::ScreenControl("AudiLabel");
    s.win2 = match::ScreenControl("win2");
    Show(s.win2, false);
    s.normalGame = match::ScreenControl("normalgame");
    s.pkGame = match::ScreenControl("PKgame");
    s.stage = match::ScreenControl("Stage");
    Show(s.stage, false);
    // These names count from 0, so index and name agree: nick[5] is "nick5". Many of the groups
    // further down count from 1 instead.
    for (int i = 0; i < 6; ++i) {
        s.nick[i] = match::MatchControl<Ctl2D::CCtlLabel>("nick%d", i);
        s.score[i] = match::MatchControl<Ctl2D::CCtlLabel>("score%d", i);
        s.hpBar[i] = match::MatchControl<Ctl2D::CCtlProgressBar>("hp%d_progress", i);
    }
    for (int i = 0; i < 10; ++i) {
        s.looker[i] = match::MatchControl<Ctl2D::CCtlLabel>("looker%d", i);
        ScreenOutline(s.looker[i], 1, 0xFF000000u);
    }
    s.lookerTitle = match::ScreenControl("lookerTitle");
    // By this point the looker labels and their title have been looked up, while the controls
    // below have not.
    RefreshSpectators();
    s.musicName = match::MatchControl<Ctl2D::CCtlLabel>("musicname");
    s.musicLev = match::MatchControl<Ctl2D::CCtlLabel>("musiclev");
    s.winChat = match::MatchControl<Ctl2D::CCtlStatic>("winchat");
    s.chatSendButton = match::ScreenControl("ChatSendButton");
    s.chatEdit = match::MatchControl<Ctl2D::CCtlEdit>("ChatEdit");
    s.chatList = match::MatchControl<Ctl2D::CCtlTextList>("ChatList");
    s.friendChatList = match::MatchControl<Ctl2D::CCtlTextList>("FriendChatList");
    s.familyChatList = match::MatchControl<Ctl2D::CCtlTextList>("FamilyChatList");
    s.magicProgress = match::ScreenControl("magic_progress");
    s.curPlayer1Name = match::ScreenControl("CurPlayer1Name");
    s.curPlayer2Name = match::ScreenControl("CurPlayer2Name");
    s.myHp = match::MatchControl<Ctl2D::CCtlProgressBar>("myhp_progress");
    s.hpEffect = match::MatchControl<Ctl2D::CCtlProgressBar>("HpEft_Progress");
    s.myFullHp = match::ScreenControl("MyFullHp");
    s.myHpBack = match::ScreenControl("MyHpBack");
    for (Ctl2D::CCtlBase* c :
         std::initializer_list<Ctl2D::CCtlBase*>{s.myHp, s.hpEffect, s.myFullHp, s.myHpBack}) {
        Show(c, false);
    }
    // Names here count from 1 and the array from 0, so pkFlag[0] is "PKFlag1" and pkFlag[3] is
    // "PKFlag4".
    for (int i = 0; i < 4; ++i) {
        s.pkFlag[i] = match::ScreenControl("PKFlag%d", i + 1);
        Show(s.pkFlag[i], false);
    }
    s.musicTime = match::MatchControl<Ctl2D::CCtlLabel>("musictime");
    s.winMyEnergy = match::ScreenControl("WinMyEnergy");
    s.showTimeScore = match::ScreenControl("ShowTimeScore");
    s.space = match::ScreenControl("space");
    for (Ctl2D::CCtlBase* c : {s.winMyEnergy, s.showTimeScore, s.space}) {
        Show(c, false);
    }
    for (int i = 0; i < 3; ++i) {
        s.energyLevel[i] = match::ScreenControl("EnergyLevel%d", i + 1);
        s.energyEft[i] = match::ScreenControl("EnergyEft%d", i + 1);
        Show(s.energyLevel[i], false);
        Show(s.energyEft[i], false);
    }
    for (int i = 0; i < 3; ++i) {
        s.energyProgress[i] = match::MatchControl<Ctl2D::CCtlProgressBar>("EnergyProgress%d", i + 1);
    }
    s.energyScore = match::MatchControl<Ctl2D::CCtlNumLabel>("EnergyScore");
    s.energyBonus = match::MatchControl<Ctl2D::CCtlNumLabel>("EnergyBonus");
    s.transShowTime1 = ScreenEffect("TransShowTime1");
    s.transShowTime2 = ScreenEffect("TransShowTime2");
    s.cirwin1 = ScreenEffect("Cirwin1");
    s.cirwin2 = ScreenEffect("Cirwin2");
    s.myScore = match::MatchControl<Ctl2D::CCtlNumLabel>("myscore");
    // The own score and the ShowTime scores count up to each new value.
    for (Ctl2D::CCtlNumLabel* number : {s.myScore, s.energyScore, s.energyBonus}) {
        if (number != nullptr) {
            number->SetAnimated(true);
        }
    }
    s.medicine = match::ScreenControl("medicine");
    for (int i = 0; i < 3; ++i) {
        s.pkScore1Team[i] = match::ScreenControl("PKscore1_team%d", i + 1);
        s.pkScore2Team[i] = match::ScreenControl("PKscore2_team%d", i + 1);
        Show(s.pkScore1Team[i], false);
        Show(s.pkScore2Team[i], false);
    }
    s.myCurRank = match::MatchControl<Ctl2D::CCtlNumLabel>("MyCurRank");
    s.playerCount = match::MatchControl<Ctl2D::CCtlNumLabel>("PlayerCount");
    s.winMyHp = match::ScreenControl("WinMyHp");
    // Either condition is enough to hide the own HP window. Otherwise it keeps the visibility the
    // layout gave it.
    if (m_showTime == 1 || m_roomMode == CRoomMgr::kModeItemBattle) {
        Show(s.winMyHp, false);
    }
    s.winMyEnergyLean = match::ScreenControl("WinMyEnergyLean");
    Show(s.winMyEnergyLean, false);
    s.energyLean = match::MatchControl<Ctl2D::CCtlStatic>("Energylean");
    for (int i = 0; i < 3; ++i) {
        s.x[i] = match::ScreenControl("X%d", i + 1);
        s.energyLevelLean[i] = match::ScreenControl("EnergyLevel%dlean", i + 1);
        Show(s.x[i], false);
        Show(s.energyLevelLean[i], false);
    }
    s.cirShowTimeLean = ScreenEffect("CirShowTimeLean");
    // Asks for OnEffectFinished to be called when the effect ends. The cast yields null both for a
    // missing effect and for one not derived from CEftBase, and those are passed over. Handlers
    // are appended, not replaced, so passing the same effect twice would add the handler twice.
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
    // cirShowTimeLean, looked up just above, is not in this list, so it does not get the finish
    // handler here.
    for (Ctl2D::IEffect* e : {s.transShowTimeLean1, s.transShowTimeLean2, s.cirShowTimeLean1,
                              s.cirShowTimeLean2, s.cirShowTimeLean3}) {
        finished(e);
    }
    s.alphaShowTimeLean = ScreenEffect("AlphaShowTimeLean");
    // Only unpaused (its start time is the layout's 0): a rewind would set the gauge's
    // window to the fade's start alpha, 0, and nothing starts the fade in this state.
    if (s.alphaShowTimeLean != nullptr) {
        s.alphaShowTimeLean->SetStopped(false);
    }
    s.light = match::ScreenControl("light");
    Show(s.light, false);
    // The first name has no number, so it is looked up apart from the loop. After it, index and
    // number agree: itemBattle[1] is "ItemBattle1" and itemBattle[3] is "ItemBattle3".
    s.itemBattle[0] = match::ScreenControl("ItemBattle");
    for (int i = 1; i < 4; ++i) {
        s.itemBattle[i] = match::ScreenControl("ItemBattle%d", i);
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
        s.itemStar[i] = match::ScreenControl("ItemStar%d", i + 1);
        Show(s.itemStar[i], false);
    }
    for (int i = 0; i < 6; ++i) {
        s.scaleItemStar[i] = ScreenEffect("ScaleItemStar%d", i + 1);
        // The digit before %d belongs to the name, so the first entry here is "ScaleItemStar11"
        // and the first of the next group "ScaleItemStar21". With six entries the plain group ends
        // at "ScaleItemStar6" and cannot meet them; an eleventh entry there would produce
        // "ScaleItemStar11" too.
        s.scaleItemStar1[i] = ScreenEffect("ScaleItemStar1%d", i + 1);
        s.scaleItemStar2[i] = ScreenEffect("ScaleItemStar2%d", i + 1);
        finished(s.scaleItemStar[i]);
        finished(s.scaleItemStar1[i]);
        finished(s.scaleItemStar2[i]);
    }
    s.winItem = match::ScreenControl("winitemgame");
    s.itemTimerProgress = match::MatchControl<Ctl2D::CCtlProgressBar>("itemtimer_progress");
    s.itemTimerProgress1 = match::MatchControl<Ctl2D::CCtlProgressBar>("itemtimer_progress1");
    s.itemTimer1 = match::ScreenControl("ItemTimer1");
    s.itemTimer2 = match::ScreenControl("ItemTimer2");
    s.timeBack1 = match::ScreenControl("TimeBack1");
    s.timeBack2 = match::ScreenControl("TimeBack2");
    s.winItem = match::ScreenControl("winitem");
    Show(s.winItem, false);
    // Only the current view's effects are looked up: slot 0 gives "LeanAlphaGetItem1" in the lean
    // view and "AlphaGetItem1" otherwise. Code that plays them can use the same arrays without
    // asking which view is on.
    const char* prefix = m_leanView == 1 ? "Lean" : "";
    char name[64];
    for (int slot = 0; slot < 3; ++slot) {
        // The name is built here because it takes both a prefix and a number, while ScreenEffect
        // can fill in only a number. It is then passed as a complete name.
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
            // Slot 1 with item 3 gives 1 x 15 + 3 - 1 = 17, and the last pair, slot 2 with item
            // 15, gives 44, so both arrays need 45 entries.
            const int entry = slot * 15 + item - 1;
            // The slot is always a single digit, so joining the two numbers stays unambiguous:
            // slot 0 with item 12 is "getitem112", and slot 1 with item 2 is "getitem22".
            std::snprintf(name, sizeof name, "getitem%d%d", slot + 1, item);
            m_itemPics[entry] = match::ScreenControl(name);
            std::snprintf(name, sizeof name, "Leangetitem%d%d", slot + 1, item);
            m_itemPicsLean[entry] = match::ScreenControl(name);
            // Pictures of both views are found and hidden whatever m_leanView says, unlike the
            // effects above, which are looked up for one view only.
            Show(m_itemPics[entry], false);
            Show(m_itemPicsLean[entry], false);
        }
    }
    s.itemTimer = match::ScreenControl("itemtimer");
    s.itemAvatar = match::ScreenControl("itemavtar");
    Show(s.itemAvatar, false);
    for (int i = 0; i < 6; ++i) {
        s.avtTarget[i] = match::MatchControl<Ctl2D::CCtlAvtShow>("avttarget%d", i);
        s.playItem[i] = match::MatchControl<Ctl2D::CCtlStatic>("playitem%d", i);
        Show(s.avtTarget[i], false);
    }
    s.shortCutWin = match::ScreenControl("ShortCutWin");
    s.musicAttr = match::ScreenControl("MusicAttr");
    s.winChat2 = match::ScreenControl("winchat2");
    s.playersAndLookers = match::ScreenControl("Playersandlookers");
}

// Hides the game panel the room mode does not use: modes 0, 2 and item battle lose pkGame, mode 1
// loses normalGame. In any other mode both panels keep the visibility they had.
void CStateGameplayMatch::SetUpScreenForModes() {
    Screen& s = *m_screen;
    if (m_roomMode == 0 || m_roomMode == 2 || m_roomMode == CRoomMgr::kModeItemBattle) {
        Show(s.pkGame, false);
    } else if (m_roomMode == 1) {
        Show(s.normalGame, false);
    }
    // Shown only when the own place is a real one at or beyond kPlaces. kNone is ruled out by its
    // own test, so without a place the label stays hidden.
    Show(s.audiLabel, OwnPlace() >= kPlaces && OwnPlace() != kNone);
}

// Shifts the controls from their layout positions, so it must run once for each opened screen; a
// second run would move everything again. The chat controls go up by 560, so one at y 700 ends at
// 140, while the menu goes up by only 428.
void CStateGameplayMatch::MoveForLeanView() {
    Screen& s = *m_screen;
    for (Ctl2D::CCtlBase* c :
         std::initializer_list<Ctl2D::CCtlBase*>{s.chatMode, s.friendChatMode, s.familyChatMode,
                                                 s.expression1, s.winChat2, s.chatSendButton,
                                                 s.chatEdit}) {
        match::MoveControl(c, 0, -560);
    }
    match::MoveControl(s.chatModeMenu, 0, -428);
    match::MoveControl(s.musicAttr, 420, 0);
    // In these shared offsets element 0 is the x shift and element 1 the y shift.
    match::MoveControl(s.playersAndLookers, play::kLeanLookersMove[0], play::kLeanLookersMove[1]);
    for (Ctl2D::CCtlTextList* c : {s.chatList, s.friendChatList, s.familyChatList}) {
        match::MoveControl(c, play::kLeanChatMove[0], play::kLeanChatMove[1]);
    }
}

void CStateGameplayMatch::CreateNameTags() {
    play::CreateNameTags(m_tagHolders, m_nameTags, m_arrowTags);
}

// Only the holders are handed over for deletion. The name and arrow pointers are then cleared for
// every place, so that nothing goes on using a tag from before the call.
void CStateGameplayMatch::DeleteNameTags() {
    play::DeleteNameTags(m_tagHolders);
    for (int i = 0; i < kPlaces; ++i) {
        m_nameTags[i] = nullptr;
        m_arrowTags[i] = nullptr;
    }
}
