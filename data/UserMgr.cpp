/*
 * Keeps the known users in an ordered list, with an index from case-folded name to list node, and
 * applies the server messages that change them. OnNetMessage picks a handler by id; the handlers
 * read and check a message before they touch records, then change a known user in place or go
 * through AddUser. Add decides the place in the list and Place creates or moves the node. List
 * nodes keep their address when moved, which lets m_index, m_local and the rooms refer to them
 * until RemoveUser or Clear frees them.
 */
#include "data/UserMgr.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "data/ItemBag.h"
#include "data/MsgReader.h"
#include "data/RoomMgr.h"
#include "platform/clock/Clock.h"
#include "system/Gbk936.h"
#include "system/Kernel.h"

CUserMgr* g_pUserMgr = nullptr;

namespace {

constexpr const char* kUserMgrWho = "CUserMgr::OnNetMessage";

constexpr int32_t kSmallSpeaker = 100000;
constexpr int32_t kBigSpeaker = 100140;
constexpr int kSpeakerPair = 3;
constexpr int kHornPair = 2;
constexpr int kListedItemPair = 1;
constexpr int kPetPair = 5;

// Function-item pairs in the order 2001 delivers their bag slots.
constexpr int kFunctionPairOrder[20] = {0, 1,  2,  3,  4,  5,  6,  10, 7,  8,
                                        9, 11, 12, 13, 14, 15, 19, 16, 17, 18};

// Basic items worn by slot when the bag slot is -2: {slot, male, female}.
struct BasicItem {
    int slot;
    int32_t male;
    int32_t female;
};
constexpr BasicItem kBasicItems[] = {
    {1, 2016, 2013}, {2, 2017, 2014}, {3, 2018, kEmptyItem}, {5, 2019, 2015}};

// Smallest wire size of one pet of 2001 (empty texts).
constexpr std::size_t kOwnPetMinBytes = 4 + 1 + 4 + 4 + 1 + 1 + 1 + 4 + 2 + 2 + 2 + 6 + 1;

void SendFamilyRequest(const char* familyName) {
    INetHandler* net = g_pKernel ? g_pKernel->GetNetHandler() : nullptr;
    if (!net) {
        return;
    }
    CMsg msg;
    msg.ID(7504) << familyName;
    net->SendMsg(msg, 1, 0);
}

// Everything of 2001 after the name, written into target. Run once on a scratch copy to
// check the message and once on the real record.
void ReadOwnInfoBody(CMsgReader& r, CPlayerInfo& t) {
    // The order of reads from here on is the wire order, so moving one shifts all that follow.
    // Everything is written through t, which is what allows a trial run on a scratch record.
    r >> t.sex >> t.coupleLevelIn;
    r.Text(t.partnerName);
    r >> t.isListed >> t.level >> t.experience >> t.wins >> t.draws >> t.losses >> t.charm >>
        t.mvpCount >> t.perfectCount >> t.coolCount >> t.goodCount >> t.missCount >> t.gCoins >>
        t.mCoins >> t.wearSlots >> t.itemSlots >> t.points >> t.bodySize >> t.skinTone;
    // The wire order differs from the pair order: the eighth value belongs to pair 10 and the
    // ninth to pair 7.
    for (int pair : kFunctionPairOrder) {
        r >> t.functionItems[pair].bagSlot;
    }
    r >> t.rankPosition;
    t.coupleLevel = t.coupleLevelIn;
    // Bag slot -1 means no pet item, so an id left from an earlier message is cleared.
    if (t.functionItems[kPetPair].bagSlot == -1) {
        t.functionItems[kPetPair].itemId = 0;
    }
    r >> t.appearanceByte;
    for (int slot : PlayerValues::kBasicPartSlots) {
        r >> t.partIds[slot];
    }
    for (int16_t& slot : t.equippedBagSlots) {
        r >> slot;
    }
    // The record may already hold items from an earlier message. All slots are emptied first, then
    // filled from the basic items and, at the end, from the bag.
    for (int32_t& item : t.equippedItems) {
        item = kEmptyItem;
    }
    for (const BasicItem& b : kBasicItems) {
        // With -2 in slot 1, sex 1 wears 2016 and any other value 2013. Slot 3 has an item for sex
        // 1 alone.
        if (t.equippedBagSlots[b.slot] == -2) {
            t.equippedItems[b.slot] = t.sex == 1 ? b.male : b.female;
        }
    }
    r.Text(t.familyName);
    r >> t.familyId >> t.familyByte >> t.familyContribution >> t.familyPost;
    r.Text(t.familyTitle);
    r >> t.danPoints >> t.danGrade >> t.weeklyScore >> t.profileShort >> t.yPoints;
    for (uint16_t& v : t.badgeValues) {
        r >> v;
    }
    r >> t.luck >> t.carriedPetId;
    const uint8_t petCount = r.Get<uint8_t>();
    // The count is tested against 33 bytes per pet before the loop trusts it.
    r.Count(petCount, kOwnPetMinBytes);
    // Null goes in before the old pets are deleted below; a pet marked as carried is passed in
    // afterwards.
    t.ShowOwnPet(nullptr);
    for (int i = 0; i < petCount && r.Ok(); ++i) {
        // The unique_ptr owns the pet until it gets a slot, so a pet beyond the last slot is freed
        // by the continue.
        auto pet = std::make_unique<CPetEntry>();
        r >> pet->petKind;
        r.Text(pet->petName);
        r >> pet->petValue >> pet->petUid;
        r.Text(pet->petExpiry);
        r >> pet->carried >> pet->petLevel >> pet->petExp >> pet->fullness >> pet->mood >>
            pet->actionPoints >> pet->petExtra[2] >> pet->petExtra[1] >> pet->petExtra[0] >>
            pet->petState;
        if (i >= CPlayerInfo::kPetSlots) {
            continue; // read to stay in step, not kept
        }
        // The record owns its pets through raw pointers, so the previous one in this slot is
        // deleted before being replaced.
        delete t.pets[i];
        t.pets[i] = pet.release();
        if (t.pets[i]->carried == 1) {
            t.ShowOwnPet(t.pets[i]);
        }
    }
    t.petCount = petCount < CPlayerInfo::kPetSlots ? petCount : CPlayerInfo::kPetSlots;
    for (uint8_t& s : t.storageSlots) {
        r >> s;
    }
    r >> t.onlineTimeMode >> t.onlineMinutes;

    t.FillDefaultParts();
    if (g_pItemBag) {
        for (const BagItemRecord& item : g_pItemBag->Items()) {
            for (int slot = 0; slot < PlayerValues::kPartSlots; ++slot) {
                // The test for 0 or more keeps the markers -1 and -2 from matching a bag item.
                // Each bag item fills at most one slot, the first that names it.
                if (t.equippedBagSlots[slot] >= 0 && t.equippedBagSlots[slot] == item.bagSlot) {
                    t.equippedItems[slot] = static_cast<int32_t>(item.itemId);
                    break;
                }
            }
        }
    }
}

using UserList = std::list<CPlayerInfo>;

// The values a known user takes of AddUser's record without a full replace.
struct KnownUserValues {
    uint8_t inChannel;
    uint8_t sex;
    int32_t level;
    int32_t roomNumber; // taken when 0 or more
    int32_t listedItem; // function item 1
    int32_t rankPosition;
    int16_t familyId;
    const char* familyName; // its whole buffer; null: a reset record's (all zero)
};

void TakeKnownUserValues(CPlayerInfo& r, const KnownUserValues& v) {
    r.inChannel = v.inChannel;
    r.sex = v.sex;
    r.level = v.level;
    // A negative number leaves the known user in the room already recorded.
    if (v.roomNumber >= 0) {
        r.roomNumber = v.roomNumber;
    }
    r.functionItems[kListedItemPair].itemId = v.listedItem;
    r.rankPosition = v.rankPosition;
    r.familyId = v.familyId;
    if (v.familyName != nullptr) {
        // Copies the full size of the field, so familyName must point to a buffer at least that
        // large, not to a short string.
        std::memcpy(r.familyName, v.familyName, sizeof r.familyName);
    } else {
        std::memset(r.familyName, 0, sizeof r.familyName);
    }
}

// What AddUser adds: a whole record.
struct WholeRecord {
    // Add and Place use this type and AnnouncedRecord through the same five calls: Name, IsListed,
    // Make, Overwrite and Update. Both hold references, so the source must outlive the Add call.
    const CPlayerInfo& rec;

