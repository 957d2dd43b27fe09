/*
 * Looks up the play screen's controls by name, keeps pointers to those used again, and arranges
 * the screen for the mode being played. Find has to run first, since the other methods work on the
 * pointers it stores. A control that the layout lacks is left as null and skipped, so one code
 * path serves different layouts. SetUpModes hides or resets what a mode starts without, while
 * MoveForModes and PlacePetShow shift controls from where they stand. Those shifts add up, so each
 * of the two is meant for one call per loaded screen.
 */
#include "state/play/GameplayControls.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "state/play/PlayScreen.h"
#include "system/UIPicMgr.h"

namespace {

// With n of 0 or more the name is a format with one number, so "nick%d" and 2 look up nick2. With
// a negative n it is copied through "%s", so a percent sign in it is not taken as a format. Names
// longer than 63 characters are cut, and without a UI manager the result is null.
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

void SetLabelText(Ctl2D::CCtlLabel* label, const char* text) {
    if (label != nullptr) {
        label->SetText(text);
    }
}

} // namespace

void CStateGameplay::Controls::Find(uint32_t gameMode, uint8_t subMode, uint8_t showTime) {
    audiLabel = FindNamed("AudiLabel");
    myScore = PlayControl<Ctl2D::CCtlNumLabel>("myscore");
    myHp = PlayControl<Ctl2D::CCtlProgressBar>("myhp_progress");
    hpEffect = PlayControl<Ctl2D::CCtlProgressBar>("HpEft_Progress");
    myFullHp = FindNamed("MyFullHp");
    myHpBack = FindNamed("MyHpBack");
    musicName = PlayControl<Ctl2D::CCtlLabel>("musicname");
    musicLevel = PlayControl<Ctl2D::CCtlLabel>("musiclev");
    musicTime = PlayControl<Ctl2D::CCtlLabel>("musictime");
    songName = PlayControl<Ctl2D::CCtlLabel>("s_musicname");
    songLevel = PlayControl<Ctl2D::CCtlLabel>("s_musiclevel");
    songBpm = PlayControl<Ctl2D::CCtlLabel>("s_musicbpm");
    win2 = FindNamed("win2");
    pkGame = FindNamed("PKgame");
    normalGame = FindNamed("normalgame");
    myCurRank = PlayControl<Ctl2D::CCtlNumLabel>("MyCurRank");
    playerCount = PlayControl<Ctl2D::CCtlNumLabel>("PlayerCount");
    lookerTitle = FindNamed("lookerTitle");
    energyScore = PlayControl<Ctl2D::CCtlNumLabel>("EnergyScore");
    energyBonus = PlayControl<Ctl2D::CCtlNumLabel>("EnergyBonus");
    petShow = PlayControl<Ctl2D::CCtlAvtShow>("PetShow");
    for (int i = 0; i < 6; ++i) {
        nick[i] = PlayControl<Ctl2D::CCtlLabel>("nick%d", i);
        score[i] = PlayControl<Ctl2D::CCtlLabel>("score%d", i);
        hpBar[i] = PlayControl<Ctl2D::CCtlProgressBar>("hp%d_progress", i);
    }
    energyLean = PlayControl<Ctl2D::CCtlStatic>("Energylean");
    for (int i = 0; i < 6; ++i) {
        items[i] = PlayControl<Ctl2D::CCtlStatic>("item%d", i);
    }
    for (int i = 0; i < 10; ++i) {
        lookers[i] = PlayControl<Ctl2D::CCtlLabel>("looker%d", i);
        if (lookers[i] != nullptr) {
            lookers[i]->m_outlineStyle = 1;
            lookers[i]->m_outlineColour = 0xFF000000u;
        }
    }
    // These start hidden, but their pointers stay stored so that they can be shown later.
    for (Ctl2D::CCtlBase* c : std::initializer_list<Ctl2D::CCtlBase*>{
             songName, songLevel, songBpm, win2, myHp, hpEffect, myFullHp, myHpBack}) {
        ControlsHide(c);
    }
    // The song panel's labels: a one-pixel black outline.
    for (Ctl2D::CCtlLabel* c : {songName, songLevel, songBpm}) {
        if (c != nullptr) {
            c->m_outlineStyle = 2;
            c->m_outlineColour = 0xFF000000u;
        }
    }
    // Mode 1 keeps the PKgame panel and loses normalgame; modes 3 and 4 keep both; every other
    // mode loses PKgame.
    if (gameMode == 1) {
        ControlsHide(normalGame);
    } else if (gameMode != 3 && gameMode != 4) {
        ControlsHide(pkGame);
    }
    if (gameMode == 6) {
        ControlsHide(petShow);
    }
    // Sub-mode 3 runs the life bar from 0 to 3 and starts it empty. Elsewhere the bar keeps its
    // layout range and is set to 1000. The effect bar below gets 1000 in either case.
    if (subMode == 3 && myHp != nullptr) {
        myHp->m_min = 0;
        myHp->m_max = 3;
        myHp->SetPos(0);
    } else if (myHp != nullptr) {
        myHp->SetPos(1000);
    }
    if (hpEffect != nullptr) {
        hpEffect->SetPos(1000);
    }
    (void)showTime;
    // The name tags and arrow markers float over the dancers, one anchor per layer.
    play::CreateNameTags(anchors, tags, arrows);
}

