// Reading the world source.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include "platform/text/Gbk.h"
#include "tools/common/SourceText.h"
#include "tools/loopback/World.h"

namespace world {
namespace {

// The key=value words of one line; every key must be taken by the line's kind.
class Line {
public:
    // Word 0 is the line's kind, so the pairs start at 1. A key ends at the first '=', so a value
    // may hold more of them: "text=a=b" gives the key "text" and the value "a=b".
    explicit Line(const std::vector<std::string>& words) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::size_t eq = words[i].find('=');
            // An '=' in front would make an empty key, so "=5" is refused like a word without any
            // '='.
            if (eq == std::string::npos || eq == 0) {
                Fault("'" + words[i] + "' is not key=value");
                continue;
            }
            if (!m_values.emplace(words[i].substr(0, eq), words[i].substr(eq + 1)).second) {
                Fault("key " + words[i].substr(0, eq) + " given twice");
            }
        }
    }

    // Reads key into out when the line gives it. A missing key or a bad number leaves out as it
    // was, which is how the defaults of the target survive a line that names only some fields. The
    // limits are compared as long long, so the whole range of T must fit in one.
    template <class T> void Num(const std::string& key, T& out) {
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            return;
        }
        m_used.push_back(key);
        const std::string& text = it->second;
        // strtoll sets errno on overflow but does not clear it on success, so an older error would
        // make a good number look bad.
        errno = 0;
        char* end = nullptr;
        // Base 0 lets the source choose the notation: "16" and "0x10" are both 16, while a leading
        // zero means octal, so "010" is 8.
        const long long v = std::strtoll(text.c_str(), &end, 0);
        const long long low = std::numeric_limits<T>::min();
        const long long high = static_cast<long long>(std::numeric_limits<T>::max());
        // The end pointer must reach the end of the text, so "12a" is refused. errno catches what
        // overflows long long, and low and high what overflows T: 256 for a uint8_t is a fault
        // instead of wrapping to 0.
        if (text.empty() || errno != 0 || *end != '\0' || v < low || v > high) {
            Fault("bad number " + key + "=" + text);
            return;
        }
        out = static_cast<T>(v);
    }

    // Reads key as text when the line gives it, else leaves out alone. A value of just "-" means
    // the empty text, and each '_' becomes a space, so "two_words" is stored as "two words" and an
    // underscore itself cannot be written. The stored strings are GBK, not the source's UTF-8.
    void Text(const std::string& key, std::string& out) {
        auto it = m_values.find(key);
        if (it == m_values.end()) {
            return;
        }
        m_used.push_back(key);
        std::string text = it->second == "-" ? std::string() : it->second;
        // This must come before the conversion: in UTF-8 the byte of '_' is that character alone,
        // but in GBK it can also be the second byte of a two-byte character, which the replacement
        // would break.
        for (char& c : text) {
            if (c == '_') {
                c = ' ';
            }
        }
        out = plat::Utf8ToGbk(text);
    }

    // Call this after the line's kind has asked for all its keys with Num and Text: a key nobody
    // asked for is a fault, so a misspelt key cannot pass unnoticed. It gives the line's first
    // fault; of several unknown keys that is the first in sorted order.
    bool Finish(std::string& error) {
        for (const auto& [key, value] : m_values) {
            bool used = false;
            for (const std::string& u : m_used) {
                used = used || u == key;
            }
            if (!used) {
                Fault("unknown key " + key);
            }
        }
        error = m_fault;
        return m_fault.empty();
    }

private:
    // Only the first fault is kept; later ones on the same line are dropped.
    void Fault(const std::string& what) {
        if (m_fault.empty()) {
            m_fault = what;
        }
    }

    std::map<std::string, std::string> m_values;
    // Keys that were on the line and were asked for; Finish compares them with m_values.
    std::vector<std::string> m_used;
    std::string m_fault;
};

