// The item battle (game mode 5): items picked up from marked notes, used with the item key
// on the neighbours of the scoreboard or on oneself, the protections and reflections, the
// item messages, and the frame step that lets an attack take hold and ends the effects.
#include <cstdio>

#include "2DControl/Control.h"
#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlProgressBar.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "platform/net/Netvio.h"
#include "sound/SoundMgr.h"
#include "state/play/GameplayControls.h"
#include "state/play/ItemRules.h"
#include "state/play/PlayScreen.h"
#include "state/play/StateGameplay.h"
#include "system/FrameClock.h"
#include "system/MotionLibrary.h"
#include "system/Random.h"

namespace {

// Wait between an attack's arrival and the moment it takes hold. During it UseItemKey can still
// cancel the attack with a shield, because StepItemBattle does not touch attackItem before the
// time is up.
constexpr uint32_t kAttackDelayMs = 2000;
// How long an attack stays on its victim, counted from itemEffectClock, which is set when the
// two-second wait ends and not when the message comes in.
constexpr uint32_t kShortItemMs = 8000;
constexpr uint32_t kLongItemMs = 20000;
constexpr uint32_t kItemMotions = 34; // the motion category of the item clips

void ItemSound(int entry, bool releaseAll = false) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayEffect(entry, releaseAll, 0);
    }
}

Ctl2D::CCtlBase* ItemControl(const char* name) {
    return g_pZorUIMgr != nullptr ? g_pZorUIMgr->FindControl(name) : nullptr;
}

void ShowItemControl(const char* name, bool shown) {
    if (Ctl2D::CCtlBase* c = ItemControl(name)) {
        c->SetVisible(shown);
    }
}

// The icon of item c in slot s (0-2) of the slot display of the view.
void ShowSlotIcon(bool lean, uint8_t slot, uint8_t code, bool shown) {
    char name[32];
    // The name is built from the slot counted from 1 and the item code, with nothing between them:
    // slot 0 with item 12 gives "getitem112", or "Leangetitem112" in the lean view.
    std::snprintf(name, sizeof name, lean ? "Leangetitem%d%d" : "getitem%d%d", slot + 1, code);
    ShowItemControl(name, shown);
}

void SetItemTimers(int32_t range, int32_t pos) {
    // Both bars get the same values, so the caller need not know which one the current view shows;
    // a bar that is not found is passed over.
    for (Ctl2D::CCtlProgressBar* bar : {PlayControl<Ctl2D::CCtlProgressBar>("itemtimer_progress"),
                                        PlayControl<Ctl2D::CCtlProgressBar>("itemtimer_progress1")}) {
        if (bar != nullptr) {
            bar->m_min = 0;
            bar->m_max = range;
            bar->SetPos(pos);
        }
    }
}

} // namespace

// Two indexes are in play here: ownPlace is the seat in the room, ownDisplayIndex the position
// among the dancers, and resultRow is indexed by the latter. kNone means there is no own row, and
// callers must test for it before doing arithmetic on the result.
uint8_t CStateGameplay::OwnRow() const {
    const CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || room->ownPlace > 5 || ownDisplayIndex >= kPlayers) {
        return kNone;
    }
    return resultRow[ownDisplayIndex];
}

// Goes from a scoreboard row back to a seat, the reverse of resultRow. The row is signed so that
// callers can pass row - 1 from the top row: -1 gives kNone, just like a row past the end.
uint8_t CStateGameplay::PlaceOnRow(int32_t row) const {
    const CRoomMgr* room = g_pRoomMgr;
    if (room == nullptr || row < 0 || row >= kPlayers) {
        return kNone;
    }
    bool seated[kPlayers] = {};
    for (uint8_t p = 0; p < kPlayers; ++p) {
        const uint8_t d = seatToDancer[p];
        // A seat counts as taken when it has both a player in the room and a dancer on the stage,
        // so a row left by someone who is gone is not offered as a target.
        seated[p] = room->places[p] != nullptr && d < kPlayers && dancers[d] != nullptr;
    }
    return play::PlaceOnBoardRow(seatToDancer, resultRow, seated, row);
}

