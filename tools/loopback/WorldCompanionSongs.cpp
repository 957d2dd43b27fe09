// The companion's jukebox and wardrobe in the loopback world: 3804 -> 3805 with the song's
// chart header and the key and head blocks of its enciphered twin, one coupon a play;
// 7002 -> 7003, putting an item on or taking it off; a card goes into the in-use pair of
// its kind, or out of it.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldCompanion.h"

namespace world {

namespace {

// 3805 writes no length before the header, key and head blocks, so these sizes are part of its
// layout. The loader drops files of another size for that reason.
constexpr std::size_t kSongHeaderSize = 84;
constexpr std::size_t kSongKeySize = 8;
constexpr std::size_t kSongHeadSize = 512;
constexpr uint32_t kSongIdMask = 0xFFFFFFu;

// "vktmNNNN" + rest: the song number, or 0.
uint32_t SongNumberOf(const std::string& name, const std::string& rest) {
    // The exact length is tested first, so the four digit places exist and nothing may follow
    // rest. "vktm0012.head" with rest ".head" gives 12; number 0000 can't be told from a mismatch
    // and is left out.
    if (name.size() != 8 + rest.size() || name.compare(0, 4, "vktm") != 0 ||
        name.compare(8, rest.size(), rest) != 0) {
        return 0;
    }
    uint32_t number = 0;
    for (std::size_t i = 4; i < 8; ++i) {
        // isdigit is undefined for negative values, which a plain char from a file name may hold,
        // hence the cast.
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return 0;
        }
        number = number * 10 + static_cast<uint32_t>(name[i] - '0');
    }
    return number;
}

// Reads two hex digits per byte: "0A1B" gives 0A, 1B and six zero bytes. Digits past the sixteenth
// and an odd one at the end are ignored, so the key has its 8 bytes for any input.
std::vector<uint8_t> SongKeyBytes(const std::string& hex) {
    std::vector<uint8_t> key(kSongKeySize, 0);
    for (std::size_t i = 0; i < kSongKeySize && 2 * i + 1 < hex.size(); ++i) {
        const char pair[3] = {hex[2 * i], hex[2 * i + 1], '\0'};
        key[i] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
    }
    return key;
}

} // namespace

bool LoadCompanionSongs(const std::string& dir, World& w, std::string& error) {
    std::error_code ec;
    // With ec passed in, a folder that can't be opened doesn't throw but gives an empty loop, and
    // the check after it reports the error.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const uint32_t chart = SongNumberOf(name, "K.gn.hdr");
        const uint32_t head = SongNumberOf(name, ".head");
        if (chart == 0 && head == 0) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // A file of the wrong size, or one that can't be opened and so reads as empty, is passed
        // over without an error; the load still succeeds.
        if (chart != 0 && bytes.size() == kSongHeaderSize) {
            w.companion.songHeaders[chart] = std::move(bytes);
        } else if (head != 0 && bytes.size() == kSongHeadSize) {
            w.companion.songHeads[head] = std::move(bytes);
        }
    }
    if (ec) {
        error = "cannot read " + dir;
        return false;
    }
    return true;
}

CMsg CompanionPlayAnswer(World& w, uint32_t request) {
    CMsg answer;
    answer.ID(3805);
    // The low 24 bits are the id, and song numbers start at 1: request 0x1000007 means song 8.
    const uint32_t number = (request & kSongIdMask) + 1;
    const auto header = w.companion.songHeaders.find(number);
    // Tested before the header, so without coupons even an unknown song answers 1.
    if (w.player.coupons <= 0) {
        answer << int32_t{1};
        return answer;
    }
    if (header == w.companion.songHeaders.end()) {
        answer << int32_t{2};
        return answer;
    }
    const auto head = w.companion.songHeads.find(number);
    // Stands in for a missing head block with zeros, keeping the answer's length. It is a named
    // variable because block below may refer to it.
    const std::vector<uint8_t> none(kSongHeadSize, 0);
    const std::vector<uint8_t> key = SongKeyBytes(w.companion.songKey);
    // The request is echoed unmasked, with its high bits.
    answer << int32_t{0} << request;
    answer.WriteData(header->second.data(), header->second.size());
    answer.WriteData(key.data(), key.size());
    const std::vector<uint8_t>& block = head != w.companion.songHeads.end() ? head->second : none;
    answer.WriteData(block.data(), block.size());
    // Reached only by a granted play; the refusals above return without taking a coupon.
    --w.player.coupons;
    return answer;
}

