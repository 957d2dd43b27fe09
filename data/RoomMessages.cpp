// The room model's message readers. Each reads its whole message first and changes the
// model only when it read clean.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "data/MsgReader.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "system/Gbk936.h"

namespace {

constexpr const char* kRoomMessageWho = "CRoomMgr::OnNetMessage";
constexpr const char* kIgnoredValue = "a value out of range was ignored";
constexpr uint32_t kSceneTag = 2;
constexpr uint32_t kHighestScene = 25;
constexpr uint8_t kHighestTeam = 3;
constexpr uint8_t kModeShowTime = 4;
constexpr int kPlaceItemPair = 14;

// Accepts 0 to 2 and 4 to 6. Value 4 is valid on the wire but is not stored as a mode: ApplyMode
// turns it into mode 0 with show time on.
bool IsKnownMode(uint8_t mode) {
    return mode <= 2 || (mode >= 4 && mode <= 6);
}

} // namespace

// The room settings as they came off the wire, still unchecked. Keeping them apart from the model
// lets a handler read the whole message before ApplyHeader changes anything.
struct RoomHeader {
    int32_t roomNumber = 0;
    uint8_t ownPlace = 0;
    uint8_t ownTeam = 0;
    char roomName[26] = {};
    uint8_t roomStateByte = 0;
    uint32_t songId = 0;
    uint32_t sceneId = 0;
    uint32_t optionWord = 0;
    uint8_t mode = 0;
    uint8_t subMode = 0;
    uint8_t songLevel = 0;
    uint8_t kind = 0;
    uint8_t headerByte = 0;
    uint8_t masterPlace = 0;
    uint8_t levelFilter = 0;
    uint8_t sceneByte = 0;
    bool hasSceneByte = false;

    void Read(CMsgReader& r, bool withSceneByte) {
        r >> roomNumber >> ownPlace >> ownTeam;
        r.Text(roomName);
        r >> roomStateByte >> songId >> sceneId >> optionWord >> mode >> subMode >> songLevel >>
            kind >> headerByte >> masterPlace >> levelFilter;
        // Tells ApplyHeader whether a scene byte was sent. Without it the model's byte is kept,
        // and OnCreateRoom sets its own.
        hasSceneByte = withSceneByte;
        if (withSceneByte) {
            r >> sceneByte;
        }
    }
};

// A player as a room place delivers it (3003, 3004, 3014), after the name.
struct RoomPlayerBlock {
    char name[CMsgReader::kKeyNameMax + 1] = {};
    // Whether the name was accepted. OnRoomList skips a place with a bad name, while OnPlayerIn
    // drops the whole message.
    bool named = false;
    uint32_t level = 0;
    uint32_t mvpCount = 0;
    uint8_t sex = 0, isListed = 0, team = 0, ready = 0, bodySize = 0, skinTone = 0, pose = 0;
    uint8_t roomFlagA = 0, roomFlagB = 0;
    uint32_t roomValues[3] = {};
    uint8_t familyPost = 0;
    char familyName[260] = {};
    uint16_t familyId = 0;
    uint32_t placeItem = 0;
    uint32_t parts[4] = {};
    uint32_t equipped[PlayerValues::kPartSlots] = {};
    int32_t carriedPetId = -1;
    // Filled only when carriedPetId is not -1; otherwise it keeps its defaults.
    CPetEntry pet;

