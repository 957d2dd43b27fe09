// The shop catalogue against the loopback world over a real connection: a first visit
// from an empty working folder downloads everything and writes both caches; the next one
// reads them and asks only for the version.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "data/ShopData.h"
#include "platform/net/Netvio.h"
#include "system/Kernel.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/LoopbackWorld.h"

namespace {

// The shop state's part: the three answers go to the catalogue.
struct ShopStandIn {
    CShopData* shop = nullptr;
    int builds = 0;
    void OnNetMessage(CMsg& msg) {
        if (shop) {
            shop->OnNetMessage(msg);
        }
    }
    void OnBuilt() { ++builds; }
};

class ShopWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        world::World w;
        std::string error;
        // Built in place: g++ 12 warns falsely on the concatenation at -O3.
        std::string path = ZOR_SOURCE_DIR;
        path += "/sample/world.txt";
        ASSERT_TRUE(w.Load(path, error)) << error;
        served = std::make_unique<CLoopbackWorld>(w, [] { return uint64_t{0}; });
        served->Attach(server);
        ASSERT_TRUE(server.Start(0)) << server.LastError();
        net = CreateNetvio();
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, new test::FakeLocalTime, net);
        net->m_receivers.Append(MakeMemberDelegate(&standIn, &ShopStandIn::OnNetMessage));
        ASSERT_TRUE(net->Connect("127.0.0.1", server.Port()));
        ASSERT_TRUE(test::WaitFor([&] {
            net->Poll();
            return net->IsConnected() && !server.Clients().empty();
        }));
        ASSERT_TRUE(test::LogInLoopback(*net)); // the world answers nothing before
    }
    void TearDown() override {
        standIn.shop = nullptr;
        net->m_receivers.Remove(MakeMemberDelegate(&standIn, &ShopStandIn::OnNetMessage));
        server.Stop();
    }

    // One shop visit until its lists are built.
    std::unique_ptr<CShopData> Visit() {
        auto shop = std::make_unique<CShopData>();
        shop->listeners.Append(MakeMemberDelegate(&standIn, &ShopStandIn::OnBuilt));
        standIn.shop = shop.get();
        const int before = standIn.builds;
        shop->LoadItemInfoCache();
        EXPECT_TRUE(test::WaitFor([&] {
            net->Poll();
            return standIn.builds > before;
        }));
        standIn.shop = nullptr;
        return shop;
    }
    // The requests the server received, as "id:first value".
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        for (const auto& r : server.ReceivedMessages()) {
            if (r.id == 5012 || r.id == 5014 || r.id == 5010) {
                uint32_t v = 0;
                for (std::size_t i = 0; i < 4 && i < r.body.size(); ++i) {
                    v |= uint32_t{r.body[i]} << (8 * i);
                }
                out.push_back(std::to_string(r.id) + ":" + std::to_string(v));
            }
        }
        return out;
    }

    test::ScopedTempDir dir;
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    ShopStandIn standIn;
};

TEST_F(ShopWorldTest, AFirstVisitDownloadsAndTheSecondReadsTheCaches) {
    std::unique_ptr<CShopData> first = Visit();
    EXPECT_TRUE(dir.Exists("iteminfo.dat"));
    EXPECT_TRUE(dir.Exists("setinfo.dat"));
    // Pages of three: keys 1-3, 4-6 (4 withdrawn), 7-9, ..., 19-20, then 101-103, ...,
    // the page from 125 to the last key; one set a page, by the server's own page numbers.
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"5012:0", "5014:0", "5014:3", "5014:6", "5014:9",
                                        "5014:12", "5014:15", "5014:18", "5014:101", "5014:104",
                                        "5014:107", "5014:110", "5014:113", "5014:116", "5014:119",
                                        "5014:122", "5014:125", "5010:0",
                                        "5010:1", "5010:2", "5010:3", "5010:4"}));
    EXPECT_EQ(first->Version(), 7u);
    EXPECT_EQ(first->Items().size(), 42u);
    ASSERT_EQ(first->Sets().size(), 5u);
    EXPECT_EQ(first->Sets()[0]->rows[4].itemId, 100000u);
    EXPECT_STREQ(first->Sets()[0]->rows[4].name, first->Items()[4]->name);
    first.reset();

    std::unique_ptr<CShopData> second = Visit();
    const std::vector<std::string> all = Requests();
    EXPECT_EQ(std::vector<std::string>(all.begin() + 22, all.end()),
              (std::vector<std::string>{"5012:7"}));
    EXPECT_EQ(second->Items().size(), 42u);
    EXPECT_EQ(second->Sets().size(), 5u);
}

} // namespace
