// bench-companion: the desktop companion's frame at 256 pixels, the core's way (both render
// passes on the device, the read-back, the composition over the desktop picture and the
// window update) against a plain OpenGL 2.1 path of the same work (the same avatar meshes,
// skinned with the palettes of the core's run, two cameras into two framebuffers of 256,
// glReadPixels of the second, a per-pixel blend over the same desktop rectangle, the same
// window update). Then the program's loop 20 s with the dancer hidden and 20 s shown, for
// the CPU it takes. The loopback world runs in-process; the login goes through the core's
// own calls; the clock is a fake one a frame ahead each time. Run under a display:
//   LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a build/bin/bench-companion
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/SceneBench.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "companion/DancerCore.h"
#include "companion/DataPack.h"
#include "companion/OptionDialog.h"
#include "companion/SongListDlg.h"
#include "companion/WardRobeDlg.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/net/Netvio.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "system/Kernel.h"
#include "system/Mesh.h"
#include "system/ModelInstance.h"
#include "system/Model.h"
#include "system/ZorException.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/WorldCompanion.h"

namespace {

using namespace scenebench;

constexpr int kSize = 256;
// Both arms draw these first frames too, but their times are thrown away. The timed part is 6
// rounds of 30 frames, so each arm gives 180 samples.
constexpr int kWarmUp = 20;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 30;
constexpr int kCpuSeconds = 20;
constexpr int kScreenW = 1024, kScreenH = 768;

std::string BuildDir() {
    // readlink writes no terminating zero, so the string is built from the returned length.
    // Cutting at the last slash twice drops the program's name and then its folder:
    // /a/build/bin/bench-companion gives /a/build.
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : "build/bin/x";
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/'));
}

// A checkerboard of 32-pixel squares: at (40, 10) the sum is 1 + 0, odd, so the first colour. Both
// colours have an alpha of 0xFF, as the blended pixels do. The lit counts compare whole 32-bit
// values, so a desktop pixel with another alpha would count as lit even where nothing was drawn.
uint32_t Pattern(int x, int y) {
    return ((x / 32 + y / 32) % 2) != 0 ? 0xFF30A040u : 0xFFE0D0B0u;
}

// The dancer window on the screen; a desktop of a known pattern.
class BenchFrame : public ICompanionFrame {
public:
    int MessageBox(const char*, uint32_t, BoxOwner) override { return 0; }
    void PostQuit() override {}
    void ShowDancer(bool show) override { plat::ShowWindow(window, show); }
    bool GetDancerRect(plat::WinRect& out) override { return plat::GetWindowRect(window, out); }
    void PresentDancer(const uint32_t* pixels, int w, int h) override {
        plat::PresentWindow(window, pixels, w, h, w);
    }
    void HideDialogs() override {}
    void BroadcastSwitch() override {}
    // The picture depends only on the position, so the copy the core captures and the one Run
    // takes for the plain path are equal, and both arms blend over the same pixels.
    bool CaptureScreen(std::vector<uint32_t>& pixels, int& w, int& h) override {
        w = kScreenW;
        h = kScreenH;
        pixels.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                pixels[static_cast<size_t>(y) * w + x] = Pattern(x, y);
            }
        }
        return true;
    }
    bool ScreenSize(int& w, int& h) override {
        w = kScreenW;
        h = kScreenH;
        return true;
    }
    plat::HWND window = nullptr;
};

// The two cameras of the dancer, as the core sets them.
void Cameras(D3DXMATRIX* views, D3DXMATRIX* projections) {
    const D3DXVECTOR3 up(0, 1, 0);
    const D3DXVECTOR3 eye0(0, 0, -85), at0(0, 0, 0), eye1(0, 32, -95), at1(0, 32, 0);
    D3DXMatrixLookAtLH(&views[0], &eye0, &at0, &up);
    D3DXMatrixOrthoLH(&projections[0], kSize / 4.0f, kSize / 4.0f, 5, 75000);
    D3DXMatrixLookAtLH(&views[1], &eye1, &at1, &up);
    D3DXMatrixPerspectiveFovLH(&projections[1], D3DX_PI / 4, 1.0f, 5, 75000);
}

