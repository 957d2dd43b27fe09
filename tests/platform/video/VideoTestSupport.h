// Helpers for the video tests: a private folder, frames of two colours, failure reports
// collected from the log hook, and a saved file read back through libavformat.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/Vidora.h"

namespace videotest {

struct Bgra {
    uint8_t b, g, r;
};

// A record frame: the top half of the screen in one colour, the bottom in another,
// bottom row first as the render system reads it.
std::unique_ptr<uint8_t[]> TwoColourFrame(Bgra top, Bgra bottom);

class VideoFolder {
public:
    VideoFolder();
    ~VideoFolder();
    VideoFolder(const VideoFolder&) = delete;
    VideoFolder& operator=(const VideoFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Failure reports made while it lives.
class ReportLog {
public:
    ReportLog();
    ~ReportLog();
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;
    const std::vector<std::string>& Lines() const;
    // True when one report holds every part.
    bool Has(std::initializer_list<std::string> parts) const;
    std::string All() const;
};

// What a saved file holds, as libavformat reads it.
struct SavedVideo {
    bool opened = false;
    int videoStreams = 0, audioStreams = 0;
    bool mjpeg = false;
    int width = 0, height = 0;
    int rateNum = 0, rateDen = 0; // the video stream's frame rate
    int frames = 0;               // video packets
    std::string pixelFormat;      // of the first decoded frame
    // Mean R, G, B of the first frame's centre of its top and bottom halves.
    double top[3] = {}, bottom[3] = {};
    bool pcm = false;
    int sampleRate = 0, channels = 0;
    std::vector<int16_t> samples; // the PCM track, interleaved
};

SavedVideo ReadSaved(const std::string& path);

// A capture of the given frames into temp (the client's name), stopped.
std::unique_ptr<CBaseObj> Capture(const std::string& temp, int frames);

} // namespace videotest