    const char* Name() const { return rec.name; }
    uint8_t IsListed() const { return rec.isListed; }
    UserList::iterator Make(UserList& list, UserList::iterator pos) const {
        return list.insert(pos, rec);
    }
    void Overwrite(CPlayerInfo& to) const { to = rec; }
    void Update(CPlayerInfo& r) const {
        TakeKnownUserValues(r, {rec.inChannel, rec.sex, rec.level, rec.roomNumber,
                                rec.functionItems[kListedItemPair].itemId, rec.rankPosition,
                                rec.familyId, rec.familyName});
    }
};

// What AddUser adds: a reset record but for the announced values (a name that fits).
struct AnnouncedRecord {
    const CUserMgr::Announced& user;

    const char* Name() const { return user.name; }
    uint8_t IsListed() const { return user.isListed; }
    void Fill(CPlayerInfo& r) const {
        // There is no length check here; AddUser cuts a longer name before it builds this source.
        std::memcpy(r.name, user.name, std::strlen(user.name) + 1);
        r.level = user.level;
        r.mvpCount = user.mvpCount;
        r.roomNumber = user.roomNumber;
        r.functionItems[kListedItemPair].itemId = user.listedItem;
        r.sex = user.sex;
        r.isListed = user.isListed;
        r.inChannel = user.inChannel;
        r.isFriend = user.isFriend;
        r.isBlacklisted = user.isBlacklisted;
    }
    UserList::iterator Make(UserList& list, UserList::iterator pos) const {
        // The node is built in the list and filled there, which avoids copying a whole record.
        const UserList::iterator made = list.emplace(pos);
        Fill(*made);
        return made;
    }
    void Overwrite(CPlayerInfo& to) const {
        // Filling a new record and assigning it resets the fields that are not announced.
        CPlayerInfo fresh;
        Fill(fresh);
        to = fresh;
    }
    // The announced values and, for the rest, a reset record's.
    void Update(CPlayerInfo& r) const {
        // Rank 0, family id -1 and a null family name wipe what was known of these. The friend and
        // blacklist flags are not taken over.
        TakeKnownUserValues(r, {user.inChannel, user.sex, user.level, user.roomNumber,
                                user.listedItem, 0, -1, nullptr});
    }
};

} // namespace

