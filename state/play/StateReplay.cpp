// The replay state's set-up, its stage and dancers, the video capture and the way out.
#include "state/play/StateReplay.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "2DControl/BGMgr.h"
#include "2DControl/Control.h"
#include "2DControl/CtlLabel.h"
#include "ZorUIMgr.h"
#include "character/Avatar.h"
#include "character/Dancer.h"
#include "character/StageScene.h"
#include "data/PlayerInfo.h"
#include "data/RoomMgr.h"
#include "note/SongMgr.h"
#include "platform/fs/Path.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "platform/video/Vidora.h"
#include "sound/SoundMgr.h"
#include "state/dialog/PhotoFrameDlg.h"
#include "state/play/CoupleRules.h"
#include "state/play/PlayDancers.h"
#include "state/play/PlayScreen.h"
#include "state/play/Replay.h"
#include "state/play/TeamRules.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/ClientConfig.h"
#include "system/File.h"
#include "system/FrameClock.h"
#include "system/GameMgr.h"
#include "system/LogMgr.h"
#include "system/MotionLibrary.h"
#include "system/PasFile.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"
#include "system/ZorException.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

// PreLoad loads and Leave unloads by this one list, so the two stay matched when a folder is
// added.
constexpr const char* kReplayFolders[4] = {"replay\\", "arrow\\", "Hearts\\", "PhotoFrameDlg\\"};
// Indexed by the file's petDance in LoadRoutines; a value of 3 or more falls back to the first
// entry.
constexpr const char* kPetDances[3] = {"10955(P).dps", "10978(P).dps", "10984(P).dps"};
// One row per place: LoadCameras passes the first three numbers as the camera's first vector and
// the last three as its second.
constexpr float kFixedCameras[6][6] = {
    {-3, 46, -181, -2, 38, 21},   {-96, 85, -126, -11, 38, 66}, {147, 97, -85, -29, 38, 110},
    {-3, 163, -154, -2, 38, 21},  {-1, 476, -60, -2, 38, 21},   {-4, 38, -346, -2, 38, 21},
};

// One hook shared by all replay states. As a function-local static it is built on first use, so it
// can be set before any state exists.
std::function<void(const ReplayTraceEntry&)>& ReplayTraceHook() {
    static std::function<void(const ReplayTraceEntry&)> hook;
    return hook;
}

void ReplayVideoLog(const char* text) {
    ZOR_LOG(LOG_WARNING, "CStateReplay", "%s", text);
}

bool ReplayCapturing() {
    return g_pClientConfig != nullptr && g_pClientConfig->recordVideo != 0;
}

// The cast gives null both for a missing manager and for one of another type, and the call then
// does nothing.
void SetReplayRecordMode(bool on) {
    if (auto* game = dynamic_cast<CGameMgr*>(g_pGameMgr)) {
        game->SetRecordMode(on);
    }
}

// Copies the bytes out because an offset need not be aligned for T. The offset is not checked: at
// + sizeof(T) must stay within kReplayHeaderSize.
template <class T> T ReplayHeaderValue(const std::array<uint8_t, kReplayHeaderSize>& h, std::size_t at) {
    T v{};
    std::memcpy(&v, &h[at], sizeof v);
    return v;
}

// The error_code form keeps a missing or locked file from throwing, which matters because the
// destructor reaches this through FinishCapture.
void RemoveReplayTemp(const std::string& gbkName) {
    std::error_code ec;
    std::filesystem::remove(plat::ResolvePath(gbkName.c_str()), ec);
}

} // namespace

void CStateReplay::SetTraceHook(std::function<void(const ReplayTraceEntry&)> hook) {
    ReplayTraceHook() = std::move(hook);
}

void CStateReplay::Trace(const ReplayTraceEntry& entry) const {
    if (ReplayTraceHook()) {
        ReplayTraceHook()(entry);
    }
}

