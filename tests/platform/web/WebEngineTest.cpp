// Web pages on the real engine, on an X server of the test's own with a game window and a
// local page server: what a page posts for its documents, a POST's form, the steps a page
// may not take, and a page over the game window as the player sees it (the screen's
// pixels, clicks and keys through the X server's test extension): hidden while the system
// screen is up or the game window unmapped, following the game window when it moves, given
// the keyboard by a click (the game, full screen, staying active, or made active again when
// the player comes back from another program), giving it back when it goes, gone when its
// process dies.
//
// One suite: the engine binds to the display it starts on, once a process.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "2DControl/CtlWebBrowse.h"
#include "ZorUIMgr.h"
#include "platform/input/DirectInput.h"
#include "platform/web/Web.h"
#include "platform/window/Window.h"
#include "platform/window/WindowSdl.h"
#include "tests/2DControl/ControlFixture.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tools/loopback/PageServer.h"

namespace {

using Posted = std::vector<std::pair<uint32_t, std::string>>;

// A page colour no game frame shows.
constexpr unsigned long kPageColour = 0x12ab34;

struct RecordingHost : plat::IWebHost {
    void OnWebMessage(uint32_t message, const std::string& text) override {
        posted.emplace_back(message, text);
    }
    bool Completed() const {
        for (const auto& m : posted) {
            if (m.first == plat::kWebDocumentComplete) {
                return true;
            }
        }
        return false;
    }
    Posted posted;
};

// The engine's page processes started by this process (below its sandbox's processes).
std::vector<pid_t> PageProcesses() {
    const auto field = [](pid_t pid, const char* what) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(what, 0) == 0) {
                return line.substr(line.find_first_not_of(" \t", std::strlen(what)));
            }
        }
        return std::string();
    };
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        if (field(pid, "Name:") != "WebKitWebProces") {
            continue;
        }
        for (pid_t up = pid; up > 1;) {
            const std::string parent = field(up, "PPid:");
            up = parent.empty() ? 0 : std::stoi(parent);
            if (up == getpid()) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

constexpr const char* kSecret = "not for pages";

// A page that takes a step the client refuses, then asks for /after-NAME.png: the page went
// on where it was. Neither the server nor the host may see the step.
struct RefusedStep {
    const char* name;
    const char* body;      // the page's body; its script calls done() after the step
    const char* forbidden; // what the server must never be asked for ("" for nothing)
    bool click = false;    // the step waits for the player's click in the page
    // The engine itself ends the page's process on this refusal (WebKitGTK takes the file
    // address in its own report of the refused load for a bad message): the place empties.
    bool mayEndProcess = false;
};

constexpr RefusedStep kRefusedSteps[] = {
    {"link-to-file",
     "<a id=\"go\" href=\"file:///etc/hostname\">go</a><script>"
     "document.getElementById('go').click();done();</script>",
     ""},
    {"redirect-to-file",
     "<a id=\"go\" href=\"/to-file\">go</a><script>"
     "document.getElementById('go').click();done();</script>",
     "", false, true},
    {"iframe-of-file", "<iframe src=\"file:///etc/hostname\"></iframe><script>done();</script>",
     ""},
    {"window-open", "<script>window.open('/opened.html');done();</script>", "/opened.html"},
    {"download",
     "<a id=\"go\" href=\"/saved.bin\" download>go</a><script>"
     "document.getElementById('go').click();done();</script>",
     "/saved.bin"},
    {"print", "<script>window.print();done();</script>", ""},
    // Asked from a click, as the engine wants a user's gesture before it asks the client;
    // the page goes on once the lock is refused.
    {"pointer-lock",
     "<script>document.addEventListener('pointerlockchange',function(){"
     "new Image().src='/locked.png';});document.addEventListener('pointerlockerror',done);"
     "document.addEventListener('click',function(){document.body.requestPointerLock();});"
     "</script>",
     "/locked.png", true},
    {"main-world-post",
     "<script>try{window.webkit.messageHandlers.zorDocument.postMessage("
     "'http://elsewhere.example/');}catch(e){}done();</script>",
     ""},
};

std::string RefusedStepPage(const RefusedStep& step) {
    return std::string("<html><head><script>function done(){setTimeout(function(){"
                       "new Image().src='/after-") +
           step.name +
           ".png';},300);}</script></head><body style=\"margin:0;width:100%;height:100%;"
           "background:#12ab34\">" +
           step.body + "</body></html>";
}

// One raw request line to the page server, as a hostile client sends it: the answer.
std::string RawGet(int port, const std::string& path) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return {};
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        const std::string request =
            "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
                answer.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    close(fd);
    return answer;
}

class WebEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_display = new test::PrivateDisplay(1024, 768);
        s_pages = new test::ScopedTempDir;
        // The pages lie in a folder of their own, with a file beside it that none may reach.
        const std::string root = s_pages->Path() + "/site";
        WriteFile(s_pages->Path() + "/secret.txt", kSecret);
        for (const RefusedStep& step : kRefusedSteps) {
            WriteFile(root + "/" + step.name + ".html", RefusedStepPage(step));
        }
        WriteFile(root + "/frames.html", "<html><body><iframe src=\"a.html\"></iframe>"
                                         "<iframe src=\"b.html\"></iframe></body></html>");
        WriteFile(root + "/a.html", "<html><body>a</body></html>");
        WriteFile(root + "/b.html", "<html><body>b</body></html>");
        // The field's focus and what is typed into it show as the addresses it asks for,
        // named after the page's query (KeysPage).
        WriteFile(root + "/keys.html",
                  "<html><body style=\"margin:0\"><script>var n=location.search.slice(1);"
                  "</script><input style=\"width:100%;height:100%;margin:0;border:0;"
                  "background:#12ab34\" onfocus=\"new Image().src='/field-focused-'+n+"
                  "'.png'\" oninput=\"new Image().src='/typed-'+n+'-'+this.value+'.png'\">"
                  "</body></html>");
        WriteFile(root + "/colour.html",
                  "<html><body style=\"margin:0;background:#12ab34\"></body></html>");
        s_server = new CPageServer;
        s_server->Redirect("/to-file", "file:///etc/hostname");
        s_served = s_server->Start(root);
        plat::UseSdlWindowBackend();
        plat::WindowDesc desc;
        desc.titleGbk = "web test";
        s_game = plat::CreateGameWindow(desc, nullptr);
        s_x = XOpenDisplay(nullptr);
        if (s_game != nullptr && s_x != nullptr) {
            // Parts of the game window that a page uncovers are painted black at once: the
            // test draws no frames into it.
            XSetWindowBackground(s_x, plat::NativeWindowId(s_game), BlackPixel(s_x, 0));
            XFlush(s_x);
        }
    }
    static void TearDownTestSuite() {
        if (s_x != nullptr) {
            XCloseDisplay(s_x);
        }
        plat::DestroyWindow(s_game);
        delete s_server;
        delete s_pages;
        // Nothing uses the engine's connection to it any more.
        delete s_display;
    }
    void SetUp() override {
        ASSERT_TRUE(s_display->Ok());
        ASSERT_TRUE(s_served) << s_server->LastError();
        ASSERT_NE(s_game, nullptr) << plat::LastWindowError();
        ASSERT_NE(s_x, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(s_x, &event, &error, &major, &minor));
    }

    static std::string Address(const char* path) {
        return "http://127.0.0.1:" + std::to_string(s_server->Port()) + path;
    }
    // Window messages and the engine's pending work, as the main loop runs them.
    static void Pump() {
        plat::MSG msg;
        while (plat::PeekMessage(msg)) {
            plat::DispatchMessage(msg);
        }
    }
    // A page of the server at where, shown; its frame pumps the engine and the page, as
    // the game's frame does.
    struct ShownPage {
        std::unique_ptr<plat::IWebPage> page;
        std::function<void()> frame;
        int x = 0, y = 0; // its middle on the screen
    };
    static ShownPage ShowPage(const plat::WebRect& where, const char* path, RecordingHost& host) {
        ShownPage shown;
        shown.page = plat::WebBackend().Create(where, Address(path), "", &host);
        if (shown.page != nullptr) {
            shown.page->Show(true);
            shown.frame = [page = shown.page.get()] {
                Pump();
                page->PumpPosted();
            };
        }
        return shown;
    }
    // A page of the server over the game window, at an offset from the game's frame, once
    // it is drawn (no page when it never is).
    static ShownPage ShowOverGame(const plat::WebRect& offset, const char* path,
                                  RecordingHost& host) {
        int32_t originX = 0, originY = 0;
        plat::WebBackend().GameWindowOrigin(originX, originY);
        const plat::WebRect where{originX + offset.x, originY + offset.y, offset.width,
                                  offset.height};
        ShownPage shown = ShowPage(where, path, host);
        shown.x = where.x + where.width / 2;
        shown.y = where.y + where.height / 2;
        if (shown.page != nullptr &&
            !Until(shown.frame, [&] { return PixelAt(shown.x, shown.y) == kPageColour; })) {
            shown.page.reset();
        }
        return shown;
    }
    // The keys page over the game window; the addresses it asks for carry name, one a page
    // in a run (the server's list keeps every request).
    static ShownPage ShowKeysPage(const std::string& name, RecordingHost& host) {
        return ShowOverGame({30, 30, 160, 60}, ("/keys.html?" + name).c_str(), host);
    }
    static bool FieldFocused(const std::string& name) {
        return Asked("/field-focused-" + name + ".png");
    }
    // The page's field holds text.
    static bool Typed(const std::string& name, const std::string& text) {
        return Asked("/typed-" + name + "-" + text + ".png");
    }
    // Frames until done, under one deadline for a loaded machine.
    static bool Until(const std::function<void()>& frame, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + test::kDeadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static bool Loaded(plat::IWebPage& page, RecordingHost& host) {
        return Until(
            [&] {
                Pump();
                page.PumpPosted();
            },
            [&] { return host.Completed(); });
    }
    static unsigned long PixelAt(int x, int y) {
        XImage* image = XGetImage(s_x, DefaultRootWindow(s_x), x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return 0;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }

    // The player's click at a place of the screen, through the X server as a mouse's.
    static void ClickAt(int x, int y) {
        XTestFakeMotionEvent(s_x, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(s_x, 1, True, CurrentTime);
        XTestFakeButtonEvent(s_x, 1, False, CurrentTime);
        XFlush(s_x);
    }
    static void TypeKey(KeySym key) {
        const KeyCode code = XKeysymToKeycode(s_x, key);
        XTestFakeKeyEvent(s_x, code, True, CurrentTime);
        XTestFakeKeyEvent(s_x, code, False, CurrentTime);
        XFlush(s_x);
    }
    static Window Focus() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(s_x, &focus, &revert);
        return focus;
    }
    static bool Viewable(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(s_x, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }
    // The game window given the keyboard, as a window manager gives it to the active
    // window, once the game has seen it.
    static bool GameHasKeyboard() {
        XSetInputFocus(s_x, plat::NativeWindowId(s_game), RevertToParent, CurrentTime);
        XSync(s_x, False);
        return Until(Pump, [] { return plat::IsWindowActive(s_game); });
    }

    // What the game hears while it lives: its window's activations, what it asks a window
    // manager (to minimise it), and its mouse, which it holds only while its window is
    // active.
    struct GameWatch {
        GameWatch() {
            previous = plat::SetWindowProc(
                s_game, [this](plat::HWND h, uint32_t m, uint64_t w, int64_t l) {
                    if (m == plat::WM_ACTIVATE) {
                        activations.push_back(w);
                    }
                    return plat::DefWindowProc(h, m, w, l);
                });
            XSelectInput(s_x, DefaultRootWindow(s_x), SubstructureNotifyMask);
            ok = plat::DirectInputCreate(input) == plat::DI_OK &&
                 input->CreateMouse(mouse) == plat::DI_OK &&
                 mouse->SetDataFormat(plat::DataFormat::Mouse) == plat::DI_OK &&
                 mouse->SetCooperativeLevel(
                     s_game, plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND) == plat::DI_OK &&
                 mouse->Acquire() == plat::DI_OK && MouseHeld();
        }
        ~GameWatch() {
            XSelectInput(s_x, DefaultRootWindow(s_x), NoEventMask);
            AskedToMinimise();
            plat::SetWindowProc(s_game, previous);
        }
        GameWatch(const GameWatch&) = delete;
        GameWatch& operator=(const GameWatch&) = delete;

        bool MouseHeld() {
            plat::DIMOUSESTATE state;
            return mouse->GetDeviceState(state) == plat::DI_OK;
        }
        bool LeftButtonDown() {
            plat::DIMOUSESTATE state;
            return mouse->GetDeviceState(state) == plat::DI_OK && state.rgbButtons[0] != 0;
        }
        // Asked since the watch began.
        bool AskedToMinimise() {
            const Atom changeState = XInternAtom(s_x, "WM_CHANGE_STATE", False);
            while (XPending(s_x) > 0) {
                XEvent event;
                XNextEvent(s_x, &event);
                minimiseAsked = minimiseAsked || (event.type == ClientMessage &&
                                                  event.xclient.message_type == changeState &&
                                                  event.xclient.data.l[0] == IconicState);
            }
            return minimiseAsked;
        }

        bool ok = false;
        std::vector<uint64_t> activations;
        std::unique_ptr<plat::CDirectInput> input;
        std::unique_ptr<plat::CInputDevice> mouse;

    private:
        plat::WNDPROC previous;
        bool minimiseAsked = false;
    };

    // Another program's window, away from the game's pages, that the player switches to.
    struct OtherProgram {
        OtherProgram() {
            window = XCreateSimpleWindow(s_x, DefaultRootWindow(s_x), 0, 0, 20, 20, 0, 0, 0);
            XMapWindow(s_x, window);
            XFlush(s_x);
        }
        ~OtherProgram() {
            XDestroyWindow(s_x, window);
            XFlush(s_x);
        }
        OtherProgram(const OtherProgram&) = delete;
        OtherProgram& operator=(const OtherProgram&) = delete;

        // It takes the keyboard, as a window manager gives it to the window clicked.
        bool TakeKeyboard() {
            if (!Until(Pump, [this] { return Viewable(window); })) {
                return false;
            }
            XSetInputFocus(s_x, window, RevertToParent, CurrentTime);
            XSync(s_x, False);
            return true;
        }

        Window window = 0;
    };

    // The game full screen in a mode of the display's own, which it leaves (minimised)
    // when it loses the keyboard; windowed again when it goes.
    struct FullScreenGame {
        FullScreenGame() {
            // A window as large as the display takes the display's own mode.
            ok = plat::SetWindowFullScreen(s_game, true, 1024, 768) &&
                 plat::GetWindowFullScreen(s_game) == plat::FullScreenKind::DisplayMode &&
                 Until(Pump, [] { return Viewable(plat::NativeWindowId(s_game)); }) &&
                 GameHasKeyboard();
        }
        ~FullScreenGame() { plat::SetWindowFullScreen(s_game, false, 800, 600); }
        FullScreenGame(const FullScreenGame&) = delete;
        FullScreenGame& operator=(const FullScreenGame&) = delete;

        bool ok = false;
    };

    // A keys page shown over the game window, and what the game hears from then on.
    struct KeysOverGame {
        explicit KeysOverGame(std::string pageName)
            : name(std::move(pageName)), shown(ShowKeysPage(name, host)) {}
        bool Ok() const { return shown.page != nullptr && watch.ok; }
        // The player's click into the page while the game has the keyboard: the page's
        // field takes it, and SDL tells of the game's loss a moment later.
        bool ClickTakesKeyboard() {
            ClickAt(shown.x, shown.y);
            return Until(shown.frame, [this] {
                return Focus() != plat::NativeWindowId(s_game) && FieldFocused(name) &&
                       !plat::IsWindowActive(s_game);
            });
        }

        const std::string name;
        RecordingHost host;
        ShownPage shown;
        GameWatch watch;
    };

    static bool Asked(const std::string& path) {
        for (const CPageServer::Request& request : s_server->Requests()) {
            if (request.path == path) {
                return true;
            }
        }
        return false;
    }

    static test::PrivateDisplay* s_display;
    static test::ScopedTempDir* s_pages;
    static CPageServer* s_server;
    static bool s_served;
    static plat::HWND s_game;
    static Display* s_x;
    // A page's process ended earlier in the run: its reason is given once a run.
    static bool s_processEndGiven;
};

test::PrivateDisplay* WebEngine::s_display = nullptr;
test::ScopedTempDir* WebEngine::s_pages = nullptr;
CPageServer* WebEngine::s_server = nullptr;
bool WebEngine::s_served = false;
plat::HWND WebEngine::s_game = nullptr;
Display* WebEngine::s_x = nullptr;
bool WebEngine::s_processEndGiven = false;

TEST_F(WebEngine, EachFrameDocumentPostsItsAddressAndTheTopLevelCompletesOnceAfterItsOwn) {
    RecordingHost host;
    auto page = plat::WebBackend().Create({0, 0, 320, 240}, Address("/frames.html"), "", &host);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Loaded(*page, host)) << plat::WebBackend().TakeError();
    std::vector<std::string> documents;
    std::size_t topLevel = host.posted.size();
    std::size_t completions = 0;
    for (std::size_t i = 0; i < host.posted.size(); ++i) {
        if (host.posted[i].first == plat::kWebDocumentUrl) {
            documents.push_back(host.posted[i].second);
            if (host.posted[i].second == Address("/frames.html")) {
                topLevel = i;
            }
        } else if (host.posted[i].first == plat::kWebDocumentComplete) {
            ++completions;
            EXPECT_GT(i, topLevel) << "the completion follows the top-level document";
            EXPECT_EQ(host.posted[i].second, Address("/frames.html"));
        }
    }
    std::sort(documents.begin(), documents.end());
    EXPECT_EQ(documents, (std::vector<std::string>{Address("/a.html"), Address("/b.html"),
                                                   Address("/frames.html")}));
    EXPECT_EQ(completions, 1u);
}

TEST_F(WebEngine, StepsAPageMayNotTakeReachNeitherTheServerNorTheHost) {
    const plat::WebRect where{40, 40, 200, 150};
    for (const RefusedStep& step : kRefusedSteps) {
        SCOPED_TRACE(step.name);
        RecordingHost host;
        const std::string address = Address((std::string("/") + step.name + ".html").c_str());
        auto page = plat::WebBackend().Create(where, address, "", &host);
        ASSERT_NE(page, nullptr);
        page->Show(true);
        const auto frame = [&] {
            Pump();
            page->PumpPosted();
        };
        // Frames keep coming (a print dialog would hold them) until the page went on.
        ASSERT_TRUE(Loaded(*page, host)) << plat::WebBackend().TakeError();
        if (step.click) {
            ASSERT_TRUE(Until(frame, [&] {
                return PixelAt(where.x + 100, where.y + 75) == kPageColour;
            })) << "drawn";
            ClickAt(where.x + 100, where.y + 75);
        }
        const std::string after = std::string("/after-") + step.name + ".png";
        std::string ended;
        EXPECT_TRUE(Until(frame, [&] {
            ended += step.mayEndProcess ? plat::WebBackend().TakeError() : std::string();
            return Asked(after) || !ended.empty();
        })) << "the page went on";
        // What a late step would still post or ask for.
        for (int i = 0; i < 20; ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (step.forbidden[0] != '\0') {
            EXPECT_FALSE(Asked(step.forbidden));
        }
        ended += plat::WebBackend().TakeError();
        if (!step.mayEndProcess) {
            EXPECT_EQ(ended, "") << "the page's process lives on";
        } else if (!ended.empty()) {
            EXPECT_EQ(ended, "A web page's process ended: it crashed or could not start");
            EXPECT_TRUE(Until(frame, [&] {
                return PixelAt(where.x + 100, where.y + 75) != kPageColour;
            })) << "the place empties";
            s_processEndGiven = true;
        }
        for (const auto& posted : host.posted) {
            EXPECT_NE(posted.second.rfind("file:", 0), 0u) << posted.second;
            EXPECT_EQ(posted.second.find("elsewhere"), std::string::npos) << posted.second;
            if (posted.first == plat::kWebDocumentComplete) {
                EXPECT_EQ(posted.second, address);
            }
        }
    }
    // The page processes run in the sandbox: a mount namespace other than the client's.
    const std::vector<pid_t> processes = PageProcesses();
    ASSERT_FALSE(processes.empty());
    const auto mounts = [](const std::string& pid) {
        return std::filesystem::read_symlink("/proc/" + pid + "/ns/mnt").string();
    };
    for (const pid_t pid : processes) {
        EXPECT_NE(mounts(std::to_string(pid)), mounts("self")) << pid;
    }
}

TEST_F(WebEngine, ThePageServerGivesNothingOutsideItsFolder) {
    for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/a/../../secret.txt",
                             "/%2E%2E%2Fsecret.txt"}) {
        SCOPED_TRACE(path);
        const std::string answer = RawGet(s_server->Port(), path);
        ASSERT_EQ(answer.rfind("HTTP/1.1 ", 0), 0u) << answer;
        EXPECT_NE(answer.substr(9, 3), "200");
        EXPECT_EQ(answer.find(kSecret), std::string::npos);
    }
}

