// bench-play: the playing state in the sample song, six dressed players on stage 0, run by
// the whole client (SDL window, OpenGL, glFinish every frame, every clock stepped by
// 16.667 ms), against its parts drawn without it at the same song times: the same dancers
// and stage stepped as bench-stage steps them and drawn by the render queue, the same board,
// skin and chart by the note controller as bench-noteboard draws it, the screen's quads and
// texts as the interface drew them, captured once and sent straight to the device and the
// font manager as bench-ui does, and the glow the state asks for through the same filter,
// the 3-D section ended where the client's frame ends it. Rounds alternate; medians
// compared. Then key-downs injected as SDL events at random points of frames, each on a
// note in reach, counted in frames until the judge reports it. The bench plays a longer
// chart and song than the sample's (written by the chart and song tools over the sample's
// in its working folder), so that all the key-downs find notes. Last, the couple arm: the
// same six dancers seated as three couples in a couple room, their hearts lit and chasing,
// against the normal room played again from the same song time (each arm is a playing state
// of its own, loaded in turn, once a round). Run under a display (xvfb-run).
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

#include "2DControl/BGMgr.h"
#include "2DControl/Delegate.h"
#include "2DControl/UIDrawList.h"
#include "ZorUIMgr.h"
#include "bench/ClientBench.h"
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
#include "system/BillboardAnim.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/FontMgr.h"
#include "system/GameMgr.h"
#include "system/GlowFilter.h"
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
#include "tools/chartmaker/ChartWriter.h"
#include "tools/makesong/Song.h"

namespace {

using clientbench::DrawnItem;
using clientbench::LitPixels;
using clientbench::SamplePack;
using clientbench::ScreenCapture;
using clientbench::StraightScreen;

constexpr int kDancers = 6;
constexpr uint64_t kFrameCounts = test::ExactClock::kCountsPerSecond / 60;
constexpr int kWarmUp = 20;
constexpr int kRounds = 6;
constexpr int kFramesPerRound = 30; // 180 measured frames per arm
constexpr int kKeyDowns = 200;
constexpr uint32_t kChartMeasures = 40; // two seconds each: about 300 notes after warm-up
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

// The sample song's chart and song made longer in the working folder: the ready point, then
// eighth notes going round the four lanes in every measure up to the last (every difficulty
// alike), and a song as long. The music folder becomes a folder of links to the sample's
// with these two files of its own.
bool WriteLongSong(const std::filesystem::path& pack, NoteHeader* header) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::remove("music", ec);
    fs::create_directory("music", ec);
    for (const auto& entry : fs::directory_iterator(pack / "music", ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "vktm0001K.gn" && name != "vktm0001.ogg") {
            fs::create_symlink(fs::absolute(entry.path()), fs::path("music") / name, ec);
        }
    }
    chartmaker::ChartSource source;
    source.tempo = 120.0f;
    for (chartmaker::DifficultySource& d : source.difficulties) {
        d.lastMeasure = kChartMeasures;
        d.levelLength = 20;
        d.records.push_back({0, 9, {chartmaker::Word(chart::kValueReady)}});
        for (uint32_t m = 1; m < kChartMeasures; ++m) {
            for (uint16_t lane = 0; lane < 4; ++lane) {
                std::vector<uint32_t> steps(8, 0);
                steps[lane] = chartmaker::Word(1);
                steps[lane + 4] = chartmaker::Word(1);
                d.records.push_back({m, static_cast<uint16_t>(2 + lane), steps});
            }
        }
    }
    const chartmaker::ChartImage image = chartmaker::BuildChart(source);
    *header = image.header;
    makesong::SongParams song;
    song.seconds = 2.0 * (kChartMeasures + 2);
    song.quality = 0.1;
    return chartmaker::WriteBinaryFile("music/vktm0001K.gn", image.file) &&
           makesong::WriteSong("music/vktm0001.ogg", song);
}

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
        return play != nullptr && play->noteController != nullptr ? play->noteController->GetNote()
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
        render->BeginStandInBackbuffer();
        render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        g_pCameraMgr->ApplyViewProjection();
        queue->Render();
        // The glow the state asks for, through the same filter, where the client's frame
        // draws it: over the 3-D section, which ends there.
        if (g_pGlowFilter != nullptr) {
            g_pGlowFilter->PostProcess();
        }
        render->EndStandInBackbuffer();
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