// Whether this replay is captured is settled here: with recordVideo at zero m_video stays null,
// and FinishCapture later returns at once. Otherwise the log hook is set before the video object
// is made, so its first messages can already be logged.
CStateReplay::CStateReplay() : m_replay(std::make_unique<CReplay>()) {
    if (!ReplayCapturing()) {
        return;
    }
    plat::SetVideoLogHook(&ReplayVideoLog);
    m_video.reset(CreateObj(nullptr));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. The usual result is 15
    // characters, and both file names share it so that a kept temporary file can be matched to its
    // video.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    m_tempName = std::string("record\\") + stamp + "_temp.avi";
    m_finalName = plat::GbkToWide(std::string("record\\") + stamp + ".avi");
    std::error_code ec;
    // The folder must exist before Open is given a path inside it; an error, such as a refused
    // creation, is ignored here.
    std::filesystem::create_directories(plat::ResolvePathForCreate("record"), ec);
    m_video->Open(m_tempName.c_str());
    m_video->SetFrameRate(kFrameRate);
    m_frameCount = 0;
    SetReplayRecordMode(true);
}

// Leave comes first because it calls EndTrack, and FinishCapture then walks m_tracks. Leave nulls
// what it frees and clears its flags, so an earlier call to it leaves little to do here.
CStateReplay::~CStateReplay() {
    Leave();
    // The anchors went with the layers when the screens were released for the next state.
    FinishCapture();
}

// Ends a capture in one of three ways: a failed one keeps its temporary file, one of at most a
// single frame is dropped, and a longer one is saved. The clean-up below the branches runs for all
// three.
void CStateReplay::FinishCapture() {
    if (m_video == nullptr) {
        return;
    }
    m_video->Stop();
    SetReplayRecordMode(false);
    // Cleared only where the temporary file is still worth keeping: after a failed capture or a
    // failed save.
    bool removeTemp = true;
    if (m_captureFailed) {
        // A refused later frame: the video would lack frames its sound counts on.
        ZOR_LOG(LOG_WARNING, "CStateReplay::FinishCapture",
                "capture failed after %u frames; not saved, frames kept in %s", m_frameCount,
                m_tempName.c_str());
        removeTemp = false;
    } else if (m_frameCount <= 1) {
        // Left before its first frame, or refused there (counted as one): nothing to save.
    } else {
        m_video->SetFormat(800, 600, 32);
        // The length comes from the number of frames, not from the clock, so a slow capture still
        // gives a video of the right duration.
        m_video->SetDuration(static_cast<int64_t>(VideoTime()), 0);
        for (const SoundTrack& t : m_tracks) {
            if (t.used != 0) {
                // Both ends are widened before the subtraction, so the length is worked out in 64
                // bits: a track from 2000 to 5000 gets 3000.
                m_video->AddSound(t.file, t.start, t.end, 0,
                                  static_cast<int64_t>(t.end) - static_cast<int64_t>(t.start));
            }
        }
        if (!m_video->Save(m_finalName)) {
            // The temporary file holds the frames' only copy.
            ZOR_LOG(LOG_WARNING, "CStateReplay::FinishCapture", "video not saved; frames kept in %s",
                    m_tempName.c_str());
            removeTemp = false;
        }
    }
    // The video object is released before its temporary file is removed, so it no longer has a use
    // for the file.
    m_video.reset();
    if (removeTemp) {
        RemoveReplayTemp(m_tempName);
    }
    if (g_pClientConfig != nullptr) {
        // Capture is asked for one replay at a time: with the flag cleared, the next replay state
        // built takes the early return in its constructor.
        g_pClientConfig->recordVideo = 0;
    }
    if (g_pRenderSysD3D != nullptr) {
        g_pRenderSysD3D->ReleaseRecordRenderTarget();
    }
    // Unhooked only now, so that messages from saving and from releasing the video still reach the
    // log.
    plat::SetVideoLogHook(nullptr);
}

uint32_t CStateReplay::VideoTime() const {
    // Milliseconds, rounded down: at a rate of 30, for instance, 45 frames would give 45000 / 30 =
    // 1500. Multiplying first keeps the fraction of a second; the product fits 32 bits up to
    // 4,294,967 frames.
    return m_frameCount * 1000u / kFrameRate;
}

