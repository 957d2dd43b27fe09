// Messages cut short or built to break the room: the state changes nothing, stays up and
// keeps its connection.
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlTextList.h"
#include "character/RoomChar.h"
#include "note/NoteFile.h"
#include "tests/state/RoomFixture.h"

namespace roomtest {
namespace {

// The places are filled before Enter builds the state: the local player at 0, bob at 1 and sue at
// 8. The local player's family is called clan, the name Whole also writes in 7530, so that message
// speaks of his own family. A test calls Take before and after a delivery and compares the two
// snapshots.
class RoomHostile : public RoomWorld {
protected:
    void SetUp() override {
        me = SetLocal("own");
        me->familyPost = 1;
        std::snprintf(me->familyName, sizeof me->familyName, "%s", "clan");
        Seat(0, {"own"});
        Seat(1, {"bob"});
        Seat(8, {"sue", 0});
        Enter();
    }
    // What a message must not change when it does not read clean.
    struct Snapshot {
        int rows[3] = {};
        CPlayerInfo* places[16] = {};
        CRoomChar* chars[16] = {};
        uint8_t own = 0, owner = 0;
        int32_t next = 0;
        // Places, characters and this header are kept as addresses: the comparison tells that one
        // was replaced, added or cleared, not that its contents changed.
        const void* header = nullptr;
        int32_t coins = 0;
        std::string edit;
        std::vector<uint16_t> sent;
        int petItems = 0;
        // The defaulted comparison covers the members one by one, arrays included, so a field
        // added here joins the check as soon as Take fills it.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot Take() {
        Snapshot s;
        const char* lists[3] = {"AllChatList", "FriendChatList", "FamilyChatList"};
        for (int i = 0; i < 3; ++i) {
            auto* l = dynamic_cast<Ctl2D::CCtlTextList*>(g_pZorUIMgr->FindControl(lists[i]));
            // The -1 for a list that isn't found keeps it apart from an empty one, which counts 0.
            s.rows[i] = l != nullptr ? l->GetItemCount() : -1;
        }
        std::copy(std::begin(room->places), std::end(room->places), s.places);
        std::copy(std::begin(state->roomChars), std::end(state->roomChars), s.chars);
        s.own = room->ownPlace;
        s.owner = room->masterPlace;
        s.next = state->nextStateId;
        s.header = room->noteHeaders[0];
        s.coins = me->gCoins;
        s.edit = roomui_Edit();
        s.sent = SentIds();
        s.petItems = static_cast<int>(state->petItems.size());
        return s;
    }
    std::string roomui_Edit() {
        auto* e = g_pZorUIMgr->FindControl("ChatEdit");
        return e != nullptr ? dynamic_cast<Ctl2D::CCtlEdit*>(e)->GetText() : "";
    }
    CPlayerInfo* me = nullptr;
};

// The widths written here set where the cuts fall, so they must match what the room reads. An id
// with no case gets an empty body, and the cutting loop then has nothing to deliver for it; a new
// id in the test's list needs its case here.
Msg Whole(uint16_t id) {
    Msg m(id);
    switch (id) {
    case 2018:
        m << int32_t{0} << "bob" << "hi" << uint8_t{0};
        break;
    case 2019:
    case 3012:
        m << "bob" << "hi";
        break;
    case 2032:
        m << int32_t{0} << int32_t{2} << "a" << "b";
        break;
    case 2046:
    case 2053:
        m << int32_t{0} << "bob" << uint32_t{100070} << "hi";
        break;
    case 2049:
        m << "a tip";
        break;
    case 3006:
        m << int32_t{0};
        break;
    case 3024:
        m << uint8_t{1} << uint8_t{1} << uint8_t{1} << uint32_t{0} << uint32_t{0};
        // These 44 bytes take the room of the eleven 32-bit values that RoomPlaces writes one by
        // one at the end of a 3024.
        m.Bytes(44, 0);
        break;
    case 3033:
        m << uint8_t{1} << int16_t{3} << int16_t{4};
        break;
    case 3035:
        m << int32_t{0} << int16_t{0} << int32_t{2} << uint8_t{0};
        break;
    case 3036:
        m << uint8_t{1} << uint8_t{1};
        break;
    case 4005:
        m << uint8_t{1} << uint8_t{2};
        break;
    case 4011:
    case 4038:
        m << int32_t{0};
        m.Bytes(2 * sizeof(NoteHeader), 1);
        break;
    case 4013:
        m << int32_t{0} << uint32_t{1};
        m.Bytes(sizeof(NoteHeader), 1);
        m.Bytes(20, 0);
        for (uint8_t o : {0, 1, 255, 255, 255, 255}) {
            m << o;
        }
        m << uint8_t{0};
        break;
    case 4034:
        m << uint8_t{1} << uint8_t{1} << uint8_t{0};
        m.F(1).F(0).F(2);
        break;
    case 6001:
        m << int32_t{1} << uint8_t{0} << uint32_t{1} << "s" << "t" << "x" << uint8_t{1}
          << uint32_t{0};
        break;
    case 7530:
        m << "clan" << "bob" << "hi";
        break;
    case 11013:
        m << int32_t{0} << int32_t{1} << int32_t{1} << uint32_t{5} << int32_t{7};
        break;
    case 11015:
        m << int32_t{1} << uint16_t{1} << uint32_t{9} << uint16_t{1} << uint8_t{0} << ""
          << uint8_t{0} << "" << uint16_t{0};
        break;
    case 11019:
        m << uint8_t{1} << int32_t{2} << int16_t{3} << int16_t{4} << int16_t{5};
        break;
    default:
        break;
    }
    return m;
}

TEST_F(RoomHostile, EveryMessageCutAtEveryLengthChangesNothing) {
    const uint16_t ids[] = {2018, 2019, 2032, 2046, 2049, 2053, 3006, 3012, 3024, 3033, 3035,
                            3036, 4005, 4011, 4013, 4034, 4038, 6001, 7530, 11013, 11015, 11019};
    for (uint16_t id : ids) {
        const Msg whole = Whole(id);
        const std::vector<uint8_t>& body = whole.m.Body();
        // The last cut is one byte short, so the complete message is never sent. A 3033 has 1 + 2
        // + 2 = 5 bytes and is delivered with 0 to 4 of them.
        for (std::size_t cut = 0; cut < body.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << id << " cut at " << cut);
            // Emptied before the snapshot, so before.sent is empty and any id in after.sent
            // answers this cut.
            ClearSent();
            const Snapshot before = Take();
            CMsg m;
            m.ID(id);
            m.SetBody(std::vector<uint8_t>(body.begin(), body.begin() + static_cast<long>(cut)));
            Deliver(m);
            Snapshot after = Take();
            if (id == 11013) {
                // The exploration answer asks for the user information whatever came.
                EXPECT_EQ(after.sent, std::vector<uint16_t>{2000});
                after.sent.clear();
            }
            EXPECT_TRUE(after == before);
        }
    }
}

TEST_F(RoomHostile, PlacesBeyondTheSixteenAreIgnored) {
    for (uint16_t id : {3024, 3032, 3033, 3036, 4005, 4034}) {
        SCOPED_TRACE(id);
        ClearSent();
        const Snapshot before = Take();
        Msg m(id);
        // Places run from 0 to 15, so 16 is the first one outside and 255 the largest a byte
        // holds.
        m << uint8_t{16};
        // The filler leaves the place as the reason to ignore the message, not a short body: a
        // 3024, for one, has 1 + 1 + 4 + 4 + 44 = 54 bytes after its place in Whole.
        m.Bytes(80, 1);
        Deliver(m);
        Msg far(id);
        far << uint8_t{255};
        far.Bytes(80, 1);
        Deliver(far);
        EXPECT_TRUE(Take() == before);
    }
}

} // namespace
} // namespace roomtest
