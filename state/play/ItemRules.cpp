/*
 * Answers the item battle's questions from the places, items and board rows passed in and keeps no
 * state between calls. AnswerAttack asks ShieldTarget where a blocked attack goes on to. Both
 * readers fill a local struct first, so a rejected message leaves the caller's untouched.
 */
#include "state/play/ItemRules.h"

#include "data/MsgReader.h"

namespace play {

uint8_t ShieldTarget(uint8_t shield, uint8_t aheadPlace, uint8_t attacker) {
    uint8_t to = kNoPlace;
    if (shield == 13) {
        to = aheadPlace;
    } else if (shield == 14) {
        to = attacker;
    }
    // With nobody ahead, shield 13 still blocks but reflects nowhere, because a place above 5
    // becomes kNoPlace.
    return to < 6 ? to : kNoPlace;
}

AttackAnswer AnswerAttack(uint8_t ownSelfItem, uint8_t reflected, uint8_t aheadPlace,
                          uint8_t attacker) {
    AttackAnswer a;
    if (IsShield(ownSelfItem) && reflected == 0) {
        a.blocked = true;
        a.reflectTo = ShieldTarget(ownSelfItem, aheadPlace, attacker);
    }
    return a;
}

uint8_t PlaceOnBoardRow(const uint8_t placeToDancer[6], const uint8_t boardRow[6],
                        const bool seated[6], int32_t row) {
    if (row < 0 || row >= 6) {
        return kNoPlace;
    }
    for (uint8_t p = 0; p < 6; ++p) {
        const uint8_t d = placeToDancer[p];
        // The test d < 6 has to come before boardRow[d], which it keeps within bounds.
        if (seated[p] && d < 6 && boardRow[d] == row) {
            return p;
        }
    }
    return kNoPlace;
}

const int* SelfItemTemplates(uint8_t item) {
    static constexpr int kTemplates[4][4] = {
        {75, 75, 78, 78}, {76, 76, -1, -1}, {77, 77, -1, -1}, {74, 74, -1, -1}};
    // Item 12 is row 0, so item 15 takes row 3 (74, 74, -1, -1).
    return IsSelfItem(item) ? kTemplates[item - 12] : nullptr;
}

bool ReadItemRelay(CMsg& msg, const char* who, bool userInRange, ItemRelay* out) {
    CMsgReader r(msg);
    ItemRelay v;
    r >> v.user >> v.target >> v.item >> v.reflected;
    // Without userInRange a user of 6 or more is accepted, so the caller must not index with it
    // unchecked.
    if (!r.Ok() || (userInRange && !r.Place(v.user, 6)) || !r.Place(v.target, 6)) {
        return r.Drop(who);
    }
    *out = v;
    return true;
}

bool ReadItemEnd(CMsg& msg, const char* who, ItemEnd* out) {
    CMsgReader r(msg);
    ItemEnd v;
    r >> v.place >> v.item;
    if (!r.Ok() || !r.Place(v.place, 6)) {
        return r.Drop(who);
    }
    *out = v;
    return true;
}

CMsg ItemUseMsg(uint8_t user, uint8_t target, uint8_t item, uint8_t reflected) {
    CMsg msg;
    msg.ID(4048) << user << target << item << reflected;
    return msg;
}

CMsg ShieldTookMsg() {
    CMsg msg;
    msg.ID(4054);
    return msg;
}

} // namespace play
