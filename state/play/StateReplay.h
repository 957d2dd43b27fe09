// The replay state (17): a saved game rebuilt on the stage and played again in time, the
// song with it; with the record-video byte set every frame also goes into a video, saved
// with the songs' tracks when the state ends. Back to the house (14) at the end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/SoundObj.h"
#include "state/StateBase.h"
#include "state/play/ReplayReader.h"

class CBaseObj;
class CBillboardAnim;
class CCamera;
class CDancer;
class CEft3DHandle;
class CPasFile;
class CPhotoFrameDlg;
class CReplay;
class CStageScene;

namespace Ctl2D {
class CCtlBase;
class CCtlLabel;
class CCtlStatic;
} // namespace Ctl2D

// What the playback showed: an event ('E': place, kind) or a dance step begun ('S': place,
// group, length, score). time = ms of the replay clock.
struct ReplayTraceEntry {
    char what = 'E';
    uint32_t time = 0;
    int place = 0;
    int kind = 0;
    int group = 0;
    float length = 0;
    int32_t score = 0;
};

// Skips the events whose indexes reach past what the state holds (sound track or song slot
// above 5, a routine past the count, couple above 2, costume above 4, a place-order entry
// above 5), and a round's end outside the round modes; returns how many went.
uint32_t DropUnsafeReplayEvents(ReplayFileData* data, uint32_t routineCount);

class CStateReplay : public IState {
public:
    static constexpr uint32_t kStateId = 17;
    static constexpr uint32_t kHouseState = 14;
    static constexpr int kPlaces = 6;
    static constexpr int kTracks = 5;
    static constexpr uint8_t kFrameRate = 20;

    struct SoundTrack {
        std::wstring file;
        uint32_t start = 0;
        uint32_t end = 0;
        uint8_t used = 0;
    };

    CStateReplay();
    ~CStateReplay() override;

    void PreLoad() override;
    void Initialize() override;
    void Leave() override;
    void MainStep() override;
    void OnNetMessage(CMsg& msg) override;
    void Render() override;

    void OnExitClick(uintptr_t, uintptr_t, uintptr_t);
    void OnShortcutKey(uintptr_t key, uintptr_t, uintptr_t);

    // Receives every entry the playback shows; null for none.
    static void SetTraceHook(std::function<void(const ReplayTraceEntry&)> hook);

    bool IsCapturing() const { return m_video != nullptr; }
    bool CaptureFailed() const { return m_captureFailed; }
    uint32_t GetFrameCount() const { return m_frameCount; }
    const std::string& GetTempName() const { return m_tempName; }
    const std::wstring& GetFinalName() const { return m_finalName; }
    const SoundTrack& GetTrack(int i) const { return m_tracks[i]; }
    uint8_t GetStarted() const { return m_started; }
    int GetPlaybackPhase() const { return m_phase; }
    int GetFixedCamera() const { return m_fixedCamera; }
    uint32_t GetSongDataCount() const { return m_songDataCount; }
    uint32_t GetDroppedEvents() const { return m_droppedEvents; }
    bool FileUnreadable() const { return m_unreadable; }
    CDancer* GetDancer(int place) const { return m_dancers[place]; }
    // The overhead anchor of a place (its name and arrow); null before the screen is built.
    Ctl2D::CCtlStatic* GetAnchor(int place) const { return m_anchors[place]; }
    Ctl2D::CCtlStatic* GetArrow(int place) const { return m_arrows[place]; }
    const CReplay* GetReplay() const { return m_replay.get(); }
    uint8_t GetGameMode() const { return m_data.header[42]; }
    uint32_t GetStepUnit() const { return m_stepUnit; }
    uint32_t GetIntroLength() const { return m_introLength; }

    // The voice a team game's start plays (null handle before one).
    const CSoundObj& GetVoice() const { return m_voice; }

