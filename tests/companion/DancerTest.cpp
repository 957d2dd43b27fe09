// The dancer's arithmetic: body scale, default parts, rotation and speed keys, and the
// composition over the desktop picture.
#include <gtest/gtest.h>

#include "character/DressTable.h"
#include "tests/companion/CoreFixture.h"

namespace {

using comptest::CoreTest;

// Sizes are ratios to the middle index 2, which gives 1. The expected values divide by 90 for sex
// 0 and by 110 for sex 1, so index 0 is 70/90 for one and 80/110 for the other. Sex 2 is expected
// to share the 90 scale (index 1 is 80/90), and an index past 4, such as 5 or 255, falls back to
// 1.
TEST(DancerFigure, BodyScaleBySexAndIndex) {
    struct Case {
        uint8_t sex, index;
        float scale;
    };
    const Case cases[] = {
        {0, 0, 70.0f / 90}, {0, 2, 1.0f}, {0, 4, 110.0f / 90}, {1, 0, 80.0f / 110},
        {1, 2, 1.0f},       {1, 4, 130.0f / 110}, {2, 1, 80.0f / 90}, {1, 5, 1.0f}, {0, 255, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.sex) << "/" << int(c.index));
        EXPECT_FLOAT_EQ(zaz::BodyScale(c.sex, c.index), c.scale);
    }
}

