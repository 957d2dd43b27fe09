// The real capture object: frames queue for a worker that encodes them into the temporary
// file; Save mixes the sounds and writes the final file on the calling thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/fs/Path.h"
#include "platform/text/Gbk.h"
#include "platform/video/CaptureDetail.h"
#include "platform/video/Vidora.h"

namespace plat::video::detail {

namespace {

// Frames waiting for the worker: enough to ride out a slow frame, few enough that the
// game never runs far ahead of its file (1.9 MB each).
constexpr size_t kQueueFrames = 4;
constexpr int kMaxFrameRate = 120;

// Calls go Open, settings, AddFrame for each picture, then Stop or Save. The caller's thread uses
// m_writer until the first frame starts the worker, and again once Stop has joined it, so the
// writer needs no lock. m_mutex guards the queue, m_ending and the worker's failure fields; the
// rest belongs to the caller. Once m_failed is set it stays set.
class CCapture final : public CBaseObj {
public:
    CCapture() = default;
    // Destroying a thread that is still joinable would end the program, so the worker is joined
    // here even if nobody called Stop.
    ~CCapture() override { Stop(); }
    CCapture(const CCapture&) = delete;
    CCapture& operator=(const CCapture&) = delete;

    void Open(const char* tempFile) override {
        if (m_opened) {
            Fail("the capture was opened twice");
            return;
        }
        m_opened = true;
        m_tempName = tempFile != nullptr ? tempFile : "";
        m_tempPath = ResolvePathForCreate(m_tempName.c_str());
        std::string why;
        // An empty or null name is refused before Create is tried.
        if (m_tempName.empty() || !m_writer.Create(m_tempPath, &why)) {
            Fail("capture " + m_tempName + " not started: " + why);
        }
    }

    void SetFrameRate(int framesPerSecond) override {
        // The writer receives the rate with the first frame, so a later change is refused and the
        // old rate stays.
        if (m_started || framesPerSecond < 1 || framesPerSecond > kMaxFrameRate) {
            Report("capture frame rate " + std::to_string(framesPerSecond) + " ignored");
            return;
        }
        m_fps = framesPerSecond;
    }

    void SetFormat(int width, int height, int bitsPerPixel) override {
        // The format is only checked, never stored; a mismatch is reported and the capture goes
        // on.
        if (width != kFrameWidth || height != kFrameHeight || bitsPerPixel != 32) {
            Report("capture format " + std::to_string(width) + "x" + std::to_string(height) +
                   "x" + std::to_string(bitsPerPixel) + " ignored: frames are 800x600x32");
        }
    }

    bool AddFrame(std::unique_ptr<uint8_t[]> frame) override {
        if (m_failed || m_stopped || !m_opened) {
            // An earlier failure has already been reported, so later frames are turned away
            // quietly.
            if (!m_failed) {
                Fail(m_stopped ? "a frame after the capture stopped" : "a frame before Open");
            }
            return false;
        }
        if (frame == nullptr) {
            // A missing frame would shift every later sound.
            Fail("capture " + m_tempName + " got no frame " + std::to_string(m_added));
            return false;
        }
        // Starting is put off until the first frame, which leaves time to set the rate after Open.
        if (!m_started) {
            std::string why;
            if (!m_writer.Begin(m_fps, &why)) {
                Fail("capture " + m_tempName + " not started: " + why);
                return false;
            }
            m_started = true;
            m_worker = std::thread([this] { Work(); });
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // Holds the caller back while four frames are waiting. A worker failure must end the wait
        // too, as nobody would be left to make room.
        m_space.wait(lock, [this] { return m_queue.size() < kQueueFrames || m_workerFailed; });
        if (m_workerFailed) {
            // CollectWorkerFailure locks the same mutex, which is not recursive, so holding it
            // here would deadlock.
            lock.unlock();
            CollectWorkerFailure();
            return false;
        }
        m_queue.push_back(std::move(frame));
        ++m_added;
        m_work.notify_one();
        return true;
    }

    void Stop() override {
        // Repeated calls do nothing, so Save and the destructor may both call it.
        if (m_stopped || !m_opened) {
            return;
        }
        m_stopped = true;
        if (m_worker.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Set under the lock, so the worker can't miss it between testing its condition
                // and going to sleep.
                m_ending = true;
            }
            m_work.notify_one();
            m_worker.join();
            CollectWorkerFailure();
        }
        std::string why;
        // A capture without frames still leaves a whole (empty) video.
        if (!m_failed && !m_started && !m_writer.Begin(m_fps, &why)) {
            Fail("capture " + m_tempName + ": " + why);
        }
        // Finish runs after a failure as well, but its own error is reported only when no earlier
        // one was.
        if (!m_writer.Finish(&why) && !m_failed) {
            Fail("capture " + m_tempName + " not closed: " + why);
        }
    }

