// The companion's one core object: the account, the server address and the companion's
// own client state machine (login dialog, connect, login, channel, account data, items,
// server configuration, dancing), every server message the companion handles, the six
// settings of ZazevavConfig.dat, and the dancer on the desktop (avatar, render targets,
// the desktop picture and the per-frame composition). Tick runs one pass and returns an
// event for the program around it. Everything runs on the main thread.
//
// The program around the core (the main dialog, or a test's fake) is an ICompanionFrame:
// the core asks it for modal boxes, the quit, the dancer window and the desktop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "companion/CompanionRecord.h"
#include "platform/window/Window.h"

class CAvatar;
class CMsg;
class CRenderSysD3D;
class CResourceMgr;
class CKernel;
class CSoundMgr;
class CSysMusic;
class CSongMgr;
class CBulletinDlg;
class CPasFile;
class CSongListDlg;
class CWardRobeDlg;
struct PasGroup;
class IDirect3DSurface9;
class IDirect3DTexture9;

namespace zaz {
class CClientConfig;
class CMotionLibrary;
} // namespace zaz

// The window a message box is centred on.
enum class BoxOwner { Screen, MainDialog, Jukebox };

class ICompanionFrame {
public:
    virtual ~ICompanionFrame() = default;
    // A modal message box (CNoticeDlg styles) centred on its owner; its result.
    virtual int MessageBox(const char* textGbk, uint32_t style, BoxOwner owner) = 0;
    virtual void PostQuit() = 0;
    virtual void ShowDancer(bool show) = 0;
    virtual bool GetDancerRect(plat::WinRect& out) = 0;
    // Premultiplied 0xAARRGGBB pixels for the dancer window.
    virtual void PresentDancer(const uint32_t* pixels, int width, int height) = 0;
    // Hides the wardrobe, jukebox and options windows that exist.
    virtual void HideDialogs() = 0;
    // "ZazevavSwitch" to every other companion.
    virtual void BroadcastSwitch() = 0;
    // The whole screen as opaque 0xFFRRGGBB pixels.
    virtual bool CaptureScreen(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    virtual bool ScreenSize(int& width, int& height) = 0;
};

class CDancerCore {
public:
    enum Event : int32_t { kNoEvent = 0, kLoginWanted = 1, kLoginError = 2, kSizeChanged = 3,
                           kTopmostChanged = 4 };
    static constexpr const char* kConfigFileName = "ZazevavConfig.dat";
    static constexpr uint32_t kConnectWaitMs = 30000;
    static constexpr uint32_t kExitWaitMs = 30000;
    static constexpr uint32_t kReportEveryMs = 900000;
    static constexpr uint16_t kCompanionServer = 9;
    static constexpr int kDefaultPort = 15010;
    static constexpr int kHostSize = 260;
    // What the login edits take (the password edit keeps 20 bytes).
    static constexpr int kAccountSize = 17;
    static constexpr int kPasswordSize = 21;

    explicit CDancerCore(ICompanionFrame* frame);
    ~CDancerCore();
    CDancerCore(const CDancerCore&) = delete;
    CDancerCore& operator=(const CDancerCore&) = delete;
    static CDancerCore* GetInstance();

    // The engine, the archive, the motion sets and the render targets, then StartCore.
    // deviceWindow: the hidden OpenGL window the render system draws in. A kernel that
    // exists already (fake clocks and network) is used instead of a new one.
    void Initialize(plat::HWND deviceWindow);
    // What Initialize does after the engine: state 0, dance mode 1, the network handler,
    // volume 30, the bulletin strip, the settings. Tests without an engine call it alone.
    void StartCore();
    int32_t Tick();
    void OnNetMessage(CMsg& msg);
    void Shutdown();

    void SetLoggedIn() { m_state = 2; }
    void SendLogin();
    void RequestExit();
    void SwitchToGame();
    void ResetConnection();

