// A control that shows its picture and names a movie file. With the movie flag on it starts
// a worker meant to play the file into the control; the client's own worker ends at once.
// The worker shares only reference-counted state with the control, so a worker that will
// not stop can be left behind without touching a freed control.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "2DControl/Control.h"

namespace Ctl2D {

// The longest movie file name kept, its terminating zero included.
constexpr std::size_t kMovieNameSize = 260;

struct MovieShared {
    std::string fileName;
    std::atomic<bool> stop{false};
    // Held by the worker while it changes what the main thread draws.
    std::mutex frameLock;

    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
};

// Runs on the worker thread; returns its exit code once it sees the stop flag (or earlier).
using MovieWorker = std::function<uint32_t(MovieShared&)>;

// The worker new controls start; null restores the client's own, which returns 0 at once.
void SetMovieWorker(MovieWorker worker);
// How long destroying a control waits for its worker (1,000 ms unless a test shortens it).
void SetMovieStopWait(uint32_t ms);
// False once a worker had to be left running: no later control starts one.
bool MovieWorkersAllowed();
void AllowMovieWorkers(); // for tests

class CCtlMovie : public CCtlBase {
public:
    CCtlMovie();
    ~CCtlMovie() override;

    // picture: a picture of the current UI folder, drawn whole, or null.
    bool Create(const char* picture, const char* movieName, const RECT* rect, CCtlBase* parent);

    bool OnInput(const InputEvent&) override { return true; }
    // Waits while the worker holds the frame lock.
    void OnFrame() override;

    bool HasWorker() const { return m_worker.joinable(); }
    const std::string& GetMovieName() const { return m_shared->fileName; }

private:
    std::shared_ptr<MovieShared> m_shared;
    std::thread m_worker;
};

} // namespace Ctl2D