void CStateGameplay::OnItemNoteHit(int32_t* lane) {
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    if (lane == nullptr || note == nullptr) {
        return;
    }
    const uint8_t r = OwnRow();
    const auto l = static_cast<uint8_t>(*lane);
    const uint8_t b = note->TakeGridItem(r, l);
    if (b == 0) {
        return;
    }
    // The byte packs the slot in its top two bits and the item code in the lower six. For example
    // 0x4F is 01 001111, which gives slot 1 and item 15. The message below sends the byte still
    // packed.
    const auto s = static_cast<uint8_t>(b >> 6);
    const auto c = static_cast<uint8_t>(b & 0x3F);
    ShowSlotIcon(playSubMode == 1, s, c, true);
    char name[32];
    std::snprintf(name, sizeof name, playSubMode == 1 ? "LeanAlphaGetItem%d" : "AlphaGetItem%d",
                  s + 1);
    play::StartPlayEffect(name);
    std::snprintf(name, sizeof name, playSubMode == 1 ? "LeanScaleGetItem%d" : "ScaleGetItem%d",
                  s + 1);
    play::StartPlayEffect(name);
    // The three flags are set first and the filled slot is cleared afterwards; the other way round
    // the loop would overwrite the cleared one.
    for (uint32_t i = 0; i < 3; ++i) {
        note->SetItemSlotOpen(i, 1);
    }
    note->SetItemSlotOpen(s, 0);
    // Entries 97, 98 and 99 belong to slots 0, 1 and 2.
    ItemSound(97 + s);
    CMsg msg;
    msg.ID(4062) << r << l << b;
    Send(msg, 0);
}

// Slot 0 goes to the neighbour one row up, slot 2 to the one below and slot 1 to the player. True
// means the slot's item was taken, false that nothing was used; GameKey relies on this to try the
// next slot after a false and to stop at the first true.
bool CStateGameplay::UseItemKey(uint8_t slot) {
    CNewNote* note = noteController != nullptr ? noteController->GetNote() : nullptr;
    const CRoomMgr* room = g_pRoomMgr;
    if (note == nullptr || room == nullptr || ownDisplayIndex >= kPlayers || slot > 2) {
        return false;
    }
    const uint8_t own = room->ownPlace;
    const uint8_t row = OwnRow();
    const bool lean = playSubMode == 1;
    if (slot != 1) {
        // From row 2, slot 0 looks at row 1 and slot 2 at row 3. An unknown own row is passed as
        // -1, so that kNone is not used as a number and the target comes out as kNone too.
        const uint8_t target = PlaceOnRow(row == kNone ? -1 : row + (slot == 0 ? -1 : 1));
        const uint8_t d = target < kPlayers ? seatToDancer[target] : kNone;
        // Tested before UseItem, so that the item stays in its slot when the neighbour is already
        // under an attack. The marks are kept by dancer, hence the step from seat to dancer index.
        if (d < kPlayers && attackMark[d] != 0) {
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlayEffect(94, true, 0);
            }
            return false;
        }
        const uint8_t c = note->UseItem(slot);
        if (c == 0) {
            return false;
        }
        if (target == kNone) {
            return true; // nobody there: the item is spent
        }
        ShowSlotIcon(lean, slot, c, false);
        // The last field is the reflection flag: 0 for an item thrown by its owner, 1 in the
        // messages that send an attack back.
        CMsg msg = play::ItemUseMsg(own, target, c, 0);
        Send(msg, 0);
        ItemSound(slot == 0 ? 91 : 93);
        return true;
    }
    // One self item at a time: while a mark is set the key is refused, and the slot keeps its item
    // because UseItem has not been called yet.
    if (selfMark[ownDisplayIndex] != 0) {
        ItemSound(94, true);
        return false;
    }
    const uint8_t c = note->UseItem(1);
    if (c == 0) {
        return false;
    }
    ShowSlotIcon(lean, 1, c, false);
    CMsg msg = play::ItemUseMsg(own, own, c, 0);
    Send(msg, 0);
    ItemSound(92);
    // The own state is set here without waiting for a reply; OnItemAttackAck skips self items
    // aimed at the own seat, so nothing else sets this mark.
    ShowItemPortrait(own, c);
    selfMark[ownDisplayIndex] = c;
    longItem = c;
    RefreshItemIcon(ownDisplayIndex);
    SetItemTimers(static_cast<int32_t>(kLongItemMs), static_cast<int32_t>(kLongItemMs));
    selfItemClock = FrameTime();
    StartSelfItemEffects(c);
    // A shield raised while an attack is still in its two-second wait. Clearing attackItem keeps
    // StepItemBattle from letting it take hold; the code is copied first because the reflection
    // below still has to name it.
    if (play::IsShield(c) && attackItem != 0) {
        if (noteController != nullptr) {
            noteController->StopNoteBlink();
        }
        const uint8_t item = attackItem;
        attackItem = 0;
        attackClock = 0;
        CMsg blocked = play::ShieldTookMsg();
        Send(blocked, 0);
        // ShieldTarget chooses from the shield's code, the seat one row up and the attacker's
        // seat. A result that is no seat means the attack is stopped without being sent on.
        const uint8_t back =
            play::ShieldTarget(c, row == kNone ? kNone : PlaceOnRow(row - 1), attacker);
        if (back < kPlayers) {
            CMsg reflect = play::ItemUseMsg(own, back, item, 1);
            Send(reflect, 0);
        }
    }
    // Item 15 is the self item that also acts on the notes; StepItemBattle takes the effect off
    // again when the item's 20 s are over.
    if (c == 15 && noteController != nullptr) {
        noteController->ApplyItemEffect(15);
    }
    return true;
}

