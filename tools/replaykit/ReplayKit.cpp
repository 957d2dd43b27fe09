/*
 * Turns a line-based text source into the bytes of a replay file, laid out for the version the
 * source asks for. ParseSource fills a ReplaySource, and BuildReplay appends from it to one Sink:
 * the magic, the fixed header, the round count, the record lists, the events and last a block for
 * each player. The header is filled by offset, while a player block is a plain run of fields whose
 * length shifts with version, mode and date. A chosen Damage alters a count or place, or trims the
 * end, and the rest is still written from the source.
 */
#include "tools/replaykit/ReplayKit.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "tools/common/SourceText.h"

namespace replaykit {

namespace {

constexpr std::size_t kHeaderBytes = 364;
constexpr std::size_t kRecordBytes = 56;
constexpr std::size_t kEventBytes = 44;
// Fills the item slots that a player or a pet leaves empty.
constexpr int32_t kNoItem = 2147483647;

// Grows out by appending only, so the order of the calls is the layout of the file.
class Sink {
public:
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    // T alone sets the field's width, so callers name it wherever the member's own type is not
    // what the file needs. The bytes go out in the host's order.
    template <class T> void Value(T v) { Bytes(&v, sizeof v); }
    // Writes exactly n bytes: at most n - 1 of text, then zeros, so the field ends in a zero byte.
    // n must be at least 1, because n - 1 is unsigned.
    void Text(const std::string& text, std::size_t n) {
        std::vector<uint8_t> field(n, 0);
        std::memcpy(field.data(), text.data(), std::min(text.size(), n - 1));
        Bytes(field.data(), n);
    }
    void Zero(std::size_t n) { out.insert(out.end(), n, 0); }
    std::vector<uint8_t> out;
};

// Overwrites in place and does not grow b, so at + sizeof v must lie within its size. memcpy lets
// a field sit at any offset, aligned or not.
template <class T> void PutAt(std::vector<uint8_t>& b, std::size_t at, T v) {
    std::memcpy(b.data() + at, &v, sizeof v);
}

std::vector<uint8_t> Header(const ReplaySource& s) {
    std::vector<uint8_t> h(kHeaderBytes, 0);
    PutAt<uint32_t>(h, 0, 176);
    std::memcpy(h.data() + 4, "VKTR", 4);
    PutAt<uint32_t>(h, 16, s.scene);
    PutAt<uint32_t>(h, 20, static_cast<uint32_t>(s.players.size()));
    PutAt<uint32_t>(h, 24, s.song);
    h[28] = s.own;
    h[42] = s.mode;
    for (int i = 0; i < 6; ++i) {
        PutAt<uint32_t>(h, 112 + 4 * static_cast<std::size_t>(i), s.date[i]);
    }
    PutAt<uint32_t>(h, 140, s.unit);
    PutAt<uint32_t>(h, 176, static_cast<uint32_t>(s.events.size()));
    // Five song slots, one a round: with song 7 and 2 rounds they hold 7, 7, -1, -1, -1.
    for (int r = 0; r < 5; ++r) {
        PutAt<int32_t>(h, 180 + 4 * static_cast<std::size_t>(r),
                       static_cast<uint32_t>(r) < s.rounds ? static_cast<int32_t>(s.song) : -1);
    }
    // The slots follow the order of the player lines, not the place numbers. An unused slot holds
    // 0, which is also a valid place, so the count at offset 20 tells how many are real.
    for (std::size_t i = 0; i < 6; ++i) {
        PutAt<int32_t>(h, 200 + 4 * i,
                       i < s.players.size() ? static_cast<int32_t>(s.players[i].place) : 0);
    }
    for (std::size_t i = 0; i < 6; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            PutAt<float>(h, 224 + 12 * i + 4 * k, s.at[i][k]);
        }
    }
    h[296] = s.lastStep;
    std::memcpy(h.data() + 297, s.couples, 6);
    PutAt<int32_t>(h, 304, s.start);
    std::memcpy(h.data() + 308, s.coupleValues, 3);
    return h;
}

// Nothing here is addressed by offset, so the zero runs matter as much as the values: changing the
// length of one shifts every field after it.
void PlayerBlock(Sink& s, const ReplaySource& src, const Player& p) {
    const int v = src.version;
    s.Value<uint32_t>(p.place);
    s.Text(p.name, 17);
    s.Value(p.sex);
    s.Zero(10);
    s.Zero(14 * 4);
    s.Zero(7 * 4);
    s.Zero(260);
    s.Zero(260);
    // Version 0 has ten item slots, later versions eleven, so an eleventh worn item is dropped in
    // version 0.
    for (std::size_t i = 0; i < (v == 0 ? 10u : 11u); ++i) {
        s.Value<int32_t>(i < p.items.size() ? p.items[i] : kNoItem);
    }
    if (v >= 3) {
        // Without a pet the -1 is all that is written. With one, 7 is followed by the kind, a
        // 13-byte name and three empty item slots, 33 bytes in all.
        s.Value<int32_t>(p.petKind < 0 ? -1 : 7);
        if (p.petKind >= 0) {
            s.Value<int32_t>(p.petKind);
            s.Text("pet", 13);
            for (int i = 0; i < 3; ++i) {
                s.Value<int32_t>(kNoItem);
            }
        }
    }
    if (src.mode == 6 || src.petByte) {
        s.Value(src.petDance);
    }
    s.Zero(8);
    // One byte from version 4, and in version 3 after 19 March 2008 (by the name).
    const uint32_t dated = src.date[0] * 10000 + src.date[1] * 100 + src.date[2];
    // The date packs to one number that sorts by day: 8, 3, 19 gives 80319, which still takes the
    // four-byte form, and 8, 3, 20 gives 80320, which takes one byte.
    if (v == 4 || (v == 3 && dated > 80319)) {
        s.Value(p.bodySize);
    } else {
        s.Value<uint32_t>(p.bodySize);
    }
    s.Zero(5 * 4);
    s.Zero(13 + 13 + 401 + 7);
    s.Zero(4);
    s.Zero(2);
    s.Zero(8);
}

} // namespace