void CStateGameplay::Controls::SetSongPanel(const SongRecord& record, uint8_t difficulty,
                                            bool lengthFirst) {
    // The copy gives the labels a null-terminated string, and it must outlive both calls that use
    // it.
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
    // A length of 125 seconds reads "2 : 05    -- : --" with lengthFirst and "-- : --    2 : 05"
    // without. Both formats take the same two numbers, so they have to change together.
    std::snprintf(text, sizeof text, lengthFirst ? "%u : %02u    -- : --" : "-- : --    %u : %02u",
                  length / 60, length % 60);
    SetLabelText(musicTime, text);
}

bool CStateGameplay::Controls::HasTags() const {
    // The first anchor stands for the whole set, which Find creates in one call.
    return anchors[0] != nullptr;
}

// Moving a tag also shows it, so a caller that wants it hidden must hide it after this call. An
// index outside 0-5 or a missing anchor is ignored.
void CStateGameplay::Controls::PlaceTag(int index, float x, float y) {
    if (index < 0 || index >= 6 || anchors[index] == nullptr) {
        return;
    }
    anchors[index]->m_x = x;
    anchors[index]->m_y = y;
    anchors[index]->SetVisible(true);
}

namespace {

// Both ends are included. from must not be negative, because FindNamed would then take the format
// itself as the name.
void ScreenHideAll(const char* format, int from, int to) {
    for (int i = from; i <= to; ++i) {
        ControlsHide(FindNamed(format, i));
    }
}

// The offset is added to the present position, so a second call with the same values moves the
// control twice as far.
void ScreenMove(const char* name, float dx, float dy) {
    if (Ctl2D::CCtlBase* c = FindNamed(name)) {
        c->m_x += dx;
        c->m_y += dy;
    }
}

void ScreenBarAt(Ctl2D::CCtlProgressBar* bar, int32_t pos) {
    if (bar != nullptr) {
        bar->SetPos(pos);
    }
}

void ScreenCountUp(Ctl2D::CCtlNumLabel* label) {
    if (label != nullptr) {
        label->SetAnimated(true);
    }
}

} // namespace