// The in-use pair (fnN) that a card item goes into, or -1.
int CardPairOf(uint32_t id) {
    // Ranges include both ends, and ids in the gaps belong to no pair: 100025 gives 8, 100026
    // gives -1. CompanionWearAnswer uses pair as an index into functionSlots, so a new row must
    // stay within that array.
    static constexpr struct {
        uint32_t first, last;
        int pair;
    } kCards[] = {
        {100000, 100001, 3},  {100140, 100140, 3},  {100141, 100141, 4},  {100064, 100067, 5},
        {100020, 100025, 8},  {100030, 100034, 8},  {100041, 100041, 8},  {100080, 100084, 8},
        {100070, 100072, 2},  {100060, 100063, 6},  {100002, 100007, 7},  {100035, 100040, 7},
        {100085, 100089, 7},  {100410, 100410, 10}, {100420, 100420, 10}, {100715, 100715, 11},
        {100717, 100717, 11}, {100719, 100719, 11}, {100721, 100721, 11}, {100723, 100723, 11},
        {100890, 100890, 11}, {100727, 100728, 12}, {100729, 100733, 13}, {202000, 202007, 14},
        {100889, 100889, 15}, {100897, 100898, 19}, {100892, 100894, 18},
    };
    for (const auto& c : kCards) {
        if (id >= c.first && id <= c.last) {
            return c.pair;
        }
    }
    return -1;
}

CMsg CompanionWearAnswer(World& w, uint16_t slot) {
    CMsg answer;
    answer.ID(7003);
    const BagItem* item = nullptr;
    for (const BagItem& b : w.bag) {
        // The loop runs on after a match, so the last item with this slot number counts.
        if (b.slot == slot) {
            item = &b;
        }
    }
    if (item == nullptr) {
        answer << int32_t{-1};
        return answer;
    }
    bool tookOff = false;
    // Props and 2-D items (100000 and up) go into the in-use pairs, clothes are worn.
    if (item->id >= 100000) {
        // Taking off comes first and looks through all pairs, which makes the request a toggle:
        // the same slot sent twice leaves the card out again. An entry of -1 is empty.
        for (int16_t& inUse : w.player.functionSlots) {
            if (inUse == static_cast<int16_t>(slot)) {
                inUse = -1;
                tookOff = true;
            }
        }
        const int pair = CardPairOf(item->id);
        // A card already in the pair is simply replaced. A card without a pair changes nothing but
        // is still answered with 0.
        if (!tookOff && pair >= 0) {
            w.player.functionSlots[pair] = static_cast<int16_t>(slot);
        }
        answer << int32_t{0} << uint32_t{1} << slot << item->id << item->count << item->text.c_str()
               << item->note.c_str() << item->value;
        return answer;
    }
    for (int16_t& worn : w.player.equipSlots) {
        if (worn == static_cast<int16_t>(slot)) {
            worn = -1;
            tookOff = true;
        }
    }
    // Id 2145 gives 21, then 1, so it goes into equipSlots[1]. A digit beyond the array is skipped
    // and still answered with 0.
    const uint32_t equip = item->id / 100 % 10;
    if (!tookOff && equip < std::size(w.player.equipSlots)) {
        w.player.equipSlots[equip] = static_cast<int16_t>(slot);
    }
    // Clothes send empty texts and a zero value where cards send the item's own. Neither answer
    // says whether the item went on or came off.
    answer << int32_t{0} << uint32_t{1} << slot << item->id << item->count << "" << ""
           << uint16_t{0};
    return answer;
}

} // namespace world

using namespace world;

void CLoopbackWorld::AttachCompanionSongs(CLoopbackServer& server) {
    using Replies = std::vector<CMsg>;
    server.SetReply(3804, [this](ConnId, CMsg& request) {
        uint32_t song = 0;
        request >> song;
        // Checked after the read, which is what finds the body too short. Such a request gets no
        // reply and takes no coupon.
        if (request.IsShort()) {
            return Replies{};
        }
        return Replies{CompanionPlayAnswer(m_world, song)};
    });
    server.SetReply(7002, [this](ConnId, CMsg& request) {
        uint16_t slot = 0;
        request >> slot;
        if (request.IsShort()) {
            return Replies{};
        }
        return Replies{CompanionWearAnswer(m_world, slot)};
    });
}
