/*
 * Runs a state through its phases: loading on a second thread, then running, then leaving. Update
 * starts the loader, keeps drawing the loading screen while it works, and joins it before
 * Initialize runs on the updating thread. The two threads meet at an atomic done flag and a locked
 * error buffer, which carries a loader failure back to be raised from Update. The rest places,
 * draws and releases the loading pictures.
 */
#include "state/StateBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>

#include "ZorUIMgr.h"
#include "platform/clock/Clock.h"
#include "system/File.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/ZorException.h"

namespace {

// Guards g_loadError, which the loader thread writes and the updating thread reads.
std::mutex g_loadErrorLock;
char g_loadError[kLoadErrorSize] = {};

} // namespace

void SetLoadError(const char* text) {
    std::lock_guard<std::mutex> guard(g_loadErrorLock);
    // strncpy adds no terminator when the text fills the space, so the last byte is set by hand.
    // Null is stored as "", which reads as no error.
    std::strncpy(g_loadError, text ? text : "", kLoadErrorSize - 1);
    g_loadError[kLoadErrorSize - 1] = '\0';
}

void ClearLoadError() {
    std::lock_guard<std::mutex> guard(g_loadErrorLock);
    g_loadError[0] = '\0';
}

// The buffer at out must hold kLoadErrorSize bytes, as the whole array is copied. Taking the error
// empties the store, so it is reported once; out is untouched when there is none.
bool TakeLoadError(char* out) {
    std::lock_guard<std::mutex> guard(g_loadErrorLock);
    if (g_loadError[0] == '\0') {
        return false;
    }
    std::memcpy(out, g_loadError, kLoadErrorSize);
    g_loadError[0] = '\0';
    return true;
}

IState::~IState() {
    // The loader works through this object, and destroying a std::thread that is still joinable
    // ends the process, so the join comes first.
    WaitForLoader();
    if (g_pZorUIMgr) {
        g_pZorUIMgr->ClearRegistry();
    }
}

void IState::WaitForLoader() {
    if (m_loader.joinable()) {
        m_loader.join();
    }
    m_loaderStarted = false;
}

void IState::LoaderThread(IState* state) {
    ClearLoadError();
    try {
        state->Load2DInterface();
    } catch (const CZorException& e) {
        SetLoadError(e.what());
    } catch (const std::exception& e) {
        // Any other escape would end the process from this thread.
        SetLoadError(e.what());
    } catch (...) {
        SetLoadError("Unknown error while loading");
    }
    // Must stay the last step: the release store makes all the loader wrote visible to the thread
    // that reads the flag as true. It is set after a failure too, or Update would wait forever.
    state->m_loaderDone.store(true, std::memory_order_release);
}

void IState::Update() {
    switch (m_phase) {
    case STATE_LOADING:
        RenderLoading();
        if (!m_loaderStarted) {
            // Runs on the updating thread before the loader exists, so the two cannot overlap.
            PreLoad();
            m_loaderDone.store(false);
            try {
                // The loader starts with this thread's archive selection.
                m_loader = std::thread([this, arc = GetCurrentArc()] {
                    // The archive name was captured by value, so a later change on the updating
                    // thread does not affect it.
                    SetCurrentArc(arc.c_str());
                    LoaderThread(this);
                });
            } catch (const std::system_error& e) {
                ZOR_RAISE("IState::Update", "Can't start the loader thread: %s", e.what());
            }
            m_loaderStarted = true;
            return;
        }
        if (!m_loaderDone.load(std::memory_order_acquire)) {
            // Leave the processor to the loader: loading screens refresh at about 20 fps.
            plat::Sleep(50);
            return;
        }
        // The flag is already set, so this waits only for the thread to wind up.
        m_loader.join();
        m_loaderStarted = false;
        {
            // Copied out before raising, so the stored error is already cleared and cannot show up
            // in a later load.
            char error[kLoadErrorSize];
            if (TakeLoadError(error)) {
                ZOR_RAISE("IState::Update", "%s", error);
            }
        }
        Initialize();
        if (g_pZorUIMgr) {
            g_pZorUIMgr->Refresh();
        }
        // Set only after Initialize has returned; MainStep first runs on the next Update.
        m_phase = STATE_RUNNING;
        break;
    case STATE_RUNNING:
        MainStep();
        break;
    case STATE_LEAVING:
        Leave();
        m_phase = STATE_LEFT;
        break;
    default:
        break;
    }
}

// Places the picture on an 800 x 600 screen: 0 means left or top, 2 right, 8 bottom, anything else
// centred. A 200 x 100 picture with 2 and 8 lands at (600, 500), and centred at (300, 250).
LoadingImageRect PlaceLoadingImage(int w, int h, int hAlign, int vAlign) {
    LoadingImageRect r{0, 0, w, h};
    r.x = hAlign == 0 ? 0 : hAlign == 2 ? 800 - w : (800 - w) / 2;
    r.y = vAlign == 0 ? 0 : vAlign == 8 ? 600 - h : (600 - h) / 2;
    return r;
}

void IState::DrawLoadingImage(uint32_t index, int hAlign, int vAlign) {
    if (index >= m_loadingPictures.size() || g_pRenderSysD3D == nullptr ||
        g_pTextureMgr == nullptr) {
        return;
    }
    const uint32_t handle = m_loadingPictures[index];
    const int w = static_cast<int>(g_pTextureMgr->GetWidth(handle));
    const int h = static_cast<int>(g_pTextureMgr->GetHeight(handle));
    const uint32_t surfaceWidth = g_pTextureMgr->GetSurfaceWidth(handle);
    const uint32_t surfaceHeight = g_pTextureMgr->GetSurfaceHeight(handle);
    // Unscaled: the picture's own size, placed by the alignments.
    const LoadingImageRect r = PlaceLoadingImage(w, h, hAlign, vAlign);
    // The surface can be larger than the picture, so only the used share is drawn: 200 pixels on a
    // 256 wide surface give u = 0.78125.
    const float u =
        surfaceWidth != 0 ? static_cast<float>(w) / static_cast<float>(surfaceWidth) : 0.0f;
    const float v =
        surfaceHeight != 0 ? static_cast<float>(h) / static_cast<float>(surfaceHeight) : 0.0f;
    g_pRenderSysD3D->PresentPicture(handle, static_cast<float>(r.x), static_cast<float>(r.y),
                                    static_cast<float>(r.x + r.w), static_cast<float>(r.y + r.h), u,
                                    v);
}

void IState::ShowSmallLoadingPicture() {
    SetCurrentArc("Datas\\Loading.bin");
    if (g_pTextureMgr == nullptr) {
        return;
    }
    char name[32];
    // The remainder is 0 to 3, so the name runs from LoadingS_1.png to LoadingS_4.png.
    std::snprintf(name, sizeof name, "LoadingS_%d.png", std::rand() % 4 + 1);
    uint32_t handle = 0;
    g_pTextureMgr->LoadTexture(&handle, name, 1, true);
    if (handle != 0) {
        m_loadingPictures.push_back(handle);
        DrawLoadingImage(0, 2, 8);
    }
}

void IState::ReleaseLoadingPictures() {
    if (g_pTextureMgr != nullptr) {
        for (uint32_t h : m_loadingPictures) {
            g_pTextureMgr->ReleaseTexture(h);
        }
    }
    // Emptied so that no handle is released twice; DrawLoadingImage then finds no valid index and
    // draws nothing.
    m_loadingPictures.clear();
}