// Puts the controls of every mode into their starting state, whichever mode is played, so what a
// mode needs has to be shown afterwards. It uses myHp, hpEffect and the score labels that Find
// stored.
void CStateGameplay::Controls::SetUpModes(const PlayScreenModes& m) {
    // Life bars: the fill side by mode, a blank text each.
    const struct {
        Ctl2D::CCtlProgressBar* bar;
        uint32_t mode;
        int32_t fill;
    } lifeBars[] = {{PlayControl<Ctl2D::CCtlProgressBar>("lefthp_progress"), 2, 2},
                    {PlayControl<Ctl2D::CCtlProgressBar>("righthp_progress"), 1, 1},
                    {myHp, 1, 1},
                    {hpEffect, 1, 1}};
    for (const auto& b : lifeBars) {
        if (auto* bar = b.bar) {
            // The fill side changes in the bar's own mode alone: lefthp_progress gets 2 in mode 2,
            // the other three get 1 in mode 1. In other modes the layout's value stands, while the
            // text is blanked regardless.
            if (m.gameMode == b.mode) {
                bar->m_fillMode = b.fill;
            }
            bar->m_fixedText.assign(1, ' '); // not a literal: g++ 12 -O3 warns falsely
        }
    }
    if (m.showTime != 0 || m.gameMode == 5) {
        ControlsHide(FindNamed("WinMyHp"));
    }
    // Team mode.
    ScreenHideAll("PKscore1_team%d", 1, 3);
    ScreenHideAll("PKscore2_team%d", 1, 3);
    ScreenHideAll("PKFlag%d", 1, 4);
    // ShowTime.
    for (const char* name : {"WinMyEnergy", "ShowTimeScore", "space", "light"}) {
        ControlsHide(FindNamed(name));
    }
    ScreenHideAll("EnergyLevel%d", 1, 3);
    ScreenHideAll("EnergyEft%d", 1, 3);
    for (int i = 1; i <= 3; ++i) {
        ScreenBarAt(PlayControl<Ctl2D::CCtlProgressBar>("EnergyProgress%d", i), 0);
    }
    ScreenCountUp(myScore);
    ScreenCountUp(energyScore);
    ScreenCountUp(energyBonus);
    // ShowTime in the tilt view.
    ControlsHide(FindNamed("WinMyEnergyLean"));
    ScreenHideAll("X%d", 1, 3);
    ScreenHideAll("EnergyLevel%dlean", 1, 3);
    play::StartPlayEffect("AlphaShowTimeLean");
    // Item battle.
    for (const char* name : {"ItemBattle", "ItemBattle1", "ItemBattle2", "ItemBattle3", "winitem",
                             "itemavtar"}) {
        ControlsHide(FindNamed(name));
    }
    ScreenHideAll("ItemStar%d", 1, 6);
    ScreenHideAll("avttarget%d", 0, 5);
    ScreenHideAll("avttarpet%d", 0, 5);
    for (int slot = 1; slot <= 3; ++slot) {
        for (int item = 1; item <= 15; ++item) {
            char name[32];
            // Slot and item are joined without a separator: slot 1 with item 12 is getitem112. The
            // slot has one digit, so no two pairs share a name.
            std::snprintf(name, sizeof name, "getitem%d%d", slot, item);
            ControlsHide(FindNamed(name));
            std::snprintf(name, sizeof name, "Leangetitem%d%d", slot, item);
            ControlsHide(FindNamed(name));
        }
    }
    ScreenBarAt(PlayControl<Ctl2D::CCtlProgressBar>("itemtimer_progress"), 0);
    ScreenBarAt(PlayControl<Ctl2D::CCtlProgressBar>("itemtimer_progress1"), 0);
    // Two timer designs exist and one is hidden: sub-mode 1 keeps TimeBack1, TimeBack2 and
    // itemtimer_progress1, the others keep ItemTimer1, ItemTimer2 and itemtimer_progress. Both
    // bars were set to 0 above, so the one that stays starts empty.
    if (m.subMode == 1) {
        for (const char* name : {"ItemTimer1", "ItemTimer2", "itemtimer_progress"}) {
            ControlsHide(FindNamed(name));
        }
    } else {
        for (const char* name : {"TimeBack1", "TimeBack2", "itemtimer_progress1"}) {
            ControlsHide(FindNamed(name));
        }
    }
    // Pet dance.
    if (Ctl2D::CCtlBase* cooky = FindNamed("PetCooky")) {
        cooky->SetVisible(false);
        if (m.lanesCentred) {
            cooky->m_x -= 105;
        }
    }
    for (const char* name : {"PetCookyNum1", "PetCookyNum2", "PetCooky_Pro"}) {
        if (Ctl2D::CCtlBase* c = FindNamed(name)) {
            c->SetVisible(true);
        }
    }
    if (auto* bar = PlayControl<Ctl2D::CCtlProgressBar>("PetCooky_Pro")) {
        bar->m_min = 0;
        bar->m_max = 100;
        bar->SetPos(0);
    }
    // Level test and drum.
    for (const char* name : {"MoveUpSpace", "WinMoveUpLogo", "DrumSpace"}) {
        ControlsHide(FindNamed(name));
    }
}