void CStateGameplay::StartSelfItemEffects(uint8_t c) {
    for (int i = 0; i < 4; ++i) {
        playEffects[i].Stop();
    }
    // Stopped whatever the item (the match stops them for an item with effects only).
    if (const int* templates = play::SelfItemTemplates(c)) {
        play::StartSelfItemEffects(playEffects, templates, playSubMode == 1);
    }
}

// Handles both kinds of item. A self item marks another player's dancer, and the icon follows when
// OnItemSelfAck redraws it. An attack on the own seat is either answered at once by a running
// shield or stored to take hold later in StepItemBattle.
void CStateGameplay::OnItemAttackAck(CMsg& msg) {
    play::ItemRelay v;
    if (!play::ReadItemRelay(msg, "CStateGameplay::OnItemAttackAck", true, &v)) {
        return;
    }
    const uint8_t sender = v.user, target = v.target, c = v.item, reflected = v.reflected;
    if (gameMode != 5 || playPhase != 5 || g_pRoomMgr == nullptr) {
        return;
    }
    const uint8_t own = g_pRoomMgr->ownPlace;
    if (play::IsSelfItem(c)) {
        const uint8_t d = seatToDancer[target];
        if (target != own && d < kPlayers) {
            selfMark[d] = c;
        }
        return;
    }
    if (c < 1 || c > 11 || target != own || ownDisplayIndex >= kPlayers) {
        return;
    }
    const uint8_t row = OwnRow();
    // The own mark tells whether a shield is already up when the attack arrives. A shield raised
    // later is handled in UseItemKey, so the two places must agree on what is sent: first the
    // block, then the reflection if it has a target.
    const play::AttackAnswer answer = play::AnswerAttack(
        selfMark[ownDisplayIndex], reflected, row == kNone ? kNone : PlaceOnRow(row - 1), sender);
    if (answer.blocked) {
        CMsg blocked = play::ShieldTookMsg();
        Send(blocked, 0);
        if (answer.reflectTo < kPlayers) {
            CMsg reflect = play::ItemUseMsg(own, answer.reflectTo, c, 1);
            Send(reflect, 0);
        }
        return;
    }
    if (noteController != nullptr) {
        noteController->StartNoteBlink();
    }
    // The four values form the pending attack. The attacker and the reflected flag are kept
    // because message 4052 repeats them once the wait is over. A further attack within the wait
    // replaces the first and starts the time again.
    attackItem = c;
    attackClock = FrameTime();
    attacker = sender;
    attackReflected = reflected;
    ItemSound(100);
}

void CStateGameplay::OnItemSelfAck(CMsg& msg) {
    play::ItemRelay v;
    if (!play::ReadItemRelay(msg, "CStateGameplay::OnItemSelfAck", true, &v)) {
        return;
    }
    const uint8_t sender = v.user, target = v.target, c = v.item, flag = v.reflected;
    if (gameMode != 5 || playPhase != 5 || g_pRoomMgr == nullptr) {
        return;
    }
    const uint8_t own = g_pRoomMgr->ownPlace;
    const uint8_t d = seatToDancer[target];
    // The portrait is for the player who threw the item, and reflected attacks do not bring it up.
    if (sender == own && flag == 0) {
        ShowItemPortrait(target, c);
    }
    // The own marks are left alone, since UseItemKey and StepItemBattle keep them. For others the
    // icon is redrawn for self items too, which also shows the mark set by OnItemAttackAck.
    if (target != own && d < kPlayers && dancers[d] != nullptr) {
        if (play::IsAttackItem(c)) {
            attackMark[d] = c;
        }
        RefreshItemIcon(d);
    }
}

