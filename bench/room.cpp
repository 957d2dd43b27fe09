// bench-room: the room state of the sample pack with the loopback world's six-player room
// (the sample world's room 100: the own player and five scripted players), fed through the
// game-state manager's dispatcher at the script's times, then six avatars idle-dancing, run
// by the whole client (SDL window, OpenGL, glFinish every frame, every clock stepped by
// 16.667 ms). Against it, the same work without the state: the same avatars and clips on
// the same room scene stepped and drawn as bench-stage does (the figures' own step, the
// scene's update, the render queue), the six 99x80 previews drawn straight into the same
// targets, and the screen's quads and texts (name tags, labels, panels) captured once and
// sent straight to the device and the font manager as bench-ui does; both arms end the 3-D
// section (and its name tags) with the client's wait for the device. Frames alternate;
// medians compared, each arm's processor time (the whole process's and the main thread's)
// and page faults printed beside them; the process keeps the memory it frees (see
// KeepFreedMemory). Then, for information, the room frame's parts timed one by one.
// Run under a display, as bench-stage:
//   LP_NUM_THREADS=2 taskset -c 2,3 xvfb-run -a build/bin/bench-room
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/BGMgr.h"
#include "ZorUIMgr.h"
#include "bench/ClientBench.h"
#include "bench/FrameClient.h"
#include "character/Avatar.h"
#include "character/RoomChar.h"
#include "character/StageScene.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/room/StateRoom.h"
#include "system/AnimPlayer.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/Eft3DMgr.h"
#include "system/GameMgr.h"
#include "system/GlowFilter.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tools/loopback/LoopbackWorld.h"
#include "tools/loopback/World.h"

namespace {

using clientbench::Clock;
using clientbench::DrawnItem;
using clientbench::FrameCost;
using clientbench::LitPixels;
using clientbench::Median;
using clientbench::ScreenCapture;
using clientbench::Since;
using clientbench::StraightScreen;

constexpr int kAvatars = 6;
constexpr uint32_t kSampleRoom = 100;
// The script ends within 3 s; its chat bubble lives 10 s: the measured room is the idle one.
constexpr uint32_t kSettleMs = 14000;
constexpr int kWarmUp = 30;
constexpr int kFrames = 180; // measured frames per arm
constexpr int kWidth = clientbench::kScreenWidth;
constexpr int kHeight = clientbench::kScreenHeight;

void Deliver(CMsg msg) {
    msg.Clear();
    g_pStateMgr->OnNetMessage(msg);
}

// The sample room as the world serves it: the own player's entry (3003) and the script's
// messages, each with its time after the entry.
struct Visit {
    CMsg entry;
    std::vector<std::pair<uint32_t, CMsg>> script;
};

bool SampleVisit(const world::World& w, Visit& visit) {
    const world::Room* room = w.FindRoom(kSampleRoom);
    if (room == nullptr) {
        return false;
    }
    world::LiveRoom live(*room);
    const uint8_t place = live.FreePlace();
    if (place >= 16) {
        return false;
    }
    CMsg others;
    visit.entry = live.Enter(place, world::OwnRoomPlayer(w), others);
    for (const world::Event& e : room->events) {
        CMsg msg;
        if (e.kind != world::Event::Refresh && live.Apply(e, msg)) {
            visit.script.emplace_back(e.after, msg);
        }
    }
    return true;
}

struct Client : clientbench::FrameClient {
    CStateRoom* Room() const {
        return g_pStateMgr->GetCurrentStateId() == 6
                   ? dynamic_cast<CStateRoom*>(g_pStateMgr->GetCurrentState())
                   : nullptr;
    }
    // One frame of the whole client (its Update steps the clocks).
    void RoomFrame() {
        Pump();
        net->Poll();
        g_pInputMgr->Update();
        game.Frame();
        glFinish();
        net->sent.clear(); // the time and pet beats the room sends go nowhere
        net->flags.clear();
    }
};

// The room's screen as the interface draws it, in three parts: the background (under the
// scene), the layers (name tags, over the scene) and the screens (over everything).
struct CapturedScreen {
    std::vector<DrawnItem> background, layers, screens;
};

CapturedScreen CaptureScreen() {
    CRenderSysD3D* render = g_pRenderSysD3D;
    CUIDrawList* list = CUIDrawList::Instance();
    CapturedScreen out;
    const auto capture = [&](std::vector<DrawnItem>& items, const std::function<void()>& draw) {
        ScreenCapture c(render->GetDevice());
        CUIDrawList::SetInstance(&c);
        draw();
        CUIDrawList::SetInstance(list);
        items = std::move(c.items);
    };
    render->BeginScene();
    capture(out.background, [] { g_pZorUIMgr->RenderBackground(); });
    capture(out.layers, [] { g_pZorUIMgr->RenderLayers(); });
    capture(out.screens, [] {
        g_pZorUIMgr->RenderScreens();
        g_pZorUIMgr->RenderTopScreen();
    });
    render->EndScene();
    return out;
}

// The same work without the state.
class Straight {
public:
    Straight(CStateRoom& room, const CapturedScreen& screen) : m_room(room) {
        IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
        m_background = std::make_unique<StraightScreen>(device, screen.background, 1.0f);
        m_layers = std::make_unique<StraightScreen>(device, screen.layers, 1.0f);
        m_screens = std::make_unique<StraightScreen>(device, screen.screens, 0.0f);
        g_pRenderSysD3D->GetRenderTarget(0, &m_backBuffer);
        // The room's camera for the previews.
        const D3DXVECTOR3 eye(0, 5, -25), at(0, 3, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&m_view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&m_projection, D3DX_PI / 4, 1.2375f, 5.0f, 75000.0f);
        for (int p = 0; p < kAvatars; ++p) {
            if (m_room.roomChars[p] != nullptr && m_room.roomChars[p]->GetAvatar() != nullptr &&
                m_room.previewSurfaces[p] != nullptr) {
                m_previews.push_back(p);
            }
        }
    }
    ~Straight() {
        if (m_backBuffer != nullptr) {
            m_backBuffer->Release();
        }
    }
    Straight(const Straight&) = delete;
    Straight& operator=(const Straight&) = delete;

