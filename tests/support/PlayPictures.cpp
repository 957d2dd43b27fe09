/*
 * Runs the client on a stopped, hand-driven clock with a real window and renderer, so that a test
 * can step it frame by frame and take pictures that come out alike in every run. The constructor
 * builds the services in dependency order, fills a room of six dressed players and starts the
 * first state. From then on Frame feeds key presses in, updates the managers and carries messages
 * between the fake network and the scripted server, while Draw renders the current moment without
 * moving time. A test must check Ready before calling Frame or Draw, because the constructor can
 * stop early and leave later services null. Clock source, open archive and working directory are
 * process-wide, so the destructor puts them back.
 */
#include "tests/support/PlayPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/DressTable.h"
#include "data/ChatMgr.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "data/UserMgr.h"
#include "note/NewNote.h"
#include "note/NoteController.h"
#include "note/NoteFile.h"
#include "note/SongMgr.h"
#include "platform/clock/Clock.h"
#include "platform/font/Font.h"
#include "platform/gfx/D3d9.h"
#include "platform/gfx/DeviceHooks.h"
#include "sound/SoundMgr.h"
#include "state/play/Results.h"
#include "state/play/StateGameplay.h"
#include "system/CameraMgr.h"
#include "system/ClientConfig.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/HiResTimer.h"
#include "system/InputMapper.h"
#include "system/Kernel.h"
#include "system/MotionLibrary.h"
#include "system/Random.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/StateMgr.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"
#include "tests/support/ExactClock.h"
#include "tests/support/FakeServices.h"
#include "tests/support/LanePresser.h"
#include "tests/support/Outfits.h"
#include "tests/support/PlayHarness.h"
#include "tests/support/ScreenSource.h"
#include "tests/support/WaitFor.h"

namespace test {

namespace {

// PlayServer keeps its per-place arrays and dancers for six places, so this cannot grow without
// widening those too.
constexpr int kPicturePlayers = 6;

// Sample record i: its name, sex, tone and level.
void NamePicturePlayer(CPlayerInfo& r, int i) {
    static const char* const kNames[kPicturePlayers] = {"Mira", "Kai", "Ivy", "Nox", "Sol", "Ren"};
    std::snprintf(r.name, sizeof r.name, "%s", kNames[i]);
    // Even places get sex 1 and odd places 0; tones repeat after four, so places 4 and 5 share the
    // tones of 0 and 1; levels run from 10 to 15.
    r.sex = static_cast<uint8_t>(i % 2 == 0 ? 1 : 0);
    r.skinTone = static_cast<uint8_t>(i % 4);
    r.level = 10 + i;
}

} // namespace

// Everything one run owns. The raw pointers clock, net and serverClock are handed to the kernel
// and are not deleted here; they are kept so that frames can set the time and reach the message
// queues.
struct PlayPictures::Stack {
    // The working directory to return to. It stays empty if there was no display, which tells the
    // destructor that no process-wide setting was touched.
    std::filesystem::path previous;
    ExactClock exact;
    FakeLocalTime* clock = nullptr;
    FakeNetHandler* net = nullptr;
    std::unique_ptr<CKernel> kernel;
    std::unique_ptr<CHiResTimer> hiRes;
    std::unique_ptr<CWindowWnd> window;
    std::unique_ptr<CRenderSysD3D> render;
    std::unique_ptr<CFontMgr> fonts;
    std::unique_ptr<CResourceMgr> cache;
    std::unique_ptr<CRenderQueue> queue;
    std::unique_ptr<CCameraMgr> cameras;
    std::unique_ptr<CMotionLibrary> motions;
    std::unique_ptr<CUIPicMgr> pictures;
    std::unique_ptr<CSoundMgr> sound;
    std::unique_ptr<CEft3DMgr> effects;
    std::unique_ptr<CZorUIMgr> ui;
    std::unique_ptr<CClientConfig> config;
    std::unique_ptr<CRoomMgr> room;
    std::unique_ptr<CUserMgr> users;
    std::unique_ptr<CChatMgr> chat;
    std::unique_ptr<CMailBox> mail;
    std::unique_ptr<CItemBag> bag;
    std::unique_ptr<CSongMgr> songs;
    std::unique_ptr<CInputMapper> mapper;
    std::unique_ptr<CStateMgr> states;
    NoteHeader header{};
    CPlayerInfo records[kPicturePlayers];
    PlayServer server;
    PlayServer::Room serverRoom; // the room as it starts (the results dialog clears ShowTime)
    std::unique_ptr<LanePresser> presser;
    // Set by the constructor's last statement, so any early return leaves it false.
    bool ready = false;
    // The time the server's answers are stamped with. Frame moves it along with the frame clock
    // only while a Serve function is set.
    FakeNormalTimer* serverClock = nullptr;
    PlayPictures::Serve serve;
    PlayPictures::NoteOf noteOf;
    bool serveAlone = false;