void CStateReplay::PreLoad() {
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : kReplayFolders) {
            g_pUIPicMgr->LoadPics(folder);
        }
        // Tells Leave that there is something to unload; without a picture manager it stays false.
        m_picturesLoaded = true;
    }
}

void CStateReplay::GoHouse() {
    if (g_pBGMgr != nullptr) {
        g_pBGMgr->SetType(static_cast<int>(kHouseState));
    }
    if (g_pStateMgr != nullptr) {
        g_pStateMgr->ChangeState(kHouseState);
    }
}

// Order matters here: the name tags and arrows come first because CreateDancers fills them in,
// then the file is read, then the room takes the file's mode, and only then does PrepareReplay
// build the stage and dancers from it.
void CStateReplay::Initialize() {
    SetCurrentArc("Datas\\UI.bin");
    if (g_pZorUIMgr != nullptr) {
        g_pZorUIMgr->CloseMessageBox();
        g_pZorUIMgr->StopFade();
        g_pZorUIMgr->ClearStateScreen();
        g_pZorUIMgr->OpenStateScreen("replay\\replay.xml");
        if (IsCapturing()) {
            g_pZorUIMgr->OpenRecordScreen("replay\\recordavi.xml");
        }
        // Sixteen anchors are made, but only the first kPlaces get a tag and an arrow here.
        for (int i = 0; i < 16; ++i) {
            m_anchors[i] = play::MakeNameTagAnchor(static_cast<uint32_t>(i));
        }
        for (int i = 0; i < kPlaces; ++i) {
            m_tags[i] = play::MakeNameTag(m_anchors[i]);
        }
        // The arrow over the recording player's own place (shown by CreateDancers).
        for (int i = 0; i < kPlaces; ++i) {
            m_arrows[i] = play::MakeArrowMarker(m_anchors[i]);
        }
    }
    const std::string path =
        "record\\" + (g_pClientConfig != nullptr ? g_pClientConfig->replayFileName : std::string());
    // LoadReplayFile returns true on failure, so the result goes straight into m_unreadable.
    m_unreadable = LoadReplayFile(path);
    if (m_unreadable) {
        // A damaged file would rebuild nothing: say so and go back.
        ZOR_LOG(LOG_WARNING, "CStateReplay::Initialize", "replay file %s cannot be read",
                path.c_str());
        if (g_pZorUIMgr != nullptr) {
            g_pZorUIMgr->MessageBox(1, false);
            g_pZorUIMgr->SetMessageText(plat::Gbk("录像文件已损坏,无法播放"));
        }
        // Leaving at this point means m_prepared and m_roomModeTaken are not set by this call, so
        // Leave will neither restore a room mode nor reset the cameras on its account.
        GoHouse();
        return;
    }
    // The dancers read the room's mode (a pet room's dance its pets): the file's, whatever
    // game went before; the room's own comes back when the replay ends.
    if (g_pRoomMgr != nullptr) {
        m_roomMode = g_pRoomMgr->mode;
        m_roomModeTaken = true;
        g_pRoomMgr->mode = GetGameMode();
    }
    PrepareReplay();
    if (g_pZorUIMgr != nullptr) {
        m_exit = g_pZorUIMgr->FindControl("Exit");
        if (m_exit != nullptr) {
            m_exit->List(2).Append(MakeMemberDelegate(this, &CStateReplay::OnExitClick));
            // The exit button is hidden while capturing and label_avi below is shown instead, so
            // exactly one of them is visible when both exist.
            m_exit->SetVisible(!IsCapturing());
        }
        if (Ctl2D::CCtlBase* label = g_pZorUIMgr->FindControl("label_avi")) {
            label->SetVisible(IsCapturing());
        }
        if (Ctl2D::CCtlBase* keys = g_pZorUIMgr->FindControl("ShortCutWin")) {
            keys->List(0).Append(MakeMemberDelegate(this, &CStateReplay::OnShortcutKey));
        }
    }
    // Made outside the try block because it has to exist when the path cameras do not.
    m_photoCamera = std::make_unique<CCamera>(D3DXVECTOR3{-2, 67, -161}, D3DXVECTOR3{-2, 38, 21});
    SetCurrentArc("Datas\\Camera.bin");
    // Only the couple's photo uses them: a missing path is logged and the photo camera
    // stands in.
    try {
        // The two share one try: if the first file is missing the second is not attempted and both
        // pointers stay null, while a missing second file leaves the first camera in place.
        m_takePhotoCamera = std::make_unique<CCamera>("Couple\\TakePhoto.cv");
        m_loverCamera = std::make_unique<CCamera>("Couple\\lovertest.cv");
    } catch (const CZorException&) {
        ZOR_LOG(LOG_WARNING, "CStateReplay::Initialize", "the couple path cameras are missing");
    }
    SetCurrentArc("Datas\\UI.bin");
}

