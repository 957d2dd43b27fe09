// The controls and effects of the match play screen, found by name once the layout is
// built; any may be missing (null) and is then skipped.
#pragma once

#include "state/match/StateGameplayMatch.h"

namespace Ctl2D {
class CCtlBase;
class IEffect;
} // namespace Ctl2D

namespace match {

// A control of the match and stage play screens by name, or by "name%d" with n (null when
// the layout lacks it).
Ctl2D::CCtlBase* ScreenControl(const char* format, int n = -1);
// A control moved by (dx, dy); a missing one is skipped.
void MoveControl(Ctl2D::CCtlBase* c, float dx, float dy);

} // namespace match

struct CStateGameplayMatch::Screen {
    using C = Ctl2D::CCtlBase*;
    using E = Ctl2D::IEffect*;

    // Round start and round labels.
    E start1 = nullptr, start2 = nullptr;
    C songName = nullptr, songLevel = nullptr, songBpm = nullptr; // "s_music*"
    C musicName = nullptr, musicLev = nullptr, musicTime = nullptr;
    C win2 = nullptr, normalGame = nullptr, pkGame = nullptr, stage = nullptr;
    C audiLabel = nullptr;

    // Chat and expressions.
    C expression = nullptr, chatModeMenu = nullptr, expression1 = nullptr;
    C chatMode = nullptr, friendChatMode = nullptr, familyChatMode = nullptr;
    C chatModeCur = nullptr, chatModeFriend = nullptr, chatModeFamily = nullptr;
    C chatModeTalkback = nullptr;
    C winChat = nullptr, chatSendButton = nullptr, chatEdit = nullptr;
    C chatList = nullptr, friendChatList = nullptr, familyChatList = nullptr;

    // Scoreboard and spectators.
    C nick[6] = {}, score[6] = {}, hpBar[6] = {};
    C looker[10] = {};
    C lookerTitle = nullptr;
    C myScore = nullptr, myCurRank = nullptr, playerCount = nullptr;
    C pkScore1Team[3] = {}, pkScore2Team[3] = {};
    C pkFlag[4] = {};
    C magicProgress = nullptr, curPlayer1Name = nullptr, curPlayer2Name = nullptr;
    C medicine = nullptr;

    // Life.
    C myHp = nullptr, hpEffect = nullptr, myFullHp = nullptr, myHpBack = nullptr;
    C winMyHp = nullptr;

    // ShowTime.
    C winMyEnergy = nullptr, showTimeScore = nullptr, space = nullptr;
    C energyLevel[3] = {}, energyEft[3] = {}, energyProgress[3] = {};
    C energyScore = nullptr, energyBonus = nullptr;
    E transShowTime1 = nullptr, transShowTime2 = nullptr, cirwin1 = nullptr, cirwin2 = nullptr;
    C winMyEnergyLean = nullptr, energyLean = nullptr, light = nullptr;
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
    C itemTimerProgress = nullptr, itemTimerProgress1 = nullptr;
    C itemTimer1 = nullptr, itemTimer2 = nullptr, timeBack1 = nullptr, timeBack2 = nullptr;
    C itemTimer = nullptr, itemAvatar = nullptr;
    C avtTarget[6] = {}, playItem[6] = {};

    // Keys and the lean view's moves.
    C shortCutWin = nullptr;
    C musicAttr = nullptr, winChat2 = nullptr, playersAndLookers = nullptr;
};
