// Keys and chat of the playing state on the sample's play layout, on no device: the key
// table by role, device, mode and phase; the chat panel's lines, friends, recall and reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/CtlTip.h"
#include "ZorUIMgr.h"
#include "character/Dancer.h"
#include "data/ChatHistory.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "state/play/PlayScreen.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/Kernel.h"
#include "system/PasFile.h"
#include "system/UIPicMgr.h"
#include "tests/support/FakeServices.h"
#include "tests/support/Keyboard.h"
#include "tests/support/Mouse.h"
#include "tools/scenekit/PasWriter.h"

namespace {

// Scan codes, in the form test::PressCode hands to the interface.
constexpr uint32_t kEnter = 28;
constexpr uint32_t kSpace = 57;

// A dance set of groups with these step counts.
std::unique_ptr<CPasFile> DanceSet(const std::vector<uint32_t>& steps) {
    // The set is written as a dance file and parsed back, so the state walks a set made by the
    // ordinary loader. Each group holds one step, and its number is its place in the list.
    scenekit::PasSource dance;
    dance.header = 4;
    for (std::size_t g = 0; g < steps.size(); ++g) {
        scenekit::PasGroupSource group;
        group.first = static_cast<uint32_t>(g);
        // The count becomes the step's length in measures of measureMs: a count of 4 with
        // measureMs 500 lasts 2000 ms, a count of 10 lasts 5000 ms, and a count of 0 has no
        // length.
        group.second = steps[g];
        group.steps.push_back({"dance_a", 0, 0, 1.0f});
        dance.groups.push_back(group);
    }
    const std::vector<uint8_t> bytes = scenekit::BuildPasFile(dance);
    auto set = std::make_unique<CPasFile>();
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
    // function has to return the set.
    EXPECT_TRUE(set->LoadFromMemory(bytes.data(), bytes.size()));
    return set;
}

// Runs one CStateGameplay on fake clock, timer and network. SetUp makes the services, Build makes
// the state and puts it straight into play, the tests press keys or call Receive, and the outcome
// is read from net->sent, the controls and the state's own fields. Tests that need several states
// call Leave and reset between two calls of Build.
class PlayKeysChat : public ::testing::Test {
protected:
    void SetUp() override {
        std::string archive = ZOR_BINARY_DIR;
        archive += "/sample/Datas";
        // The archive is opened first, since the pictures, the layout and the cameras made further
        // down load from it.
        CArcFile::StartArc(archive.c_str());
        // The clock and the network stay raw pointers so that tests can move the time and read
        // what was sent. The fixture never deletes them; both are passed to the kernel below.
        clock = new test::FakeLocalTime;
        net = new test::FakeNetHandler;
        net->connected = true;
        kernel = std::make_unique<CKernel>(new test::FakeNormalTimer, clock, net);
        pictures = std::make_unique<CUIPicMgr>();
        ui = std::make_unique<CZorUIMgr>();
        ui->Initialize();
        cameras = std::make_unique<CCameraMgr>();
        // The histories are found by name and outlast a state, as the recall and the friend names
        // below do. Without clearing them, lines left by an earlier test in the same process would
        // show up in the next one's lists and counts.
        for (const char* name : {"AllChatList", "FriendChatList", "FamilyChatList"}) {
            CChatHistory::For(name)->Clear();
        }
        CStateGameplay::ChatRecall() = {};
        CStateGameplay::FriendNames().clear();
        std::snprintf(me.name, sizeof me.name, "own");
        users.AddUser(&me, true, true);
    }
    void TearDown() override {
        // The state leaves while the interface, cameras and kernel still exist; they are then
        // freed in the reverse order of their making. A test that has already left its state finds
        // play null here.
        if (play != nullptr) {
            play->Leave();
            play.reset();
        }
        cameras.reset();
        ui.reset();
        pictures.reset();
        kernel.reset();
        CArcFile::EndArc();
        ClearCurrentArc();
    }
    // The state with its screen, the local player on place own (a dancer when a player).
    void Build(uint8_t own = 0) {
        // Places 0 to 5 are dancers and 6 upwards are spectators, so Build() plays on place 0 and
        // Build(7) watches. A spectator gets neither a dancer nor a seat in the room.
        room.ownPlace = own;
        if (own < 6) {
            room.places[own] = users.GetLocalPlayer();
        }
        play = std::make_unique<CStateGameplay>();
        play->PreLoad();
        play->Load2DInterface();
        play->spectator = own >= 6 ? 1 : 0;
        // Sets the phase by hand, so no test has to wait for loading, intros and countdown. Phase
        // 5 is the song itself; the key table below also uses 2 as before the countdown and 6 as
        // after the song.
        play->playPhase = 5;
        if (own < 6) {
            dancer = new CDancer(1, nullptr);
            // Half of the full 1000, so that the life item has something to refill.
            dancer->hp = 500;
            play->dancers[0] = dancer;
            play->ownDancer = dancer;
            play->seatToDancer[own] = 0;
            play->ownDisplayIndex = 0;
        }
        // Drops whatever loading has sent, so net->sent holds only what the test's own keys and
        // messages cause.
        net->sent.clear();
        net->flags.clear();
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& m : net->sent) {
            ids.push_back(m.GetID());
        }
        return ids;
    }
    // The cast gives null both when the control is missing and when it is of another kind.
    Ctl2D::CCtlEdit* Edit() { return dynamic_cast<Ctl2D::CCtlEdit*>(ui->FindControl("ChatEdit")); }
    Ctl2D::CCtlTextList* List(const char* name) {
        return dynamic_cast<Ctl2D::CCtlTextList*>(ui->FindControl(name));
    }
    // Typed into the chat edit as a player does; Enter as the player presses it.
    void Type(const std::string& utf8) { ASSERT_TRUE(test::TypeOver(*ui, "ChatEdit", utf8)); }
    void Enter() { test::PressKey(*ui, test::Key::Enter); }
    // Takes a copy, so a test can deliver the same message twice. Clear sets the reading back to
    // the start and keeps the body; the tests do the same before they read a sent message.
    void Receive(CMsg msg) {
        msg.Clear();
        play->OnNetMessage(msg);
    }