// Returns true when the file could not be read. It reads into a local and moves it over only on
// success, so a failed read leaves m_data as it was.
bool CStateReplay::LoadReplayFile(const std::string& path) {
    ReplayFileData data;
    if (ReadReplayFile(path.c_str(), &data)) {
        return true;
    }
    m_data = std::move(data);
    return false;
}

// Fills m_routines with one dance file per team or round: two or three in mode 1, five in mode 3
// and one otherwise. Loading and binding are separate passes because dances and motions lie in
// different archives and SetCurrentArc selects one at a time.
void CStateReplay::LoadRoutines() {
    const uint8_t mode = GetGameMode();
    const uint32_t players = ReplayHeaderValue<uint32_t>(m_data.header, 20);
    uint32_t count = 1;
    if (mode == 1) {
        count = players >= 6 ? 3 : 2;
    } else if (mode == 3) {
        count = 5;
    }
    SetCurrentArc(mode == 6 ? "Datas\\petdance.bin" : "Datas\\Dance.bin");
    SongRecord record{};
    const uint8_t list = m_data.header[41];
    for (uint32_t i = 0; i < count; ++i) {
        auto file = std::make_unique<CPasFile>();
        std::string name;
        if (mode == 6) {
            name = kPetDances[m_data.petDance < 3 ? m_data.petDance : 0];
        } else {
            // Modes 1 and 3 keep a song id per routine from offset 180, so routine 2 reads bytes
            // 188 to 191; the other modes have a single id at offset 24.
            const int32_t song = mode == 1 || mode == 3
                                     ? ReplayHeaderValue<int32_t>(m_data.header, 180 + 4 * i)
                                     : ReplayHeaderValue<int32_t>(m_data.header, 24);
            if (g_pSongMgr != nullptr) {
                g_pSongMgr->CopySong(song, &record, list);
            }
            name = record.GetDanceFileName();
        }
        if (!name.empty() && !file->Load(name.c_str())) {
            ZOR_LOG(LOG_WARNING, "CStateReplay::LoadRoutines", "dance file %s not loaded",
                    name.c_str());
        }
        // Added even when loading failed, so that index i still means team or round i.
        m_routines.push_back(std::move(file));
    }
    SetCurrentArc(mode == 6 ? "Datas\\petmotion.bin" : "Datas\\Motion.bin");
    for (auto& file : m_routines) {
        if (mode == 6) {
            file->BindPetMotions();
        } else {
            file->BindMotions();
        }
    }
}