// A playing state of its own in a room of the given mode, entered through the room state
// as a room starts its song again; null when it did not reach the song with its keys on.
// Couple rooms seat the dancers as three couples, a man and a woman each.
CStateGameplay* PlayAgain(Client& client, uint8_t mode) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    g_pStateMgr->ChangeState(6);
    while (Clock::now() < deadline && g_pStateMgr->GetCurrentStateId() != 6) {
        client.PlayFrame();
    }
    // The room state let the places go: the same six are seated again.
    CRoomMgr* room = g_pRoomMgr;
    room->songId = 0;
    room->deviceList = 1;
    room->ownPlace = 0;
    room->masterPlace = 0;
    room->mode = mode;
    room->sceneId = 0;
    for (int p = 0; p < kDancers; ++p) {
        const auto team = static_cast<uint8_t>(mode == 2 ? 1 + p / 2 : 0);
        client.records[static_cast<size_t>(p)].team = team;
        CPlayerInfo* r = g_pUserMgr->AddUser(&client.records[static_cast<size_t>(p)], p == 0, true);
        room->places[p] = r;
        room->placeStates[p] = CRoomMgr::kPlaceTaken;
        room->placeNames[p] = client.records[static_cast<size_t>(p)].name;
        room->placeBytesA[p] = team;
        room->placeBytesB[p] = 1;
    }
    room->SetNoteHeader(0, &client.header);
    g_pBGMgr->SetType(static_cast<int>(CStateGameplay::kStateId)); // as the room leaves for play
    g_pStateMgr->ChangeState(CStateGameplay::kStateId);
    while (Clock::now() < deadline) {
        CStateGameplay* play = client.Play();
        if (play != nullptr && play->playPhase == 5 && play->inputEnabled != 0 &&
            play->gameMode == mode) {
            return play;
        }
        client.PlayFrame();
        if (play == nullptr || play->playPhase == 0) {
            usleep(1000);
        }
    }
    return nullptr;
}

