// A web page kept over the control's screen rectangle. The page window belongs to the web
// backend; the host receives what the page posts. A page whose engine cannot show it
// leaves the place empty, and the reason goes to the log once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "2DControl/CtlStatic.h"
#include "platform/web/Web.h"

namespace Ctl2D {

// The host of one page: it keeps the last address asked for and the page's address when
// its top-level document last completed, each in a field of plat::kWebFieldSize bytes.
class CWebCtrl : public plat::IWebHost {
public:
    ~CWebCtrl() override = default;
    // False (and nothing sent) when the address or the post data does not fit its field.
    bool Navigate(plat::IWebPage& page, const std::string& address, const std::string& postData);
    void OnWebMessage(uint32_t message, const std::string& text) override;
    // Hooks for a derived host.
    virtual void OnDocumentUrl(const std::string&) {}
    virtual void OnDocumentComplete() {}

    const char* LastAddress() const { return m_lastAddress; }
    const char* CurrentAddress() const { return m_currentAddress; }

private:
    char m_lastAddress[plat::kWebFieldSize] = {};
    char m_currentAddress[plat::kWebFieldSize] = {};
};

// True when the text and its terminating zero fit a web field.
bool FitsWebField(const std::string& text);

class CCtlWebBrowse : public CCtlStatic {
public:
    CCtlWebBrowse() = default;
    ~CCtlWebBrowse() override;

    // False for an address that does not fit its field or when no page window results.
    bool Create(const char* address, const RECT* rect, CCtlBase* parent);
    // Accepts every record: the page takes the pointer over its rectangle. A click on the
    // game window takes the keyboard back from a page that a click gave it to.
    bool OnInput(const InputEvent& record) override;
    void OnFrame() override;
    // Hiding the control, or a parent, hides its page at once: a hidden control gets no
    // frame that would.
    void SetVisible(bool visible) override;
    void SetParentVisible(bool visible) override;
    void DestroyWindow();

    // The page states' check, once a frame: when the game window has moved since the last
    // call, the page made last leaves the screen (its own frame then moves it and shows it
    // again).
    static void HideLastPageIfGameWindowMoved();

    CWebCtrl* GetHost() const { return m_host.get(); }
    bool HasPage() const { return m_page != nullptr; }

private:
    std::unique_ptr<CWebCtrl> m_host;
    std::unique_ptr<plat::IWebPage> m_page; // destroyed before the host
    bool m_reposition = true;
    bool m_haveOrigin = false;
    int32_t m_originX = 0, m_originY = 0;
};

} // namespace Ctl2D