    // A couple's heart display: the big heart, its inner layer, the tip (0), the small hearts
    // of member 1 (1-20) and member 2 (21-40), and the middle heart (41).
    struct HeartDisplay {
        std::unique_ptr<CBillboardAnim> big;
        std::unique_ptr<CBillboardAnim> inner;
        std::unique_ptr<CBillboardAnim> small[42];
        bool shown[42] = {}; // what the small hearts were last told (they need pictures)
        uint32_t chaseStyle = 0;
        uint32_t chaseTick[2] = {};
        uint32_t chaseIndex[2] = {1, 1};
        uint32_t chaseLimit[2] = {};
        HeartDisplay();
        ~HeartDisplay();
        HeartDisplay(HeartDisplay&&) noexcept;
        HeartDisplay& operator=(HeartDisplay&&) noexcept;
    };
    struct Move {
        bool active = false;
        float x = 0, y = 0, z = 0;
        uint32_t start = 0;
    };
    // A couple: its heart display, its two places (the current couple slots), a heart
    // counter and a marker per member, and the move of its heart.
    struct Couple {
        std::unique_ptr<HeartDisplay> display;
        uint8_t places[2] = {255, 255};
        uint8_t hearts[2] = {};
        bool markers[2] = {};
        Move move;
    };
    const Couple& GetCouple(int c) const { return m_couples[c]; }
    uint8_t GetPendingCouple() const { return m_pendingCouple; }
    bool GetLoverTest() const { return m_loverTest; }
    // The camera the last photo or path event made current; null before any.
    const CCamera* GetShownCamera() const { return m_shownCamera; }
    const CCamera* GetPhotoCamera() const { return m_photoCamera.get(); }
    const CCamera* GetTakePhotoCamera() const { return m_takePhotoCamera.get(); }
    const CCamera* GetLoverCamera() const { return m_loverCamera.get(); }
    const CEft3DHandle* GetCoupleEffect() const { return m_coupleEffect.get(); }

private:
    // true = the file could not be read (the copy stays empty).
    bool LoadReplayFile(const std::string& path);
    void PrepareReplay();
    void CreateDancers();
    void LoadRoutines();
    void LoadCameras();
    void CaptureFrame();
    void StartFirstSong();
    void StepPlayback();
    void PlayReplay();
    void StepDancers();
    void ShowEvent(const ReplayEvent& e);
    void ShowAction(const ReplayEvent& e, CDancer* d);
    // Kind 21: the place's dancer rebuilt on costume c's skeleton, dressed in its outfit.
    void ChangeCostume(int place, uint8_t c);
    void UpdateDancers();
    void UpdateMoves();
    void CreateHearts();
    void ShowHearts();
    void AnimateHearts(HeartDisplay& h);
    void ReleaseHearts();
    void ExchangeCouples(int a, int b);
    void CoupleLeaves(uint8_t place);
    void ShowCoupleEvent(const ReplayEvent& e);
    // Kind 13: the place's couple moved by action f with choice g.
    void MoveCoupleByAction(uint8_t place, uint8_t f, uint8_t g);
    // Kind 15: everyone off the stage but couple c, placed for its photo.
    void PlaceCoupleForPhoto(uint8_t c);
    // Restarts the camera and makes it current (none: nothing).
    void ShowCamera(CCamera* camera);
    void SortLayers();
    void EndReplay();
    void EndTrack();
    void StartTrack(const std::string& songPath);
    void FinishCapture();
    void Trace(const ReplayTraceEntry& entry) const;
    CPasFile* RoundRoutine() const;
    uint32_t VideoTime() const;
    bool NewFile() const { return m_data.versionNumber >= 2; }
    void GoHouse();

    std::unique_ptr<CReplay> m_replay;
    ReplayFileData m_data;
    bool m_unreadable = false;
    bool m_prepared = false;
    uint8_t m_roomMode = 0; // the room's mode before the replay took it
    bool m_roomModeTaken = false;
    uint32_t m_droppedEvents = 0;
    uint32_t m_songDataCount = 0;
    std::array<std::array<uint8_t, 520>, kTracks> m_songData{};

    CStageScene* m_stage = nullptr;
    CDancer* m_dancers[kPlaces] = {};
    std::vector<std::unique_ptr<CPasFile>> m_routines;
    int m_leaders[2] = {-1, -1};
    uint32_t m_locusTexture = 0;

    uint8_t m_started = 0;
    bool m_clockStarted = false;
    bool m_trails = false;
    int m_phase = 0;
    int m_stepState = 0;
    uint32_t m_stepIndex = 0;
    uint32_t m_stepStart = 0;
    float m_stepDuration = 0;
    uint32_t m_round = 0;
    uint32_t m_songSlot = 0;
    uint32_t m_musicStart = 0;
    bool m_roundMusic = false;
    uint32_t m_introLength = 0;
    uint32_t m_stepUnit = 0;
    bool m_musicPending = false;
    bool m_dancePending = false;
    bool m_coupleMusicStarted = false;
    bool m_firstPhaseFrame = true;
    bool m_costume = false;
    bool m_ending = false;

    Move m_moves[kPlaces];
    Couple m_couples[3];
    uint8_t m_pendingCouple = 255;
    std::vector<uint32_t> m_winkPictures;
    uint8_t m_specialDance[kPlaces] = {};

    std::unique_ptr<CCamera> m_fixedCameras[kPlaces];
    std::unique_ptr<CCamera> m_photoCamera;
    std::unique_ptr<CCamera> m_takePhotoCamera;
    std::unique_ptr<CCamera> m_loverCamera;
    CCamera* m_shownCamera = nullptr;
    bool m_loverTest = false;
    std::unique_ptr<CEft3DHandle> m_coupleEffect;
    int m_fixedCamera = -1;
    bool m_cameraSwitching = true;
    std::unique_ptr<CPhotoFrameDlg> m_photoFrame;

    Ctl2D::CCtlStatic* m_anchors[16] = {};
    Ctl2D::CCtlLabel* m_tags[kPlaces] = {};
    Ctl2D::CCtlStatic* m_arrows[kPlaces] = {};
    Ctl2D::CCtlBase* m_exit = nullptr;
    bool m_picturesLoaded = false;

    CSoundObj m_voice;

    std::unique_ptr<CBaseObj> m_video;
    bool m_captureFailed = false;
    uint32_t m_frameCount = 0;
    std::string m_tempName;
    std::wstring m_finalName;
    SoundTrack m_tracks[kTracks];
};