// One frame's palettes: per part, per mesh, per subset.
using Palettes = std::vector<std::vector<std::vector<std::vector<D3DXMATRIXA16>>>>;

// Copies the bone matrices the avatar's skeleton gives at this moment, so it must run after the
// core's update of a frame and before the next one. The cast relies on the avatar's parts holding
// skinned meshes only.
Palettes Record(CAvatar* avatar) {
    Palettes out;
    for (int slot = 0; slot < CAvatar::kSlotCount; ++slot) {
        CModelInstance* part = avatar->GetPart(slot);
        // The entry is added before the null check so that an empty slot still takes its place.
        // PlainDancer::Frame pairs palettes[slot] with m_parts[slot] by index, and a skipped entry
        // would put the later parts on the wrong bones.
        out.emplace_back();
        if (part == nullptr) {
            continue;
        }
        CModel* model = part->GetModel();
        for (uint32_t m = 0; m < model->GetMeshCount(); ++m) {
            auto* mesh = static_cast<CSkinnedMesh*>(model->GetMesh(m));
            std::vector<std::vector<D3DXMATRIXA16>> subsets(mesh->GetSubsetCount());
            for (uint32_t s = 0; s < mesh->GetSubsetCount(); ++s) {
                mesh->PaletteMatrices(avatar->GetSkeleton(), s, &subsets[s]);
            }
            out.back().push_back(std::move(subsets));
        }
    }
    return out;
}

