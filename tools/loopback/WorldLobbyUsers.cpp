#include "tools/loopback/WorldLobbyUsers.h"

namespace world {

CMsg ChannelEnter(const std::string& name, int32_t level, uint8_t sex, uint8_t keyboard,
                  int32_t title, Break brk) {
    Wire w(2026, brk);
    w.Name(name).I32(level).U8(sex).U8(keyboard).I32(title);
    return w.Done();
}

CMsg ChannelLeave(const std::string& name, Break brk) {
    Wire w(2027, brk);
    w.Name(name);
    return w.Done();
}

CMsg Invite(const std::string& inviter, int32_t room, uint8_t password, Break brk) {
    Wire w(2058, brk);
    w.Name(inviter).I32(room).U8(password);
    return w.Done();
}

CMsg Proposal(uint32_t kind, const std::string& name, uint8_t ring, const std::string& vow,
              Break brk) {
    Wire w(6501, brk);
    w.U32(kind).Name(name).U8(ring).Str(vow);
    return w.Done();
}

CMsg ProposalResult(uint8_t answer, int32_t result, const std::string& name, Break brk) {
    Wire w(6505, brk);
    w.U8(answer).I32(result);
    if (result == 1) {
        w.Name(name);
    }
    return w.Done();
}

CMsg RingChange(uint32_t kind, uint8_t ring, Break brk) {
    Wire w(6507, brk);
    w.U32(kind).U8(ring);
    return w.Done();
}

CMsg RingChangeResult(uint8_t answer, int32_t result, uint8_t ring, Break brk) {
    Wire w(6511, brk);
    w.U8(answer).I32(result);
    if (result == 1) {
        w.U8(ring);
    }
    return w.Done();
}

CMsg PetOuting(int32_t code, int32_t result, Break brk) {
    Wire w(11013, brk);
    w.I32(result);
    if (result == 0) {
        w.I32(0).I32(code);
    }
    return w.Done();
}

CMsg PetExploration(const std::vector<uint32_t>& items, int32_t points, Break brk) {
    Wire w(11013, brk);
    w.I32(0).I32(1).Count(static_cast<uint32_t>(items.size()));
    for (uint32_t id : items) {
        w.U32(id);
    }
    w.I32(points);
    return w.Done();
}

CMsg PetItems(const std::vector<BagItem>& items, Break brk) {
    Wire w(11015, brk);
    w.Count(static_cast<uint32_t>(items.size()));
    for (const BagItem& i : items) {
        w.U16(i.slot).U32(i.id).U16(i.count).U8(i.lastByte).Str(i.text).U8(i.byteBefore);
        w.Str(i.note).U16(i.value);
    }
    return w.Done();
}

CMsg PetStatusMsg(uint8_t level, uint32_t value, int16_t satiety, int16_t mood, int16_t third,
                  Break brk) {
    Wire w(11019, brk);
    w.U8(level).U32(value).I16(satiety).I16(mood).I16(third);
    return w.Done();
}

CMsg MatchTime(uint32_t endTime, Break brk) {
    Wire w(2501, brk);
    w.U32(endTime);
    return w.Done();
}

CMsg MatchBonus(uint32_t bonus, Break brk) {
    Wire w(2510, brk);
    w.U32(bonus);
    return w.Done();
}

CMsg LeaveLock(Break brk) {
    return Wire(2508, brk).Done();
}

CMsg MatchLeave(Break brk) {
    return Wire(1010, brk).Done();
}

CMsg StagePrizes(const std::vector<std::string>& texts, Break brk) {
    Wire w(4059, brk);
    for (std::size_t i = 0; i < 5; ++i) {
        const bool given = i < texts.size() && !texts[i].empty();
        w.I32(given ? 0 : 1);
        if (given) {
            w.Str(texts[i]);
        }
    }
    return w.Done();
}

} // namespace world