    bool Ready() const {
        return m_background->Ready() && m_layers->Ready() && m_screens->Ready() &&
               m_backBuffer != nullptr;
    }
    size_t Previews() const { return m_previews.size(); }
    size_t Quads() const { return m_background->Quads() + m_layers->Quads() + m_screens->Quads(); }
    size_t Texts() const { return m_background->Texts() + m_layers->Texts() + m_screens->Texts(); }

    // One frame: the clocks, the figures and the scene stepped as bench-stage steps them,
    // the previews, the scene by the render queue, the captured screen straight; split:
    // each drawing section timed.
    void Frame(bool split = false) {
        Client::Pump();
        g_pInputMgr->Update();
        g_pKernel->GetNormalTimer()->Update();
        g_pKernel->GetLocalTime()->Update();
        g_pCameraMgr->Update();
        for (int p = 0; p < kAvatars; ++p) {
            CRoomChar* ch = m_room.roomChars[p];
            CAvatar* avatar = ch != nullptr ? ch->GetAvatar() : nullptr;
            if (avatar == nullptr) {
                continue;
            }
            ch->Update();
            // The clip the room chose, again when it ends (the room picks its next one).
            CAnimPlayer* player = avatar->GetAnimPlayer();
            if (player != nullptr && !player->IsPlaying() && player->GetMotion() != nullptr) {
                avatar->PlayMotion(player->GetMotion(), 0, true, 0, 0);
            }
        }
        m_room.roomScene->Update();
        CRenderSysD3D* render = g_pRenderSysD3D;
        const auto section = [&](std::vector<double>& out, const std::function<void()>& f) {
            if (split) {
                const auto t = Clock::now();
                f();
                glFinish();
                out.push_back(Since(t));
            } else {
                f();
            }
        };
        section(previewMs, [&] {
            render->SwapBuffers();
            render->BeginScene();
            DrawPreviews();
        });
        section(sceneMs, [&] {
            g_pRenderQueue->UpdateTransforms();
            render->BeginStandInBackbuffer();
            render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            m_background->Draw();
            g_pCameraMgr->ApplyViewProjection();
            g_pRenderQueue->Render();
        });
        // The 3-D section ends as the client's frame ends it, with its wait for the device.
        section(layersMs, [&] {
            m_layers->Draw();
            render->EndStandInBackbuffer();
        });
        section(screensMs, [&] {
            render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            m_screens->Draw();
            render->EndScene();
        });
        glFinish();
    }

