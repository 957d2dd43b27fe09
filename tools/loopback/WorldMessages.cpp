// The server messages of the world, each written field by field in the order the client
// must read them.
#include "tools/loopback/World.h"

namespace world {
namespace {

void WritePet(Wire& w, const Pet& p) {
    w.Str(p.name).U32(static_cast<uint32_t>(p.value)).U32(static_cast<uint32_t>(p.uid));
    w.Str(p.expiry).U8(p.carried).U8(p.level).U32(static_cast<uint32_t>(p.exp));
    w.U16(static_cast<uint16_t>(p.fullness)).U16(static_cast<uint16_t>(p.mood));
    w.U16(static_cast<uint16_t>(p.action));
    for (int i : {2, 1, 0}) {
        w.U32(static_cast<uint32_t>(p.items[i]));
    }
}

// A room player after its name and the two u32 of 3004's head.
void WritePlayerTail(Wire& w, const RoomPlayer& p) {
    w.U8(p.sex).U8(p.listed).U8(p.team).U8(p.ready).U8(p.bodySize).U8(p.skinTone).U8(p.pose);
    w.U8(p.flagA).U8(p.flagB);
    for (uint32_t v : p.values) {
        w.U32(v);
    }
    w.U8(p.familyPost).Str(p.familyName).U16(p.familyId).U32(p.function14);
    for (uint32_t v : p.parts) {
        w.U32(v);
    }
    for (uint32_t v : p.equipped) {
        w.U32(v);
    }
    w.U32(static_cast<uint32_t>(p.carriedPet));
    if (p.carriedPet != -1) {
        WritePet(w, p.pet);
    }
}

void WriteHeader(Wire& w, const RoomHeader& h, uint8_t ownPlace, uint8_t ownTeam) {
    w.U32(h.number).Place(ownPlace).U8(ownTeam).Str(h.name).U8(h.stateByte);
    w.U32(h.song).U32(h.scene).U32(h.option);
    w.U8(h.mode).U8(h.subMode).U8(h.songLevel).U8(h.kind).U8(h.headerByte).Place(h.master);
    w.U8(h.filter);
}

} // namespace

OwnPlayer::OwnPlayer() {
    for (auto& s : functionSlots) {
        s = -1;
    }
    for (auto& s : equipSlots) {
        s = -1;
    }
}

RoomPlayer::RoomPlayer() {
    for (auto& v : equipped) {
        v = static_cast<uint32_t>(kNoItem);
    }
}

CMsg OwnInfo(const OwnPlayer& p, int32_t result, Break brk) {
    Wire w(2001, brk);
    w.I32(result);
    if (result != 0) {
        return w.Done();
    }
    w.Name(p.name).U8(p.sex).U8(p.coupleLevel).Str(p.partner).U8(p.listed);
    for (int32_t v : {p.level, p.experience, p.wins, p.draws, p.losses, p.charm, p.mvp, p.perfect,
                      p.cool, p.good, p.miss, p.gCoins, p.mCoins}) {
        w.I32(v);
    }
    w.U8(p.wearSlots).U8(p.itemSlots).I32(p.points).U8(p.bodySize).U8(p.skinTone);
    // The bag slots travel in this pair order.
    for (int pair : {0, 1, 2, 3, 4, 5, 6, 10, 7, 8, 9, 11, 12, 13, 14, 15, 19, 16, 17, 18}) {
        w.I16(p.functionSlots[pair]);
    }
    w.I32(p.rank).U8(p.appearance).I32(p.hair).I32(p.coat).I32(p.trousers).I32(p.shoes);
    for (int16_t s : p.equipSlots) {
        w.I16(s);
    }
    w.Str(p.familyName).I16(p.familyId).U8(p.familyByte).I32(p.contribution).U8(p.familyPost);
    w.Str(p.familyTitle);
    w.I32(p.danPoints).I32(p.danGrade).I32(p.weekly).I16(p.profileShort).I32(p.yPoints);
    for (uint16_t b : p.badges) {
        w.U16(b);
    }
    w.I16(p.luck).I32(p.carriedPet);
    w.U8(static_cast<uint8_t>(p.pets.size()));
    for (const Pet& pet : p.pets) {
        w.I32(pet.kind).Str(pet.name).I32(pet.value).I32(pet.uid).Str(pet.expiry);
        w.U8(pet.carried).U8(pet.level).I32(pet.exp).I16(pet.fullness).I16(pet.mood);
        w.I16(pet.action).I16(pet.extra[2]).I16(pet.extra[1]).I16(pet.extra[0]).U8(pet.state);
    }
    for (uint8_t s : p.storage) {
        w.U8(s);
    }
    w.U8(p.onlineTimeMode).I32(p.onlineMinutes);
    return w.Done();
}

CMsg UserList(const std::vector<User>& users, Break brk, bool last) {
    Wire w(2011, brk);
    w.Count(static_cast<uint32_t>(users.size())).U8(last ? 0 : 1);
    for (const User& u : users) {
        w.Name(u.name).I32(u.level).U8(u.sex).U8(u.listed).I32(u.room).I32(u.icon);
    }
    return w.Done();
}

CMsg NameList(uint16_t id, const std::vector<std::string>& names, int32_t result, Break brk) {
    Wire w(id, brk);
    w.I32(result);
    if (result == 0) {
        w.Count(static_cast<uint32_t>(names.size()));
        for (const std::string& n : names) {
            w.Name(n);
        }
    }
    return w.Done();
}

CMsg NameReply(uint16_t id, const std::string& name, int32_t result, Break brk) {
    Wire w(id, brk);
    w.Name(name).I32(result);
    return w.Done();
}

CMsg CreateRoomReply(const RoomHeader& h, uint8_t ownPlace, uint8_t ownTeam, uint8_t flagA,
                     uint8_t flagB, const uint32_t (&values)[3], int32_t result, Break brk) {
    Wire w(2005, brk);
    w.I32(result);
    if (result == 0) {
        WriteHeader(w, h, ownPlace, ownTeam);
        w.U8(flagA).U8(flagB);
        for (uint32_t v : values) {
            w.U32(v);
        }
    }
    return w.Done();
}

CMsg RoomName(const std::string& text, Break brk) {
    Wire w(3001, brk);
    w.Str(text);
    return w.Done();
}

CMsg RoomList(uint16_t id, const RoomHeader& h, uint8_t ownPlace, uint8_t ownTeam,
              const std::vector<PlaceEntry>& places, int32_t result, Break brk) {
    Wire w(id, brk);
    if (id == 3003) {
        w.I32(result);
        if (result != 0) {
            return w.Done();
        }
    }
    WriteHeader(w, h, ownPlace, ownTeam);
    w.U8(h.sceneByte);
    for (const PlaceEntry& e : places) {
        w.Place(e.place).U32(e.state);
        if (e.state == 1) {
            w.Name(e.player.name).U32(e.player.level).U32(e.player.mvp);
            WritePlayerTail(w, e.player);
        }
    }
    return w.Done();
}

CMsg PlayerIn(uint8_t master, uint8_t place, const RoomPlayer& p, Break brk) {
    Wire w(3004, brk);
    w.U8(master).Place(place).Name(p.name).U32(p.level).U32(p.mvp);
    WritePlayerTail(w, p);
    return w.Done();
}

CMsg LeaveReply(int32_t result, Break brk) {
    Wire w(3006, brk);
    w.I32(result);
    return w.Done();
}

CMsg PlaceLeft(uint8_t place, uint8_t master, uint8_t stateByte, Break brk) {
    Wire w(3007, brk);
    w.Place(place).U8(master).U8(stateByte);
    return w.Done();
}

CMsg PlaceState(uint8_t place, uint8_t state, Break brk) {
    Wire w(3009, brk);
    w.Place(place).U8(state);
    return w.Done();
}

CMsg BackToLobby(Break brk) {
    return Wire(3010, brk).Done();
}

CMsg MovePlace(uint8_t from, uint8_t to, uint8_t master, uint8_t stateByte, uint8_t flagA,
               uint8_t flagB, const uint32_t (&values)[3], Break brk) {
    Wire w(3022, brk);
    w.Place(from).Place(to).U8(master).U8(stateByte).U8(flagA).U8(flagB);
    for (uint32_t v : values) {
        w.U32(v);
    }
    return w.Done();
}

CMsg Options(uint32_t value, Break brk) {
    Wire w(3026, brk);
    w.U32(value);
    return w.Done();
}

CMsg PetChange(uint8_t place, int32_t carriedPet, const Pet& pet, Break brk) {
    Wire w(3032, brk);
    w.Place(place).I32(carriedPet);
    if (carriedPet != -1) {
        WritePet(w, pet);
    }
    return w.Done();
}

CMsg RoomValues(uint32_t a, uint32_t b, uint32_t c, Break brk) {
    Wire w(3037, brk);
    w.U32(a).U32(b).U32(c);
    return w.Done();
}

CMsg Song(uint32_t song, uint8_t level, uint8_t kind, uint8_t filter, Break brk) {
    Wire w(4001, brk);
    w.U32(song).U8(level).U8(kind).U8(filter);
    return w.Done();
}

CMsg Scene(uint32_t scene, uint8_t sceneByte, Break brk) {
    Wire w(4003, brk);
    w.U32(scene).U8(sceneByte);
    return w.Done();
}

CMsg Team(uint8_t place, uint8_t team, Break brk) {
    Wire w(4005, brk);
    w.Place(place).U8(team);
    return w.Done();
}

CMsg Mode(uint8_t mode, uint8_t subMode, uint8_t unused, uint8_t showTime, Break brk) {
    Wire w(4007, brk);
    w.U8(mode).U8(subMode).U8(unused).U8(showTime);
    return w.Done();
}

CMsg Ready(uint8_t place, uint8_t ready, Break brk) {
    Wire w(4009, brk);
    w.Place(place).U8(ready);
    return w.Done();
}

CMsg GameStart(Break brk) {
    return Wire(4018, brk).Done();
}

CMsg PushByte(uint8_t value, Break brk) {
    Wire w(7522, brk);
    w.U8(value);
    return w.Done();
}

CMsg Bag(const std::vector<BagItem>& items, Break brk) {
    Wire w(7001, brk);
    w.Count(static_cast<uint32_t>(items.size()));
    for (const BagItem& i : items) {
        w.U16(i.slot).U32(i.id).U16(i.count).U8(i.lastByte).Str(i.text).U8(i.byteBefore);
        w.Str(i.note).U16(i.value);
    }
    return w.Done();
}

CMsg FamilyInfo(const Family& f, int32_t result, Break brk) {
    Wire w(7505, brk);
    w.I32(result);
    if (result == 0) {
        w.Str(f.name).Str(f.head).Str(f.slogan).Str(f.introduction);
        w.U32(f.honour).U16(f.emblemId).U16(f.aux).U16(f.memberCount).I32(f.rank);
        w.Str(f.noticeTitle).Str(f.noticeText).Str(f.noticeTime);
    }
    return w.Done();
}

CMsg MemberList(uint8_t kind, bool clear, const std::vector<FamilyRow>& rows, Break brk) {
    Wire w(7509, brk);
    w.U8(kind).Count(static_cast<uint32_t>(rows.size())).U8(clear ? 1 : 0);
    for (const FamilyRow& r : rows) {
        w.Name(r.name).U32(r.firstNumber).Str(r.text);
        if (kind == 1) {
            w.U32(r.secondNumber);
        }
    }
    return w.Done();
}

CMsg FriendNotice(const std::string& name, Break brk) {
    Wire w(2047, brk);
    w.Name(name);
    return w.Done();
}

CMsg MailList(const std::vector<Mail>& mails, Break brk) {
    Wire w(6001, brk);
    w.Count(static_cast<uint32_t>(mails.size())).U8(0);
    for (const Mail& m : mails) {
        w.U32(m.id).Name(m.from).Str(m.title).Str(m.text).U8(m.read).U32(m.time);
    }
    return w.Done();
}

CMsg ChannelList(const std::vector<Channel>& channels, uint8_t flag, Break brk) {
    Wire w(1003, brk);
    w.Count(static_cast<uint32_t>(channels.size())).U8(flag);
    for (const Channel& c : channels) {
        w.U16(c.server).U16(c.index).Str(c.name).U32(c.capacity).U32(c.users).U32(0).U32(0);
    }
    return w.Done();
}

CMsg Bulletin(const std::string& text, Break brk) {
    Wire w(2016, brk);
    w.Str(text);
    return w.Done();
}

} // namespace world
