/*
 * Takes the client from start to end: Run makes the managers, calls Startup1, stays in MainLoop
 * until a quit message, then shuts systems down and deletes the managers. Managers are reached
 * through global pointers, except the window and the log, which are also held as members. Startup1
 * does only what is needed to show the logo and what comes before it; the slower Startup2 runs as
 * the first pass of the loop, with the logo already presented. Shutdown and deletion are separate
 * passes because managers still use each other while shutting down. The destructor repeats the
 * essential part for a run that was cut short.
 */
#include "system/SysRoot.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "2DControl/CtlAvtShow.h"
#include "ZorUIMgr.h"
#include "data/Banner.h"
#include "data/BulletinBoard.h"
#include "data/ChatMgr.h"
#include "data/FamilyInfo.h"
#include "data/ItemBag.h"
#include "data/MailBox.h"
#include "data/NoticeQueue.h"
#include "data/RoomMgr.h"
#include "data/ServerList.h"
#include "data/UserMgr.h"
#include "note/SongMgr.h"
#include "platform/clock/Clock.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "system/BoneEftTable.h"
#include "system/CameraMgr.h"
#include "system/CharClass.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/FontD3DWinFactory.h"
#include "system/FontMgr.h"
#include "system/GameMgr.h"
#include "system/GlobalState.h"
#include "system/HiResTimer.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "system/ResourceMgr.h"
#include "system/TextObjectMap.h"
#include "system/TextureMgr.h"
#include "system/Trace.h"
#include "system/UIPicMgr.h"
#include "system/WindowWnd.h"

CSysRoot* g_pSysRoot = nullptr;

namespace {

// Kept outside any root object, so it can be set before one exists and stays set after it is gone.
// It must be set before CreateSingletons to see each creation.
CSysRoot::SingletonObserver g_observer;

void Observe(const char* name, bool created) {
    if (g_observer) {
        g_observer(name, created);
    }
}

// The new pointer is dropped on purpose: a manager's constructor must store itself in its global
// pointer, as CTextObjectMap's does, because Delete and the start-up passes find it only there.
template <class T> void Create(const char* name) {
    new T;
    Observe(name, true);
}

// A null global is skipped without a report, so the deletion pass can run twice and the observer
// hears of each deletion once. The name is reported after the destructor has finished.
template <class T> void Delete(T*& global, const char* name) {
    if (global) {
        delete global; // the destructor clears the global pointer
        global = nullptr;
        Observe(name, false);
    }
}

// Does nothing without a log manager, so a stage can be logged at any time.
void LogStage(const char* function, const char* stage) {
    if (g_pLogMgr) {
        g_pLogMgr->Log(LOG_INFORMATION, __FILE__, __LINE__, function, plat::Gbk(stage));
    }
}

} // namespace

// An empty function turns the reports off.
void CSysRoot::SetSingletonObserver(SingletonObserver observer) {
    g_observer = std::move(observer);
}

CSysRoot::CSysRoot() {
    g_pSysRoot = this;
}

CSysRoot::~CSysRoot() {
    // Normally empty by now; after a fatal error the deletion pass did not run, nor the
    // shutdown pass: the controls and their avatars go before the resources they hold.
    if (g_pZorUIMgr) {
        g_pZorUIMgr->Shutdown();
    }
    Ctl2D::CCtlAvtShow::ReleaseHierarchy();
    // Inside a destructor this virtual call runs this class's version, not an override in a
    // subclass. After a complete Run the pointers are already null and the pass deletes nothing.
    DestroySingletons();
    // Another root may have taken over the global since; its pointer must not be cleared here.
    if (g_pSysRoot == this) {
        g_pSysRoot = nullptr;
    }
}

void CSysRoot::OnActivate(bool active) {
    m_active = active ? 1 : 0;
    // Losing the focus also cancels a "focus in" still waiting, so a quick switch away and back
    // traces only the last activation.
    m_focusTraceDue = active;
    if (!active) {
        TraceLine("focus out");
    }
    // Marked on both changes; MainLoop holds "focus in" back until the input manager no longer
    // reports a pending reacquire.
    if (g_pInputMgr) {
        g_pInputMgr->MarkReacquire();
    }
}

void CSysRoot::Run(void* instance) {
    m_instance = instance;
    CreateSingletons();
    Startup1();
    MainLoop();
    ShutdownSystems();
    DestroySingletons();
}

