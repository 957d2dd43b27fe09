// The real capture, read back through libavformat: frames, colours, the mixed track and
// where its sounds land, and what happens when the folder, the temporary file or a sound
// is bad. Captures are a few frames long.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/text/Gbk.h"
#include "platform/video/CaptureDetail.h"
#include "tests/platform/video/VideoTestSupport.h"
#include "tools/makesong/Song.h"

namespace videotest {
namespace {

namespace detail = plat::video::detail;

// The path is turned into GBK bytes first and widened from those, so a test path may use only
// characters that GBK can carry.
std::wstring Wide(const std::string& utf8) {
    return plat::GbkToWide(plat::Utf8ToGbk(utf8));
}

// The first click's time in a PCM track, in seconds (-1 when none).
double FirstClick(const std::vector<int16_t>& samples, int channel) {
    // The scan starts at the channel's own index and steps by 2, so the track has to be
    // interleaved stereo: channel 1 takes samples 1, 3, 5 and so on. Dividing by 32768 maps -32768
    // to -1.0.
    std::vector<float> one;
    for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += 2) {
        one.push_back(static_cast<float>(samples[i]) / 32768.0f);
    }
    // The rate handed over is the mix's, so the times are right only for a track saved at that
    // rate.
    const std::vector<double> clicks = makesong::FindClicks(one, 1, detail::kMixRate, 0.3f);
    return clicks.empty() ? -1.0 : clicks.front();
}

TEST(Capture, SavedFileHoldsEveryFrameBesideTheMixedTrack) {
    // Both are declared before the capture object and so destroyed after it: the folder and the
    // hook outlast the capture's destructor.
    VideoFolder folder;
    ReportLog reports;
    // A mono song at half the mix's rate: resampled and heard on both sides.
    makesong::SongParams song;
    song.seconds = 1.0;
    // At 60 beats a minute the beat after 0.05 s would fall at 1.05 s, past the end of the
    // one-second song, so the track has a single click to look for.
    song.bpm = 60.0;
    song.firstBeat = 0.05;
    song.channels = 1;
    song.sampleRate = 22050;
    // The file is Click.wav on disk but is added below as click.WAV, so on a case-sensitive file
    // system it is heard only if the lookup ignores case.
    ASSERT_TRUE(makesong::WriteSong(folder / "Click.wav", song, makesong::Format::Wav));

    const std::string temp = folder / "20261213_120000_temp.avi";
    std::unique_ptr<CBaseObj> video(CreateObj(nullptr));
    video->Open(temp.c_str());
    video->SetFrameRate(20);
    // More frames than the queue holds: none may be dropped.
    constexpr int kFrames = 7;
    for (int i = 0; i < kFrames; ++i) {
        // ReadSaved decodes only the first frame, so only that one is red above. If the frames
        // came out in another order, the grey of a later one would fail the colour checks.
        const Bgra top = i == 0 ? Bgra{0, 0, 255} : Bgra{128, 128, 128};
        ASSERT_TRUE(video->AddFrame(TwoColourFrame(top, {255, 0, 0}))) << i;
    }
    // The file is read back straight after this call with no wait, so Stop has to have written
    // everything out by the time it returns.
    video->Stop();
    // Stopped, the temporary file is a whole video-only AVI.
    const SavedVideo stopped = ReadSaved(temp);
    EXPECT_EQ(stopped.videoStreams, 1);
    EXPECT_EQ(stopped.audioStreams, 0);
    EXPECT_EQ(stopped.frames, kFrames);
    video->SetFormat(800, 600, 32);
    // At 20 frames a second a frame lasts 50 ms, so 7 frames give 350 ms. A sound placed at 100 ms
    // has 250 ms of that left.
    video->SetDuration(kFrames * 50, 0);
    // Placed at 100 ms, heard to the end: its click at 50 ms lands at 150 ms.
    video->AddSound(Wide(folder / "click.WAV"), 100, kFrames * 50, 0, kFrames * 50 - 100);
    ASSERT_TRUE(video->Save(Wide(folder / "20261213_120000.avi"))) << reports.All();
    EXPECT_TRUE(reports.Lines().empty()) << reports.All();

    const SavedVideo saved = ReadSaved(folder / "20261213_120000.avi");
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.videoStreams, 1);
    EXPECT_EQ(saved.audioStreams, 1);
    EXPECT_TRUE(saved.mjpeg);
    EXPECT_EQ(saved.width, 800);
    EXPECT_EQ(saved.height, 600);
    // Cross-multiplied, so a rate stored as 20/1 or as 40/2 passes alike.
    EXPECT_EQ(saved.rateNum * 1, saved.rateDen * 20);
    EXPECT_EQ(saved.frames, kFrames);
    EXPECT_EQ(saved.pixelFormat, "yuvj420p");
    // Red above, blue below, the right way up.
    EXPECT_GT(saved.top[0], 230);
    EXPECT_LT(saved.top[2], 25);
    EXPECT_LT(saved.bottom[0], 25);
    EXPECT_GT(saved.bottom[2], 230);
    EXPECT_TRUE(saved.pcm);
    EXPECT_EQ(saved.sampleRate, 44100);
    EXPECT_EQ(saved.channels, 2);
    // One video frame covers 44100 / 20 = 2205 audio frames of two samples, so 7 frames need
    // exactly 30870. The song would run on to 1100 ms and has to be cut where the video ends.
    EXPECT_EQ(saved.samples.size(), size_t{kFrames} * 2205 * 2);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_NEAR(FirstClick(saved.samples, channel), 0.150, 0.001) << channel;
    }
}

