/*
 * Builds the client's main parts, runs them one frame at a time and takes them down again. Init
 * must come before Frame, because Update and Draw use the owned managers without null checks; the
 * kernel, camera, UI, effects, render system and input are reached through globals that must be
 * set by then. Update moves the clocks first and the managers after them, then Draw puts the
 * result on the screen. A dropped connection is noticed in Update and shown as a box, whose
 * callback sends the client back to state 1.
 */
#include "system/GameMgr.h"

#include <cerrno>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "2DControl/BGMgr.h"
#include "2DControl/NoticeBoxDlg.h"
#include "ZorUIMgr.h"
#include "character/DressTable.h"
#include "platform/clock/Utilix.h"
#include "platform/net/Netvio.h"
#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/File.h"
#include "system/GlowFilter.h"
#include "system/InputMgrDInput.h"
#include "system/Kernel.h"
#include "system/LogMgr.h"
#include "system/MotionLibrary.h"
#include "system/RenderQueue.h"
#include "system/RenderSysD3D.h"
#include "system/StateMgr.h"

IGameMgr* g_pGameMgr = nullptr;

IGameMgr::IGameMgr() {
    g_pGameMgr = this;
}

IGameMgr::~IGameMgr() {
    // Cleared only if it still names this object, so a manager constructed later stays registered.
    if (g_pGameMgr == this) {
        g_pGameMgr = nullptr;
    }
}

CGameMgr::~CGameMgr() {
    // After a fatal error Shutdown never ran: release what Init made all the same.
    try {
        // Shutdown rethrows the first error it kept, and an exception leaving a destructor would
        // end the program.
        Shutdown();
    } catch (const std::exception&) {
        // A second error while releasing after the first: logged, not shown again.
    }
}

namespace {

// Runs one release step; the first error is kept for the end, so later steps still run.
template <class Step> void ReleaseStep(std::exception_ptr& error, Step step) {
    try {
        step();
    } catch (const std::exception&) {
        if (!error) {
            error = std::current_exception();
        }
    }
}

} // namespace

void CGameMgr::Init() {
    CArcFile::StartArc("Datas");
    m_bgMgr = new CBGMgr;
    m_bgMgr->ResetToLogin();
    m_stateMgr = new CStateMgr;
    m_stateMgr->Start();
    m_renderQueue = new CRenderQueue;
    m_renderQueue->ReserveBuckets();
    // The pointer is not kept here: the next line and Shutdown reach the object through
    // g_pMotionLibrary.
    new CMotionLibrary;
    g_pMotionLibrary->Load();
    LoadDressTable();
    LoadPetDress();
    LoadPetHeadEar();
    m_glowFilter = new CGlowFilter(256, 3, 0);
    m_boxShown = 0;
    m_recordMode = 0;
}

void CGameMgr::Shutdown() {
    std::exception_ptr error;
    ReleaseStep(error, [this] {
        // The member is null before the manager's Shutdown runs, and the unique_ptr deletes the
        // object even if that call throws.
        const std::unique_ptr<CBGMgr> bgMgr(std::exchange(m_bgMgr, nullptr));
        if (bgMgr) {
            bgMgr->Shutdown();
        }
    });
    ReleaseStep(error, [this] {
        const std::unique_ptr<CStateMgr> stateMgr(std::exchange(m_stateMgr, nullptr));
        if (stateMgr) {
            stateMgr->Stop();
        }
    });
    delete m_glowFilter;
    m_glowFilter = nullptr;
    delete m_renderQueue;
    m_renderQueue = nullptr;
    ReleaseStep(error, [] {
        const std::unique_ptr<CMotionLibrary> motions(g_pMotionLibrary);
        if (motions) {
            motions->Unload();
        }
    });
    CArcFile::EndArc();
    if (error) {
        std::rethrow_exception(error);
    }
}

void CGameMgr::Frame() {
    Update();
    Draw();
    m_stateMgr->OnFrameDrawn();
}

void CGameMgr::Update() {
    g_pKernel->GetNormalTimer()->Update();
    ILocalTime* clock = g_pKernel->GetLocalTime();
    if (m_recordMode) {
        // Every frame lasts exactly 50 ms of game time while a video is captured.
        clock->SetTime(clock->GetTime() + kRecordFrameMs);
        // Update() is skipped in this mode, so the length that FrameElapsed reads has to be set by
        // hand too.
        clock->SetElapsed(kRecordFrameMs);
    } else {
        clock->Update();
    }
    g_pCameraMgr->Update();
    m_bgMgr->Update();
    m_stateMgr->Update();
    g_pZorUIMgr->Update();
    m_renderQueue->UpdateTransforms();
    g_pEft3DMgr->Update();
    // A quit asked for during loading is held back until a frame finds the loading finished.
    if (m_stateMgr->quitPending && !m_stateMgr->IsLoading()) {
        plat::PostQuitMessage(0);
    }
    CheckLostConnection();
}

