// The web engine module on WebKitGTK: each page is a borderless popup window on the game
// window's X display, placed in screen pixels over the game window, holding one web view
// (WebKitPage.h). Built as its own module (WebEngine.h) and loaded at the first page.
//
// PLATFORM: X11 (GDK's X11 backend on the display of the game window), WebKitGTK 4.1 on
// GTK 3, initialised on the main thread at the first page; the default GLib main context
// is then iterated without waiting once a frame (Pump), so no frame waits for a page.
// GTK and WebKit take calls on the main thread only: a page made, changed or destroyed on
// another thread (a loader thread closing the screen that holds it) has that done on the
// main thread at the next Pump, in order; what it posted is delivered on the main thread
// only.
//
// LIMITATIONS:
// - The keyboard: the popup is managed by no window manager; a click in a page gives it
//   the keyboard focus (a form can be typed into), and a click on the game window, a move
//   of the game window or the page leaving the screen gives it back to the game window.
//   The page holds the keyboard for the game (GameWindowOf): the game stays active
//   meanwhile, and a click into a page from another program makes it active again. A
//   window manager may still draw the game window as inactive while a page has the
//   keyboard, and leaves it where it is in the stacking order after such a click.
// - A page shows only while the game window is viewable: minimised or unmapped, the game
//   takes its pages off the screen, and they come back with it.
// - A window manager that raises the game window puts it over the pages: they are raised
//   again when the game window becomes active.
// - Full screen scaled into a larger display: a page keeps its size in frame pixels.
// - A server's redirect to a file: address never reaches the view's policy decision:
//   WebKitGTK refuses it in the page's process, whose report of the refused load carries
//   the file address and fails the engine's own check of the message, so the engine ends
//   that process. The page's place empties as for any ended process.
// - A POST is an auto-submitting form (WebKitGTK takes no request body): the body is the
//   form's own encoding of the same name=value pairs (a space is sent as '+', bytes that
//   needed no escape go unescaped), with the form content type.
// - Under Xvfb as root nothing needs to be set: the sandbox (bubblewrap) starts, and
//   pages draw with Mesa's software GL. Without a session bus the page process warns once
//   on stderr that it cannot reach the accessibility bus; nothing else changes.
//
// CONFIGURATION: the web process runs in WebKitGTK's bubblewrap sandbox. Where user
// namespaces are not allowed it cannot start: the pages stay empty and the log says so
// once; WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 then runs it unsandboxed. Pages keep no
// cookies, cache or storage on disk (an ephemeral context), download nothing, open no
// windows, menus, file choosers or print dialogs, are denied every permission (pointer
// lock, media, location, notifications), and follow only http, https, about, data and blob
// addresses. The client runs no script in them but its own frame-address script and the
// listener that keeps download links from being followed, in a script world of its own that
// the pages cannot reach.
//
// DEPENDENCIES: libwebkit2gtk-4.1 (GTK 3, libsoup 3, JavaScriptCore), Xlib, bubblewrap and
// xdg-dbus-proxy (the sandbox).
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/web/WebEngine.h"
#include "platform/web/WebKitPage.h"

namespace plat::webkit {
namespace {

// Dispatches of the main context per frame at most: a page that keeps it busy cannot hold
// the frame.
constexpr int kDispatchesPerPump = 64;

// Where a page's window is, once the main thread has made it.
struct PageSlot {
    PageWindow* window = nullptr;
};

class GtkWebEngine final : public IWebEngine {
public:
    bool Start(std::string& error) override;
    std::unique_ptr<IWebPage> Create(uint64_t gameWindow, const WebRect& rect,
                                     IWebHost* host) override;
    void Pump() override {
        RunQueued();
        FollowGameWindows();
        for (int i = 0; i < kDispatchesPerPump && g_main_context_pending(nullptr); ++i) {
            g_main_context_iteration(nullptr, FALSE);
        }
    }
    void ReturnKeyboard() override {
        for (PageWindow* window : m_windows) {
            window->GiveFocusBack();
        }
    }
    uint64_t GameWindowOf(uint64_t window) override {
        for (PageWindow* page : m_windows) {
            if (window != 0 && page->XWindow() == window) {
                return page->GameWindow();
            }
        }
        return 0;
    }
    void Raise() override {
        for (PageWindow* window : m_windows) {
            window->Raise();
        }
    }
    std::string TakeError() override {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::exchange(m_error, std::string());
    }

    bool OnMainThread() const { return std::this_thread::get_id() == m_mainThread; }
    // task at once on the main thread when nothing waits before it; else on the main
    // thread after what waits, at the latest at the next Pump.
    template <class Task> void Run(Task&& task) {
        std::unique_lock<std::mutex> lock(m_lock);
        if (OnMainThread() && m_queued.empty()) {
            lock.unlock();
            task();
            return;
        }
        m_queued.emplace_back(std::forward<Task>(task));
        lock.unlock();
        if (OnMainThread()) {
            RunQueued();
        }
    }
    void RunQueued() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_queued.empty()) {
                    return;
                }
                task = std::move(m_queued.front());
                m_queued.pop_front();
            }
            task();
        }
    }
    // Main thread.
    PageWindow* Open(uint64_t gameWindow, const WebRect& rect) {
        auto* window = new PageWindow(
            m_context, gameWindow, rect,
            [this](WebKitWebProcessTerminationReason reason) { ProcessEnded(reason); });
        m_windows.insert(window);
        return window;
    }
    void Close(PageWindow* window) {
        // A page that went with the keyboard would leave it with no window at all. Given
        // back while the page still holds it for the game: the game's next look at the
        // focus finds it on the game, never on a page it no longer knows.
        window->GiveFocusBack();
        m_windows.erase(window);
        delete window;
    }