// Creates kSingletonCount managers, 29 with the log and the window, and DestroySingletons has one
// deletion for each: a manager added here needs a line there and a new count. The log comes first
// so that later constructors can use it.
void CSysRoot::CreateSingletons() {
    m_logMgr = new CLogMgr;
    Observe("CLogMgr", true);
    m_window = new CWindowWnd;
    Observe("CWindowWnd", true);
    Create<CGlobalState>("CGlobalState");
    Create<CRenderSysD3D>("CRenderSysD3D");
    Create<CKernel>("CKernel");
    Create<CCameraMgr>("CCameraMgr");
    Create<CInputMgrDInput>("CInputMgrDInput");
    Create<CUIPicMgr>("CUIPicMgr");
    Create<CFontMgr>("CFontMgr");
    g_pFontMgr->SetFactory(new CFontD3DWinFactory); // the manager owns it
    Create<CZorUIMgr>("CZorUIMgr");
    Create<CResourceMgr>("CResourceMgr");
    Create<CTextObjectMap>("CTextObjectMap");
    Create<CItemBag>("CItemBag");
    Create<CUserMgr>("CUserMgr");
    Create<CFamilyInfo>("CFamilyInfo");
    Create<CSysMusic>("CSysMusic");
    Create<CSoundMgr>("CSoundMgr");
    Create<CSongMgr>("CSongMgr");
    Create<CEft3DMgr>("CEft3DMgr");
    Create<CRoomMgr>("CRoomMgr");
    Create<CHiResTimer>("CHiResTimer");
    Create<CChatMgr>("CChatMgr");
    Create<CServerList>("CServerList");
    Create<CNoticeQueue>("CNoticeQueue");
    Create<CMailBox>("CMailBox");
    Create<CBulletinBoard>("CBulletinBoard");
    Create<CBanner>("CBanner");
    Create<CBoneEftTable>("CBoneEftTable");
    Create<CCharClass>("CCharClass");
}

// This is not the reverse of the creation order. The resource manager goes before the UI manager,
// so the UI manager's Shutdown must have run by now, either in ShutdownSystems or in the
// destructor.
void CSysRoot::DestroySingletons() {
    Delete(g_pCharClass, "CCharClass");
    Delete(g_pBulletinBoard, "CBulletinBoard");
    Delete(g_pBanner, "CBanner");
    Delete(g_pMailBox, "CMailBox");
    Delete(g_pRoomMgr, "CRoomMgr");
    Delete(g_pItemBag, "CItemBag");
    Delete(g_pFamilyInfo, "CFamilyInfo");
    Delete(g_pTextObjectMap, "CTextObjectMap");
    Delete(g_pEft3DMgr, "CEft3DMgr");
    Delete(g_pResourceMgr, "CResourceMgr");
    Delete(g_pZorUIMgr, "CZorUIMgr");
    Delete(g_pFontMgr, "CFontMgr");
    Delete(g_pUIPicMgr, "CUIPicMgr");
    Delete(g_pInputMgr, "CInputMgrDInput");
    Delete(g_pKernel, "CKernel");
    Delete(g_pCameraMgr, "CCameraMgr");
    Delete(g_pRenderSysD3D, "CRenderSysD3D");
    // The window outlives the renderer that draws into it. Its Destroy already ran in
    // ShutdownSystems on a normal exit, so it has to bear a second call.
    if (m_window) {
        m_window->Destroy();
        delete m_window;
        m_window = nullptr;
        Observe("CWindowWnd", false);
    }
    Delete(g_pSoundMgr, "CSoundMgr");
    Delete(g_pSongMgr, "CSongMgr");
    Delete(g_pGlobalState, "CGlobalState");
    // The seven managers deleted after this point can no longer count on the log in their
    // destructors.
    if (m_logMgr) {
        delete m_logMgr;
        m_logMgr = nullptr;
        Observe("CLogMgr", false);
    }
    Delete(g_pHiResTimer, "CHiResTimer");
    Delete(g_pChatMgr, "CChatMgr");
    Delete(g_pServerList, "CServerList");
    Delete(g_pSysMusic, "CSysMusic");
    Delete(g_pNoticeQueue, "CNoticeQueue");
    Delete(g_pBoneEftTable, "CBoneEftTable");
    Delete(g_pUserMgr, "CUserMgr");
}

// Needs the managers from CreateSingletons. The window is set up before the renderer, and the
// renderer before the logo is loaded and presented at the end.
void CSysRoot::Startup1() {
    g_pKernel->GetNormalTimer()->Start(0, 0);
    const char* fn = "CSysRoot::Startup1";
    LogStage(fn, "窗口初始化");
    m_window->Initialize();
    LogStage(fn, "全局状态初始化");
    LogStage(fn, "渲染系统初始化");
    g_pRenderSysD3D->Initialize();
    LogStage(fn, "摄像机管理初始化");
    g_pCameraMgr->Init();
    LogStage(fn, "输入初始化");
    g_pInputMgr->Initialize();
    LogStage(fn, "字体管理初始化");
    g_pFontMgr->Init();
    LogStage(fn, "资源管理初始化");
    LogStage(fn, "游戏管理初始化");
    g_pGameMgr->Init();
    LogStage(fn, "效果系统初始化");
    g_pEft3DMgr->Load();
    LogStage(fn, "公告板初始化");
    g_pBulletinBoard->Initialize();

    SetCurrentArc("Datas.bin");
    g_pTextureMgr->LoadTexture(&m_logoTexture, "logo.png", 1, true, false);
    DrawLogo();
}

