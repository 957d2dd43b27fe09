/*
 * Joins the dancer's window to the core that runs it. Window messages, tray clicks, the timer and
 * the idle loop all end in calls to the core; its Tick hands back an event code, which HandleEvent
 * turns into a login, a resize or a topmost change. The core holds a pointer to this dialog. Menu
 * commands open the wardrobe, jukebox and options, placed around the dancer by their order of
 * opening. Create must come before InstallTrayAndHook, which needs the window, and RunMessageLoop
 * after both.
 */
#include "companion/ZazevavDlg.h"

#include <algorithm>
#include <cstdio>

#include "companion/LoginDialog.h"
#include "companion/MenuEx.h"
#include "companion/NoticeDlg.h"
#include "companion/Resources.h"
#include "platform/desktop/Desktop.h"
#include "platform/text/Gbk.h"
#include "platform/tray/Tray.h"

namespace {

enum : uint32_t { kKeyPageUp = 33, kKeyPageDown = 34, kKeyFirstArrow = 37, kKeyLastArrow = 40,
                  kKeyNumpadPlus = 107, kKeyNumpadMinus = 109 };

// Indexes other than 0 and 1, negative ones included, give 256.
int SizeOfIndex(int32_t index) {
    return index == 0 ? 128 : index == 1 ? 192 : 256;
}

// A screen point in a message's lParam, as the mouse messages carry it.
int64_t PackPoint(int x, int y) {
    // The uint16_t casts keep a negative coordinate from spilling into the other half: x = -5 is
    // stored as 0xFFFB, and the int16_t cast in WindowProc makes it -5 again.
    return static_cast<int64_t>(static_cast<uint16_t>(x)) |
           static_cast<int64_t>(static_cast<uint16_t>(y)) << 16;
}

} // namespace

// Finds the top left corner for a dialog of the given opening order. It goes right of the dancer
// if it fits there, otherwise left. Its top is level with the dancer's unless it is the second or
// third dialog, which are stacked around those the user has not moved. state.side remembers where
// the second went, 1 below the first and 2 above the dancer, for placing the third.
void PlaceBeside(const plat::WinRect& d, int screenW, int screenH, int order, int width,
                 int height, const PlacedDialog& first, const PlacedDialog& second,
                 PlacementState& state, int& x, int& y) {
    x = d.right + width < screenW ? d.right : d.left - width;
    const int h1 = first.height, h2 = second.height;
    const bool m1 = first.userMoved, m2 = second.userMoved;
    y = d.top;
    if (order == 2) {
        if (!state.dancerMoved && !m1) {
            // With the dancer's top at 320, a first dialog 277 high and this one 277 high, 320 +
            // 277 + 277 = 874 does not fit a screen 768 high, so the dialog goes above, at 320 -
            // 277 = 43, and side becomes 2.
            if (d.top + h1 + height < screenH) {
                y = d.top + h1;
                state.side = 1;
            } else {
                y = d.top - height;
                state.side = 2;
            }
        }
    } else if (order == 3) {
        if (state.dancerMoved) {
            y = d.top;
        } else if (!m1 && m2) {
            // The second was dragged away, so its place below the first, or above the dancer, is
            // treated as free.
            y = d.top + h1 + height < screenH ? d.top + h1 : d.top - height;
        } else if (!m1 && !m2 && state.side == 1) {
            // The second sits below the first, so the third goes below both, or above the dancer
            // when the stack would pass the screen's bottom.
            y = d.top + h1 + h2 + height < screenH ? d.top + h1 + h2 : d.top - height;
        } else if (!m1 && !m2) {
            // The second went above, so the space under the first is tried, then the space above
            // the second.
            y = d.top + h1 + height < screenH ? d.top + h1 : d.top - h2 - height;
        } else if (m1 && !m2 && height >= h1) {
            // The first was moved away: the bottom edge is set at d.top + h1, which is where a
            // second dialog placed below begins. A dialog shorter than h1 ends before that line
            // from d.top already.
            y = d.top + h1 - height;
        }
    }
    // Cleared on each placement, so a drag counts for the next dialog opened and not for later
    // ones.
    state.dancerMoved = false;
}

CZazevavDlg::CZazevavDlg(plat::desktop::IDesktop* desktop, plat::tray::ITray* tray)
    : m_desktop(desktop), m_tray(tray), m_core(std::make_unique<CDancerCore>(this)) {}