TEST_F(WebEngine, AnEmptyAddressGoesNowhereAndAPostSendsTheFormWithItsBody) {
    RecordingHost host;
    auto page = plat::WebBackend().Create({0, 0, 320, 240}, "", "", &host);
    ASSERT_NE(page, nullptr);
    const std::size_t before = s_server->Requests().size();
    page->Navigate("", "");
    // A space, GBK bytes, an escaped '&', a quote and an entity's text in the values.
    const std::string body = "account=dancer+1&note=%C0%EE%26x&say=%22hi%22&amp=%26amp%3B";
    page->Navigate(Address("/form.php"), body);
    ASSERT_TRUE(Loaded(*page, host)) << plat::WebBackend().TakeError();
    std::vector<CPageServer::Request> requests;
    ASSERT_TRUE(Until([] {},
                      [&] {
                          requests = s_server->Requests();
                          return requests.size() > before;
                      }));
    ASSERT_EQ(requests.size() - before, 1u) << "nothing asked for the empty address";
    const CPageServer::Request& post = requests.back();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/form.php");
    EXPECT_EQ(post.contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(post.body, body);
    EXPECT_EQ(host.posted, (Posted{{plat::kWebDocumentUrl, Address("/form.php")},
                                   {plat::kWebDocumentComplete, Address("/form.php")}}))
        << "the form page itself posts nothing";
}

TEST_F(WebEngine, ThePageHidesBehindTheSystemScreenAndFollowsTheGameWindow) {
    test::ControlWorld world;
    Ctl2D::CCtlStatic root;
    RECT whole{0, 0, 800, 600};
    ASSERT_TRUE(root.Create(nullptr, &whole, nullptr, -1));
    auto* web = new Ctl2D::CCtlWebBrowse;
    RECT r{100, 50, 200, 130};
    ASSERT_TRUE(web->Create(Address("/colour.html").c_str(), &r, &root));
    const auto frame = [&] {
        Pump();
        root.Update();
    };
    // The middle of the page on the screen, wherever the game window is.
    const auto middle = [](int& x, int& y) {
        int32_t originX = 0, originY = 0;
        plat::WebBackend().GameWindowOrigin(originX, originY);
        x = originX + 150;
        y = originY + 90;
    };
    const auto pageAt = [&](int x, int y) { return PixelAt(x, y) == kPageColour; };
    int x = 0, y = 0;
    middle(x, y);
    ASSERT_TRUE(Until(frame, [&] { return pageAt(x, y); })) << plat::WebBackend().TakeError();

    g_uiInputBlocked = 1;
    EXPECT_TRUE(Until(frame, [&] { return !pageAt(x, y); })) << "hidden behind the system screen";
    g_uiInputBlocked = 0;
    EXPECT_TRUE(Until(frame, [&] { return pageAt(x, y); })) << "shown again";

    // Moved as a window manager moves it: the page follows, and leaves its old place.
    plat::WinRect game;
    ASSERT_TRUE(plat::GetWindowRect(s_game, game));
    XMoveWindow(s_x, plat::NativeWindowId(s_game), game.left + 150, game.top + 100);
    XFlush(s_x);
    int movedX = 0, movedY = 0;
    EXPECT_TRUE(Until(frame, [&] {
        middle(movedX, movedY);
        return movedX != x && pageAt(movedX, movedY) && !pageAt(x, y);
    }));
    EXPECT_EQ(movedX - x, 150);
    EXPECT_EQ(movedY - y, 100);
    g_uiInputBlocked = 0;
}

TEST_F(WebEngine, APageLeavesTheScreenWhileTheGameWindowIsUnmappedAndComesBackWithIt) {
    RecordingHost host;
    const ShownPage shown = ShowOverGame({20, 20, 80, 80}, "/colour.html", host);
    ASSERT_NE(shown.page, nullptr) << "drawn";
    const auto& frame = shown.frame;
    const int x = shown.x, y = shown.y;
    const Window game = plat::NativeWindowId(s_game);
    XUnmapWindow(s_x, game); // as a window manager iconifies it
    XFlush(s_x);
    EXPECT_TRUE(Until(frame, [&] { return PixelAt(x, y) != kPageColour; }))
        << "not left over the desktop";
    XMapWindow(s_x, game);
    XFlush(s_x);
    EXPECT_TRUE(Until(frame, [&] { return PixelAt(x, y) == kPageColour; })) << "back with it";
}

// The game window has the keyboard, as a window manager gives it to the active window.
TEST_F(WebEngine, AClickInThePageGivesItTheKeyboardAndTheGameTakesItBack) {
    RecordingHost host;
    const ShownPage shown = ShowKeysPage("click", host);
    ASSERT_NE(shown.page, nullptr) << "drawn";
    const auto& frame = shown.frame;
    const int x = shown.x, y = shown.y;
    const Window game = plat::NativeWindowId(s_game);
    XSetInputFocus(s_x, game, RevertToParent, CurrentTime);
    XSync(s_x, False);
    XTestFakeMotionEvent(s_x, -1, x, y, CurrentTime);
    TypeKey(XK_j); // to the game, though the pointer is over the page
    ClickAt(x, y);
    EXPECT_TRUE(Until(frame, [&] { return Focus() != game && FieldFocused("click"); }))
        << "the page takes the keyboard, its field the page's";
    TypeKey(XK_k);
    EXPECT_TRUE(Until(frame, [] { return Typed("click", "k"); })) << "typed into the page";
    EXPECT_FALSE(Typed("click", "j"));
    plat::WebBackend().ReturnKeyboard(); // a click on the game window
    EXPECT_TRUE(Until(frame, [&] { return Focus() == game; })) << "the game has it back";
}

// Full screen in a mode of the display's own, which a game window that lost the keyboard
// would leave (minimised): a click in a page lends it the keyboard, and the game stays
// active and keeps its mouse, whose click takes the keyboard back.
TEST_F(WebEngine, APageOverAFullScreenGameTakesTheKeyboardWhileTheGameStaysActive) {
    const Window game = plat::NativeWindowId(s_game);
    const FullScreenGame fullScreen;
    ASSERT_TRUE(fullScreen.ok);
    KeysOverGame keys("full");
    ASSERT_TRUE(keys.Ok()) << "drawn";
    const auto& frame = keys.shown.frame;
    GameWatch& watch = keys.watch;

    EXPECT_TRUE(keys.ClickTakesKeyboard()) << "the page takes the keyboard";
    frame();
    EXPECT_EQ(watch.activations, std::vector<uint64_t>{}) << "the game stays active";
    EXPECT_FALSE(watch.AskedToMinimise()) << "and full screen";
    EXPECT_TRUE(Viewable(game));
    EXPECT_TRUE(watch.MouseHeld()) << "its mouse stays taken";
    TypeKey(XK_k);
    EXPECT_TRUE(Until(frame, [] { return Typed("full", "k"); })) << "typed into the page";

    ClickAt(keys.shown.x + 500, keys.shown.y + 400); // on the game, away from the page
    EXPECT_TRUE(Until(frame, [&] { return watch.LeftButtonDown(); })) << "the game takes the click";
    plat::WebBackend().ReturnKeyboard(); // what the game does with it
    EXPECT_TRUE(Until(frame, [&] { return Focus() == game && plat::IsWindowActive(s_game); }))
        << "the game has the keyboard back";
    frame();
    EXPECT_EQ(watch.activations, std::vector<uint64_t>{}) << "it never lost it";
    EXPECT_FALSE(watch.AskedToMinimise());
}

// While a page holds the keyboard, the player switches to another program: the game is
// inactive from then on, and full screen leaves the display (minimised), as it would had
// the game itself held the keyboard.
TEST_F(WebEngine, KeyboardThatGoesFromAPageToAnotherProgramLeavesTheGameInactive) {
    const FullScreenGame fullScreen;
    ASSERT_TRUE(fullScreen.ok);
    KeysOverGame keys("leaves");
    ASSERT_TRUE(keys.Ok()) << "drawn";
    const auto& frame = keys.shown.frame;
    GameWatch& watch = keys.watch;
    ASSERT_TRUE(keys.ClickTakesKeyboard()) << "the page takes the keyboard";
    frame();
    ASSERT_EQ(watch.activations, std::vector<uint64_t>{});

    OtherProgram other;
    ASSERT_TRUE(other.TakeKeyboard());
    EXPECT_TRUE(Until(frame, [&] { return !watch.activations.empty(); }));
    EXPECT_EQ(watch.activations, std::vector<uint64_t>{0}) << "the game is inactive";
    EXPECT_TRUE(Until(frame, [&] { return watch.AskedToMinimise(); })) << "and minimised";
    EXPECT_FALSE(watch.MouseHeld()) << "its mouse lost";
    EXPECT_NE(watch.mouse->Acquire(), plat::DI_OK) << "and not to be taken again";

    // Back to the game as a window manager brings it back.
    EXPECT_TRUE(GameHasKeyboard());
    frame();
    EXPECT_EQ(watch.activations, (std::vector<uint64_t>{0, 1}));
    EXPECT_EQ(watch.mouse->Acquire(), plat::DI_OK);
}

// The player was in another program and comes back by a click straight into a page (the
// page takes the keyboard; no window manager gives the game a focus of its own): the game
// is active again, as a click into the game would make it, and holds its devices again.
TEST_F(WebEngine, AClickIntoAPageFromAnotherProgramMakesTheGameActiveAgain) {
    const Window game = plat::NativeWindowId(s_game);
    ASSERT_TRUE(GameHasKeyboard());
    KeysOverGame keys("back");
    ASSERT_TRUE(keys.Ok()) << "drawn";
    const auto& frame = keys.shown.frame;
    GameWatch& watch = keys.watch;
    OtherProgram other;
    ASSERT_TRUE(other.TakeKeyboard());
    ASSERT_TRUE(Until(frame, [&] { return !watch.activations.empty(); }));
    ASSERT_EQ(watch.activations, std::vector<uint64_t>{0}) << "inactive in the other program";
    ASSERT_NE(watch.mouse->Acquire(), plat::DI_OK);

    ClickAt(keys.shown.x, keys.shown.y);
    EXPECT_TRUE(Until(frame, [&] {
        return Focus() != game && FieldFocused("back") && watch.activations.size() > 1;
    })) << "the page takes the keyboard, and the game hears of it";
    EXPECT_EQ(watch.activations, (std::vector<uint64_t>{0, 1})) << "active again";
    EXPECT_EQ(watch.mouse->Acquire(), plat::DI_OK) << "its mouse taken again";
    EXPECT_TRUE(watch.MouseHeld());
    TypeKey(XK_m);
    EXPECT_TRUE(Until(frame, [] { return Typed("back", "m"); })) << "typed into the page";

    plat::WebBackend().ReturnKeyboard(); // a click on the game window
    EXPECT_TRUE(Until(frame, [&] { return Focus() == game && plat::IsWindowActive(s_game); }));
    frame();
    EXPECT_EQ(watch.activations, (std::vector<uint64_t>{0, 1})) << "told once";
}

// A page that goes while it holds the keyboard (its screen closed on the main thread, or
// on a loader thread) gives it back to the game, which is never told it was inactive
// meanwhile, nor leaves full screen.
TEST_F(WebEngine, APageThatGoesWithTheKeyboardGivesItBackAndTheGameStaysActive) {
    const Window game = plat::NativeWindowId(s_game);
    for (const bool onLoaderThread : {false, true}) {
        SCOPED_TRACE(onLoaderThread ? "closed on a loader thread" : "closed on the main thread");
        const FullScreenGame fullScreen;
        ASSERT_TRUE(fullScreen.ok);
        KeysOverGame keys(onLoaderThread ? "goes-loader" : "goes-main");
        ASSERT_TRUE(keys.Ok()) << "drawn";
        GameWatch& watch = keys.watch;
        ASSERT_TRUE(keys.ClickTakesKeyboard()) << "the page takes the keyboard";
        keys.shown.frame();
        ASSERT_EQ(watch.activations, std::vector<uint64_t>{});

        std::unique_ptr<plat::IWebPage>& page = keys.shown.page;
        if (onLoaderThread) {
            std::thread([&page] { page.reset(); }).join();
        } else {
            page.reset();
        }
        EXPECT_TRUE(Until(Pump, [&] { return Focus() == game && plat::IsWindowActive(s_game); }))
            << "the game has the keyboard back";
        Pump();
        EXPECT_EQ(watch.activations, std::vector<uint64_t>{}) << "never inactive";
        EXPECT_FALSE(watch.AskedToMinimise()) << "nor minimised";
        EXPECT_TRUE(watch.MouseHeld());
    }
}

// Print Screen is the game's while it runs: a page that holds the keyboard for it passes
// the key on to the game's keyboard, which takes the screenshot.
TEST_F(WebEngine, PrintScreenWhileAPageHoldsTheKeyboardReachesTheGame) {
    const Window game = plat::NativeWindowId(s_game);
    ASSERT_TRUE(plat::RegisterHotKey(s_game, -2, 0, plat::VK_SNAPSHOT));
    struct Released {
        ~Released() { plat::UnregisterHotKey(s_game, -2); }
    } released;
    ASSERT_TRUE(GameHasKeyboard());
    KeysOverGame keys("print");
    ASSERT_TRUE(keys.Ok()) << "drawn";
    const auto& frame = keys.shown.frame;
    std::unique_ptr<plat::CInputDevice> keyboard;
    ASSERT_EQ(keys.watch.input->CreateKeyboard(keyboard), plat::DI_OK);
    ASSERT_EQ(keyboard->SetDataFormat(plat::DataFormat::Keyboard), plat::DI_OK);
    ASSERT_EQ(keyboard->SetCooperativeLevel(s_game,
                                            plat::DISCL_NONEXCLUSIVE | plat::DISCL_FOREGROUND),
              plat::DI_OK);
    ASSERT_EQ(keyboard->SetBufferSize(32), plat::DI_OK);
    ASSERT_EQ(keyboard->Acquire(), plat::DI_OK);
    std::vector<uint32_t> pressed; // key codes
    const auto read = [&] {
        plat::DIDEVICEOBJECTDATA records[32];
        uint32_t count = 32;
        if (keyboard->GetDeviceData(records, count) == plat::DI_OK) {
            for (uint32_t i = 0; i < count; ++i) {
                if ((records[i].dwData & 0x80) != 0) {
                    pressed.push_back(records[i].dwOfs);
                }
            }
        }
    };

    ASSERT_TRUE(keys.ClickTakesKeyboard()) << "the page takes the keyboard";
    TypeKey(XK_Print);
    TypeKey(XK_p); // the page's: it tells when both keys went by
    EXPECT_TRUE(Until(frame, [&] {
        read();
        return Typed("print", "p");
    }));
    frame();
    read();
    EXPECT_EQ(pressed, std::vector<uint32_t>{0xB7}) << "Print Screen, and only that, for the game";
    plat::WebBackend().ReturnKeyboard();
    EXPECT_TRUE(Until(frame, [&] { return Focus() == game; }));
}

TEST_F(WebEngine, APageWhoseProcessDiesLeavesItsPlaceEmptyAndTheReasonIsGivenOnce) {
    RecordingHost host;
    const plat::WebRect where{60, 60, 80, 80};
    const ShownPage shown = ShowPage(where, "/colour.html", host);
    ASSERT_NE(shown.page, nullptr);
    const auto& page = shown.page;
    const auto& frame = shown.frame;
    ASSERT_TRUE(Until(frame, [] { return PixelAt(100, 100) == kPageColour; }));
    ASSERT_EQ(plat::WebBackend().TakeError(), "");
    const std::vector<pid_t> processes = PageProcesses();
    ASSERT_FALSE(processes.empty());
    for (const pid_t pid : processes) {
        kill(pid, SIGKILL);
    }
    std::string reason;
    EXPECT_TRUE(Until(frame, [&] {
        reason += plat::WebBackend().TakeError();
        return (s_processEndGiven || !reason.empty()) && PixelAt(100, 100) != kPageColour;
    }));
    EXPECT_EQ(reason,
              s_processEndGiven ? "" : "A web page's process ended: it crashed or could not start");
    page->Show(true);
    page->Navigate(Address("/colour.html"), "");
    frame();
    EXPECT_EQ(plat::WebBackend().TakeError(), "") << "once";
    EXPECT_NE(PixelAt(100, 100), kPageColour) << "the place stays empty";
}

} // namespace