// The prefix lets one list of keys serve two kinds of line: a pet line passes "" and writes "kind"
// or "item0", a seat or event line passes "pet" and writes "petkind" or "petitem0".
void PetFields(Line& l, Pet& p, const std::string& prefix) {
    l.Num(prefix + "kind", p.kind);
    l.Text(prefix + "name", p.name);
    l.Num(prefix + "value", p.value);
    l.Num(prefix + "uid", p.uid);
    l.Text(prefix + "expiry", p.expiry);
    l.Num(prefix + "carried", p.carried);
    l.Num(prefix + "level", p.level);
    l.Num(prefix + "exp", p.exp);
    l.Num(prefix + "fullness", p.fullness);
    l.Num(prefix + "mood", p.mood);
    l.Num(prefix + "action", p.action);
    l.Num(prefix + "state", p.state);
    l.Num(prefix + "expired", p.expired);
    for (int i = 0; i < 3; ++i) {
        l.Num(prefix + "item" + std::to_string(i), p.items[i]);
        l.Num(prefix + "extra" + std::to_string(i), p.extra[i]);
    }
}

// A seated or joining player stands on the floor at x, z: its walk position.
void StandAt(RoomPlayer& p, int32_t x, int32_t z) {
    // The floats are copied byte for byte, not converted to the element type of values, which must
    // have room for all three. The height is 0.
    const float spot[3] = {static_cast<float>(x), 0, static_cast<float>(z)};
    std::memcpy(p.values, spot, sizeof spot);
}

// Shared by seat and event lines, which read further keys of their own from the same Line. A key
// added here must not be one of theirs ("place", "x", "z", and for events also "kind", "to",
// "value", "text", "round", "t1" to "t3"), or one word would fill two fields. The pet's prefix is
// what keeps "petkind" and "petvalue" apart from an event's "kind" and "value".
void RoomPlayerFields(Line& l, RoomPlayer& p) {
    l.Text("name", p.name);
    l.Num("level", p.level);
    l.Num("mvp", p.mvp);
    l.Num("sex", p.sex);
    l.Num("listed", p.listed);
    l.Num("team", p.team);
    l.Num("ready", p.ready);
    l.Num("body", p.bodySize);
    l.Num("skin", p.skinTone);
    l.Num("pose", p.pose);
    l.Num("flaga", p.flagA);
    l.Num("flagb", p.flagB);
    // These share their storage with StandAt, which Parse calls afterwards, so a position given by
    // x and z wins over v0.
    for (int i = 0; i < 3; ++i) {
        l.Num("v" + std::to_string(i), p.values[i]);
    }
    l.Num("post", p.familyPost);
    l.Text("family", p.familyName);
    l.Num("familyid", p.familyId);
    l.Num("fn14", p.function14);
    l.Num("antikick", p.antiKick);
    const char* parts[] = {"hair", "coat", "trousers", "shoes"};
    for (int i = 0; i < 4; ++i) {
        l.Num(parts[i], p.parts[i]);
    }
    for (int i = 0; i < 11; ++i) {
        l.Num("eq" + std::to_string(i), p.equipped[i]);
    }
    l.Num("carry", p.carriedPet);
    PetFields(l, p.pet, "pet");
}