    // name, level and MVP count; then Rest.
    void ReadHead(CMsgReader& r) {
        // The result is stored rather than acted on, because the rest of the block must still be
        // read to reach the next place in a list.
        named = r.KeyName(name);
        r >> level >> mvpCount;
    }
    void ReadRest(CMsgReader& r) {
        r >> sex >> isListed >> team >> ready >> bodySize >> skinTone >> pose >> roomFlagA >>
            roomFlagB >> roomValues[0] >> roomValues[1] >> roomValues[2] >> familyPost;
        r.Text(familyName);
        r >> familyId >> placeItem;
        for (uint32_t& p : parts) {
            r >> p;
        }
        for (uint32_t& e : equipped) {
            r >> e;
        }
        r >> carriedPetId;
        // The pet's fields are on the wire only when the id is not -1. Reading them
        // unconditionally would shift everything after this player.
        if (carriedPetId != -1) {
            ReadPet(r, pet);
        }
    }
    // Reads the pet layout shared by the place blocks and OnPetChange. The items arrive third
    // first, so the first one read lands in petItems[2]. petKind and petItems[3] to [5] are not
    // sent and keep the values the entry had.
    static void ReadPet(CMsgReader& r, CPetEntry& pet) {
        r.Text(pet.petName);
        uint32_t value = 0, uid = 0, exp = 0, items[3] = {};
        uint16_t fullness = 0, mood = 0, actionPoints = 0;
        r >> value >> uid;
        r.Text(pet.petExpiry);
        r >> pet.carried >> pet.petLevel >> exp >> fullness >> mood >> actionPoints >> items[2] >>
            items[1] >> items[0];
        pet.petValue = static_cast<int32_t>(value);
        pet.petUid = static_cast<int32_t>(uid);
        pet.petExp = static_cast<int32_t>(exp);
        pet.fullness = static_cast<int16_t>(fullness);
        pet.mood = static_cast<int16_t>(mood);
        pet.actionPoints = static_cast<int16_t>(actionPoints);
        for (int i = 0; i < 3; ++i) {
            pet.petItems[i] = static_cast<int32_t>(items[i]);
        }
    }
};

namespace {

// One place of a room list. The player part is read only for a taken place.
struct PlaceEntry {
    uint8_t index = 0;
    uint32_t state = 0;
    RoomPlayerBlock player;
};

CPlayerInfo* LocalPlayer() {
    return g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
}

// The user of a delivered place, added to the user manager when not known yet.
CPlayerInfo* PlaceUser(const char* name, bool* added) {
    *added = false;
    if (!g_pUserMgr) {
        return nullptr;
    }
    // A known user comes back with added still false, which makes ApplyPlayer keep the family name
    // already on record.
    if (CPlayerInfo* known = g_pUserMgr->FindUser(name)) {
        return known;
    }
    CUserMgr::Announced user;
    user.name = name;
    *added = true;
    return g_pUserMgr->AddUser(user);
}

} // namespace

// Sets mode and showTime together: 4 gives mode 0 with showTime 1, and 5 gives mode 5 with
// showTime 0. An unknown value such as 3 returns false and changes neither.
bool CRoomMgr::ApplyMode(uint8_t value) {
    if (!IsKnownMode(value)) {
        return false;
    }
    mode = value == kModeShowTime ? 0 : value;
    showTime = value == kModeShowTime ? 1 : 0;
    return true;
}

bool CRoomMgr::ApplyScene(uint32_t value) {
    // The scene may carry a tag in its top byte: 0x02000007 becomes scene 7. Any other nonzero top
    // byte leaves a number far above the highest scene, so it is refused and the old scene stays.
    if (value >> 24 == kSceneTag) {
        value &= 0x00FFFFFFu;
    }
    if (value > kHighestScene) {
        return false;
    }
    sceneId = value;
    return true;
}

bool CRoomMgr::ApplyTeam(CPlayerInfo& player, uint8_t value) {
    if (value > kHighestTeam) {
        return false;
    }
    player.team = value;
    return true;
}

// Remembers the song choice by mode: modes 0 and 2 keep song, level and filter, mode 1 keeps its
// filter separately, and the others save nothing. The mode and the new song values must therefore
// be in place before the call.
void CRoomMgr::SaveSongChoice() {
    if (mode == 0 || mode == 2) {
        savedSongId = songId;
        savedLevel = songLevel;
        savedFilter = levelFilter;
    } else if (mode == 1) {
        savedFilterMode1 = levelFilter;
    }
    // The tag is stripped after saving, so savedSongId still shows that the song was a random one
    // while songId becomes the plain index.
    if ((songId & 0xFF000000u) == kRandomSongTag) {
        songId &= 0x00FFFFFFu;
    }
}

