// The companion's frame: the main dialog, whose window is the dancer on the desktop. It
// owns the tray icon and its menu, watches the desktop for changes (the stand-in for the
// hook's event), runs the 30-ms timer that keeps the core ticking while modal dialogs run,
// turns keys and menu commands into core operations and opens the three modeless dialogs
// beside the dancer. It is the core's ICompanionFrame and runs the program's loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "companion/DancerCore.h"
#include "companion/NoticeDlg.h"
#include "companion/OptionDialog.h"
#include "companion/SongListDlg.h"
#include "companion/WardRobeDlg.h"
#include "platform/window/Window.h"

class CMenuEx;

namespace plat::desktop {
class IDesktop;
}
namespace plat::tray {
class ITray;
struct TrayClick;
}

// Where a newly opened modeless dialog goes beside the dancer.
struct PlacedDialog {
    int height = 0;
    bool userMoved = false;
};
struct PlacementState {
    int side = 0;             // of the second dialog: 1 below the first, 2 above the dancer
    bool dancerMoved = false; // cleared by every placement
};
void PlaceBeside(const plat::WinRect& dancer, int screenW, int screenH, int order, int width,
                 int height, const PlacedDialog& first, const PlacedDialog& second,
                 PlacementState& state, int& x, int& y);

class CZazevavDlg : public ICompanionFrame {
public:
    enum : uint32_t {
        kTimerId = 1,
        kTimerMs = 30,
        kTrayMessage = plat::WM_USER + 1,
        ID_PAUSE = 32776, ID_WARDROBE = 32785, ID_JUKEBOX = 32782, ID_OPTIONS = 32780,
        ID_REFRESH = 32800, ID_SWITCH = 32804, ID_MINIMIZE = 32807, ID_EXIT = 32778,
    };
    static constexpr int kSize = 256;
    // The loop's wait between idle passes while the dancer is shown, and hidden.
    static constexpr int kShownWaitMs = 30;
    static constexpr int kHiddenWaitMs = 200;

    // The services are the caller's (real or fake); either may be null.
    CZazevavDlg(plat::desktop::IDesktop* desktop, plat::tray::ITray* tray);
    ~CZazevavDlg() override;
    CZazevavDlg(const CZazevavDlg&) = delete;
    CZazevavDlg& operator=(const CZazevavDlg&) = delete;

    // The window: 256 x 256, centred, top-most, hidden, out of the task bar.
    bool Create();
    // Tray icon, desktop watch, the core's engine on the device window, the timer, the
    // watch for the end request. deviceWindow null: the core starts without an engine
    // (tests).
    void InstallTrayAndHook(plat::HWND deviceWindow);
    void RemoveTrayAndHook();
    int64_t WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam);
    // The program's loop until WM_QUIT: a waiting message is dispatched at once, otherwise
    // one idle pass and a wait. The quit's exit code.
    int RunMessageLoop();
    // One pass of the program's loop when no message waits: the tray, the core, its event.
    void IdlePass();
    void HandleEvent(int32_t event);
    void TimerPass();
    void OnTrayClick(const plat::tray::TrayClick& click);
    void OnCommand(uint32_t id);
    void ShowTrayMenu(int x, int y);
    void BringToFront();
    void ApplyWindowSize();
    void ApplyTopmost();
    void PlaceBesideDancer(CModelessDialog& dialog);

    CDancerCore& Core() { return *m_core; }
    plat::HWND GetSafeHwnd() const { return m_hwnd; }
    COptionDialog& Options() { return m_options; }
    CSongListDlg& Jukebox() { return m_jukebox; }
    CWardRobeDlg& Wardrobe() { return m_wardrobe; }
    bool IsQuitPosted() const { return m_quitPosted; }
    // The menu of the last ShowTrayMenu (its information lines), for tests.
    const std::vector<std::string>& LastMenuInfo() const { return m_lastMenuInfo; }
    // The tray menu's window while it is open (null otherwise).
    plat::HWND TrayMenuWindow() const;

    // ICompanionFrame.
    int MessageBox(const char* textGbk, uint32_t style, BoxOwner owner) override;
    void PostQuit() override;
    void ShowDancer(bool show) override;
    bool GetDancerRect(plat::WinRect& out) override;
    void PresentDancer(const uint32_t* pixels, int width, int height) override;
    void HideDialogs() override;
    void BroadcastSwitch() override;
    bool CaptureScreen(std::vector<uint32_t>& pixels, int& width, int& height) override;
    bool ScreenSize(int& width, int& height) override;

    // Tests choose the menu command and the boxes' results instead of running them (a
    // box is built and placed first).
    std::function<uint32_t(int x, int y)> trackMenu;
    std::function<int(CNoticeDlg& box)> messageBox;
    std::function<int()> loginDialog;
    // Asked whenever a message loop finds no message waiting, the nested loops of boxes
    // and menus included: true ends each loop in order, then the program (SIGTERM).
    std::function<bool()> terminateRequested;
    // Prints "companion state A -> B" on stderr whenever a pass changed the state.
    bool trace = false;

private:
    void OpenDialog(CModelessDialog& dialog);
    int RunLogin();

    plat::desktop::IDesktop* m_desktop;
    plat::tray::ITray* m_tray;
    std::unique_ptr<CDancerCore> m_core;
    COptionDialog m_options;
    CSongListDlg m_jukebox;
    CWardRobeDlg m_wardrobe;
    int m_dialogCount = 0;
    PlacementState m_placement;
    plat::HWND m_hwnd = nullptr;
    bool m_quitPosted = false;
    std::vector<std::string> m_lastMenuInfo;
    CMenuEx* m_trackedMenu = nullptr;
    int m_tracedState = 0;
    int m_idleHook = 0;
};
