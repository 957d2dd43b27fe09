// The loopback world's answer to a match server's channel request: the picture byte of
// the channel, its refusal, or -2 for a channel it does not know.
#include <gtest/gtest.h>

#include "tools/loopback/WorldWeb.h"

namespace {

TEST(WorldWeb, AMatchChannelAnswersWithItsPictureOrItsRefusal) {
    std::vector<world::Channel> channels(3);
    channels[0].server = 5;
    channels[0].picture = 12;
    channels[1].server = 6;
    channels[1].index = 2;
    channels[1].refusal = -4;
    channels[2].server = 0; // an ordinary server's channel of the same index
    channels[2].index = 1;
    struct Row {
        uint16_t server, index;
        int32_t result, field; // the picture byte or the reason
    };
    const Row rows[] = {{5, 0, 0, 12}, {6, 2, 1, -4}, {5, 1, 1, -2}, {6, 0, 1, -2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.server) + "/" + std::to_string(row.index));
        CMsg msg = world::WebEnterAnswer(channels, row.server, row.index);
        msg.Clear();
        EXPECT_EQ(msg.GetID(), 1005);
        int32_t result = 0;
        msg >> result;
        EXPECT_EQ(result, row.result);
        if (result == 1) {
            int32_t reason = 0;
            msg >> reason;
            EXPECT_EQ(reason, row.field);
            EXPECT_EQ(msg.Body().size(), 8u);
        } else {
            uint8_t picture = 0;
            msg >> picture;
            EXPECT_EQ(picture, row.field);
            EXPECT_EQ(msg.Body().size(), 5u);
        }
    }
}

} // namespace