    CStateGameplay* Play() const {
        // Null before the state manager exists and also while the current state is anything but
        // the playing state.
        return states ? dynamic_cast<CStateGameplay*>(states->GetCurrentState()) : nullptr;
    }

    // Finds the note chart to press from: the playing state's own, or, when another state is
    // current, whatever noteOf finds in it. While a playing state has no controller yet the
    // presser is given null, and noteOf is not asked.
    void PressDue() {
        CStateGameplay* play = Play();
        CNewNote* note = play != nullptr && play->noteController != nullptr
                             ? play->noteController->GetNote()
                             : nullptr;
        if (play == nullptr && noteOf && states && states->GetCurrentState() != nullptr) {
            note = noteOf(states->GetCurrentState());
        }
        if (presser) {
            presser->Press(note);
        }
    }
};

PlayPictures::PlayPictures(const RoomSetUp& setUpRoom, uint32_t firstState)
    : m(std::make_unique<Stack>()) {
    // No display: nothing has been changed yet, so the destructor has nothing to put back.
    if (!HaveDisplay()) {
        return;
    }
    m->previous = std::filesystem::current_path();
    // Appended in place: g++ 12 at -O3 wrongly warns (-Warray-bounds) on a temporary plus a
    // literal.
    std::string sample = ZOR_BINARY_DIR;
    sample += "/sample";
    // The archive and the header file below are opened by relative names, so this has to come
    // before both.
    std::filesystem::current_path(sample);
    // Set ahead of the seeding and of the services, so that they start from the exact clock and
    // not from real time.
    plat::SetClockSource(&m->exact);
    // Both generators from their start, as the client's start-up sets them from its clock:
    // the dancers' clips, blinks and lights the same in every picture, whatever the tests
    // before drew.
    std::srand(m->exact.TickCount());
    GameRandom() = NewGameRandom();
    WarmUpRandom(m->exact.TickCount());
    plat::font::UseFontSystem(nullptr);
    CArcFile::StartArc("Datas");
    m->clock = new FakeLocalTime;
    m->clock->time = m->exact.TickCount();
    m->net = new FakeNetHandler;
    m->net->connected = true;
    m->serverClock = new FakeNormalTimer;
    m->kernel = std::make_unique<CKernel>(m->serverClock, m->clock, m->net);
    m->hiRes = std::make_unique<CHiResTimer>();
    m->window = std::make_unique<CWindowWnd>();
    m->window->Initialize();
    m->render = std::make_unique<CRenderSysD3D>();
    m->render->Initialize();
    if (gfx::RecordOf(m->render->GetDevice()) != nullptr) {
        return; // no OpenGL device
    }
    m->fonts = std::make_unique<CFontMgr>();
    m->fonts->SetFactory(new CFontD3DWinFactory);
    m->fonts->Init();
    m->cache = std::make_unique<CResourceMgr>();
    m->queue = std::make_unique<CRenderQueue>();
    m->queue->ReserveBuckets();
    m->cameras = std::make_unique<CCameraMgr>();
    m->motions = std::make_unique<CMotionLibrary>();
    m->pictures = std::make_unique<CUIPicMgr>();
    m->pictures->PreloadCommon(); // as the client's start-up does
    m->sound = std::make_unique<CSoundMgr>();
    m->effects = std::make_unique<CEft3DMgr>();
    m->ui = std::make_unique<CZorUIMgr>();
    m->ui->Initialize();
    m->config = std::make_unique<CClientConfig>();
    m->room = std::make_unique<CRoomMgr>();
    m->users = std::make_unique<CUserMgr>();
    m->chat = std::make_unique<CChatMgr>();
    m->mail = std::make_unique<CMailBox>();
    m->bag = std::make_unique<CItemBag>();
    m->songs = std::make_unique<CSongMgr>();
    m->songs->Init();
    m->mapper = std::make_unique<CInputMapper>();
    m->presser = std::make_unique<LanePresser>(*m->mapper);
    m->presser->Bind();
    m->motions->Load();
    m->effects->Load();
    // The dress tables as the game manager loads them: the pets' too.
    if (!LoadDressTable() || !LoadPetDress() || !LoadPetHeadEar()) {
        return;
    }

    std::ifstream headerFile("headers/vktm0001K.gn.hdr", std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(headerFile)), {});
    // A missing file reads as zero bytes and ends here as well, leaving Ready false; the check
    // also keeps the copy below within bounds.
    if (bytes.size() != sizeof(NoteHeader)) {
        return;
    }
    std::memcpy(&m->header, bytes.data(), sizeof(NoteHeader));
    CRoomMgr& room = *m->room;
    room.roomNumber = 7;
    room.songId = 0;
    room.deviceList = 1;
    room.ownPlace = 0;
    room.masterPlace = 0;
    room.mode = 0;
    CPlayerInfo* own[kPicturePlayers] = {};
    for (int p = 0; p < kPicturePlayers; ++p) {
        NamePicturePlayer(m->records[p], p);
        DressApart(m->records[p], p);
        // The room's places point at the records AddUser returns, not at m->records, so later
        // changes have to go through these pointers.
        CPlayerInfo* r = m->users->AddUser(&m->records[p], p == 0, true);
        own[p] = r;
        room.places[p] = r;
        room.placeStates[p] = CRoomMgr::kPlaceTaken;
        room.placeNames[p] = r->name;
        room.placeBytesA[p] = 0;
        room.placeBytesB[p] = 1;
    }
    room.SetNoteHeader(0, &m->header);
    // What each player wears and is before the room's own setting up.
    CPlayerInfo before[kPicturePlayers];
    for (int p = 0; p < kPicturePlayers; ++p) {
        // Copied by value: the room's set-up may change these same records in place, and the
        // pointers alone would not show what they held before.
        before[p] = *own[p];
    }
    if (setUpRoom) {
        setUpRoom(room);
    }
    // A player whose sex the room changed wears the outfit of that sex; one whose clothes it
    // changed keeps them, and so does one it made another player (a world's, whose messages
    // gave it a level and clothes of its own, which may be the outfit it had).
    for (int p = 0; p < kPicturePlayers; ++p) {
        CPlayerInfo* r = room.places[p];
        // For example, place 1 starts with sex 0 and level 11. Changing only its sex to 1 dresses
        // it anew; changing its level to 30 as well, or one item of its outfit, or putting another
        // record in the place leaves its clothes alone.
        if (r != nullptr && r == own[p] && r->sex != before[p].sex && r->level == before[p].level &&
            std::equal(std::begin(r->equippedItems), std::end(r->equippedItems),
                       std::begin(before[p].equippedItems))) {
            DressApart(*r, p);
        }
    }
    // Taken after the set-up so that the server scores by the mode and teams the test chose.
    m->serverRoom = PlayServer::RoomOf(room, kPicturePlayers);
    // These look the playing state up at each call, since the state manager is only made below and
    // its current state changes during a run.
    m->server.groupLength = [this](uint32_t group) { return DanceGroupLength(Play(), group); };
    m->server.roundStepNotes = [this](int round) { return RoundStepNotes(Play(), round); };
    m->server.stepsEnded = [this](int round) { return RoundStepsEnded(Play(), round); };
    m->states = std::make_unique<CStateMgr>();
    m->states->Start();
    // Zero stands for the playing state.
    m->states->ChangeState(firstState != 0 ? firstState : CStateGameplay::kStateId);
    m->ready = true;
}