    test::KeyWindow keyWindow; // before the edits
    test::FakeLocalTime* clock = nullptr;
    test::FakeNetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CZorUIMgr> ui;
    std::unique_ptr<CCameraMgr> cameras;
    CRoomMgr room;
    CUserMgr users;
    CPlayerInfo me;
    CDancer* dancer = nullptr; // owned by the state once built
    std::unique_ptr<CStateGameplay> play;
};

TEST_F(PlayKeysChat, CtrlQLeavesOnlyForASpectator) {
    // One pass as a player on place 0, one as a spectator on place 7. The last argument of
    // PressCode carries the modifiers, where 8 is Ctrl.
    for (uint8_t own : {uint8_t{0}, uint8_t{7}}) {
        Build(own);
        test::PressCode(*ui, 16, 0);
        EXPECT_TRUE(net->sent.empty()) << "Q without Ctrl";
        test::PressCode(*ui, 16, 8);
        if (own < 6) {
            EXPECT_TRUE(net->sent.empty()) << "a player stays";
        } else {
            ASSERT_EQ(SentIds(), std::vector<uint16_t>{3005});
            EXPECT_EQ(net->flags[0], 1);
            EXPECT_NE(ui->GetMessageBox(), nullptr);
        }
        play->Leave();
        play.reset();
        // Build fills only its own place and never empties another. Without this the spectator of
        // the second pass would still be seated on place 0.
        room.places[0] = nullptr;
    }
}

// F2 walks the six fixed cameras; past the sixth the stage's own camera list, which the
// song started, runs on.
TEST_F(PlayKeysChat, F2WalksTheSixCamerasAndBack) {
    Build();
    // The stage's list has to be loaded and running before the first press, because the seventh
    // press returns to it.
    cameras->LoadSceneCameras(0);
    cameras->StartMainList();
    ASSERT_GT(cameras->GetMainCount(), 0u) << "the sample's stage camera list";
    const std::vector<CCamera*> stageList = cameras->GetMainCameras();
    std::vector<CCamera*> seen;
    // Seven presses: entries 0 to 5 are the fixed cameras, which must differ from one another and
    // from the stage's, and entry 6 must come from the stage's list. The eighth press further down
    // starts the round again at entry 0.
    for (int i = 0; i < 7; ++i) {
        test::PressCode(*ui, 60, 0);
        seen.push_back(cameras->currentCamera);
    }
    for (int i = 0; i < 6; ++i) {
        EXPECT_NE(seen[i], nullptr) << i;
        EXPECT_EQ(std::count(stageList.begin(), stageList.end(), seen[i]), 0) << i;
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(seen[i], seen[j]) << i << " " << j;
        }
    }
    EXPECT_TRUE(cameras->IsMainListActive()) << "the stage's list after camera 5";
    EXPECT_EQ(std::count(stageList.begin(), stageList.end(), seen[6]), 1);
    test::PressCode(*ui, 60, 0);
    EXPECT_EQ(cameras->currentCamera, seen[0]);
}

