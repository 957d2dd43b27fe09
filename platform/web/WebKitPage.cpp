/*
 * Runs one WebKitGTK view in a borderless popup over the game window and turns its loads into
 * messages for the host. An accepted navigation goes straight to the view, or for a POST through a
 * generated form page that submits itself; signal callbacks then append addresses and completions
 * to m_posted, which the owner drains. The requested visibility, the game window's state and the
 * life of the page process are kept as separate flags, and Apply alone maps or unmaps the popup
 * from them. m_posting keeps the form page out of the messages. GTK, WebKit and Xlib are called
 * directly, so the code belongs on the main thread.
 */
#include "platform/web/WebKitPage.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>

namespace plat::webkit {

namespace {

// The frame-address script: every document, each frame's included, posts its address once
// its content is parsed.
constexpr const char* kScriptWorld = "zor-pages";
// The name occurs three times and must agree: here for the registration, inside the script text
// below, and as the detail of the script-message-received signal in the constructor. With a
// mismatch no document address arrives.
constexpr const char* kAddressHandler = "zorDocument";
constexpr const char* kAddressScript =
    "window.webkit.messageHandlers.zorDocument.postMessage(location.href);";
// A link with the download attribute would reach the server before the download could be
// cancelled: its click does nothing (listened to first, in the client's own script world).
constexpr const char* kNoDownloadScript =
    "window.addEventListener('click',function(e){var t=e.target;"
    "if(t&&t.closest&&t.closest('a[download]')){e.preventDefault();}},true);";
// The form page of a POST, left behind once the target's document commits.
constexpr const char* kFormPageAddress = "about:blank";

bool FollowedScheme(const char* address) {
    const char* scheme = address != nullptr ? g_uri_peek_scheme(address) : nullptr;
    bool followed = false;
    for (const char* allowed : {"http", "https", "about", "data", "blob"}) {
        followed = followed || (scheme != nullptr && std::strcmp(scheme, allowed) == 0);
    }
    return followed;
}

// The client's own addresses: http and https only.
bool WebAddress(const std::string& address) {
    const char* scheme = g_uri_peek_scheme(address.c_str());
    return scheme != nullptr &&
           (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0);
}

// Goes over the input once, so the ampersands it writes are not escaped again: a"b&c becomes
// a&quot;b&amp;c. Without it a quote in post data would end the attribute of the form page early.
std::string EscapeAttribute(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One urlencoded name or value as its bytes.
std::string FormDecode(const std::string& text) {
    std::string out;
    // Turns "a%2Bb+c" into "a+b c". An escape needs both hex digits inside the text: in "%41" the
    // digits give 4 * 16 + 1 = 65, the letter A, while a cut-off "%4" or a malformed "%zz" is
    // copied as it stands.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) &&
                   g_ascii_isxdigit(text[i + 2])) {
            out += static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 +
                                     g_ascii_xdigit_value(text[i + 2]));
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

// Rebuilds urlencoded pairs as hidden inputs, which the view encodes again on submission. Names
// and values are decoded to bytes first, or a "%20" would go out as "%2520". The page and the form
// both use windows-1252, a single-byte charset, so a byte such as 0xE9 is read as one character
// and sent back as %E9 instead of as two UTF-8 bytes.
std::string PostFormPage(const std::string& address, const std::string& postData) {
    std::string page = "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"></head><body>"
                       "<form method=\"post\" enctype=\"application/x-www-form-urlencoded\" "
                       "accept-charset=\"windows-1252\" action=\"" +
                       EscapeAttribute(address) + "\">";
    std::size_t start = 0;
    // For "a=1&&b" (size 6) the pairs start at 0, 4 and 5: "a=1", an empty one that is skipped,
    // and "b". start then becomes 7 and ends the loop.
    while (start <= postData.size()) {
        std::size_t end = postData.find('&', start);
        if (end == std::string::npos) {
            end = postData.size();
        }
        const std::string pair = postData.substr(start, end - start);
        if (!pair.empty()) {
            // Splits at the first '=' and decodes afterwards, so "k=a=b" gives the value "a=b" and
            // an escaped %26 or %3D stays part of its value. A pair without '=' is all name, with
            // an empty value.
            const std::size_t eq = pair.find('=');
            const std::string name = FormDecode(pair.substr(0, eq));
            const std::string value =
                eq == std::string::npos ? std::string() : FormDecode(pair.substr(eq + 1));
            page += "<input type=\"hidden\" name=\"" + EscapeAttribute(name) + "\" value=\"" +
                    EscapeAttribute(value) + "\">";
        }
        start = end + 1;
    }
    // The script stands after the closed form, so all the inputs exist when it submits.
    page += "</form><script>document.forms[0].submit();</script></body></html>";
    return page;
}

PageWindow::PageWindow(WebKitWebContext* context, uint64_t gameWindow, const WebRect& rect,
                       std::function<void(WebKitWebProcessTerminationReason)> ended)
    : m_gameWindow(gameWindow), m_ended(std::move(ended)), m_rect(rect) {
    m_content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so no message can arrive without a receiver.
    g_signal_connect(m_content, "script-message-received::zorDocument",
                     G_CALLBACK(OnDocumentAddress), this);
    webkit_user_content_manager_register_script_message_handler_in_world(m_content, kAddressHandler,
                                                                         kScriptWorld);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kAddressScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, kScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, script);
    webkit_user_script_unref(script);
    // Injected at document start, unlike the address script, so that the capturing listener is in
    // place before the page can be clicked.
    script = webkit_user_script_new_for_world(kNoDownloadScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                              kScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content, script);
    webkit_user_script_unref(script);

    // The context and the content manager can only be given while the view is constructed, hence
    // g_object_new with properties.
    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                          "user-content-manager", m_content, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(OnProcessEnded), this);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(m_view, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(m_view, "run-file-chooser", G_CALLBACK(OnFileChooser), this);
    // The print dialog would run a loop of its own inside the frame, and print to files.
    g_signal_connect(m_view, "print", G_CALLBACK(OnPrint), this);
    g_signal_connect(m_view, "permission-request", G_CALLBACK(OnPermission), this);
    g_signal_connect(m_view, "query-permission-state", G_CALLBACK(OnPermissionQuery), this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(OnPress), this);

    m_window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(m_window), rect.x, rect.y);
    // GTK rejects a size below 1, so an empty rectangle becomes a 1 by 1 window.
    gtk_window_resize(GTK_WINDOW(m_window), std::max(rect.width, 1), std::max(rect.height, 1));
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    // Only the view is shown here. The popup itself stays hidden until Apply shows it, and the
    // view then appears with it.
    gtk_widget_show(GTK_WIDGET(m_view));
}

PageWindow::~PageWindow() {
    // Disconnected before anything is torn down: a signal sent during the destruction would
    // otherwise reach callbacks that use this object.
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_content, this);
    gtk_widget_destroy(m_window); // and the view in it
    // Drops the constructor's own reference; the view held a separate one.
    g_object_unref(m_content);
}