// The same avatar in plain OpenGL 2.1, in a context of its own on the device's window.
class PlainDancer {
public:
    // The new context is made current before anything else, since loading the entry points and
    // creating the objects act on the current context. Index 0 of each array belongs to the first
    // camera's pass and index 1 to the second's.
    explicit PlainDancer(SDL_Window* window) : m_window(window) {
        m_context = SDL_GL_CreateContext(window);
        SDL_GL_MakeCurrent(window, m_context);
        std::string missing;
        m_gl.Load(&missing);
        for (int i = 0; i < 2; ++i) {
            glGenTextures(1, &m_colour[i]);
            glBindTexture(GL_TEXTURE_2D, m_colour[i]);
            // A null pointer only reserves the storage. The default minifying filter expects
            // mipmaps, so the filter and the level limit set below make this single level a
            // complete texture.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            m_gl.GenRenderbuffers(1, &m_depth[i]);
            m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth[i]);
            m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kSize, kSize);
            m_gl.GenFramebuffers(1, &m_fbo[i]);
            m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo[i]);
            m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                      m_colour[i], 0);
            m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                         m_depth[i]);
        }
        m_pixels.resize(kSize * kSize);
        m_out.resize(kSize * kSize);
    }
    ~PlainDancer() {
        // GL objects can only be deleted with their own context current, and the device may have
        // taken over the window since the last frame. The context is released before it is
        // destroyed.
        SDL_GL_MakeCurrent(m_window, m_context);
        for (auto& t : m_textures) {
            glDeleteTextures(1, &t.second);
        }
        glDeleteTextures(2, m_colour);
        m_gl.DeleteFramebuffers(2, m_fbo);
        m_gl.DeleteRenderbuffers(2, m_depth);
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DeleteContext(m_context);
    }
    // Load calls this itself, but Frame does not: the caller switches contexts before a run of
    // frames, which keeps the switch out of the measured time.
    void MakeCurrent() { SDL_GL_MakeCurrent(m_window, m_context); }

    // The part models of the record's worn items, read straight from the archive.
    bool Load(const zaz::CPlayerInfo& record) {
        MakeCurrent();
        SetCurrentArc("Datas\\Avatar.bin");
        // One list per slot, empty ones included, to match the slot order of Record. A slot with
        // no item, or with an item the dress table lacks, stays empty and draws nothing. The
        // result is true once at least one mesh was read.
        m_parts.assign(CAvatar::kSlotCount, {});
        bool any = false;
        for (int slot = 0; slot < CAvatar::kSlotCount; ++slot) {
            DressEntry entry;
            if (record.equippedItems[slot] == kEmptyItem ||
                !GetDressTable().Find(record.equippedItems[slot], &entry)) {
                continue;
            }
            const std::vector<uint8_t> bytes = ReadEntry(entry.modelName.c_str());
            ReadMshFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &m_parts[slot]);
            for (const MshMeshRecord& r : m_parts[slot]) {
                for (const MshMaterialRecord& m : r.materials) {
                    // The returned name is dropped: the call fills the cache, so Draw finds the
                    // texture there and no timed frame pays for reading, decoding and uploading
                    // it.
                    Texture(m.textureName);
                }
                any = true;
            }
        }
        return any;
    }

    // Both passes, the read-back of the second and the blend over the desktop under rect.
    double Frame(const Palettes& palettes, const std::vector<uint32_t>& desktop,
                 const plat::WinRect& rect, plat::HWND window, uint32_t* lit) {
        const auto start = Clock::now();
        D3DXMATRIX views[2], projections[2];
        Cameras(views, projections);
        for (int pass = 0; pass < 2; ++pass) {
            m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_fbo[pass]);
            glViewport(0, 0, kSize, kSize);
            // The alpha of 0 matters here: where no mesh is drawn the blend below gives back the
            // desktop exactly, so the clear colour itself never reaches the window.
            glClearColor(0xCD / 255.0f, 0xCE / 255.0f, 0xCF / 255.0f, 0);
            glClearDepth(1.0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            SetUp(views[pass], projections[pass]);
            for (size_t slot = 0; slot < m_parts.size() && slot < palettes.size(); ++slot) {
                for (size_t m = 0; m < m_parts[slot].size() && m < palettes[slot].size(); ++m) {
                    Draw(m_parts[slot][m], palettes[slot][m]);
                }
            }
        }
        // The framebuffer of pass 1 is still bound, so this reads the second camera's picture.
        // BGRA bytes read as a little-endian 32-bit word give 0xAARRGGBB, the layout of the
        // desktop pixels.
        glReadPixels(0, 0, kSize, kSize, GL_BGRA, GL_UNSIGNED_BYTE, m_pixels.data());
        glFinish();
        *lit = 0;
        for (int y = 0; y < kSize; ++y) {
            // GL rows come bottom first.
            const uint32_t* src = m_pixels.data() + static_cast<size_t>(kSize - 1 - y) * kSize;
            for (int x = 0; x < kSize; ++x) {
                const int sx = rect.left + x, sy = rect.top + y;
                // A part of the window that hangs over the edge of the desktop has no pixel to
                // read and is blended over opaque black.
                const uint32_t under = sx >= 0 && sy >= 0 && sx < kScreenW && sy < kScreenH
                                           ? desktop[static_cast<size_t>(sy) * kScreenW + sx]
                                           : 0xFF000000u;
                const uint32_t p = src[x], a = p >> 24;
                uint32_t mixed = 0xFF000000u;
                // Blends blue, green and red in turn; the alpha stays 0xFF from the start value.
                // Adding 127 rounds the division: s = 200, a = 128, d = 100 gives (25600 + 12700 +
                // 127) / 255 = 150. With a = 0 the result is exactly d, and with a = 255 exactly
                // s.
                for (int shift = 0; shift <= 16; shift += 8) {
                    const uint32_t s = (p >> shift) & 0xFF, d = (under >> shift) & 0xFF;
                    mixed |= ((s * a + d * (255 - a) + 127) / 255) << shift;
                }
                m_out[static_cast<size_t>(y) * kSize + x] = mixed;
                *lit += mixed != under ? 1 : 0;
            }
        }
        plat::PresentWindow(window, m_out.data(), kSize, kSize, kSize);
        return Since(start);
    }