PlayPictures::~PlayPictures() {
    // Services go in the reverse of the order they were made, so that none outlives one it was
    // built on, such as the presser and its mapper. A reset of a pointer never filled does
    // nothing, which makes this right after an early return too.
    m->states.reset();
    m->presser.reset();
    m->mapper.reset();
    m->songs.reset();
    m->bag.reset();
    m->mail.reset();
    m->chat.reset();
    m->users.reset();
    m->room.reset();
    m->config.reset();
    if (m->ui) {
        // Shut down while the renderer, the caches and the pictures still exist.
        m->ui->Shutdown();
    }
    m->ui.reset();
    // Prize and item previews load the shop bodies; they go with this run's resources.
    Ctl2D::CCtlAvtShow::ReleaseHierarchy();
    m->effects.reset();
    m->sound.reset();
    m->pictures.reset();
    m->motions.reset();
    m->cameras.reset();
    m->queue.reset();
    m->cache.reset();
    m->fonts.reset();
    if (m->render) {
        m->render->Shutdown();
    }
    m->render.reset();
    m->window.reset();
    m->hiRes.reset();
    m->kernel.reset();
    if (!m->previous.empty()) {
        CArcFile::EndArc();
        ClearCurrentArc();
        // The clock source points into this object, so it must be let go before the object's
        // memory is.
        plat::SetClockSource(nullptr);
        std::filesystem::current_path(m->previous);
    }
}