    // The server from the command line (before the first connect); false leaves it.
    void SetServer(const char* host, int port);
    void SetAccount(const char* user, const char* password);
    uint8_t GetClientState() const { return m_state; }
    uint8_t GetDanceMode() const { return m_danceMode; }
    bool IsHidden() const { return m_hidden != 0; }
    const zaz::CPlayerInfo& GetPlayerInfo() const { return m_record; }
    void GetAccountName(char* out) const;
    uint32_t GetCoupons() const { return m_record.coupons; }
    uint32_t GetOnlineTime() const { return m_onlineSeconds; }
    int GetOwnedItemCount() const { return static_cast<int>(m_items.size()); }
    const zaz::OwnedItem* GetOwnedItem(int index) const;
    bool GetDancerRect(plat::WinRect& out) const;
    void GetScreenSize(int* width, int* height) const;
    int32_t GetLastLoginResult() const { return m_loginResult; }
    const char* GetHost() const { return m_host; }
    int GetPort() const { return m_port; }
    // The account as the login dialog gave it, and whether a password waits to be sent.
    const char* GetAccount() const { return m_account; }
    bool HasPassword() const { return m_password[0] != 0; }
    uint32_t GetExperience() const { return m_experience; }
    bool IsExitPending() const { return m_exitPending != 0; }
    // The jukebox and the wardrobe once their windows exist (null: none).
    void SetJukebox(CSongListDlg* jukebox) { m_jukebox = jukebox; }
    void SetWardrobe(CWardRobeDlg* wardrobe) { m_wardrobe = wardrobe; }
    CBulletinDlg* GetBulletin() const { return m_bulletin.get(); }

    // Songs and the playlist.
    void RequestPlaySong(int32_t songId, uint8_t ask);
    void OnPlaySongAck(CMsg& msg);
    void StartSong(int32_t songId);
    // The music of a chart path: "K.gn" or "T.gn" and what follows become ".ogg"; "" when
    // it holds neither.
    static std::string MusicPathOf(const std::string& chartPath);
    // True when the chart passed every check (its information block was taken).
    bool LoadDanceChart(const char* path);
    void StopSong();
    void TogglePause();
    void PlayNextInPlaylist();
    bool AddToPlaylist(int32_t songId);
    bool RemoveFromPlaylist(int32_t songId);
    bool ClearPlaylist();
    void SetNextSong(int32_t currentId);
    int32_t GetPlaylistCount() const { return static_cast<int32_t>(m_playlist.size()); }
    int32_t GetPlaylistEntry(int32_t index) const;
    int32_t GetCurrentSongId() const { return m_currentSong; }
    int32_t GetNextSongId() const { return m_nextSong; }
    uint8_t GetRandomPlay() const { return m_randomPlay; }
    void SetRandomPlay(uint8_t on) { m_randomPlay = on; }
    uint8_t GetRepeatPlay() const { return m_repeatPlay; }
    void SetRepeatPlay(uint8_t on) { m_repeatPlay = on; }
    const std::vector<int32_t>& GetShufflePool() const { return m_shuffle; }
    const uint8_t* GetChartInfo() const { return m_chartInfo; }
    // The dance: bars by time, steps by motion end.
    void NextDanceStep();
    void SeekDanceStep(int32_t seconds);
    void UpdateDance();
    void SyncDanceToMusic(int32_t positionMs);
    int32_t GetMsPerBeat() const { return m_msPerBeat; }
    int32_t GetBarIndex() const { return m_barIndex; }
    uint32_t GetBarLength() const { return m_barLength; }
    int32_t GetStepIndex() const { return m_stepIndex; }
    float GetRemainingBar() const { return m_remaining; }
    uint8_t IsPaused() const { return m_paused; }
    // The dance file of the song (tests give their own).
    CPasFile* GetDanceFile() const { return m_danceFile.get(); }
    void SetDanceFile(std::unique_ptr<CPasFile> file);
    // Starts the bars of the dance file at bar 0 now, with the tempo of the chart's
    // information block, and dances; false (the dancer idles) when the tempo cannot be had.
    bool StartDance();

    // The text event 2 shows for a login result.
    static const char* LoginErrorText(int32_t result);