private:
    // Pages over a game window that is not viewable (minimised, unmapped) leave the screen
    // until it is viewable again.
    void FollowGameWindows() {
        if (m_windows.empty()) {
            return;
        }
        GdkDisplay* display = gdk_display_get_default();
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        uint64_t asked = 0;
        bool viewable = true;
        for (PageWindow* window : m_windows) {
            if (asked == 0 || window->GameWindow() != asked) {
                asked = window->GameWindow();
                XWindowAttributes attributes{};
                gdk_x11_display_error_trap_push(display);
                const Status got =
                    XGetWindowAttributes(x, static_cast<Window>(asked), &attributes);
                gdk_x11_display_error_trap_pop_ignored(display);
                viewable = got != 0 && attributes.map_state == IsViewable;
            }
            window->FollowGameWindow(viewable);
        }
    }
    static void OnDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
        webkit_download_cancel(download);
    }
    void ProcessEnded(WebKitWebProcessTerminationReason reason) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_processEndReported) {
            m_processEndReported = true;
            m_error = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                          ? "A web page's process ended: it used too much memory"
                          : "A web page's process ended: it crashed or could not start";
        }
    }

    std::thread::id m_mainThread;
    WebKitWebContext* m_context = nullptr;
    std::set<PageWindow*> m_windows; // main thread
    std::mutex m_lock;
    std::deque<std::function<void()>> m_queued;
    std::string m_error;
    bool m_processEndReported = false;
};

// The page as its owner sees it, on any thread; the window behind it lives on the main
// thread.
class GtkWebPage final : public IWebPage {
public:
    GtkWebPage(GtkWebEngine& engine, IWebHost* host)
        : m_engine(engine), m_host(host), m_slot(std::make_shared<PageSlot>()) {}
    ~GtkWebPage() override {
        m_engine.Run([engine = &m_engine, slot = m_slot] {
            if (slot->window != nullptr) {
                engine->Close(std::exchange(slot->window, nullptr));
            }
        });
    }
    GtkWebPage(const GtkWebPage&) = delete;
    GtkWebPage& operator=(const GtkWebPage&) = delete;

    void Open(uint64_t gameWindow, const WebRect& rect) {
        m_engine.Run([engine = &m_engine, slot = m_slot, gameWindow, rect] {
            slot->window = engine->Open(gameWindow, rect);
        });
    }
    void Show(bool shown) override {
        m_engine.Run([slot = m_slot, shown] {
            if (slot->window != nullptr) {
                slot->window->Show(shown);
            }
        });
    }
    void Move(const WebRect& rect) override {
        m_engine.Run([slot = m_slot, rect] {
            if (slot->window != nullptr) {
                slot->window->Move(rect);
            }
        });
    }
    void Navigate(const std::string& address, const std::string& postData) override {
        m_engine.Run([slot = m_slot, address, postData] {
            if (slot->window != nullptr) {
                slot->window->Navigate(address, postData);
            }
        });
    }
    void PumpPosted() override {
        if (!m_engine.OnMainThread()) {
            return;
        }
        m_engine.RunQueued();
        if (m_slot->window == nullptr || m_host == nullptr) {
            return;
        }
        for (const auto& message : m_slot->window->TakePosted()) {
            m_host->OnWebMessage(message.first, message.second);
        }
    }

private:
    GtkWebEngine& m_engine;
    IWebHost* m_host;
    std::shared_ptr<PageSlot> m_slot;
};

bool GtkWebEngine::Start(std::string& error) {
    m_mainThread = std::this_thread::get_id();
    // The client's locale stays as it is, and its pages sit on the game window's X display.
    gtk_disable_setlocale();
    gdk_set_allowed_backends("x11");
    // GDK installs Xlib's process-wide handler for a lost connection: the client keeps its
    // own, which ends it in its own way.
    const XIOErrorHandler clientHandler = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(clientHandler);
    const bool up = gtk_init_check(nullptr, nullptr);
    XSetIOErrorHandler(clientHandler);
    if (!up) {
        error = "GTK cannot open the X display";
        return false;
    }
    m_context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_sandbox_enabled(m_context, TRUE);
    webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    g_signal_connect(m_context, "download-started", G_CALLBACK(OnDownload), nullptr);
    return true;
}

std::unique_ptr<IWebPage> GtkWebEngine::Create(uint64_t gameWindow, const WebRect& rect,
                                               IWebHost* host) {
    auto page = std::make_unique<GtkWebPage>(*this, host);
    page->Open(gameWindow, rect);
    return page;
}

} // namespace
} // namespace plat::webkit

extern "C" __attribute__((visibility("default"))) plat::IWebEngine*
ZorCreateWebEngine(uint32_t version) {
    return version == plat::kWebEngineVersion ? new plat::webkit::GtkWebEngine : nullptr;
}