// The hook captures this dialog and the core points to it, so both go while the window still
// exists.
CZazevavDlg::~CZazevavDlg() {
    if (m_idleHook != 0) {
        plat::RemoveIdleHook(m_idleHook);
    }
    m_core->Shutdown(); // lets the wardrobe go of the engine's objects first
    m_core.reset();
    if (m_hwnd != nullptr) {
        plat::KillTimer(m_hwnd, kTimerId);
        plat::DestroyWindow(m_hwnd);
    }
}

bool CZazevavDlg::Create() {
    plat::SurfaceWindowDesc desc;
    desc.titleGbk = "VKT_Zazevav";
    desc.width = desc.height = kSize;
    // These sizes stand when there is no desktop, since ScreenSize then leaves them untouched.
    int w = 1024, h = 768;
    ScreenSize(w, h);
    desc.x = (w - kSize) / 2;
    desc.y = (h - kSize) / 2;
    desc.topMost = true;
    desc.skipTaskbar = true;
    m_hwnd = plat::CreateSurfaceWindow(desc, [this](plat::HWND, uint32_t m, uint64_t wp, int64_t lp) {
        return WindowProc(m, wp, lp);
    });
    return m_hwnd != nullptr;
}

void CZazevavDlg::InstallTrayAndHook(plat::HWND deviceWindow) {
    if (m_tray != nullptr) {
        const companion::ResourcePicture icon = companion::LoadResourcePicture(companion::IDI_SMALL);
        // A click is the icon's window message: handled where the loop dispatches it,
        // never inside the timer's pass, whose stopped timer would hold the core.
        m_tray->Add(icon.argb.data(), icon.width, icon.height,
                    [this](const plat::tray::TrayClick& click) {
                        plat::PostMessage(m_hwnd, kTrayMessage, click.mouseMessage,
                                          PackPoint(click.x, click.y));
                    });
    }
    // Every loop that waits runs the idle hooks, a box's or a menu's opened in the
    // timer's pass too: the quit ends each of them in turn.
    if (m_idleHook == 0) {
        // The id test above keeps a second call from adding another hook. The hook may run many
        // times after the flag is set; PostQuit lets the first one through.
        m_idleHook = plat::AddIdleHook([this] {
            if (terminateRequested && terminateRequested()) {
                PostQuit();
            }
        });
    }
    if (m_desktop != nullptr) {
        m_desktop->IgnoreWindow(plat::NativeWindowId(m_hwnd));
        m_desktop->ResetChanged(); // another companion's change is not ours
    }
    if (deviceWindow != nullptr) {
        m_core->Initialize(deviceWindow);
    } else {
        m_core->StartCore();
    }
    // Started last, so no timer pass can reach the core before it is initialized. An exception
    // from Initialize leaves the timer off.
    plat::SetTimer(m_hwnd, kTimerId, kTimerMs);
}

// Ends the callbacks that capture this dialog. Setting the id to 0 keeps the destructor from
// removing the hook again.
void CZazevavDlg::RemoveTrayAndHook() {
    if (m_tray != nullptr) {
        m_tray->Remove();
    }
    if (m_idleHook != 0) {
        plat::RemoveIdleHook(m_idleHook);
        m_idleHook = 0;
    }
}

