// bench-scene: six dancers on the sample stage, drawn through the client's scene steps
// against the same drawing in plain OpenGL 2.1, and the device's skinning step against a
// plain matrix-palette loop. Reads the sample archive of the build folder (build/sample);
// run under a display:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a build/bin/bench-scene
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/SceneBench.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/window/WindowSdl.h"
#include "system/WindowWnd.h"
#include "system/ZorException.h"

namespace {

using namespace scenebench;

constexpr int kWarmUp = 30;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 40;
constexpr int kRecorded = kRounds * kFramesPerRound;
constexpr int kSkinRepeats = 200;

std::string SampleArchive() {
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string dir =
        n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("build/bin/x");
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../sample/Datas";
}

// Median microseconds of one dancer's skinning, by the device's step and by the plain loop.
void TimeSkinning(const PlainScene& plain, const RecordedFrame& frame, double* layerUs,
                  double* plainUs) {
    const std::vector<MshMeshRecord>& meshes = plain.DancerMeshes();
    std::vector<D3DMATRIX> world(kWorldMatrixCount);
    std::vector<float> ours, theirs;
    std::vector<double> a, b;
    for (int r = 0; r < kSkinRepeats; ++r) {
        auto start = Clock::now();
        for (size_t m = 0; m < meshes.size(); ++m) {
            for (size_t s = 0; s < meshes[m].subsets.size(); ++s) {
                LayerSkin(meshes[m], meshes[m].subsets[s], frame.palettes[0][m][s], world, &ours);
            }
        }
        a.push_back(Since(start) * 1000.0);
        start = Clock::now();
        for (size_t m = 0; m < meshes.size(); ++m) {
            theirs.resize(static_cast<size_t>(meshes[m].VertexCount()) * 6);
            for (size_t s = 0; s < meshes[m].subsets.size(); ++s) {
                const MeshSubset& subset = meshes[m].subsets[s];
                PlainSkin(meshes[m].vertexData.data(), subset.firstVertex, subset.vertexCount,
                          frame.palettes[0][m][s], theirs.data());
            }
        }
        b.push_back(Since(start) * 1000.0);
    }
    *layerUs = Median(a);
    *plainUs = Median(b);
}

int Run() {
    plat::UseSdlWindowBackend();
    CWindowWnd window;
    window.Initialize();
    CRenderSysD3D render;
    render.Initialize();
    if (gfx::RecordOf(render.GetDevice()) != nullptr) {
        std::fprintf(stderr, "bench-scene: no OpenGL device (is there a display?)\n");
        return 1;
    }
    CArcFile::StartArc(SampleArchive().c_str());
    SetCurrentArc("Datas.bin");
    std::vector<double> ours, direct;
    double layerUs = 0, plainUs = 0;
    uint32_t triangles = 0, draws = 0;
    {
        OurScene scene;
        if (!scene.Load()) {
            std::fprintf(stderr, "bench-scene: the sample data is missing (build the sample)\n");
            return 1;
        }
        // Our run first, recording what plain needs of every frame.
        std::vector<RecordedFrame> recorded(kWarmUp + kRecorded);
        for (uint32_t f = 0; f < recorded.size(); ++f) {
            scene.Frame(&recorded[f]);
        }
        scene.Counts(&triangles, &draws);
        PlainScene plain(plat::SdlWindowOf(window.GetHandle()));
        if (!plain.Load("Scene\\scn0000\\scene.msh", "Avatar\\dancer.msh", "Avatar\\",
                        "Scene\\scn0000\\")) {
            std::fprintf(stderr, "bench-scene: plain path could not read the sample\n");
            return 1;
        }
        const std::vector<D3DXMATRIX> worlds;
        for (int i = 0; i < kWarmUp; ++i) {
            plain.Frame(recorded[i], worlds);
        }
        // Turns, so that drift of the machine falls on both alike; the clock and the
        // camera go on from where the recording was.
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kFramesPerRound; ++i) {
                ours.push_back(scene.Frame());
            }
            plain.MakeCurrent();
            for (int i = 0; i < kFramesPerRound; ++i) {
                direct.push_back(
                    plain.Frame(recorded[kWarmUp + round * kFramesPerRound + i], worlds));
            }
        }
        TimeSkinning(plain, recorded[kWarmUp], &layerUs, &plainUs);
        scene.Frame(); // back on the device's context before the paths go
    }
    render.Shutdown();
    CArcFile::EndArc();
    const double a = Median(ours), b = Median(direct);
    const double fps = 1000.0 / a, plainFps = 1000.0 / b;
    std::printf("scene: %d dancers on the stage, %u triangles in %u draws per frame, %dx%d, "
                "glFinish each\n",
                kDancers, triangles, draws, kWidth, kHeight);
    std::printf("ours:  median %.3f ms over %zu frames\n", a, ours.size());
    std::printf("plain: median %.3f ms over %zu frames\n", b, direct.size());
    std::printf("skinning one dancer: layer %.1f us, plain loop %.1f us\n", layerUs, plainUs);
    std::printf(
        "RESULT avatars=%d fps=%.1f plain_fps=%.1f fps_ratio=%.3f skin_us=%.1f plain_skin_us=%.1f "
        "skin_ratio=%.3f\n",
        kDancers, fps, plainFps, plainFps / fps, layerUs, plainUs, layerUs / plainUs);
    return 0;
}

} // namespace

int main() {
    try {
        return Run();
    } catch (const CZorException& e) {
        std::fprintf(stderr, "bench-scene: %s\n", e.what());
        return 1;
    }
}
