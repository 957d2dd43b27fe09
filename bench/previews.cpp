// bench-previews: the previews of the house's wardrobe and of the shop, run by the whole
// client (SDL window, OpenGL, glFinish every frame, every clock stepped by 16.667 ms) with
// the sample world's answers handed in as the server would. The wardrobe: the house screen
// with the wardrobe open (the avatar with action 3, eleven worn and eight stored
// previews). The shop: the Clothing tab with nine loaded cells, the big previews and the
// pet. Against each, the same work without the state: the frame's quads and texts captured
// once a round and sent straight to the device and the font manager (bench-ui's straight
// path), and the same models drawn straight into the same viewports with the same cameras
// and light (as bench-scene draws its figures). Both arms end the 3-D section (background
// and layers) with the client's wait for the device. Rounds alternate; medians compared.
// Run under a display, as bench-stage:
//   LP_NUM_THREADS=2 taskset -c 2,3 xvfb-run -a build/bin/bench-previews
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorUIMgr.h"
#include "bench/ClientBench.h"
#include "bench/FrameClient.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "platform/gfx/GlApi.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "state/item/HouseCabinetDlg.h"
#include "state/item/StateMyHouse.h"
#include "state/item/StateShop.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/SysRoot.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tools/loopback/World.h"
#include "tools/loopback/WorldLobbyUsers.h"
#include "tools/loopback/WorldShop.h"

namespace {

using clientbench::DrawnItem;
using clientbench::LitPixels;
using clientbench::StraightScreen;
using clientbench::Clock;
using clientbench::Median;
using clientbench::Since;

constexpr int kWarmUp = 30;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 30; // 180 measured frames per arm
// The shop's pet comes on its timeline's first stage after 5.5 s; 7 s shows it.
constexpr uint32_t kShopSettleMs = 7000;

struct PreviewClient : clientbench::FrameClient {
    world::World* w = nullptr;

    // What the world answers to the requests sent since the last frame; the rest (time
    // beats, pet beats) goes nowhere.
    void Answer() {
        std::vector<CMsg> asked = std::move(net->sent);
        net->sent.clear();
        net->flags.clear();
        for (CMsg& request : asked) {
            request.Clear();
            switch (request.GetID()) {
            case 2000:
                net->incoming.push_back(world::OwnInfo(w->player));
                break;
            case 7000:
                net->incoming.push_back(world::Bag(w->bag));
                break;
            case 11014: // the shown pet's clothes, its hat among them
                net->incoming.push_back(world::PetItems(w->petItems));
                break;
            default:
                for (CMsg& reply : world::ShopReply(w->shop, request)) {
                    net->incoming.push_back(std::move(reply));
                }
            }
        }
    }
    // One frame of the whole client (its Update steps the clocks).
    void Frame() {
        Pump();
        Answer();
        net->Poll();
        g_pInputMgr->Update();
        game.Frame();
        glFinish();
    }
};

// One model the interface drew: where, with which cameras, after how many quads and texts.
struct ModelShot {
    std::size_t at = 0;
    D3DVIEWPORT9 viewport{};
    D3DMATRIX view{}, projection{};
    IUIModel* model = nullptr;
};

// Captures quads and texts as bench-ui does, and each model with the viewport and cameras
// the list set for it.
class PreviewCapture : public clientbench::ScreenCapture, private IUIModel {
public:
    explicit PreviewCapture(IDirect3DDevice9* device)
        : clientbench::ScreenCapture(device), m_device(device) {}

    void AddModel(const RECT& viewport, uint32_t depth, IUIModel* model) override {
        m_inner = model;
        clientbench::ScreenCapture::AddModel(viewport, depth, this);
        m_inner = nullptr;
    }

    std::vector<ModelShot> shots;

private:
    int32_t GetCameraKind() const override {
        return m_inner != nullptr ? m_inner->GetCameraKind() : 0;
    }
    void Render() override {
        ModelShot shot;
        shot.at = items.size();
        m_device->GetViewport(&shot.viewport);
        m_device->GetTransform(D3DTS_VIEW, &shot.view);
        m_device->GetTransform(D3DTS_PROJECTION, &shot.projection);
        shot.model = m_inner;
        shots.push_back(shot);
        m_inner->Render();
    }

