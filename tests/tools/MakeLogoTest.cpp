// makelogo's other sizes and formats: every file it writes is read back by the client's
// own image reader as the picture it drew.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3dx/D3dxImage.h"
#include "tests/support/TempDir.h"

// Starts makelogo as a child process, loads each picture it writes through the D3DX reader and
// checks format, size and pixels. A PNG serves as the reference; the other files are converted to
// A8R8G8B8 and held against it by their mean channel difference. The file names are relative, so
// the folder the child writes in must be the one the ScopedTempDir reads from, and the guard is
// made before the first run.
extern char** environ;

namespace {

// Runs the built makelogo in the current folder; its exit status.
int RunMakeLogo(std::vector<std::string> args) {
    const char* binaryDir = std::getenv("ZOR_BINARY_DIR");
    if (!binaryDir) {
        ADD_FAILURE() << "ZOR_BINARY_DIR is not set";
        return -1;
    }
    const std::string path = std::string(binaryDir) + "/bin/makelogo";
    args.insert(args.begin(), path);
    // These pointers lead into the strings of args, so they are taken after the insert above,
    // which may move the strings.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number itself; zero means the child was started and has to be
    // waited for.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << path;
        return -1;
    }
    int status = 0;
    // The caller reads the child's file as soon as this returns, so the child must have ended.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

D3DXImage Load(const test::ScopedTempDir& dir, const std::string& name) {
    const std::string bytes = dir.Read(name);
    D3DXImage image;
    std::string error;
    EXPECT_TRUE(D3DXLoadImageFromFileInMemory(bytes.data(), bytes.size(), &image, &error))
        << name << ": " << error;
    return image;
}

// The pixel at (x, y) as 0xAARRGGBB.
uint32_t Pixel(const D3DXImage& argb, uint32_t x, uint32_t y) {
    // Rows are pitch bytes apart and a pixel lies as blue, green, red, alpha: bytes 10 20 30 FF
    // give 0xFF302010.
    const uint8_t* p = argb.data.data() + y * argb.pitch + x * 4;
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Mean difference of one channel between two pictures of the same size (0: equal).
double MeanChannelDifference(const D3DXImage& a, const D3DXImage& b, bool alpha) {
    const int channels = alpha ? 4 : 3;
    double sum = 0;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            const uint32_t pa = Pixel(a, x, y), pb = Pixel(b, x, y);
            for (int shift = 0; shift < channels * 8; shift += 8) {
                sum += std::abs(static_cast<int>((pa >> shift) & 0xFF) -
                                static_cast<int>((pb >> shift) & 0xFF));
            }
        }
    }
    // For 12 x 8 pixels and three channels the sum is divided by 288, so a sum of 1152 gives 4.
    return sum / (static_cast<double>(a.width) * a.height * channels);
}

TEST(MakeLogo, EveryFormatReadsBackAsTheSamePicture) {
    test::ScopedTempDir dir;
    ASSERT_EQ(RunMakeLogo({"reference.png", "--size", "12", "8"}), 0);
    D3DXImage reference;
    ASSERT_TRUE(D3DXConvertImageToA8R8G8B8(Load(dir, "reference.png"), &reference));
    ASSERT_EQ(reference.width, 12u);
    // With both clear and opaque pixels in the reference, a format that lost its alpha cannot
    // compare equal.
    ASSERT_EQ(Pixel(reference, 0, 0) >> 24, 0u) << "transparent at the top";
    ASSERT_EQ(Pixel(reference, 0, 7) >> 24, 0xFFu) << "opaque at the bottom";

    const struct {
        std::vector<std::string> args;
        D3DXImageFormat format;
        bool alpha;
        double tolerance; // mean per channel: what the format loses
    } cases[] = {
        {{"--format", "tga"}, D3DXImageFormat::A8R8G8B8, true, 0},
        {{"--format", "bmp"}, D3DXImageFormat::A8R8G8B8, true, 0},
        {{"--format", "jpg"}, D3DXImageFormat::X8R8G8B8, false, 16},
        {{"--dds", "argb"}, D3DXImageFormat::A8R8G8B8, true, 0},
        {{"--dds", "xrgb"}, D3DXImageFormat::X8R8G8B8, false, 0},
        {{"--dds", "rgb565"}, D3DXImageFormat::R5G6B5, false, 4},
        {{"--dds", "dxt1"}, D3DXImageFormat::DXT1, false, 12},
        {{"--dds", "dxt3"}, D3DXImageFormat::DXT3, true, 12},
        {{"--dds", "dxt5"}, D3DXImageFormat::DXT5, true, 12},
    };
    for (const auto& c : cases) {
        const std::string name = "out-" + c.args[1];
        SCOPED_TRACE(name);
        std::vector<std::string> args = {name, "--size", "12", "8"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(RunMakeLogo(args), 0);
        const D3DXImage image = Load(dir, name);
        // Checked before the conversion below, which gives every case the same format.
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, 12u);
        EXPECT_EQ(image.height, 8u);
        D3DXImage argb;
        ASSERT_TRUE(D3DXConvertImageToA8R8G8B8(image, &argb));
        EXPECT_LE(MeanChannelDifference(reference, argb, c.alpha), c.tolerance);
    }
}

TEST(MakeLogo, ADdsFileCarriesItsDrawnSize) {
    test::ScopedTempDir dir;
    ASSERT_EQ(RunMakeLogo({"small.dds", "--size", "16", "8", "--dds", "dxt1", "--logical", "13",
                           "7"}),
              0);
    // 13 x 7 differs from the stored 16 x 8 both ways, so the stored size cannot pass for the
    // drawn one.
    const D3DXImage image = Load(dir, "small.dds");
    EXPECT_TRUE(image.logicalFromFile);
    EXPECT_EQ(image.logicalWidth, 13u);
    EXPECT_EQ(image.logicalHeight, 7u);
    // A refusal is exit status 2, apart from the -1 of a child that did not start or was killed.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"x.dds", "--dds", "dxt2"},
          std::vector<std::string>{"x.png", "--size", "0", "4"},
          std::vector<std::string>{"x.gif", "--format", "gif"}}) {
        EXPECT_EQ(RunMakeLogo(bad), 2) << bad[1] << " " << bad[2];
    }
}

} // namespace