TEST(DancerFigure, DefaultPartsAndTheOnePiece) {
    // The dress table outlives the test, so it is emptied here and again at the end. Otherwise
    // entry 3300 would stay visible to later tests in the same process.
    GetDressTable().Clear();
    DressEntry onePiece;
    onePiece.modelName = "dress.msh";
    onePiece.partKind = kPartOnePiece + kFemaleKindStep;
    GetDressTable().Put(3300, onePiece);
    struct Case {
        const char* what;
        uint8_t sex;
        int32_t coat, trousers;
        int32_t wantFace, wantCoat, wantTrousers;
    };
    // The female defaults lie 6 above the male ones: face 900001 becomes 900007. Only empty slots
    // are filled, except that a one-piece as coat also empties the trousers, even when 2305 was
    // worn there.
    const Case cases[] = {
        {"male, empty", 1, kEmptyItem, kEmptyItem, 900001, 900003, 900004},
        {"female, empty", 0, kEmptyItem, kEmptyItem, 900007, 900009, 900010},
        {"own coat and trousers", 0, 2203, 2305, 900007, 2203, 2305},
        {"a one-piece leaves the trousers empty", 0, 3300, 2305, 900007, 3300, kEmptyItem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zaz::CPlayerInfo r;
        r.sex = c.sex;
        r.equippedItems[kPartCoat] = c.coat;
        r.equippedItems[kPartTrousers] = c.trousers;
        zaz::FillDefaultParts(r);
        EXPECT_EQ(r.equippedItems[kPartFace], c.wantFace);
        EXPECT_EQ(r.equippedItems[kPartCoat], c.wantCoat);
        EXPECT_EQ(r.equippedItems[kPartTrousers], c.wantTrousers);
        EXPECT_EQ(r.equippedItems[6], kEmptyItem) << "only the first six take defaults";
    }
    GetDressTable().Clear();
}

TEST(DancerFigure, TheCompanionsDressLoaderHasNoPropKindAndItsOwnSecondNames) {
    struct Case {
        int32_t id;
        const char* line;
        uint32_t kind;        // kNoPartKind: the line before's
        const char* second;
    };
    // A coat or one-piece gets an underscore before the extension of its second name, while the
    // two daoju lines keep theirs unchanged. Hair differs by id: 1425 turns to an .an name, 1433
    // and 2532 keep the .msh one.
    const Case cases[] = {
        {2203, "2203 star_man_coat.msh", kPartCoat, "star_man_coat_.msh"},
        {3001, "3001 fan_man_daoju.msh", kPartCoat, "fan_man_daoju.msh"},
        {3002, "3002 fan_woman_daoju.msh", kPartCoat, "fan_woman_daoju.msh"},
        {1425, "1425 cap_man_hair.msh", kPartHair, "cap_man_hair_.an"},
        {1433, "1433 cap_man_hair.msh", kPartHair, "cap_man_hair.msh"},
        {2532, "2532 lamp_man_hair.msh", kPartHair, "lamp_man_hair.msh"},
        {3300, "3300 gown_woman_one.msh", kPartOnePiece + kFemaleKindStep, "gown_woman_one_.msh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CDressTable table;
        // The leading coat line supplies the kind that a daoju line takes over, which is why 3001
        // and 3002 are expected as kPartCoat.
        const std::string text = std::string("2203 star_man_coat.msh\n") + c.line + "\n";
        ParseDressTableAs(text.data(), text.size(), &table, DressVariant::kCompanion);
        DressEntry entry;
        // Stops the test when the id is missing, since the checks below would read an entry that
        // was not filled.
        ASSERT_TRUE(table.Find(c.id, &entry));
        EXPECT_EQ(entry.partKind, c.kind);
        EXPECT_EQ(entry.displayModelName, c.second);
    }
}

TEST_F(CoreTest, ArrowKeysTurnTheDancerAndTiltItAt30DegreesAtMost) {
    Road();
    core->OnArrowKey(1, 38); // up
    // A held key turns 0.1 degree per millisecond, so 200 ms give 20 degrees.
    Tick(200);
    EXPECT_FLOAT_EQ(core->GetPitch(), 20.0f);
    Tick(200);
    EXPECT_FLOAT_EQ(core->GetPitch(), 30.0f) << "400 ms: 40 degrees asked, 30 at most";
    core->OnArrowKey(0, 37); // another key's release changes nothing
    Tick(100);
    EXPECT_FLOAT_EQ(core->GetPitch(), 30.0f);
    core->OnArrowKey(0, 38);
    core->OnArrowKey(1, 37); // left: no limit
    Tick(5000);
    // 5000 ms at 0.1 degree give 500: the yaw is neither limited nor wrapped at 360.
    EXPECT_FLOAT_EQ(core->GetYaw(), 500.0f);
    core->OnArrowKey(0, 37);
    core->OnArrowKey(1, 39); // right, from where it stopped
    Tick(1000);
    // Right subtracts from the angle reached: 500 - 100 = 400.
    EXPECT_FLOAT_EQ(core->GetYaw(), 400.0f);
}

TEST_F(CoreTest, SpeedKeysActOnReleaseWithinTheirLimits) {
    core->OnSpeedKey(1, 33);
    EXPECT_FLOAT_EQ(core->GetSpeed(), 1.0f) << "not on the press";
    for (int i = 0; i < 5; ++i) {
        core->OnSpeedKey(0, 33);
    }
    EXPECT_FLOAT_EQ(core->GetSpeed(), 8.0f);
    for (int i = 0; i < 8; ++i) {
        core->OnSpeedKey(0, 34);
    }
    EXPECT_FLOAT_EQ(core->GetSpeed(), 0.125f);
    // The limit holds for a speed set directly too, not just for the keys.
    core->SetSpeed(100.0f);
    EXPECT_FLOAT_EQ(core->GetSpeed(), 8.0f);
}

TEST_F(CoreTest, NumericPadKeysMoveTheVolumeWithin0To100) {
    Road();
    core->OnNumpadKey(1, 107);
    // The volume moves with the ticks while the key is held. These 1500 ms must be enough to reach
    // 100 from the starting volume, and the 1800 ms further down to go from 100 to 0.
    for (int i = 0; i < 50; ++i) {
        Tick(30);
    }
    EXPECT_EQ(core->GetVolume(), 100);
    core->OnNumpadKey(0, 107);
    core->OnNumpadKey(1, 109);
    for (int i = 0; i < 60; ++i) {
        Tick(30);
    }
    EXPECT_EQ(core->GetVolume(), 0);
}

TEST_F(CoreTest, TheFrameIsComposedOverTheDesktopUnderTheWindowOrWhereItIsMoving) {
    // A desktop whose pixels tell their place: x in red, y in green.
    struct Painted : comptest::FakeFrame {
        bool CaptureScreen(std::vector<uint32_t>& pixels, int& w, int& h) override {
            w = 600;
            h = 500;
            pixels.resize(600 * 500);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Opaque pixels that carry their own coordinates modulo 256. The places
                    // checked below stay under 256, so red and green read directly as x and y.
                    pixels[static_cast<std::size_t>(y) * w + x] =
                        0xFF000000u | static_cast<uint32_t>(x % 256) << 16 |
                        static_cast<uint32_t>(y % 256) << 8;
                }
            }
            return true;
        }
    } painted;
    // A 256 x 256 window at (40, 30), the same size as the rendered picture, so pixel (x, y) lies
    // over desktop pixel (40 + x, 30 + y).
    painted.rect = plat::WinRect{40, 30, 296, 286};
    CDancerCore own(&painted);
    // Takes the desktop picture that the compositions below blend over, so it has to come first.
    own.CaptureDesktop(600, 500);
    std::vector<uint32_t> rendered(256 * 256, 0x00CFCECDu); // nothing drawn: alpha 0
    rendered[0] = 0xFF0000FFu;                              // an opaque blue pixel
    rendered[1] = 0x800000FFu;                              // half blue
    own.Compose(rendered.data(), 256);
    const std::vector<uint32_t>& out = own.GetComposed();
    EXPECT_EQ(out[0], 0xFF0000FFu);
    EXPECT_EQ(out[2], 0xFF000000u | 42u << 16 | 30u << 8) << "the desktop under (2, 0)";
    const uint32_t half = out[1];
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 1);
    // The colour is not premultiplied: alpha 128 gives blue 255 * 128 / 255 = 128, and the
    // desktop's red 41 keeps 127/255 of itself, about 20. The tolerance of 1 leaves room for
    // rounding.
    EXPECT_NEAR(static_cast<int>(half >> 16 & 0xFF), 41 * 127 / 255, 1);
    // While it is dragged, the proposed position is the one composed, once.
    own.OnWindowMoving(100, 200);
    own.Compose(rendered.data(), 256);
    EXPECT_EQ(own.GetComposed()[2], 0xFF000000u | 102u << 16 | 200u << 8);
    own.Compose(rendered.data(), 256);
    // The window's own rectangle never changed, so the second composition returns from (102, 200)
    // to (42, 30).
    EXPECT_EQ(own.GetComposed()[2], 0xFF000000u | 42u << 16 | 30u << 8);
}

} // namespace
