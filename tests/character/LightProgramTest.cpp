// Light programs on the fake frame clock: lamp groups, the floor's pattern timeline, the
// scrolling backdrop, the board's rests, the night room's glide, the room lamps, the
// community's highlight flags, and counters that carry on into the next scene of a type.
#include <cmath>

#include "system/Mesh.h"
#include "system/Model.h"
#include "tests/character/StageFixture.h"

namespace {

using test::StageTest;

class LightProgram : public StageTest {
protected:
    // Frames 10 ms apart until the next tick of period ms after the scene's load.
    void Tick(CStageScene& scene, uint32_t period) { Run(scene, period); }

    // A read fails the test if MATERIAL_TEXOFFSET is not set, so a program that writes an offset
    // without the flag is caught. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value; the offset is still returned after a failure.
    static float ScrollV(const CStageScene& scene, uint32_t k, uint32_t material = 0) {
        const MeshMaterial* m = scene.models[k]->GetMaterial(material);
        EXPECT_NE(m->flags & MATERIAL_TEXOFFSET, 0u);
        return m->offsetV;
    }
};

// Objects 0 to 55 form the first group and 56 to 71 the second. Each group lights one more lamp
// per tick until it is full, then has one tick all dark and one all lit, so the cycles last 59 and
// 19 ticks. At tick 56 the first group is just full, while the second is at 56 mod 19 = 18, its
// all-lit tick.
TEST_F(LightProgram, LampGroupsFillUpThenShowAllDarkAndAllLit) {
    WriteType(6);
    CStageScene scene(6);
    const uint32_t dark = scene.lightTextures[0];
    const uint32_t lit = scene.lightTextures[1];
    // With equal textures every lamp would count as lit and as dark, and the sums below would mean
    // nothing.
    ASSERT_NE(dark, lit);
    const auto litIn = [&](uint32_t first, uint32_t count) {
        uint32_t n = 0;
        for (uint32_t k = first; k < first + count; ++k) {
            n += Shown(scene, k) == lit ? 1 : 0;
        }
        return n;
    };
    // Tick t shows counter t of the group of 56 and t mod 19 of the group of 16.
    struct Row {
        uint32_t tick, first56, second16;
    };
    const Row rows[] = {{0, 0, 0},   {1, 1, 1},    {16, 16, 16}, {17, 17, 0}, {18, 18, 16},
                        {19, 19, 0}, {56, 56, 16}, {57, 0, 0},   {58, 56, 1}, {59, 0, 2}};
    uint32_t done = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tick);
        // done carries over from row to row, so the rows must stay in rising order. Row 0 runs one
        // tick, and the row for 56 runs the 37 ticks from 20 to 56.
        for (; done <= r.tick; ++done) {
            Tick(scene, 300);
        }
        EXPECT_EQ(litIn(0, 56), r.first56);
        EXPECT_EQ(litIn(56, 16), r.second16);
        EXPECT_EQ(
            litIn(0, 72) +
                [&] {
                    uint32_t n = 0;
                    for (uint32_t k = 0; k < 72; ++k) {
                        n += Shown(scene, k) == dark ? 1 : 0;
                    }
                    return n;
                }(),
            72u)
            << "every lamp shows one of the two";
    }
}

TEST_F(LightProgram, TheFloorPlaysItsPatternsEvery300MsAndCarriesOnInTheNextScene) {
    WriteType(3);
    // An ASSERT in this lambda leaves only the lambda, so the test goes on with the next step
    // after a mismatch.
    const auto expectPattern = [&](const CStageScene& scene, uint32_t p) {
        // A stride of 17 samples tiles across the whole floor without comparing each one.
        for (uint32_t k = 0; k < kFloorTiles; k += 17) {
            ASSERT_EQ(Shown(scene, k), scene.lightTextures[FloorPatterns()[p][k]])
                << "pattern " << p << " tile " << k;
        }
    };
    {
        // The block destroys this scene before the next one is built. The counter is held by
        // LightPrograms(), not by the scene, so it outlasts it.
        CStageScene scene(3);
        Run(scene, 290);
        EXPECT_EQ(LightPrograms().floorCounter, 0u) << "nothing before 300 ms";
        Tick(scene, 10);
        expectPattern(scene, 0);
        for (int i = 0; i < 22; ++i) {
            Tick(scene, 300);
        }
        expectPattern(scene, 22);
        // The counter already names the pattern after the one shown: pattern 22 is on the floor
        // and the counter is 23. The next scene starts from that count and is expected to show
        // pattern 0, then 1.
        EXPECT_EQ(LightPrograms().floorCounter, 23u);
    }
    CStageScene next(3);
    Run(next, 300);
    expectPattern(next, 0);
    Run(next, 300);
    expectPattern(next, 1);
    // A pattern has value 1 as its ground colour.
    for (uint32_t p = 0; p < kFloorPatternCount; ++p) {
        uint32_t counts[6] = {};
        for (uint8_t v : FloorPatterns()[p]) {
            // This must come before the increment, since v is the index into the six counts.
            ASSERT_LT(v, 6);
            ++counts[v];
        }
        for (uint32_t v = 0; v < 6; ++v) {
            // The comparison is strict, so a value that ties with value 1 fails too.
            EXPECT_TRUE(v == 1 || counts[v] < counts[1]) << "pattern " << p << " value " << v;
        }
    }
}

