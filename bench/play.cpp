// bench-play: the playing state in the sample song, six dressed players on stage 0, run by
// the whole client (SDL window, OpenGL, glFinish every frame, every clock stepped by
// 16.667 ms), against its parts drawn without it at the same song times: the same dancers
// and stage stepped as bench-stage steps them and drawn by the render queue, the same board,
// skin and chart by the note controller as bench-noteboard draws it, and the screen's quads
// and texts as the interface drew them, captured once and sent straight to the device and
// the font manager as bench-ui does. Rounds alternate; medians compared. Then key-downs
// injected as SDL events at random points of frames, each on a note in reach, counted in
// frames until the judge reports it. Run under a display (xvfb-run).
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "2DControl/UIDrawList.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteEffect.h"
#include "note/NoteFile.h"
#include "platform/clock/Clock.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/play/ScoreFollow.h"
#include "state/play/ScoreReport.h"
#include "state/play/StateGameplay.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FontMgr.h"
#include "system/GameMgr.h"
#include "system/InputMapper.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "system/TextureMgr.h"
#include "system/WindowWnd.h"
#include "tests/platform/input/SdlInjection.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"

namespace {

constexpr int kDancers = 6;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr uint64_t kFrameCounts = test::ExactClock::kCountsPerSecond / 60;
constexpr int kWarmUp = 20;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 30; // 180 measured frames per arm
constexpr int kKeyDowns = 200;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kLaneKeys[4] = {KEY_LANE_LEFT, KEY_LANE_DOWN, KEY_LANE_UP, KEY_LANE_RIGHT};
constexpr SDL_Scancode kLaneScancodes[4] = {SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F,
                                            SDL_SCANCODE_SPACE};

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

std::filesystem::path SamplePack() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
    for (int up = 0; up < 3 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (std::filesystem::exists(dir / "sample" / "Datas.sai")) {
            return dir / "sample";
        }
    }
    return {};
}

// A working folder of the run's own that links to the pack's files.
struct PlayFolder {
    std::string path;
    explicit PlayFolder(const std::filesystem::path& pack) {
        char pattern[] = "/tmp/bench-play-XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made ? made : "";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(pack, ec)) {
            std::filesystem::create_symlink(std::filesystem::absolute(entry.path()),
                                            std::filesystem::path(path) / entry.path().filename(),
                                            ec);
        }
    }
    ~PlayFolder() {
        std::error_code ec;
        if (!path.empty()) {
            std::filesystem::remove_all(path, ec);
        }
    }
};

size_t LitPixels() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
    }
    return lit;
}

// Sample record i: the basic look of its sex, one item of each kind, a tone of its own.
void Dress(CPlayerInfo& r, int i) {
    std::snprintf(r.name, sizeof r.name, "Dancer%d", i);
    r.sex = i % 2 == 0 ? 1 : 0;
    r.skinTone = static_cast<uint8_t>(i % 4);
    r.level = 10 + i;
    const int32_t items = r.sex ? 10000 : 20000;
    const int32_t basic = r.sex ? 900001 : 900007;
    for (int k = 0; k < CAvatar::kSlotCount; ++k) {
        r.partIds[k] = kEmptyItem;
        r.equippedItems[k] = kEmptyItem;
    }
    for (int k = 0; k < 6; ++k) {
        r.equippedItems[k] = basic + k;
    }
    r.equippedItems[2] = items + 3;
    for (int k = 6; k <= 9; ++k) {
        r.equippedItems[k] = items + 1 + k;
    }
}

// One thing the interface drew: a quad (corners with the world applied) or a text.
struct DrawnItem {
    bool text = false;
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    } corners[4];
    uint32_t texture = 0;
    uint32_t blend = 0, source = 0, dest = 0;
    RECT rect{};
    uint32_t font = 0, flags = 0, colour = 0, outlineColour = 0;
    int32_t outlineStyle = 0;
    bool hasWorld = false;
    D3DXMATRIX world;
    std::string chars;
};

// Passes every quad and text on to the list it stands for, keeping a copy.
class ScreenCapture : public CUIDrawList {
public:
    explicit ScreenCapture(IDirect3DDevice9* device) : m_device(device) { SetBatching(false); }