    // Settings (ZazevavConfig.dat).
    void LoadConfig();
    void SaveConfig();
    int32_t GetSizeIndex() const { return m_sizeIndex; }
    void SetSizeIndex(int32_t index);
    uint8_t GetTopmost() const { return m_topmost; }
    void SetTopmost(uint8_t on);
    uint8_t GetNoticeEnabled() const { return m_bulletinOn; }
    void SetNoticeEnabled(uint8_t on) { m_bulletinOn = on; }
    const uint8_t* GetConfigBytes() const { return m_config; }
    uint8_t GetVolume() const;
    void SetVolume(int volume);

    // The dancer window: the desktop picture under it, the render targets and the frame,
    // the avatar, its keys and the speed factor.
    void CaptureDesktop(int width, int height);
    void CreateRenderTargets(uint8_t keepReadback);
    void ReleaseRenderTargets(uint8_t keepReadback);
    void SetWindowSize();
    int GetWindowWidth() const { return m_width; }
    int GetWindowHeight() const { return m_height; }
    void RenderFrame();
    // The desktop under the window (or under where it is being moved to) with the rendered
    // picture (straight ARGB, window size, pitch in pixels) over it, into GetComposed.
    void Compose(const uint32_t* rendered, int pitchWords);
    void BuildAvatar();
    void RedressAvatar();
    CAvatar* GetAvatar() const { return m_avatar; }
    void UpdateDancer();
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed);
    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }
    void OnSpeedKey(uint8_t down, uint32_t key);
    void OnArrowKey(uint8_t down, uint32_t key);
    void OnNumpadKey(uint8_t down, uint32_t key);
    void OnWindowMoving(int x, int y);
    void HideForRefresh();
    bool IsRefreshPending() const { return m_refreshMarker != kNoMarker; }
    void ToggleMinimize();
    // The hand-over message of another companion.
    void OnSwitchMessage();
    // The last composed frame (premultiplied ARGB, window size) and the desktop picture.
    const std::vector<uint32_t>& GetComposed() const { return m_backBuffer; }
    const std::vector<uint32_t>& GetDesktopPicture() const { return m_desktop; }
    int GetDesktopWidth() const { return m_desktopWidth; }
    // Timing of the last frame's read-back and composition (milliseconds).
    double LastReadbackMs() const { return m_readbackMs; }
    double LastComposeMs() const { return m_composeMs; }