// One step every 30 ms moves both houses left by 1. The pair swaps ends without a gap, because a
// house that reaches -2168 is put at 2168 in the same step that brings the other one to 0.
TEST_F(LightProgram, TheTwoHousesStay2168ApartAndJumpFromTheLeftEndToTheRight) {
    WriteType(10);
    CStageScene scene(10);
    Run(scene, 30);
    EXPECT_FLOAT_EQ(scene.nodes[0]->GetLocalPosition().x, -1.0f);
    EXPECT_FLOAT_EQ(scene.nodes[1]->GetLocalPosition().x, 2167.0f);
    EXPECT_TRUE(scene.nodes[0]->IsDirty());
    // Setting the positions by hand puts the houses one step before the jump; getting there by
    // running would take 2166 more steps, about 65 seconds of frames.
    LightPrograms().houseX1 = -2167.0f;
    LightPrograms().houseX2 = 1.0f;
    Run(scene, 30);
    EXPECT_FLOAT_EQ(scene.nodes[0]->GetLocalPosition().x, 2168.0f);
    EXPECT_FLOAT_EQ(scene.nodes[1]->GetLocalPosition().x, 0.0f);
}

TEST_F(LightProgram, TheBoardRestsTwoSecondsAtItsStartAndAtItsHalf) {
    WriteType(12);
    // This is set before the scene is built, and the assertion after it makes sure the scene still
    // comes out as type 12.
    room->stageVariantByte = 1;
    CStageScene scene(12);
    ASSERT_EQ(scene.sceneType, 12);
    // The rest is measured from boardTime, so setting it to the current time makes the 2000 ms
    // start here.
    LightPrograms().boardTime = clock->time;
    Run(scene, 1990);
    EXPECT_EQ(LightPrograms().boardV, 0.0f) << "resting at 0";
    Run(scene, 10);
    EXPECT_FLOAT_EQ(ScrollV(scene, 0), 0.0f);
    EXPECT_FLOAT_EQ(ScrollV(scene, 0, 1), 0.0f);
    // A frame hands the material the value from before its own step: the frame at 2000 ms still
    // shows 0 and the one after it shows 0.003.
    Run(scene, 10);
    EXPECT_NEAR(ScrollV(scene, 0), 0.003f, 1e-6f) << "then a step every frame";
    // Up to just past the half, where it rests again.
    int frames = 0;
    // Steps of 0.003 pass 0.5 at about 0.501, so the board rests slightly beyond the half and its
    // value is read back rather than assumed. The limit of 1000 frames ends the loop if the board
    // never moves.
    while (LightPrograms().boardV <= 0.5f && frames < 1000) {
        Run(scene, 10);
        ++frames;
    }
    const float half = LightPrograms().boardV;
    Run(scene, 1990);
    EXPECT_EQ(LightPrograms().boardV, half);
    Run(scene, 10);
    EXPECT_GT(LightPrograms().boardV, half);
    Run(scene, 10);
    EXPECT_NEAR(LightPrograms().boardV, half + 0.006f, 1e-5f);
}

TEST_F(LightProgram, TheNightRoomGlidesUpInItsStepsAndRestsAtZero) {
    WriteType(29);
    CStageScene scene(29);
    Run(scene, 10); // the first scroll passes at once (its timer starts at 0)
    EXPECT_FLOAT_EQ(ScrollV(scene, 0), 0.0f);
    EXPECT_FLOAT_EQ(LightPrograms().nightV, 0.0034615383f);
    Run(scene, 50);
    EXPECT_FLOAT_EQ(LightPrograms().nightV, 2 * 0.0034615383f);
    // Up to the top, down fast and then slower below 0.1, back to 0.
    bool sawTop = false;
    bool slow = false;
    // The way up takes about 0.45 / 0.0034615383 = 130 steps, so 400 steps of 50 ms leave ample
    // room for the way down and still end the loop if the glide hangs.
    for (int i = 0; i < 400 && LightPrograms().nightV > 0.0f; ++i) {
        Run(scene, 50);
        sawTop = sawTop || LightPrograms().nightDown != 0;
        // The exact comparison works only while the program assigns this very constant as its step
        // and does not compute it.
        slow = slow || LightPrograms().nightStep == -0.0033333334f;
        ASSERT_LE(ScrollV(scene, 0), 0.45f);
    }
    EXPECT_TRUE(sawTop);
    EXPECT_TRUE(slow);
    Run(scene, 10);
    const float rest = LightPrograms().nightV;
    // The last step down may overshoot, so a value slightly below 0 is allowed here; during the
    // rest it has to be exactly 0.
    EXPECT_LE(rest, 0.0f);
    Run(scene, 400);
    EXPECT_EQ(LightPrograms().nightV, 0.0f) << "resting 500 ms at 0";
}

