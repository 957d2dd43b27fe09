/*
 * Serves as the web backend until SetWebBackend stores another one. Its pages draw nothing:
 * Navigate only queues the address and completion messages, and the host gets them when PumpPosted
 * runs, so no callback reaches it from inside Create.
 */
#include <deque>
#include <utility>

#include "platform/web/Web.h"

namespace plat {

namespace {

// An empty page: it is "loaded" at once, so callers waiting for the completion go on.
class PlaceholderPage : public IWebPage {
public:
    explicit PlaceholderPage(IWebHost* host) : m_host(host) {}
    void Show(bool) override {}
    void Move(const WebRect&) override {}
    void Navigate(const std::string& address, const std::string&) override {
        // An empty address queues nothing, so no completion follows it.
        if (address.empty()) {
            return;
        }
        m_posted.emplace_back(kWebDocumentUrl, address);
        m_posted.emplace_back(kWebDocumentComplete, std::string());
    }
    void PumpPosted() override {
        while (!m_posted.empty() && m_host != nullptr) {
            // Taken off the queue before the call, so a host that navigates again from
            // OnWebMessage finds it in order; the loop then delivers the new messages too.
            const std::pair<uint32_t, std::string> message = std::move(m_posted.front());
            m_posted.pop_front();
            m_host->OnWebMessage(message.first, message.second);
        }
    }

private:
    IWebHost* m_host;
    std::deque<std::pair<uint32_t, std::string>> m_posted;
};

class PlaceholderBackend : public IWebBackend {
public:
    std::unique_ptr<IWebPage> Create(const WebRect&, const std::string& address,
                                     const std::string& postData, IWebHost* host) override {
        auto page = std::make_unique<PlaceholderPage>(host);
        page->Navigate(address, postData);
        return page;
    }
    void GameWindowOrigin(int32_t& x, int32_t& y) override {
        x = 0;
        y = 0;
    }
};

PlaceholderBackend g_placeholder;
IWebBackend* g_backend = nullptr;

} // namespace

// The pointer is borrowed, not owned; null brings the placeholder back.
void SetWebBackend(IWebBackend* backend) {
    g_backend = backend;
}

IWebBackend& WebBackend() {
    return g_backend ? *g_backend : g_placeholder;
}

} // namespace plat