void CGameMgr::CheckLostConnection() {
    const uint32_t id = m_stateMgr->GetCurrentStateId();
    // State 1, where OnLostConnectionOk leads, is not watched, so the box does not come straight
    // back there.
    const bool watched = (id >= 2 && id <= 15) || id == 17;
    if (!watched || g_pKernel->GetNetHandler()->IsConnected() || m_stateMgr->IsLoading() ||
        m_boxShown) {
        return;
    }
    // Keeps the following frames from opening another box until OnLostConnectionOk clears it.
    m_boxShown = 1;
    g_pZorUIMgr->CloseMessageBox();
    g_pZorUIMgr->HideTip();
    g_pZorUIMgr->HidePopMenu();
    g_pZorUIMgr->MessageBox(1, false);
    g_pZorUIMgr->SetMessageText(plat::Gbk("与服务器连接中断!"));
    if (CNoticeBoxDlg* box = g_pZorUIMgr->GetMessageBox()) {
        box->m_results.Append(MakeMemberDelegateEx(this, &CGameMgr::OnLostConnectionOk, 0));
    }
}

void CGameMgr::OnLostConnectionOk(int result) {
    (void)result;
    m_boxShown = 0;
    m_bgMgr->SetType(1);
    m_stateMgr->ChangeState(1);
}

void CGameMgr::Draw() {
    CRenderSysD3D* render = g_pRenderSysD3D;
    render->SwapBuffers();
    if (!render->BeginScene()) {
        return; // lost device: nothing drawn, no screenshot
    }
    render->BeginStandInBackbuffer();
    if (m_recordMode) {
        render->SetRecordRenderTarget();
    }
    g_pZorUIMgr->RenderBackground();
    g_pCameraMgr->ApplyViewProjection();
    m_renderQueue->Render();
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    render->SetAlphaTest(CMP_ALWAYS, 0);
    g_pEft3DMgr->Render(0);
    g_pZorUIMgr->RenderLayers();
    // Works on what has been drawn so far; the state, the screens and effect pass 2 come later and
    // get no glow.
    m_glowFilter->PostProcess();
    render->EndStandInBackbuffer();
    g_pCameraMgr->ApplyViewProjection();
    m_stateMgr->Render();
    // Only depth is cleared: the picture stays, but nothing drawn earlier can hide the screens by
    // its depth.
    render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    g_pZorUIMgr->RenderScreens();
    g_pCameraMgr->ApplyViewProjection();
    render->Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    render->SetBlendFunc(BLEND_SRCALPHA, BLEND_INVSRCALPHA);
    render->SetAlphaTest(CMP_ALWAYS, 0);
    g_pEft3DMgr->Render(2);
    g_pZorUIMgr->RenderFade();
    g_pZorUIMgr->RenderTopScreen();
    // Pairs with SetRecordRenderTarget above; both test m_recordMode, so the flag must not change
    // during a Draw.
    if (m_recordMode) {
        render->EndRecordFrame();
        g_pZorUIMgr->RenderRecordScreen();
    }
    render->EndScene();

    if (g_pInputMgr->IsKeyPressed(kKeyPrintScreen)) {
        SaveToScreensave();
    }
}

bool SaveToScreensave() {
    struct stat st {};
    if (stat("screensave", &st) != 0) {
        // The result is ignored, since the second stat catches a failed mkdir as well as a plain
        // file.
        mkdir("screensave", 0755);
    }
    // A plain file named "screensave" suppresses screenshots.
    if (stat("screensave", &st) != 0 || !S_ISDIR(st.st_mode)) {
        ZOR_LOG(LOG_WARNING, "SaveToScreensave", "\"screensave\" is not a folder: no screenshot");
        return false;
    }
    if (g_pGameMgr != nullptr) {
        g_pGameMgr->SaveScreenshot("screensave/", ".bmp");
    }
    // True says that the folder is there, not that a picture was written.
    return true;
}

void CGameMgr::SaveScreenshot(const char* folder, const char* extension) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is written as 03. Two shots
    // within one second get the same name.
    std::snprintf(name, sizeof(name), "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string path = std::string(folder) + name + extension;
    g_pRenderSysD3D->WriteScreenToFile(path.c_str());
}
