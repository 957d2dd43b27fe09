// The shop's tests: the square's world (the sample's UI folders and layouts, fake clocks
// and network, the models) with a shop state built and stepped as the state manager does,
// and a small catalogue handed to it as the server would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "state/item/ShopBuyAllDlg.h"
#include "state/item/ShopDlg.h"
#include "state/item/StateShop.h"
#include "tests/data/ShopTestSupport.h"
#include "tests/state/CommunityFixture.h"

namespace shoptest {

using roomtest::Msg;

class ShopWorld : public commtest::CommunityWorld {
protected:
    ShopWorld();
    ShopWorld(INetHandler* realNet, INormalTimer* serverTimer);
    ~ShopWorld() override;

    // Builds the shop and runs PreLoad, the loader step and Initialize; sent messages are
    // forgotten.
    CStateShop& EnterShop();
    // The catalogue: keys 1-9 coats (part kind 102, female) in G and M, a one-piece, a
    // prop, a pet; delivered as 5013, one 5015 page and an empty 5011.
    void DeliverCatalogue(const std::vector<test::SaleEntry>& extra = {});
    void Hand(CMsg msg);
    void Hand(Msg& msg) { Hand(msg.m); }
    // One frame of ms on every clock.
    void Step(uint32_t ms = 16);
    // A dialog's first frames with its opening effects.
    void OpenFrames();
    // A click on a button through the UI manager: nothing on a hidden or disabled one; one
    // that is shown and enabled but out of the mouse's reach fails the test.
    void ClickShop(const std::string& name);
    // A press of the mouse on a row of a list (none reaches a hidden list).
    void PressRow(const std::string& list, int row);
    // The mouse moved onto a control (leave 0) or off it (1).
    void Hover(const std::string& name, int leave);
    // The last sent message of id, read from its start.
    CMsg Sent(uint16_t id) const;
    // The server's word on the local player's balances: its record (2001) as it stands,
    // with these G coins, M coins and points.
    void Balances(int32_t gCoins, int32_t mCoins, int32_t points);

    std::unique_ptr<CStateShop> shop;
};

// Sale entries of the tests' catalogue.
std::vector<test::SaleEntry> Catalogue();

} // namespace shoptest