// The hearts a couple room shows: the small ones and the big ones.
int HeartsShown(const CStateGameplay& play) {
    int shown = 0;
    for (const auto& h : play.hearts) {
        shown += h.big != nullptr && h.big->IsVisible() ? 1 : 0;
        for (const auto& small : h.small) {
            shown += small != nullptr && small->IsVisible() ? 1 : 0;
        }
    }
    return shown;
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
    clientbench::WorkFolder folder(pack, "/tmp/bench-play-");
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

    // The room: six dressed players on stage 0 playing the longer song, the local one first.
    if (!WriteLongSong(pack, &client->header)) {
        std::fprintf(stderr, "bench-play: the longer chart or song was not written\n");
        return 1;
    }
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
    // The room gives the playing state its background as it leaves (none): the login's
    // would stay behind the stage otherwise.
    g_pBGMgr->SetType(static_cast<int>(CStateGameplay::kStateId));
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
    // Whether both arms drew the glow.
    const bool glow = g_pGlowFilter != nullptr && g_pGlowFilter->active &&
                      g_pGlowFilter->enabled && g_pGlowFilter->Ready();

    // Key-downs through SDL at random points of frames, each on a note about to reach the
    // judge line, counted in frames to the judge's report.
    JudgeWatch watch;
    play->noteController->GetNote()->m_onJudge.Append(
        MakeMemberDelegate(&watch, &JudgeWatch::OnJudge));
    test::ScopedInputInjection inject(
        SDL_GetWindowID(plat::SdlWindowOf(g_pWindowWnd->GetHandle())));
    inject.Focus(true); // no window manager gives the window the keyboard
    Client::Pump();
    std::mt19937 random(7);
    int keyDowns = 0, judged = 0, judgeFramesMax = 0;
    int frame = 0;
    int pendingLane = -1, pendingFrame = 0, reportsBefore = 0, upLane = -1;
    for (int guard = 0; guard < 6000 && (keyDowns < kKeyDowns || pendingLane >= 0) &&
                        client->Play() == play && play->playPhase == 5;
         ++guard) {
        CNewNote* note = client->Note();
        int point = -1;
        int lane = -1;
        if (pendingLane < 0 && keyDowns < kKeyDowns && note != nullptr &&
            note->GetState() == CNewNote::STATE_PLAYING) {
            for (int l = 0; l < 4 && lane < 0; ++l) {
                const auto& pending = note->Pending(l);
                if (!pending.empty() &&
                    static_cast<float>(pending.front().AbsoluteTick()) - note->GetPosition() <=
                        3.2f &&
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
    play->noteController->GetNote()->m_onJudge.Remove(
        MakeMemberDelegate(&watch, &JudgeWatch::OnJudge));

    // The couple arm and the normal room again, in alternating rounds: each round enters
    // each room afresh and measures its next frames of the song (the frames before them
    // played unmeasured), so that both arms time the same song frames under the same load.
    // The partners' perfect rates are held so that 20, 19, 18, 17, 12 and 10 small hearts
    // are lit.
    std::vector<double> coupleMs, normalMs;
    size_t coupleLit = 0, normalLit = 0;
    int heartsDrawn = 0;
    const float rates[kDancers] = {1.0f, 0.95f, 0.9f, 0.85f, 0.6f, 0.5f};
    for (int round = 0; round < kRounds; ++round) {
        for (uint8_t mode : {uint8_t{2}, uint8_t{0}}) {
            CStateGameplay* arm = PlayAgain(*client, mode);
            if (arm == nullptr) {
                std::fprintf(stderr, "bench-play: the room of mode %u did not reach its song\n",
                             mode);
                return 1;
            }
            const auto hold = [&] {
                for (int j = 0; j < kDancers && mode == 2; ++j) {
                    if (arm->dancers[j] != nullptr) {
                        arm->dancers[j]->perfectCount = static_cast<uint32_t>(
                            static_cast<float>(arm->noteCount) * rates[j]);
                    }
                }
            };
            for (int i = 0; i < kWarmUp + round * kFramesPerRound && client->Play() == arm; ++i) {
                hold();
                client->PlayFrame();
            }
            std::vector<double>& ms = mode == 2 ? coupleMs : normalMs;
            for (int i = 0; i < kFramesPerRound && client->Play() == arm; ++i) {
                hold();
                const auto t = Clock::now();
                client->PlayFrame();
                ms.push_back(Since(t));
            }
            if (round == kRounds - 1) {
                (mode == 2 ? coupleLit : normalLit) = LitPixels();
                if (mode == 2) {
                    heartsDrawn = HeartsShown(*arm);
                }
            }
        }
    }

    const double a = Median(playMs), b = Median(partsMs);
    std::printf("the longer song, %d dancers on stage 0, %dx%d, glFinish each frame\n", dancers,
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
                "play_frames=%zu parts_frames=%zu glow=%d\n",
                dancers, a, b, b > 0 ? a / b : 0.0, playLit, partsLit, a > 0 ? 1000.0 / a : 0.0,
                judgeFramesMax, keyDowns, judged, playMs.size(), partsMs.size(), glow ? 1 : 0);
    const double c = Median(coupleMs), n = Median(normalMs);
    std::printf("couple: median %.3f ms over %zu frames, %zu pixels lit, %d hearts shown\n", c,
                coupleMs.size(), coupleLit, heartsDrawn);
    std::printf("normal: median %.3f ms over %zu frames, %zu pixels lit\n", n, normalMs.size(),
                normalLit);
    std::printf("RESULT couple_ms=%.3f normal_ms=%.3f couple_ratio=%.3f hearts_drawn=%d "
                "couple_frames=%zu normal_frames=%zu couple_lit=%zu normal_lit=%zu\n",
                c, n, n > 0 ? c / n : 0.0, heartsDrawn, coupleMs.size(), normalMs.size(),
                coupleLit, normalLit);
    parts.screen.reset();
    client->root.ShutdownSystems();
    client->root.DestroySingletons();
    plat::SetClockSource(nullptr);
    if (playMs.empty() || partsMs.empty() || playLit == 0 || partsLit == 0 || dancers == 0 ||
        judged == 0 || coupleMs.empty() || normalMs.empty() || coupleLit == 0 ||
        normalLit == 0) {
        std::fprintf(stderr, "bench-play: an arm did no work\n");
        return 1;
    }
    if (heartsDrawn == 0) {
        std::fprintf(stderr, "bench-play: the couple arm showed no heart\n");
        return 1;
    }
    return 0;
}

} // namespace

int main() {
    return Run();
}
