// The bag and house tests: the square's world (sample layouts, fake clocks and network,
// the models) with one dialog of this folder shown frame by frame, and builders for the
// item replies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "2DControl/DialogBase.h"
#include "note/SongMgr.h"
#include "tests/state/CommunityFixture.h"

namespace housetest {

using commtest::Bytes;
using roomtest::G;
using roomtest::Msg;

struct Item {
    uint16_t slot = 400;
    uint32_t id = 100000;
    uint16_t count = 1;
    uint8_t expired = 0;
    std::string expiry = "2027-01-01";
    uint8_t currency = 0;
    std::string name = "item";
    uint16_t level = 1;
};

// 7001 with the items, in order.
Msg BagList(const std::vector<Item>& items);

// The house's songs: dance-mat songs 1 to 9 (ids 0 to 8; song 9's record is there but
// its file is not, so it cannot play), listed for server type 0 with ids 12 to 14 that have
// no record (twelve in all); id 0 is new, 1 new and hot, 2 hot, 3 recommended. The room model is set to
// that server type (0) on the dance-mat lists, and the own player to the dance mat.
void LoadHouseSongs(CSongMgr& songs);

class HouseWorld : public commtest::CommunityWorld {
protected:
    HouseWorld();
    // Over a real connection: the record comes from the server.
    HouseWorld(INetHandler* realNet, INormalTimer* serverTimer);
    ~HouseWorld() override;

    // Shows the dialog through its opening frames.
    void Open(CDialogBase* dialog);
    // One frame of the shown dialog and the UI.
    void Frame(uint32_t ms = 16);
    // The mouse on a control until its list fires (2 click, 3 double click, 4 right click);
    // a control the player could not reach fails the test.
    void Fire(const std::string& name, int list);
    // Sets the text of the open box (GBK) back in UTF-8.
    std::string Box() const { return BoxText(); }

    CDialogBase* shown = nullptr;
};

} // namespace housetest