    IDirect3DDevice9* m_device;
    IUIModel* m_inner = nullptr;
};

// One part of the screen drawn straight: runs of quads and texts, the models between.
class StraightPart {
public:
    StraightPart(std::vector<DrawnItem> items, std::vector<ModelShot> shots, float projection)
        : m_shots(std::move(shots)), m_projection(projection) {
        IDirect3DDevice9* device = g_pRenderSysD3D->GetDevice();
        std::size_t from = 0;
        for (std::size_t s = 0; s <= m_shots.size(); ++s) {
            const std::size_t to = s < m_shots.size() ? m_shots[s].at : items.size();
            m_runs.push_back(std::make_unique<StraightScreen>(
                device,
                std::vector<DrawnItem>(items.begin() + static_cast<std::ptrdiff_t>(from),
                                       items.begin() + static_cast<std::ptrdiff_t>(to)),
                projection));
            from = to;
        }
    }

    bool Ready() const {
        return std::all_of(m_runs.begin(), m_runs.end(), [](const auto& r) { return r->Ready(); });
    }
    std::size_t Models() const { return m_shots.size(); }
    std::size_t Quads() const {
        std::size_t n = 0;
        for (const auto& r : m_runs) {
            n += r->Quads();
        }
        return n;
    }
    std::size_t Texts() const {
        std::size_t n = 0;
        for (const auto& r : m_runs) {
            n += r->Texts();
        }
        return n;
    }

    void Draw() {
        for (std::size_t s = 0; s < m_runs.size(); ++s) {
            m_runs[s]->Draw();
            if (s < m_shots.size()) {
                DrawModel(m_shots[s]);
            }
        }
    }

private:
    void DrawModel(const ModelShot& shot) {
        CRenderSysD3D* rs = g_pRenderSysD3D;
        rs->SetViewport(shot.viewport);
        const D3DXMATRIX view(shot.view), projection(shot.projection);
        rs->SetViewMatrix(&view);
        rs->SetProjectionMatrix(&projection);
        RenderLight light;
        light.kind = 1;
        light.direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        light.diffuse = D3DCOLORVALUE{0.36f, 0.38f, 0.39f, 1.0f};
        rs->SetLight(0, &light);
        rs->SetNormalizeNormals(true);
        shot.model->Render();
        rs->SetLight(0, nullptr);
        const D3DVIEWPORT9 whole{0, 0, clientbench::kScreenWidth, clientbench::kScreenHeight,
                                 0.0f, 1.0f};
        rs->SetViewport(whole);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        rs->SetViewMatrix(&identity);
        g_pZorUIMgr->SetProjection(m_projection);
    }

    std::vector<ModelShot> m_shots;
    std::vector<std::unique_ptr<StraightScreen>> m_runs;
    float m_projection;
};

// The screen as the interface draws it now: background, layers, screens; then the same
// work straight.
class StraightFrame {
public:
    StraightFrame() {
        CRenderSysD3D* render = g_pRenderSysD3D;
        CUIDrawList* list = CUIDrawList::Instance();
        const auto capture = [&](float projection, const std::function<void()>& draw) {
            PreviewCapture c(render->GetDevice());
            CUIDrawList::SetInstance(&c);
            draw();
            CUIDrawList::SetInstance(list);
            m_parts.push_back(
                std::make_unique<StraightPart>(std::move(c.items), std::move(c.shots), projection));
        };
        render->BeginScene();
        capture(1.0f, [] { g_pZorUIMgr->RenderBackground(); });
        capture(1.0f, [] { g_pZorUIMgr->RenderLayers(); });
        capture(0.0f, [] {
            g_pZorUIMgr->RenderScreens();
            g_pZorUIMgr->RenderTopScreen();
        });
        render->EndScene();
    }

    bool Ready() const {
        return std::all_of(m_parts.begin(), m_parts.end(), [](const auto& p) { return p->Ready(); });
    }
    std::size_t Models() const { return Sum(&StraightPart::Models); }
    std::size_t Quads() const { return Sum(&StraightPart::Quads); }
    std::size_t Texts() const { return Sum(&StraightPart::Texts); }

