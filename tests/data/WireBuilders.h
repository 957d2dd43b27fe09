// Test-side builders of the server messages the data models read, written from the wire
// layouts apart from the models' readers. Each records where its count and place fields
// sit, so a test can break them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/Netvio.h"

namespace wire {

// A built message and the offsets of the fields a hostile server would lie in.
struct Built {
    CMsg msg;
    std::vector<std::size_t> counts; // u32 counts
    std::vector<std::size_t> places; // u8 place indexes that must name a place
};

// The chain of calls is the layout: a field lands at the end of the body in the order its method
// is called, with no padding. A builder writes its fields, then calls Done once.
class Writer {
public:
    explicit Writer(uint16_t id) { m_built.msg.ID(id); }
    Writer& U8(uint8_t v) { return Put(v); }
    Writer& U16(uint16_t v) { return Put(v); }
    Writer& U32(uint32_t v) { return Put(v); }
    Writer& I16(int16_t v) { return Put(v); }
    Writer& I32(int32_t v) { return Put(v); }
    // A string goes out as its bytes and one zero byte, with no length before it. "Dot" takes four
    // bytes and an empty string one. A zero inside s would look like its end.
    Writer& Str(const std::string& s) {
        m_built.msg.WriteData(s.data(), s.size());
        return U8(0);
    }
    Writer& Count(uint32_t n) {
        // The offset is taken before the write, so it is that of the count's first byte, the one
        // Patch32 expects. In NameList the four-byte result comes first, so the recorded offset is
        // 4.
        m_built.counts.push_back(Size());
        return U32(n);
    }
    Writer& Place(uint8_t p) {
        // Recorded before the write, as in Count, so the offset can go straight to Patch8. Place
        // bytes written with plain U8, such as ownPlace in the header, are not recorded.
        m_built.places.push_back(Size());
        return U8(p);
    }
    std::size_t Size() const { return m_built.msg.Body().size(); }
    Built Done() {
        m_built.msg.Clear();
        // Returns a copy, since m_built is a member; the offsets travel with the message they
        // belong to.
        return m_built;
    }

private:
    // T decides the width on the wire, and the public methods fix T by their parameter types.
    // U8(3) narrows the literal to one byte first; a direct Put(3) would write a whole int.
    template <class T> Writer& Put(T v) {
        m_built.msg << v;
        return *this;
    }
    Built m_built;
};

// A copy of the message whose body is its first n bytes.
inline CMsg Cut(const CMsg& msg, std::size_t n) {
    CMsg out;
    out.ID(msg.GetID());
    // n may run from 0, an empty body, to the body's size, a full copy. It is not checked, and a
    // larger n would step past the end of the vector.
    std::vector<uint8_t> body(msg.Body().begin(), msg.Body().begin() + static_cast<long>(n));
    out.SetBody(std::move(body));
    return out;
}

// A copy with one byte (or a u32 at offset) replaced.
inline CMsg Patch8(const CMsg& msg, std::size_t at, uint8_t v) {
    std::vector<uint8_t> body = msg.Body();
    // at must lie inside the body, as an offset from places does; the index is not checked.
    body[at] = v;
    CMsg out;
    out.ID(msg.GetID());
    out.SetBody(std::move(body));
    return out;
}
inline CMsg Patch32(const CMsg& msg, std::size_t at, uint32_t v) {
    std::vector<uint8_t> body = msg.Body();
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01. All four bytes from at to at + 3
        // must lie in the body. Writing bytewise also lets at be unaligned, such as the count at
        // offset 1 in 7509.
        body[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    CMsg out;
    out.ID(msg.GetID());
    out.SetBody(std::move(body));
    return out;
}

// One pet for three layouts that order and choose its fields differently. 2001 sends extra, the
// room messages and 2038 send items instead, and the room messages leave out kind and state.
struct Pet {
    int32_t kind = 1000003;
    std::string name = "Dot";
    int32_t value = 1000003;
    // Equal to OwnInfo::carriedPet, so the default owner carries the one pet in its list. Change
    // both together to keep that true.
    int32_t uid = 77;
    std::string expiry = "2031";
    uint8_t carried = 1;
    uint8_t level = 12;
    int32_t exp = 500;
    int16_t fullness = 40, mood = 31, actionPoints = 9;
    // Three different values, sent last to first as 3, 2, 1, so a reader that fills them in the
    // wrong order gives a visibly different result.
    int16_t extra[3] = {1, 2, 3};
    uint8_t state = 0;
    uint32_t items[3] = {11, 12, 13};
};

// 2001: own user information.
struct OwnInfo {
    int32_t result = 0;
    std::string name = "Alice";
    uint8_t sex = 0;
    uint8_t coupleLevel = 2;
    std::string partner = "";
    uint8_t isListed = 1;
    int32_t level = 12, experience = 3400, wins = 5, draws = 1, losses = 4, charm = 66, mvp = 3;
    int32_t perfect = 100, cool = 50, good = 7, miss = 9, gCoins = 1000, mCoins = 20;
    uint8_t wearSlots = 16, itemSlots = 24;
    int32_t points = 300;
    uint8_t bodySize = 2, skinTone = 1;
    // Only index 1 (4) and index 3 (6) differ from -1, so a reader that is off by one slot shows
    // up.
    int16_t functionSlots[20] = {-1, 4,  -1, 6,  -1, -1, -1, -1, -1, -1,
                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t rank = 42;
    uint8_t appearance = 3;
    int32_t parts[4] = {5001, 5002, 5003, 5004}; // hair, coat, trousers, shoes
    int16_t equippedSlots[11] = {-1, -2, -2, 7, -1, -2, -1, -1, -1, -1, -1};
    std::string familyName = "";
    int16_t familyId = 9;
    uint8_t familyByte = 1;
    int32_t contribution = 250;
    uint8_t familyPost = 1;
    std::string familyTitle = "elder";
    int32_t danPoints = 70, danGrade = 4, weekly = 900;
    int16_t profileShort = 5;
    int32_t yPoints = 123;
    uint16_t badges[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int16_t luck = 8;
    int32_t carriedPet = 77;
    std::vector<Pet> pets = {Pet{}};
    uint8_t storage[4] = {1, 2, 3, 4};
    uint8_t onlineTimeMode = 0;
    int32_t onlineMinutes = 600;
};

// The whole body is written whatever result holds, unlike Profile2038, which stops after a
// failure. The arrays carry no count, as their lengths are part of the layout; only the strings
// and the pets vary the size.
inline Built Own2001(const OwnInfo& o) {
    Writer w(2001);
    w.I32(o.result).Str(o.name).U8(o.sex).U8(o.coupleLevel).Str(o.partner).U8(o.isListed);
    // The order in the braces is the order on the wire. All thirteen must stay int32_t, or the
    // list no longer has one element type and does not compile.
    for (int32_t v : {o.level, o.experience, o.wins, o.draws, o.losses, o.charm, o.mvp, o.perfect,
                      o.cool, o.good, o.miss, o.gCoins, o.mCoins}) {
        w.I32(v);
    }
    w.U8(o.wearSlots).U8(o.itemSlots).I32(o.points).U8(o.bodySize).U8(o.skinTone);
    for (int16_t s : o.functionSlots) {
        w.I16(s);
    }
    w.I32(o.rank).U8(o.appearance);
    for (int32_t p : o.parts) {
        w.I32(p);
    }
    for (int16_t s : o.equippedSlots) {
        w.I16(s);
    }
    w.Str(o.familyName).I16(o.familyId).U8(o.familyByte).I32(o.contribution).U8(o.familyPost);
    w.Str(o.familyTitle).I32(o.danPoints).I32(o.danGrade).I32(o.weekly).I16(o.profileShort);
    w.I32(o.yPoints);
    for (uint16_t b : o.badges) {
        w.U16(b);
    }
    // The number of pets is one byte, so a test may give at most 255; 256 would be sent as 0 with
    // the entries still following. Being no u32, it is not among the recorded counts.
    w.I16(o.luck).I32(o.carriedPet).U8(static_cast<uint8_t>(o.pets.size()));
    for (const Pet& p : o.pets) {
        // Here kind leads and uid comes fourth; in 2038 uid leads and kind comes third. The two
        // loops cannot share a helper.
        w.I32(p.kind).Str(p.name).I32(p.value).I32(p.uid).Str(p.expiry).U8(p.carried);
        w.U8(p.level).I32(p.exp).I16(p.fullness).I16(p.mood).I16(p.actionPoints);
        w.I16(p.extra[2]).I16(p.extra[1]).I16(p.extra[0]).U8(p.state);
    }
    for (uint8_t s : o.storage) {
        w.U8(s);
    }
    w.U8(o.onlineTimeMode).I32(o.onlineMinutes);
    return w.Done();
}

struct ChannelUser {
    std::string name;
    int32_t level = 1;
    uint8_t sex = 1;
    uint8_t isListed = 1;
    int32_t room = -1;
    int32_t item = 200001;
};

inline Built UserList2011(const std::vector<ChannelUser>& users) {
    Writer w(2011);
    // The count is the first field, and one fixed zero byte stands between it and the rows.
    w.Count(static_cast<uint32_t>(users.size())).U8(0);
    for (const ChannelUser& u : users) {
        w.Str(u.name).I32(u.level).U8(u.sex).U8(u.isListed).I32(u.room).I32(u.item);
    }
    return w.Done();
}

// 2032 and 2060.
inline Built NameList(uint16_t id, const std::vector<std::string>& names, int32_t result = 0) {
    Writer w(id);
    // The names are sent whatever the result is, so a failure that still carries a list can be
    // built too.
    w.I32(result).Count(static_cast<uint32_t>(names.size()));
    for (const std::string& n : names) {
        w.Str(n);
    }
    return w.Done();
}

// 2034, 2036, 2062, 2064.
inline Built NameResult(uint16_t id, const std::string& name, int32_t result = 0) {
    Writer w(id);
    w.Str(name).I32(result);
    return w.Done();
}

// 2051: the super radar's answer; a found player (0) also carries server and channel.
inline Built Radar2051(const std::string& name, int32_t result, int32_t server = 0,
                       uint32_t channel = 0) {
    Writer w(2051);
    w.Str(name).I32(result);
    // For any other result the body ends here, and the server and channel arguments are ignored.
    if (result == 0) {
        w.I32(server).U32(channel);
    }
    return w.Done();
}

struct Header {
    int32_t room = 31;
    uint8_t ownPlace = 0;
    uint8_t ownTeam = 1;
    std::string name = "Party";
    uint8_t stateByte = 2;
    // Two numbers in one word: 1 in the top byte and 405 in the lower three, 16777621 in all. The
    // scene below is packed the same way, with 2 and 7.
    uint32_t song = (1u << 24) | 405;
    uint32_t scene = (2u << 24) | 7;
    uint32_t option = 3;
    uint8_t mode = 0, subMode = 0, level = 1, kind = 4, headerByte = 6, master = 0, filter = 2;
    uint8_t sceneByte = 1;
};

// The room header shared by the room messages. They differ in its tail: RoomList asks for the
// scene byte, CreateRoom2005 does not, so a reader must know which message it is in.
inline void PutHeader(Writer& w, const Header& h, bool sceneByte) {
    w.I32(h.room).U8(h.ownPlace).U8(h.ownTeam).Str(h.name).U8(h.stateByte).U32(h.song);
    w.U32(h.scene).U32(h.option).U8(h.mode).U8(h.subMode).U8(h.level).U8(h.kind);
    w.U8(h.headerByte).U8(h.master).U8(h.filter);
    if (sceneByte) {
        w.U8(h.sceneByte);
    }
}

struct RoomPlayer {
    std::string name;
    uint32_t level = 10, mvp = 1;
    uint8_t sex = 1, isListed = 1, team = 0, ready = 0, bodySize = 2, skinTone = 0, pose = 255;
    uint8_t flagA = 1, flagB = 1;
    uint32_t values[3] = {0, 0, 0};
    uint8_t familyPost = 0;
    std::string familyName;
    uint16_t familyId = 0xFFFF;
    uint32_t placeItem = 2147483647u;
    uint32_t parts[4] = {6001, 6002, 6003, 6005};
    // The four ids of parts appear again at positions 1, 2, 3 and 5. The other seven hold
    // 2147483647, the largest signed 32-bit value.
    uint32_t equipped[11] = {2147483647u, 6001,        6002,        6003,        2147483647u, 6005,
                             2147483647u, 2147483647u, 2147483647u, 2147483647u, 2147483647u};
    int32_t pet = -1; // carried pet id; -1 none
    // Sent only when pet is not -1. Nothing ties its uid to pet: with pet set to 5 the default
    // entry still says 77, so a test that needs them equal sets both.
    Pet petEntry;
};

// The pet as the room messages carry it, used by PutPlayerRest and PetChange3032. It has neither
// kind nor state, and the items go last to first: 13, 12, 11 by default.
inline void PutRoomPet(Writer& w, const Pet& pet) {
    w.Str(pet.name).I32(pet.value).I32(pet.uid).Str(pet.expiry).U8(pet.carried).U8(pet.level);
    w.I32(pet.exp).I16(pet.fullness).I16(pet.mood).I16(pet.actionPoints);
    w.U32(pet.items[2]).U32(pet.items[1]).U32(pet.items[0]);
}

// The part of a player after name, level and mvp, which RoomList and PlayerIn3004 write themselves
// just before calling this.
inline void PutPlayerRest(Writer& w, const RoomPlayer& p) {
    w.U8(p.sex).U8(p.isListed).U8(p.team).U8(p.ready).U8(p.bodySize).U8(p.skinTone).U8(p.pose);
    w.U8(p.flagA).U8(p.flagB).U32(p.values[0]).U32(p.values[1]).U32(p.values[2]);
    w.U8(p.familyPost).Str(p.familyName).U16(p.familyId).U32(p.placeItem);
    for (uint32_t v : p.parts) {
        w.U32(v);
    }
    for (uint32_t v : p.equipped) {
        w.U32(v);
    }
    w.I32(p.pet);
    // The pet id decides whether the entry follows. With -1 the player ends at the id, and in a
    // room list the next place begins at once.
    if (p.pet != -1) {
        PutRoomPet(w, p.petEntry);
    }
}

struct PlaceEntry {
    uint8_t index = 0;
    uint32_t state = 0;
    RoomPlayer player; // when state is 1
};

// 3003 (with result) or 3014: the header and sixteen place entries.
inline Built RoomList(uint16_t id, const Header& h, const std::vector<PlaceEntry>& entries,
                      int32_t result = 0) {
    Writer w(id);
    // Only 3003 begins with the result; for 3014 the argument is dropped and the header comes
    // first.
    if (id == 3003) {
        w.I32(result);
    }
    PutHeader(w, h, true);
    // No count precedes the entries, so the caller must pass all sixteen, as Places returns them.
    // With fewer the body is simply short.
    for (const PlaceEntry& e : entries) {
        w.Place(e.index).U32(e.state);
        // Any state but 1 makes a five-byte entry, the index and the state, and the player is left
        // out even if it was filled in.
        if (e.state == 1) {
            w.Str(e.player.name).U32(e.player.level).U32(e.player.mvp);
            PutPlayerRest(w, e.player);
        }
    }
    return w.Done();
}

// The sixteen entries of a room: the given players in their places, the rest open.
inline std::vector<PlaceEntry> Places(const std::vector<std::pair<uint8_t, RoomPlayer>>& players) {
    std::vector<PlaceEntry> entries(16);
    for (uint8_t i = 0; i < 16; ++i) {
        entries[i].index = i;
    }
    // A place must be below 16, as the index is not checked. If two players name the same place,
    // the later one replaces the earlier.
    for (const auto& [place, player] : players) {
        entries[place].state = 1;
        entries[place].player = player;
    }
    return entries;
}

inline Built CreateRoom2005(const Header& h, int32_t result = 0) {
    Writer w(2005);
    w.I32(result);
    PutHeader(w, h, false);
    // Five closing values, two bytes and three words, each different so that a swap in the reader
    // can be seen.
    w.U8(3).U8(4).U32(5).U32(6).U32(7);
    return w.Done();
}

inline Built PlayerIn3004(uint8_t master, uint8_t place, const RoomPlayer& p) {
    Writer w(3004);
    // Here the master byte comes before the place. It goes out through U8, so places holds one
    // offset, that of the newcomer.
    w.U8(master).Place(place).Str(p.name).U32(p.level).U32(p.mvp);
    PutPlayerRest(w, p);
    return w.Done();
}

inline Built Move3022(uint8_t from, uint8_t to, uint8_t master, uint8_t stateByte = 0) {
    Writer w(3022);
    // places[0] is the offset of from and places[1] that of to, so a test can break either alone.
    // The master byte is not recorded.
    w.Place(from).Place(to).U8(master).U8(stateByte).U8(2).U8(3).U32(4).U32(5).U32(6);
    return w.Done();
}

inline Built PetChange3032(uint8_t place, int32_t carried, const Pet& pet = Pet{}) {
    Writer w(3032);
    w.Place(place).I32(carried);
    // With -1 the body is five bytes, the place and the id, and the pet argument is ignored.
    // Otherwise carried and pet.uid are sent as given, equal or not.
    if (carried != -1) {
        PutRoomPet(w, pet);
    }
    return w.Done();
}

// Messages about one place and a byte or two: 3007 (place, master, state byte), 3009
// (place, state), 4005 (place, team), 4009 (place, ready).
inline Built PlaceBytes(uint16_t id, uint8_t place, std::vector<uint8_t> bytes) {
    Writer w(id);
    w.Place(place);
    // The bytes follow the place in the order given, and their number is not checked against the
    // id. PlaceBytes(3007, 2, {0, 1}) sends 2, 0, 1.
    for (uint8_t b : bytes) {
        w.U8(b);
    }
    return w.Done();
}

// Fields stand in wire order. A default item takes 16 bytes, so a bag of three is 4 + 48 = 52.
// Default items all share slot 0; give them slots when they must differ.
struct BagItem {
    uint16_t slot = 0;
    uint32_t id = 0;
    uint16_t count = 1;
    uint8_t last = 0;
    std::string shortText = "a";
    uint8_t before = 0;
    std::string longText = "b";
    uint16_t value = 0;
};

inline Built Bag7001(const std::vector<BagItem>& items) {
    Writer w(7001);
    w.Count(static_cast<uint32_t>(items.size()));
    for (const BagItem& i : items) {
        w.U16(i.slot).U32(i.id).U16(i.count).U8(i.last).Str(i.shortText).U8(i.before);
        w.Str(i.longText).U16(i.value);
    }
    return w.Done();
}

// The shorter form of 7505, ending after the numbers. FamilyWhole7505 has the same fields up to
// there and then three more strings.
inline Built Family7505(const std::string& family, int32_t result = 0) {
    Writer w(7505);
    w.I32(result).Str(family).Str("Leader").Str("motto").Str("notice");
    w.U32(1).U16(2).U16(3).U16(4).U32(5);
    return w.Done();
}

struct FamilyRow {
    std::string name;
    uint32_t a = 1;
    std::string text = "t";
    uint32_t b = 2;
};

inline Built Members7509(uint8_t kind, uint8_t clear, const std::vector<FamilyRow>& rows) {
    Writer w(7509);
    // The kind stands before the count, which puts the count at offset 1.
    w.U8(kind).Count(static_cast<uint32_t>(rows.size())).U8(clear);
    for (const FamilyRow& r : rows) {
        w.Str(r.name).U32(r.a).Str(r.text);
        // The last word belongs to kind 1 alone; rows of another kind are four bytes shorter. A
        // reader that takes the wrong kind loses its place from the first row on.
        if (kind == 1) {
            w.U32(r.b);
        }
    }
    return w.Done();
}

inline Built Notice2047(const std::string& name) {
    Writer w(2047);
    w.Str(name);
    return w.Done();
}

struct Channel {
    uint16_t server = 0;
    uint16_t channel = 0;
    std::string name = "Channel";
    uint32_t capacity = 300, users = 12;
};

inline Built Channels1003(const std::vector<Channel>& channels, uint8_t flag = 1) {
    Writer w(1003);
    w.Count(static_cast<uint32_t>(channels.size())).U8(flag);
    for (const Channel& c : channels) {
        // Two zero words close a row; they have no field in Channel, so a test cannot set them.
        w.U16(c.server).U16(c.channel).Str(c.name).U32(c.capacity).U32(c.users).U32(0).U32(0);
    }
    return w.Done();
}

// Bare words without a count: the body is four bytes a word, and an empty list gives an empty
// body.
inline Built Words(uint16_t id, const std::vector<uint32_t>& words) {
    Writer w(id);
    for (uint32_t v : words) {
        w.U32(v);
    }
    return w.Done();
}

inline Built Bytes(uint16_t id, const std::vector<uint8_t>& bytes) {
    Writer w(id);
    for (uint8_t v : bytes) {
        w.U8(v);
    }
    return w.Done();
}

inline Built Text(uint16_t id, const std::string& text) {
    Writer w(id);
    w.Str(text);
    return w.Done();
}

// A banner to show (result 0).
inline Built Banner2055(int32_t kind, const std::string& sender, const std::string& target,
                        const std::string& text) {
    Writer w(2055);
    w.I32(0).I32(kind).Str(sender).Str(target).Str(text);
    return w.Done();
}


// 2038: the player-information reply and its block.
struct Profile {
    int32_t result = 0;
    std::string name = "Kai";
    uint8_t sex = 1;
    std::string partner = "";
    uint8_t coupleKind = 0;
    int32_t level = 12, experience = 20000, gCoins = 50, mCoins = 6, charm = 30, mvp = 3;
    uint8_t device = 0;
    int32_t wins = 6, others = 2, losses = 2, perfect = 50, good = 30, bad = 10, miss = 10;
    uint8_t bodySize = 2, skin = 0;
    int32_t background = 0, tierPoints = 500, tier = 2, weekly = 77;
    uint16_t medals = 0;
    int32_t parts[4] = {5001, 5002, 5003, 5004};
    int32_t equipped[11] = {2147483647, 2147483647, 2147483647, 2147483647,
                            2147483647, 2147483647, 2147483647, 2147483647,
                            2147483647, 2147483647, 2147483647};
    std::string familyName = "Stars";
    uint16_t familyValue = 9;
    uint8_t familyByte = 1;
    int32_t contribution = 40;
    uint8_t inFamily = 1;
    std::string familyText = "note";
    uint8_t refuseBills = 0, refuseInvites = 1, openDetails = 1;
    uint8_t age = 20;
    std::string city = "Town", qq = "12345", constellation = "Leo";
    // The flag itself is not sent, nor derived from openDetails, so a test can set the two apart.
    bool details = true; // the four detail fields are on the wire
    int32_t further = 8;
    uint16_t puzzles[8] = {};
    int32_t companion = 90;
    int16_t luck = 42;
    int32_t furtherValue = 5;
    std::vector<Pet> pets;
};

inline Built Profile2038(const Profile& o) {
    Writer w(2038);
    w.I32(o.result);
    // A failed reply is the four-byte result alone; the other fields of o are ignored.
    if (o.result != 0) {
        return w.Done();
    }
    w.Str(o.name).U8(o.sex).Str(o.partner).U8(o.coupleKind);
    for (int32_t v : {o.level, o.experience, o.gCoins, o.mCoins, o.charm, o.mvp}) {
        w.I32(v);
    }
    w.U8(o.device);
    for (int32_t v : {o.wins, o.others, o.losses, o.perfect, o.good, o.bad, o.miss}) {
        w.I32(v);
    }
    w.U8(o.bodySize).U8(o.skin).I32(o.background).I32(o.tierPoints).I32(o.tier).I32(o.weekly);
    w.U16(o.medals);
    for (int32_t v : o.parts) {
        w.I32(v);
    }
    for (int32_t v : o.equipped) {
        w.I32(v);
    }
    w.Str(o.familyName).U16(o.familyValue).U8(o.familyByte).I32(o.contribution).U8(o.inFamily);
    w.Str(o.familyText).U8(o.refuseBills).U8(o.refuseInvites).U8(o.openDetails);
    if (o.details) {
        w.U8(o.age).Str(o.city).Str(o.qq).Str(o.constellation);
    }
    w.I32(o.further);
    for (uint16_t m : o.puzzles) {
        w.U16(m);
    }
    w.I32(o.companion).I16(o.luck).I32(o.furtherValue);
    // One byte again, so at most 255 pets, and not recorded in counts.
    w.U8(static_cast<uint8_t>(o.pets.size()));
    for (const Pet& p : o.pets) {
        w.I32(p.uid).Str(p.name).I32(p.kind).I32(p.value).Str(p.expiry).U8(p.carried);
        w.U8(p.level).I32(p.exp).I16(p.fullness).I16(p.mood).I16(p.actionPoints);
        // Items last to first as in the room messages, but with the state byte after them, which
        // PutRoomPet does not send.
        w.U32(p.items[2]).U32(p.items[1]).U32(p.items[0]).U8(p.state);
    }
    return w.Done();
}

// The family window's replies and the card machine's (one i32 result, or as given).
inline Built FamilyResult(uint16_t id, int32_t result) {
    Writer w(id);
    w.I32(result);
    return w.Done();
}

inline Built FamilyWhole7505(const std::string& family) {
    Writer w(7505);
    w.I32(0).Str(family).Str("Leader").Str("motto").Str("intro").U32(5).U16(3).U16(0).U16(4);
    w.I32(7).Str("title").Str("notice").Str("2026-12-01");
    return w.Done();
}

inline Built Expelled7513(const std::string& member) {
    Writer w(7513);
    w.I32(0).Str(member);
    return w.Done();
}

inline Built Decided7515(int32_t decided, uint8_t decision) {
    Writer w(7515);
    w.I32(decided).U8(decision);
    return w.Done();
}

// A row for three messages: 7517 and 7528 send head but no emblem, 7519 sends emblem but no head.
struct FamilyListRow {
    std::string name = "F";
    std::string head = "h";
    uint16_t members = 3;
    std::string date = "2026-01-01";
    uint32_t honour = 9;
    uint16_t emblem = 1;
};

// A page of ten rows at most; fewer end with an empty name.
inline Built FamilyPage7517(int32_t first, const std::vector<FamilyListRow>& rows) {
    Writer w(7517);
    w.I32(first);
    for (const FamilyListRow& r : rows) {
        w.Str(r.name).Str(r.head).U16(r.members).Str(r.date).U32(r.honour);
    }
    // A full page of ten has no end mark; three rows are followed by one zero byte, the empty
    // name. A row's own name must therefore not be empty. Rows past ten are not cut off here.
    if (rows.size() < 10) {
        w.Str("");
    }
    return w.Done();
}

inline Built FamilyList7519(uint8_t kind, const std::vector<FamilyListRow>& rows) {
    Writer w(7519);
    w.U8(kind).Count(static_cast<uint32_t>(rows.size()));
    for (const FamilyListRow& r : rows) {
        // This order is its own: emblem first, and honour before date, where 7517 and 7528 send
        // date before honour.
        w.U16(r.emblem).Str(r.name).U16(r.members).U32(r.honour).Str(r.date);
    }
    return w.Done();
}

inline Built Totals7524(int32_t families, int32_t players) {
    Writer w(7524);
    w.I32(families).I32(players);
    return w.Done();
}

inline Built Search7528(uint8_t flag, const std::vector<FamilyListRow>& rows) {
    Writer w(7528);
    // Rows as in 7517, but counted, so no empty name ends them and a row with an empty name is
    // possible.
    w.Count(static_cast<uint32_t>(rows.size())).U8(flag);
    for (const FamilyListRow& r : rows) {
        w.Str(r.name).Str(r.head).U16(r.members).Str(r.date).U32(r.honour);
    }
    return w.Done();
}

inline Built Play3501(uint32_t item, const std::string& name, uint8_t kind) {
    Writer w(3501);
    w.I32(0).U32(item).Str(name).U8(kind);
    return w.Done();
}

} // namespace wire