// Enter and Space by device, mode, phase and life: what reaches the server.
TEST_F(PlayKeysChat, FullLifeItemByDeviceModeAndPhase) {
    // The rows vary the first one to find each limit. Life is tested on both sides of its lower
    // bound: at -150 the dancer is out and the key does nothing, at -149 the item still works.
    const struct {
        uint8_t device;
        uint32_t key;
        uint8_t subMode;
        uint32_t phase;
        int32_t hp;
        int32_t items;
        bool used;
    } cases[] = {
        {0, kEnter, 0, 5, 500, 2, true},   // the dance mat's Enter is a game key
        {0, kSpace, 0, 5, 500, 2, true},
        {1, kEnter, 0, 5, 500, 2, false},  // the keyboard's Enter opens the chat
        {1, kSpace, 0, 5, 500, 2, true},
        {0, kEnter, 0, 5, 1000, 2, false}, // full already
        {0, kEnter, 0, 5, -150, 2, false}, // out
        {0, kEnter, 0, 5, -149, 2, true},
        {0, kEnter, 0, 5, 500, 0, false},  // no item
        {0, kEnter, 0, 2, 500, 2, false},  // before the countdown
        {0, kEnter, 0, 6, 500, 2, false},  // after the song
        {0, kSpace, 0, 6, 500, 2, true},   // Space has no phase test
        {0, kSpace, 3, 5, 500, 2, false},  // MoveUp
        {0, kSpace, 4, 5, 500, 2, false},  // drum: Space is the big hit
        {0, kEnter, 4, 5, 500, 2, true},
    };
    for (const auto& c : cases) {
        room.deviceList = c.device;
        Build();
        play->playSubMode = c.subMode;
        play->playPhase = c.phase;
        dancer->hp = c.hp;
        users.GetLocalPlayer()->item100876Count = c.items;
        test::PressCode(*ui, c.key, 0);
        // Looks for 4070 by its number, not for silence, because a key that does not use the item
        // may have another job in that mode.
        const bool sent = !net->sent.empty() && net->sent[0].GetID() == 4070;
        EXPECT_EQ(sent, c.used) << int(c.device) << " " << c.key << " " << int(c.subMode) << " "
                                << c.phase << " " << c.hp << " " << c.items;
        if (c.used) {
            CMsg m = net->sent[0];
            m.Clear();
            uint32_t hp = 0;
            // Life is sent as an unsigned word, so -149 travels as 4294967147 and needs the cast
            // back. The message carries the life before the refill, while the dancer's life and
            // the item count change at once, without a reply from the server.
            m >> hp;
            EXPECT_EQ(static_cast<int32_t>(hp), c.hp);
            EXPECT_EQ(dancer->hp, 1000);
            EXPECT_EQ(users.GetLocalPlayer()->item100876Count, c.items - 1);
        } else {
            EXPECT_EQ(dancer->hp, c.hp);
        }
        play->Leave();
        play.reset();
    }
}