// The function's replies come on top of the scripted server's answers.
void PlayPictures::SetServe(Serve serve) {
    m->serve = std::move(serve);
}

// The scripted server's own answers stop; the function's replies are still passed to its Heard.
void PlayPictures::ServeAlone(Serve serve) {
    m->serve = std::move(serve);
    m->serveAlone = true;
}

// Counts the report in the place's totals and returns the answer; it is not queued for the client
// here, so the caller decides whether and when to deliver it.
CMsg PlayPictures::Report(uint8_t place, const CMsg& report) {
    return m->server.Take(place, report, m->serverRoom);
}

PlayServer& PlayPictures::Server() {
    return m->server;
}

void PlayPictures::SetNoteOf(NoteOf noteOf) {
    m->noteOf = std::move(noteOf);
}

bool PlayPictures::Ready() const {
    return m->ready;
}

CStateGameplay* PlayPictures::Play() const {
    return m->Play();
}

IState* PlayPictures::State() const {
    return m->states ? m->states->GetCurrentState() : nullptr;
}

uint32_t PlayPictures::CurrentState() const {
    return m->states ? m->states->GetCurrentStateId() : 0;
}

void PlayPictures::Frame() {
    const uint64_t before = m->exact.counter;
    // Presses go in before the clock moves, so they are judged against the notes as the previous
    // frame left them.
    m->PressDue();
    m->exact.counter += ExactClock::kCountsPerSecond / 60;
    m->clock->time = m->exact.TickCount();
    m->clock->elapsed = 16;
    // Delivers what the end of the last frame queued: a reply always reaches the client one frame
    // after it was made.
    m->net->Poll();
    m->cameras->Update();
    m->states->Update();
    m->ui->Update();
    m->queue->UpdateTransforms();
    m->effects->Update();
    // Only after the updates, which would otherwise miss this frame's presses.
    m->mapper->ClearEvents();
    if (m->serve) {
        m->serverClock->now = m->clock->time;
    }
    if (!m->serveAlone) {
        for (CMsg& reply :
             m->server.Answer(m->net->sent, m->serverClock->GetTime(), m->serverRoom)) {
            m->net->incoming.push_back(reply);
        }
    }
    if (m->serve) {
        // The function is given the whole list of sent messages each frame, not just the new ones,
        // so it has to remember how far it has answered.
        for (CMsg& reply : m->serve(m->clock->time, m->net->sent)) {
            // Heard after this frame's Answer, so a round start or a fighter's exit affects the
            // scripted fighters from the next frame.
            m->server.Heard(reply);
            m->net->incoming.push_back(reply);
        }
    }
    const CStateGameplay* play = Play();
    const IState* state = State();
    if ((play != nullptr && play->playPhase == 0) ||
        (state != nullptr && state->GetPhase() == STATE_LOADING)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the loaders' turn
        // Frames spent waiting on the loaders take no time, however many real time makes:
        // what is timed from the frame clock (a caret's blink) shows alike in every run.
        m->exact.counter = before;
    }
}

bool PlayPictures::RunUntil(const std::function<bool()>& done) {
    // Measured in real time because the exact clock stands still during loading and could never
    // run out. The condition is tested first, so one that already holds runs no frame.
    const auto end = std::chrono::steady_clock::now() + test::kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        Frame();
    }
    return true;
}

Picture PlayPictures::Draw() {
    return Shot(m->render->GetDevice(), [this] { DrawFrame(); });
}

void PlayPictures::DrawFrame() {
    CRenderSysD3D* render = m->render.get();
    render->BeginScene();
    render->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The background, the queued scene, the first effects pass and the layers are drawn between
    // this call and its End; the state's own drawing and the screens come after.
    render->BeginStandInBackbuffer();
    m->ui->RenderBackground();
    m->cameras->ApplyViewProjection();
    m->queue->Render();
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    render->SetAlphaTest(CMP_ALWAYS, 0);
    m->effects->Render(0);
    m->ui->RenderLayers();
    render->EndStandInBackbuffer();
    m->cameras->ApplyViewProjection();
    m->states->Render();
    // Clears depth only, keeping the colours, so that the screens cover what is drawn so far
    // whatever its depth. The same is done again before the second effects pass.
    render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m->ui->RenderScreens();
    m->cameras->ApplyViewProjection();
    render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // Set again because the passes in between may leave other blending behind.
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    render->SetAlphaTest(CMP_ALWAYS, 0);
    m->effects->Render(2);
    m->ui->RenderFade();
    m->ui->RenderTopScreen();
    render->EndScene();
}

} // namespace test