// Builds everything the playback needs from m_data. Both Initialize and message 2070 call it;
// whichever comes first does the work, and Leave clears m_prepared again.
void CStateReplay::PrepareReplay() {
    // Prepared once: a second 2070 would otherwise stack a second stage on the first.
    if (m_prepared) {
        return;
    }
    m_prepared = true;
    const uint8_t mode = GetGameMode();
    LoadRoutines();
    // Needs the number of routines, so it follows LoadRoutines, and it must precede the loop below
    // that hands the events to m_replay.
    m_droppedEvents = DropUnsafeReplayEvents(&m_data, static_cast<uint32_t>(m_routines.size()));
    if (m_droppedEvents != 0) {
        ZOR_LOG(LOG_WARNING, "CStateReplay::PrepareReplay",
                "%u replay events name a place, track or slot past the game's; skipped",
                m_droppedEvents);
    }
    SetCurrentArc("Datas\\3DEft.bin");
    if (g_pTextureMgr != nullptr) {
        // Loaded before CreateDancers, which passes this texture to each dancer's hand trails.
        g_pTextureMgr->LoadTexture(&m_locusTexture, "locus\\locus.png");
    }
    SetCurrentArc("Datas\\UI.bin");
    m_stage = new CStageScene(ReplayHeaderValue<int32_t>(m_data.header, 16));
    CreateDancers();

    m_replay->Reset();
    ReplayGameBlock block{};
    // Copies only the leading part of the file's header, which must be at least as long as the
    // block. The couple, round and single-byte values further on are set one by one below.
    std::memcpy(block.data(), m_data.header.data(), block.size());
    m_replay->SetHeader(block);
    if (g_pRoomMgr != nullptr) {
        g_pRoomMgr->sceneId = ReplayHeaderValue<uint32_t>(m_data.header, 16);
    }
    for (int place = 0; place < kPlaces; ++place) {
        m_moves[place] = Move{};
        const CPlayerInfo* player = m_data.players[place].get();
        if (player != nullptr && CMotionLibrary::IsCostumeName(player->name)) {
            m_costume = true;
        }
        if (player != nullptr) {
            m_replay->AddPlayer(*player, place);
            D3DXVECTOR3 at{0, 0, 0};
            if (m_dancers[place] != nullptr) {
                // Taken from the dancer, so CreateDancers must have run; a place without one is
                // recorded at the origin.
                at = m_dancers[place]->stagePosition;
            }
            m_replay->SetPlaceInfo(place, at.x, at.y, at.z);
        }
    }
    for (int slot = 0; slot < kPlaces; ++slot) {
        m_replay->SetCouplePlace(slot, m_data.header[297 + slot]);
    }
    for (int couple = 0; couple < 3; ++couple) {
        m_replay->SetCoupleValue(couple, m_data.header[308 + couple]);
    }
    for (int r = 0; r < CReplay::kRounds; ++r) {
        // The round values are copied as raw bytes at the same offsets in both headers: round 1
        // goes from 184 to 184.
        std::memcpy(m_replay->MutableHeader() + 180 + 4 * r, &m_data.header[180 + 4 * r], 4);
    }
    m_replay->MutableHeader()[296] = m_data.header[296];
    if (g_pRenderQueue != nullptr && m_stage->root != nullptr) {
        g_pRenderQueue->GetRoot()->AddChild(m_stage->root);
    }
    for (CDancer* d : m_dancers) {
        if (d == nullptr) {
            continue;
        }
        play::LinkFigures(*d);
        d->StartRingEffect();
    }

    m_started = 1;
    m_phase = 0;
    m_replay->StartRecording();
    for (const ReplayEvent& e : m_data.events) {
        // The file stores "no place" as 255, while the replay calls take -1 for it.
        const int place = e.place == 255 ? -1 : e.place;
        // The kinds use different fields of an event, so each group goes to the call that takes
        // its fields. A new kind with its own layout needs a case here, or the default will pass
        // on a, b, c and d alone.
        switch (e.kind) {
        case 8:
        case 9:
            m_replay->AddWalkEvent(e.time, place, e.kind, e.e, e.A(), e.B(), e.C());
            break;
        case 5:
        case 13:
            m_replay->AddPlaceEvent(e.time, place, e.kind, e.f, e.g);
            break;
        case 22:
        case 23:
            m_replay->AddEventEx(e.time, place, e.kind, e.e, e.f, e.d, 0, 0, 0);
            break;
        case 24:
            m_replay->AddRoutineEvent(e.time, place, e.kind, e.d, static_cast<int32_t>(e.a), e.B());
            break;
        default:
            m_replay->AddEvent(e.time, place, e.kind, e.A(), e.B(), e.C(), e.d);
            break;
        }
    }

    m_stepUnit = ReplayHeaderValue<uint32_t>(m_data.header, 140);
    CPasFile* first = m_routines.empty() ? nullptr : m_routines[0].get();
    // The first group's value times the step unit: a value of 4 with a unit of 500 would give
    // 2000. Without a routine or a group there is no intro.
    m_introLength =
        first != nullptr && first->GetGroupCount() > 0 ? first->GetGroupValue(0) * m_stepUnit : 0;
    LoadCameras();
    const uint32_t players = ReplayHeaderValue<uint32_t>(m_data.header, 20);
    if (mode == 1) {
        m_leaders[0] = 0;
        // Teams sit in consecutive places, so the second leader's place equals the team size: with
        // six players place 3, otherwise place 2.
        m_leaders[1] = players >= 6 ? 3 : 2;
    }
    m_trails = true;
    m_replay->SetStartOffset(ReplayHeaderValue<int32_t>(m_data.header, 304));
    m_replay->SetLoaded(m_data.versionNumber);
    // m_costume was set while the players were added above; if several names match, the one at the
    // lowest place is used.
    if (m_costume && g_pMotionLibrary != nullptr) {
        // The key name that matched chooses the costume.
        const char* name = "";
        for (const auto& p : m_data.players) {
            if (p != nullptr && CMotionLibrary::IsCostumeName(p->name)) {
                name = p->name;
                break;
            }
        }
        g_pMotionLibrary->LoadCostumeMotions(name);
    }
}