    void AddQuadGradient(const UIRectF& d, uint32_t depth, const UIRectF& t, uint32_t texture,
                         uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3,
                         const D3DXMATRIX* world) override {
        DrawnItem q;
        const float xs[4] = {d.left, d.right, d.left, d.right};
        const float ys[4] = {d.top, d.top, d.bottom, d.bottom};
        const float us[4] = {t.left, t.right, t.left, t.right};
        const float vs[4] = {t.top, t.top, t.bottom, t.bottom};
        const uint32_t cs[4] = {c0, c1, c2, c3};
        for (int i = 0; i < 4; ++i) {
            float x = xs[i], y = ys[i];
            if (world) {
                const D3DXMATRIX& m = *world;
                x = xs[i] * m._11() + ys[i] * m._21() + m._41();
                y = xs[i] * m._12() + ys[i] * m._22() + m._42();
            }
            q.corners[i] = DrawnItem::Vertex{x, y, 0.0f, cs[i], us[i], vs[i]};
        }
        q.texture = texture;
        m_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &q.blend);
        m_device->GetRenderState(D3DRS_SRCBLEND, &q.source);
        m_device->GetRenderState(D3DRS_DESTBLEND, &q.dest);
        items.push_back(q);
        CUIDrawList::AddQuadGradient(d, depth, t, texture, c0, c1, c2, c3, world);
    }
    void AddText(const RECT& rect, uint32_t depth, uint32_t font, const char* text,
                 int32_t length, uint32_t flags, uint32_t colour, uint32_t outlineColour,
                 int32_t outlineStyle, const D3DXMATRIX* world) override {
        if (text != nullptr) {
            DrawnItem t;
            t.text = true;
            t.rect = rect;
            t.font = font;
            t.flags = flags;
            t.colour = colour;
            t.outlineColour = outlineColour;
            t.outlineStyle = outlineStyle;
            t.hasWorld = world != nullptr;
            if (world != nullptr) {
                t.world = *world;
            }
            t.chars = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
            items.push_back(t);
        }
        CUIDrawList::AddText(rect, depth, font, text, length, flags, colour, outlineColour,
                             outlineStyle, world);
    }

    std::vector<DrawnItem> items;

private:
    IDirect3DDevice9* m_device;
};

// The captured screen from one static buffer and the font manager, in the same order.
class StraightScreen {
public:
    StraightScreen(IDirect3DDevice9* device, std::vector<DrawnItem> items)
        : m_device(device), m_items(std::move(items)) {
        const uint32_t bytes =
            static_cast<uint32_t>(std::max<size_t>(m_items.size(), 1) * 4 * sizeof(DrawnItem::Vertex));
        if (device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_MANAGED,
                                       &m_buffer) != D3D_OK) {
            m_buffer = nullptr;
            return;
        }
        void* data = nullptr;
        if (m_buffer->Lock(0, bytes, &data, 0) == D3D_OK) {
            auto* v = static_cast<DrawnItem::Vertex*>(data);
            for (const DrawnItem& q : m_items) {
                std::memcpy(v, q.corners, sizeof(q.corners));
                v += 4;
            }
            m_buffer->Unlock();
        }
    }
    ~StraightScreen() {
        if (m_buffer) {
            m_buffer->Release();
        }
    }
    StraightScreen(const StraightScreen&) = delete;
    StraightScreen& operator=(const StraightScreen&) = delete;

    void Draw() {
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        g_pZorUIMgr->SetProjection(0);
        uint32_t texture = ~0u, blend = ~0u, source = ~0u, dest = ~0u;
        bool streamSet = false;
        for (size_t i = 0; i < m_items.size(); ++i) {
            const DrawnItem& q = m_items[i];
            if (q.text) {
                g_pRenderSysD3D->SetWorldMatrix(q.hasWorld ? &q.world : &identity);
                RECT r = q.rect;
                g_pFontMgr->DrawTextFlat(q.font, q.chars.c_str(), -1, &r, q.flags, q.colour,
                                         q.outlineColour, q.outlineStyle);
                texture = ~0u;
                streamSet = false;
                continue;
            }
            if (!streamSet) {
                m_device->SetTransform(D3DTS_WORLD, &identity);
                m_device->SetFVF(kFvf);
                m_device->SetStreamSource(0, m_buffer, 0, sizeof(DrawnItem::Vertex));
                streamSet = true;
            }
            if (q.texture != texture) {
                texture = q.texture;
                m_device->SetTexture(0, g_pTextureMgr->GetTexture(texture));
            }
            if (q.blend != blend || q.source != source || q.dest != dest) {
                blend = q.blend;
                source = q.source;
                dest = q.dest;
                m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
                m_device->SetRenderState(D3DRS_SRCBLEND, source);
                m_device->SetRenderState(D3DRS_DESTBLEND, dest);
            }
            m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<uint32_t>(4 * i), 2);
        }
    }

    bool Ready() const { return m_buffer != nullptr; }
    size_t Quads() const {
        return static_cast<size_t>(std::count_if(m_items.begin(), m_items.end(),
                                                 [](const DrawnItem& q) { return !q.text; }));
    }
    size_t Texts() const { return m_items.size() - Quads(); }