TEST_F(PlayKeysChat, ShowTimeKeyWalksTheStepsAndPacksTheGrades) {
    room.deviceList = 0;
    room.showTime = 1;
    // With measureMs 500, row two adds steps of 2000 ms until 8000 is reached, which takes four.
    // Row three needs four steps of 5000 ms. Row four takes one step of 5000 ms and then the empty
    // one, giving a count of 2 but still 5000 ms.
    const struct {
        std::vector<uint32_t> steps;
        uint8_t level;
        uint32_t key;
        bool sent;
        uint8_t count; // steps in 4046
        uint32_t ms;
    } cases[] = {
        {{4, 0, 4}, 0, kSpace, false, 0, 0},          // the first step has length 0
        {{4, 4, 4, 4, 4, 4}, 0, kSpace, true, 4, 8000}, // 2000 ms steps up to 8000
        {{4, 10, 10, 10, 10, 10}, 2, kEnter, true, 4, 20000},
        {{4, 10, 0, 10}, 2, kSpace, true, 2, 5000}, // a step of 0 ends it and counts
        {{4, 4}, 255, kSpace, false, 0, 0},              // no level reached
    };
    for (const auto& c : cases) {
        Build();
        play->danceSet = DanceSet(c.steps);
        play->measureMs = 500;
        // The dance stands on step 0, so the ShowTime is counted from step 1. That is why the 0 in
        // second position of the first row refuses it outright.
        play->stepIndex = 0;
        play->showTimeLevel = c.level;
        play->gradeLog = {3, 2, 1, 0, 3};
        test::PressCode(*ui, c.key, 0);
        ASSERT_EQ(net->sent.size(), c.sent ? 1u : 0u) << int(c.level) << " " << c.steps.size();
        if (c.sent) {
            CMsg m = net->sent[0];
            m.Clear();
            uint8_t first = 0, count = 0, level = 0;
            uint32_t n = 0;
            // The body opens with the first step, the step count and the level, one byte each,
            // then the number of grades in four bytes. These 7 bytes come before the packed
            // grades.
            m >> first >> count >> level >> n;
            EXPECT_EQ(first, 1);
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(level, c.level);
            EXPECT_EQ(n, 5u);
            EXPECT_EQ(m.Body().size(), 7u + 2u) << "5 grades in 2 bytes";
            EXPECT_EQ(play->showTimeMs, c.ms);
            EXPECT_EQ(play->showTimeActive, 1u);
            EXPECT_TRUE(play->gradeLog.empty());
            net->sent.clear();
            // Pressed again while showTimeActive is still 1. The sent list was emptied just
            // before, so a second start would show.
            test::PressCode(*ui, c.key, 0);
            EXPECT_TRUE(net->sent.empty()) << "one ShowTime at a time";
        } else {
            EXPECT_EQ(play->showTimeActive, 0u);
        }
        play->Leave();
        play.reset();
    }
    room.showTime = 0;
}

// Where an effect of the ShowTime start or the big hit must stand: over the interface (the
// pass drawn after the screens), seen through the screen's view, the lean view's tilted.
void ExpectOverTheScreen(CEft3DMgr& effects, const CEft3DHandle& e, bool lean, const char* what) {
    // A negative instance means the effect was never started. The ASSERT guards the lookup that
    // follows, but it leaves only this helper; the calling test goes on.
    ASSERT_GE(e.GetInstance(), 0) << what;
    const EftInstance& in = effects.Instance(e.GetInstance());
    // Built from the same lean flag as the effect should have used, so the matrices can be
    // compared exactly, without a tolerance.
    const play::ScreenEffectView screen(lean);
    EXPECT_EQ(in.pass, 2) << what;
    EXPECT_TRUE(in.hasMatrices) << what;
    EXPECT_TRUE(in.view == screen.view) << what;
    EXPECT_TRUE(in.projection == screen.projection) << what;
}

// Space starts the ShowTime: its banner and its two side effects stand over the screen,
// the side effects on the tilted boards in the lean view, where the lean chain stops. The
// drum's big hit starts its two effects over the screen too.
TEST_F(PlayKeysChat, ShowTimeAndBigHitEffectsStandOverTheScreen) {
    CEft3DMgr effects;
    effects.StopAll(); // every instance free
    room.deviceList = 0;
    room.showTime = 1;
    for (const uint8_t lean : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{lean});
        // The loop value serves as the room's sub mode: 0 is the plain view and 1 the lean one. It
        // is set before Build so that the screen loads for that view.
        room.subMode = lean;
        Build();
        play->danceSet = DanceSet({4, 4, 4, 4, 4, 4});
        play->measureMs = 500;
        play->stepIndex = 0;
        play->showTimeLevel = 0;
        auto* chain = dynamic_cast<Ctl2D::CEftBase*>(ui->FindEffect("TransShowTimeLean1"));
        ASSERT_NE(chain, nullptr);
        // Set running by hand so that a stop can be seen: the key must stop the chain in the lean
        // view and leave it running in the plain one.
        chain->SetStopped(false);
        test::PressCode(*ui, kSpace, 0);
        ASSERT_EQ(play->showTimeActive, 1u);
        // The banner is checked against the flat view in both passes; only the two side effects
        // tilt with the boards.
        ExpectOverTheScreen(effects, play->playEffects[4], false, "the banner");
        ExpectOverTheScreen(effects, play->playEffects[0], lean != 0, "the left side");
        ExpectOverTheScreen(effects, play->playEffects[1], lean != 0, "the right side");
        EXPECT_EQ(chain->IsStopped(), lean != 0);
        play->Leave();
        play.reset();
    }
    room.showTime = 0;
    room.deviceList = 1;
    room.subMode = 4;
    Build();
    // Space needs 50 more combo than at the last hit, and in a fresh state 50 is just enough.
    play->lastCombo = 50;
    test::PressCode(*ui, kSpace, 0);
    ASSERT_EQ(play->drumOn[0], 1);
    ExpectOverTheScreen(effects, play->playEffects[0], false, "the big hit's first");
    ExpectOverTheScreen(effects, play->playEffects[1], false, "the big hit's second");
    room.subMode = 0;
}

