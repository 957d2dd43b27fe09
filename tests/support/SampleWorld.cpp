/*
 * Reads sample files into a loopback world and plays that world's messages into the client's
 * models. A test loads the world first; Deliver then carries a message to the models and on to a
 * state, and TakeOwnPlayer uses it with PetStorage to fill the local player.
 */
#include "tests/support/SampleWorld.h"

#include <fstream>
#include <iterator>

#include "data/ItemBag.h"
#include "data/MsgReader.h"
#include "data/UserMgr.h"
#include "platform/net/Netvio.h"
#include "state/StateBase.h"
#include "system/StateMgr.h"
#include "tools/loopback/WorldLobbyUsers.h"
#include "tools/loopback/WorldRoom.h"

namespace test {

::testing::AssertionResult LoadSampleWorld(world::World& w, const std::vector<std::string>& more) {
    // The files are joined in order, world.txt first, and all are read before w is parsed, so a
    // missing one leaves w untouched.
    std::vector<std::string> files{"world.txt"};
    files.insert(files.end(), more.begin(), more.end());
    std::string text;
    for (const std::string& name : files) {
        const std::string path = std::string(ZOR_SOURCE_DIR) + "/sample/" + name;
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return ::testing::AssertionFailure() << "cannot read " << path;
        }
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string error;
    if (!w.Parse(text, error)) {
        return ::testing::AssertionFailure() << "the sample's world: " << error;
    }
    if (!world::LoadChartHeaders(std::string(ZOR_BINARY_DIR) + "/sample/headers", w, error)) {
        return ::testing::AssertionFailure() << error;
    }
    return ::testing::AssertionSuccess();
}

bool Deliver(CMsg msg, IState* state) {
    // Clear comes before each reading and keeps the content, which is still read after it.
    msg.Clear();
    if (!CStateMgr::RouteToModels(msg)) {
        return false;
    }
    if (state != nullptr) {
        msg.Clear();
        state->OnNetMessage(msg);
    }
    return true;
}

std::vector<BagItemRecord> PetStorage(const world::World& w) {
    CMsg storage = world::PetItems(w.petItems);
    storage.Clear();
    CMsgReader r(storage);
    std::vector<BagItemRecord> stored;
    EXPECT_TRUE(ReadBagItems(r, stored)) << "the pets' storage of the world";
    return stored;
}

void TakeOwnPlayer(const world::World& w) {
    Deliver(world::Bag(w.bag));
    Deliver(world::OwnInfo(w.player));
    // Looked up after both messages, so the pet is the one they left; without a user manager,
    // player or pet the storage is skipped.
    CPlayerInfo* me = g_pUserMgr != nullptr ? g_pUserMgr->GetLocalPlayer() : nullptr;
    if (me != nullptr && me->shownPet != nullptr) {
        WearPetItems(*me->shownPet, PetStorage(w));
    }
}

} // namespace test