private:
    static constexpr uint32_t kFvf = 0x142;
    IDirect3DDevice9* m_device;
    std::vector<DrawnItem> m_items;
    IDirect3DVertexBuffer9* m_buffer = nullptr;
};

struct Client {
    CSysRoot root;
    CGameMgr game;
    std::unique_ptr<CClientConfig> config;
    test::ExactClock exact;
    test::FakeLocalTime* clock = nullptr;
    test::FakeNetHandler* net = nullptr;
    std::vector<CPlayerInfo> records = std::vector<CPlayerInfo>(kDancers);
    NoteHeader header{};
    uint32_t scores[kDancers] = {};
    size_t served = 0;
    uint32_t lastPressed[4] = {~0u, ~0u, ~0u, ~0u};
    bool release[4] = {};

    CStateGameplay* Play() const {
        return dynamic_cast<CStateGameplay*>(g_pStateMgr->GetCurrentState());
    }
    CNewNote* Note() const {
        CStateGameplay* play = Play();
        return play != nullptr && play->noteController != nullptr
                   ? play->noteController->GetNote()
                   : nullptr;
    }

    void Step() {
        exact.counter += kFrameCounts;
        clock->time = exact.TickCount();
        clock->elapsed = 16;
    }
    static void Pump() {
        plat::MSG msg;
        while (plat::PeekMessage(msg)) {
            plat::DispatchMessage(msg);
        }
    }

    // Both arms press the notes due this frame through the mapper, so that the song runs
    // alike (and nobody dies) whichever arm draws it.
    void PressDue() {
        for (int lane = 0; lane < 4; ++lane) {
            if (release[lane]) {
                g_pInputMapper->OnRawEvent({INPUT_KEY_UP, kLaneKeys[lane], 0});
                release[lane] = false;
            }
        }
        CNewNote* note = Note();
        if (note == nullptr || note->GetState() != CNewNote::STATE_PLAYING) {
            return;
        }
        for (int lane = 0; lane < 4; ++lane) {
            const auto& pending = note->Pending(lane);
            if (!pending.empty() &&
                static_cast<float>(pending.front().AbsoluteTick()) - note->GetPosition() <= 3.2f &&
                pending.front().AbsoluteTick() != lastPressed[lane]) {
                lastPressed[lane] = pending.front().AbsoluteTick();
                g_pInputMapper->OnRawEvent({INPUT_KEY_DOWN, kLaneKeys[lane], 0});
                release[lane] = true;
            }
        }
    }

    // The server's side: 4027 -> 4028, each 4014 -> the 4015 of all six (a player's score
    // grows by 100 a perfect, 50 a cool, 10 a bad; the others dance 8 perfect, 1 cool, 1 miss).
    void Serve() {
        const size_t end = net->sent.size();
        for (; served < end; ++served) {
            CMsg msg = net->sent[served];
            msg.Clear();
            if (msg.GetID() == 4027) {
                CMsg start;
                start.ID(4028) << g_pKernel->GetNormalTimer()->GetTime();
                net->incoming.push_back(start);
            } else if (msg.GetID() == 4014) {
                uint32_t step = 0;
                float value = 0;
                play::StepCounts c;
                msg >> step;
                play::ReadF32(msg, &value);
                msg >> c.perfect >> c.cool >> c.bad >> c.miss;
                for (int p = 0; p < kDancers; ++p) {
                    play::PlaceScore s;
                    s.place = static_cast<uint8_t>(p);
                    s.group = step;
                    if (p == 0) {
                        scores[p] += 100 * c.perfect + 50 * c.cool + 10 * c.bad;
                        s.length = value;
                        s.counts[0] = c.perfect;
                        s.counts[1] = c.cool;
                        s.counts[2] = c.bad;
                        s.misses = c.miss;
                        s.life = 1000;
                    } else {
                        scores[p] += 100 * 8 + 50;
                        s.length = 1.0f;
                        s.counts[0] = 8;
                        s.counts[1] = 1;
                        s.misses = 1;
                        s.life = 900;
                    }
                    s.score = scores[p];
                    net->incoming.push_back(play::PlaceScoreMsg(s, false, 0));
                }
            }
        }
    }

