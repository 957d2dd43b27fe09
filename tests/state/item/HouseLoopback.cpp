/*
 * Runs the house against a loopback server over a real connection. Enter prepares the world,
 * starts the server, logs in and waits for the player record before it creates the house.
 * PollUntil then moves the network and the frames together, while OnNet passes messages on to the
 * models and the house.
 */
#include "tests/state/item/HouseLoopback.h"

#include <fstream>
#include <sstream>

#include "platform/net/Netvio.h"
#include "system/StateMgr.h"
#include "tests/support/LoopbackLogin.h"
#include "tests/support/WaitFor.h"

namespace housetest {

// A file that cannot be opened gives an empty string.
std::string ReadSample(const char* name) {
    std::ifstream in(std::string(ZOR_SOURCE_DIR) + "/sample/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

HouseLoopbackWorld::HouseLoopbackWorld() : HouseWorld(CreateNetvio(), new test::FakeNormalTimer) {}

void HouseLoopbackWorld::Enter(const std::string& worldText,
                               const std::function<void(world::World&)>& edit) {
    std::string error;
    ASSERT_TRUE(w.Parse(worldText, error)) << error;
    if (edit) {
        edit(w);
    }
    served = std::make_unique<CLoopbackWorld>(w);
    served->Attach(server);
    // Port 0 lets the system pick a free port, which Port() then reports to the client.
    ASSERT_TRUE(server.Start(0)) << server.LastError();
    realNet = kernel->GetNetHandler();
    realNet->m_receivers.Append(MakeMemberDelegate(this, &HouseLoopbackWorld::OnNet));
    ASSERT_TRUE(realNet->Connect("127.0.0.1", server.Port()));
    ASSERT_TRUE(PollUntil([&] { return realNet->IsConnected() && !server.Clients().empty(); }));
    ASSERT_TRUE(test::LogInLoopback(*realNet));
    Ask(2000);
    ASSERT_TRUE(PollUntil([&] { return received[2001] >= 1; }));
    house = std::make_unique<CStateMyHouse>();
    house->PreLoad();
    house->Initialize();
}

// The delegate is removed first, so no message reaches the house while it is being taken down.
void HouseLoopbackWorld::TearDown() {
    if (realNet != nullptr) {
        realNet->m_receivers.Remove(MakeMemberDelegate(this, &HouseLoopbackWorld::OnNet));
    }
    if (house) {
        house->Leave();
        house.reset();
    }
    server.Stop();
}

void HouseLoopbackWorld::Ask(uint16_t id) {
    CMsg ask;
    ask.ID(id);
    realNet->SendMsg(ask, 1, 0);
}

void HouseLoopbackWorld::OnNet(CMsg* msg) {
    ++received[msg->GetID()];
    // Both readers need the body from its start, hence a Clear before each. The models go first,
    // so the house finds them up to date.
    msg->Clear();
    CStateMgr::RouteToModels(*msg);
    if (house) {
        msg->Clear();
        house->OnNetMessage(*msg);
    }
}

// The house must exist; PollUntil checks this before it calls.
void HouseLoopbackWorld::Steps(int n) {
    for (int i = 0; i < n; ++i) {
        clock->time += 50;
        clock->elapsed = 50;
        milli.ms += 50;
        house->MainStep();
        ui->Update();
    }
}

bool HouseLoopbackWorld::PollUntil(const std::function<bool()>& done) {
    return test::WaitFor([&] {
        realNet->Poll();
        if (house) {
            Steps(1);
        }
        return done();
    });
}

int HouseLoopbackWorld::Requests(uint16_t id) {
    int n = 0;
    for (const auto& r : server.ReceivedMessages()) {
        n += r.id == id ? 1 : 0;
    }
    return n;
}

} // namespace housetest