void PageWindow::Show(bool shown) {
    m_shown = shown;
    Apply();
}

void PageWindow::FollowGameWindow(bool viewable) {
    m_gameViewable = viewable;
    Apply();
}

// The popup is on screen only while its owner wants it, the game window is viewable and the page
// process has not ended. FollowGameWindow leads here at every engine pump, so an unchanged result
// returns before any GTK call.
void PageWindow::Apply() {
    const bool mapped = m_shown && m_gameViewable && !m_gone;
    if (mapped == m_mapped) {
        return;
    }
    // Set before Raise, which does nothing for an unmapped page.
    m_mapped = mapped;
    if (mapped) {
        gtk_widget_show(m_window);
        Raise();
    } else {
        // Has to come before the hide: once the popup is unmapped the X server moves the focus off
        // it, and GiveFocusBack would no longer recognise it as the holder.
        GiveFocusBack();
        gtk_widget_hide(m_window);
    }
}

void PageWindow::Move(const WebRect& rect) {
    gtk_window_move(GTK_WINDOW(m_window), rect.x, rect.y);
    // Compares the sizes as requested, before the clamp to 1, so a mere change of position causes
    // no resize.
    if (rect.width != m_rect.width || rect.height != m_rect.height) {
        gtk_window_resize(GTK_WINDOW(m_window), std::max(rect.width, 1), std::max(rect.height, 1));
    }
    m_rect = rect;
    GiveFocusBack();
}

// Hands the X input focus to the game window, but only when this popup holds it. A popup not yet
// realized has no X window and cannot hold it.
void PageWindow::GiveFocusBack() {
    GdkWindow* own = gtk_widget_get_window(m_window);
    if (own == nullptr || m_gameWindow == 0) {
        return;
    }
    GdkDisplay* display = gdk_window_get_display(own);
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x, &focus, &revert);
    // The focus may be on the game window, another page or another program; taking it from there
    // would steal the player's keyboard.
    if (focus != GDK_WINDOW_XID(own)) {
        return;
    }
    // The game window may be unmapped by now: its error is expected.
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(x, static_cast<Window>(m_gameWindow), RevertToParent, CurrentTime);
    // Done before the game looks at the focus again: it reads it on a connection of its
    // own, and would find it still here, on a page that may be gone by then.
    XSync(x, False);
    gdk_x11_display_error_trap_pop_ignored(display);
}

// Zero until GTK has realized the popup; the engine's GameWindowOf never matches a zero window.
uint64_t PageWindow::XWindow() const {
    GdkWindow* own = gtk_widget_get_window(m_window);
    return own != nullptr ? GDK_WINDOW_XID(own) : 0;
}

void PageWindow::Raise() {
    if (m_mapped) {
        if (GdkWindow* own = gtk_widget_get_window(m_window)) {
            gdk_window_raise(own);
        }
    }
}