    void SetDuration(int64_t ms, int64_t) override { m_durationMs = ms; }

    void AddSound(const std::wstring& file, int64_t startMs, int64_t endMs, int64_t,
                  int64_t lengthMs) override {
        // Only noted here; the sounds are passed on when Save runs.
        m_sounds.push_back(SoundRequest{WideToGbk(file), startMs, endMs, lengthMs});
    }

    bool Save(const std::wstring& file) override {
        // The worker must have written its last frame and the temporary file must be finished
        // before SaveCapture gets its path.
        Stop();
        const std::string finalName = WideToGbk(file);
        if (m_failed || !m_opened) {
            Report("video " + finalName + " not saved: the capture failed; its frames stay in " +
                   m_tempName);
            return false;
        }
        SaveSettings settings;
        settings.framesPerSecond = m_fps;
        settings.durationMs = m_durationMs;
        settings.sounds = m_sounds;
        return SaveCapture(m_tempPath, ResolvePathForCreate(finalName.c_str()), settings);
    }

private:
    void Work() {
        for (;;) {
            std::unique_ptr<uint8_t[]> frame;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [this] { return !m_queue.empty() || m_ending; });
                // The worker leaves only when the queue is empty: with two frames waiting when
                // Stop is called, both are still written.
                if (m_queue.empty()) {
                    return;
                }
                frame = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // The lock is already released here, so AddFrame can queue more while this frame is
            // being encoded.
            m_space.notify_one();
            std::string why;
            if (!m_writer.Write(frame.get(), &why)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_workerFailed = true;
                m_workerWhy = why;
                // Nobody will write the waiting frames now, so they are freed. The notify wakes an
                // AddFrame that waits for space, which then returns false.
                m_queue.clear();
                m_space.notify_all();
                return;
            }
        }
    }

    // Reports a worker's failure once, on the caller's thread.
    void CollectWorkerFailure() {
        std::string why;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Both AddFrame and Stop come here, and m_failed keeps the second from reporting
            // again.
            if (!m_workerFailed || m_failed) {
                return;
            }
            why = m_workerWhy;
        }
        Fail("capture " + m_tempName + " failed: " + why);
    }

    // Called only on the caller's thread, which is why m_failed needs no lock.
    void Fail(const std::string& text) {
        m_failed = true;
        Report(text);
    }

    CaptureWriter m_writer;
    std::string m_tempName; // as given (GBK)
    std::string m_tempPath; // on disk
    int m_fps = kDefaultFrameRate;
    int64_t m_durationMs = 0;
    int64_t m_added = 0;
    std::vector<SoundRequest> m_sounds;
    bool m_opened = false;
    bool m_started = false;
    bool m_stopped = false;
    bool m_failed = false;

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_space;
    std::deque<std::unique_ptr<uint8_t[]>> m_queue;
    bool m_ending = false;
    bool m_workerFailed = false;
    std::string m_workerWhy;
};

} // namespace

// The object is not kept here, so releasing it falls to the caller.
CBaseObj* MakeCapture() {
    return new CCapture;
}

} // namespace plat::video::detail