TEST_F(PlayKeysChat, GradeLogPacksFourToAByte) {
    // The first grade takes the lowest two bits: 3, 2, 1, 0 give 3 + 8 + 16 + 0 = 0x1B, and a
    // fifth grade of 3 opens a new byte, 0x03. Unused high bits stay 0, and the grade count in the
    // header tells how many are real. An empty log adds no byte.
    const struct {
        std::vector<uint8_t> grades;
        std::vector<uint8_t> packed;
    } cases[] = {
        {{}, {}},
        {{3, 2, 1, 0, 3}, {0x1B, 0x03}},
        {{1, 1, 1, 1}, {0x55}},
        {{2, 2, 2, 2, 2, 2, 2, 2, 1}, {0xAA, 0xAA, 0x01}},
    };
    for (const auto& c : cases) {
        const CMsg m = play::ShowTimeStart(1, 2, 0, c.grades);
        const std::vector<uint8_t> body = m.Body();
        ASSERT_EQ(body.size(), 7 + c.packed.size()) << c.grades.size();
        EXPECT_EQ(std::vector<uint8_t>(body.begin() + 7, body.end()), c.packed);
    }
}

TEST_F(PlayKeysChat, DrumBigHitCountsTheStepsLeftAndNeverForASpectator) {
    room.deviceList = 1;
    room.subMode = 4;
    Build();
    // The count is last - step + 1, kept between 1 and 3: steps 5 to 6 give 2, 5 to 100 would give
    // 96 and is cut to 3, and a last step of -1 at step 0 would give 0 and is raised to 1.
    const struct {
        uint32_t step;
        int32_t last;
        uint8_t n;
    } counts[] = {{5, 5, 1}, {5, 6, 2}, {5, 7, 3}, {5, 100, 3}, {0, -1, 1}};
    for (const auto& c : counts) {
        play->stepIndex = c.step;
        EXPECT_EQ(play->DrumStepCount(c.last), c.n) << c.step << " " << c.last;
    }
    // The keyboard's Enter in the drum mode hits without the combo test.
    play->lastCombo = 0;
    test::PressCode(*ui, kEnter, 0);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{4072});
    EXPECT_EQ(play->drumOn[0], 1);
    net->sent.clear();
    // Space wants 50 more combo than at the last hit and no hit running.
    play->drumOn[0] = 0;
    // The hit by Enter came at a combo of 0, so 49 is one short and 50 is the first value that
    // passes.
    play->lastCombo = 49;
    test::PressCode(*ui, kSpace, 0);
    EXPECT_TRUE(net->sent.empty());
    play->lastCombo = 50;
    test::PressCode(*ui, kSpace, 0);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{4072});
    play->Leave();
    play.reset();
    // The player's seat is emptied before the local player comes back as a spectator.
    room.places[0] = nullptr;

    Build(7);
    test::PressCode(*ui, kEnter, 0);
    test::PressCode(*ui, kSpace, 0);
    EXPECT_TRUE(net->sent.empty()) << "a spectator has no drum";
    room.subMode = 0;
}

