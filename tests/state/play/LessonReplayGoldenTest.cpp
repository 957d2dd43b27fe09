// What a player sees of the tutorial's introduction, of the chart tester's file chooser and
// of the sample replay of six on stage 0 (the sample pack, OpenGL device under Xvfb, every
// clock exact).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "2DControl/CtlLabel.h"
#include "2DControl/FileOpenDlg.h"
#include "ZorUIMgr.h"
#include "data/RoomMgr.h"
#include "platform/window/WindowSdl.h"
#include "state/play/StateNote.h"
#include "state/play/StateReplay.h"
#include "state/play/StateTeaching.h"
#include "system/ClientConfig.h"
#include "system/FrameClock.h"
#include "tests/support/Golden.h"
#include "tests/support/Mouse.h"
#include "tests/support/PlayPictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

// Lesson 1's dancer half a second into its introduction dance, the sign over it.
TEST(LessonReplayGolden, TheIntroductionOfLessonOne) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures([](CRoomMgr&) { g_pClientConfig->tutorialLesson = 1; }, 9);
    ASSERT_TRUE(pictures.Ready());
    // The dancer idles from the lesson's loading to the dance, which keeps the idle pose of
    // the bones it does not move: each loader thread is awaited in the frame that started
    // it, so the idle lasts the same frames every run.
    const auto giveUp = std::chrono::steady_clock::now() + test::kDeadline;
    CStateTeaching* lesson = nullptr;
    ASSERT_TRUE(pictures.RunUntil([&] {
        lesson = dynamic_cast<CStateTeaching*>(pictures.State());
        while (lesson != nullptr && (lesson->IsLoaderWorking() || lesson->IsLessonLoading()) &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        return lesson != nullptr && lesson->GetLessonPhase() == 4;
    }));
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 500; }));
    test::ExpectGolden("tutorial-intro", pictures.Draw());
}

// The chart tester's chooser over a small music folder: "..", a folder, two charts (one
// named in Chinese), the other files left out.
TEST(LessonReplayGolden, TheTestersChooser) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures({}, 21);
    ASSERT_TRUE(pictures.Ready());
    CStateNote* tester = nullptr;
    ASSERT_TRUE(pictures.RunUntil([&] {
        tester = dynamic_cast<CStateNote*>(pictures.State());
        return tester != nullptr && tester->GetController() != nullptr;
    }));
    test::ScopedTempDir dir; // the working folder until the pictures are drawn
    std::filesystem::create_directories("music/Lessons");
    for (const char* name : {"music/vktm0001K.gn", "music/\xe7\xbb\x83\xe4\xb9\xa0.GN",
                             "music/vktm0001.ogg"}) {
        std::ofstream(name) << "x";
    }
    ASSERT_TRUE(test::Click(*g_pZorUIMgr, "LoadButton"));
    ASSERT_NE(tester->GetFileDialog(), nullptr);
    ASSERT_TRUE(pictures.RunUntil([&] { return tester->GetFileDialog()->IsOpened(); }));
    // The chooser names its folder in full, and the temporary folder's name differs each
    // run: the label is read rather than pictured.
    auto* folder = dynamic_cast<Ctl2D::CCtlLabel*>(g_pZorUIMgr->FindControl("folder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetText(), dir.Path() + "/music/");
    float x = 0, y = 0;
    folder->LocalToScreen(&x, &y);
    pictures.Frame();
    test::ExpectGolden("tester-chooser", pictures.Draw(), test::GoldenMode::Solid,
                       {{static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                         static_cast<uint32_t>(folder->Width()),
                         static_cast<uint32_t>(folder->Height())}});
}

// The sample replay two seconds after its clock started: six dancers on stage 0 with their
// names, the recording player's arrow (dancer1's, place 0) drawn over its name, and the way
// out.
TEST(LessonReplayGolden, TheSampleReplayOfSix) {
    if (!test::HaveDisplay()) {
        GTEST_SKIP() << "no X display";
    }
    plat::UseSdlWindowBackend();
    test::PlayPictures pictures(
        [](CRoomMgr&) {
            g_pClientConfig->replayFileName = "080329201503.rec";
            g_pClientConfig->recordVideo = 0;
        },
        CStateReplay::kStateId);
    ASSERT_TRUE(pictures.Ready());
    CStateReplay* replay = nullptr;
    ASSERT_TRUE(pictures.RunUntil([&] {
        replay = dynamic_cast<CStateReplay*>(pictures.State());
        return replay != nullptr && replay->GetPlaybackPhase() == 2;
    }));
    const uint32_t from = FrameTime();
    ASSERT_TRUE(pictures.RunUntil([&] { return FrameTime() - from >= 2000; }));
    for (int place = 0; place < 6; ++place) {
        ASSERT_NE(replay->GetArrow(place), nullptr);
        EXPECT_EQ(replay->GetArrow(place)->IsShown(), place == 0) << place;
    }
    Ctl2D::CCtlStatic* arrow = replay->GetArrow(0);
    RECT r{0, 0, arrow->Width(), arrow->Height()};
    arrow->RectToScreen(&r);
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600);
    const test::Picture shown = pictures.Draw();
    // The sample's arrow is yellow.
    const uint32_t middle = shown.At(static_cast<uint32_t>(r.left + r.right) / 2,
                                     static_cast<uint32_t>(r.top + r.bottom) / 2);
    EXPECT_TRUE((middle >> 16 & 0xFF) > 0xC0 && (middle >> 8 & 0xFF) > 0xA0 && (middle & 0xFF) < 0x80)
        << std::hex << middle;
    test::ExpectGolden("replay-six", shown);
}

} // namespace
