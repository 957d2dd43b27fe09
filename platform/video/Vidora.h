// The video library: a capture of the game's frames into an AVI file, with the songs that
// played mixed into its sound track.
//
// A capture writes its frames as they come into a temporary file (MJPEG, video only), on a
// worker thread behind a short queue; Save then copies those frames, without encoding them
// again, into the final file beside one PCM track (16-bit, 44.1 kHz, stereo) mixed from
// the added sounds. Times are milliseconds of video time: frame count x 1000 / frame rate.
//
// Names: the temporary file's is the client's (GBK, '\' or '/', any letter case), the
// sounds' and the final file's are wide; all are resolved as the client's files are.
//
// Failures are reported through the log hook, on the thread that called, and otherwise
// show only in AddFrame's and Save's results.
//
// LIMITATIONS: frames are the record target's, 800 x 600 pixels of B, G, R, A bytes,
// bottom row first; SetFormat cannot change that. The frame rate is fixed by the first
// frame. One PCM track; a mono sound plays on both sides.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {
struct WindowObj;
}

class CBaseObj {
public:
    virtual ~CBaseObj() = default;

    // Starts a capture into the temporary file (created or emptied).
    virtual void Open(const char* tempFile) = 0;
    // Frames a second (1-120; 20 when never set). Before the first frame.
    virtual void SetFrameRate(int framesPerSecond) = 0;
    // The frames' size; only 800 x 600 x 32 is taken.
    virtual void SetFormat(int width, int height, int bitsPerPixel) = 0;
    // Ends the capture: every frame taken is written and the temporary file is closed, a
    // video-only AVI.
    virtual void Stop() = 0;
    // Takes over the frame (1,920,000 bytes). Waits while frames queue, never drops one.
    // False, the frame freed, once the capture has failed (open, encode or write error).
    virtual bool AddFrame(std::unique_ptr<uint8_t[]> frame) = 0;
    // The video's length; the sound track is cut there. The second value is unused (0).
    virtual void SetDuration(int64_t ms, int64_t unused) = 0;
    // A sound heard from start to end: its first end - start ms (at most lengthMs) are
    // placed at start. The fourth value is unused (0).
    virtual void AddSound(const std::wstring& file, int64_t startMs, int64_t endMs,
                          int64_t unused, int64_t lengthMs) = 0;
    // Writes the final file (after Stop; Stop is made when it was not). False, and no
    // final file, when the capture failed or the temporary file is unreadable; a sound
    // that does not decode is left out and the video saved without it.
    virtual bool Save(const std::wstring& file) = 0;
};

// A new capture object; the caller deletes it. The window is not used.
CBaseObj* CreateObj(plat::WindowObj* window);

namespace plat {

// What CreateObj makes: the real library, or a fake for tests.
class IVideoBackend {
public:
    virtual ~IVideoBackend() = default;
    virtual CBaseObj* Create(WindowObj* window) = 0;
};

// nullptr restores the real library. Main thread only; the backend outlives its objects.
void SetVideoBackend(IVideoBackend* backend);

// Receives each failure report (a line of text); nullptr restores the default, which
// writes to stderr. Called on the thread that called the capture object.
void SetVideoLogHook(void (*hook)(const char* text));

} // namespace plat