TEST_F(PlayKeysChat, RoomLinesFriendsAndTheListBound) {
    room.deviceList = 1;
    Build();
    Type("hello");
    Enter();
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{3011});
    std::string text;
    CMsg line = net->sent[0];
    line.Clear();
    line >> text;
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(std::string(Edit()->GetText()), "");

    // Friend chat: 2032 replaces the names; known friends in the channel, up to the count.
    net->sent.clear();
    CPlayerInfo a, b, c;
    std::snprintf(a.name, sizeof a.name, "ann");
    // Of the three friends, ann and cid are in the channel and ben is not. Together with a friend
    // count of 2 this separates the two reasons for leaving someone out.
    a.inChannel = 1;
    std::snprintf(b.name, sizeof b.name, "ben");
    std::snprintf(c.name, sizeof c.name, "cid");
    c.inChannel = 1;
    for (CPlayerInfo* p : {&a, &b, &c}) {
        users.AddUser(p, false, true);
    }
    CMsg old;
    // This list comes first so that the next one has something to replace; if names were appended,
    // zed would still be there.
    old.ID(2032) << int32_t{0} << uint32_t{1} << std::string("zed");
    Receive(old);
    CMsg names;
    names.ID(2032) << int32_t{0} << uint32_t{3} << std::string("ann") << std::string("ben")
                   << std::string("cid");
    Receive(names);
    EXPECT_EQ(CStateGameplay::FriendNames(), (std::vector<std::string>{"ann", "ben", "cid"}));
    CMsg refused;
    // A refusal carries its result and nothing more, so the handler has to stop before it reads a
    // count or names.
    refused.ID(2032) << int32_t{1};
    Receive(refused);
    EXPECT_EQ(CStateGameplay::FriendNames().size(), 3u) << "a refusal changes nothing";
    // The walk covers only the first two names. ann gets the line, ben is skipped as absent and
    // cid is never reached; the sender gets a copy first.
    users.friendCount = 2;
    ASSERT_TRUE(test::Click(*ui, "chatmode")); // the menu of lists
    ASSERT_TRUE(test::Click(*ui, "chatmode_friend"));
    Type("hi");
    Enter();
    std::vector<std::string> to;
    for (CMsg m : net->sent) {
        ASSERT_EQ(m.GetID(), 2017);
        m.Clear();
        std::string name;
        m >> name;
        to.push_back(name);
    }
    EXPECT_EQ(to, (std::vector<std::string>{"own", "ann"})) << "ben is away, cid past the count";

    // A 201st room line drops the oldest row.
    for (int i = 0; i < 201; ++i) {
        CMsg m;
        m.ID(3012) << std::string("bob") << std::to_string(i);
        Receive(m);
    }
    Ctl2D::CCtlTextList* list = List("ChatList");
    ASSERT_EQ(list->GetItemCount(), 200);
    EXPECT_EQ(list->GetRow(0)->text, "bob:1");
    EXPECT_EQ(list->GetRow(0)->sender, "bob");
}

// Room lines and the friend list reach the play screen in every room, team rooms too.
TEST_F(PlayKeysChat, ChatReachesThePanelInNormalAndTeamRooms) {
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{mode});
        room.mode = mode;
        Build();
        CStateGameplay::FriendNames().clear();
        CMsg line;
        line.ID(3012) << std::string("bob") << std::string("hello");
        Receive(line);
        CMsg friends;
        friends.ID(2032) << int32_t{0} << uint32_t{1} << std::string("amy");
        Receive(friends);
        Ctl2D::CCtlTextList* list = List("ChatList");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetRow(0)->text, "bob:hello");
        EXPECT_EQ(CStateGameplay::FriendNames(), std::vector<std::string>{"amy"});
        play->Leave();
        play.reset();
        room.places[0] = nullptr;
        // The history would carry this line into the next state's list, and the second pass would
        // then count two rows instead of one.
        CChatHistory::For("AllChatList")->Clear();
    }
    room.mode = 0;
}

TEST_F(PlayKeysChat, RecallKeepsTwentyAndTheReplyShortcut) {
    room.deviceList = 1;
    Build();
    // Writes line0 to line20. The recall keeps twenty, so line0 falls out and line1 becomes the
    // oldest.
    for (int i = 0; i < 21; ++i) {
        Type("line" + std::to_string(i));
        Enter();
        clock->time += 5000; // past the flood guard
    }
    ASSERT_EQ(CStateGameplay::ChatRecall().lines.size(), 20u);
    EXPECT_EQ(CStateGameplay::ChatRecall().lines.front(), "line1");
    // The keyboard's Enter gives the edit the focus; Up and Down browse.
    Ctl2D::SetKeyboardFocus(nullptr);
    Enter();
    ASSERT_EQ(Ctl2D::GetKeyboardFocus(), static_cast<Ctl2D::IControl*>(Edit()));
    // Browsing starts behind the newest line: Up gives line20 and then line19, Down returns to
    // line20, and a further Down has nowhere to go.
    test::PressKey(*ui, test::Key::Up);
    EXPECT_EQ(std::string(Edit()->GetText()), "line20");
    test::PressKey(*ui, test::Key::Up);
    EXPECT_EQ(std::string(Edit()->GetText()), "line19");
    test::PressKey(*ui, test::Key::Down);
    EXPECT_EQ(std::string(Edit()->GetText()), "line20");
    test::PressKey(*ui, test::Key::Down);
    EXPECT_EQ(std::string(Edit()->GetText()), "line20") << "stays on the last";

    // A whisper leaves its sender for "/r ".
    CMsg whisper;
    whisper.ID(2019) << std::string("bob") << std::string("psst");
    Receive(whisper);
    Type("/r ");
    // The shortcut is replaced during the chat's step, while the text is still being typed; Enter
    // is not pressed.
    play->StepPlayChat();
    EXPECT_EQ(std::string(Edit()->GetText()), "[bob] ");
}