void CStateGameplay::OnItemEndAck(CMsg& msg) {
    play::ItemEnd v;
    if (!play::ReadItemEnd(msg, "CStateGameplay::OnItemEndAck", &v)) {
        return;
    }
    const uint8_t place = v.place, c = v.item;
    if (gameMode != 5 || playPhase != 5 || g_pRoomMgr == nullptr) {
        return;
    }
    const uint8_t d = seatToDancer[place];
    // The own seat is skipped because StepItemBattle has already cleared its mark when it sent the
    // end message.
    if (place == g_pRoomMgr->ownPlace || d >= kPlayers) {
        return;
    }
    if (play::IsAttackItem(c)) {
        attackMark[d] = 0;
    } else if (play::IsSelfItem(c)) {
        selfMark[d] = 0;
    }
    RefreshItemIcon(d);
}

void CStateGameplay::RefreshItemIcon(uint8_t displayIndex) {
    if (displayIndex >= kPlayers) {
        return;
    }
    // A dancer can carry a self item and an attack at once, while the row has a single icon;
    // ShownItem settles which of the two marks is shown.
    const uint8_t shown = play::ShownItem(selfMark[displayIndex], attackMark[displayIndex]);
    const uint8_t row = resultRow[displayIndex];
    if (row < kPlayers) {
        if (Ctl2D::CCtlStatic* icon = m_ui->items[row]) {
            // Codes from 16 up have no picture of their own here and fall back to picture 0.
            icon->SetAniFrames({m_itemPictures[shown < 16 ? shown : 0]});
        }
    }
}

// Counts judgements while an item is running, for the rate reported when an attack ends. Grades
// from 3 up count as hits. Both counters start again from zero when an attack takes hold, so what
// was counted before under a self item does not enter its rate.
void CStateGameplay::OnItemJudge(JudgeReport* report) {
    if (report == nullptr || (shortItem == 0 && longItem == 0)) {
        return;
    }
    ++itemJudged;
    if (report->grade >= 3) {
        ++itemHits;
    }
}

Ctl2D::CCtlAvtShow* CStateGameplay::ItemPortrait(uint8_t place) {
    if (place >= kPlayers) {
        return nullptr;
    }
    return PlayControl<Ctl2D::CCtlAvtShow>("avttarget%d", place);
}

void CStateGameplay::ShowItemPortrait(uint8_t place, uint8_t item) {
    // The six portraits are hidden first, so that a new item replaces the one still playing and
    // does not stand beside it.
    for (uint8_t p = 0; p < kPlayers; ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "avttarget%d", p);
        ShowItemControl(name, false);
    }
    Ctl2D::CCtlAvtShow* view = ItemPortrait(place);
    const CPlayerInfo* player = g_pRoomMgr != nullptr ? g_pRoomMgr->places[place] : nullptr;
    CAvatar* model = view != nullptr ? view->GetMainModel() : nullptr;
    if (model != nullptr && player != nullptr) {
        // The item's face paint and its clip, once: the view goes when the clip has ended.
        const bool male = player->sex == 1;
        model->SetFacePaint(player->skinTone, item, male ? 1 : 0);
        if (g_pMotionLibrary != nullptr) {
            // The item code doubles as the index of the clip within the motion category.
            if (const CMotion* clip = g_pMotionLibrary->GetMotion(kItemMotions, item, male)) {
                model->PlayMotion(clip, 0, true, 0, 0);
            }
        }
        view->SetVisible(true);
    }
    // Shown even if no model was found; in that case StepItemPortraits hides it again on its next
    // pass, as no clip is running.
    ShowItemControl("itemavtar", true);
}

// The frame is hidden first and shown again as soon as one portrait still has a running clip,
// which is bit 0 of the motion flags. Portraits whose clip has stopped are hidden here.
void CStateGameplay::StepItemPortraits() {
    ShowItemControl("itemavtar", false);
    for (uint8_t p = 0; p < kPlayers; ++p) {
        Ctl2D::CCtlAvtShow* view = ItemPortrait(p);
        const CAvatar* model = view != nullptr ? view->GetMainModel() : nullptr;
        if (model == nullptr) {
            continue;
        }
        if ((model->GetMotionFlags() & 1) == 0) {
            view->SetVisible(false);
        } else {
            ShowItemControl("itemavtar", true);
        }
    }
}