TEST_F(LightProgram, RoomLampsLightOneByOneThenAllThenEvenAndOdd) {
    WriteType(27);
    CStageScene scene(27);
    const uint32_t off = scene.Frame(1, 0);
    const uint32_t on = scene.Frame(1, 1);
    // Character k of the string stands for object 5 + k, so "01010101" means that objects 6, 8, 10
    // and 12 are lit.
    const auto lamps = [&] {
        std::string s;
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t a = Shown(scene, 5 + k, 0);
            EXPECT_EQ(a, Shown(scene, 5 + k, 1)) << "every material alike";
            // The question mark keeps a lamp with some third texture from passing as a dark one.
            s += a == on ? '1' : (a == off ? '0' : '?');
        }
        return s;
    };
    std::vector<std::string> steps;
    for (int i = 0; i < 25; ++i) {
        Run(scene, 150);
        steps.push_back(lamps());
    }
    EXPECT_EQ(steps[0], "10000000");
    EXPECT_EQ(steps[7], "00000001");
    EXPECT_EQ(steps[8], "11111111");
    EXPECT_EQ(steps[10], "00000000");
    EXPECT_EQ(steps[13], "11111111");
    EXPECT_EQ(steps[16], "01010101");
    EXPECT_EQ(steps[17], "10101010");
    EXPECT_EQ(steps[23], "10101010");
    // The whole sequence takes 24 steps of 150 ms, 3.6 seconds, and then starts over.
    EXPECT_EQ(steps[24], steps[0]);
}

TEST_F(LightProgram, CommunityBuildingsCycleOnlyWhileHighlighted) {
    WriteType(26);
    CStageScene scene(26);
    // Each pair is an object and the index of its frame array.
    const std::pair<uint32_t, uint32_t> buildings[] = {{0, 0}, {2, 1}, {7, 2},
                                                       {8, 3}, {9, 4}, {13, 5}};
    for (int i = 0; i < 3; ++i) {
        Run(scene, 200);
    }
    for (const auto& [object, array] : buildings) {
        EXPECT_EQ(Shown(scene, object), scene.Frame(array, 0)) << object;
    }
    EXPECT_EQ(LightPrograms().homeFrame, 0u);
    scene.highlightFlags[CStageScene::kExit] = 1;
    scene.highlightFlags[CStageScene::kLamps] = 1;
    for (int i = 0; i < 3; ++i) {
        Run(scene, 200);
    }
    // Three highlighted ticks show frames 0, 1 and 2. Object 0 stays at frame 0, which shows that
    // the two flags do not set the other buildings going.
    EXPECT_EQ(Shown(scene, 9), scene.Frame(4, 2));
    EXPECT_EQ(Shown(scene, 7), scene.Frame(2, 2));
    EXPECT_EQ(Shown(scene, 8), scene.Frame(3, 2));
    EXPECT_EQ(Shown(scene, 0), scene.Frame(0, 0));
    // Clearing the flag must put the building back to frame 0 and its counter to 0, not just stop
    // it where it is.
    scene.highlightFlags[CStageScene::kExit] = 0;
    Run(scene, 200);
    EXPECT_EQ(Shown(scene, 9), scene.Frame(4, 0));
    EXPECT_EQ(LightPrograms().exitFrame, 0u);
}