// Copies the header into the room, keeping the old team, scene or mode where the sent one is out
// of range. False means at least one was refused, not that the header as a whole was rejected.
bool CRoomMgr::ApplyHeader(const RoomHeader& h) {
    bool clean = true;
    roomNumber = h.roomNumber;
    ownPlace = ClampPlace(h.ownPlace);
    if (h.ownTeam <= kHighestTeam) {
        ownTeam = h.ownTeam;
    } else {
        clean = false;
    }
    std::memcpy(roomName, h.roomName, sizeof roomName);
    roomStateByte = h.roomStateByte;
    songId = h.songId;
    // The call stands before && so that it still runs when an earlier field was refused; the other
    // way round, the scene would be skipped.
    clean = ApplyScene(h.sceneId) && clean;
    // Bit 0 is one setting and the rest another: 5 gives bit 1 and word 2. Above 5 the word
    // becomes 0 but the bit is still taken, so 7 gives bit 1 and word 0.
    optionBit = static_cast<uint8_t>(h.optionWord & 1);
    optionWord = h.optionWord > 5 ? 0 : h.optionWord >> 1;
    clean = ApplyMode(h.mode) && clean;
    subMode = h.subMode;
    songLevel = h.songLevel;
    // A locked room kind survives whatever the server's header says.
    if (!roomKindLocked) {
        roomKind = h.kind;
    }
    headerByte = h.headerByte;
    masterPlace = ClampPlace(h.masterPlace);
    levelFilter = h.levelFilter;
    if (h.hasSceneByte) {
        sceneByte = h.sceneByte;
    }
    // Has to follow ApplyMode and the song fields, since it files the values by the mode now in
    // force.
    SaveSongChoice();
    return clean;
}

// Copies a delivered place into the player's record and settles which pet it shows. It stamps the
// record with the room's current number, so in a room list ApplyHeader must have run first. False
// reports a refused team; everything else is still applied.
bool CRoomMgr::ApplyPlayer(const RoomPlayerBlock& b, CPlayerInfo& player, bool own, bool newUser) {
    bool clean = true;
    player.level = static_cast<int32_t>(b.level);
    player.mvpCount = static_cast<int32_t>(b.mvpCount);
    player.sex = b.sex;
    player.isListed = b.isListed;
    clean = ApplyTeam(player, b.team) && clean;
    player.ready = b.ready;
    player.bodySize = b.bodySize;
    player.skinTone = b.skinTone;
    player.pose = b.pose;
    player.roomFlagA = b.roomFlagA;
    player.roomFlagB = b.roomFlagB;
    for (int i = 0; i < 3; ++i) {
        player.roomValues[i] = static_cast<int32_t>(b.roomValues[i]);
    }
    player.familyPost = b.familyPost;
    if (newUser) {
        // The copy length comes from the destination, so the block's buffer must stay at least as
        // large; both are 260 bytes now.
        std::memcpy(player.familyName, b.familyName, sizeof player.familyName);
    }
    player.familyId = static_cast<int16_t>(b.familyId);
    player.functionItems[kPlaceItemPair].itemId = static_cast<int32_t>(b.placeItem);
    for (int i = 0; i < 4; ++i) {
        player.partIds[PlayerValues::kBasicPartSlots[i]] = static_cast<int32_t>(b.parts[i]);
    }
    for (int i = 0; i < PlayerValues::kPartSlots; ++i) {
        player.equippedItems[i] = static_cast<int32_t>(b.equipped[i]);
    }
    player.carriedPetId = b.carriedPetId;
    player.roomNumber = roomNumber;
    // Runs after sex, parts and equipped items are set: the sex picks the default parts, and the
    // parts then fill the empty equipped slots.
    player.FillDefaultParts();

    CPlayerInfo* me = LocalPlayer();
    // No carried pet clears the shown one. For the own place the local record is cleared too, as
    // player may be a different record for the same user.
    if (b.carriedPetId == -1) {
        player.ShowOwnPet(nullptr);
        if (own && me) {
            me->ShowOwnPet(nullptr);
        }
    } else if (own && me) {
        // For the own place the pet is looked up by id among the local record's entries instead of
        // using the one in the message. Without a match no pet is shown.
        CPetEntry* mine = nullptr;
        for (int i = 0; i < 2; ++i) {
            if (me->pets[i] && me->pets[i]->petUid == b.carriedPetId) {
                mine = me->pets[i];
                break;
            }
        }
        me->ShowOwnPet(mine);
        if (&player != me) {
            // Another record shows its own copy: it must not point into the local record.
            player.SetRoomPet(mine ? std::make_unique<CPetEntry>(*mine) : nullptr);
        }
    } else {
        // Somebody else's pet is known only from this message, so the record gets its own copy,
        // which lives until another pet is shown.
        player.SetRoomPet(std::make_unique<CPetEntry>(b.pet));
    }
    return clean;
}

