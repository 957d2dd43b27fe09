// The sample world's pets as the pet dialog asks for them: the five pets and their storage,
// the state changes (claim, carry, explore, recall) with their refusals, feeding, dressing,
// space, sale and renewals, and the price and renewal requests of slots that are not the
// pets' handed on.
#include <gtest/gtest.h>

#include <string>

#include "data/MsgReader.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

struct ListedPet {
    uint32_t id = 0, type = 0, exp = 0;
    std::string name;
    uint8_t state = 0, level = 0, expired = 0;
    int16_t satiety = 0, mood = 0, power = 0;
    uint16_t worn[3] = {};
};

class WorldPetAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        ASSERT_TRUE(w.Load(path, error)) << error;
        w.player.mCoins = 1000; // a claim costs 500
        served = std::make_unique<CLoopbackWorld>(w);
        served->Attach(server);
    }
    std::vector<CMsg> Ask(uint16_t id, CMsg request = CMsg()) {
        request.ID(id);
        request.Clear();
        return server.GetReply(id)(1, request);
    }
    // The reply's leading i32 (or the one after a u16/u32 when skip says so).
    int32_t Result(uint16_t id, CMsg request, int skip = 0) {
        std::vector<CMsg> r = Ask(id, std::move(request));
        EXPECT_EQ(r.size(), 1u) << id;
        if (r.empty()) {
            return 99;
        }
        CMsgReader in(r[0]);
        for (int i = 0; i < skip; ++i) {
            in.Get<uint8_t>();
        }
        const int32_t result = in.Get<int32_t>();
        EXPECT_TRUE(in.Ok()) << id;
        return result;
    }
    std::vector<ListedPet> Pets(uint32_t* exploration = nullptr) {
        std::vector<CMsg> r = Ask(11010);
        EXPECT_EQ(r.size(), 1u);
        std::vector<ListedPet> out;
        if (r.empty()) {
            return out;
        }
        CMsgReader in(r[0]);
        const uint8_t count = in.Get<uint8_t>();
        bool exploring = false;
        for (int i = 0; i < count; ++i) {
            ListedPet p;
            char name[32] = {}, expiry[32] = {};
            in >> p.id;
            in.Text(name);
            in >> p.type >> p.state >> p.level >> p.exp >> p.satiety >> p.mood >> p.power >>
                p.worn[2] >> p.worn[1] >> p.worn[0] >> p.expired;
            in.Text(expiry);
            p.name = name;
            exploring |= p.state == 3;
            out.push_back(p);
        }
        uint32_t value = 0;
        if (exploring) {
            in >> value;
        }
        EXPECT_TRUE(in.Ok());
        EXPECT_EQ(in.Left(), 0u);
        if (exploration) {
            *exploration = value;
        }
        return out;
    }
    static CMsg StateRequest(uint32_t id, uint32_t state, bool wide) {
        CMsg m;
        m << id;
        if (wide) {
            m << state;
        } else {
            m << static_cast<uint8_t>(state);
        }
        return m;
    }
    static CMsg Slot(uint16_t slot) {
        CMsg m;
        m << slot;
        return m;
    }
    static CMsg Id(uint32_t id) {
        CMsg m;
        m << id;
        return m;
    }

    world::World w;
    std::unique_ptr<CLoopbackWorld> served;
    CLoopbackServer server;
};