TEST_F(LightProgram, FrameCyclesOfTheOtherTypes) {
    // type, object, frame array, period, frames in the cycle.
    struct Case {
        int32_t type;
        uint32_t object, array, period, count;
    };
    const Case cases[] = {
        {4, 0, 0, 100, 32},  {5, 1, 0, 500, 4},   {11, 3, 0, 300, 4},  {11, 6, 1, 300, 9},
        {14, 7, 0, 250, 28}, {17, 0, 0, 150, 30}, {18, 3, 0, 500, 12}, {18, 7, 3, 150, 10},
        {19, 15, 0, 200, 3}, {20, 1, 0, 80, 24},  {21, 12, 0, 100, 2}, {22, 1, 2, 125, 2},
        {24, 1, 0, 500, 5},  {25, 4, 3, 30, 4},   {29, 3, 2, 600, 9},  {29, 4, 3, 700, 6},
        {27, 0, 0, 125, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " object " << c.object);
        WriteType(c.type);
        // The counters outlive a scene and some types occur twice in the table, so without this
        // reset a later case would start in the middle of its cycle.
        ResetLightProgramsForTest();
        CStageScene scene(c.type);
        ASSERT_EQ(scene.FrameCount(c.array) >= c.count || c.type == 21, true);
        std::vector<uint32_t> seen;
        // The extra tick shows the wrap: with 3 frames, ticks 0 to 3 show frames 0, 1, 2 and 0.
        for (uint32_t i = 0; i < c.count + 1; ++i) {
            Run(scene, c.period);
            seen.push_back(Shown(scene, c.object));
        }
        if (c.type != 21) {
            for (uint32_t i = 0; i < c.count; ++i) {
                EXPECT_EQ(seen[i], scene.Frame(c.array, i)) << "tick " << i;
            }
            EXPECT_EQ(seen[c.count], seen[0]) << "wraps";
        } else {
            // Step 0 of SaloonPatterns() lights only the first lamp of the row and step 1 only the
            // second, so object 12 goes from frame 1 straight back to frame 0.
            EXPECT_EQ(seen[0], scene.Frame(0, 1)) << "the first saloon step lights lamp 1";
            EXPECT_EQ(seen[1], scene.Frame(0, 0));
        }
    }
}

// The room's screen with only its first picture: the missing ones draw nothing over it, so
// it keeps the one it shows instead of turning into a bare white surface.
TEST_F(LightProgram, AMissingFrameLeavesThePictureShown) {
    WriteScene(27);
    WriteObjects(27);
    const FrameArraySpec& screen = FrameArraysOf(27)[0];
    test::WritePicture(test::FolderOf(MapObjectArchive(MapObjectsOf(27)[screen.object])) +
                       screen.names[0]);
    ResetLightProgramsForTest();
    CStageScene scene(27);
    ASSERT_NE(scene.Frame(0, 0), 0u);
    // A picture that could not be loaded is a frame of 0. Ticks 1 and 2 below reach such frames,
    // as this cycle moves on one frame every 125 ms.
    ASSERT_EQ(scene.Frame(0, 1), 0u);
    for (int tick = 0; tick < 3; ++tick) {
        Run(scene, 125);
        EXPECT_EQ(Shown(scene, 0), scene.Frame(0, 0)) << "tick " << tick;
    }
}

TEST_F(LightProgram, ScrollsOfTheOtherTypes) {
    WriteType(4);
    WriteType(14);
    {
        CStageScene scene(4);
        Run(scene, 10);
        EXPECT_NEAR(ScrollV(scene, 3), -0.25f * std::sin(0.004f), 1e-6f);
        EXPECT_NEAR(scene.models[4]->GetMaterial(0)->offsetU, 0.5f * std::sin(0.001f), 1e-6f);
    }
    CStageScene scene(14);
    Run(scene, 50);
    Run(scene, 50);
    EXPECT_NEAR(ScrollV(scene, 1), -0.004f, 1e-6f);
    // Object 4 scrolls twice as far as object 1 in the same time.
    EXPECT_NEAR(ScrollV(scene, 4), -0.008f, 1e-6f);
    EXPECT_NEAR(scene.models[0]->GetMaterial(0)->offsetU, 0.016f, 1e-6f);
}

} // namespace

namespace {

TEST(LightPatterns, TheSaloonRowRunsItsShapeAndEndsDark) {
    const auto& p = SaloonPatterns();
    const auto row = [&](uint32_t s) {
        std::string text;
        for (uint32_t k = 0; k < kSaloonLamps; ++k) {
            text += p[s][k] != 0 ? '1' : '0';
        }
        return text;
    };
    for (uint32_t s = 0; s < 24; ++s) {
        std::string one(kSaloonLamps, '0');
        // The single light crosses the twelve lamps twice: step 13 lights lamp 1 again.
        one[s % 12] = '1';
        EXPECT_EQ(row(s), one) << "step " << s;
    }
    EXPECT_EQ(row(24), "010101010101") << "even lamps, six steps";
    EXPECT_EQ(row(29), "010101010101");
    EXPECT_EQ(row(30), "000000000000");
    EXPECT_EQ(row(33), "101010101010");
    EXPECT_EQ(row(66), "110001100000") << "two pairs five apart";
    EXPECT_EQ(row(67), "000000000000");
    // The timeline closes with a pause of 27 dark steps before it can repeat.
    for (uint32_t s = kSaloonSteps - 27; s < kSaloonSteps; ++s) {
        EXPECT_EQ(row(s), "000000000000") << "step " << s;
    }
    for (uint32_t s = 0; s < kSaloonSteps; ++s) {
        for (uint32_t k = 0; k < kSaloonLamps; ++k) {
            // row() turns every value other than 0 into '1', so a stray 2 would go unseen without
            // this check.
            ASSERT_LE(p[s][k], 1);
        }
    }
}

} // namespace