    // Each section of a split frame, timed to the GPU's end.
    std::vector<double> previewMs, sceneMs, layersMs, screensMs;

    // The six previews: each avatar's head at the origin, into its 99x80 target.
    void DrawPreviews() {
        CRenderSysD3D* rs = g_pRenderSysD3D;
        const D3DVIEWPORT9 small{0, 0, 99, 80, 0.0f, 1.0f};
        rs->SetViewport(small);
        rs->SetViewMatrix(&m_view);
        rs->SetProjectionMatrix(&m_projection);
        for (int p : m_previews) {
            CAvatar* avatar = m_room.roomChars[p]->GetAvatar();
            const D3DXVECTOR3 saved = avatar->GetLocalPosition();
            avatar->SetPosition(0.0f, 0.0f, 0.0f); // the head at the origin, as the room does
            rs->SetRenderTarget(0, m_room.previewSurfaces[p]);
            rs->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            avatar->Render();
            avatar->SetPosition(saved);
        }
        rs->SetRenderTarget(0, m_backBuffer);
        const D3DVIEWPORT9 full{0, 0, kWidth, kHeight, 0.0f, 1.0f};
        rs->SetViewport(full);
    }

private:
    CStateRoom& m_room;
    std::unique_ptr<StraightScreen> m_background, m_layers, m_screens;
    IDirect3DSurface9* m_backBuffer = nullptr;
    std::vector<int> m_previews;
    D3DXMATRIX m_view, m_projection;
};

// The room frame's parts, each timed to the GPU's end, in the order the client's frame runs
// them: the clocks and cameras, the state's step, the interface's update with the
// transforms, the draw half. Frames take turns: the step and the draw half whole, then
// each by its parts.
struct Split {
    std::vector<double> clocks, step, ui, draw;
    std::vector<double> characters, scene, idle, marks, previews, layers;
    std::vector<double> drawScene, drawLayers, drawScreens, drawTop;

