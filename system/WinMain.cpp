/*
 * Runs the client from start to end: settings, registry values, instance mutex and crash handler
 * first, then the command line, and the game itself when at least three arguments were given.
 * Errors thrown by the run are caught and shown only after the game objects are gone. The exit
 * code and the fate of the log file both follow from whether the run failed.
 */
#include "system/WinMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/os/Os.h"
#include "platform/window/MessageBox.h"
#include "platform/window/Window.h"
#include "system/ClientConfig.h"
#include "system/GameMgr.h"
#include "system/LogMgr.h"
#include "system/Settings.h"
#include "system/SysRoot.h"
#include "system/ZorException.h"

namespace {

plat::CInstanceMutex g_instanceMutex;
// Also serves as the mark that there is nothing to release, which makes ReleaseInstanceMutex
// harmless when repeated.
bool g_mutexExisted = false;

void OpenExitPage() {
    plat::OpenUrl(zor::GetSetting(zor::kExitPageUrl));
}

void ReleaseInstanceMutex() {
    if (!g_mutexExisted) {
        g_mutexExisted = true; // released once
        g_instanceMutex.Release();
    }
}

// The process ends right after this (see SetDisplayLostHook); the log file stays.
void LogDisplayLost(const char* text) {
    ZOR_LOG(LOG_ERROR, "CSysRoot::MainLoop", "%s", text);
}

void WriteRegistryValues() {
    std::string folder = plat::GetModulePath();
    const auto cut = folder.find_last_of("\\/");
    // The separator stays in the folder: "C:\g\zor.exe" gives "C:\g\". A path without one gives an
    // empty string.
    folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    plat::RegWriteString("HKEY_LOCAL_MACHINE", "Software\\Quenta\\Korvalin", "Path", folder);
    // The video codec's status window stays off while a video is captured.
    plat::RegWriteDword("HKEY_CURRENT_USER", "Software\\GNU\\Xvid", "display_status", 0);
}

} // namespace

int ParseCommandLine(const char* commandLine, CClientConfig& config) {
    // strtok_r writes into the text it splits, so it works on a copy.
    std::string line = commandLine ? commandLine : "";
    char* save = nullptr;
    int count = 0;
    // Runs of spaces count as one, and tokens after the fourth are ignored. "host 7000 1 3" sets
    // all four fields and returns 4; "host 7000" returns 2 and leaves the other fields as they
    // were.
    for (char* token = strtok_r(line.data(), " ", &save); token && count < 4;
         token = strtok_r(nullptr, " ", &save)) {
        switch (count++) {
        case 0:
            config.SetLoginHost(token);
            break;
        case 1:
            config.loginPort = std::atoi(token);
            break;
        case 2:
            config.movieFlag = std::atoi(token) == 1 ? 1 : 0;
            break;
        default:
            config.areaNumber = static_cast<uint8_t>(std::atoi(token));
            break;
        }
    }
    return count;
}

void ShowErrorBox(const char* text) {
    plat::MessageBoxA(nullptr, text, "Exception", plat::MB_OK | plat::MB_ICONERROR);
}

int WinMain(void* instance, void* prevInstance, const char* commandLine, int showMode) {
    (void)prevInstance;
    (void)showMode;

    // Settings come first, since the page opened at exit takes its address from them.
    zor::LoadSettings();
    WriteRegistryValues();
    static bool exitPageRegistered = false;
    if (!exitPageRegistered) {
        // Keeps a second call from registering the handler again, which would open the page twice.
        exitPageRegistered = true;
        std::atexit(&OpenExitPage);
    }
    g_mutexExisted = false;
    if (!g_instanceMutex.Create("ZorOnline", g_mutexExisted)) {
        g_mutexExisted = true; // nothing to release
    }
    plat::InstallCrashHandler(CLogMgr::kFileName);

    auto* config = new CClientConfig;

    const int count = ParseCommandLine(commandLine, *config);

    std::string error;
    bool failed = false;
    // With fewer arguments no game starts, and the run counts as successful.
    if (count >= 3) {
        plat::SetDisplayLostHook(&LogDisplayLost);
        auto* root = new CSysRoot;
        auto* game = new CGameMgr;
        try {
            root->Run(instance);
        } catch (const CZorException& e) {
            failed = true;
            // The text is copied because the exception is gone once its handler ends.
            error = e.what();
        } catch (const std::exception& e) {
            failed = true;
            error = e.what();
        }
        // Deleted in reverse order of creation, after a failure too; config goes last, after both.
        delete game;
        delete root;
        plat::SetDisplayLostHook(nullptr);
    }

    delete config;

    if (!failed) {
        // Only a failed run keeps its log.
        std::remove(CLogMgr::kFileName);
    } else {
        ShowErrorBox(error.c_str());
    }
    ReleaseInstanceMutex();
    // A script must be able to tell a failed run from a clean one.
    return failed ? 1 : 0;
}