// Only A to Z are lowered, so "ABC" and "abc" share a key. Reusing the caller's string can save an
// allocation; a null name gives an empty key.
void FoldUserName(std::string& key, const char* name) {
    key.clear();
    if (!name) {
        return;
    }
    key.assign(name);
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        // The second byte of a pair can have the value of a capital letter, and lowering it would
        // turn the character into another one.
        if (MbsIsLead(c) && i + 1 < key.size()) {
            ++i; // a double-byte character stays as it is
        } else if (c >= 'A' && c <= 'Z') {
            key[i] = static_cast<char>(c - 'A' + 'a');
        }
    }
}

std::string FoldUserName(const char* name) {
    std::string key;
    FoldUserName(key, name);
    return key;
}

CUserMgr::CUserMgr() {
    g_pUserMgr = this;
    createdAt = plat::timeGetTime();
    lastPetReport = createdAt;
}

CUserMgr::~CUserMgr() {
    Clear();
    // A manager created later has taken over the global pointer, and destroying this one must not
    // clear it.
    if (g_pUserMgr == this) {
        g_pUserMgr = nullptr;
    }
}

// Gives the same result as FoldUserName, but normally without allocating. The view points into
// m_fold or m_key, so the next Fold call, including one made through Find, overwrites it. Copy it
// if it must last longer.
std::string_view CUserMgr::Fold(const char* name) {
    if (!name) {
        return {};
    }
    std::size_t n = 0;
    while (name[n] != '\0') {
        // Room for a two-byte character is required before each step. When it runs out, the whole
        // name is folded again into the growing m_key.
        if (n + 2 > sizeof m_fold) {
            FoldUserName(m_key, name);
            return m_key;
        }
        const auto c = static_cast<unsigned char>(name[n]);
        if (MbsIsLead(c) && name[n + 1] != '\0') {
            m_fold[n] = name[n]; // a double-byte character stays as it is
            m_fold[n + 1] = name[n + 1];
            n += 2;
        } else {
            m_fold[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    }
    return {m_fold, n};
}

CUserMgr::Iterator CUserMgr::Find(const char* name) {
    const auto it = m_index.find(Fold(name));
    return it == m_index.end() ? m_users.end() : it->second;
}

CPlayerInfo* CUserMgr::FindUser(const char* name) {
    const Iterator it = Find(name);
    return it == m_users.end() ? nullptr : &*it;
}

CUserMgr::Iterator CUserMgr::AfterFirst() {
    return m_users.empty() ? m_users.end() : std::next(m_users.begin());
}

// Puts a record before pos: a new one is made and indexed, an existing node is moved and
// overwritten. Moving by splice keeps its iterator and address, so the index entry and m_local
// stay valid. Its key stays right too, since the node was found by the same folded name.
template <class Source>
CUserMgr::Iterator CUserMgr::Place(const Source& source, Iterator pos, Iterator node) {
    if (node == m_users.end()) {
        const Iterator made = source.Make(m_users, pos);
        m_index.insert_or_assign(std::string(Fold(made->name)), made);
        return made;
    }
    if (node != pos) {
        m_users.splice(pos, m_users, node);
    }
    source.Overwrite(*node);
    return node;
}

// Adds or updates one user. The partner and unlisted users go near the head and are overwritten in
// whole, even without fullReplace. After that, a name not yet present is appended, fullReplace
// moves the record to the very head, and otherwise Update takes over selected values. found must
// be the result of Find for the source's name.
template <class Source>
CPlayerInfo* CUserMgr::Add(const Source& source, Iterator found, bool makeLocal,
                           bool fullReplace) {
    const char* name = source.Name();
    CPlayerInfo* local = m_local;

    // Placement: a partner and an unlisted user go near the head.
    const bool isPartner = local && !makeLocal && name[0] != '\0' &&
                           std::strcmp(name, local->partnerName) == 0;
    const bool nearHead = isPartner || source.IsListed() == 0;
    if (nearHead) {
        // Taken out first: "after the first node" counts the others only.
        std::list<CPlayerInfo> out;
        const Iterator node = found;
        if (node != m_users.end()) {
            // In A, B, C, moving A this way leaves B first, and A goes in after it: B, A, C.
            out.splice(out.begin(), m_users, node);
        }
        Iterator pos = AfterFirst();
        if (!isPartner && local) {
            const Iterator partner = Find(local->partnerName);
            // An unlisted user goes right after the partner if the partner is in the channel. The
            // index still finds the node that was taken out, so partner must differ from it: its
            // successor would lie in the other list.
            if (partner != m_users.end() && partner != node && local->partnerName[0] != '\0' &&
                partner->inChannel) {
                pos = std::next(partner);
            }
        }
        if (node != m_users.end()) {
            // The node has to return to m_users before out is destroyed, which would free it.
            m_users.splice(pos, out, node);
            source.Overwrite(*node);
        } else {
            Place(source, pos, found);
        }
    }

    // Placing near the head may have made the node.
    Iterator node = nearHead ? Find(name) : found;
    if (node == m_users.end()) {
        node = Place(source, m_users.end(), node);
    } else if (fullReplace) {
        node = Place(source, m_users.begin(), node);
    } else {
        source.Update(*node);
    }
    if (makeLocal) {
        // A plain pointer is enough, as list nodes do not move; RemoveUser and Clear reset it.
        m_local = &*node;
    }
    return &*node;
}

CPlayerInfo* CUserMgr::AddUser(const CPlayerInfo* rec, bool makeLocal, bool fullReplace) {
    if (!rec) {
        return nullptr;
    }
    // rec may be one of the list's own records, which is overwritten below: that one is
    // copied first. Any other record stays as it is until the end.
    const Iterator found = Find(rec->name);
    std::optional<CPlayerInfo> own;
    if (found != m_users.end() && &*found == rec) {
        own.emplace(*rec);
    }
    return Add(WholeRecord{own ? *own : *rec}, found, makeLocal, fullReplace);
}

CPlayerInfo* CUserMgr::AddUser(const Announced& user) {
    if (!user.name) {
        return nullptr;
    }
    // The name as a record holds it: a longer one is cut first.
    char cut[sizeof PlayerValues::name];
    Announced fitting = user;
    // The size includes the terminator, so a name of exactly that length is already too long. cut
    // lives until Add has returned, as fitting.name may point to it.
    if (std::strlen(user.name) >= sizeof cut) {
        MbsCopy(cut, sizeof cut, user.name);
        fitting.name = cut;
    }
    return Add(AnnouncedRecord{fitting}, Find(fitting.name), false, false);
}

// Every reference goes before the node does: m_local, the room places, then the index entry. The
// caller's name may lie inside the record itself, so the index is searched by node->name and the
// erase comes last.
void CUserMgr::RemoveUser(const char* name) {
    const Iterator node = Find(name);
    if (node == m_users.end()) {
        return;
    }
    if (m_local == &*node) {
        m_local = nullptr;
    }
    // A room place never points at a freed record.
    if (g_pRoomMgr) {
        g_pRoomMgr->ForgetPlayer(&*node);
    }
    const auto indexed = m_index.find(Fold(node->name));
    if (indexed != m_index.end()) {
        m_index.erase(indexed);
    }
    m_users.erase(node);
}

void CUserMgr::Clear() {
    if (g_pRoomMgr) {
        // Rooms are told while the records still exist; clearing the list first would leave them
        // with dangling pointers.
        for (CPlayerInfo& rec : m_users) {
            g_pRoomMgr->ForgetPlayer(&rec);
        }
    }
    m_local = nullptr;
    m_index.clear();
    m_users.clear();
}

CPlayerInfo* CUserMgr::GetFirstUser(Iterator* it) {
    if (!it) {
        return nullptr;
    }
    *it = m_users.begin();
    return *it == m_users.end() ? nullptr : &**it;
}

// At the end the iterator stays there and null is returned again. Removing the current user
// invalidates it, so advance before calling RemoveUser.
CPlayerInfo* CUserMgr::GetNextUser(Iterator* it) {
    if (!it || *it == m_users.end()) {
        return nullptr;
    }
    ++*it;
    return *it == m_users.end() ? nullptr : &**it;
}

void CUserMgr::ConsumeSpeaker() {
    CPlayerInfo* me = m_local;
    if (!me) {
        return;
    }
    auto use = [](FunctionItem& pair, int32_t& count) {
        // A count of 2 drops to 1 and the pair stays; a count of 1 drops to 0 and the pair is
        // reset to an empty item.
        --count;
        if (count < 1) {
            pair = FunctionItem{};
        }
    };
    FunctionItem& speaker = me->functionItems[kSpeakerPair];
    if (speaker.itemId == kSmallSpeaker) {
        use(speaker, me->smallSpeakerCount);
    } else if (speaker.itemId == kBigSpeaker) {
        use(speaker, me->itemCounts[0]);
    }
    FunctionItem& horn = me->functionItems[kHornPair];
    // The counters do not follow the ids: 100072 uses itemCounts[2] and 100071 uses itemCounts[3].
    // The speaker and the horn are handled independently, so one call can use up one of each.
    switch (horn.itemId) {
    case 100070:
        use(horn, me->itemCounts[1]);
        break;
    case 100072:
        use(horn, me->itemCounts[2]);
        break;
    case 100071:
        use(horn, me->itemCounts[3]);
        break;
    case 100891:
        use(horn, me->itemCounts[4]);
        break;
    default:
        break;
    }
}

bool CUserMgr::OnNetMessage(CMsg& msg) {
    switch (msg.GetID()) {
    case 2001:
        return OnOwnInfo(msg);
    case 2011:
        return OnUserList(msg);
    case 2032:
    case 2060:
        return OnNameList(msg);
    case 2034:
    case 2062:
        return OnNameAdded(msg);
    case 2036:
    case 2064:
        return OnNameRemoved(msg);
    default:
        return true; // 11011 and the rest: nothing to do
    }
}

// Reads the body twice. The first pass fills a scratch record, so a message that is cut short is
// dropped before the real record changes.
bool CUserMgr::OnOwnInfo(CMsg& msg) {
    CMsgReader r(msg);
    // A result other than 0 ends the handling, and the rest of the message is not read.
    if (r.Get<int32_t>() != 0) {
        return true;
    }
    char name[CMsgReader::kKeyNameMax + 1];
    if (!r.KeyName(name)) {
        r.Fail("bad user name");
    }
    CPlayerInfo* existing = FindUser(name);
    CPlayerInfo scratch;
    if (existing) {
        // The trial pass deletes and replaces pets, so a copied CPlayerInfo must not share its pet
        // pointers with the original.
        scratch = *existing;
    } else {
        std::memcpy(scratch.name, name, sizeof name);
    }
    ReadOwnInfoBody(r, scratch);
    if (!r.Ok()) {
        return r.Drop(kUserMgrWho);
    }

    CPlayerInfo* target = existing;
    if (!target) {
        CPlayerInfo fresh;
        std::memcpy(fresh.name, name, sizeof name);
        // An unknown name is taken as the local user, placed at the head, and then found again
        // through m_local.
        AddUser(&fresh, true, true);
        target = m_local;
    }
    // A new reader starts over; the result and the name are skipped to reach the body that passed
    // the first time.
    CMsgReader again(msg);
    again.Get<int32_t>();
    again.String();
    ReadOwnInfoBody(again, *target);
    if (target->familyName[0] != '\0') {
        SendFamilyRequest(target->familyName);
    }
    return true;
}

bool CUserMgr::OnUserList(CMsg& msg) {
    struct Entry {
        char name[CMsgReader::kKeyNameMax + 1];
        int32_t level;
        uint8_t sex;
        uint8_t isListed;
        int32_t roomNumber;
        int32_t item;
    };
    // Fifteen bytes with an empty name: one for the name, the rest for the fixed fields.
    constexpr std::size_t kEntryMinBytes = 1 + 4 + 1 + 1 + 4 + 4;
    CMsgReader r(msg);
    const uint32_t count = r.Get<uint32_t>();
    r.Get<uint8_t>();
    std::vector<Entry> entries;
    if (r.Count(count, kEntryMinBytes)) {
        entries.reserve(count); // bounded by the bytes left
    }
    bool badName = false;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        Entry e{};
        const bool named = r.KeyName(e.name);
        // The fields are read even after a bad name, otherwise the next entry would start at the
        // wrong byte.
        r >> e.level >> e.sex >> e.isListed >> e.roomNumber >> e.item;
        if (named) {
            entries.push_back(e);
        } else {
            badName = true;
        }
    }
    if (!r.Ok()) {
        return r.Drop(kUserMgrWho);
    }
    if (badName) {
        r.Warn(kUserMgrWho, "entries with a bad name skipped");
    }
    for (const Entry& e : entries) {
        // A known user is changed directly, because Update in AddUser would reset rank and family.
        // Unlike there, a negative room number is stored too.
        if (CPlayerInfo* known = FindUser(e.name)) {
            known->level = e.level;
            known->sex = e.sex;
            known->roomNumber = e.roomNumber;
            known->functionItems[kListedItemPair].itemId = e.item;
            known->inChannel = 1;
            continue;
        }
        Announced user;
        user.name = e.name;
        user.level = e.level;
        user.sex = e.sex;
        user.isListed = e.isListed;
        user.roomNumber = e.roomNumber;
        user.listedItem = e.item;
        user.inChannel = 1;
        AddUser(user);
    }
    return true;
}

// The two flags exclude each other: marking a friend clears the blacklist flag, and the reverse.
// An unknown name gets a new record with nothing but the name and the flags announced.
void CUserMgr::MarkListed(const char* name, bool friendList) {
    const uint8_t isFriend = friendList ? 1 : 0;
    const uint8_t isBlacklisted = friendList ? 0 : 1;
    if (CPlayerInfo* known = FindUser(name)) {
        known->isFriend = isFriend;
        known->isBlacklisted = isBlacklisted;
        return;
    }
    Announced user;
    user.name = name;
    user.isFriend = isFriend;
    user.isBlacklisted = isBlacklisted;
    AddUser(user);
}

bool CUserMgr::OnNameList(CMsg& msg) {
    // 2032 carries the friend list, 2060 the blacklist.
    const bool friendList = msg.GetID() == 2032;
    CMsgReader r(msg);
    if (r.Get<int32_t>() != 0) {
        return true;
    }
    const uint32_t count = r.Get<uint32_t>();
    r.Count(count, 1);
    std::vector<std::string> names;
    bool badName = false;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        char name[CMsgReader::kKeyNameMax + 1];
        if (r.KeyName(name)) {
            names.emplace_back(name);
        } else {
            badName = true;
        }
    }
    if (!r.Ok()) {
        return r.Drop(kUserMgrWho);
    }
    if (badName) {
        r.Warn(kUserMgrWho, "entries with a bad name skipped");
    }
    // Names are applied after the whole message has been read, so a dropped message marks nobody.
    for (const std::string& name : names) {
        MarkListed(name.c_str(), friendList);
    }
    return true;
}

