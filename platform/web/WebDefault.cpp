// The default web backend: the engine module when it loads and starts, empty pages when it
// does not.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "platform/os/Os.h"
#include "platform/web/WebEngine.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"

namespace plat {

namespace {

// The place of a page without an engine: nothing is shown and nothing is posted.
class EmptyPage : public IWebPage {
public:
    void Show(bool) override {}
    void Move(const WebRect&) override {}
    void Navigate(const std::string&, const std::string&) override {}
    void PumpPosted() override {}
};

// The toolkit starts on the process's first thread, where the client's main loop runs.
bool OnMainThread() {
    return gettid() == getpid();
}

std::string ModuleBeside(const std::string& executable) {
    const std::size_t slash = executable.rfind('/');
    return (slash == std::string::npos ? std::string(".") : executable.substr(0, slash)) + "/" +
           kWebEngineModule;
}

class DefaultWebBackend : public IWebBackend {
public:
    std::unique_ptr<IWebPage> Create(const WebRect& rect, const std::string& address,
                                     const std::string& postData, IWebHost* host) override {
        std::unique_ptr<IWebPage> page;
        if (IWebEngine* engine = Engine()) {
            page = engine->Create(m_gameWindow, rect, host);
            if (page == nullptr) {
                return nullptr;
            }
        } else {
            page = std::make_unique<EmptyPage>();
        }
        page->Navigate(address, postData);
        return page;
    }

    void GameWindowOrigin(int32_t& x, int32_t& y) override {
        x = 0;
        y = 0;
        const HWND game = GameWindow();
        WinRect r;
        if (game == nullptr || !GetWindowRect(game, r)) {
            return;
        }
        // Full screen letterboxes the frame inside the window.
        const SDL_Rect frame = FrameViewport(game, r.right - r.left, r.bottom - r.top);
        x = r.left + frame.x;
        y = r.top + frame.y;
    }

    void ReturnKeyboard() override {
        if (IWebEngine* engine = m_engine.load()) {
            engine->ReturnKeyboard();
        }
    }
    std::string TakeError() override {
        std::string error;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            error = std::exchange(m_error, std::string());
        }
        if (IWebEngine* engine = m_engine.load(); error.empty() && engine != nullptr) {
            error = engine->TakeError();
        }
        return error;
    }

private:
    // The engine, started at the first page made on the main thread; null (and the reason
    // kept) when it cannot be. Pages made elsewhere before stay empty.
    IWebEngine* Engine() {
        if (m_tried || !OnMainThread()) {
            return m_engine.load();
        }
        m_tried = true;
        const HWND game = GameWindow();
        m_gameWindow = game != nullptr ? NativeWindowId(game) : 0;
        std::string error;
        IWebEngine* engine = m_gameWindow != 0 ? Load(error) : nullptr;
        if (m_gameWindow == 0) {
            error = "the game window is not on an X display";
        }
        if (engine != nullptr) {
            m_gameActive = IsWindowActive(game);
            AddIdleHook([this] { Pump(); });
            // A click in a page gives it the keyboard: the game is active meanwhile.
            SetKeyboardHolders([engine](uint64_t window) { return engine->GameWindowOf(window); });
        } else {
            std::lock_guard<std::mutex> lock(m_lock);
            m_error = "Web pages stay empty: " + error;
        }
        m_engine.store(engine);
        return engine;
    }

    // The engine module loaded and started; null with the reason when it cannot be.
    static IWebEngine* Load(std::string& error) {
        const std::string path = ModuleBeside(GetModulePath());
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            error = "cannot load the web engine (" + std::string(why != nullptr ? why : path) + ")";
            return nullptr;
        }
        auto factory = reinterpret_cast<WebEngineFactory>(dlsym(module, kWebEngineFactory));
        IWebEngine* engine = factory != nullptr ? factory(kWebEngineVersion) : nullptr;
        if (engine == nullptr) {
            error = path + " is not this build's web engine";
            return nullptr;
        }
        std::string why;
        if (!engine->Start(why)) {
            error = "the web engine cannot start (" + why + ")";
            delete engine;
            return nullptr;
        }
        // Kept until the process ends, with its module: the toolkit's threads and child
        // processes outlive the static destructors.
        return engine;
    }

    void Pump() {
        IWebEngine* engine = m_engine.load();
        engine->Pump();
        // A window manager puts the activated game window over the pages.
        const bool active = IsWindowActive(GameWindow());
        if (active && !m_gameActive) {
            engine->Raise();
        }
        m_gameActive = active;
    }

    bool m_tried = false;                       // main thread
    std::atomic<IWebEngine*> m_engine{nullptr}; // set once, by the main thread
    uint64_t m_gameWindow = 0;                  // its X window, read once the engine is set
    bool m_gameActive = false;
    std::mutex m_lock;
    std::string m_error;
};

DefaultWebBackend g_defaultWebBackend;
IWebBackend* g_webBackend = nullptr;

} // namespace

void SetWebBackend(IWebBackend* backend) {
    g_webBackend = backend;
}

IWebBackend& WebBackend() {
    return g_webBackend ? *g_webBackend : g_defaultWebBackend;
}

} // namespace plat
