// Room characters: the walk grid, walking and blocked steps, chat actions and voices, the
// kneel and hug words with their counts, pet commands and following, the expression steps
// and the binding to the chat bubble.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlLabel.h"
#include "character/Avatar.h"
#include "character/RoomChar.h"
#include "character/WalkMask.h"
#include "data/PlayerInfo.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "system/BillboardSet.h"
#include "system/CameraMgr.h"
#include "system/File.h"
#include "system/Motion.h"
#include "system/MotionLibrary.h"
#include "system/ResourceMgr.h"
#include "system/Skeleton.h"
#include "tests/character/CharFixture.h"
#include "tools/charkit/CharKit.h"

namespace {

using plat::Gbk;

// A grid with every cell walkable but the rectangle [x0, x1) x [z0, z1) in room units.
WalkGrid OpenGrid() {
    // Cells lie row by row, so a cell's index is its row times 748 plus its column. Every cell
    // starts walkable; a test that needs a wall clears cells afterwards.
    return WalkGrid(static_cast<size_t>(CRoomChar::kGridWidth) * CRoomChar::kGridHeight, true);
}

// Members are destroyed in reverse order, so world goes last, after the users and the motion
// library. Characters made by the tests are locals and go before the record and the grid they were
// given.
class RoomChars : public ::testing::Test {
protected:
    void SetUp() override {
        chartest::WriteBiped("male.hrc");
        // Pets come from their archive's folder (loose files stand in for it).
        std::filesystem::create_directories("Datas/petavatar");
        chartest::WriteBiped("Datas/petavatar/chongwu.hrc");
        library = std::make_unique<CMotionLibrary>();
        users = std::make_unique<CUserMgr>();
        record.sex = 1;
        std::strcpy(record.name, "walker");
        grid = OpenGrid();
    }
    // The character is built from the record as it stands at the call, so a test has to change the
    // sex, name or pet first. With a pet, the record takes over the entry and keeps it, so later
    // characters made in the same test get it as well.
    std::unique_ptr<CRoomChar> Make(bool withPet = false) {
        if (withPet) {
            auto pet = std::make_unique<CPetEntry>();
            pet->petValue = 1000003;
            record.carriedPetId = 9;
            record.SetRoomPet(std::move(pet));
        }
        CSkeleton* s = world.cache->GetSkeleton("male.hrc");
        CAvatar* avatar = CAvatar::Create(s);
        // This gives back the test's own reference from the cache; the avatar goes on using the
        // skeleton.
        s->Release();
        return std::make_unique<CRoomChar>(&record, avatar, &grid);
    }

