/*
 * Runs a movie's work on a thread of its own beside the control. Create starts the thread if the
 * configuration and the name permit it, and the destructor asks it to stop and waits a limited
 * time. Both sides talk through a shared state that each holds by reference count, so a thread
 * that outlasts its control still has valid data. One such late thread bars new workers until
 * AllowMovieWorkers is called.
 */
#include "2DControl/CtlMovie.h"

#include <chrono>
#include <cstring>
#include <utility>

#include "ZorUIMgr.h"
#include "system/ClientConfig.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

constexpr uint32_t kDefaultStopWait = 1000;

// Unlike the two atomics below, this has no protection of its own, so it must not be replaced
// while another thread is in Create.
MovieWorker g_worker;
std::atomic<uint32_t> g_stopWait{kDefaultStopWait};
std::atomic<bool> g_workersAllowed{true};

uint32_t OwnWorker(MovieShared&) {
    return 0;
}

bool MovieFlag() {
    return g_pClientConfig != nullptr && g_pClientConfig->movieFlag != 0;
}

} // namespace

void SetMovieWorker(MovieWorker worker) {
    g_worker = std::move(worker);
}

void SetMovieStopWait(uint32_t ms) {
    g_stopWait = ms;
}

bool MovieWorkersAllowed() {
    return g_workersAllowed;
}

void AllowMovieWorkers() {
    g_workersAllowed = true;
}

CCtlMovie::CCtlMovie() : m_shared(std::make_shared<MovieShared>()) {}

CCtlMovie::~CCtlMovie() {
    m_shared->stop = true;
    if (!m_worker.joinable()) {
        return;
    }
    bool ended = false;
    {
        // The worker sets done under this mutex, so a finish just before the wait is not missed:
        // the condition is tested first.
        std::unique_lock<std::mutex> lock(m_shared->doneMutex);
        ended = m_shared->doneSignal.wait_for(lock, std::chrono::milliseconds(g_stopWait.load()),
                                              [this] { return m_shared->done; });
    }
    if (ended) {
        m_worker.join();
    } else {
        // A thread cannot be ended from outside safely: leave it with its own reference to
        // the shared state, and start no more for this run.
        m_worker.detach();
        g_workersAllowed = false;
    }
}

bool CCtlMovie::Create(const char* picture, const char* movieName, const RECT* rect,
                       CCtlBase* parent) {
    if (!SetRect(picture, rect)) {
        return false;
    }
    if (picture != nullptr && g_pUIPicMgr != nullptr) {
        m_picture = g_pUIPicMgr->GetPicture((GetCurrentUIFolder() + picture).c_str());
    }
    m_stretch = true;
    const std::size_t length = movieName ? std::strlen(movieName) : 0;
    // A name that does not fit its field starts no worker.
    if (MovieFlag() && movieName != nullptr && length < kMovieNameSize) {
        m_shared->fileName.assign(movieName, length);
        if (g_workersAllowed) {
            // The thread gets its own copy, so a later SetMovieWorker affects only movies created
            // afterwards.
            MovieWorker work = g_worker ? g_worker : MovieWorker(OwnWorker);
            std::shared_ptr<MovieShared> shared = m_shared;
            m_worker = std::thread([shared, work = std::move(work)] {
                work(*shared);
                std::lock_guard<std::mutex> lock(shared->doneMutex);
                shared->done = true;
                shared->doneSignal.notify_all();
            });
        }
    }
    // Reached without a worker too: a disabled or overlong movie still gives a usable control and
    // true.
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    return true;
}

void CCtlMovie::OnFrame() {
    std::lock_guard<std::mutex> lock(m_shared->frameLock);
}

} // namespace Ctl2D