// Matches the whole name, case included; out keeps its value when nothing matches.
bool ParseDamage(const std::string& name, Damage& out) {
    static const std::pair<const char*, Damage> kNames[] = {
        {"none", Damage::None},           {"short", Damage::Short},
        {"hugerounds", Damage::HugeRounds}, {"badplace", Damage::BadPlace},
        {"hugecount", Damage::HugeCount}, {"hugeevents", Damage::HugeEvents}};
    for (const auto& [n, d] : kNames) {
        if (name == n) {
            out = d;
            return true;
        }
    }
    return false;
}

// Works on a local source and moves it to out only after the last line, so a failure leaves out as
// it was and puts the line's number and text in error. Later lines overwrite single settings,
// while players, records and events add up.
bool ParseSource(const std::string& text, ReplaySource& out, std::string& error) {
    ReplaySource s;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> w = tools::SourceWords(line);
        if (w.empty()) {
            continue;
        }
        uint32_t n[8] = {};
        // Reads count words from index from into n[0] on, failing when the line is too short.
        // Words beyond those are not looked at, so a branch that cares about them checks w.size()
        // itself.
        const auto nums = [&](std::size_t from, std::size_t count) {
            if (w.size() < from + count) {
                return false;
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (!tools::ParseU32(w[from + i], n[i])) {
                    return false;
                }
            }
            return true;
        };
        // Branches may store a value before ok is tested: a bad line returns below and s is
        // dropped with it. Only values used as an index or pointer need the test first.
        bool ok = true;
        if (w[0] == "version") {
            ok = nums(1, 1) && n[0] <= 4;
            s.version = static_cast<int>(n[0]);
        } else if (w[0] == "mode") {
            const bool pets = w.size() == 3 && w[2] == "pets";
            ok = nums(1, 1) && n[0] <= 255 && (w.size() == 2 || pets);
            s.mode = static_cast<uint8_t>(n[0]);
            s.petByte = pets;
        } else if (w[0] == "scene") {
            ok = nums(1, 1);
            s.scene = n[0];
        } else if (w[0] == "song") {
            ok = nums(1, 1);
            s.song = n[0];
        } else if (w[0] == "own") {
            ok = nums(1, 1) && n[0] <= 15;
            s.own = static_cast<uint8_t>(n[0]);
        } else if (w[0] == "start") {
            ok = nums(1, 1);
            s.start = static_cast<int32_t>(n[0]);
        } else if (w[0] == "unit") {
            ok = nums(1, 1);
            s.unit = n[0];
        } else if (w[0] == "laststep") {
            ok = nums(1, 1) && n[0] <= 255;
            s.lastStep = static_cast<uint8_t>(n[0]);
        } else if (w[0] == "at") {
            ok = w.size() == 5 && tools::ParseU32(w[1], n[0], 5);
            for (std::size_t k = 0; ok && k < 3; ++k) {
                char* end = nullptr;
                s.at[n[0]][k] = std::strtof(w[2 + k].c_str(), &end);
                // The whole word has to be a number: "1.5x" stops at the x and is refused.
                ok = end != w[2 + k].c_str() && *end == '\0';
            }
        } else if (w[0] == "couple") {
            ok = nums(1, 4) && n[0] <= 2 && n[1] <= 255 && n[2] <= 255 && n[3] <= 255;
            // n[0] is an index here, so it must have passed its check. "couple 1 3 4 50" sets
            // couples[2] to 3, couples[3] to 4 and coupleValues[1] to 50.
            if (ok) {
                s.couples[2 * n[0]] = static_cast<uint8_t>(n[1]);
                s.couples[2 * n[0] + 1] = static_cast<uint8_t>(n[2]);
                s.coupleValues[n[0]] = static_cast<uint8_t>(n[3]);
            }
        } else if (w[0] == "petdance") {
            ok = nums(1, 1) && n[0] <= 2;
            s.petDance = static_cast<uint8_t>(n[0]);
        } else if (w[0] == "rounds") {
            ok = nums(1, 1) && n[0] <= 5;
            s.rounds = n[0];
        } else if (w[0] == "date") {
            ok = nums(1, 6);
            std::memcpy(s.date, n, sizeof s.date);
        } else if (w[0] == "player") {
            Player p;
            ok = w.size() >= 4 && tools::ParseU32(w[1], n[0], 5) &&
                 tools::ParseU32(w[3], n[1], 1);
            p.place = n[0];
            p.name = ok ? w[2] : "";
            p.sex = static_cast<uint8_t>(n[1]);
            if (ok && w.size() >= 5) {
                ok = tools::ParseU32(w[4], n[2]);
                p.petKind = static_cast<int32_t>(n[2]);
            }
            // Sixteen characters leave room for the zero in the 17-byte name field, and six
            // players fill the header's place slots.
            ok = ok && p.name.size() <= 16 && s.players.size() < 6;
            s.players.push_back(p);
        } else if (w[0] == "wear") {
            ok = w.size() >= 3 && w.size() <= 13 && tools::ParseU32(w[1], n[0], 5);
            Player* worn = nullptr;
            // Finds the player by place, so the player line must come before its wear line. If two
            // players share a place, the later one is taken.
            for (Player& p : s.players) {
                worn = ok && p.place == n[0] ? &p : worn;
            }
            ok = ok && worn != nullptr;
            // Items are appended, so a second wear line for the same place continues after the
            // first one's slots.
            for (std::size_t i = 2; ok && i < w.size(); ++i) {
                uint32_t item = 0;
                ok = tools::ParseU32(w[i], item);
                worn->items.push_back(static_cast<int32_t>(item));
            }
        } else if (w[0] == "record") {
            Record r;
            ok = w.size() == 8 && tools::ParseU32(w[1], n[0], 5) && tools::ParseU32(w[2], n[1], 4) &&
                 tools::ParseU32(w[3], n[2]) && tools::ParseU32(w[4], n[3]) &&
                 tools::ParseU32(w[6], n[4]) && tools::ParseU32(w[7], n[5]);
            r.place = n[0];
            r.round = n[1];
            r.step = static_cast<int32_t>(n[2]);
            r.position = n[3];
            r.length = ok ? std::strtof(w[5].c_str(), nullptr) : 0;
            r.score = static_cast<int32_t>(n[4]);
            r.life = static_cast<int32_t>(n[5]);
            s.records.push_back(r);
        } else if (w[0] == "event") {
            Event e;
            ok = nums(1, 7) && n[1] <= 255 && n[4] <= 255 && n[5] <= 255 && n[6] <= 255;
            e.kind = static_cast<int32_t>(n[0]);
            e.place = static_cast<uint8_t>(n[1]);
            e.time = static_cast<int32_t>(n[2]);
            e.d = static_cast<int32_t>(n[3]);
            e.e = static_cast<uint8_t>(n[4]);
            e.f = static_cast<uint8_t>(n[5]);
            e.g = static_cast<uint8_t>(n[6]);
            s.events.push_back(e);
        } else if (w[0] == "routine") {
            Event e;
            ok = w.size() == 6 && tools::ParseU32(w[1], n[0], 255) && tools::ParseU32(w[2], n[1]) &&
                 tools::ParseU32(w[3], n[2]) && tools::ParseU32(w[4], n[3]);
            char* end = nullptr;
            const float length = ok ? std::strtof(w[5].c_str(), &end) : 0;
            ok = ok && end != w[5].c_str() && *end == '\0';
            e.kind = 24;
            e.place = static_cast<uint8_t>(n[0]);
            e.time = static_cast<int32_t>(n[1]);
            e.d = static_cast<int32_t>(n[2]);
            e.a = n[3];
            // Copies the float's bits, not its value: a length of 2.5 is stored as 0x40200000,
            // where a cast would store 2.
            std::memcpy(&e.b, &length, sizeof e.b);
            s.events.push_back(e);
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(lineNo) + ": " + line;
            return false;
        }
    }
    out = std::move(s);
    return true;
}