    chartest::World world;
    std::unique_ptr<CMotionLibrary> library;
    std::unique_ptr<CUserMgr> users;
    CPlayerInfo record;
    WalkGrid grid;
};

// A cell is one unit wide. Columns grow with x from about -444.4 and rows grow as z falls from
// about 262.3. So (302.9, -262.0) gives column 747.3 and row 524.3, cut to 747 and 524, the last
// cell. The points at -444.5 and 262.4 lie just outside: their offsets are slightly negative, and
// a plain cast to int would cut them to 0 and find the open first cell.
TEST_F(RoomChars, GridCellsAndTheirBounds) {
    WalkGrid one(static_cast<size_t>(CRoomChar::kGridWidth) * CRoomChar::kGridHeight, false);
    one[0] = true;                                    // column 0, row 0
    one[static_cast<size_t>(524) * 748 + 747] = true; // the last cell
    struct Case {
        float x, z;
        bool walkable;
    } cases[] = {
        {-444.4f, 262.3f, true},  {-443.5f, 261.5f, true},   {-442.0f, 262.3f, false},
        {310.0f, 262.3f, false},  {-444.4f, -270.0f, false}, {-444.5f, 262.3f, false},
        {-444.4f, 262.4f, false}, {302.9f, -262.0f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CRoomChar::IsWalkableOn(&one, c.x, c.z), c.walkable) << c.x << ", " << c.z;
    }
    // A grid shorter than its cells: bits beyond it are not walkable.
    WalkGrid shortGrid(10, true);
    // Offset 9 is the last of the ten cells; offset 10 is a valid column of the room but has no
    // entry in this grid.
    EXPECT_TRUE(CRoomChar::IsWalkableOn(&shortGrid, -444.4f + 9, 262.3f));
    EXPECT_FALSE(CRoomChar::IsWalkableOn(&shortGrid, -444.4f + 10, 262.3f));
    EXPECT_FALSE(CRoomChar::IsWalkableOn(nullptr, 0, 0));
}

// A step of 200 ms covers 12 units. Direction 0 goes towards larger z and direction 1 towards
// smaller x. A blocked walk still turns the character, here to 270, and only the position stays. A
// number that is no direction, such as 9, changes neither.
TEST_F(RoomChars, WalkingMovesTurnsAndStopsOnlyWhereItMay) {
    struct Case {
        int32_t direction;
        bool blocked;
        float x, z, facing;
    } cases[] = {
        {0, false, 0, 12, 180},
        {1, false, -12, 0, 90},
        {3, true, 0, 0, 270},
        {9, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        grid = OpenGrid();
        if (c.blocked) {
            // The start at (0, 0) is column 444, row 262. The wall covers columns 445 to 469 of
            // that row, so it holds both the next cell and the one 12 units further on, column
            // 456.
            for (int u = 445; u < 470; ++u) {
                grid[262 * 748 + u] = false;
            }
        }
        auto ch = Make();
        ch->position = D3DXVECTOR3(0, 0, 0);
        ch->facing = 0;
        ch->Walk(c.direction);
        // The distance comes from the time that passes between Walk and UpdateWalk, so the clock
        // has to move between the two calls.
        world.clock->time += 200;
        ch->UpdateWalk();
        EXPECT_NEAR(ch->position.x, c.x, 1e-3) << c.direction;
        EXPECT_NEAR(ch->position.z, c.z, 1e-3) << c.direction;
        EXPECT_FLOAT_EQ(ch->facing, c.facing) << c.direction;
        EXPECT_TRUE(ch->walking) << "a blocked walk keeps walking";
    }
}

TEST_F(RoomChars, WalkOnTheSceneLoadedMask) {
    // The rectangle spans x from -50 to 30 and z from -20 to 40. From (-45, 0) a step left would
    // end at x = -57, and from (25, 35) a step ahead would end at z = 47, both off the floor.
    const std::vector<uint8_t> bytes = charkit::BuildMask({{-50, -20, 30, 40}});
    CWalkMask mask;
    ASSERT_TRUE(mask.LoadFromMemory(bytes.data(), bytes.size()));
    struct Case {
        float x, z;
        int32_t direction;
        float endX, endZ;
    } cases[] = {
        {-45, 0, 0, -45, 12}, // inside: moves
        {-45, 0, 1, -45, 0},  // would leave the floor on the left: stays
        {25, 35, 0, 25, 35},  // would leave it at the far edge
    };
    for (const Case& c : cases) {
        CSkeleton* s = world.cache->GetSkeleton("male.hrc");
        CAvatar* avatar = CAvatar::Create(s);
        s->Release();
        CRoomChar ch(&record, avatar, mask);
        ch.position = D3DXVECTOR3(c.x, 0, c.z);
        EXPECT_EQ(ch.IsWalkable(ch.position), 1);
        ch.Walk(c.direction);
        world.clock->time += 200;
        ch.UpdateWalk();
        EXPECT_NEAR(ch.position.x, c.endX, 1e-3) << c.x << ", " << c.z << " " << c.direction;
        EXPECT_NEAR(ch.position.z, c.endZ, 1e-3) << c.x << ", " << c.z << " " << c.direction;
    }
    CWalkMask empty;
    // A mask that was never loaded has no floor, so even the corner of the room is not walkable.
    EXPECT_FALSE(CRoomChar::IsWalkableOn(empty, -444.4f, 262.3f));
    // A float this large does not fit an int, and converting it is undefined in C++, so the range
    // has to be checked before a cell index is made.
    EXPECT_FALSE(CRoomChar::IsWalkableOn(mask, 1e30f, 0));
}

// The whole line must equal the word, with upper and lower case alike, so "hello!" finds nothing.
// The word lists depend on the sex: the same Chinese greeting plays action 4 for a woman and
// nothing for a man. An action may come without a voice, as "kick" does.
TEST_F(RoomChars, ChatWordsPickActionsAndVoices) {
    struct Case {
        uint8_t sex;
        const char* text;
        int action;
        const char* voice;
    } cases[] = {
        {1, "hello", 4, "SE\\MAN_4.wav"},
        {1, "Hello", 4, "SE\\MAN_4.wav"},
        {1, "hello!", -1, ""},
        {0, "kick", 7, ""},
        {0, Gbk("哈啰"), 4, "SE\\WOMAN_4.wav"},
        {0, "-_-||", 6, "SE\\WOMAN_6.wav"},
        {1, Gbk("哈啰"), -1, ""},
    };
    for (const Case& c : cases) {
        record.sex = c.sex;
        // A new character for each case starts with no gesture and no voice, so the cases without
        // a match cannot pick up the result of the one before.
        auto ch = Make();
        ch->PlayChatAction(c.text);
        EXPECT_EQ(CRoomChar::ChatAction(c.text, c.sex == 1), c.action) << c.text;
        EXPECT_EQ(ch->gesturePlaying, c.action >= 0 ? 1 : 0) << c.text;
        EXPECT_STREQ(ch->GetLastVoice(), c.voice) << c.text;
    }
}

// The chat line itself goes out in each case as message 3011. Message 3034 follows only if the
// word belongs to the player's sex, a count is left and the server time is late enough: 9000 will
// do, 7999 will not. Only then does the count fall by one; otherwise it keeps its value.
TEST_F(RoomChars, KneelAndHugWordsSpendTheirCounts) {
    struct Case {
        uint32_t server;
        const char* text;
        int32_t count;
        bool sends;
        int32_t left;
    } cases[] = {
        {9000, Gbk("跪"), 2, true, 1},    {9000, Gbk("跪"), 0, false, 0},
        {7999, Gbk("跪"), 2, false, 2},   {9000, Gbk("嫁给我"), 1, true, 0},
        {9000, Gbk("害羞"), 1, false, 1}, // a female word
    };
    for (const Case& c : cases) {
        CPlayerInfo local;
        local.sex = 1;
        std::strcpy(local.name, "me");
        local.petWordCounts[0] = c.count;
        // The counts are read back through the pointer returned here, as the spending is checked
        // on the user manager's entry.
        CPlayerInfo* mine = users->AddUser(&local, true, true);
        world.timer->now = c.server;
        // Without this the messages of the case before would be counted again.
        world.net->sent.clear();
        auto ch = Make();
        Ctl2D::CCtlChatBubble bubble;
        ch->BindChatControl(&bubble);
        // What the bubble does when the player sends a line.
        bubble.SendList().Fire2(reinterpret_cast<uintptr_t>(static_cast<Ctl2D::IControl*>(&bubble)),
                                reinterpret_cast<uintptr_t>(c.text));
        ASSERT_GE(world.net->sent.size(), 1u);
        EXPECT_EQ(world.net->sent[0].GetID(), 3011);
        char line[32] = {};
        world.net->sent[0] >> line;
        EXPECT_STREQ(line, c.text);
        EXPECT_EQ(world.net->sent.size(), c.sends ? 2u : 1u) << c.server << " " << c.count;
        if (c.sends && world.net->sent.size() == 2) {
            // Starting from 9 shows that the 0 checked below was really read from the message.
            uint8_t code = 9;
            world.net->sent[1] >> code;
            EXPECT_EQ(world.net->sent[1].GetID(), 3034);
            EXPECT_EQ(code, 0);
        }
        EXPECT_EQ(mine->petWordCounts[0], c.left);
        // The bubble is still alive here, so the character must take itself off the list; an entry
        // left behind would let the next line sent call a destroyed object.
        ch.reset();
        EXPECT_EQ(bubble.SendList().Size(), 0u) << "the character leaves the bubble's list";
    }
}

TEST_F(RoomChars, OnlyTheOwnBubbleTakesInputAndALineShownHidesIt) {
    CCameraMgr cameras; // the room's view: the anchor is a point on the screen
    cameras.Update();
    for (uint8_t own : {uint8_t{1}, uint8_t{0}}) {
        Ctl2D::CCtlChatBubble bubble; // outlives the character, as the room's controls do
        // As the rooms create theirs.
        const RECT rect{-20, -220, 151, -109};
        ASSERT_TRUE(bubble.Create(&rect, nullptr, false));
        auto ch = Make();
        // cameraFollow marks the player's own character and is set before the binding, as the
        // input state is checked right after it.
        ch->cameraFollow = own;
        ch->BindChatControl(&bubble);
        EXPECT_EQ(bubble.IsInputEnabled(), own == 1);
        EXPECT_EQ(bubble.IsInputShown(), own == 1);
        SetCurrentArc("Datas\\Avatar.bin");
        ch->ShowBubble("hi");
        EXPECT_FALSE(bubble.IsInputShown());
        EXPECT_EQ(GetCurrentArc(), "Datas\\Avatar.bin") << "the avatars' selection stays";
        // The selection is global, so it is cleared to keep it out of the next round and of other
        // tests.
        ClearCurrentArc();
        EXPECT_EQ(bubble.SendList().Size(), 1u);

        // Wherever it stood, the bubble takes its rectangle's place from the head.
        bubble.m_x = bubble.m_y = -77;
        ch->position = D3DXVECTOR3(own ? -40.0f : 30.0f, 0, own ? 20.0f : -10.0f);
        // The order matters: the first Update passes the new position on, UpdateTransform computes
        // the bones from it, and only the second Update can find the head there.
        ch->Update();
        ch->GetAvatar()->UpdateTransform(false);
        ch->Update(); // the bones of the frame before
        EXPECT_GT(ch->anchorY, 0.0f) << "the head on the screen";
        // The offsets are the left and top of the rectangle given to Create. With the head at
        // (400, 300) the bubble stands at (380, 80).
        EXPECT_EQ(bubble.m_x, ch->anchorX - 20) << "the bubble follows the head";
        EXPECT_EQ(bubble.m_y, ch->anchorY - 220);
    }
}

// A character listens to one bubble at a time, so binding a new one must remove it from the old
// one's list, or a line typed there would still reach it.
TEST_F(RoomChars, BoundControlsMayGoFirstAndRebindingLeavesTheOldBubble) {
    auto ch = Make();
    auto first = std::make_unique<Ctl2D::CCtlChatBubble>();
    Ctl2D::CCtlChatBubble second;
    ch->BindChatControl(first.get());
    ch->BindChatControl(&second);
    EXPECT_EQ(first->SendList().Size(), 0u);
    EXPECT_EQ(second.SendList().Size(), 1u);
    ch->BindChatControl(first.get());
    EXPECT_EQ(second.SendList().Size(), 0u);
    EXPECT_EQ(ch->GetChatControl(), first.get());

    // Destroyed while bound: the character no longer reaches it.
    auto tag = std::make_unique<Ctl2D::CCtlLabel>();
    ch->label = tag.get();
    // The controls go before the character here. Its references must turn to null by themselves,
    // since nothing tells it to unbind.
    first.reset();
    tag.reset();
    EXPECT_EQ(ch->GetChatControl(), nullptr);
    EXPECT_EQ(ch->label.Get(), nullptr);
    // With both controls gone, neither call may touch them, and a later binding to another bubble
    // has to work as usual.
    ch->Update();
    ch->ShowBubble("gone");
    ch->BindChatControl(&second);
    ch.reset();
    EXPECT_EQ(second.SendList().Size(), 0u);
}

TEST_F(RoomChars, PetsFollowAndTakeCommands) {
    auto ch = Make(true);
    ASSERT_NE(ch->GetPetAvatar(), nullptr);
    ASSERT_NE(ch->GetBoard(0), nullptr);
    ASSERT_NE(ch->GetBoard(1), nullptr);
    EXPECT_EQ(ch->GetBoard(1)->Billboards().size(), 1u);
    // Pet words match without regard to case, but only as the whole text.
    EXPECT_EQ(CRoomChar::PetWord("RUN"), 2);
    EXPECT_EQ(CRoomChar::PetWord(Gbk("做动作2")), 10);
    EXPECT_EQ(CRoomChar::PetWord("run!"), -1);
    ch->PetCommand("run");
    EXPECT_TRUE(ch->petCommandPlaying);

    struct Case {
        float dx, dz;
        float endX, endZ;
        bool idles;
    } cases[] = {{-4, -4, -3.9f, -3.9f, true}, {4, 4, 4.1f, 4.1f, false}};
    const D3DXVECTOR3 target(10, 0, 10);
    for (const Case& c : cases) {
        ch->walking = 0;
        // The first case sets this flag to 0, so it must be set again for the second, which
        // expects to find it unchanged.
        ch->petShouldIdle = 1;
        ch->SetPetPosition(D3DXVECTOR3(target.x + c.dx, 0, target.z + c.dz));
        ch->PetFollow(target);
        EXPECT_NEAR(ch->GetPetPosition().x, target.x + c.endX, 1e-4);
        EXPECT_NEAR(ch->GetPetPosition().z, target.z + c.endZ, 1e-4);
        EXPECT_EQ(ch->petShouldIdle, c.idles ? 0 : 1);
    }

    // A far pet moves a hundredth of the way and faces away from the target.
    ch->SetPetPosition(D3DXVECTOR3(110, 0, 10));
    ch->PetFollow(target);
    EXPECT_NEAR(ch->GetPetPosition().x, 109, 1e-4);
    EXPECT_NEAR(ch->GetPetAngle(), 3.14159265f / 2, 1e-5);
}

TEST_F(RoomChars, ExpressionsWithoutAChoiceFinish) {
    auto ch = Make(true);
    ch->expressionTrigger = 1;
    ch->moodA = -5;
    ch->moodB = -5;
    int guard = 0;
    // 600 ms pass in each round so that timed steps can end. The guard stops the loop after 20
    // rounds if the trigger is never cleared, and the check after it then fails.
    while (ch->expressionTrigger && guard++ < 20) {
        world.clock->time += 600;
        ch->UpdatePetExpression();
    }
    EXPECT_FALSE(ch->expressionTrigger) << "step 4 with no choice goes to the end";
    EXPECT_EQ(ch->GetExpressionStep(), 1);

    // Moods in the calm band show nothing at all.
    ch->expressionTrigger = 1;
    // With both moods at 50 there is nothing to choose, so the step stays at 1. Lowering moodB to
    // 10 is enough to move on to step 2 in the next call, with no new trigger and no time passing.
    ch->moodA = 50;
    ch->moodB = 50;
    ch->UpdatePetExpression();
    EXPECT_EQ(ch->GetExpressionStep(), 1);
    ch->moodB = 10; // adds choice 2
    ch->UpdatePetExpression();
    EXPECT_EQ(ch->GetExpressionStep(), 2);
}

TEST_F(RoomChars, NamesAreCutOnCharacterBoundaries) {
    // The zeros also end the string: the copy below writes 29 letters without a terminator, and
    // strcat needs one to find the end.
    std::memset(record.name, 0, sizeof record.name);
    std::memcpy(record.name, std::string(29, 'a').c_str(), 29);
    // These two bytes are one GBK character, at bytes 30 and 31 of the name. A cut at 30 would
    // keep half of it, so the whole character is dropped and 29 bytes remain. The plain letters
    // below fill all 30.
    std::strcat(record.name, "\xC4\xE3");
    auto ch = Make();
    EXPECT_EQ(std::strlen(ch->name), 29u);
    std::strcpy(record.name, std::string(32, 'b').c_str());
    ch = Make();
    EXPECT_EQ(std::strlen(ch->name), 30u);
}

} // namespace

namespace {

// UpdateIdle renews idleStamp when the loop comes round. The test notes the stamp of the first
// frame, collects each new value after it and checks that the first renewal comes about one length
// of the clip later.
TEST_F(RoomChars, IdleActionsComeOnlyWhenTheLoopComesRound) {
    chartest::WriteMotion("loop.mot", 30); // one second at the player's speed
    CMotion* loop = world.cache->GetMotion("loop.mot");
    ASSERT_NE(loop, nullptr);
    auto ch = Make();
    ch->GetAvatar()->PlayMotion(loop, 1, false, 0, 0);
    // A fixed seed makes the random choice of idle actions the same in each run.
    std::srand(7);
    int32_t firstStamp = -2;
    std::vector<uint32_t> renewals;
    for (int frame = 0; frame < 130; ++frame) { // about two seconds
        world.clock->Update();
        ch->UpdateIdle();
        if (frame == 0) {
            firstStamp = ch->idleStamp;
        } else if (ch->idleStamp != firstStamp &&
                   (renewals.empty() || renewals.back() != static_cast<uint32_t>(ch->idleStamp))) {
            renewals.push_back(static_cast<uint32_t>(ch->idleStamp));
        }
        ch->GetAvatar()->UpdateTransform(false);
        // From here on the loop is no longer what plays, so later stamps would say nothing about
        // it.
        if (ch->idlePending) {
            break; // an idle action took over
        }
    }
    ASSERT_FALSE(renewals.empty()) << "the loop came round at least once";
    // The clip lasts 1000 ms, and one frame of 16 ms is allowed for. If the first stamp is 5000,
    // the renewal may not come before 5984.
    EXPECT_GE(renewals[0] - static_cast<uint32_t>(firstStamp), 1000u - 16u)
        << "not on the clip's first frames";
    loop->Release();
}

} // namespace
