// One page of the web engine module on WebKitGTK: a borderless popup window (not managed by
// a window manager) holding a web view, placed in screen pixels on the game window's X
// display. Main thread only: the engine (WebKitEngine.cpp) brings other threads' calls
// there.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "platform/web/Web.h"

namespace plat::webkit {

using PostedMessages = std::deque<std::pair<uint32_t, std::string>>;

class PageWindow {
public:
    // ended runs once if the page's process ends by itself (crash, memory): the place
    // stays empty from then on.
    PageWindow(WebKitWebContext* context, uint64_t gameWindow, const WebRect& rect,
               std::function<void(WebKitWebProcessTerminationReason)> ended);
    ~PageWindow();
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;

    void Show(bool shown);
    // Then gives the keyboard focus back to the game window, should the page hold it.
    void Move(const WebRect& rect);
    // The keyboard back to the game window, should the page hold it (a click on the game
    // window, the page going); the X server has it done on return.
    void GiveFocusBack();
    // Whether the game window is viewable: a page shows only over a game window that is
    // (never over the desktop of a minimised or unmapped game).
    void FollowGameWindow(bool viewable);
    uint64_t GameWindow() const { return m_gameWindow; }
    // Its own X window; 0 before it is first shown.
    uint64_t XWindow() const;
    // http and https addresses only; post data goes out through a form (see
    // PostFormPage).
    void Navigate(const std::string& address, const std::string& postData);
    // Over the game window again, when shown.
    void Raise();
    // What the page posted since the last call, in order.
    PostedMessages TakePosted() { return std::exchange(m_posted, PostedMessages()); }

private:
    static void OnDocumentAddress(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer self);
    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
    static void OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                  WebKitHitTestResult*, gpointer);
    static gboolean OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer);
    static gboolean OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer);
    static gboolean OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
    static gboolean OnPermissionQuery(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer);
    static gboolean OnPress(GtkWidget*, GdkEventButton*, gpointer self);
    // Shown on the screen exactly when its owner shows it over a viewable game window.
    void Apply();

    uint64_t m_gameWindow;
    std::function<void(WebKitWebProcessTerminationReason)> m_ended;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    WebKitUserContentManager* m_content = nullptr;
    WebRect m_rect;
    bool m_shown = false;        // as its owner wants it
    bool m_gameViewable = true;  // the game window is viewable
    bool m_mapped = false;       // on the screen
    bool m_posting = false; // the form page of a POST is loaded: it posts nothing
    bool m_failed = false;  // the load now ending failed
    bool m_gone = false;    // the page's process ended: the place stays empty
    PostedMessages m_posted;
};

// The page that POSTs postData ("name=value&..." urlencoded pairs) to address as soon as
// it is parsed, with the form content type. It is read as windows-1252, every byte a
// character of its own, and the form sends in that encoding: each byte of a name or value
// goes out as it came in (the form's own escaping: a space as '+', unreserved bytes bare).
std::string PostFormPage(const std::string& address, const std::string& postData);

} // namespace plat::webkit