// Makes a fixed camera for each place, then picks the camera lists by mode, player count and
// scene. The fixed cameras do not depend on the camera manager, so they are made even without one.
void CStateReplay::LoadCameras() {
    for (int i = 0; i < kPlaces; ++i) {
        const float* c = kFixedCameras[i];
        m_fixedCameras[i] =
            std::make_unique<CCamera>(D3DXVECTOR3{c[0], c[1], c[2]}, D3DXVECTOR3{c[3], c[4], c[5]});
    }
    if (g_pCameraMgr == nullptr) {
        return;
    }
    const uint8_t mode = GetGameMode();
    const uint32_t n = ReplayHeaderValue<uint32_t>(m_data.header, 20);
    const uint32_t s = ReplayHeaderValue<uint32_t>(m_data.header, 16);
    SetCurrentArc("Datas\\Camera.bin");
    // In modes 1 and 2 a newer file gets no scene list here, only list 9, and the main list is not
    // started.
    const bool late = (mode == 1 || mode == 2) && NewFile();
    if (mode == 1) {
        if (!NewFile()) {
            g_pCameraMgr->LoadSceneCameras(3);
        }
    } else if (mode == 2) {
        if (!NewFile() && (n == 4 || n == 6)) {
            g_pCameraMgr->LoadSceneCameras(n == 4 ? 5 : 4);
        }
    } else if (m_data.header[43] == 0 || m_data.header[43] == 3) {
        const bool many = n >= 4;
        // The general list: 0 for four or more players, 6 for one and 1 for two or three.
        const uint32_t other = many ? 0 : (n == 1 ? 6 : 1);
        int32_t list = -1;
        // Each listed scene has a pair of lists, the even number for up to three players and the
        // next one for four or more. Scene 7 with two players gives 12 + 2 * 3 = 18; scene 20 with
        // five gives 40 + 1 = 41, followed by general list 0. Scenes without a pair, such as 11,
        // keep -1 and use the general list alone.
        if (s >= 14 && s <= 25) {
            static constexpr int32_t kFrom14[12] = {28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50};
            list = kFrom14[s - 14];
        } else if (s == 12 || s == 13) {
            list = 26;
        } else if (s >= 4 && s <= 10 && s != 11) {
            list = static_cast<int32_t>(12 + 2 * (s - 4));
        } else if (s == 2) {
            list = 10;
        }
        if (list >= 0) {
            g_pCameraMgr->LoadSceneCameras(static_cast<uint32_t>(list + (many ? 1 : 0)));
            // The newer scenes add the general list after their own.
            if (s >= 19 && s <= 25) {
                g_pCameraMgr->LoadSceneCameras(other);
            }
        } else {
            g_pCameraMgr->LoadSceneCameras(other);
        }
    } else {
        g_pCameraMgr->LoadSceneCameras(0);
    }
    // Loaded last and in every mode, after whatever lists were chosen above.
    g_pCameraMgr->LoadSceneCameras(9);
    if (!late) {
        g_pCameraMgr->StartMainList();
    }
    SetCurrentArc("Datas\\UI.bin");
}