    // The clocks, then the captured frame straight.
    void Frame() {
        PreviewClient::Pump();
        g_pInputMgr->Update();
        g_pKernel->GetNormalTimer()->Update();
        g_pKernel->GetLocalTime()->Update();
        CRenderSysD3D* render = g_pRenderSysD3D;
        render->SwapBuffers();
        render->BeginScene();
        render->BeginStandInBackbuffer();
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_parts[0]->Draw();
        m_parts[1]->Draw();
        // The 3-D section ends as the client's frame ends it, with its wait for the device.
        render->EndStandInBackbuffer();
        render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_parts[2]->Draw();
        render->EndScene();
        glFinish();
    }

private:
    std::size_t Sum(std::size_t (StraightPart::*of)() const) const {
        std::size_t n = 0;
        for (const auto& p : m_parts) {
            n += ((*p).*of)();
        }
        return n;
    }
    std::vector<std::unique_ptr<StraightPart>> m_parts;
};

struct ArmFigures {
    double oursMs = 0, baseMs = 0;
    std::size_t oursLit = 0, baseLit = 0, previews = 0, quads = 0, texts = 0;
    std::size_t oursFrames = 0, baseFrames = 0;
    double Ratio() const { return baseMs > 0 ? oursMs / baseMs : 0.0; }
    bool DidWork() const {
        return oursFrames > 0 && baseFrames > 0 && oursLit > 0 && baseLit > 0 && previews > 0;
    }
};

// Alternating rounds of the client's frames and the same work straight; each round's
// straight frame is captured from the client's frame before it.
ArmFigures Measure(PreviewClient& client) {
    ArmFigures out;
    std::vector<double> ours, base;
    for (int i = 0; i < kWarmUp; ++i) {
        client.Frame();
    }
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kFramesPerRound; ++i) {
            const auto t = Clock::now();
            client.Frame();
            ours.push_back(Since(t));
        }
        out.oursLit = LitPixels();
        StraightFrame straight;
        if (!straight.Ready()) {
            std::fprintf(stderr, "bench-previews: no vertex buffer for the straight screen\n");
            return out;
        }
        out.previews = straight.Models();
        out.quads = straight.Quads();
        out.texts = straight.Texts();
        for (int i = 0; i < kWarmUp / 3; ++i) {
            straight.Frame();
        }
        for (int i = 0; i < kFramesPerRound; ++i) {
            const auto t = Clock::now();
            straight.Frame();
            base.push_back(Since(t));
        }
        out.baseLit = LitPixels();
    }
    out.oursMs = Median(ours);
    out.baseMs = Median(base);
    out.oursFrames = ours.size();
    out.baseFrames = base.size();
    return out;
}

// Frames until done() or 60 s of the program's own time.
bool FramesUntil(PreviewClient& client, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        if (done()) {
            return true;
        }
        client.Frame();
        usleep(1000); // the loaders take the processor meanwhile
    }
    return done();
}

template <class S> S* Current(uint32_t id) {
    return g_pStateMgr->GetCurrentStateId() == id
               ? dynamic_cast<S*>(g_pStateMgr->GetCurrentState())
               : nullptr;
}

