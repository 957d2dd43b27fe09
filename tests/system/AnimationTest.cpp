// Skeletons, motions and the animation player, from files the scene tool writes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "system/AnimPlayer.h"
#include "system/Motion.h"
#include "system/Skeleton.h"
#include "system/ZorException.h"
#include "tests/support/TempDir.h"
#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/MotWriter.h"

namespace {

using scenekit::HrcBone;
using scenekit::MotTrack;

D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

D3DXQUATERNION AboutZ(float degrees) {
    D3DXQUATERNION q;
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXQuaternionRotationAxis(&q, &z, D3DXToRadian(degrees));
    return q;
}

// Parses straight from memory; a rejected file shows as the CZorException that Parse throws.
void Load(IResource& r, const std::vector<uint8_t>& bytes) {
    r.Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0);
}

// Root at (0, 1, 0); its child two units up the root's x axis.
std::unique_ptr<CSkeleton> Chain() {
    auto s = std::make_unique<CSkeleton>();
    Load(*s, scenekit::BuildHrc(
                 {{"Root", -1, Translation(0, 1, 0)}, {"Tip", 0, Translation(2, 0, 0)}}));
    return s;
}

// Matrices here act on row vectors, so the translation is in the fourth row.
D3DXVECTOR3 PositionOf(const D3DXMATRIX& m) {
    return D3DXVECTOR3(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void ExpectNear(const D3DXVECTOR3& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

// A motion turning the root about z from 0 to 90 degrees over 30 units, holding it at
// (0, 1, 0).
std::vector<uint8_t> Turn() {
    // The root's own height of 1 is repeated in both position keys, so only the angle changes
    // between them.
    MotTrack root;
    root.bone = 0;
    root.rotations = {{0.0f, AboutZ(0)}, {30.0f, AboutZ(90)}};
    root.positions = {{0.0f, D3DXVECTOR3(0, 1, 0)}, {30.0f, D3DXVECTOR3(0, 1, 0)}};
    return scenekit::BuildMot({root}, 30.0f);
}

TEST(Skeleton, ATwoBoneChainPosesAsComputedByHand) {
    const auto chain = Chain();
    CSkeleton& s = *chain;
    ASSERT_EQ(s.GetBoneCount(), 2u);
    ASSERT_NE(s.FindBone("Tip"), nullptr);
    EXPECT_EQ(s.FindBone("tip"), nullptr) << "names compare exactly";
    CMotion turn;
    Load(turn, Turn());
    CAnimPlayer* player = s.GetAnimPlayer();
    // A range of 0, 0 plays the whole motion. The Update(0) after it is needed because the first
    // update after Play only sets the starting pose.
    player->Play(&turn, false, 0, 0);
    player->Update(0);
    player->Update(500); // 15 units: half-way, 45 degrees
    D3DXMATRIX place = Translation(10, 0, 0);
    s.UpdateBoneMatrices(place);
    ExpectNear(PositionOf(s.GetBone(0)->world), 10, 1, 0);
    // At 45 degrees the tip, 2 away from the root, lies 2 * sqrt(0.5) = 1.414 along both x and y,
    // which puts it at (11.414, 2.414) once the place and the root's height are added.
    const float r = 2.0f * std::sqrt(0.5f);
    ExpectNear(PositionOf(s.GetBone(1)->world), 10 + r, 1 + r, 0);
}

TEST(Skeleton, DisplayScaleGrowsItsBoneOnly) {
    const auto chain = Chain();
    CSkeleton& s = *chain;
    s.GetBone(0)->displayScale = D3DXVECTOR3(2, 2, 2);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    s.UpdateBoneMatrices(identity);
    EXPECT_NEAR(s.GetBone(0)->world.m[0][0], 2.0f, 1e-5f);
    // Scaling after the translation would have doubled the height to 2.
    EXPECT_NEAR(s.GetBone(0)->world.m[3][1], 1.0f, 1e-5f) << "the scale is applied first";
    EXPECT_NEAR(s.GetBone(1)->world.m[0][0], 1.0f, 1e-5f);
    // The tip stays 2 from the root; had the child inherited the scale, it would be at x = 4.
    ExpectNear(PositionOf(s.GetBone(1)->world), 2, 1, 0);
}

TEST(Skeleton, ACopyIsSharedOutAndPosedOnItsOwn) {
    const auto chain = Chain();
    CSkeleton& s = *chain;
    CSkeleton* copy = static_cast<CSkeleton*>(s.Share());
    // The copy has to be an object of its own: the delete below would otherwise destroy the
    // skeleton that chain still owns.
    ASSERT_NE(copy, &s);
    copy->GetBone(1)->local = Translation(5, 0, 0);
    EXPECT_EQ(s.GetBone(1)->local, Translation(2, 0, 0));
    delete copy;
}

TEST(Skeleton, BadFilesAreRejected) {
    auto records = [](uint32_t child0, uint32_t sibling1, uint32_t child1) {
        std::vector<scenekit::HrcRecord> r(2);
        // Identity matrices keep the records sound apart from their links, so a rejection can only
        // come from the link under test.
        D3DXMatrixIdentity(&r[0].local);
        D3DXMatrixIdentity(&r[1].local);
        r[0].firstChild = child0;
        r[1].nextSibling = sibling1;
        r[1].firstChild = child1;
        return scenekit::BuildHrcRecords(r);
    };
    // With two records the valid indices are 0 and 1, so child 2 is just past the end. The two
    // loops matter because a walk that follows such links without a check would not come to an
    // end.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"child beyond the table", records(2, 0, 0)},
        {"a bone its own child", records(1, 0, 1)},
        {"a sibling leading back", records(1, 1, 0)},
        {"short", std::vector<uint8_t>(14, 0)},
    };
    for (const auto& c : cases) {
        CSkeleton s;
        EXPECT_THROW(Load(s, c.bytes), CZorException) << c.what;
    }
    // Too many bones for the bytes.
    std::vector<uint8_t> bytes = scenekit::BuildHrc({{"Root", -1, Translation(0, 0, 0)}});
    // The bone count starts at byte 12; it now claims nine bones while the bytes hold one.
    bytes[12] = 9;
    CSkeleton s;
    EXPECT_THROW(Load(s, bytes), CZorException);
}

TEST(Motion, PlayRangesLoopingAndTheFirstUpdate) {
    const auto chain = Chain();
    CSkeleton& s = *chain;
    CMotion turn;
    Load(turn, Turn());
    CAnimPlayer* p = s.GetAnimPlayer();

    p->Play(&turn, false, 0, 0);
    p->Update(100000);
    EXPECT_FLOAT_EQ(p->GetTime(), 0.0f) << "the first update does not advance";
    // Time runs at 30 units a second, so 100 ms is 3 units.
    p->Update(100);
    EXPECT_FLOAT_EQ(p->GetTime(), 3.0f);

    // Backwards from 10 to 2, looping: restarts at 10.
    p->Play(&turn, false, 10, 2);
    EXPECT_TRUE(p->GetFlags() & CAnimPlayer::kBackwards);
    p->Update(0);
    // 200 ms is 6 units, and 10 - 6 = 4.
    p->Update(200);
    EXPECT_FLOAT_EQ(p->GetTime(), 4.0f);
    // Another 3 units would lead to 1, past the end at 2. The restart lands on 10 itself and does
    // not carry over the unit of overshoot.
    p->Update(100);
    EXPECT_FLOAT_EQ(p->GetTime(), 10.0f);

    // Without looping it stops exactly at the end and keeps that pose.
    p->SetLoop(0);
    p->Play(&turn, false, 0, 0);
    p->Update(0);
    // 2000 ms is 60 units, twice the length, so the time has to be held at 30.
    p->Update(2000);
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_FLOAT_EQ(p->GetTime(), 30.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    s.UpdateBoneMatrices(identity);
    // At 90 degrees the tip stands 2 straight above the root: 1 + 2 = 3.
    ExpectNear(PositionOf(s.GetBone(1)->world), 0, 3, 0);
}

TEST(Motion, WrapTimeTakesOneStepForAnyTime) {
    const auto chain = Chain();
    CSkeleton& s = *chain;
    CMotion turn;
    Load(turn, Turn());
    CAnimPlayer* p = s.GetAnimPlayer();
    p->Play(&turn, false, 0, 0);
    EXPECT_FLOAT_EQ(p->WrapTime(29.0f), 29.0f);
    // The end itself is kept and does not wrap to 0; a motion that stops there needs its last
    // pose.
    EXPECT_FLOAT_EQ(p->WrapTime(30.0f), 30.0f);
    EXPECT_FLOAT_EQ(p->WrapTime(45.0f), 15.0f);
    // 33,333 * 30 = 999,990, which leaves 10.
    EXPECT_FLOAT_EQ(p->WrapTime(1e6f), 10.0f); // one step, not 33,333 subtractions
}

TEST(Motion, ACrossFadeAtHalfWeightIsHalfWayToTheSavedPose) {
    const auto chain = Chain();
    CSkeleton& s = *chain;
    CMotion turn;
    Load(turn, Turn());
    CAnimPlayer* p = s.GetAnimPlayer();
    // Without a pose there is nothing to fade from.
    p->Play(&turn, true, 0, 0);
    EXPECT_FALSE(p->GetFlags() & CAnimPlayer::kCrossFading);

    // Start and end at 30 hold that one moment; the update then poses the skeleton, which gives
    // the next Play a pose to fade from.
    p->Play(&turn, false, 30, 30); // posed at 90 degrees
    p->Update(0);
    p->Play(&turn, true, 0, 0);
    ASSERT_TRUE(p->GetFlags() & CAnimPlayer::kCrossFading);
    p->Update(0);
    // This runs both clocks at once: 250 ms is half of a 500 ms fade and also 7.5 units of the new
    // motion.
    p->Update(250); // weight 0.5; the new motion is at 7.5 units: 22.5 degrees
    EXPECT_NEAR(p->GetBlendWeight(), 0.5f, 1e-5f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    s.UpdateBoneMatrices(identity);
    const D3DXVECTOR3 tip = PositionOf(s.GetBone(1)->world);
    // The root sits at y = 1, so that height is taken off before the angle is measured. The
    // expected value is (22.5 + 90) / 2 = 56.25 degrees.
    const float angle = D3DXToDegree(std::atan2(tip.y - 1.0f, tip.x));
    EXPECT_NEAR(angle, (22.5f + 90.0f) / 2.0f, 0.05f);
    // The fade has now had its full 500 ms, and the flag must clear by itself.
    p->Update(250);
    EXPECT_FALSE(p->GetFlags() & CAnimPlayer::kCrossFading);
}

TEST(Motion, MatrixKeysPickTheNearerKey) {
    const auto chain = Chain();
    CSkeleton& s = *chain;
    MotTrack t;
    t.bone = 1;
    t.matrices = {{0.0f, Translation(1, 0, 0)}, {10.0f, Translation(3, 0, 0)}};
    CMotion m;
    Load(m, scenekit::BuildMot({t}, 10.0f));
    CAnimPlayer* p = s.GetAnimPlayer();
    const struct {
        float at;
        // At 5 both keys are equally near and the earlier one wins; 5.1 already takes the later.
        // Values are picked, not blended, so x is 1 or 3 and nothing between.
        float x;
    } cases[] = {{0, 1}, {5, 1}, {5.1f, 3}, {10, 3}};
    for (const auto& c : cases) {
        p->Play(&m, false, c.at, c.at);
        // One update is enough, since the first one poses at the start time without advancing.
        p->Update(0);
        EXPECT_FLOAT_EQ(s.GetBone(1)->local.m[3][0], c.x) << "time " << c.at;
    }
}

TEST(Motion, TracksBeyondThePlayingSkeletonAreSkipped) {
    const auto chain = Chain();
    CSkeleton& s = *chain;
    MotTrack far;
    // The skeleton has bones 0 and 1 only. The motion itself must still load, because it does not
    // know which skeleton will play it.
    far.bone = 40;
    far.positions = {{0.0f, D3DXVECTOR3(1, 2, 3)}};
    CMotion m;
    Load(m, scenekit::BuildMot({far}, 10.0f));
    CAnimPlayer* p = s.GetAnimPlayer();
    p->Play(&m, false, 0, 0);
    p->Update(0);
    EXPECT_EQ(s.GetBone(1)->local, Translation(2, 0, 0));
}

TEST(Motion, BadFilesAreRejected) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN fails every ordered comparison and infinity is greater than zero, so a plain test for
    // length <= 0 would let both through.
    for (float length : {0.0f, -1.0f, nan, std::numeric_limits<float>::infinity()}) {
        CMotion m;
        EXPECT_THROW(Load(m, scenekit::BuildMot({}, length)), CZorException) << length;
    }
    MotTrack t;
    t.positions = {{0.0f, D3DXVECTOR3(0, 0, 0)}, {1.0f, D3DXVECTOR3(0, 0, 0)}};
    std::vector<uint8_t> bytes = scenekit::BuildMot({t}, 5.0f);
    bytes[16 + 16] = 0xFF; // a position count far beyond the bytes
    CMotion m;
    EXPECT_THROW(Load(m, bytes), CZorException);
    // The cut falls before the count damaged above, at byte 32, so this load must fail on the
    // missing bytes alone.
    bytes.resize(20);
    EXPECT_THROW(Load(m, bytes), CZorException);
}

// A turning track of a shared source stays at the rest position of the figure it is built
// for; without a skeleton it has none, and the source's own skeleton line wins.
TEST(Motion, TurningKeysHoldTheBoneWhereTheNamedFigurePutsIt) {
    test::ScopedTempDir dir;
    // The stream is a temporary and closes at the end of the statement, so the figure is complete
    // on disk before the source is parsed.
    std::ofstream("tall.hrc.txt") << "bone Root - 0 0 0\nbone Hip Root 0 9.5 0\n";
    std::ofstream("short.hrc.txt") << "bone Root - 0 0 0\nbone Hip Root 0 8 0\n";
    const std::string turn = "length 30\ntrack 1\n  swing 1 0 0 10 30 0 3\n";
    struct Case {
        std::string text;
        std::string figure;
        bool held;
        float y;
    };
    // The hip's height tells the figures apart: 9.5 can only come from the tall one and 8 from the
    // short one, which the third source names itself.
    const Case cases[] = {{turn, "tall.hrc.txt", true, 9.5f},
                          {turn, "", false, 0.0f},
                          {"skeleton short.hrc.txt\n" + turn, "tall.hrc.txt", true, 8.0f}};
    for (const Case& c : cases) {
        std::vector<MotTrack> tracks;
        float length = 0;
        std::string error;
        ASSERT_TRUE(scenekit::ParseMotSource(c.text, "clip.txt", &tracks, &length, &error,
                                             c.figure))
            << error;
        ASSERT_EQ(tracks.size(), 1u);
        // The y of the case without a figure is never compared, as its track has no position keys
        // to loop over.
        ASSERT_EQ(tracks[0].positions.empty(), !c.held) << c.figure;
        for (const auto& key : tracks[0].positions) {
            ExpectNear(key.second, 0, c.y, 0);
        }
    }
    std::vector<MotTrack> tracks;
    float length = 0;
    std::string error;
    // A figure that cannot be read fails the parse with a text; it is not treated like the case
    // without a figure.
    EXPECT_FALSE(scenekit::ParseMotSource(turn, "clip.txt", &tracks, &length, &error,
                                          "missing.hrc.txt"));
    EXPECT_FALSE(error.empty());
}

} // namespace