// Shifts are relative and several can hit one control, so their sum counts. In sub-mode 1 with
// room mode 1, ChatEdit moves by -560 in y and then -491 in x. y grows downwards, so a negative dy
// moves a control up.
void CStateGameplay::Controls::MoveForModes(const PlayScreenModes& m) {
    if (m.subMode == 3) {
        ControlsHide(FindNamed("WinHpNormal"));
        ScreenMove("winchat", 13, 0);
        ScreenMove("winchat2", 13, 0);
        ScreenMove("winmusicname", 0, -30);
        ScreenMove("MusicAttr", -192, 0);
        ScreenMove("chatmodemenu", 15, 0);
    }
    if (m.subMode == 4) {
        ControlsHide(FindNamed("WinHpNormal"));
    }
    // ShowTime and mode 5 are left out here; SetUpModes has already hidden WinMyHp for them.
    if (m.lanesCentred && m.gameMode != 1 && m.gameMode != 5 && m.showTime == 0 &&
        m.subMode != 1 && m.subMode != 4) {
        ScreenMove("WinMyHp", 243, 0);
    }
    if (m.subMode == 1) {
        for (const char* name : {"chatmode", "friendchatmode", "Familychatmode", "winchat2",
                                 "ChatSendButton", "expression1", "ChatEdit"}) {
            ScreenMove(name, 0, -560);
        }
        ScreenMove("chatmodemenu", 0, -428);
        ScreenMove("MusicAttr", 420, 0);
        // The lean view's stage is the screen's upper right: the sample layout moves the
        // spectators and the chat lines to its upper left, above the tilted board.
        ScreenMove("Playersandlookers", play::kLeanLookersMove[0], play::kLeanLookersMove[1]);
        for (const char* name : {"ChatList", "FriendChatList", "FamilyChatList"}) {
            ScreenMove(name, play::kLeanChatMove[0], play::kLeanChatMove[1]);
        }
        if (m.roomMode == 1) {
            for (const char* name : {"ChatSendButton", "expression1", "ChatEdit", "chatmode",
                                     "friendchatmode", "Familychatmode", "chatmodemenu",
                                     "winchat2"}) {
                ScreenMove(name, -491, 0);
            }
            // This comes on top of kLeanChatMove, so the chat lines end 40 lower than in other
            // room modes.
            for (const char* name : {"ChatList", "FriendChatList", "FamilyChatList"}) {
                ScreenMove(name, 0, 40);
            }
        }
    }
}

// x is set outright but y is raised from its present value, so a repeated call would lift the pet
// again in sub-modes 3 and 4.
void CStateGameplay::Controls::PlacePetShow(const PlayScreenModes& m) {
    if (petShow == nullptr) {
        return;
    }
    float x = 270;
    float up = 0;
    // The order of the tests matters: ShowTime is checked before sub-mode 4, so with both the pet
    // stays at x 270 and is not raised by 450. Centred lanes count last and move it to x 0.
    if (m.subMode == 1) {
        x = 0;
    } else if (m.subMode == 3) {
        x = 0;
        up = 30;
    } else if (m.showTime != 0) {
        x = 270;
    } else if (m.subMode == 4) {
        x = 0;
        up = 450;
    } else if (m.lanesCentred) {
        x = 0;
    }
    petShow->m_x = x;
    petShow->m_y -= up;
}