int Run() {
    const std::filesystem::path pack = clientbench::SamplePack();
    if (pack.empty()) {
        std::fprintf(stderr, "bench-previews: no sample pack (build the sample target first)\n");
        return 1;
    }
    world::World w;
    std::string error;
    if (!w.Load(ZOR_SAMPLE_WORLD, error)) {
        std::fprintf(stderr, "bench-previews: %s\n", error.c_str());
        return 1;
    }
    clientbench::WorkFolder folder(pack, "/tmp/bench-previews-");
    if (folder.path.empty() || chdir(folder.path.c_str()) != 0) {
        std::fprintf(stderr, "bench-previews: no working folder\n");
        return 1;
    }
    auto client = clientbench::StartFrameClient<PreviewClient>("bench-previews");
    if (!client) {
        return 1;
    }
    client->w = &w;
    client->net->incoming.push_back(world::OwnInfo(w.player));
    client->net->incoming.push_back(world::Bag(w.bag));
    client->net->Poll();

    // The wardrobe over the house screen.
    g_pStateMgr->ChangeState(CStateMyHouse::kId);
    CStateMyHouse* house = nullptr;
    FramesUntil(*client, [&] {
        house = Current<CStateMyHouse>(CStateMyHouse::kId);
        return house != nullptr && house->GetPhase() == STATE_RUNNING;
    });
    if (house == nullptr || house->GetPhase() != STATE_RUNNING) {
        std::fprintf(stderr, "bench-previews: the house did not start (state %u)\n",
                     g_pStateMgr->GetCurrentStateId());
        return 1;
    }
    house->OnClothesPressClick();
    if (!FramesUntil(*client, [&] {
            return house->Wardrobe() != nullptr && !house->Wardrobe()->Clothes().empty();
        })) {
        std::fprintf(stderr, "bench-previews: the wardrobe did not fill\n");
        return 1;
    }
    const ArmFigures wardrobe = Measure(*client);
    const std::size_t stored = house->Wardrobe() != nullptr ? house->Wardrobe()->Clothes().size() : 0;

    // The shop: the catalogue as the world serves it, then the first page's nine models,
    // one every 500 ms; the longest frame meanwhile.
    g_pStateMgr->ChangeState(CStateShop::kId);
    CStateShop* shop = nullptr;
    FramesUntil(*client, [&] {
        shop = Current<CStateShop>(CStateShop::kId);
        return shop != nullptr && shop->GetPhase() == STATE_RUNNING && !shop->WaitingForCatalogue();
    });
    if (shop == nullptr || shop->WaitingForCatalogue()) {
        std::fprintf(stderr, "bench-previews: the shop did not get its catalogue (state %u)\n",
                     g_pStateMgr->GetCurrentStateId());
        return 1;
    }
    double fillMaxMs = 0;
    const uint32_t entered = client->clock->GetTime();
    while (client->clock->GetTime() - entered < kShopSettleMs) {
        const auto t = Clock::now();
        client->Frame();
        if (shop->LoadedIds().size() < static_cast<std::size_t>(CStateShop::kItemCells)) {
            fillMaxMs = std::max(fillMaxMs, Since(t));
        }
    }
    const std::size_t cells = shop->LoadedIds().size();
    const ArmFigures shopArm = Measure(*client);

    std::printf("wardrobe: %zu previews, %zu stored items; ours median %.3f ms over %zu frames, "
                "%zu pixels lit; base median %.3f ms over %zu frames, %zu pixels lit (%zu quads, "
                "%zu texts)\n",
                wardrobe.previews, stored,
                wardrobe.oursMs, wardrobe.oursFrames, wardrobe.oursLit, wardrobe.baseMs,
                wardrobe.baseFrames, wardrobe.baseLit, wardrobe.quads, wardrobe.texts);
    std::printf("shop: %zu previews, %zu loaded cells; ours median %.3f ms over %zu frames, "
                "%zu pixels lit; base median %.3f ms over %zu frames, %zu pixels lit (%zu quads, "
                "%zu texts); longest frame while the page filled %.3f ms\n",
                shopArm.previews, cells, shopArm.oursMs, shopArm.oursFrames, shopArm.oursLit,
                shopArm.baseMs, shopArm.baseFrames, shopArm.baseLit, shopArm.quads, shopArm.texts,
                fillMaxMs);
    std::printf("RESULT previews=%zu wardrobe_ms=%.3f base_ms=%.3f wardrobe_ratio=%.3f fps=%.1f "
                "lit_ours=%zu lit_base=%zu shop_previews=%zu shop_ms=%.3f shop_base_ms=%.3f "
                "shop_ratio=%.3f shop_lit_ours=%zu shop_lit_base=%zu fill_max_ms=%.3f\n",
                wardrobe.previews, wardrobe.oursMs, wardrobe.baseMs, wardrobe.Ratio(),
                wardrobe.oursMs > 0 ? 1000.0 / wardrobe.oursMs : 0.0, wardrobe.oursLit,
                wardrobe.baseLit, shopArm.previews, shopArm.oursMs, shopArm.baseMs,
                shopArm.Ratio(), shopArm.oursLit, shopArm.baseLit, fillMaxMs);
    std::fflush(stdout);
    clientbench::StopFrameClient(*client);
    if (!wardrobe.DidWork() || !shopArm.DidWork()) {
        std::fprintf(stderr, "bench-previews: an arm did no work\n");
        return 1;
    }
    return 0;
}

} // namespace

int main() {
    return Run();
}