int64_t CZazevavDlg::WindowProc(uint32_t msg, uint64_t wParam, int64_t lParam) {
    switch (msg) {
    case plat::WM_CLOSE:
    case plat::WM_DESTROY:
        PostQuit();
        return 0;
    case plat::WM_LBUTTONDOWN:
        // The whole dancer drags like a caption.
        plat::BeginWindowDrag(m_hwnd);
        return 0;
    case plat::WM_RBUTTONUP: {
        int x = 0, y = 0;
        plat::GetScreenCursorPos(x, y);
        ShowTrayMenu(x, y);
        return 0;
    }
    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP: {
        const uint8_t down = msg == plat::WM_KEYDOWN ? 1 : 0;
        const auto key = static_cast<uint32_t>(wParam);
        if (key == kKeyPageUp || key == kKeyPageDown) {
            m_core->OnSpeedKey(down, key);
        } else if (key >= kKeyFirstArrow && key <= kKeyLastArrow) {
            m_core->OnArrowKey(down, key);
        } else if (key == kKeyNumpadPlus || key == kKeyNumpadMinus) {
            m_core->OnNumpadKey(down, key);
        }
        return 0;
    }
    case plat::WM_TIMER:
        if (wParam == kTimerId) {
            TimerPass();
        }
        return 0;
    case kTrayMessage:
        OnTrayClick({static_cast<uint32_t>(wParam), static_cast<int16_t>(lParam & 0xFFFF),
                     static_cast<int16_t>((lParam >> 16) & 0xFFFF)});
        return 0;
    case plat::WM_MOVING: {
        const auto* rect = reinterpret_cast<const plat::WinRect*>(lParam);
        if (rect != nullptr) {
            m_core->OnWindowMoving(rect->left, rect->top);
        }
        // The event is handled as in IdlePass, so a login request or size change that comes up
        // during a drag is still acted on.
        HandleEvent(m_core->Tick());
        m_placement.dancerMoved = true;
        return 0;
    }
    case plat::WM_PAINT: {
        const std::vector<uint32_t>& frame = m_core->GetComposed();
        const int w = m_core->GetWindowWidth();
        // PresentWindow is given w x height pixels to read, 16384 for 128 x 128, so a frame that
        // is still empty or too small is not presented.
        if (frame.size() >= static_cast<std::size_t>(w) * m_core->GetWindowHeight()) {
            plat::PresentWindow(m_hwnd, frame.data(), w, m_core->GetWindowHeight(), w);
        }
        return 0;
    }
    default:
        return plat::DefWindowProc(m_hwnd, msg, wParam, lParam);
    }
}

// Queued messages are dispatched first, and the idle pass runs once the queue is empty. The wait
// is limited, with its own limit while the dancer is hidden, so the core keeps ticking without
// input. Returns the quit message's wParam, 0 from PostQuit.
int CZazevavDlg::RunMessageLoop() {
    for (;;) {
        plat::MSG msg;
        if (plat::PeekMessage(msg)) {
            if (msg.message == plat::WM_QUIT) {
                return static_cast<int>(msg.wParam);
            }
            plat::DispatchMessage(msg);
            continue;
        }
        IdlePass();
        plat::WaitMessage(m_core->IsHidden() ? kHiddenWaitMs : kShownWaitMs);
    }
}

void CZazevavDlg::IdlePass() {
    if (m_tray != nullptr) {
        m_tray->Pump();
    }
    if (m_desktop != nullptr && m_desktop->TakeSwitch()) {
        m_core->OnSwitchMessage();
    }
    const int32_t event = m_core->Tick();
    // Traced before HandleEvent, which may stay inside a modal login for a long time.
    if (trace && m_core->GetClientState() != m_tracedState) {
        std::fprintf(stderr, "companion state %d -> %d\n", m_tracedState,
                     m_core->GetClientState());
        m_tracedState = m_core->GetClientState();
    }
    HandleEvent(event);
}

// A set loginDialog replaces the real dialog and supplies its result. Callers go on with IDOK and
// quit on anything else.
int CZazevavDlg::RunLogin() {
    if (loginDialog) {
        return loginDialog();
    }
    CLoginDialog dlg;
    if (dlg.Create()) {
        plat::SetWindowTitle(dlg.GetSafeHwnd(), "Zazevav");
    }
    return dlg.DoModal();
}

void CZazevavDlg::HandleEvent(int32_t event) {
    switch (event) {
    case CDancerCore::kLoginWanted:
        plat::ShowWindow(m_hwnd, false);
        if (RunLogin() == IDOK) {
            m_core->SetLoggedIn();
        } else {
            PostQuit();
        }
        break;
    case CDancerCore::kLoginError:
        plat::ShowWindow(m_hwnd, false);
        // The dancer has just been hidden, so the box is given no owner window. After the retry
        // the login is sent with SendLogin, where the first login goes through SetLoggedIn.
        MessageBox(plat::Gbk(CDancerCore::LoginErrorText(m_core->GetLastLoginResult())), 0,
                   BoxOwner::Screen);
        if (RunLogin() == IDOK) {
            m_core->SendLogin();
        } else {
            PostQuit();
        }
        break;
    case CDancerCore::kSizeChanged:
        ApplyWindowSize();
        break;
    case CDancerCore::kTopmostChanged:
        ApplyTopmost();
        break;
    default:
        break;
    }
}