TEST_F(PlayKeysChat, RoomLinesComeInOrderAndSpeakersWaitForLoading) {
    // The room leaves its lines in the histories; the play screen shows them in order.
    Build();
    Ctl2D::CCtlTextList* list = List("ChatList");
    // A line appended to the list is also kept in its history, which outlives the state. That is
    // how the rows get from the first Build to the second, each list with its own lines, colours
    // and senders.
    AppendChatLine(list, "first", 0xFF112233u, "amy", false);
    AppendChatLine(list, "second", 0xFF445566u, "bob", false);
    AppendChatLine(List("FamilyChatList"), "family", 0xFF00FF00u, "cat", false);
    play->Leave();
    play.reset();
    room.places[0] = nullptr;
    Build();
    list = List("ChatList");
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetRow(0)->text, "first");
    EXPECT_EQ(list->GetRow(1)->text, "second");
    EXPECT_EQ(list->GetRow(1)->sender, "bob");
    ASSERT_EQ(List("FamilyChatList")->GetItemCount(), 1);

    CMsg speaker;
    speaker.ID(2046) << int32_t{0} << std::string("dan") << uint32_t{100069}
                     << std::string("loud");
    play->playPhase = 0;
    Receive(speaker);
    EXPECT_EQ(list->GetItemCount(), 2) << "dropped while loading";
    play->playPhase = 5;
    Receive(speaker);
    EXPECT_EQ(list->GetItemCount(), 3);
}

} // namespace

#include "state/play/StatisticDlg.h"
#include "state/play/TurnPlateDlg.h"

namespace {

TEST_F(PlayKeysChat, TurntableSpinsStopsSoundsAndClosesOnTheClock) {
    for (int result : {-1, 7}) {
        clock->time = 1000;
        CTurnPlateDlg dlg;
        dlg.SetResult(result);
        dlg.Show();
        ASSERT_NE(ui->FindEffect("Cirwin"), nullptr);
        // Each variable keeps the time since the first Show at which its event was first seen, and
        // 0 means not yet. With steps of 10 ms the expected times are met exactly.
        uint32_t spin = 0, target = 0, sound = 0, closed = 0;
        // The limit of 20000 ends the loop even if the wheel never closes; closed then stays 0 and
        // the check below fails instead of hanging.
        while (clock->time < 20000 && !dlg.IsClosed()) {
            clock->time += 10;
            dlg.OnEscape(); // Esc does nothing
            dlg.Show();
            const uint32_t t = clock->time - 1000;
            spin = spin == 0 && dlg.spinning != 0 ? t : spin;
            target = target == 0 && dlg.stopped != 0 ? t : target;
            sound = sound == 0 && dlg.resultSound >= 0 ? t : sound;
            closed = dlg.IsClosed() ? t : 0;
        }
        EXPECT_EQ(spin, 1000u) << result;
        EXPECT_EQ(target, 4000u) << result;
        EXPECT_EQ(sound, 7500u) << result;
        EXPECT_EQ(closed, 9500u) << result;
        // 1.0471976 is a third of pi, or 60 degrees: a result of -1 stops the wheel on the
        // negative side, 7 on the positive side, each with its own sound.
        EXPECT_FLOAT_EQ(dlg.targetRadians, result == -1 ? -1.0471976f : 1.0471976f);
        EXPECT_EQ(dlg.resultSound, result == -1 ? 60 : 59);
    }
}

// A dialog opened over the spinning wheel (the results, had they come early) takes the one
// dialog screen and the wheel with it: the turntable keeps its clock and leaves that
// dialog's screen standing when it closes.
TEST_F(PlayKeysChat, TurntableLeavesTheScreenOfADialogOpenedOverIt) {
    clock->time = 1000;
    auto wheel = std::make_unique<CTurnPlateDlg>();
    wheel->SetResult(2);
    wheel->Show();
    while (wheel->spinning == 0) {
        clock->time += 10;
        wheel->Show();
    }
    // The results are opened only once the wheel is turning, so that its screen is taken away in
    // the middle of the run. The control "ok" stands for the results' screen from here on.
    CStatisticDlg results(0, 0, 0);
    results.Show();
    ASSERT_NE(ui->FindControl("ok"), nullptr);
    while (clock->time < 20000 && !wheel->IsClosed()) {
        clock->time += 10;
        wheel->Show();
    }
    EXPECT_TRUE(wheel->IsClosed());
    EXPECT_EQ(wheel->resultSound, 59);
    // The wheel is destroyed before the last check, so neither its closing nor its destructor may
    // take down a screen that now belongs to another dialog.
    wheel.reset();
    EXPECT_NE(ui->FindControl("ok"), nullptr) << "the wheel closed the results' screen";
}

TEST_F(PlayKeysChat, TurntableResultOncePerStateAndBoundedByThePlayers) {
    CPlayerInfo other;
    room.places[1] = &other;
    // Both places are marked taken before Build, because the state takes its number of players at
    // the start, and 4026 must bring one byte for each of them.
    room.placeStates[0] = room.placeStates[1] = CRoomMgr::kPlaceTaken;
    Build();
    ASSERT_EQ(play->playersAtStart, 2u);
    CMsg shortResult;
    shortResult.ID(4026) << uint8_t{3};
    Receive(shortResult);
    EXPECT_EQ(play->turnPlate, nullptr) << "fewer bytes than players: dropped";
    CMsg result;
    // The bytes follow the places: 255 goes to the local player's pose and 3 to the other's. The
    // wheel's result comes out as 3, not as the local player's 255.
    result.ID(4026) << uint8_t{255} << uint8_t{3};
    Receive(result);
    ASSERT_NE(play->turnPlate, nullptr);
    EXPECT_EQ(play->turnPlateResult, 3);
    EXPECT_EQ(other.pose, 3);
    EXPECT_EQ(users.GetLocalPlayer()->pose, 255);
    CMsg again;
    again.ID(4026) << uint8_t{1} << uint8_t{1};
    Receive(again);
    EXPECT_EQ(other.pose, 3) << "a second result is ignored";
    // The state leaves here and not in TearDown, because other is a local of this test and is gone
    // by then, while room.places[1] would still point to it.
    play->Leave();
    play.reset();
}

} // namespace

