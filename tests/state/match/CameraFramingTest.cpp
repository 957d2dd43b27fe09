// What the sample's cameras frame: in every key of every path the camera lists name, every
// seated dancer, with the own dancer's arrow and its name tag over its head, stands right
// of the note lanes (the board at the left of the screen, where the judge text pops up
// too), so that whichever dancer is the player's own stands clear of them, and clear of
// the chat list (at the bottom's middle, and in the lean view lifted to the top's middle,
// where its first line stands); and the couple photo's camera shows both partners whole,
// wherever their poses put them, inside the photo's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "character/Dancer.h"
#include "state/play/CoupleRules.h"
#include "state/play/PlayDancers.h"
#include "system/Camera.h"
#include "tests/state/match/StageSight.h"

namespace {

// The lanes' board with the pad at the left covers the screen from x 0 to 315; the judge
// text pops up over its middle.
constexpr float kLanesRight = 315;
// The play screens' chat list ("winchat" at (314, 414), 184 x 120), and its first line
// where the lean view lifts the list by 320 and moves it 5 to the right.
constexpr sight::Rect kChatList{314, 414, 498, 534};
constexpr sight::Rect kLeanChatLine{319, 94, 501, 112};
// The photo frame's picture covers the screen's outer 25 pixels.
constexpr float kPhotoBorder = 25;

TEST(CameraFraming, EverySeatedDancerStandsClearOfTheLanesAndTheChat) {
    sight::SampleScreens world;
    const sight::Figure figures[2] = {sight::FigureOf(0), sight::FigureOf(1)};
    const sight::TagShape tag = sight::TagShapeOf();
    const std::vector<sight::View> views = sight::PathViews(world.cameras);
    ASSERT_FALSE(views.empty());
    int told = 0;
    for (int screen = 0; screen < 3; ++screen) {
        for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
            for (const D3DXVECTOR3& seat : sight::SeatsOf(screen, mode)) {
                for (const sight::View& view : views) {
                    std::vector<sight::Rect> shown;
                    for (const sight::Figure& figure : figures) {
                        sight::Rect r{};
                        if (sight::OnScreen(view, figure, seat, &r)) {
                            shown.push_back(r);
                        }
                    }
                    float x = 0, y = 0;
                    if (sight::HeadOnScreen(view, seat, &x, &y)) {
                        shown.push_back(sight::Moved(tag.text, x, y));
                        shown.push_back(sight::Moved(tag.arrow, x, y));
                    }
                    for (const sight::Rect& r : shown) {
                        const char* under = r.left < kLanesRight ? "the lanes"
                                            : sight::Meet(r, kChatList) ? "the chat list"
                                            : sight::Meet(r, kLeanChatLine)
                                                ? "the lean view's chat line"
                                                : nullptr;
                        if (under != nullptr && ++told <= 8) {
                            ADD_FAILURE() << "the dancer at (" << seat.x << ", " << seat.z
                                          << ") " << sight::Text(r) << " under " << under
                                          << " in " << view.name;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(told, 0) << "seated dancers under the lanes or the chat";
}

TEST(CameraFraming, TheCouplePhotoShowsBothPartnersWhole) {
    sight::SampleScreens world;
    const sight::Figure figures[2] = {sight::FigureOf(0), sight::FigureOf(1)};
    // The show spots of both sexes, each moved as a show clip moves it, and the places of
    // the couple items' poses.
    std::vector<D3DXVECTOR3> spots;
    for (uint8_t male : {uint8_t{0}, uint8_t{1}}) {
        CDancer d(male, nullptr);
        d.isMale = male;
        play::PutOnShowSpot(d);
        for (uint8_t category : {uint8_t{14}, uint8_t{15}, uint8_t{16}}) {
            for (uint32_t index = 0; index < 3; ++index) {
                spots.push_back(d.stagePosition +
                                D3DXVECTOR3(play::ShowShift(male, category, index), 0, 0));
            }
        }
    }
    for (uint32_t item = 100892; item <= 100894; ++item) {
        const play::LoverPose pose = play::ChooseLoverPose(1.0f, item, 0, false);
        ASSERT_TRUE(pose.placed) << item;
        spots.emplace_back(pose.x[0], 0, pose.z);
        spots.emplace_back(pose.x[1], 0, pose.z);
    }
    SetCurrentArc(CCameraMgr::kCameraArc);
    CCamera photo("Couple\\TakePhoto.cv");
    std::vector<sight::View> views;
    sight::AddView(world.cameras, photo, 0, "the photo", views);
    world.cameras.currentCamera = nullptr;
    for (const D3DXVECTOR3& spot : spots) {
        for (const sight::Figure& figure : figures) {
            sight::Rect r{};
            ASSERT_TRUE(sight::OnScreen(views[0], figure, spot, &r));
            EXPECT_TRUE(r.left >= kPhotoBorder && r.top >= kPhotoBorder &&
                        r.right <= 800 - kPhotoBorder && r.bottom <= 600 - kPhotoBorder)
                << "the partner at (" << spot.x << ", " << spot.z << ") shows at "
                << sight::Text(r);
        }
    }
}

} // namespace