    // One frame of the whole client.
    void PlayFrame() {
        Step();
        Pump();
        net->Poll();
        g_pInputMgr->Update();
        PressDue();
        game.Frame();
        glFinish();
        Serve();
    }
};

// The parts: what the state draws, without the state.
struct Parts {
    CStateGameplay* play = nullptr;
    CRenderQueue* queue = nullptr;
    std::unique_ptr<StraightScreen> screen;

    void Frame(Client& client) {
        client.Step();
        Client::Pump();
        g_pInputMgr->Update();
        client.PressDue();
        g_pKernel->GetNormalTimer()->Update();
        g_pCameraMgr->Update();
        // bench-stage's path: each dancer danced and updated, the stage updated, the queue.
        for (CDancer* d : play->dancers) {
            if (d != nullptr) {
                d->Dance(0);
                d->Update();
            }
        }
        play->stageScene->Update();
        play->noteController->Update(true);
        queue->UpdateTransforms();
        CRenderSysD3D* render = g_pRenderSysD3D;
        render->SwapBuffers();
        render->BeginScene();
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        g_pCameraMgr->ApplyViewProjection();
        queue->Render();
        play->stageScene->Render();
        render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        screen->Draw();
        // bench-noteboard's path: the controller draws the board.
        play->noteController->Render(true);
        render->EndScene();
        glFinish();
        client.Serve();
    }
};

// The screen's quads and texts as the interface draws them this frame (layers, screens,
// the play screen, the top screen), the board left out.
std::vector<DrawnItem> CaptureScreen() {
    CRenderSysD3D* render = g_pRenderSysD3D;
    CUIDrawList* list = CUIDrawList::Instance();
    ScreenCapture capture(render->GetDevice());
    CUIDrawList::SetInstance(&capture);
    render->BeginScene();
    g_pZorUIMgr->RenderLayers();
    g_pZorUIMgr->RenderScreens();
    g_pZorUIMgr->RenderScreen2();
    g_pZorUIMgr->RenderTopScreen();
    render->EndScene();
    CUIDrawList::SetInstance(list);
    return capture.items;
}

// Counts the judge's reports (appended after the state's own callback).
struct JudgeWatch {
    int reports = 0;
    void OnJudge(JudgeReport*) { ++reports; }
};