std::string FileName(const ReplaySource& s) {
    std::string name = "Record\\";
    char part[16];
    for (uint32_t v : s.date) {
        // Pads to two digits, so 8 gives "08" and 29 stays "29".
        std::snprintf(part, sizeof part, v >= 10 ? "%u" : "0%u", v);
        name += part;
    }
    return name + ".rec";
}

// The damaged counts change only the number written; the lists behind them keep their true length,
// so the count and the data disagree.
std::vector<uint8_t> BuildReplay(const ReplaySource& src, Damage damage) {
    Sink s;
    if (src.version != 0) {
        char magic[13];
        // Eleven characters and one version digit make the 12 bytes written; the 13th holds the
        // terminator, which stays out of the file.
        std::snprintf(magic, sizeof magic, "REPLAY00000%d", src.version);
        s.Bytes(magic, 12);
    }
    const std::vector<uint8_t> header = Header(src);
    s.Bytes(header.data(), header.size());
    s.Value<uint32_t>(damage == Damage::HugeRounds ? 6 : src.rounds);
    for (uint32_t round = 0; round < src.rounds; ++round) {
        for (const Player& p : src.players) {
            // Gathers this player's records for this round in source order. A player without any
            // still gets a list with count 0, and a record whose place has no player, or whose
            // round is not below src.rounds, lands in no list.
            std::vector<const Record*> list;
            for (const Record& r : src.records) {
                if (r.place == p.place && r.round == round) {
                    list.push_back(&r);
                }
            }
            s.Value<uint32_t>(damage == Damage::BadPlace ? 9 : p.place);
            s.Value<uint32_t>(damage == Damage::HugeCount ? 0x10000000u
                                                          : static_cast<uint32_t>(list.size()));
            for (const Record* r : list) {
                // The place takes one byte, but the next field starts at 4; bytes 1 to 3 and 28 to
                // 55 stay zero.
                std::vector<uint8_t> b(kRecordBytes, 0);
                b[0] = static_cast<uint8_t>(r->place);
                PutAt(b, 4, r->step);
                PutAt(b, 8, r->position);
                PutAt(b, 12, r->length);
                PutAt(b, 16, r->score);
                PutAt(b, 20, r->life);
                PutAt(b, 24, static_cast<int32_t>(r->round));
                s.Bytes(b.data(), b.size());
            }
        }
    }
    s.Value<uint32_t>(damage == Damage::HugeEvents ? 0x7FFFFFFFu
                                                   : static_cast<uint32_t>(src.events.size()));
    for (const Event& e : src.events) {
        std::vector<uint8_t> b(kEventBytes, 0);
        b[0] = e.place;
        PutAt(b, 4, e.kind);
        PutAt(b, 8, e.time);
        b[12] = 1;
        PutAt(b, 16, e.a);
        PutAt(b, 20, e.b);
        PutAt(b, 24, e.c);
        PutAt(b, 28, e.d);
        b[32] = e.e;
        b[33] = e.f;
        b[34] = e.g;
        s.Bytes(b.data(), b.size());
    }
    for (const Player& p : src.players) {
        PlayerBlock(s, src, p);
    }
    if (damage == Damage::Short && !src.players.empty()) {
        // The smallest player block, in version 0, has 1156 bytes, so cutting 500 ends the file
        // inside the last block and leaves everything before it whole.
        s.out.resize(s.out.size() - 500);
    }
    // A member is not moved from implicitly on return, so without std::move the whole buffer would
    // be copied.
    return std::move(s.out);
}

} // namespace replaykit