private:
    // Loads a texture at its first use and keeps it by name. An image that cannot be decoded is
    // stored as 0, so it is not tried again; binding 0 then draws the mesh without a picture. The
    // context must be current, as the upload goes to it.
    GLuint Texture(const std::string& name) {
        auto it = m_textures.find(name);
        if (it != m_textures.end()) {
            return it->second;
        }
        const std::vector<uint8_t> bytes = ReadEntry(name.c_str());
        D3DXImage image;
        GLuint id = 0;
        if (D3DXLoadImageFromFileInMemory(bytes.data(), bytes.size(), &image)) {
            glGenTextures(1, &id);
            glBindTexture(GL_TEXTURE_2D, id);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width),
                         static_cast<GLsizei>(image.height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         image.data.data());
            // Only level 0 is uploaded, so the level limit and a filter without mipmaps are both
            // needed for the texture to count as complete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        }
        m_textures[name] = id;
        return id;
    }
    void SetUp(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
        // Turns Direct3D's clip depth of 0..w into OpenGL's -w..w with z' = 2z - w: the near plane
        // at z = 0 becomes -w, and the far plane at z = w stays w. The row-vector matrices of D3DX
        // have the same memory layout as OpenGL's column-vector ones, so they load without a
        // transpose.
        const GLfloat depth[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, -1, 1};
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(depth);
        glMultMatrixf(&projection.m[0][0]);
        glMatrixMode(GL_MODELVIEW);
        // The view must be loaded before the light is set, because OpenGL transforms a light's
        // position by the modelview matrix current at that call. In this order the direction is
        // given in world space and each camera sees the same lighting.
        glLoadMatrixf(&view.m[0][0]);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_LIGHTING);
        // Brings the normals back to unit length before lighting, since the skinned ones may come
        // out of the bone matrices scaled.
        glEnable(GL_NORMALIZE);
        // The fourth component of 0 makes this a direction towards the light and not a point, so
        // distance plays no part.
        const GLfloat towards[4] = {1, 1, -1, 0};
        const GLfloat grey[4] = {0.3f, 0.3f, 0.3f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, towards);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, grey);
        glLightfv(GL_LIGHT0, GL_SPECULAR, grey);
        glEnable(GL_LIGHT0);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Skins the mesh on the CPU once per pass, so twice a frame. m_skinned holds six floats per
    // vertex, position then normal, which gives the stride of 24 bytes below. The next mesh may
    // overwrite it, because glDrawElements has finished reading client arrays when it returns.
    void Draw(const MshMeshRecord& r, const std::vector<std::vector<D3DXMATRIXA16>>& palettes) {
        m_skinned.resize(static_cast<size_t>(r.VertexCount()) * 6);
        for (size_t s = 0; s < r.subsets.size() && s < palettes.size(); ++s) {
            PlainSkin(r.vertexData.data(), r.subsets[s].firstVertex, r.subsets[s].vertexCount,
                      palettes[s], m_skinned.data());
        }
        glVertexPointer(3, GL_FLOAT, 24, m_skinned.data());
        glNormalPointer(GL_FLOAT, 24, m_skinned.data() + 3);
        // Skinning leaves the texture coordinates alone, so they are read straight from the file's
        // vertex data, at byte 40 of each vertex and with the file's own stride.
        glTexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(r.stride), r.vertexData.data() + 40);
        const GLenum type = r.IndexSize() == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        for (const MeshSubset& s : r.subsets) {
            const auto& textureName = r.materials[s.material].textureName;
            glBindTexture(GL_TEXTURE_2D, Texture(textureName));
            // The start is a byte offset: a subset whose first triangle is 100 begins at 100 * 3 *
            // 2 = 600 with 16-bit indices. The indices count from the start of the mesh's arrays,
            // not from the subset's first vertex. Both pointers are plain memory addresses, which
            // holds only while no buffer object is bound.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(s.triangleCount * 3), type,
                           r.indexData.data() +
                               static_cast<size_t>(s.firstTriangle) * 3 * r.IndexSize());
        }
    }

    SDL_Window* m_window;
    SDL_GLContext m_context = nullptr;
    gfx::GlApi m_gl;
    GLuint m_fbo[2] = {}, m_colour[2] = {}, m_depth[2] = {};
    std::vector<std::vector<MshMeshRecord>> m_parts;
    std::map<std::string, GLuint> m_textures;
    std::vector<float> m_skinned;
    std::vector<uint32_t> m_pixels;
    std::vector<uint32_t> m_out;
};