// Runs once a frame in three stages: a pending attack takes hold, the running attack counts down,
// the self item counts down. The order lets an attack that takes hold in this frame draw its full
// timer at once.
void CStateGameplay::StepItemBattle() {
    if (gameMode != 5 || spectator != 0 || playPhase != 5 || ownDisplayIndex >= kPlayers) {
        return;
    }
    StepItemPortraits();
    const uint32_t now = FrameTime();
    const uint8_t own = g_pRoomMgr != nullptr ? g_pRoomMgr->ownPlace : kNone;
    // Both clocks are unsigned, so the difference stays right when the millisecond counter wraps.
    // An attack stored at 12000 takes hold in the first frame at 14000 or later.
    if (attackItem != 0 && now - attackClock >= kAttackDelayMs) {
        if (noteController != nullptr) {
            noteController->StopNoteBlink();
        }
        itemEffectClock = now;
        // Blocked or not, the item's 8 s run their course and end with 4050; the own row
        // shows it meanwhile.
        shortItem = attackItem;
        attackMark[ownDisplayIndex] = attackItem;
        RefreshItemIcon(ownDisplayIndex);
        // The shift drops the lower bits of the random number, and the remainder gives a roll from
        // 0 to 99.
        const auto roll = static_cast<int32_t>((GameRandom()() >> 17) % 100);
        if (roll <= blockChance) {
            // The pet takes it.
            const CPlayerInfo* me = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
            const CPetEntry* pet = me != nullptr ? me->shownPet : nullptr;
            // These two pets have a sound of their own; with another pet the attack is blocked
            // silently.
            if (pet != nullptr && pet->petValue == 1000004) {
                ItemSound(122);
            } else if (pet != nullptr && pet->petValue == 1000005) {
                ItemSound(129);
            }
            if (auto* preview = m_ui->petShow;
                preview != nullptr && pet != nullptr) {
                preview->SetPendingObject(5, pet->petKind, true, false);
            }
        } else {
            CMsg msg;
            // Sent when the attack really hits, with the seats, the item and the flag as they came
            // in. A blocked attack sends no 4052.
            msg.ID(4052) << attacker << own << attackItem << attackReflected;
            Send(msg, 0);
            if (noteController != nullptr) {
                noteController->ApplyItemEffect(attackItem);
            }
        }
        SetItemTimers(static_cast<int32_t>(kShortItemMs), static_cast<int32_t>(kShortItemMs));
        itemJudged = 0;
        itemHits = 0;
        // Clearing the pending item makes this block run once per attack; from here on shortItem
        // and itemEffectClock carry it.
        attackItem = 0;
        attackClock = 0;
    }
    if (shortItem != 0 && itemEffectClock != 0) {
        const uint32_t elapsed = now - itemEffectClock;
        if (elapsed < kShortItemMs) {
            // Both items share the same bars, and a running self item has priority: the attack's
            // remaining time is drawn when no self item is running.
            if (longItem == 0) {
                SetItemTimers(static_cast<int32_t>(kShortItemMs),
                              static_cast<int32_t>(kShortItemMs - elapsed));
            }
        } else {
            if (noteController != nullptr) {
                noteController->ClearItemEffect(shortItem);
            }
            // Whole percent, rounded down: 7 hits in 9 judgements give 77. Without judgements it
            // is 0, which also avoids dividing by zero. Hits are counted inside the judged count,
            // so the result stays within 100 and fits the byte.
            const auto rate =
                static_cast<uint8_t>(itemJudged != 0 ? 100 * itemHits / itemJudged : 0);
            CMsg msg;
            msg.ID(4050) << own << shortItem << rate;
            Send(msg, 0);
            shortItem = 0;
            attackMark[ownDisplayIndex] = 0;
            RefreshItemIcon(ownDisplayIndex);
            itemEffectClock = 0;
        }
    }
    if (longItem != 0 && selfItemClock != 0) {
        const uint32_t elapsed = now - selfItemClock;
        if (elapsed < kLongItemMs) {
            SetItemTimers(static_cast<int32_t>(kLongItemMs),
                          static_cast<int32_t>(kLongItemMs - elapsed));
        } else {
            if (longItem == 15 && noteController != nullptr) {
                noteController->ClearItemEffect(15);
            }
            CMsg msg;
            // A self item reports no rate. The zero is written as uint8_t to keep the field the
            // same type as in the attack's end message; a plain 0 would be an int.
            msg.ID(4050) << own << longItem << uint8_t{0};
            Send(msg, 0);
            longItem = 0;
            selfMark[ownDisplayIndex] = 0;
            RefreshItemIcon(ownDisplayIndex);
            selfItemClock = 0;
            for (int i = 0; i < 4; ++i) {
                playEffects[i].Stop();
            }
        }
    }
}