bool CRoomMgr::OnCreateRoom(CMsg& msg) {
    CMsgReader r(msg);
    // A nonzero result leaves the room as it was and still counts as handled.
    if (r.Get<int32_t>() != 0) {
        return true;
    }
    RoomHeader h;
    h.Read(r, false);
    uint8_t flagA = 0, flagB = 0;
    uint32_t values[3] = {};
    r >> flagA >> flagB >> values[0] >> values[1] >> values[2];
    if (!r.Ok()) {
        return r.Drop(kRoomMessageWho);
    }
    bool clean = ApplyHeader(h);
    CPlayerInfo* me = LocalPlayer();
    for (int i = 0; i < kPlayerPlaces; ++i) {
        places[i] = nullptr;
        placeStates[i] = kPlaceOpen;
    }
    if (me) {
        clean = ApplyTeam(*me, ownTeam) && clean;
        me->ready = 0;
        me->roomNumber = roomNumber;
        // The local player is put in place 0 here without consulting the header's own place.
        places[0] = me;
        me->roomFlagA = flagA;
        me->roomFlagB = flagB;
        for (int i = 0; i < 3; ++i) {
            me->roomValues[i] = static_cast<int32_t>(values[i]);
        }
        placeStates[0] = kPlaceTaken;
    }
    // This message has no scene byte, so the value is set here.
    sceneByte = 1;
    if (!clean) {
        r.Warn(kRoomMessageWho, kIgnoredValue);
    }
    return true;
}

bool CRoomMgr::OnRoomName(CMsg& msg) {
    CMsgReader r(msg);
    r >> m_roomNameText;
    if (!r.Ok()) {
        return r.Drop(kRoomMessageWho);
    }
    // The filtered text passes through roomChatText, so a rename replaces what that held. roomName
    // then takes a copy bounded by its own size.
    m_wordFilter.Filter(roomChatText, m_roomNameText.c_str());
    MbsCopy(roomName, sizeof roomName, roomChatText.c_str());
    return true;
}