// Makes a dancer for each place that has a player and leaves the others null. It relies on m_data,
// the locus texture and, where a UI exists, the tags and arrows made by Initialize.
void CStateReplay::CreateDancers() {
    const uint8_t mode = GetGameMode();
    const uint8_t own = m_data.header[28];
    const uint32_t players = ReplayHeaderValue<uint32_t>(m_data.header, 20);
    for (int place = 0; place < kPlaces; ++place) {
        CPlayerInfo* player = m_data.players[place].get();
        if (player == nullptr) {
            continue;
        }
        CAvatar* avatar = nullptr;
        CAvatar* pet = nullptr;
        if (mode != 6) {
            SetCurrentArc("Datas\\Avatar.bin");
            avatar = CAvatar::CreateFromPlayer(player);
        }
        if (player->shownPet != nullptr) {
            SetCurrentArc(mode == 6 ? "Datas\\petavatar.bin" : "Datas\\PetAvatar.bin");
            pet = CAvatar::CreatePet(player->shownPet, 0);
        }
        // In mode 6 the pet itself is the dancer; elsewhere it only accompanies the player's
        // avatar.
        CDancer* d = mode == 6 && pet != nullptr ? new CDancer(pet)
                                                 : new CDancer(player->sex == 1 ? 1 : 0, avatar, pet);
        // A pet room's label names the pet.
        const char* name = mode == 6 && player->shownPet != nullptr ? player->shownPet->petName
                                                                    : player->name;
        d->SetName(name);
        if (mode == 6 && player->shownPet != nullptr) {
            d->petKind = static_cast<uint32_t>(player->shownPet->petValue);
        }
        d->BindHandTrails(m_locusTexture);
        d->FindRootBones();
        // Three floats per place from offset 224, so place 2 reads its x, y and z at 248, 252 and
        // 256.
        const std::size_t at = 224 + 12 * static_cast<std::size_t>(place);
        d->stagePosition = D3DXVECTOR3{ReplayHeaderValue<float>(m_data.header, at),
                                       ReplayHeaderValue<float>(m_data.header, at + 4),
                                       ReplayHeaderValue<float>(m_data.header, at + 8)};
        if (CAvatar* second = d->GetCompanion()) {
            const D3DXVECTOR3& at0 = d->stagePosition;
            // The companion stands 15 units lower in x and 10 lower in z than the dancer, at the
            // same height.
            second->SetPosition(D3DXVECTOR3{at0.x - 15, at0.y, at0.z - 10});
        }
        if (mode == 1) {
            play::TeamSpot spot;
            // When there is no spot for this count and place, the dancer keeps the facing it was
            // created with.
            if (play::TeamSpotOf(players, place, &spot)) {
                d->SetFacingDegrees(spot.facing);
            }
        }
        m_dancers[place] = d;
        if (auto* tag = m_tags[place]) {
            tag->SetText(d->name);
        }
        if (m_arrows[place] != nullptr) {
            // Header byte 28 holds the recording player's place, so at most one arrow is shown.
            m_arrows[place]->SetVisible(place == own);
        }
    }
    if (mode == 2) {
        // Couple k holds places 297 + 2k (seat 0) and 298 + 2k (seat 1).
        for (int slot = 0; slot < kPlaces; ++slot) {
            const uint8_t place = m_data.header[297 + slot];
            // A slot can hold a number that is no place, or a place nobody took; both are skipped.
            // Slot 3 is couple 1, seat 1, and reads header byte 300.
            if (place < kPlaces && m_dancers[place] != nullptr) {
                m_dancers[place]->SetFacingDegrees(play::CoupleSlotOf(slot / 2).facing[slot % 2]);
            }
        }
        CreateHearts();
    }
    SetCurrentArc("Datas\\UI.bin");
}