int Run() {
    const std::filesystem::path pack = SamplePack();
    if (pack.empty()) {
        std::fprintf(stderr, "bench-play: no sample pack (build the sample target first)\n");
        return 1;
    }
    PlayFolder folder(pack);
    if (folder.path.empty() || chdir(folder.path.c_str()) != 0) {
        std::fprintf(stderr, "bench-play: no working folder\n");
        return 1;
    }
    plat::UseSdlWindowBackend();
    auto client = std::make_unique<Client>();
    plat::SetClockSource(&client->exact);
    client->config = std::make_unique<CClientConfig>();
    client->root.CreateSingletons();
    client->root.Startup1();
    client->root.Startup2();
    if (gfx::RecordOf(g_pRenderSysD3D->GetDevice()) != nullptr) {
        std::fprintf(stderr, "bench-play: no OpenGL device (is there a display?)\n");
        return 1;
    }
    delete g_pKernel;
    client->net = new test::FakeNetHandler;
    client->net->connected = true;
    client->clock = new test::FakeLocalTime;
    client->clock->time = client->exact.TickCount();
    new CKernel(new test::FakeNormalTimer, client->clock, client->net);
    // The state manager heard the kernel it started with.
    client->net->m_receivers.Append(MakeMemberDelegate(g_pStateMgr, &CStateMgr::OnNetMessage));
    for (uint32_t key : kLaneKeys) {
        g_pInputMapper->Bind(key, key);
    }

    // The room: six dressed players on stage 0 playing the sample song, the local one first.
    std::ifstream headerFile("headers/vktm0001K.gn.hdr", std::ios::binary);
    std::vector<char> headerBytes((std::istreambuf_iterator<char>(headerFile)), {});
    if (headerBytes.size() != sizeof(NoteHeader)) {
        std::fprintf(stderr, "bench-play: no sample chart header\n");
        return 1;
    }
    std::memcpy(&client->header, headerBytes.data(), sizeof(NoteHeader));
    CRoomMgr* room = g_pRoomMgr;
    room->songId = 0;
    room->deviceList = 1;
    room->ownPlace = 0;
    room->masterPlace = 0;
    room->mode = 0;
    room->sceneId = 0;
    for (int p = 0; p < kDancers; ++p) {
        Dress(client->records[p], p);
        CPlayerInfo* r = g_pUserMgr->AddUser(&client->records[p], p == 0, true);
        room->places[p] = r;
        room->placeStates[p] = CRoomMgr::kPlaceTaken;
        room->placeNames[p] = client->records[p].name;
        room->placeBytesA[p] = 0;
        room->placeBytesB[p] = 1;
    }
    room->SetNoteHeader(0, &client->header);
    g_pStateMgr->ChangeState(CStateGameplay::kStateId);

    // To the song: frames until phase 5, the loaders given the processor meanwhile.
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline) {
        CStateGameplay* play = client->Play();
        if (play != nullptr && play->playPhase == 5) {
            break;
        }
        client->PlayFrame();
        if (play == nullptr || play->playPhase == 0) {
            usleep(1000);
        }
    }
    CStateGameplay* play = client->Play();
    if (play == nullptr || play->playPhase != 5 || play->stageScene == nullptr ||
        play->noteController == nullptr) {
        size_t ready = 0;
        for (const CMsg& m : client->net->sent) {
            ready += m.GetID() == 4027 ? 1 : 0;
        }
        CNewNote* note = client->Note();
        std::fprintf(stderr,
                     "bench-play: the song did not start (state %u, phase %d, 4027 %zu, note %d "
                     "at %.1f, effects %d)\n",
                     g_pStateMgr->GetCurrentStateId(),
                     play != nullptr ? static_cast<int>(play->playPhase) : -1, ready,
                     note != nullptr ? static_cast<int>(note->GetState()) : -1,
                     note != nullptr ? static_cast<double>(note->GetPosition()) : 0.0,
                     note != nullptr && note->Effects() != nullptr
                         ? static_cast<int>(note->Effects()->m_state)
                         : -1);
        return 1;
    }
    int dancers = 0;
    for (CDancer* d : play->dancers) {
        dancers += d != nullptr ? 1 : 0;
    }
    for (int i = 0; i < kWarmUp; ++i) {
        client->PlayFrame();
    }

    Parts parts;
    parts.play = play;
    parts.queue = g_pRenderQueue;
    parts.screen = std::make_unique<StraightScreen>(g_pRenderSysD3D->GetDevice(), CaptureScreen());
    if (!parts.screen->Ready()) {
        std::fprintf(stderr, "bench-play: no vertex buffer\n");
        return 1;
    }
    for (int i = 0; i < kWarmUp; ++i) {
        parts.Frame(*client);
    }
    std::vector<double> playMs, partsMs;
    size_t playLit = 0, partsLit = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kFramesPerRound; ++i) {
            const auto t = Clock::now();
            client->PlayFrame();
            playMs.push_back(Since(t));
        }
        playLit = LitPixels();
        for (int i = 0; i < kFramesPerRound; ++i) {
            const auto t = Clock::now();
            parts.Frame(*client);
            partsMs.push_back(Since(t));
        }
        partsLit = LitPixels();
    }

    // Key-downs through SDL at random points of frames, each on a note about to reach the
    // judge line, counted in frames to the judge's report. The sample song is short: when
    // its notes run out the rest are not pressed (the count says how many were).
    JudgeWatch watch;
    play->noteController->GetNote()->m_onJudge.Append(MakeMemberDelegate(&watch, &JudgeWatch::OnJudge));
    test::ScopedInputInjection inject(SDL_GetWindowID(plat::SdlWindowOf(g_pWindowWnd->GetHandle())));
    inject.Focus(true); // no window manager gives the window the keyboard
    Client::Pump();
    std::mt19937 random(7);
    int keyDowns = 0, judged = 0, judgeFramesMax = 0;
    int frame = 0;
    int pendingLane = -1, pendingFrame = 0, reportsBefore = 0, upLane = -1;
    for (int guard = 0; guard < 4000 && keyDowns < kKeyDowns && client->Play() == play &&
                        play->playPhase == 5;
         ++guard) {
        CNewNote* note = client->Note();
        int point = -1;
        int lane = -1;
        if (pendingLane < 0 && note != nullptr && note->GetState() == CNewNote::STATE_PLAYING) {
            for (int l = 0; l < 4 && lane < 0; ++l) {
                const auto& pending = note->Pending(l);
                if (!pending.empty() &&
                    static_cast<float>(pending.front().AbsoluteTick()) - note->GetPosition() <= 3.2f &&
                    pending.front().AbsoluteTick() != client->lastPressed[l]) {
                    lane = l;
                    client->lastPressed[l] = pending.front().AbsoluteTick();
                }
            }
            point = lane >= 0 ? static_cast<int>(random() % 3) : -1;
        }
        const auto press = [&] {
            inject.Key(kLaneScancodes[lane], true);
            pendingLane = lane;
            pendingFrame = frame;
            reportsBefore = watch.reports;
            ++keyDowns;
        };
        ++frame;
        client->Step();
        if (upLane >= 0) {
            inject.Key(kLaneScancodes[upLane], false);
            upLane = -1;
        }
        if (point == 0) {
            press(); // before the frame's events are read
        }
        Client::Pump();
        client->net->Poll();
        if (point == 1) {
            press(); // after the events are read: the next frame's
        }
        g_pInputMgr->Update();
        client->game.Frame();
        glFinish();
        client->Serve();
        if (point == 2) {
            press(); // after the frame
        }
        if (pendingLane >= 0 && watch.reports > reportsBefore) {
            judgeFramesMax = std::max(judgeFramesMax, frame - pendingFrame);
            ++judged;
            upLane = pendingLane;
            pendingLane = -1;
        } else if (pendingLane >= 0 && frame - pendingFrame > 30) {
            judgeFramesMax = std::max(judgeFramesMax, frame - pendingFrame);
            upLane = pendingLane;
            pendingLane = -1;
        }
    }
    play->noteController->GetNote()->m_onJudge.Remove(MakeMemberDelegate(&watch, &JudgeWatch::OnJudge));

    const double a = Median(playMs), b = Median(partsMs);
    std::printf("the sample song, %d dancers on stage 0, %dx%d, glFinish each frame\n", dancers,
                kWidth, kHeight);
    std::printf("play:  median %.3f ms over %zu frames, %zu pixels lit\n", a, playMs.size(),
                playLit);
    std::printf("parts: median %.3f ms over %zu frames, %zu pixels lit (%zu quads, %zu texts "
                "straight)\n",
                b, partsMs.size(), partsLit, parts.screen->Quads(), parts.screen->Texts());
    std::printf("key-downs: %d injected, %d judged, at most %d frames to the judge\n", keyDowns,
                judged, judgeFramesMax);
    std::printf("RESULT dancers=%d play_ms=%.3f parts_ms=%.3f ratio=%.3f play_lit=%zu "
                "parts_lit=%zu fps=%.1f judge_frames_max=%d keydowns=%d judged=%d "
                "play_frames=%zu parts_frames=%zu\n",
                dancers, a, b, b > 0 ? a / b : 0.0, playLit, partsLit, a > 0 ? 1000.0 / a : 0.0,
                judgeFramesMax, keyDowns, judged, playMs.size(), partsMs.size());
    parts.screen.reset();
    client->root.ShutdownSystems();
    client->root.DestroySingletons();
    plat::SetClockSource(nullptr);
    if (playMs.empty() || partsMs.empty() || playLit == 0 || partsLit == 0 || dancers == 0 ||
        judged == 0) {
        std::fprintf(stderr, "bench-play: an arm did no work\n");
        return 1;
    }
    return 0;
}

} // namespace

int main() {
    return Run();
}
