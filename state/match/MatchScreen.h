// The controls and effects of the match play screen, found by name once the layout is
// built; any may be missing (null) and is then skipped.
#pragma once

#include "state/ScreenUi.h"
#include "state/match/MatchControls.h"
#include "state/match/StateGameplayMatch.h"

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTextList.h"

namespace Ctl2D {
class CCtlBase;
class IEffect;
} // namespace Ctl2D

namespace match {

// A control of the match and stage play screens by name, or by "name%d" with n (null when
// the layout lacks it).
Ctl2D::CCtlBase* ScreenControl(const char* format, int n = -1);
using MatchUi = screenui::Controls<driven::kMatch>;
// A control of the match and stage play screens as their table lists it (numbered ones
// with n).
template <class T> T* MatchControl(MatchUi::Name<T> name) {
    return MatchUi::Find<T>(name);
}
template <class T> T* MatchControl(MatchUi::Numbered<T> name, int n) {
    return MatchUi::Find<T>({name, n});
}
// A control moved by (dx, dy); a missing one is skipped.
void MoveControl(Ctl2D::CCtlBase* c, float dx, float dy);

} // namespace match

struct CStateGameplayMatch::Screen {
    using C = Ctl2D::CCtlBase*;
    using E = Ctl2D::IEffect*;
    using L = Ctl2D::CCtlLabel*;
    using N = Ctl2D::CCtlNumLabel*;
    using B = Ctl2D::CCtlProgressBar*;

    // Round start and round labels.
    E start1 = nullptr, start2 = nullptr;
    L songName = nullptr, songLevel = nullptr, songBpm = nullptr; // "s_music*"
    L musicName = nullptr, musicLev = nullptr, musicTime = nullptr;
    C win2 = nullptr, normalGame = nullptr, pkGame = nullptr, stage = nullptr;
    C audiLabel = nullptr;

    // Chat and expressions.
    C expression = nullptr, chatModeMenu = nullptr, expression1 = nullptr;
    C chatMode = nullptr, friendChatMode = nullptr, familyChatMode = nullptr;
    C chatModeCur = nullptr, chatModeFriend = nullptr, chatModeFamily = nullptr;
    C chatModeTalkback = nullptr;
    Ctl2D::CCtlStatic* winChat = nullptr;
    C chatSendButton = nullptr;
    Ctl2D::CCtlEdit* chatEdit = nullptr;
    Ctl2D::CCtlTextList* chatList = nullptr;
    Ctl2D::CCtlTextList* friendChatList = nullptr;
    Ctl2D::CCtlTextList* familyChatList = nullptr;

    // Scoreboard and spectators.
    L nick[6] = {}, score[6] = {};
    B hpBar[6] = {};
    L looker[10] = {};
    C lookerTitle = nullptr;
    N myScore = nullptr, myCurRank = nullptr, playerCount = nullptr;
    C pkScore1Team[3] = {}, pkScore2Team[3] = {};
    C pkFlag[4] = {};
    C magicProgress = nullptr, curPlayer1Name = nullptr, curPlayer2Name = nullptr;
    C medicine = nullptr;

    // Life.
    B myHp = nullptr, hpEffect = nullptr;
    C myFullHp = nullptr, myHpBack = nullptr;
    C winMyHp = nullptr;

    // ShowTime.
    C winMyEnergy = nullptr, showTimeScore = nullptr, space = nullptr;
    C energyLevel[3] = {}, energyEft[3] = {};
    B energyProgress[3] = {};
    N energyScore = nullptr, energyBonus = nullptr;
    E transShowTime1 = nullptr, transShowTime2 = nullptr, cirwin1 = nullptr, cirwin2 = nullptr;
    C winMyEnergyLean = nullptr, light = nullptr;
    Ctl2D::CCtlStatic* energyLean = nullptr;
    C x[3] = {}, energyLevelLean[3] = {};
    E cirShowTimeLean = nullptr;
    E transShowTimeLean1 = nullptr, transShowTimeLean2 = nullptr;
    E cirShowTimeLean1 = nullptr, cirShowTimeLean2 = nullptr, cirShowTimeLean3 = nullptr;
    E alphaShowTimeLean = nullptr;

    // Item battle.
    C itemBattle[4] = {}; // "ItemBattle", "ItemBattle1"-"ItemBattle3"
    E transItemBattle1 = nullptr, transItemBattle2 = nullptr;
    E scaleItem[4] = {}, cirItem[3] = {};
    C itemStar[6] = {};
    E scaleItemStar[6] = {}, scaleItemStar1[6] = {}, scaleItemStar2[6] = {};
    C winItem = nullptr;
    B itemTimerProgress = nullptr, itemTimerProgress1 = nullptr;
    C itemTimer1 = nullptr, itemTimer2 = nullptr, timeBack1 = nullptr, timeBack2 = nullptr;
    C itemTimer = nullptr, itemAvatar = nullptr;
    Ctl2D::CCtlAvtShow* avtTarget[6] = {};
    Ctl2D::CCtlStatic* playItem[6] = {};

    // Keys and the lean view's moves.
    C shortCutWin = nullptr;
    C musicAttr = nullptr, winChat2 = nullptr, playersAndLookers = nullptr;
};
