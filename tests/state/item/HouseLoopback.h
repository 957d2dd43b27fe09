// The house over a real connection to the loopback world: the world served, logged in, the
// own record come, the house entered; every poll steps the house one 50 ms frame, and every
// message goes to the models and then to the house.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "state/item/StateMyHouse.h"
#include "tests/state/item/HouseFixture.h"
#include "tools/loopback/LoopbackServer.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/World.h"

namespace housetest {

class HouseLoopbackWorld : public HouseWorld {
protected:
    HouseLoopbackWorld();
    // Parses worldText (edit may change the world), serves it and enters the house.
    void Enter(const std::string& worldText, const std::function<void(world::World&)>& edit);
    void TearDown() override;
    void Ask(uint16_t id);
    void OnNet(CMsg* msg);
    void Steps(int n);
    bool PollUntil(const std::function<bool()>& done);
    // How many of the id the world received.
    int Requests(uint16_t id);

    world::World w;
    CLoopbackServer server;
    std::unique_ptr<CLoopbackWorld> served;
    INetHandler* realNet = nullptr;
    std::unique_ptr<CStateMyHouse> house;
    std::map<uint16_t, int> received;
};

// The text of a sample file.
std::string ReadSample(const char* name);

} // namespace housetest