// The name replies (2034-2064): a name, then a result. True when the reply applies; false
// otherwise, with *kept false when the message is dropped.
static bool ReadNameReply(CMsg& msg, char (&name)[CMsgReader::kKeyNameMax + 1], bool* kept) {
    CMsgReader r(msg);
    const bool named = r.KeyName(name);
    const int32_t result = r.Get<int32_t>();
    if (!r.Ok()) {
        *kept = r.Drop(kUserMgrWho);
        return false;
    }
    // A refused request counts as handled: *kept keeps the true set by the caller, and a bad name
    // does not matter in that case.
    if (result != 0) {
        return false;
    }
    if (!named) {
        r.Fail("bad user name");
        *kept = r.Drop(kUserMgrWho);
        return false;
    }
    return true;
}

bool CUserMgr::OnNameAdded(CMsg& msg) {
    char name[CMsgReader::kKeyNameMax + 1];
    bool kept = true;
    if (!ReadNameReply(msg, name, &kept)) {
        return kept;
    }
    MarkListed(name, msg.GetID() == 2034);
    return true;
}

bool CUserMgr::OnNameRemoved(CMsg& msg) {
    char name[CMsgReader::kKeyNameMax + 1];
    bool kept = true;
    if (!ReadNameReply(msg, name, &kept)) {
        return kept;
    }
    if (CPlayerInfo* known = FindUser(name)) {
        (msg.GetID() == 2036 ? known->isFriend : known->isBlacklisted) = 0;
    }
    return true;
}