namespace {

// The send button tells the speakers left from the first frame: of the equipped kind, or
// that none is equipped.
TEST_F(PlayKeysChat, TheSpeakerButtonTellsTheSpeakersLeftAtLoad) {
    // The two counts differ, so a tip that reads the wrong one shows at once. The equipped item
    // and both counts are set before Build, as the tip must be right without a further step.
    const struct {
        int32_t equipped, small, big;
        const char* tip;
    } cases[] = {{100000, 3, 7, "剩余小喇叭个数: 3"},
                 {100140, 3, 7, "剩余大喇叭个数: 7"},
                 {kEmptyItem, 3, 7, "没有喇叭"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.equipped);
        CPlayerInfo* own = users.GetLocalPlayer();
        own->functionItems[3].itemId = c.equipped;
        own->smallSpeakerCount = c.small;
        own->itemCounts[0] = c.big;
        Build();
        Ctl2D::CCtlBase* button = ui->FindControl("ChatSendButton");
        ASSERT_NE(button, nullptr);
        auto* tip = dynamic_cast<Ctl2D::CCtlTip*>(button->GetTip());
        ASSERT_NE(tip, nullptr);
        // The expected text is written in UTF-8 and converted, since the label holds its text in
        // GBK.
        EXPECT_EQ(tip->GetLabel()->GetText(), plat::Gbk(c.tip));
        play->Leave();
        play.reset();
    }
}

// A drum item loses its new flag up to 3 steps after its start (the judge widens) and
// ends once its last step is behind.
TEST_F(PlayKeysChat, DrumItemsFollowTheSteps) {
    room.subMode = 4;
    Build();
    // The item runs from step 2 to step 6. At step 5 it is 3 steps old and loses the flag; at step
    // 6 it is 4 steps old, so the flag stays, and the last step itself still counts as on. Step 7
    // ends it and leaves the flag untouched.
    const struct {
        uint32_t step;
        uint8_t on, fresh;
    } cases[] = {{2, 1, 0}, {5, 1, 0}, {6, 1, 1}, {7, 0, 1}};
    for (const auto& c : cases) {
        play->drumOn[0] = 1;
        play->drumNew[0] = 1;
        play->drumFrom[0] = 2;
        play->drumTo[0] = 6;
        play->stepIndex = c.step;
        play->StepDrum();
        EXPECT_EQ(play->drumOn[0], c.on) << c.step;
        EXPECT_EQ(play->drumNew[0], c.fresh) << c.step;
    }
    room.subMode = 0;
}

} // namespace