// The core's counterpart of the count in PlainDancer::Frame, taken from the picture it composed
// last. The rectangle must lie wholly inside the desktop, since the lookup below does not clip.
uint32_t Lit(const CDancerCore& core, const std::vector<uint32_t>& desktop,
             const plat::WinRect& rect) {
    uint32_t lit = 0;
    const std::vector<uint32_t>& out = core.GetComposed();
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const uint32_t under =
                desktop[static_cast<size_t>(rect.top + y) * kScreenW + rect.left + x];
            lit += out[static_cast<size_t>(y) * kSize + x] != under ? 1 : 0;
        }
    }
    return lit;
}

// User and system time of the whole process, all its threads together. The loopback server and any
// threads the GL driver runs in the process are therefore included, and a share worked out from it
// can pass 100 percent.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The program's loop for a while: the core's pass, then a wait of 30 ms (shown) or 200 ms
// (hidden) unless a message comes; the share of one core it took, in percent.
double LoopCpu(CDancerCore& core, SteppedClock& clock) {
    const double cpu0 = CpuSeconds();
    const auto start = Clock::now();
    while (Since(start) < kCpuSeconds * 1000.0) {
        plat::MSG msg;
        while (plat::PeekMessage(msg)) {
            plat::DispatchMessage(msg);
        }
        clock.Update();
        core.Tick();
        // Waits for the frame's drawing, so that its cost falls inside the measured span and does
        // not pile up behind the loop.
        glFinish();
        plat::WaitMessage(core.IsHidden() ? 200 : 30);
    }
    return (CpuSeconds() - cpu0) * 100.0 / (Since(start) / 1000.0);
}