TEST_F(WorldPetAnswersTest, TheListHoldsTheFivePetsAndTheStorageItsItems) {
    uint32_t exploration = 0;
    const std::vector<ListedPet> pets = Pets(&exploration);
    ASSERT_EQ(pets.size(), 5u);
    const struct {
        uint32_t type;
        uint8_t state, expired;
    } want[] = {{1000003, 0, 0}, {1000007, 1, 0}, {1000000, 0, 1}, {1000002, 3, 0}, {1000005, 2, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(pets[i].type, want[i].type) << i;
        EXPECT_EQ(pets[i].state, want[i].state) << i;
        EXPECT_EQ(pets[i].expired, want[i].expired) << i;
    }
    EXPECT_EQ(exploration, 37u);
    EXPECT_EQ(pets[1].worn[2], 1100); // the head item in the third place

    std::vector<CMsg> storage = Ask(11014);
    ASSERT_EQ(storage.size(), 1u);
    CMsgReader in(storage[0]);
    EXPECT_EQ(in.Get<uint32_t>(), w.petItems.size());
    bool tabs[4] = {};
    for (const world::BagItem& item : w.petItems) {
        tabs[(item.slot - 1000) / 100] = true;
    }
    EXPECT_TRUE(tabs[0] && tabs[1] && tabs[2] && tabs[3]);
}

TEST_F(WorldPetAnswersTest, ClaimCarryExploreAndRecallChangeTheNextList) {
    const int32_t m = w.player.mCoins;
    CMsg claim;
    claim << uint32_t{70005} << uint32_t{1000};
    std::vector<CMsg> claimed = Ask(11000, claim);
    ASSERT_EQ(claimed.size(), 1u);
    CMsgReader c(claimed[0]);
    EXPECT_EQ(c.Get<int32_t>(), 0);
    c.Get<uint32_t>();
    EXPECT_EQ(c.Get<uint32_t>(), 500u);
    EXPECT_EQ(Pets()[4].state, 0);
    EXPECT_EQ(Result(11000, claim), -3); // no longer away
    EXPECT_EQ(served->World().player.mCoins, m - 500);

    // state requests: pet, state, four-byte state, the 11007 result
    const struct {
        uint32_t pet, state;
        bool wide;
        int32_t result;
    } steps[] = {
        {70003, 1, false, -6}, // expired
        {70001, 1, false, -2}, // a pet explores
        {70001, 3, false, -1}, // exploring needs four bytes
        {70002, 3, true, -3},  // another explores
        {99999, 0, false, -5},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(Result(11006, StateRequest(s.pet, s.state, s.wide)), s.result) << s.pet;
    }
    EXPECT_EQ(Result(11022, CMsg()), 0); // Zip comes back carried; Tuft rests
    std::vector<ListedPet> pets = Pets();
    EXPECT_EQ(pets[3].state, 1);
    EXPECT_EQ(pets[1].state, 0);
    EXPECT_EQ(Result(11006, StateRequest(70002, 0, false)), -1); // resting already
    EXPECT_EQ(Result(11006, StateRequest(70001, 1, false)), 0);
    pets = Pets();
    EXPECT_EQ(pets[0].state, 1);
    EXPECT_EQ(pets[3].state, 0); // the carried one rests
    EXPECT_EQ(Result(11006, StateRequest(70001, 3, true)), 0);
    EXPECT_EQ(Pets()[0].state, 3);
    EXPECT_EQ(Result(11022, CMsg()), 0);
    EXPECT_EQ(Result(11022, CMsg()), -1); // none explores
}

TEST_F(WorldPetAnswersTest, FeedingDressingSpaceSaleAndRenewals) {
    // High-grade food for the carried pet: satiety 28 -> 78, one of two left.
    CMsg feed;
    feed << uint16_t{1001} << uint32_t{70002};
    std::vector<CMsg> fed = Ask(11004, feed);
    ASSERT_EQ(fed.size(), 1u);
    CMsgReader f(fed[0]);
    EXPECT_EQ(f.Get<int32_t>(), 0);
    EXPECT_EQ(f.Get<uint32_t>(), 1u);
    EXPECT_EQ(f.Get<uint16_t>(), 1001);
    EXPECT_EQ(f.Get<uint32_t>(), 1090001u);
    EXPECT_EQ(f.Get<uint16_t>(), 1);
    EXPECT_EQ(Pets()[1].satiety, 78);
    // Cheap food on a well-fed pet: the sick byte follows its record.
    CMsg cheap;
    cheap << uint16_t{1000} << uint32_t{70002};
    std::vector<CMsg> sick = Ask(11004, cheap);
    ASSERT_EQ(sick.size(), 1u);
    EXPECT_EQ(sick[0].Body().back(), 1);
    CMsg rested;
    rested << uint16_t{1002} << uint32_t{70001};
    EXPECT_EQ(Result(11004, rested), -6); // food for a pet not carried

    // The scarf goes on Tuft's first place in place of the vest, then comes off.
    CMsg dress;
    dress << uint16_t{1201} << uint32_t{70002};
    EXPECT_EQ(Result(11004, dress), 0);
    EXPECT_EQ(Pets()[1].worn[0], 1201);
    EXPECT_EQ(Result(11004, dress), 0); // again: taken off
    EXPECT_EQ(Pets()[1].worn[0], 0);

    // Space: four more head places, up to the most.
    CMsg head;
    head << uint32_t{1100};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Result(11008, head, 4), 0) << i;
    }
    EXPECT_EQ(Result(11008, head, 4), -2);

    EXPECT_EQ(Result(11016, Slot(1300), 2), -1); // worn by Tuft
    EXPECT_EQ(Result(11016, Slot(1200), 2), 0); // the vest Tuft no longer wears
    EXPECT_EQ(Result(11016, Slot(1200), 2), -1);

    // The expired cap offers a renewal.
    std::vector<CMsg> price = Ask(5006, Slot(1101));
    ASSERT_EQ(price.size(), 1u);
    CMsgReader p(price[0]);
    EXPECT_EQ(p.Get<int32_t>(), 0);
    char name[32] = {};
    p.Text(name);
    p.Get<uint32_t>();
    EXPECT_EQ(p.Get<uint16_t>(), 7);
    p.Get<uint8_t>();
    EXPECT_GT(p.Get<uint32_t>(), 0u);
    // A bag slot goes on to the answer set before the pets': the house's quote.
    const std::vector<CMsg> bagQuote = Ask(5006, Slot(4));
    ASSERT_EQ(bagQuote.size(), 1u);
    EXPECT_EQ(bagQuote[0].GetID(), 5007);
    EXPECT_EQ(Result(7010, Slot(1101), 2), 0);

    EXPECT_EQ(Result(11020, Id(70001), 4), 3); // not expired
    EXPECT_EQ(Result(11020, Id(70003), 4), 4); // 6300 M: the world holds 1000
}

} // namespace
