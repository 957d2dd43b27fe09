/*
 * Brings the companion up and sees it to its end. Settings or the command line give the server,
 * then the window backend, desktop, tray, dancer dialog and a hidden device window are made in
 * that order, and the dialog's message loop runs until a quit. SIGTERM and SIGINT set a flag that
 * the dialog polls through terminateRequested. The device window is made after the dialog but
 * destroyed after it too, because the dialog's core is initialized with its handle.
 */
#include "companion/ZazevavApp.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "companion/DataPack.h"
#include "companion/ZazevavDlg.h"
#include "platform/desktop/Desktop.h"
#include "platform/tray/Tray.h"
#include "platform/window/WindowSdl.h"
#include "system/Settings.h"
#include "system/ZorException.h"

namespace {

constexpr int kDefaultPort = 15010;
constexpr std::size_t kHostMax = 259;

// Written by the signal handler and polled from the dialog's idle hook; volatile sig_atomic_t is a
// type a handler may safely write.
volatile std::sig_atomic_t g_terminate = 0;

void OnTerminate(int) {
    g_terminate = 1;
}

// Takes the whole text or nothing: "80x" leaves end on the x and an empty text leaves it at the
// start, so both fail. A number too large for long comes back as LONG_MAX and fails the range
// test. On failure port keeps its value.
bool ParsePort(const char* text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value < 1 || value > 65535) {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

} // namespace

bool ParseCompanionCommandLine(int argc, const char* const* argv, CompanionCommandLine& out,
                               std::string& error) {
    if (argc > 3) {
        error = "too many arguments";
        return false;
    }
    if (argc < 2) {
        out.host = zor::GetSetting(zor::kCompanionHost);
        // An empty or bad port setting falls back to 15010, while a bad port on the command line
        // is an error.
        if (!ParsePort(zor::GetSetting(zor::kCompanionPort).c_str(), out.port)) {
            out.port = kDefaultPort;
        }
        return true;
    }
    out.host = argv[1];
    if (out.host.empty() || out.host.size() > kHostMax) {
        error = "the host must be 1 to 259 bytes";
        return false;
    }
    out.port = kDefaultPort;
    if (argc == 3 && !ParsePort(argv[2], out.port)) {
        error = "the port must be a number from 1 to 65535";
        return false;
    }
    return true;
}

int RunZazevav(int argc, const char* const* argv) {
    zor::LoadSettings();
    CompanionCommandLine line;
    std::string error;
    if (!ParseCompanionCommandLine(argc, argv, line, error)) {
        std::fprintf(stderr, "Zazevav: %s\nusage: Zazevav [HOST [PORT]]\n", error.c_str());
        return 2;
    }
    struct sigaction action = {};
    action.sa_handler = &OnTerminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    plat::UseSdlWindowBackend();
    std::unique_ptr<plat::desktop::IDesktop> desktop = plat::desktop::OpenDesktop(&error);
    if (!desktop) {
        std::fprintf(stderr, "Zazevav: no desktop: %s\n", error.c_str());
        return 1;
    }
    std::string trayError;
    std::unique_ptr<plat::tray::ITray> tray = plat::tray::OpenTray(&trayError);
    const bool trace = std::getenv("ZOR_TRACE") != nullptr;
    CDataPack pack;
    int status = 0;
    plat::HWND device = nullptr;
    {
        CZazevavDlg dialog(desktop.get(), tray.get());
        CDancerCore& core = dialog.Core();
        dialog.trace = trace;
        dialog.terminateRequested = [] { return g_terminate != 0; };
        core.SetServer(line.host.c_str(), line.port);
        int w = 0, h = 0;
        desktop->ScreenSize(w, h);
        // Taken before Create, so the dancer's own window cannot be in the picture.
        core.CaptureDesktop(w, h);
        if (!dialog.Create()) {
            std::fprintf(stderr, "Zazevav: cannot make the dancer window: %s\n",
                         plat::LastWindowError().c_str());
            return 1;
        }
        plat::WindowDesc desc;
        desc.titleGbk = "Zazevav device";
        desc.width = desc.height = CZazevavDlg::kSize;
        desc.hidden = true;
        device = plat::CreateGameWindow(desc, [](plat::HWND h, uint32_t m, uint64_t wp, int64_t lp) {
            return plat::DefWindowProc(h, m, wp, lp);
        });
        try {
            // Thrown so that this failure shares the handler with InstallTrayAndHook: status
            // becomes 1, the loop is skipped and RemoveTrayAndHook still runs.
            if (device == nullptr) {
                throw CZorException("no device window: " + plat::LastWindowError());
            }
            dialog.InstallTrayAndHook(device);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Zazevav: %s\n", e.what());
            status = 1;
        }
        if (status == 0) {
            status = dialog.RunMessageLoop();
        }
        dialog.RemoveTrayAndHook();
    }
    if (device != nullptr) {
        plat::DestroyWindow(device);
    }
    return status;
}
