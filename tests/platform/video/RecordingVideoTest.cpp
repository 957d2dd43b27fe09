// The recording fake: what state tests read.
#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/video/VideoRecording.h"
#include "tests/platform/video/VideoTestSupport.h"

namespace videotest {
namespace {

TEST(RecordingVideo, LogsEveryCallInOrderAndRefusesWhereTold) {
    plat::RecordingVideoBackend fake;
    // Frame indexes count from 0, so frame 0 is taken and frame 1 refused.
    fake.refuseFrom = 1;
    fake.saveResult = false;
    plat::SetVideoBackend(&fake);
    CBaseObj* video = CreateObj(nullptr);
    // The fake is needed only while the object is created; calls on the object go on reaching it,
    // and no global pointer to this local is left behind.
    plat::SetVideoBackend(nullptr);
    video->Open("a_temp.avi");
    video->SetFrameRate(20);
    EXPECT_TRUE(video->AddFrame(TwoColourFrame({0, 0, 255}, {255, 0, 0})));
    EXPECT_FALSE(video->AddFrame(TwoColourFrame({0, 0, 255}, {255, 0, 0})));
    video->Stop();
    video->SetFormat(800, 600, 32);
    video->SetDuration(100, 0);
    video->AddSound(plat::GbkToWide(plat::Utf8ToGbk("music\\歌.ogg")), 0, 100, 0, 100);
    EXPECT_FALSE(video->Save(L"a.avi"));
    // Deleted by hand before the log is read, because "Delete" is the last entry expected.
    delete video;

    std::vector<std::string> texts;
    for (const auto& call : fake.calls) {
        texts.push_back(call.Text());
    }
    const std::vector<std::string> expected = {
        "CreateObj", "Open a_temp.avi", "SetFrameRate 20", "AddFrame 0 true",
        "AddFrame 1 false", "Stop", "SetFormat 800 600 32", "SetDuration 100 0",
        "AddSound music\\歌.ogg 0 100 0 100", "Save a.avi false", "Delete"};
    EXPECT_EQ(texts, expected);
    // Two frames were offered, but only the accepted one counts.
    EXPECT_EQ(fake.framesTaken, 1);
    ASSERT_NE(fake.lastFrame, nullptr);
    EXPECT_EQ(fake.lastFrame[0], 255); // the blue bottom row comes first
}

} // namespace
} // namespace videotest
