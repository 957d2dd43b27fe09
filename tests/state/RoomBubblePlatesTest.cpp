// The room's chat bubbles as the sample draws them: whatever their size, a bubble's plate
// stands over its speaker's head, not beside it over the dancer next to it.
#include <gtest/gtest.h>

#include <string>

#include "2DControl/ControlEffects.h"
#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlLabelButton.h"
#include "ZorUIMgr.h"
#include "state/room/StateRoom.h"
#include "system/UIPicMgr.h"
#include "tests/state/RoomFixture.h"
#include "tests/support/PictureAlpha.h"

namespace {

using roomtest::Msg;
using roomtest::RoomWorld;

class RoomBubblePlates : public RoomWorld {
protected:
    void SetUp() override {
        SetLocal("own");
        Seat(0, {"own"});
        Seat(1, {"bob"});
        Enter();
    }
};

// A line from bob puts a bubble of its size into the rectangle over his head; every size of
// the chain's bubbles (both button states) and of the own input bubble covers, with its
// plate, the column of the head, some way in from the plate's edges.
TEST_F(RoomBubblePlates, EveryPlateStandsOverItsSpeakersHead) {
    Msg line(3012);
    line << "bob"
         << "Hi!";
    Deliver(line);
    Ctl2D::CCtlChatBubble* bubble = state->placeBubbles[1];
    ASSERT_NE(bubble, nullptr);
    Ctl2D::CCtlLabelButton* said = bubble->Newest();
    ASSERT_NE(said, nullptr);
    // The head is where the bubble's layer is anchored: its origin.
    RECT head{0, 0, 0, 0};
    bubble->GetParent()->RectToScreen(&head);
    RECT plate{0, 0, 0, 0};
    said->RectToScreen(&plate);
    const int32_t headColumn = head.left - plate.left;
    EXPECT_EQ(headColumn, -bubble->GetCreateRect().left);

    for (const char* kind : {"N", "", "T"}) {
        for (int size = 1; size <= 11; ++size) {
            const std::string name = "Bubble2\\" + std::string(kind) + std::to_string(size) + ".an";
            SCOPED_TRACE(name);
            std::vector<uint32_t> frames;
            g_pUIPicMgr->GetPicture(name.c_str(), &frames);
            ASSERT_FALSE(frames.empty());
            const test::Columns covered = test::OpaqueColumns(frames[0], 0xF0);
            EXPECT_LE(covered.first, headColumn - 8);
            EXPECT_GE(covered.last, headColumn + 8);
        }
    }
}

} // namespace
