// The house state: its hot spots, the dialogs they open one at a time, leaving through
// the fade, the pet result that waits for every dialog to close, and the messages handed
// to the open dialogs.
#include "2DControl/ControlEffects.h"
#include "2DControl/CtlLabel.h"
#include "state/dialog/RiskResultDlg.h"
#include "2DControl/CtlLineGraph.h"
#include "state/item/HouseCabinetDlg.h"
#include "state/item/HouseComputerDlg.h"
#include "state/item/HousePlayerDlg.h"
#include "state/item/ItemDlg.h"
#include "state/item/StateMyHouse.h"
#include "sound/SoundMgr.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "tests/state/item/HouseFixture.h"

namespace housetest {
namespace {

// Checks the house state without a server: a test enters the house, clicks its hot spots, hands it
// messages and reads the dialogs, boxes and requests that result. Enter builds and initialises the
// state, Step moves the clocks and runs one frame of the house and the interface, and Give
// delivers a message as if it came from the network. Dialogs close over several frames, so tests
// that press Escape keep stepping until the dialog is gone. A house must be left before it is
// released.
class HouseStateTest : public HouseWorld {
protected:
    // Runs before the members of HouseWorld are destroyed, so the house is left and released while
    // they still exist.
    ~HouseStateTest() override {
        if (house) {
            house->Leave();
        }
        house.reset();
    }
    // Assigning over an old house would build the new one first and release the old one without
    // Leave, so tests that enter repeatedly leave and reset in between.
    CStateMyHouse& Enter() {
        house = std::make_unique<CStateMyHouse>();
        house->PreLoad();
        house->Initialize();
        return *house;
    }
    // Both time sources advance by the same amount, so timers agree whichever one they read; the
    // house runs before the interface, as its changes are to show in the same frame.
    void Step(uint32_t ms = 16) {
        clock->time += ms;
        clock->elapsed = ms;
        milli.ms += ms;
        house->MainStep();
        ui->Update();
        ui->RenderFade();
    }
    // Takes a copy, so the caller's message stays as built. The contents are still read after
    // Clear, which thus readies the message for reading and does not empty it.
    void Give(Msg m) {
        m.m.Clear();
        house->OnNetMessage(m.m);
    }
    // A pet result carrying one item; that id is what PetResult()->items[0] later shows.
    static Msg Haul(uint32_t item) {
        Msg m(11013);
        m << int32_t{0} << uint32_t{1} << uint32_t{1} << item << int32_t{0};
        return m;
    }
    std::unique_ptr<CStateMyHouse> house;
};

TEST_F(HouseStateTest, EnteringAsksForTheMailList) {
    Enter();
    ASSERT_EQ(CountSent(6000), 1);
    EXPECT_EQ(SentBody(6000), (std::vector<uint8_t>{1}));
    for (const char* spot : {"exit", "computer", "clothespress", "player", "bookshelf",
                             "television", "shop", "itemcase", "pethouse", "LabelExit1",
                             "LabelCabinet2", "LabelBookShelf1"}) {
        EXPECT_NE(g_pZorUIMgr->FindControl(spot), nullptr) << spot;
    }
    EXPECT_FALSE(house->LeaveRequested());
}

TEST_F(HouseStateTest, HoverAndPressPictures) {
    Enter();
    // Returns the frame list by value, so a picture noted earlier stays comparable after the label
    // changes.
    auto frames = [](const char* label) {
        auto* l = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl(label));
        return l->GetBackground()->GetFrames();
    };
    const std::vector<uint32_t> empty = frames("LabelExit1");
    house->OnExitHover(0, 0);
    const std::vector<uint32_t> hover = frames("LabelExit1");
    EXPECT_NE(hover, empty);
    house->OnExitDown();
    EXPECT_NE(frames("LabelExit1"), hover);
    // A second argument of 1 ends the hover, where 0 began it: the picture must return to the
    // empty one even after a press.
    house->OnExitHover(0, 1);
    EXPECT_EQ(frames("LabelExit1"), empty);
    EXPECT_EQ(frames("LabelExit2"), empty);
}

TEST_F(HouseStateTest, HotSpotsOpenOneDialogAtATime) {
    Enter();
    Click("itemcase");
    ASSERT_NE(house->Bag(), nullptr);
    // The bag is still open, so this click must not open the wardrobe.
    Click("clothespress");
    EXPECT_EQ(house->Wardrobe(), nullptr);
    Step();
    Msg list = BagList({{.slot = 400, .id = 100300}});
    Give(list);
    EXPECT_EQ(house->Bag()->Items().size(), 1u);
    house->Bag()->OnEscape();
    // Escape starts the closing, which takes some frames; 20 steps of 50 ms allow one second and
    // keep a dialog that stays open from hanging the test.
    for (int i = 0; i < 20 && house->Bag() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(house->Bag(), nullptr);
    Click("clothespress");
    EXPECT_NE(house->Wardrobe(), nullptr);
}

TEST_F(HouseStateTest, PetHouseWithoutAPetRefuses) {
    Enter();
    Own()->petCount = 0;
    Click("pethouse");
    EXPECT_EQ(BoxText(), "您还没有宠物，快去商店抱一只回来吧！");
    EXPECT_EQ(BoxType(), 1);
    EXPECT_EQ(house->Pet(), nullptr);
}

TEST_F(HouseStateTest, LeavingFadesWithABoxWithoutButtons) {
    const struct {
        const char* spot;
        int32_t next;
    } rows[] = {{"exit", 3}, {"shop", 13}};
    // The lambda looks the house up on each call, because every round of the loop makes a new one.
    MakeCurrent(14, [this] { return house.get(); }); // Esc reaches the house
    for (const auto& r : rows) {
        Enter();
        Click(r.spot);
        EXPECT_TRUE(house->LeaveRequested());
        EXPECT_EQ(house->NextState(), r.next);
        EXPECT_EQ(BoxType(), 0);
        EXPECT_TRUE(g_pZorUIMgr->IsFading());
        house->Leave();
        house.reset();
        // The box and the fade belong to the interface and outlive the house, so they are cleared
        // by hand before the next round checks for its own.
        g_pZorUIMgr->CloseMessageBox();
        g_pZorUIMgr->StopFade();
    }
    Enter();
    // Esc must lead to the same next state as the exit hot spot, 3.
    PressEsc();
    EXPECT_EQ(house->NextState(), 3);
}

TEST_F(HouseStateTest, PetResultWaitsForEveryDialogAndTheLaterReplaces) {
    Enter();
    Click("clothespress");
    Step();
    Give(Haul(100301));
    // The second result comes while the wardrobe is open and takes the place of the first, so
    // 100302 is shown in the end.
    Give(Haul(100302));
    Step();
    EXPECT_EQ(house->PetResult(), nullptr);
    house->Wardrobe()->OnEscape();
    for (int i = 0; i < 20 && house->Wardrobe() != nullptr; ++i) {
        Step(50);
    }
    ASSERT_EQ(house->Wardrobe(), nullptr);
    // The waiting result appears in a frame that finds no dialog open, hence one more step after
    // the wardrobe has gone.
    Step();
    ASSERT_NE(house->PetResult(), nullptr);
    EXPECT_EQ(house->PetResult()->items[0], 100302u);
}

// With nothing to wait for, the result is there without a single step.
TEST_F(HouseStateTest, PetResultWithNoDialogShowsAtOnce) {
    Enter();
    Give(Haul(100301));
    EXPECT_NE(house->PetResult(), nullptr);
}

TEST_F(HouseStateTest, ComputerAndPlayerOpenFromTheirHotSpots) {
    Enter();
    ClearSent();
    Click("computer");
    ASSERT_NE(house->Computer(), nullptr);
    Step();
    EXPECT_EQ(CountSent(2037), 1);
    EXPECT_EQ(CountSent(7006), 1);
    // the message reaches the computer from its start, after the state has read it
    Msg history(7007);
    history << int32_t{0} << uint8_t{2} << uint8_t{1};
    history.Bytes(8);
    Give(history);
    // The 2 right after the result must land in the second value of the graph; a reader starting
    // anywhere but at the beginning would pick up other bytes.
    EXPECT_EQ(house->Computer()->Graph()->Values()[1], 2);
    house->Computer()->OnEscape();
    for (int i = 0; i < 20 && house->Computer() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(house->Computer(), nullptr);
    Click("player");
    ASSERT_NE(house->Player(), nullptr);
    Step();
    EXPECT_EQ(CountSent(3019), 1);
    house->Player()->OnEscape();
    for (int i = 0; i < 20 && house->Player() != nullptr; ++i) {
        Step(50);
    }
    EXPECT_EQ(house->Player(), nullptr);
}

TEST_F(HouseStateTest, ArrivalsFromTheShopTheSquareAndTheReplay) {
    const struct {
        uint32_t from;
        bool television;
        bool newTune;
    } arrivals[] = {{13, false, true}, {15, false, false}, {17, true, true}};
    for (const auto& a : arrivals) {
        // The factory yields no states: the manager is needed just for its record of the previous
        // id. Each change takes effect in Update, so going to a.from and then to the house makes
        // a.from the previous state.
        CStateMgr states([](uint32_t) -> IState* { return nullptr; });
        states.ChangeState(a.from);
        states.Update();
        states.ChangeState(CStateMyHouse::kId);
        states.Update();
        ASSERT_EQ(states.GetPreviousStateId(), a.from);
        // Both flags start opposite to what a new tune sets, so a row that expects one sees them
        // flip and a row that does not sees them untouched.
        g_pSoundMgr->bgmRotationOff = 1;
        g_pSoundMgr->bgmForceNext = 0;
        Enter();
        EXPECT_EQ(house->Television() != nullptr, a.television) << a.from;
        EXPECT_EQ(g_pSoundMgr->bgmForceNext != 0, a.newTune) << a.from;
        EXPECT_EQ(g_pSoundMgr->bgmRotationOff == 0, a.newTune) << a.from;
        house->Leave();
        house.reset();
    }
}

} // namespace
} // namespace housetest