// Ignores, without a message to the host, an empty address, a page whose process has ended and an
// address that is not http or https. This is narrower than FollowedScheme, which also admits
// about: and so lets the form page itself load.
void PageWindow::Navigate(const std::string& address, const std::string& postData) {
    if (address.empty() || m_gone || !WebAddress(address)) {
        return;
    }
    if (postData.empty()) {
        m_posting = false;
        webkit_web_view_load_uri(m_view, address.c_str());
        return;
    }
    // Set before the load starts, so that neither the address nor the completion of the form page
    // is posted.
    m_posting = true;
    const std::string page = PostFormPage(address, postData);
    // The bytes are copied, so the local string may go once the load has been requested.
    GBytes* bytes = g_bytes_new(page.data(), page.size());
    webkit_web_view_load_bytes(m_view, bytes, "text/html", "windows-1252", kFormPageAddress);
    g_bytes_unref(bytes);
}

void PageWindow::OnDocumentAddress(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   gpointer self) {
    auto* page = static_cast<PageWindow*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // While a POST is under way the document reporting here is the form page, which the host must
    // not see.
    if (page->m_posting || !jsc_value_is_string(value)) {
        return;
    }
    char* text = jsc_value_to_string(value);
    page->m_posted.emplace_back(kWebDocumentUrl, text != nullptr ? text : "");
    g_free(text);
}

// In a POST the form page commits as about:blank, which leaves m_posting set, and its finish is
// ignored. The target's commit clears the flag, so the target's document addresses and its finish
// are posted as for a plain load.
void PageWindow::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* page = static_cast<PageWindow*>(self);
    const char* address = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_COMMITTED && page->m_posting && address != nullptr &&
        std::strcmp(address, kFormPageAddress) != 0) {
        page->m_posting = false;
    } else if (event == WEBKIT_LOAD_FINISHED && !page->m_posting) {
        // A failed load ends without a document; the engine's error page, when it shows
        // one, completes as a load of its own.
        if (!std::exchange(page->m_failed, false)) {
            // Posted with the address the view has now, which after a redirect differs from the
            // one navigated to.
            page->m_posted.emplace_back(kWebDocumentComplete, address != nullptr ? address : "");
        }
    }
}

gboolean PageWindow::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
    auto* page = static_cast<PageWindow*>(self);
    // WebKit still reports a finished load after a failure. OnLoadChanged uses up this flag there
    // and posts no completion; m_posting must be cleared as well, or that branch would be passed
    // over and the flag would swallow the completion of a later load.
    page->m_failed = true;
    page->m_posting = false; // a POST that did not get through: no form page any more
    return FALSE;
}

void PageWindow::OnProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                gpointer self) {
    auto* page = static_cast<PageWindow*>(self);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || page->m_gone) {
        return;
    }
    // Set before Apply, which then returns the keyboard and hides the popup. Nothing here resets
    // it, so the page stays off the screen and Navigate ignores further addresses.
    page->m_gone = true;
    page->Apply();
    page->m_ended(reason);
}

// TRUE means the decision was made here; FALSE leaves it to WebKit's default, which goes on with
// the load.
gboolean PageWindow::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // What cannot be shown would be downloaded.
        if (!webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    // Past the response branch both remaining types, navigation and new window, carry a navigation
    // decision, so the cast holds.
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A new window is refused whatever its address; a navigation only for a scheme outside the
    // followed list.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !FollowedScheme(address)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

gboolean PageWindow::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                   WebKitHitTestResult*, gpointer) {
    // TRUE keeps the menu from being shown.
    return TRUE;
}

gboolean PageWindow::OnFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean PageWindow::OnPrint(WebKitWebView*, WebKitPrintOperation*, gpointer) {
    return TRUE;
}

gboolean PageWindow::OnPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Answered at once, so the page's request does not stay pending.
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean PageWindow::OnPermissionQuery(WebKitWebView*, WebKitPermissionStateQuery* query,
                                       gpointer) {
    // Gives the same answer as OnPermission, so a page that queries first sees the refusal it
    // would get by asking.
    webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

// A click in the page gives it the keyboard (a form to type into): the popup is managed by
// no window manager, so it takes the focus itself.
gboolean PageWindow::OnPress(GtkWidget*, GdkEventButton*, gpointer self) {
    auto* page = static_cast<PageWindow*>(self);
    GdkWindow* own = gtk_widget_get_window(page->m_window);
    if (own != nullptr && page->m_mapped) {
        GdkDisplay* display = gdk_window_get_display(own);
        gdk_x11_display_error_trap_push(display);
        // The X server refuses the focus to a window that is not viewable; the error trap around
        // the call absorbs that error.
        XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(own), RevertToParent,
                       CurrentTime);
        gdk_x11_display_error_trap_pop_ignored(display);
        // The X focus only reaches the popup; this makes the view the widget inside it that
        // receives the keys.
        gtk_widget_grab_focus(GTK_WIDGET(page->m_view));
    }
    // The click goes on to the view, so the link or field under it still reacts.
    return FALSE;
}

} // namespace plat::webkit