// Handles two layouts: 3014 starts directly with the header, while the other form puts a result
// first and changes nothing when that is nonzero. The places are collected first and applied in a
// second pass, so a message cut short in the last place leaves the room intact.
bool CRoomMgr::OnRoomList(CMsg& msg) {
    const bool refresh = msg.GetID() == 3014;
    CMsgReader r(msg);
    if (!refresh && r.Get<int32_t>() != 0) {
        return true;
    }
    RoomHeader h;
    h.Read(r, true);
    std::array<PlaceEntry, kPlaceCount> entries; // on the stack: a list allocates nothing
    std::size_t kept = 0;
    bool skipped = false;
    for (int i = 0; i < kPlaceCount && r.Ok(); ++i) {
        // Read where it is kept; a bad one goes, and its slot is fresh for the next.
        PlaceEntry& e = entries[kept];
        r >> e.index >> e.state;
        if (e.state == kPlaceTaken) {
            e.player.ReadHead(r);
            e.player.ReadRest(r);
        }
        // The check comes after the player is read, because even a skipped place has to be
        // consumed to reach the next one.
        if (e.index >= kPlaceCount || (e.state == kPlaceTaken && !e.player.named)) {
            skipped = true;
            e = PlaceEntry{};
        } else {
            ++kept;
        }
    }
    if (!r.Ok()) {
        return r.Drop(kRoomMessageWho);
    }
    // Comes before the places: ApplyPlayer uses the new room number, and the loop compares indexes
    // with the new ownPlace.
    bool clean = ApplyHeader(h);
    for (std::size_t k = 0; k < kept; ++k) {
        const PlaceEntry& e = entries[k];
        placeStates[e.index] = static_cast<int32_t>(e.state);
        // Cleared before the state is looked at, so an open or closed place drops its former
        // player. If an index occurs twice, the later entry wins.
        places[e.index] = nullptr;
        if (e.state != kPlaceTaken) {
            continue;
        }
        bool added = false;
        CPlayerInfo* player = PlaceUser(e.player.name, &added);
        if (!player) {
            // Without a user record the place is shown as open, so that a taken place does not end
            // up with a null player.
            placeStates[e.index] = kPlaceOpen;
            continue;
        }
        clean = ApplyPlayer(e.player, *player, e.index == ownPlace, added) && clean;
        places[e.index] = player;
    }
    if (skipped) {
        r.Warn(kRoomMessageWho, "places with a bad index or name skipped");
    }
    if (!clean) {
        r.Warn(kRoomMessageWho, kIgnoredValue);
    }
    return true;
}

bool CRoomMgr::OnPlayerIn(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t master = r.Get<uint8_t>();
    const uint8_t place = r.Get<uint8_t>();
    RoomPlayerBlock b;
    b.ReadHead(r);
    b.ReadRest(r);
    // The index is checked before the model changes, since places and placeStates are written with
    // it unguarded below.
    r.Place(place, kPlaceCount);
    if (!b.named) {
        r.Fail("bad user name");
    }
    if (!r.Ok()) {
        return r.Drop(kRoomMessageWho);
    }
    if (!g_pUserMgr) {
        return true;
    }
    masterPlace = ClampPlace(master);
    CUserMgr::Announced user;
    user.name = b.name;
    user.level = static_cast<int32_t>(b.level);
    user.mvpCount = static_cast<int32_t>(b.mvpCount);
    user.inChannel = 1;
    CPlayerInfo* player = g_pUserMgr->AddUser(user);
    if (!player) {
        return true;
    }
    // Passing true for newUser makes the record take the message's family name even if the user
    // was known before.
    const bool clean = ApplyPlayer(b, *player, player == LocalPlayer(), true);
    // A user who was in another place moves rather than showing twice.
    ForgetPlayer(player);
    // Must follow ForgetPlayer, or a player announced again for the same place would be removed
    // from it.
    places[place] = player;
    placeStates[place] = kPlaceTaken;
    if (!clean) {
        r.Warn(kRoomMessageWho, kIgnoredValue);
    }
    return true;
}