// Fields without a key on the line keep their value, so several player lines for the same player
// add up, and the later line wins where both give a key.
void PlayerFields(Line& l, OwnPlayer& p) {
    l.Text("name", p.name);
    l.Num("sex", p.sex);
    l.Num("couple", p.coupleLevel);
    l.Text("partner", p.partner);
    l.Num("listed", p.listed);
    l.Num("level", p.level);
    l.Num("exp", p.experience);
    l.Num("wins", p.wins);
    l.Num("draws", p.draws);
    l.Num("losses", p.losses);
    l.Num("charm", p.charm);
    l.Num("mvp", p.mvp);
    l.Num("perfect", p.perfect);
    l.Num("cool", p.cool);
    l.Num("good", p.good);
    l.Num("miss", p.miss);
    l.Num("gcoins", p.gCoins);
    l.Num("mcoins", p.mCoins);
    l.Num("wearslots", p.wearSlots);
    l.Num("itemslots", p.itemSlots);
    l.Num("points", p.points);
    l.Num("body", p.bodySize);
    l.Num("skin", p.skinTone);
    for (int i = 0; i < 20; ++i) {
        l.Num("fn" + std::to_string(i), p.functionSlots[i]);
    }
    l.Num("rank", p.rank);
    l.Num("look", p.appearance);
    l.Num("hair", p.hair);
    l.Num("coat", p.coat);
    l.Num("trousers", p.trousers);
    l.Num("shoes", p.shoes);
    // For the world's own player, an item line with "equip" writes these slots as well; whichever
    // line comes later in the source wins.
    for (int i = 0; i < 11; ++i) {
        l.Num("eq" + std::to_string(i), p.equipSlots[i]);
    }
    l.Text("family", p.familyName);
    l.Num("familyid", p.familyId);
    l.Num("familybyte", p.familyByte);
    l.Num("contribution", p.contribution);
    l.Num("post", p.familyPost);
    l.Text("title", p.familyTitle);
    l.Num("danpoints", p.danPoints);
    l.Num("dan", p.danGrade);
    l.Num("weekly", p.weekly);
    l.Num("short", p.profileShort);
    l.Num("ypoints", p.yPoints);
    for (int i = 0; i < 8; ++i) {
        l.Num("badge" + std::to_string(i), p.badges[i]);
    }
    l.Num("luck", p.luck);
    l.Num("carry", p.carriedPet);
    for (int i = 0; i < 4; ++i) {
        l.Num("store" + std::to_string(i), p.storage[i]);
    }
    l.Num("timemode", p.onlineTimeMode);
    l.Num("minutes", p.onlineMinutes);
    l.Num("coupons", p.coupons);
    l.Num("radar", p.radar);
}

void RowFields(Line& l, FamilyRow& r) {
    l.Text("name", r.name);
    l.Num("first", r.firstNumber);
    l.Text("text", r.text);
    l.Num("second", r.secondNumber);
}

// Matches the whole word, case included. For an unknown word out is left alone and Parse turns the
// false into a fault.
bool EventKind(const std::string& word, Event::Kind& out) {
    static const std::pair<const char*, Event::Kind> kKinds[] = {
        {"join", Event::Join},   {"leave", Event::Leave},     {"ready", Event::Ready},
        {"team", Event::Team},   {"move", Event::Move},       {"pet", Event::Pet},
        {"state", Event::State}, {"refresh", Event::Refresh}, {"values", Event::Values},
        {"byte", Event::Byte},   {"lobby", Event::Lobby},     {"walk", Event::Walk},
        {"chat", Event::Chat},   {"gesture", Event::Gesture}, {"looks", Event::Looks},
        {"out", Event::Out},     {"cheer", Event::Cheer},     {"showtime", Event::ShowTime},
        {"item", Event::Item},   {"turntable", Event::TurnTable}};
    for (const auto& [name, kind] : kKinds) {
        if (word == name) {
            out = kind;
            return true;
        }
    }
    return false;
}

// A grid row: cells slot:item or '-', comma-separated.
bool GridRow(const std::string& text, std::vector<uint8_t>& row) {
    // A comma at the very end adds no cell, so "0:5," is one cell, but an empty cell between two
    // commas fails the scan and refuses the row.
    std::istringstream in(text);
    for (std::string cell; std::getline(in, cell, ',');) {
        // 0 marks an empty cell. No filled cell can have that value, because an item is at least
        // 1.
        if (cell == "-") {
            row.push_back(0);
            continue;
        }
        unsigned slot = 0, item = 0;
        // extra is there to catch text behind the item: "1:5x" scans four fields instead of three
        // and is refused.
        char colon = 0, extra = 0;
        if (std::sscanf(cell.c_str(), "%u%c%u%c", &slot, &colon, &item, &extra) != 3 ||
            colon != ':' || slot > 2 || item < 1 || item > 63) {
            return false;
        }
        // The slot takes the top two bits and the item the lower six: "1:5" becomes 64 + 5 = 69,
        // and the highest cell, "2:63", becomes 128 + 63 = 191. The limits checked above keep the
        // two parts from overlapping.
        row.push_back(static_cast<uint8_t>(slot << 6 | item));
    }
    return !row.empty();
}

} // namespace