private:
    static constexpr uint32_t kNoMarker = 0xFFFFFFFFu;

    uint32_t Now() const;
    void OnNetDelivery(CMsg* msg);
    void Send(CMsg& msg);
    void SendEmpty(uint16_t id);
    void Notice(const char* textUtf8);
    void Connect();
    void OnLoginAck(CMsg& msg);
    void OnChannelListAck(CMsg& msg);
    void OnEnterChannelAck(CMsg& msg);
    void OnAccountInfoAck(CMsg& msg);
    void OnItemListAck(CMsg& msg);
    void OnServerConfigAck(CMsg& msg);
    void OnExperienceAck(CMsg& msg);
    void OnBulletin(CMsg& msg);
    void ShowDancerWindow();
    void PlayIdleMotion();
    void DeleteAvatar();
    void WipePassword();
    void Recapture();
    void DrawAvatarPass(bool perspective);
    void ShutdownEngine();
    void EnterBar(int32_t bar);
    void UpdateBars();
    void UpdateMusicOnly();
    const PasGroup* CurrentBar() const;
    void PlayStep(int32_t stepIndex, float start, float end, float rate);
    void SongError(const char* textUtf8);

    ICompanionFrame* m_frame;
    uint8_t m_state = 0;
    uint8_t m_danceMode = 1;
    char m_account[kAccountSize] = {};
    char m_password[kPasswordSize] = {};
    uint8_t m_loginWanted = 0;
    uint8_t m_loginError = 0;
    zaz::CPlayerInfo m_record;
    // The dancer.
    CAvatar* m_avatar = nullptr;
    int32_t m_arrowKey = -1;
    uint32_t m_arrowTime = 0;
    float m_basePitch = 0, m_baseYaw = 0, m_pitch = 0, m_yaw = 0;
    IDirect3DSurface9* m_backSurface = nullptr;
    uint32_t m_targetHandle = 0, m_shadowHandle = 0, m_dynamicHandle = 0;
    IDirect3DSurface9* m_targetSurface = nullptr;
    IDirect3DSurface9* m_shadowSurface = nullptr;
    IDirect3DSurface9* m_dynamicSurface = nullptr;
    std::vector<uint32_t> m_backBuffer;
    std::vector<uint32_t> m_desktop;
    int m_desktopWidth = 0, m_desktopHeight = 0;
    int m_width = 256, m_height = 256;
    uint32_t m_refreshMarker = kNoMarker;
    uint8_t m_moved = 0;
    int m_movedX = -1, m_movedY = -1;
    float m_speed = 1.0f;
    uint8_t m_paused = 0;
    uint32_t m_resume = 0;
    // The song's music plays without a dance (its chart or dance was refused): the music
    // alone is paused and stopped, and its end ends the song.
    uint8_t m_musicOnly = 0;
    int32_t m_currentSong = -1, m_nextSong = -1;
    uint8_t m_chartHeader[84] = {};
    uint8_t m_songKey[8] = {};
    uint8_t m_songHead[512] = {};
    uint8_t m_chartInfo[300] = {};
    std::unique_ptr<CPasFile> m_danceFile;
    int32_t m_barIndex = 0;
    int32_t m_msPerBeat = 0;
    uint32_t m_barStart = 0;
    uint32_t m_barLength = 0;
    int32_t m_stepBar = -1; // the bar whose steps are the step list; -1 none
    int32_t m_stepIndex = 0;
    float m_remaining = 0;
    std::vector<int32_t> m_playlist;
    std::vector<int32_t> m_shuffle;
    CSongListDlg* m_jukebox = nullptr;
    CWardRobeDlg* m_wardrobe = nullptr;
    // Settings mirrors.
    int32_t m_sizeIndex = 2;
    uint8_t m_sizeChanged = 0;
    uint8_t m_topmost = 1;
    uint8_t m_topmostChanged = 0;
    uint8_t m_bulletinOn = 1;
    uint8_t m_randomPlay = 0, m_repeatPlay = 0;
    std::vector<zaz::OwnedItem> m_items;
    int32_t m_numpadKey = -1;
    uint32_t m_onlineSince = 0;
    uint32_t m_onlineSeconds = 0;
    uint32_t m_lastReport = 0;
    uint32_t m_experience = 0;
    uint32_t m_exitPending = 0;
    uint32_t m_exitRequestedAt = 0;
    std::unique_ptr<CBulletinDlg> m_bulletin;
    uint8_t m_stopped = 0;
    uint8_t m_connected = 0;
    char m_host[kHostSize] = "127.0.0.1";
    int m_port = kDefaultPort;
    uint8_t m_noticeShowing = 0;
    uint8_t m_polling = 0;
    uint8_t m_hidden = 0;
    uint16_t m_bestChannel = 0;
    int64_t m_bestLoad = 999999;
    uint32_t m_connectAt = 0;
    int32_t m_loginResult = 0;
    uint8_t m_config[6] = {1, 1, 2, 30, 1, 1};
    int m_volume = 30;
    double m_readbackMs = 0;
    double m_composeMs = 0;
    // The engine the core made (Initialize); none in tests that start only the core.
    std::unique_ptr<zaz::CClientConfig> m_clientConfig;
    std::unique_ptr<zaz::CMotionLibrary> m_motions;
    CRenderSysD3D* m_render = nullptr;
    CResourceMgr* m_resources = nullptr;
    CKernel* m_kernel = nullptr;
    CSoundMgr* m_sound = nullptr;
    CSysMusic* m_music = nullptr;
    CSongMgr* m_songs = nullptr;
    bool m_ownsEngine = false;
    bool m_archiveOpen = false;
    bool m_renderUp = false;
};