void CZazevavDlg::TimerPass() {
    // Stopped while the pass runs: a modal dialog opened here starts no second pass.
    plat::KillTimer(m_hwnd, kTimerId);
    if (m_desktop != nullptr && m_desktop->IsChanged()) {
        m_core->HideForRefresh();
        m_desktop->ResetChanged();
    }
    IdlePass();
    // The pass may have posted the quit itself, for instance after a cancelled login; the timer
    // then stays off.
    if (!m_quitPosted) {
        plat::SetTimer(m_hwnd, kTimerId, kTimerMs);
    }
}

void CZazevavDlg::OnTrayClick(const plat::tray::TrayClick& click) {
    switch (click.mouseMessage) {
    case plat::WM_LBUTTONUP:
        BringToFront();
        break;
    case plat::WM_LBUTTONDBLCLK:
        m_core->ToggleMinimize();
        break;
    case plat::WM_RBUTTONUP:
        BringToFront();
        ShowTrayMenu(click.x, click.y);
        break;
    default:
        break;
    }
}

void CZazevavDlg::ShowTrayMenu(int x, int y) {
    const uint32_t seconds = m_core->GetOnlineTime();
    char time[64];
    // Hours, minutes and seconds: 3725 seconds show as 01'02"05.
    std::snprintf(time, sizeof time, "%s%02u'%02u\"%02u ", plat::Gbk("在线时间:"),
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
    char name[40] = {};
    m_core->GetAccountName(name);
    char id[64];
    std::snprintf(id, sizeof id, "ID:%s ", name);
    char coupons[64];
    std::snprintf(coupons, sizeof coupons, "%s%u ", plat::Gbk("欢乐券:"),
                  m_core->GetCoupons());
    m_lastMenuInfo = {time, id, coupons};
    uint32_t command = 0;
    // A set trackMenu stands in for the menu and returns the chosen command; 0 means that nothing
    // was chosen.
    if (trackMenu) {
        command = trackMenu(x, y);
    } else {
        CMenuEx menu;
        menu.m_info1 = time;
        menu.m_info2 = id;
        menu.m_info3 = coupons;
        menu.LoadMenu(companion::IDR_TRAY_MENU, "Datas/UI_Mini/MenuBg.png");
        if (CMenuEx* popup = menu.GetSubMenu(0)) {
            // The popup belongs to the local menu, so the pointer is set just while it is tracked.
            // TrayMenuWindow returns null at other times.
            m_trackedMenu = popup;
            command = popup->TrackPopupMenu(x, y);
            m_trackedMenu = nullptr;
        }
    }
    // Run after the menu has been destroyed, since a command can open dialogs of its own.
    if (command != 0) {
        OnCommand(command);
    }
}

plat::HWND CZazevavDlg::TrayMenuWindow() const {
    return m_trackedMenu != nullptr ? m_trackedMenu->TrackingWindow() : nullptr;
}

void CZazevavDlg::OnCommand(uint32_t id) {
    // The dialogs and the refresh need client state 9; switching, minimizing and pausing are
    // passed on in any state.
    const bool running = m_core->GetClientState() == 9;
    switch (id) {
    case ID_WARDROBE:
        if (running) {
            OpenDialog(m_wardrobe);
        }
        break;
    case ID_JUKEBOX:
        if (running) {
            OpenDialog(m_jukebox);
        }
        break;
    case ID_OPTIONS:
        if (running) {
            OpenDialog(m_options);
        }
        break;
    case ID_REFRESH:
        if (running) {
            m_core->HideForRefresh();
        }
        break;
    case ID_SWITCH:
        m_core->SwitchToGame();
        break;
    case ID_MINIMIZE:
        m_core->ToggleMinimize();
        break;
    case ID_EXIT:
        // In state 9 the core is asked to exit and no quit is posted here; in other states the
        // loop is ended directly.
        if (running) {
            m_core->RequestExit();
        } else {
            PostQuit();
        }
        break;
    case ID_PAUSE:
        m_core->TogglePause();
        break;
    default:
        break;
    }
}

// Switching topmost on and off again lifts the window over the others without keeping it there. A
// dancer that is set to topmost returns early, because the second call would take that setting
// away.
void CZazevavDlg::BringToFront() {
    if (m_core->GetTopmost() != 0) {
        return;
    }
    plat::SetWindowTopMost(m_hwnd, true);
    plat::SetWindowTopMost(m_hwnd, false);
    plat::ShowWindow(m_hwnd, true);
    plat::RaiseWindow(m_hwnd);
}

void CZazevavDlg::ApplyWindowSize() {
    const int size = SizeOfIndex(m_core->GetSizeIndex());
    plat::ResizeWindow(m_hwnd, size, size);
    m_core->SetWindowSize();
}

void CZazevavDlg::ApplyTopmost() {
    plat::SetWindowTopMost(m_hwnd, m_core->GetTopmost() != 0);
}

// A dialog that still has its window is shown where it was and keeps its order. A new one gets its
// number before PlaceBesideDancer, which reads it, and is shown last so that it appears in its
// final place.
void CZazevavDlg::OpenDialog(CModelessDialog& dialog) {
    if (dialog.HasWindow()) {
        dialog.Show();
        return;
    }
    dialog.Create();
    if (&dialog == &m_jukebox) {
        m_core->SetJukebox(&m_jukebox);
    }
    dialog.order = ++m_dialogCount;
    PlaceBesideDancer(dialog);
    dialog.Show();
}

void CZazevavDlg::PlaceBesideDancer(CModelessDialog& dialog) {
    plat::WinRect d;
    GetDancerRect(d);
    int w = 0, h = 0;
    ScreenSize(w, h);
    // Filled from the dialogs numbered 1 and 2. The dialog being placed can match its own number,
    // which does no harm: order 1 reads neither entry and order 2 reads just the first.
    PlacedDialog first, second;
    for (CModelessDialog* other : {static_cast<CModelessDialog*>(&m_options),
                                   static_cast<CModelessDialog*>(&m_jukebox),
                                   static_cast<CModelessDialog*>(&m_wardrobe)}) {
        if (other->order == 1) {
            first = {other->Height(), other->userMoved};
        } else if (other->order == 2) {
            second = {other->Height(), other->userMoved};
        }
    }
    int x = 0, y = 0;
    PlaceBeside(d, w, h, dialog.order, dialog.Width(), dialog.Height(), first, second,
                m_placement, x, y);
    // Kept on the screen at its left and top edges.
    dialog.MoveWindow(std::max(0, x), std::max(0, y));
}

// The box has no owner for BoxOwner::Screen, or for a jukebox without a window. A set messageBox
// receives the created box and answers in place of DoModal.
int CZazevavDlg::MessageBox(const char* textGbk, uint32_t style, BoxOwner owner) {
    plat::HWND on = nullptr;
    if (owner == BoxOwner::MainDialog) {
        on = m_hwnd;
    } else if (owner == BoxOwner::Jukebox && m_jukebox.HasWindow()) {
        on = m_jukebox.GetSafeHwnd();
    }
    CNoticeDlg box(style, textGbk, on);
    if (box.Create()) {
        plat::SetWindowTitle(box.GetSafeHwnd(), "Zazevav");
    }
    return messageBox ? messageBox(box) : box.DoModal();
}

// Closing, a cancelled login and the idle hook can all ask for the quit; the flag lets one message
// through and also tells TimerPass not to restart the timer.
void CZazevavDlg::PostQuit() {
    if (!m_quitPosted) {
        m_quitPosted = true;
        plat::PostQuitMessage(0);
    }
}

void CZazevavDlg::ShowDancer(bool show) {
    plat::ShowWindow(m_hwnd, show);
}

bool CZazevavDlg::GetDancerRect(plat::WinRect& out) {
    return m_hwnd != nullptr && plat::GetWindowRect(m_hwnd, out);
}

void CZazevavDlg::PresentDancer(const uint32_t* pixels, int width, int height) {
    plat::PresentWindow(m_hwnd, pixels, width, height, width);
}

// The windows are hidden, not destroyed, so OpenDialog later shows them again without placing them
// anew.
void CZazevavDlg::HideDialogs() {
    for (CModelessDialog* d : {static_cast<CModelessDialog*>(&m_wardrobe),
                               static_cast<CModelessDialog*>(&m_jukebox),
                               static_cast<CModelessDialog*>(&m_options)}) {
        if (d->HasWindow()) {
            d->ShowWindow(false);
        }
    }
}

void CZazevavDlg::BroadcastSwitch() {
    if (m_desktop != nullptr) {
        m_desktop->BroadcastSwitch();
    }
}

bool CZazevavDlg::CaptureScreen(std::vector<uint32_t>& pixels, int& width, int& height) {
    return m_desktop != nullptr && m_desktop->Capture(pixels, width, height);
}

// Without a desktop this returns false and leaves width and height as the caller set them.
bool CZazevavDlg::ScreenSize(int& width, int& height) {
    return m_desktop != nullptr && m_desktop->ScreenSize(width, height);
}