bool CRoomMgr::OnPlaceMessage(CMsg& msg) {
    const uint16_t id = msg.GetID();
    CMsgReader r(msg);
    if (id == 3006) {
        const int32_t result = r.Get<int32_t>();
        if (!r.Ok()) {
            return r.Drop(kRoomMessageWho);
        }
        // Result 0 empties the player places; any other result leaves them alone. Spectator places
        // are not touched here.
        if (result == 0) {
            std::fill(places, places + kPlayerPlaces, nullptr);
            std::fill(placeStates, placeStates + kPlayerPlaces, kPlaceOpen);
        }
        return true;
    }
    if (id == 3010) {
        std::fill(places, places + kPlayerPlaces, nullptr);
        std::fill(placeStates, placeStates + kPlayerPlaces, kPlaceOpen);
        // The kicked mark is set after the fill, which would otherwise overwrite it with open. The
        // bound protects the array write.
        if (ownPlace < kPlaceCount) {
            placeStates[ownPlace] = kPlaceKicked;
        }
        return true;
    }
    const uint8_t place = r.Get<uint8_t>();
    const uint8_t a = r.Get<uint8_t>();
    // Message 3007 has one byte more than the others handled here: a is the new master's place and
    // b the room state.
    const uint8_t b = id == 3007 ? r.Get<uint8_t>() : 0;
    r.Place(place, kPlaceCount);
    if (!r.Ok()) {
        return r.Drop(kRoomMessageWho);
    }
    switch (id) {
    case 3007:
        masterPlace = ClampPlace(a);
        roomStateByte = b;
        places[place] = nullptr;
        placeStates[place] = kPlaceOpen;
        break;
    case 3009:
        // Opening or closing changes the state alone, while a kick also removes the player. Other
        // values are ignored.
        if (a == kPlaceOpen || a == kPlaceClosed) {
            placeStates[place] = a;
        } else if (a == kPlaceKicked) {
            placeStates[place] = a;
            places[place] = nullptr;
        }
        break;
    case 4005:
        // A team for an empty place is passed over silently; the warning is for a value above the
        // highest team.
        if (places[place] && !ApplyTeam(*places[place], a)) {
            r.Warn(kRoomMessageWho, kIgnoredValue);
        }
        break;
    default: // 4009
        if (places[place]) {
            places[place]->ready = a;
        }
        break;
    }
    return true;
}

// Moves a player to a free place. The message's length depends on the room as it stands: the flags
// and values are read only if the source is occupied and the target free, so that is worked out
// before reading on.
bool CRoomMgr::OnMove(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t from = r.Get<uint8_t>();
    const uint8_t to = r.Get<uint8_t>();
    const uint8_t master = r.Get<uint8_t>();
    const uint8_t stateByte = r.Get<uint8_t>();
    uint8_t flagA = 0, flagB = 0;
    uint32_t values[3] = {};
    // The bounds are tested here because the indexes are used before r.Place gets to check them.
    CPlayerInfo* mover = from < kPlaceCount ? places[from] : nullptr;
    const bool moves = mover && to < kPlaceCount && !places[to];
    if (moves) {
        r >> flagA >> flagB >> values[0] >> values[1] >> values[2];
    }
    r.Place(from, kPlaceCount);
    r.Place(to, kPlaceCount);
    if (!r.Ok()) {
        return r.Drop(kRoomMessageWho);
    }
    // Master and room state are taken even when nobody moves, and the ready rule below needs the
    // new master place.
    masterPlace = ClampPlace(master);
    roomStateByte = stateByte;
    if (!moves) {
        return true;
    }
    if (mover == LocalPlayer()) {
        ownPlace = to;
    }
    placeStates[from] = kPlaceOpen;
    placeStates[to] = kPlaceTaken;
    const bool spectator = from >= kPlayerPlaces || to >= kPlayerPlaces;
    // Arriving at the master's place or leaving a spectator place clears ready. A move between two
    // player places keeps the team, while one that starts or ends among the spectators resets it
    // to 0.
    if (to == masterPlace || from >= kPlayerPlaces) {
        mover->ready = 0;
    }
    if (spectator) {
        mover->team = 0;
        mover->ready = 0;
    }
    // The two indexes always differ here, since the target was empty and the source was not, so
    // clearing the source cannot erase the move.
    places[to] = mover;
    places[from] = nullptr;
    mover->roomFlagA = flagA;
    mover->roomFlagB = flagB;
    for (int i = 0; i < 3; ++i) {
        mover->roomValues[i] = static_cast<int32_t>(values[i]);
    }
    return true;
}