// Placing, cutting and summing, on tracks made in memory.
TEST(Capture, TracksArePlacedCutAndSummedWithClipping) {
    plat::audio::DecodedSound loud;
    loud.sampleRate = 44100;
    loud.channels = 1;
    // The sound is already at 44100, so resampling cannot blur its edges. One sound of 30000 fits
    // in 16 bits, while two together make 60000 and must clip.
    loud.samples.assign(1000, 30000);
    detail::Track a, b;
    std::string why;
    ASSERT_TRUE(detail::MakeTrack(loud, 100, 500, &a, &why)) << why; // frames 100-599
    ASSERT_TRUE(detail::MakeTrack(loud, 400, 2000, &b, &why)) << why; // 400-1399
    // Track samples are interleaved stereo. The first track keeps 500 of the 1000 frames, which is
    // 1000 values; the second asks for 2000 frames but gets the 1000 there are, which is 2000
    // values.
    EXPECT_EQ(a.samples.size(), 1000u);
    EXPECT_EQ(b.samples.size(), 2000u);
    std::vector<int16_t> mix(1500 * 2);
    detail::MixTracks({a, b}, 0, 1500, mix.data());
    // The cases stand in pairs on either side of an edge: 99/100 where the first track starts,
    // 399/400 where the second joins, 599/600 where the first ends and 1399/1400 where the second
    // ends. In the overlap 60000 clips to 32767.
    const struct {
        int frame;
        int16_t value;
    } cases[] = {{99, 0}, {100, 30000}, {399, 30000}, {400, 32767}, {599, 32767},
                 {600, 30000}, {1399, 30000}, {1400, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(mix[static_cast<size_t>(c.frame) * 2], c.value) << c.frame;
        EXPECT_EQ(mix[static_cast<size_t>(c.frame) * 2 + 1], c.value) << c.frame;
    }
    loud.samples.assign(1000, -30000);
    ASSERT_TRUE(detail::MakeTrack(loud, 0, 1000, &a, &why));
    ASSERT_TRUE(detail::MakeTrack(loud, 0, 1000, &b, &why));
    // The mix starts at frame 500 but is written from the front of the buffer, so mix[0] is frame
    // 500, where both tracks sound: -60000 clips to -32768.
    detail::MixTracks({a, b}, 500, 10, mix.data());
    EXPECT_EQ(mix[0], -32768);
    // A length of zero and a default-built sound are refused with false, not turned into an empty
    // track.
    EXPECT_FALSE(detail::MakeTrack(loud, 0, 0, &a, &why));
    EXPECT_FALSE(detail::MakeTrack(plat::audio::DecodedSound{}, 0, 10, &a, &why));
}

TEST(CaptureFailure, AnUnwritableFolderRefusesTheFirstFrame) {
    VideoFolder folder;
    ReportLog reports;
    // A plain file stands where the path needs a folder, so creating the temporary file fails for
    // every user, even one whom permissions would not stop.
    std::ofstream(folder / "plain") << "a file, not a folder";
    const std::string temp = folder / "plain/x_temp.avi";
    std::unique_ptr<CBaseObj> video(CreateObj(nullptr));
    video->Open(temp.c_str());
    video->SetFrameRate(20);
    // Open and SetFrameRate return nothing, so the failure first shows in AddFrame, and it has to
    // stay for the second frame too.
    EXPECT_FALSE(video->AddFrame(TwoColourFrame({0, 0, 255}, {255, 0, 0})));
    EXPECT_FALSE(video->AddFrame(TwoColourFrame({0, 0, 255}, {255, 0, 0})));
    EXPECT_TRUE(reports.Has({"x_temp.avi", "not started"})) << reports.All();
    video->Stop();
    EXPECT_FALSE(video->Save(Wide(folder / "x.avi")));
    EXPECT_FALSE(std::filesystem::exists(folder / "x.avi"));
}

TEST(CaptureFailure, AWriteErrorFailsTheCaptureAndSavesNothing) {
    VideoFolder folder;
    ReportLog reports;
    std::unique_ptr<CBaseObj> video(CreateObj(nullptr));
    // On Linux /dev/full opens normally and fails each write with "no space left", so the error
    // comes while frames are being written and not at the start.
    video->Open("/dev/full");
    video->SetFrameRate(20);
    int taken = 0;
    // The first frames fill the file's buffer; within the queue's length more are refused.
    while (taken < 30 && video->AddFrame(TwoColourFrame({0, 0, 255}, {255, 0, 0}))) {
        ++taken;
    }
    // The loop ends on a refusal or at the limit of 30; this check tells the two apart.
    EXPECT_LT(taken, 30);
    EXPECT_FALSE(video->AddFrame(TwoColourFrame({0, 0, 255}, {255, 0, 0})));
    EXPECT_TRUE(reports.Has({"/dev/full", "failed"})) << reports.All();
    EXPECT_FALSE(video->Save(Wide(folder / "x.avi")));
    EXPECT_TRUE(reports.Has({"x.avi", "not saved", "/dev/full"})) << reports.All();
    EXPECT_FALSE(std::filesystem::exists(folder / "x.avi"));
}

// A temporary file damaged before Save: a cut one saves its whole frames, one without a
// readable header saves nothing and stays as it was.
TEST(CaptureFailure, ADamagedTemporaryFileSavesItsWholeFramesOrNothing) {
    VideoFolder folder;
    const std::string temp = folder / "cut_temp.avi";
    // This capture only measures the file. Each case records the same three frames again, since
    // the case before has damaged them.
    std::unique_ptr<CBaseObj> whole = Capture(temp, 3);
    const auto size = std::filesystem::file_size(temp);
    const struct {
        const char* name;
        bool zeroed;
        // The size the file has when Save begins and must still have afterwards; the zeroed file
        // keeps its full size.
        uintmax_t keep;
        bool saved;
    } cases[] = {
        {"cut inside its last frame", false, size * 8 / 10, true},
        {"zeroed", true, size, false},
        {"cut inside its header", false, 100, false},
        {"empty", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case drops the earlier lines, so a report from one case cannot
        // satisfy the check of the next.
        ReportLog reports;
        std::unique_ptr<CBaseObj> video = Capture(temp, 3);
        if (c.zeroed) {
            // The stream is a temporary, closed at the end of the statement, so the zeros are on
            // disk before Save reads the file.
            std::ofstream(temp, std::ios::binary) << std::string(size, '\0');
        } else {
            std::filesystem::resize_file(temp, c.keep);
        }
        video->SetDuration(150, 0);
        const std::string final = folder / "cut.avi";
        // The first case leaves a saved video here; without the removal the later checks that
        // nothing was saved would find it.
        std::filesystem::remove(final);
        EXPECT_EQ(video->Save(Wide(final)), c.saved);
        EXPECT_TRUE(reports.Has({"cut_temp.avi"})) << reports.All();
        EXPECT_EQ(std::filesystem::file_size(temp), c.keep) << "the frames' only copy";
        if (c.saved) {
            const SavedVideo saved = ReadSaved(final);
            // Where the cut falls depends on the encoded sizes, so one or two whole frames are
            // accepted.
            EXPECT_GE(saved.frames, 1);
            EXPECT_LT(saved.frames, 3);
            // The sound follows the frames that were saved and not the 150 ms asked for: two
            // frames give 2 * 2205 * 2 = 8820 samples, not 13230.
            EXPECT_EQ(saved.samples.size(), static_cast<size_t>(saved.frames) * 2205 * 2);
        } else {
            EXPECT_FALSE(std::filesystem::exists(final));
        }
    }
}

TEST(CaptureFailure, AMissingOrDamagedSoundIsLeftOut) {
    VideoFolder folder;
    ReportLog reports;
    // The file exists but holds no Ogg data, so it fails in decoding, unlike the missing one.
    std::ofstream(folder / "damaged.ogg") << std::string(3000, 'Z');
    std::unique_ptr<CBaseObj> video = Capture(folder / "s_temp.avi", 2);
    video->SetDuration(100, 0);
    video->AddSound(Wide(folder / "missing.ogg"), 0, 100, 0, 100);
    video->AddSound(Wide(folder / "damaged.ogg"), 0, 100, 0, 100);
    ASSERT_TRUE(video->Save(Wide(folder / "s.avi")));
    EXPECT_TRUE(reports.Has({"missing.ogg", "missing"})) << reports.All();
    EXPECT_TRUE(reports.Has({"damaged.ogg", "not decodable"})) << reports.All();
    const SavedVideo saved = ReadSaved(folder / "s.avi");
    EXPECT_EQ(saved.frames, 2);
    // 100 ms is 4410 audio frames. The size is asserted first because the count of zeros below
    // would also match on an empty track.
    ASSERT_EQ(saved.samples.size(), 4410u * 2);
    EXPECT_EQ(std::count(saved.samples.begin(), saved.samples.end(), 0),
              static_cast<long>(saved.samples.size()));
}

} // namespace
} // namespace videotest
