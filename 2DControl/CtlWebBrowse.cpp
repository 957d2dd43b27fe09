/*
 * Keeps a page window from the web backend lined up with a control's rectangle and passes what the
 * page reports to a host object. Create makes the host, then the page, and only then joins the
 * parent and navigates; after that OnFrame pumps the page, moves it when the game window has
 * moved, and shows or hides it. The file-level variables are shared by all pages: the page made
 * last and the last known place of the game window.
 */
#include "2DControl/CtlWebBrowse.h"

#include <cstring>

#include "ZorUIMgr.h"
#include "system/InputEvent.h"
#include "system/LogMgr.h"
#include "system/Trace.h"

namespace Ctl2D {

namespace {

// Copies the text and its zero into the field; the caller checked that it fits.
void CopyField(char (&field)[plat::kWebFieldSize], const std::string& text) {
    std::memcpy(field, text.c_str(), text.size() + 1);
}

// Why pages stay empty, in the log once for each cause.
void LogWebErrors(const char* function) {
    const std::string why = plat::WebBackend().TakeError();
    if (!why.empty()) {
        ZOR_LOG(LOG_ERROR, function, "%s", why.c_str());
    }
}

// The process-wide handles of the page states: the page made last, and the game window's
// place at their last check.
CCtlWebBrowse* g_lastWebBrowse = nullptr;
bool g_gameOriginKnown = false;
int32_t g_gameOriginX = 0, g_gameOriginY = 0;

} // namespace

// The strict comparison leaves one byte for the zero, so the longest text that fits has
// kWebFieldSize - 1 bytes.
bool FitsWebField(const std::string& text) {
    return text.size() < plat::kWebFieldSize;
}

bool CWebCtrl::Navigate(plat::IWebPage& page, const std::string& address,
                        const std::string& postData) {
    // An empty address counts as success but sends nothing, and LastAddress keeps its earlier
    // value. Create relies on this to make a page without navigating it.
    if (address.empty()) {
        return true;
    }
    if (!FitsWebField(address) || !FitsWebField(postData)) {
        return false;
    }
    // Stored only after both size checks, so a refused call leaves the last address as it was.
    CopyField(m_lastAddress, address);
    page.Navigate(address, postData);
    return true;
}

void CWebCtrl::OnWebMessage(uint32_t message, const std::string& text) {
    if (message == plat::kWebDocumentUrl) {
        OnDocumentUrl(text);
    } else if (message == plat::kWebDocumentComplete) {
        // An address that does not fit leaves the field empty rather than cut.
        if (FitsWebField(text)) {
            CopyField(m_currentAddress, text);
        } else {
            std::memset(m_currentAddress, 0, sizeof m_currentAddress);
        }
        // The address is stored before the hook runs, so a derived host can read CurrentAddress
        // inside OnDocumentComplete.
        TraceLine("page loaded %s", m_currentAddress);
        OnDocumentComplete();
    }
}

CCtlWebBrowse::~CCtlWebBrowse() {
    DestroyWindow();
}

bool CCtlWebBrowse::Create(const char* address, const RECT* rect, CCtlBase* parent) {
    // A null pointer must not reach the std::string constructor, so it becomes an empty text here
    // and is refused by its own test below.
    const std::string wanted = address ? address : "";
    if (address == nullptr || !FitsWebField(wanted)) {
        return false;
    }
    // Added under the parent only once the page exists: a refused control stays the
    // caller's to free.
    if (!CCtlStatic::Create(nullptr, rect, nullptr, -1)) {
        return false;
    }
    // The control has no parent yet, so its position is taken to the screen through the future
    // parent.
    float x = m_x, y = m_y;
    if (parent != nullptr) {
        parent->LocalToScreen(&x, &y);
    }
    plat::WebRect where;
    where.x = static_cast<int32_t>(x);
    where.y = static_cast<int32_t>(y);
    where.width = Width();
    where.height = Height();
    // The host must exist first because the page is given its raw pointer; without a page it is
    // dropped again.
    m_host = std::make_unique<CWebCtrl>();
    m_page = plat::WebBackend().Create(where, std::string(), std::string(), m_host.get());
    LogWebErrors("CCtlWebBrowse::Create");
    if (m_page == nullptr) {
        m_host.reset();
        return false;
    }
    if (parent != nullptr) {
        parent->AddChild(this);
    }
    g_lastWebBrowse = this;
    m_host->Navigate(*m_page, wanted, std::string());
    return true;
}

bool CCtlWebBrowse::OnInput(const InputEvent& record) {
    if (record.type == INPUT_LBUTTON_DOWN || record.type == INPUT_RBUTTON_DOWN ||
        record.type == INPUT_MBUTTON_DOWN) {
        plat::WebBackend().ReturnKeyboard();
    }
    return true;
}

void CCtlWebBrowse::HideLastPageIfGameWindowMoved() {
    int32_t x = 0, y = 0;
    plat::WebBackend().GameWindowOrigin(x, y);
    // The first call only records the origin and never reports a move. After that, going from
    // (100, 50) to (110, 50) hides the page made last.
    const bool moved = g_gameOriginKnown && (x != g_gameOriginX || y != g_gameOriginY);
    g_gameOriginKnown = true;
    g_gameOriginX = x;
    g_gameOriginY = y;
    if (moved && g_lastWebBrowse != nullptr && g_lastWebBrowse->m_page != nullptr) {
        g_lastWebBrowse->m_page->Show(false);
    }
}

void CCtlWebBrowse::OnFrame() {
    if (m_page == nullptr) {
        return;
    }
    m_page->PumpPosted();
    LogWebErrors("CCtlWebBrowse::OnFrame");
    float x = 0, y = 0;
    LocalToScreen(&x, &y);
    int32_t originX = 0, originY = 0;
    plat::WebBackend().GameWindowOrigin(originX, originY);
    const bool hidden = g_uiInputBlocked != 0 || IsDisabled() || !IsVisible();
    if (hidden) {
        m_page->Show(false);
    }
    // Placed before it is shown: a page made hidden shows first where it belongs.
    if (m_reposition || !m_haveOrigin || originX != m_originX || originY != m_originY) {
        // Remembering the origin limits Move to the first frame and to frames after the game
        // window moved. For a control at screen x 20, an origin going from 100 to 110 takes the
        // page from 120 to 130.
        m_reposition = false;
        m_haveOrigin = true;
        m_originX = originX;
        m_originY = originY;
        plat::WebRect where;
        where.x = static_cast<int32_t>(x) + originX;
        where.y = static_cast<int32_t>(y) + originY;
        where.width = Width();
        where.height = Height();
        m_page->Move(where);
    }
    if (!hidden) {
        m_page->Show(true);
    }
}

void CCtlWebBrowse::SetVisible(bool visible) {
    CCtlStatic::SetVisible(visible);
    // Only hiding happens here; showing is left to OnFrame, which places the page first.
    if (m_page != nullptr && !IsShown()) {
        m_page->Show(false);
    }
}

void CCtlWebBrowse::SetParentVisible(bool visible) {
    CCtlStatic::SetParentVisible(visible);
    if (m_page != nullptr && !IsShown()) {
        m_page->Show(false);
    }
}

void CCtlWebBrowse::DestroyWindow() {
    // Cleared so that HideLastPageIfGameWindowMoved cannot reach a destroyed control; a page made
    // later keeps its entry.
    if (g_lastWebBrowse == this) {
        g_lastWebBrowse = nullptr;
    }
    // The page goes first because it was given a pointer to the host. A second call, as from the
    // destructor, finds both empty and does nothing.
    m_page.reset();
    m_host.reset();
}

} // namespace Ctl2D