// Empties the world, then reads the source line by line: the first word picks the branch, the
// branch takes its keys from the Line, and the checks at the loop's end refuse leftovers. Reading
// stops at the first faulty line, and what was read up to there stays in the world, so the content
// is of use only after true. Order counts for rooms: a seat, event or grid line belongs to the
// last room line above it.
bool World::Parse(const std::string& text, std::string& error) {
    *this = World{};
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        // Blank lines are counted too, so the number in an error is the line's number in the
        // source.
        ++number;
        const std::vector<std::string> words = tools::SourceWords(raw);
        if (words.empty()) {
            continue;
        }
        Line l(words);
        const std::string& kind = words[0];
        // A fault found by the branch itself; it takes precedence over the one the Line holds.
        std::string fault;
        if (kind == "player") {
            std::string account;
            l.Text("account", account);
            // Without an account the line describes the world's own player. With one it fills the
            // record of that account, which is made at its first line and found again at later
            // ones.
            OwnPlayer* target = &player;
            if (!account.empty()) {
                auto it = std::find_if(records.begin(), records.end(),
                                       [&](const PlayerRecord& r) { return r.account == account; });
                if (it == records.end()) {
                    records.emplace_back();
                    records.back().account = account;
                    // Adding a record may move the vector's storage, so the iterator is taken
                    // afresh instead of being reused.
                    it = records.end() - 1;
                }
                target = &it->player;
            }
            PlayerFields(l, *target);
        } else if (kind == "pet") {
            // The pet goes to the world's own player, even when the player line above it named an
            // account.
            player.pets.emplace_back();
            PetFields(l, player.pets.back(), "");
        } else if (kind == "item" || kind == "petitem") {
            BagItem item;
            // -1 stands for an item that is not worn; any negative value leaves the equip slots
            // alone.
            int16_t equip = -1;
            l.Num("slot", item.slot);
            l.Num("id", item.id);
            l.Num("count", item.count);
            l.Num("last", item.lastByte);
            l.Text("text", item.text);
            l.Num("before", item.byteBefore);
            l.Text("note", item.note);
            l.Num("value", item.value);
            l.Num("equip", equip);
            // There are eleven slots, 0 to 10, and this test must come before the value is used as
            // an index.
            if (equip >= 11) {
                fault = "equip slot above 10";
            } else if (equip >= 0) {
                // The equip slot holds the item's slot number, not its id. This is done for
                // petitem lines as well as for item lines.
                player.equipSlots[equip] = static_cast<int16_t>(item.slot);
            }
            (kind == "item" ? bag : petItems).push_back(item);
        } else if (kind == "family") {
            l.Text("name", family.name);
            l.Text("head", family.head);
            l.Text("slogan", family.slogan);
            l.Text("intro", family.introduction);
            l.Text("date", family.creationDate);
            l.Num("honour", family.honour);
            l.Num("emblem", family.emblemId);
            l.Num("aux", family.aux);
            l.Num("count", family.memberCount);
            l.Num("rank", family.rank);
            l.Text("title", family.noticeTitle);
            l.Text("notice", family.noticeText);
            l.Text("time", family.noticeTime);
            l.Num("create", family.createCheck);
            l.Num("others", family.others);
            uint32_t fill = 0, fillApplicants = 0;
            l.Num("fill", fill);
            l.Num("fillapplicants", fillApplicants);
            // Runs at each family line, with zeros when the keys are absent. Member and applicant
            // lines further down are appended after it has run.
            FillFamilyRows(family, fill, fillApplicants);
        } else if (kind == "member" || kind == "applicant") {
            FamilyRow row;
            RowFields(l, row);
            (kind == "member" ? family.members : family.applicants).push_back(row);
        } else if (kind == "ownsong") {
            uint32_t id = 0;
            l.Num("id", id);
            ownSongs.push_back(id);
        } else if (kind == "friend" || kind == "black") {
            std::string name;
            l.Text("name", name);
            (kind == "friend" ? friends : blacklist).push_back(name);
        } else if (kind == "mail") {
            Mail m;
            l.Num("id", m.id);
            l.Text("from", m.from);
            l.Text("title", m.title);
            l.Text("text", m.text);
            l.Num("read", m.read);
            l.Num("time", m.time);
            l.Num("kind", m.kind);
            l.Text("body", m.body);
            l.Num("attach", m.attach);
            l.Text("attachname", m.attachName);
            l.Num("level", m.level);
            mails.push_back(m);
        } else if (kind == "profile") {
            // Lines of one name add to one profile.
            std::string name;
            l.Text("name", name);
            auto same = std::find_if(profiles.begin(), profiles.end(),
                                     [&](const Profile& p) { return p.name == name; });
            // A reference into the vector, so nothing may be added to profiles until this line is
            // done.
            Profile& f = same != profiles.end() ? *same : profiles.emplace_back();
            f.name = name;
            l.Text("partner", f.partner);
            l.Text("family", f.family);
            l.Text("city", f.city);
            l.Text("qq", f.qq);
            l.Text("constellation", f.constellation);
            l.Text("petname", f.petName);
            // The pairs hold pointers to the fields so that one loop can fill them. All fields of
            // one list must have the same type, since Num takes its range check from it; a field
            // of another type needs the other list or a line of its own.
            for (auto [key, field] : {std::pair{"sex", &f.sex}, {"couple", &f.couple},
                                      {"device", &f.device}, {"refusebills", &f.refuseBills},
                                      {"refuseinvites", &f.refuseInvites}, {"open", &f.open},
                                      {"age", &f.age}}) {
                l.Num(key, *field);
            }
            for (auto [key, field] :
                 {std::pair{"level", &f.level}, {"exp", &f.experience}, {"charm", &f.charm},
                  {"mvp", &f.mvp}, {"wins", &f.wins}, {"others", &f.others}, {"losses", &f.losses},
                  {"perfect", &f.perfect}, {"good", &f.good}, {"bad", &f.bad}, {"miss", &f.miss},
                  {"background", &f.background}, {"danpoints", &f.danPoints},
                  {"dangrade", &f.danGrade}, {"weekly", &f.weekly},
                  {"contribution", &f.contribution}, {"petkind", &f.petKind}}) {
                l.Num(key, *field);
            }
            l.Num("medals", f.medals);
            l.Num("luck", f.luck);
            for (int i = 0; i < 8; ++i) {
                l.Num("puzzle" + std::to_string(i), f.puzzles[i]);
            }
        } else if (kind == "user") {
            User u;
            l.Text("name", u.name);
            l.Num("level", u.level);
            l.Num("sex", u.sex);
            l.Num("listed", u.listed);
            l.Num("room", u.room);
            l.Num("icon", u.icon);
            users.push_back(u);
        } else if (kind == "channel") {
            Channel c;
            l.Num("server", c.server);
            l.Num("index", c.index);
            l.Text("name", c.name);
            l.Num("capacity", c.capacity);
            l.Num("users", c.users);
            l.Num("refuse", c.refusal);
            l.Num("picture", c.picture);
            channels.push_back(c);
        } else if (kind == "room") {
            // The room is added even if the line turns out faulty, but then Parse returns false
            // before the next line is read.
            Room r;
            RoomHeader& h = r.header;
            l.Num("number", h.number);
            l.Text("name", h.name);
            l.Num("state", h.stateByte);
            l.Num("song", h.song);
            l.Num("scene", h.scene);
            l.Num("option", h.option);
            l.Num("mode", h.mode);
            l.Num("sub", h.subMode);
            l.Num("songlevel", h.songLevel);
            l.Num("kind", h.kind);
            l.Num("byte", h.headerByte);
            l.Num("master", h.master);
            l.Num("filter", h.filter);
            l.Num("scenebyte", h.sceneByte);
            l.Num("status", h.status);
            l.Num("badge", h.badge);
            l.Num("priority", h.priority);
            l.Num("device", h.device);
            l.Num("capacity", h.capacity);
            l.Text("password", h.password);
            l.Num("petdance", h.petDance);
            rooms.push_back(r);
        } else if (kind == "seat" || kind == "event") {
            if (rooms.empty()) {
                // The keys stay unread here, so Finish will call them unknown as well; this fault
                // is set first and is the one reported.
                fault = kind + " before any room";
            } else if (kind == "seat") {
                Seat s;
                l.Num("place", s.place);
                RoomPlayerFields(l, s.player);
                int32_t x = 0, z = 0;
                l.Num("x", x);
                l.Num("z", z);
                // With both at 0 the position is left as v0 to v2 gave it. A seat meant for the
                // very origin therefore reads the same as one without x and z.
                if (x != 0 || z != 0) {
                    StandAt(s.player, x, z);
                }
                // A room has sixteen places, 0 to 15.
                if (s.place >= 16) {
                    fault = "place above 15";
                }
                rooms.back().seats.push_back(s);
            } else {
                Event e;
                std::string what;
                // On an event line "kind" is a word, looked up by EventKind, not a number as on a
                // room or pet line.
                l.Text("kind", what);
                l.Num("after", e.after);
                l.Num("place", e.place);
                l.Num("to", e.to);
                l.Num("value", e.value);
                l.Num("x", e.x);
                l.Num("z", e.z);
                l.Text("text", e.text);
                RoomPlayerFields(l, e.player);
                l.Num("round", e.round);
                l.Num("t1", e.words[0]);
                l.Num("t2", e.words[1]);
                l.Num("t3", e.words[2]);
                if (!EventKind(what, e.kind)) {
                    fault = "unknown event kind '" + what + "'";
                }
                // Unlike a seat, a joining player is always placed, at the origin when x and z are
                // absent and 0 by default, over whatever v0 gave.
                if (e.kind == Event::Join) {
                    StandAt(e.player, e.x, e.z);
                }
                // These kinds belong to a round of a song, so they must not end up in the room's
                // ordinary script.
                const bool inPlay = e.kind == Event::Out || e.kind == Event::Cheer ||
                                    e.kind == Event::ShowTime || e.kind == Event::Item ||
                                    e.kind == Event::TurnTable;
                // The round alone decides the list below: 0 or more goes to playEvents, a negative
                // one to events. Raising it to 0 puts such an event into the first round when the
                // line names none. An event of another kind, a chat for instance, joins playEvents
                // only if its line gives a round.
                if (inPlay && e.round < 0) {
                    e.round = 0;
                }
                (e.round >= 0 ? rooms.back().playEvents : rooms.back().events).push_back(e);
            }
        } else if (kind == "grid") {
            std::string cells;
            l.Text("cells", cells);
            if (rooms.empty()) {
                // Each grid line adds one row to the last room, in source order.
                fault = "grid before any room";
            } else if (!GridRow(cells, rooms.back().grid.emplace_back())) {
                fault = "bad grid cells '" + cells + "'";
            }
        } else if (kind == "account") {
            Account a;
            l.Text("name", a.name);
            l.Text("password", a.password);
            l.Text("player", a.playerName);
            l.Num("sex", a.sex);
            l.Num("flag", a.flag);
            l.Num("prompt", a.prompt);
            l.Num("created", a.created);
            l.Num("banned", a.banned);
            l.Num("drop_on", a.dropOn);
            entry.accounts.push_back(a);
        } else if (kind == "protocol") {
            l.Num("value", entry.protocol);
        } else if (kind == "listpart") {
            l.Num("size", entry.partSize);
        } else if (kind == "server") {
            // Being a uint8_t, the index is limited to 255 by Num, which also bounds the resize
            // below to 256 names.
            uint8_t index = 0;
            std::string name;
            l.Num("index", index);
            l.Text("name", name);
            // Server lines may come in any order. If index 3 comes first, the list grows to four
            // names and 0 to 2 stay empty until their own lines arrive; a lower index later does
            // not shrink it.
            if (entry.serverNames.size() <= index) {
                entry.serverNames.resize(std::size_t{index} + 1);
            }
            entry.serverNames[index] = name;
        } else if (kind == "serverconfig") {
            l.Num("version", serverConfigVersion);
            l.Text("file", serverConfigFile);
        } else if (kind == "prize") {
            l.Num("level", levelPrize);
            l.Num("minutes", onlinePrize);
            l.Num("after", onlinePrizeAfter);
        } else if (kind == "lobbypush") {
            l.Num("every", lobbyPushEvery);
        } else if (kind == "userpush") {
            l.Num("every", userPushEvery);
            l.Num("boxes", userPushBoxes);
        } else if (kind == "match") {
            l.Num("end", match.endIn);
            l.Num("bonus", match.bonus);
            l.Num("lock", match.lockAfter);
            l.Num("unlock", match.unlockAfter);
            l.Num("seat", match.seatAfter);
        } else if (kind == "dancer") {
            std::string name;
            // Starts from the defaults of Skill, and these count in the sum below when the line
            // leaves a share out.
            Skill skill;
            l.Text("name", name);
            l.Num("perfect", skill.perfect);
            l.Num("cool", skill.cool);
            l.Num("bad", skill.bad);
            // The name is the key SkillOf looks up, so a line without one could not be found by
            // any dancer. The three shares may total 100 at most: 70, 20 and 10 pass, 70, 20 and
            // 11 do not.
            if (name.empty()) {
                fault = "dancer without a name";
            } else if (skill.perfect + skill.cool + skill.bad > 100) {
                fault = "dancer's shares above 100";
            }
            // A second line for the same name replaces the first whole; shares it does not give
            // return to their defaults instead of keeping the earlier line's.
            skills[name] = skill;
        } else if (kind == "playtimes") {
            l.Num("lead", playTimes.lead);
            l.Num("matchlead", playTimes.matchLead);
            l.Num("step", playTimes.step);
            l.Num("stagestart", playTimes.stageStart);
        } else if (kind == "matchroom") {
            MatchSeat seat;
            l.Text("account", seat.account);
            l.Num("kind", seat.kind);
            l.Num("place", seat.place);
            match.seats.push_back(seat);
        } else if (kind == "stageprize") {
            std::string text;
            l.Text("text", text);
            match.prizes.push_back(text);
        } else if (kind == "chatuser") {
            l.Text("name", chatUser);
            l.Text("answer", chatAnswer);
        } else if (kind == "partner") {
            l.Text("name", partnerName);
            l.Num("answer", partnerAnswer);
        } else if (kind == "notice") {
            Notice n;
            l.Text("name", n.name);
            l.Num("after", n.after);
            notices.push_back(n);
        } else if (kind == "shop") {
            l.Num("version", shop.version);
            l.Num("changed", shop.changed);
            l.Num("pagesize", shop.pageSize);
            l.Num("setpagesize", shop.setPageSize);
        } else if (kind == "sale") {
            ShopEntry e;
            // Read as a number and turned into a flag further down, so any value from 1 to 255
            // counts as gone.
            uint8_t gone = 0;
            l.Num("key", e.key);
            l.Num("gone", gone);
            l.Num("id", e.item);
            l.Num("currency", e.currency);
            l.Num("price", e.price);
            l.Text("name", e.name);
            // A source line ends at '#': a tag ("8" of "8#name") comes on its own.
            std::string tag;
            l.Text("tag", tag);
            // Without a tag the name is left as it is, with no '#' in front.
            if (!tag.empty()) {
                e.name = tag + "#" + e.name;
            }
            l.Num("count", e.count);
            l.Num("days", e.days);
            l.Num("level", e.level);
            l.Num("extra", e.extra);
            e.gone = gone != 0;
            // Keys must rise strictly from line to line, so the entries stay sorted and without
            // duplicates: after key 5, both 5 and 4 are refused. The first entry may have any key.
            if (!shop.entries.empty() && e.key <= shop.entries.back().key) {
                fault = "sale keys must rise";
            }
            shop.entries.push_back(e);
        } else if (kind == "saleset") {
            ShopSet set;
            l.Num("id", set.id);
            // Row and count belong together by index: row0 with count0, up to row5 with count5.
            // Pairs not given keep the defaults.
            for (int i = 0; i < 6; ++i) {
                l.Num("row" + std::to_string(i), set.rows[i]);
                l.Num("count" + std::to_string(i), set.counts[i]);
            }
            shop.sets.push_back(set);
        } else if (kind == "ledger") {
            // Ledger lines add up. Each can bring one refusal, one "nobills" name and one
            // "fullmail" name, while the card, bargain and drop values are single ones that a
            // later line overwrites. A refuse of 0 means the line brings no refusal, and its
            // result and from are then not stored.
            uint16_t refuse = 0;
            int32_t result = 0;
            uint32_t from = 1;
            std::string name;
            l.Num("card", ledger.card);
            l.Num("bargain", ledger.bargainCode);
            l.Num("value", ledger.bargainValue);
            l.Num("refuse", refuse);
            l.Num("result", result);
            l.Num("from", from);
            l.Num("drop", ledger.dropId);
            l.Num("at", ledger.dropAt);
            l.Num("applied", ledger.dropApplied);
            if (refuse != 0) {
                // Both maps get the same key together, so an id with a refusal always has its
                // starting count too.
                ledger.refusals[refuse] = result;
                ledger.refusedFrom[refuse] = from;
            }
            l.Text("nobills", name);
            if (!name.empty()) {
                ledger.noBills.push_back(name);
            }
            // The variable serves two keys, and Text leaves it alone when its key is missing.
            // Without the clear, a line with only "nobills" would put that name into fullMail as
            // well.
            name.clear();
            l.Text("fullmail", name);
            if (!name.empty()) {
                ledger.fullMail.push_back(name);
            }
        } else if (kind == "companion") {
            l.Num("config", companion.configVersion);
            l.Num("size", companion.configSize);
            l.Num("chunk", companion.chunk);
            l.Num("exp", companion.experience);
            l.Text("songkey", companion.songKey);
            // The check covers the values as they stand after this line, so an omitted key is
            // judged by its earlier or default value. A size of exactly 2097152 still passes.
            if (companion.chunk == 0 || companion.configSize > 2 * 1024 * 1024) {
                fault = "chunk must be above 0 and size at most 2 MiB";
            }
        } else if (kind == "bulletin" || kind == "banner") {
            Broadcast b;
            b.banner = kind == "banner";
            l.Num("after", b.after);
            l.Text("text", b.text);
            // These keys are asked for on banner lines only, so Finish refuses "sender" or
            // "target" on a bulletin line as unknown.
            if (b.banner) {
                l.Num("result", b.result);
                l.Num("kind", b.kind);
                l.Text("sender", b.sender);
                l.Text("target", b.target);
            }
            broadcasts.push_back(b);
        } else {
            fault = "unknown line kind '" + kind + "'";
        }
        std::string lineFault;
        // Finish is called even when the branch has found a fault, but its message is used only
        // when there is none yet.
        if (!l.Finish(lineFault) && fault.empty()) {
            fault = lineFault;
        }
        if (!fault.empty()) {
            error = "line " + std::to_string(number) + ": " + fault;
            return false;
        }
    }
    // Checked after the last line, because the name may come from any of the player's lines and
    // the other kinds may stand above them. An empty source fails here.
    if (player.name.empty()) {
        error = "no player line with a name";
        return false;
    }
    // A record exists as soon as one player line names its account, so each needs a name from one
    // of its own lines; the own player's name does not stand in for it.
    for (const PlayerRecord& r : records) {
        if (r.player.name.empty()) {
            error = "no name for the player of account " + r.account;
            return false;
        }
    }
    return true;
}

bool World::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file copies nothing and leaves the text empty, so the error then comes from Parse,
    // as a missing player line.
    text << in.rdbuf();
    if (!Parse(text.str(), error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Gives the first room with that number, or null when there is none. The pointer goes into rooms,
// so it holds only until that vector changes or the world is parsed again.
const Room* World::FindRoom(uint32_t number) const {
    for (const Room& r : rooms) {
        if (r.header.number == number) {
            return &r;
        }
    }
    return nullptr;
}

// A name without a dancer line gets the defaults of Skill. The lookup uses find, so asking for an
// unknown name adds no entry.
Skill World::SkillOf(const std::string& name) const {
    const auto found = skills.find(name);
    return found != skills.end() ? found->second : Skill{};
}

} // namespace world
