// What the sample's cameras frame: in every key of every path of the camera lists a screen
// loads for that many players, every seated dancer, with the own dancer's arrow and its name
// tag over its head, stands clear of the note board where each view draws it (the normal
// view's beside the pad at the left of the screen, where the judge text pops up too, the
// item battle's wider one; the lean view's tilted back by its own camera), so that
// whichever dancer is the player's own stands clear of it, and clear of the chat list (at
// the bottom's middle, and in the lean view moved to the upper left); and the couple
// photo's camera shows both partners whole, wherever their poses put them, inside the
// photo's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/UIDrawList.h"
#include "character/Dancer.h"
#include "data/RoomMgr.h"
#include "note/NewNote.h"
#include "note/NoteEffect.h"
#include "note/SubMode.h"
#include "state/play/CoupleRules.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayScreen.h"
#include "system/Camera.h"
#include "tests/state/match/StageSight.h"
#include "tests/support/ClientScreen.h"

namespace {

// Where a view's note board draws on the 800 x 600 screen, 1 a pixel: the sample's board
// pictures as the board draws them (the item battle's wider one in its room), the lean
// view's through the board's own camera.
std::vector<uint8_t> BoardOf(uint8_t subMode, bool itemBattle = false) {
    test::screen::WatchingList watch(CUIDrawList::Instance());
    CRoomMgr room;
    room.mode = itemBattle ? CRoomMgr::kModeItemBattle : 0;
    CNewNote note;
    if (subMode == kSubModeDown) {
        CNoteEffect camera;
        camera.SetBoardCamera();
        camera.SetBoardViewport();
        note.DrawBoard(subMode);
        camera.SetScreenViewport();
        camera.SetScreenOrtho();
    } else {
        note.DrawBoard(subMode);
    }
    return test::screen::BoardPixels(watch.quads, 800, 600, nullptr);
}

bool Under(const sight::Rect& r, const std::vector<uint8_t>& board) {
    const int left = std::max(0, static_cast<int>(r.left)),
              right = std::min(800, static_cast<int>(r.right));
    const int top = std::max(0, static_cast<int>(r.top)),
              bottom = std::min(600, static_cast<int>(r.bottom));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (board[static_cast<size_t>(y) * 800 + x] != 0) {
                return true;
            }
        }
    }
    return false;
}
// The play screens' chat list ("winchat" at (314, 434), 184 x 120), and the list where the
// lean view moves it, to the upper left above the tilted board.
constexpr sight::Rect kChatList{314, 434, 498, 554};
constexpr sight::Rect kLeanChatList{314 + play::kLeanChatMove[0], 434 + play::kLeanChatMove[1],
                                    498 + play::kLeanChatMove[0], 554 + play::kLeanChatMove[1]};
// The photo frame's picture covers the screen's outer 25 pixels.
constexpr float kPhotoBorder = 25;

TEST(CameraFraming, EverySeatedDancerStandsClearOfTheLanesAndTheChat) {
    sight::SampleScreens world;
    const sight::Figure figures[2] = {sight::FigureOf(0), sight::FigureOf(1)};
    const sight::TagShape tag = sight::TagShapeOf();
    const std::pair<const char*, std::vector<uint8_t>> boards[] = {
        {"the lanes", BoardOf(0)},
        {"the item battle's lanes", BoardOf(0, true)},
        {"the lean view's lanes", BoardOf(kSubModeDown)}};
    for (const auto& [name, board] : boards) {
        ASSERT_NE(std::count(board.begin(), board.end(), 1), 0) << name << " draw nowhere";
    }
    int told = 0;
    for (const sight::Framing& f : sight::Framings(world.cameras)) {
        for (std::size_t i = 0; i < f.group.seats.size(); ++i) {
            const D3DXVECTOR3& seat = f.group.seats[i];
            for (const sight::View& view : f.views) {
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
                    const char* under = nullptr;
                    for (const auto& [name, board] : boards) {
                        under = f.boarded[i] && under == nullptr && Under(r, board) ? name : under;
                    }
                    under = under != nullptr               ? under
                            : sight::Meet(r, kChatList)     ? "the chat list"
                            : sight::Meet(r, kLeanChatList) ? "the lean view's chat list"
                                                            : nullptr;
                    if (under != nullptr && ++told <= 8) {
                        ADD_FAILURE() << "the dancer at (" << seat.x << ", " << seat.z << ") "
                                      << sight::Text(r) << " under " << under << " in "
                                      << view.name << " (" << f.what << ")";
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