bool CRoomMgr::OnPetChange(CMsg& msg) {
    CMsgReader r(msg);
    const uint8_t place = r.Get<uint8_t>();
    CPlayerInfo* player = place < kPlaceCount ? places[place] : nullptr;
    int32_t carried = -1;
    CPetEntry pet;
    // For an empty or invalid place the pet part is left unread, as there is no record to put it
    // in.
    if (player) {
        r >> carried;
        if (carried != -1) {
            RoomPlayerBlock::ReadPet(r, pet);
        }
    }
    r.Place(place, kPlaceCount);
    if (!r.Ok()) {
        return r.Drop(kRoomMessageWho);
    }
    if (!player) {
        return true;
    }
    player->carriedPetId = carried;
    // The pet shows only if its carried byte is 1. Otherwise the shown pet is cleared, though
    // carriedPetId keeps the id that was sent.
    if (carried == -1 || pet.carried != 1) {
        player->SetRoomPet(nullptr);
    } else {
        player->SetRoomPet(std::make_unique<CPetEntry>(pet));
    }
    return true;
}

bool CRoomMgr::OnSettings(CMsg& msg) {
    const uint16_t id = msg.GetID();
    CMsgReader r(msg);
    switch (id) {
    case 3026: {
        const uint32_t v = r.Get<uint32_t>();
        if (!r.Ok()) {
            return r.Drop(kRoomMessageWho);
        }
        // Splits the option value the same way ApplyHeader does, so a change to one needs the same
        // change in the other.
        optionBit = static_cast<uint8_t>(v & 1);
        optionWord = v > 5 ? 0 : v >> 1;
        return true;
    }
    case 4001: {
        uint32_t song = 0;
        uint8_t level = 0, unused = 0, filter = 0;
        // The third byte is read just to keep the filter in step.
        r >> song >> level >> unused >> filter;
        if (!r.Ok()) {
            return r.Drop(kRoomMessageWho);
        }
        songId = song;
        songLevel = level;
        levelFilter = filter;
        // The three fields above must be set first, because this call saves them for the current
        // mode and then strips the random tag from songId.
        SaveSongChoice();
        return true;
    }
    case 4003: {
        uint32_t scene = 0;
        uint8_t byte = 0;
        r >> scene >> byte;
        if (!r.Ok()) {
            return r.Drop(kRoomMessageWho);
        }
        if (!ApplyScene(scene)) {
            r.Warn(kRoomMessageWho, kIgnoredValue);
        }
        // Stored even when the scene itself was refused.
        sceneByte = byte;
        return true;
    }
    case 4007: {
        uint8_t value = 0, sub = 0, unused = 0, show = 0;
        r >> value >> sub >> unused >> show;
        if (!r.Ok()) {
            return r.Drop(kRoomMessageWho);
        }
        subMode = sub;
        // Value 4 forces showTime to 1 whatever the message's own flag says. The other known modes
        // bypass ApplyMode, which would set showTime to 0 and lose the flag sent here.
        if (value == kModeShowTime) {
            ApplyMode(value);
        } else if (IsKnownMode(value)) {
            mode = value;
            showTime = show;
        } else {
            // An unknown mode keeps the old one, but the sub-mode and show flag from the same
            // message still apply.
            showTime = show;
            r.Warn(kRoomMessageWho, kIgnoredValue);
        }
        return true;
    }
    case 7522: {
        const uint8_t value = r.Get<uint8_t>();
        if (!r.Ok()) {
            return r.Drop(kRoomMessageWho);
        }
        pushByte = value;
        return true;
    }
    default:
        return true;
    }
}