    static void Timed(std::vector<double>& out, const std::function<void()>& f) {
        const auto t = Clock::now();
        f();
        glFinish();
        out.push_back(Since(t));
    }
    void Frame(Client& client, CStateRoom& room, bool parts) {
        Timed(clocks, [] {
            Client::Pump();
            g_pInputMgr->Update();
            g_pKernel->GetNormalTimer()->Update();
            g_pKernel->GetLocalTime()->Update();
            g_pCameraMgr->Update();
            if (g_pBGMgr != nullptr) {
                g_pBGMgr->Update();
            }
        });
        if (parts) {
            Timed(scene, [&] { room.roomScene->Update(); });
            Timed(characters, [&] { room.UpdateCharacters(); });
            Timed(layers, [&] {
                room.SortPlaceLayers();
                room.ProcessCharClicks();
                room.StepDialogs();
            });
            Timed(idle, [&] {
                room.PlayIdleMotions();
                room.PlayIdleMotions();
            });
            Timed(marks, [&] { room.RefreshPlaceMarks(); });
            Timed(previews, [&] { room.DrawPreviews(); });
        } else {
            Timed(step, [&] { room.MainStep(); });
        }
        Timed(ui, [] {
            g_pZorUIMgr->Update();
            g_pRenderQueue->UpdateTransforms();
            g_pEft3DMgr->Update();
        });
        if (parts) {
            DrawHalf(true);
        } else {
            Timed(draw, [this] { DrawHalf(false); });
        }
        client.net->sent.clear();
        client.net->flags.clear();
    }
    // The client's draw half, as the game manager runs it; split: each section timed.
    void DrawHalf(bool split) {
        CRenderSysD3D* render = g_pRenderSysD3D;
        const auto section = [&](std::vector<double>& out, const std::function<void()>& f) {
            if (split) {
                Timed(out, f);
            } else {
                f();
            }
        };
        bool begun = false;
        section(drawScene, [&] {
            render->SwapBuffers();
            begun = render->BeginScene();
            if (!begun) {
                return;
            }
            render->BeginStandInBackbuffer();
            g_pZorUIMgr->RenderBackground();
            g_pCameraMgr->ApplyViewProjection();
            g_pRenderQueue->Render();
            render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            render->SetAlphaTest(CMP_ALWAYS, 0);
            g_pEft3DMgr->Render(0);
        });
        if (!begun) {
            return;
        }
        section(drawLayers, [&] {
            g_pZorUIMgr->RenderLayers();
            if (g_pGlowFilter != nullptr) {
                g_pGlowFilter->PostProcess();
            }
            render->EndStandInBackbuffer();
        });
        section(drawScreens, [&] {
            g_pCameraMgr->ApplyViewProjection();
            g_pStateMgr->Render();
            render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            g_pZorUIMgr->RenderScreens();
        });
        section(drawTop, [&] {
            g_pCameraMgr->ApplyViewProjection();
            render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
            render->SetAlphaTest(CMP_ALWAYS, 0);
            g_pEft3DMgr->Render(2);
            g_pZorUIMgr->RenderFade();
            g_pZorUIMgr->RenderTopScreen();
            render->EndScene();
        });
    }
};

int Run() {
    const std::filesystem::path pack = clientbench::SamplePack();
    if (pack.empty()) {
        std::fprintf(stderr, "bench-room: no sample pack (build the sample target first)\n");
        return 1;
    }
    world::World w;
    std::string error;
    if (!w.Load(ZOR_SAMPLE_WORLD, error)) {
        std::fprintf(stderr, "bench-room: %s\n", error.c_str());
        return 1;
    }
    Visit visit;
    if (!SampleVisit(w, visit)) {
        std::fprintf(stderr, "bench-room: the sample world has no room %u to enter\n", kSampleRoom);
        return 1;
    }
    clientbench::WorkFolder folder(pack, "/tmp/bench-room-");
    if (folder.path.empty() || chdir(folder.path.c_str()) != 0) {
        std::fprintf(stderr, "bench-room: no working folder\n");
        return 1;
    }
    auto client = clientbench::StartFrameClient<Client>("bench-room");
    if (!client) {
        return 1;
    }

    // The own record, the entry into the sample room, the room state.
    Deliver(world::OwnInfo(w.player));
    Deliver(visit.entry);
    if (g_pRoomMgr->roomNumber != static_cast<int32_t>(kSampleRoom)) {
        std::fprintf(stderr, "bench-room: the entry did not seat the own player\n");
        return 1;
    }
    g_pStateMgr->ChangeState(6);
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline &&
           !(client->Room() != nullptr && client->Room()->GetPhase() == STATE_RUNNING)) {
        client->RoomFrame();
        usleep(1000); // the loaders take the processor meanwhile
    }
    CStateRoom* room = client->Room();
    if (room == nullptr || room->GetPhase() != STATE_RUNNING || room->roomScene == nullptr) {
        std::fprintf(stderr, "bench-room: the room state did not start (state %u)\n",
                     g_pStateMgr->GetCurrentStateId());
        return 1;
    }

    // The script at its times, then the room settles.
    const uint32_t entered = client->clock->GetTime();
    size_t next = 0;
    while (client->clock->GetTime() - entered < kSettleMs && client->Room() == room) {
        while (next < visit.script.size() &&
               client->clock->GetTime() - entered >= visit.script[next].first) {
            Deliver(visit.script[next++].second);
        }
        client->RoomFrame();
    }
    int avatars = 0, ready = 0;
    for (int p = 0; p < kAvatars; ++p) {
        avatars += room->roomChars[p] != nullptr && room->roomChars[p]->GetAvatar() != nullptr;
        ready += g_pRoomMgr->places[p] != nullptr && g_pRoomMgr->places[p]->ready != 0;
    }
    if (client->Room() != room || next != visit.script.size() || avatars != kAvatars) {
        std::fprintf(stderr,
                     "bench-room: the room did not fill (%d avatars, %zu of %zu messages)\n",
                     avatars, next, visit.script.size());
        return 1;
    }
    for (int i = 0; i < kWarmUp; ++i) {
        client->RoomFrame();
    }