// Takes down what PrepareReplay and Initialize built. It also has to cope with a state that never
// got that far, so each part depends on its own pointer or flag.
void CStateReplay::Leave() {
    for (CDancer*& d : m_dancers) {
        if (d == nullptr) {
            continue;
        }
        // The figures are detached from their parents before the dancer is deleted, so that the
        // scene does not go on holding them.
        for (CAvatar* node : {d->GetAvatar(), d->GetCompanion(), d->GetPetAvatar()}) {
            if (node != nullptr && node->GetParent() != nullptr) {
                node->GetParent()->RemoveChild(node);
            }
        }
        delete d;
        d = nullptr;
    }
    EndTrack();
    m_routines.clear();
    if (m_stage != nullptr) {
        if (g_pRenderQueue != nullptr && m_stage->root != nullptr) {
            // As with the dancers, the root leaves the render queue before the stage that owns it
            // is deleted.
            g_pRenderQueue->GetRoot()->RemoveChild(m_stage->root);
        }
        delete m_stage;
        m_stage = nullptr;
    }
    if (m_prepared && g_pMotionLibrary != nullptr) {
        g_pMotionLibrary->ReleaseAddedMotions();
    }
    m_photoFrame.reset();
    if (g_pCameraMgr != nullptr && m_prepared) {
        // Done before the cameras below are freed, so that the manager is not left showing one of
        // them.
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->ClearCameraLists();
    }
    for (auto& c : m_fixedCameras) {
        c.reset();
    }
    // Only points at a camera held elsewhere, so it is cleared with them and not deleted.
    m_shownCamera = nullptr;
    m_photoCamera.reset();
    m_takePhotoCamera.reset();
    m_loverCamera.reset();
    m_coupleEffect.reset();
    ReleaseHearts();
    // Reset only after the motion and camera steps above have tested it; from here PrepareReplay
    // would build anew.
    m_prepared = false;
    m_started = 0;
    // The room gets its old mode back only if Initialize replaced it, as m_roomMode holds nothing
    // useful otherwise.
    if (m_roomModeTaken && g_pRoomMgr != nullptr) {
        g_pRoomMgr->mode = m_roomMode;
    }
    m_roomModeTaken = false;
    if (m_picturesLoaded && g_pUIPicMgr != nullptr) {
        for (const char* folder : kReplayFolders) {
            g_pUIPicMgr->UnloadPics(folder);
        }
    }
    m_picturesLoaded = false;
}

// Reads message 2070: a result, where 0 means success, then a count and that many entries of 520
// bytes. A message that ends early stops the reading without preparing the replay, though entries
// already stored stay.
void CStateReplay::OnNetMessage(CMsg& msg) {
    if (msg.GetID() != 2070) {
        return;
    }
    // Starts as a failure, so a result that could not be read is not taken for success.
    uint32_t result = 1;
    uint8_t count = 0;
    msg >> result;
    if (msg.IsShort() || result != 0) {
        return;
    }
    msg >> count;
    if (msg.IsShort()) {
        return;
    }
    // Five entries are kept; the rest are read past and dropped.
    for (uint32_t i = 0; i < count; ++i) {
        std::array<uint8_t, 520> entry{};
        if (!msg.ReadData(entry.data(), entry.size())) {
            return;
        }
        if (m_songDataCount < kTracks) {
            m_songData[m_songDataCount++] = entry;
        }
    }
    // Does nothing when Initialize has already prepared the replay; the song data stored above is
    // kept either way.
    PrepareReplay();
}
