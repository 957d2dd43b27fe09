// The movie control: no worker without the movie flag, the frame lock shared with the
// worker, and a worker that ignores the stop being left behind safely.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "2DControl/CtlMovie.h"
#include "system/ClientConfig.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

namespace {

using Ctl2D::CCtlMovie;
using Ctl2D::MovieShared;

// Runs the movie control against a fake worker function instead of real playback. The worker
// settings belong to the Ctl2D namespace rather than to a control, so SetUp sets them and TearDown
// puts them back between tests. A test sets config.movieFlag first, then Make creates the control,
// and the end of the control's scope is where its worker is stopped and waited for. If the worker
// outlasts the stop wait, the control goes away without it and further workers are barred.
class Movies : public ::testing::Test {
protected:
    void SetUp() override {
        Ctl2D::AllowMovieWorkers();
        Ctl2D::SetMovieStopWait(1000);
        Ctl2D::SetMovieWorker([this](MovieShared& shared) {
            name = shared.fileName;
            ++started;
            return 0u;
        });
    }
    void TearDown() override {
        // The worker set in SetUp captures this fixture, so it is dropped before the fixture's
        // members go.
        Ctl2D::SetMovieWorker(nullptr);
        Ctl2D::SetMovieStopWait(1000);
        Ctl2D::AllowMovieWorkers();
    }
    std::unique_ptr<CCtlMovie> Make(const std::string& movie) {
        auto m = std::make_unique<CCtlMovie>();
        RECT r{0, 0, 320, 240};
        EXPECT_TRUE(m->Create(nullptr, movie.c_str(), &r, nullptr));
        return m;
    }

    test::ControlWorld world;
    test::ScopedTempDir dir;
    CClientConfig config;
    std::atomic<int> started{0};
    std::string name;
};

TEST_F(Movies, OnlyTheMovieFlagStartsAWorkerAndOnlyForANameThatFits) {
    struct Case {
        uint8_t flag;
        std::size_t length;
        bool worker;
    } cases[] = {{0, 10, false},
                 {1, 10, true},
                 {1, Ctl2D::kMovieNameSize - 1, true},
                 {1, Ctl2D::kMovieNameSize, false},
                 {1, 5000, false}};
    for (const Case& c : cases) {
        config.movieFlag = c.flag;
        started = 0;
        {
            auto m = Make(std::string(c.length, 'm'));
            EXPECT_EQ(m->HasWorker(), c.worker) << int(c.flag) << " " << c.length;
            m->OnFrame();
        }
        EXPECT_EQ(started.load(), c.worker ? 1 : 0) << "joined by the destructor";
    }
    // The last accepted case wrote the name: the two longer names after it started no worker and
    // left it alone.
    EXPECT_EQ(name, std::string(Ctl2D::kMovieNameSize - 1, 'm'));
    EXPECT_TRUE(Ctl2D::MovieWorkersAllowed());
}

TEST_F(Movies, AWorkerThatIgnoresTheStopIsLeftBehindAndNoLaterControlStartsOne) {
    config.movieFlag = 1;
    // Both flags are shared and captured by value, because the worker goes on running after the
    // control is destroyed.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    Ctl2D::SetMovieWorker([release, finished](MovieShared& shared) {
        while (!release->load()) {
            std::this_thread::yield();
        }
        // The control is gone; its shared state is still here.
        std::lock_guard<std::mutex> lock(shared.frameLock);
        finished->store(!shared.fileName.empty() && shared.stop.load());
        return 0u;
    });
    Ctl2D::SetMovieStopWait(5);
    {
        auto stubborn = Make("intro.avi");
        EXPECT_TRUE(stubborn->HasWorker());
    }
    EXPECT_FALSE(Ctl2D::MovieWorkersAllowed());
    release->store(true);
    // Waiting here lets the worker finish with its shared state before the test moves on.
    EXPECT_TRUE(test::WaitFor([&] { return finished->load(); }));

    auto later = Make("intro.avi");
    EXPECT_FALSE(later->HasWorker());
}

} // namespace
