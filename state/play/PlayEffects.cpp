// The chained screen effects of the playing state: the lean ShowTime light, the item
// battle's intro and stars, and each item slot's get-item flash, whose end lets the note
// engine show the slot's item.
#include <cstdio>
#include <cstring>

#include "2DControl/Control.h"
#include "2DControl/ControlEffects.h"
#include "ZorUIMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/clock/Utilix.h"
#include "state/play/GameplayControls.h"
#include "state/play/PlayScreen.h"
#include "state/play/StateGameplay.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"

namespace {

// Null without a manager and for an effect of another type, so one test covers both.
Ctl2D::CEftBase* ChainedEffect(const char* name) {
    return g_pZorUIMgr != nullptr ? dynamic_cast<Ctl2D::CEftBase*>(g_pZorUIMgr->FindEffect(name))
                                  : nullptr;
}

std::string EffectName(const char* format, int i) {
    char name[48];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

} // namespace

// Puts OnEffectEnd on the finish list of each chained effect that exists. One handler serves them
// all and tells them apart by name, so a name missing here would break its chain at that point.
void CStateGameplay::RegisterEffectEnds() {
    std::vector<std::string> names = {"TransShowTimeLean1", "TransShowTimeLean2",
                                      "CirShowTimeLean1",   "CirShowTimeLean2",
                                      "CirShowTimeLean3",   "TransItemBattle1",
                                      "TransItemBattle2",   "ScaleItem1",
                                      "ScaleItem2",         "ScaleItem3",
                                      "ScaleItem4"};
    for (int i = 1; i <= 3; ++i) {
        for (const char* f : {"AlphaGetItem%d", "ScaleGetItem%d", "LeanAlphaGetItem%d",
                              "LeanScaleGetItem%d", "CirItem%d"}) {
            names.push_back(EffectName(f, i));
        }
    }
    for (int i = 1; i <= 6; ++i) {
        // In the last two formats the digit before %d is part of the name: star 3 has
        // ScaleItemStar3, ScaleItemStar13 and ScaleItemStar23.
        for (const char* f : {"ScaleItemStar%d", "ScaleItemStar1%d", "ScaleItemStar2%d"}) {
            names.push_back(EffectName(f, i));
        }
    }
    for (const std::string& name : names) {
        if (Ctl2D::CEftBase* e = ChainedEffect(name.c_str())) {
            e->FinishList().Append(MakeMemberDelegate(this, &CStateGameplay::OnEffectEnd));
        }
    }
}

// Slots count from 0 but the control names from 1: slot 1 with mark 12 is getitem212. All 15 marks
// of the slot are hidden first, whichever is showing, and then the slot is opened in the note
// engine.
void CStateGameplay::ItemSlotShown(uint8_t slot) {
    if (slot > 2) {
        return;
    }
    char name[32];
    for (int c = 1; c <= 15; ++c) {
        std::snprintf(name, sizeof name, playSubMode == 1 ? "Leangetitem%d%d" : "getitem%d%d",
                      slot + 1, c);
        if (Ctl2D::CCtlBase* mark = g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name)
                                                           : nullptr) {
            mark->SetVisible(false);
        }
    }
    if (CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr) {
        note->SetItemSlotOpen(slot, 1);
    }
}

void CStateGameplay::OnEffectEnd(uintptr_t effect) {
    auto* ended = reinterpret_cast<Ctl2D::CEftBase*>(effect);
    if (ended == nullptr) {
        return;
    }
    const std::string name = ended->GetName();
    // Each lean light starts the next when it ends, from TransShowTimeLean2 up to
    // CirShowTimeLean3, where the chain stops. Outside ShowTime an ending light starts nothing,
    // which cuts the chain short.
    if (showTime != 0 && playSubMode == 1) {
        if (name == "TransShowTimeLean1") {
            ended->SetStopped(true);
        } else if (name == "TransShowTimeLean2") {
            play::StartPlayEffect("CirShowTimeLean1");
        } else if (name == "CirShowTimeLean1") {
            play::StartPlayEffect("CirShowTimeLean2");
        } else if (name == "CirShowTimeLean2") {
            play::StartPlayEffect("CirShowTimeLean3");
        }
    }
    if (gameMode != 5) {
        return;
    }
    const bool lean = playSubMode == 1;
    // The get-item flashes come before the time check below, so they work for the whole item
    // battle. The end of the alpha part just stops it; the end of the scale part opens the slot, s
    // 3 being slot 2.
    for (int s = 1; s <= 3; ++s) {
        if (name == EffectName(lean ? "LeanAlphaGetItem%d" : "AlphaGetItem%d", s)) {
            ended->SetStopped(true);
        } else if (name == EffectName(lean ? "LeanScaleGetItem%d" : "ScaleGetItem%d", s)) {
            ItemSlotShown(static_cast<uint8_t>(s - 1));
        }
    }
    // The intro is measured as the countdown measures it: on the server's clock.
    INormalTimer* server = g_pKernel != nullptr ? g_pKernel->GetNormalTimer() : nullptr;
    // From 5001 after startTime the intro starts no further effect, which also ends the stars'
    // loop. Without a server clock the intro chain doesn't run on.
    if (server == nullptr || server->GetTime() - startTime >= 5001) {
        return;
    }
    if (name == "ScaleItem2") {
        play::StartPlayEffect("ScaleItem3");
    } else if (name == "ScaleItem3") {
        play::StartPlayEffect("ScaleItem4");
    } else if (name == "TransItemBattle2") {
        if (Ctl2D::CCtlBase* banner =
                g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl("ItemBattle") : nullptr) {
            banner->SetVisible(false);
        }
    }
    // Each star passes from its first effect to b, then swings between b and c: star 2 plays
    // ScaleItemStar2, ScaleItemStar12, ScaleItemStar22, ScaleItemStar12 and so on until the limit
    // above.
    for (int i = 1; i <= 6; ++i) {
        const std::string a = EffectName("ScaleItemStar%d", i);
        const std::string b = EffectName("ScaleItemStar1%d", i);
        const std::string c = EffectName("ScaleItemStar2%d", i);
        if (name == a || name == c) {
            play::StartPlayEffect(b.c_str());
        } else if (name == b) {
            play::StartPlayEffect(c.c_str());
        }
    }
}