    auto straightArm = std::make_unique<Straight>(*room, CaptureScreen());
    Straight& straight = *straightArm;
    if (!straight.Ready()) {
        std::fprintf(stderr, "bench-room: no vertex buffer or back buffer\n");
        return 1;
    }
    for (int i = 0; i < kWarmUp; ++i) {
        straight.Frame();
    }
    // Frame by frame in turn: a load beside the benchmark that comes and goes falls on both.
    FrameCost roomCost, straightCost;
    size_t roomLit = 0, straightLit = 0;
    for (int i = 0; i < kFrames; ++i) {
        roomCost.Measure([&] { client->RoomFrame(); });
        if (i + 1 == kFrames) {
            roomLit = LitPixels();
        }
        straightCost.Measure([&] { straight.Frame(); });
    }
    straightLit = LitPixels();

    // For information: the room frame's parts, the state's step whole and by its parts.
    Split split;
    for (int i = 0; i < kFrames; ++i) {
        split.Frame(*client, *room, i % 2 == 1);
        if (i % 2 == 1) {
            straight.Frame(true);
        }
    }

    const double a = Median(roomCost.wallMs), b = Median(straightCost.wallMs);
    const double previews = Median(split.previews);
    std::printf("the sample room: %d avatars (%d ready) on scene %d, %zu previews, %dx%d, "
                "glFinish each frame; %zu pixels lit by the room, %zu straight (%zu quads, "
                "%zu texts)\n",
                avatars, ready, CStageScene::kRoom, straight.Previews(), kWidth, kHeight, roomLit,
                straightLit, straight.Quads(), straight.Texts());
    roomCost.Print("room:");
    straightCost.Print("straight:");
    std::printf("room frame by parts (medians, ms): clocks %.3f, state step %.3f, interface "
                "update and transforms %.3f, draw %.3f\n",
                Median(split.clocks), Median(split.step), Median(split.ui), Median(split.draw));
    std::printf("state step by parts (medians, ms): scene %.3f, characters %.3f, layers and "
                "clicks %.3f, idle clips %.3f, place marks %.3f, previews %.3f\n",
                Median(split.scene), Median(split.characters), Median(split.layers),
                Median(split.idle), Median(split.marks), previews);
    std::printf("draw half by parts (medians, ms): scene and background %.3f, layers (name tags) "
                "%.3f, screens %.3f, fade and top screen %.3f\n",
                Median(split.drawScene), Median(split.drawLayers), Median(split.drawScreens),
                Median(split.drawTop));
    std::printf("straight by parts (medians, ms): previews %.3f, scene %.3f, layers %.3f, "
                "screens %.3f\n",
                Median(straight.previewMs), Median(straight.sceneMs), Median(straight.layersMs),
                Median(straight.screensMs));
    std::printf("RESULT avatars=%d room_ms=%.3f straight_ms=%.3f ratio=%.3f previews_ms=%.3f "
                "room_cpu_ms=%.3f straight_cpu_ms=%.3f room_faults=%.1f straight_faults=%.1f "
                "room_lit=%zu straight_lit=%zu fps=%.1f room_frames=%zu straight_frames=%zu\n",
                avatars, a, b, b > 0 ? a / b : 0.0, previews, Median(roomCost.processMs),
                Median(straightCost.processMs), clientbench::Mean(roomCost.faults),
                clientbench::Mean(straightCost.faults), roomLit, straightLit,
                a > 0 ? 1000.0 / a : 0.0, roomCost.wallMs.size(), straightCost.wallMs.size());
    const size_t previewCount = straight.Previews();
    straightArm.reset();
    clientbench::StopFrameClient(*client);
    if (roomCost.wallMs.empty() || straightCost.wallMs.empty() || roomLit == 0 ||
        straightLit == 0 || previewCount == 0) {
        std::fprintf(stderr, "bench-room: an arm did no work\n");
        return 1;
    }
    return 0;
}

} // namespace

int main() {
    return Run();
}