void CSysRoot::DrawLogo() {
    // The texture may be larger than the picture: only the picture is stretched over the
    // screen.
    const uint32_t surfaceWidth = g_pTextureMgr->GetSurfaceWidth(m_logoTexture);
    const uint32_t surfaceHeight = g_pTextureMgr->GetSurfaceHeight(m_logoTexture);
    // The share of the surface that the picture covers: an 800x600 picture on a 1024x1024 surface
    // gives u = 800 / 1024 = 0.78125 and v = 600 / 1024 = 0.5859375. A surface size of 0 gives 1.0
    // instead of a division by zero.
    const float u = surfaceWidth != 0 ? static_cast<float>(g_pTextureMgr->GetWidth(m_logoTexture)) /
                                            static_cast<float>(surfaceWidth)
                                      : 1.0f;
    const float v = surfaceHeight != 0
                        ? static_cast<float>(g_pTextureMgr->GetHeight(m_logoTexture)) /
                              static_cast<float>(surfaceHeight)
                        : 1.0f;
    g_pRenderSysD3D->PresentPicture(m_logoTexture, 0.0f, 0.0f, 800.0f, 600.0f, u, v);
}

void CSysRoot::Startup2() {
    const char* fn = "CSysRoot::Startup2";
    g_pSysMusic->Init();
    LogStage(fn, "界面资源初始化");
    g_pUIPicMgr->PreloadCommon();
    LogStage(fn, "界面管理初始化");
    g_pZorUIMgr->Initialize();
    LogStage(fn, "横幅初始化");
    g_pBanner->Initialize();
    LogStage(fn, "声音模块初始化");
    // A failed sound start is logged and does not stop the start-up.
    if (!g_pSoundMgr->Init(0x60000000, m_window->GetHandle())) {
        ZOR_LOG(LOG_ERROR, fn, "create sound failed.");
    }
    g_pSoundMgr->CreateChannels();
    std::srand(plat::timeGetTime());
    WarmUpRandom(plat::timeGetTime());
    LogStage(fn, "歌曲管理初始化");
    g_pSongMgr->Init();
}

void CSysRoot::MainLoop() {
    // The app tests run several clients side by side on a small machine: each would draw
    // as fast as its core allows and starve the others and the servers they speak to.
    // Nothing a player sets; below 1 or unset, frames follow each other at once.
    if (const char* pace = std::getenv("ZOR_TEST_FRAME_MS")) {
        // Text that is not a number counts as 0 and turns pacing off; 5000 is cut to 1000.
        m_framePaceMs = static_cast<uint32_t>(std::clamp(std::atoi(pace), 0, 1000));
    }
    auto frameStart = std::chrono::steady_clock::now();
    plat::MSG msg;
    for (;;) {
        // True on the first pass only. The logo texture is needed no longer once Startup2 returns,
        // so its handle is released and zeroed here; DrawLogo must not be called after that.
        if (m_runState == 0) {
            Startup2();
            m_runState = 1;
            g_pTextureMgr->ReleaseTexture(m_logoTexture);
            m_logoTexture = 0;
            continue;
        }
        plat::Sleep(0);
        // One message is handled per pass and the loop starts over, so a frame runs only when the
        // queue is empty. WM_QUIT leaves the loop and Run goes on with the shutdown.
        if (plat::PeekMessage(msg)) {
            if (msg.message == plat::WM_QUIT) {
                break;
            }
            plat::DispatchMessage(msg);
            continue;
        }
        // Polled before the frame and also without focus, so the connection is served while the
        // window is in the background.
        g_pKernel->GetNetHandler()->Poll();
        if (m_active) {
            g_pInputMgr->Update();
            // Input sent from now on is taken: the window has the keyboard and the
            // devices are acquired again.
            if (m_focusTraceDue && !g_pInputMgr->IsReacquirePending()) {
                m_focusTraceDue = false;
                TraceLine("focus in");
            }
        } else {
            // Without focus a pass takes at least about 100 ms, which holds the client to some ten
            // frames a second while game and music still advance.
            plat::Sleep(100);
        }
        g_pGameMgr->Frame();
        g_pSysMusic->Update();
        if (m_framePaceMs != 0) {
            // With a pace of 50, a frame that took 20 ms waits another 30 and one that took 70
            // does not wait. The start is then read anew, so a late frame is not made up for by
            // shorter ones.
            std::this_thread::sleep_until(frameStart + std::chrono::milliseconds(m_framePaceMs));
            frameStart = std::chrono::steady_clock::now();
        }
    }
}

// Users go before what they use: banner, game and UI first, then effects, avatars and resources,
// then fonts, input, renderer and window. The manager objects themselves stay alive until
// DestroySingletons, so calls between them still find their targets.
void CSysRoot::ShutdownSystems() {
    ClearCurrentArc();
    g_pBanner->Shutdown();
    g_pGameMgr->Shutdown();
    g_pZorUIMgr->Shutdown();
    g_pEft3DMgr->ReleaseResources();
    // The shop bodies the login screen loaded once go with the resources they point at.
    Ctl2D::CCtlAvtShow::ReleaseHierarchy();
    g_pResourceMgr->ReleaseAll();
    g_pFontMgr->Shutdown();
    g_pInputMgr->Shutdown();
    g_pRenderSysD3D->Shutdown();
    m_window->Destroy();
    g_pSysMusic->Shutdown();
}