int Run() {
    const std::string build = BuildDir();
    const std::string work = std::filesystem::temp_directory_path() / "bench-companion-XXXXXX";
    // mkdtemp writes the chosen name into its argument, so it needs a writable, zero-terminated
    // copy. The process then moves into that folder, where the links made below let relative names
    // such as Datas find the sample.
    std::vector<char> pattern(work.begin(), work.end());
    pattern.push_back(0);
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.data()) != 0) {
        std::fprintf(stderr, "bench-companion: no work folder\n");
        return 1;
    }
    for (const char* name : {"Datas.sai", "Datas.sac", "music"}) {
        if (symlink((build + "/sample/" + name).c_str(), name) != 0) {
            std::fprintf(stderr, "bench-companion: no sample archive (build the sample)\n");
            return 1;
        }
    }
    world::World w;
    std::string error;
    // The second place is tried only when the first load fails; error then holds the message of
    // the last attempt.
    if (!w.Load(build + "/../sample/world.txt", error) &&
        !w.Load(std::string(ZOR_BENCH_SOURCE_DIR) + "/sample/world.txt", error)) {
        std::fprintf(stderr, "bench-companion: %s\n", error.c_str());
        return 1;
    }
    // The songs go into the same world object that the server is built on below, so they are
    // loaded before it starts. An empty list stops the run here, as the dancing part needs a song
    // to play.
    if (!world::LoadCompanionSongs(build + "/sample/headers", w, error) ||
        w.companion.songHeaders.empty()) {
        std::fprintf(stderr, "bench-companion: no sample song headers %s\n", error.c_str());
        return 1;
    }
    CLoopbackServer server;
    CLoopbackWorld served(w);
    served.Attach(server);
    // Port 0 leaves the choice to the system, so runs side by side do not collide; the core gets
    // the real number from server.Port().
    if (!server.Start(0)) {
        std::fprintf(stderr, "bench-companion: %s\n", server.LastError().c_str());
        return 1;
    }
    SetEncMsgId(CKernel::kEncMsgIds, CKernel::kEncMsgIdCount);

    plat::UseSdlWindowBackend();
    plat::WindowDesc desc;
    // This window stays hidden and only carries the two GL contexts, the device's and
    // PlainDancer's. The finished pictures of both arms go to the surface window created next.
    desc.hidden = true;
    desc.width = desc.height = kSize;
    plat::HWND device = plat::CreateGameWindow(desc, [](plat::HWND h, uint32_t m, uint64_t a,
                                                         int64_t b) {
        return plat::DefWindowProc(h, m, a, b);
    });
    BenchFrame frame;
    plat::SurfaceWindowDesc dancer;
    dancer.titleGbk = "VKT_Zazevav";
    // At (300, 200) the 256-pixel window ends at (556, 456), inside the 1024x768 desktop, as Lit
    // requires.
    dancer.x = 300;
    dancer.y = 200;
    dancer.width = dancer.height = kSize;
    frame.window = plat::CreateSurfaceWindow(dancer, [](plat::HWND h, uint32_t m, uint64_t a,
                                                         int64_t b) {
        return plat::DefWindowProc(h, m, a, b);
    });
    if (device == nullptr || frame.window == nullptr) {
        std::fprintf(stderr, "bench-companion: no windows (is there a display?)\n");
        return 1;
    }
    auto* clock = new SteppedClock;
    // The results live outside the block below, so they can be printed after the core and the
    // kernel are gone.
    std::vector<double> ours, plain;
    uint32_t litOurs = 0, litPlain = 0;
    double readback = 0, compose = 0, hiddenCpu = 0, shownCpu = 0, dialogsCpu = 0;
    std::vector<double> dancing;
    int danceSteps = 0;
    {
        // Locals are destroyed in reverse order: the plain path goes first, then the core, then
        // the kernel it runs on. The clock pointer is handed to the kernel here and is used only
        // inside this block.
        CKernel kernel(CreateNormalTimer(), clock, CreateNetvio());
        CDancerCore core(&frame);
        core.Initialize(device);
        core.CaptureDesktop(kScreenW, kScreenH);
        core.SetServer("127.0.0.1", server.Port());
        const auto start = Clock::now();
        // Ticks the core through its connection and login until it reaches state 9, for at most 10
        // seconds. The account is supplied when a tick asks for it. The check after the loop tells
        // success from running out of time.
        while (core.GetClientState() != 9 && Since(start) < 10000) {
            clock->Update();
            if (core.Tick() == CDancerCore::kLoginWanted) {
                core.SetAccount("dancer1", "step1234");
                core.SetLoggedIn();
            }
            plat::WaitMessage(1);
        }
        if (core.GetClientState() != 9 || core.GetAvatar() == nullptr) {
            std::fprintf(stderr, "bench-companion: the road stopped in state %d\n",
                         core.GetClientState());
            return 1;
        }
        IDirect3DDevice9* d3d = g_pRenderSysD3D->GetDevice();
        // A device that has a record is not drawing through OpenGL, so there would be nothing to
        // compare and no context for the glFinish calls.
        if (gfx::RecordOf(d3d) != nullptr) {
            std::fprintf(stderr, "bench-companion: no OpenGL device\n");
            return 1;
        }
        PlainDancer other(plat::SdlWindowOf(device));
        if (!other.Load(core.GetPlayerInfo())) {
            std::fprintf(stderr, "bench-companion: the plain path read no part\n");
            return 1;
        }
        std::vector<uint32_t> desktop;
        int sw = 0, sh = 0;
        frame.CaptureScreen(desktop, sw, sh);
        plat::WinRect rect;
        plat::GetWindowRect(frame.window, rect);
        // Our frame: the dancer's update and its frame, to the GPU's end.
        auto ourFrame = [&](Palettes* recorded) {
            // The device takes its own context back at its first call.
            clock->Update();
            const auto t = Clock::now();
            core.UpdateDancer();
            core.RenderFrame();
            glFinish();
            // The time is taken before the palettes are copied, so recording costs the core's arm
            // nothing. A null pointer skips the recording.
            const double ms = Since(t);
            if (recorded != nullptr) {
                *recorded = Record(core.GetAvatar());
            }
            return ms;
        };
        // One set per frame, 20 + 6 * 30 = 200, allocated beforehand so that the vector never
        // grows between timed frames.
        std::vector<Palettes> recorded(kWarmUp + kRounds * kFramesPerRound);
        for (int i = 0; i < kWarmUp; ++i) {
            // The arms alternate frame by frame here, so caches, textures and both contexts have
            // been used before the first sample counts.
            ourFrame(&recorded[static_cast<size_t>(i)]);
            other.MakeCurrent();
            other.Frame(recorded[static_cast<size_t>(i)], desktop, rect, frame.window, &litPlain);
        }
        size_t next = kWarmUp;
        for (int round = 0; round < kRounds; ++round) {
            // The core must go first in each round, since its frames produce the palettes the
            // plain path replays. In round 0 the core fills entries 20 to 49 and the plain path
            // then draws those same entries. Short alternating rounds spread a slow spell of the
            // machine over both arms.
            const size_t first = next;
            for (int i = 0; i < kFramesPerRound; ++i) {
                ours.push_back(ourFrame(&recorded[next++]));
                readback += core.LastReadbackMs();
                compose += core.LastComposeMs();
            }
            // Counts the last frame of the round. The plain path ends its round on the same
            // palettes, so the two counts describe the same pose.
            litOurs = Lit(core, desktop, rect);
            other.MakeCurrent();
            for (int i = 0; i < kFramesPerRound; ++i) {
                plain.push_back(
                    other.Frame(recorded[first + static_cast<size_t>(i)], desktop, rect,
                                frame.window, &litPlain));
            }
        }
        // These two become means over the core's frames, while the frame times are reported as
        // medians, so the parts need not add up exactly.
        readback /= static_cast<double>(ours.size());
        compose /= static_cast<double>(ours.size());
        // The first switch hides the dancer and the second shows it again. LoopCpu picks its wait
        // from that state, 200 ms or 30 ms.
        core.ToggleMinimize();
        hiddenCpu = LoopCpu(core, *clock);
        core.ToggleMinimize();
        shownCpu = LoopCpu(core, *clock);
        // The dancer arm while the sample song dances (for information): the same frame.
        core.AddToPlaylist(0);
        core.RequestPlaySong(0, 0);
        const auto asked = Clock::now();
        // Gives up after 10 seconds without an error of its own; if the song did not start, the
        // check on the dancing frames near the end reports it.
        while (core.GetCurrentSongId() != 0 && Since(asked) < 10000) {
            clock->Update();
            core.Tick();
            plat::WaitMessage(1);
        }
        int lastStep = -1;
        // Takes up to 180 frames and stops early when the dance mode leaves 0. The step counter
        // starts from -1, so the first step counts as one and a total of 2 means that the step
        // changed while dancing.
        for (int i = 0; i < kRounds * kFramesPerRound && core.GetDanceMode() == 0; ++i) {
            dancing.push_back(ourFrame(nullptr));
            if (core.GetStepIndex() != lastStep) {
                lastStep = core.GetStepIndex();
                ++danceSteps;
            }
        }
        // The three dialogs opened once, then everything hidden.
        {
            // Declared before the dialogs, so it exists when they are built and is destroyed after
            // them.
            CDataPack pack;
            COptionDialog options;
            CSongListDlg jukebox;
            CWardRobeDlg wardrobe;
            for (CModelessDialog* d : {static_cast<CModelessDialog*>(&options),
                                       static_cast<CModelessDialog*>(&jukebox),
                                       static_cast<CModelessDialog*>(&wardrobe)}) {
                d->Create();
                d->Show();
            }
            // The core holds a pointer to a local object from here on, so it is cleared again
            // before the block ends.
            core.SetJukebox(&jukebox);
            core.StopSong();
            // The dancer was shown until now, so this hides it, and the loop is measured with
            // dancer and dialogs all out of sight.
            core.ToggleMinimize();
            for (CModelessDialog* d : {static_cast<CModelessDialog*>(&options),
                                       static_cast<CModelessDialog*>(&jukebox),
                                       static_cast<CModelessDialog*>(&wardrobe)}) {
                d->ShowWindow(false);
            }
            dialogsCpu = LoopCpu(core, *clock);
            core.SetJukebox(nullptr);
            core.Shutdown(); // the wardrobe lets the engine go first
        }
    }
    server.Stop();
    const double a = Median(ours), b = Median(plain);
    std::printf("companion: the sample dancer at %dx%d, two passes, read-back and composition "
                "over the desktop, glFinish each frame\n",
                kSize, kSize);
    std::printf("dancer: median %.3f ms over %zu frames (read-back %.3f ms, composition %.3f "
                "ms), %u pixels lit\n",
                a, ours.size(), readback, compose, litOurs);
    std::printf("plain:  median %.3f ms over %zu frames, %u pixels lit\n", b, plain.size(),
                litPlain);
    std::printf("loop: %.1f%% of a core hidden, %.1f%% shown (%d s each)\n", hiddenCpu, shownCpu,
                kCpuSeconds);
    std::printf("dancing: median %.3f ms over %zu frames, %d steps; three dialogs hidden: "
                "%.1f%% of a core (%d s)\n",
                Median(dancing), dancing.size(), danceSteps, dialogsCpu, kCpuSeconds);
    // The summary above is printed in any case, but a failed check returns before the RESULT line,
    // so a script that reads that line gets it only from a run in which both arms drew and the
    // song danced.
    if (litOurs == 0 || litPlain == 0) {
        std::fprintf(stderr, "bench-companion: an arm lit no pixel\n");
        return 1;
    }
    if (dancing.empty() || danceSteps < 2) {
        std::fprintf(stderr, "bench-companion: the sample song did not dance\n");
        return 1;
    }
    // frame_ratio is the core's median over the plain one: 6 ms against 4 ms gives 1.5, so a value
    // above 1 means the core's way is slower.
    std::printf("RESULT size=%d frames=%zu plain_frames=%zu dancer_ms=%.3f plain_ms=%.3f "
                "frame_ratio=%.3f readback_ms=%.3f compose_ms=%.3f lit_dancer=%u lit_plain=%u "
                "hidden_cpu_pct=%.1f shown_cpu_pct=%.1f dancing_ms=%.3f dancing_frames=%zu "
                "hidden_dialogs_cpu_pct=%.1f\n",
                kSize, ours.size(), plain.size(), a, b, a / b, readback, compose, litOurs,
                litPlain, hiddenCpu, shownCpu, Median(dancing), dancing.size(), dialogsCpu);
    return 0;
}

} // namespace

int main() {
    try {
        // An engine exception ends the run with its message and the same exit status of 1 as the
        // other failures.
        return Run();
    } catch (const CZorException& e) {
        std::fprintf(stderr, "bench-companion: %s\n", e.what());
        return 1;
    }
}
