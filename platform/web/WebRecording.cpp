/*
 * Plays the engine's part for tests: each page writes the calls it gets into its own entry of the
 * backend's pages, and queues the messages a navigation would bring. Create navigates at once, but
 * the host hears of it only when PumpPosted runs.
 */
#include "platform/web/WebRecording.h"

namespace plat {

namespace {

class RecordingPage : public IWebPage {
public:
    RecordingPage(RecordingWebBackend& backend, std::size_t index, IWebHost* host)
        : m_backend(backend), m_index(index), m_host(host) {}
    // The log belongs to the backend, so a test can still read it after the page is gone; the
    // backend must outlive its pages.
    ~RecordingPage() override { Log().destroyed = true; }
    void Show(bool shown) override {
        if (Log().shown && !shown) {
            ++Log().hides;
        }
        Log().shown = shown;
    }
    void Move(const WebRect& rect) override {
        Log().rect = rect;
        ++Log().moves;
    }
    void Navigate(const std::string& address, const std::string& postData) override {
        if (address.empty()) {
            return;
        }
        Log().navigations.emplace_back(address, postData);
        // As the engine posts them: the top-level document is parsed before its frames.
        m_posted.emplace_back(kWebDocumentUrl, address);
        // With frameDocuments 2 and address "a" the queue gets "a", "a#frame0", "a#frame1", then
        // the completion with "a".
        for (int i = 0; i < m_backend.frameDocuments; ++i) {
            m_posted.emplace_back(kWebDocumentUrl, address + "#frame" + std::to_string(i));
        }
        m_posted.emplace_back(kWebDocumentComplete, address);
    }
    void PumpPosted() override {
        while (!m_posted.empty() && m_host != nullptr) {
            const std::pair<uint32_t, std::string> message = std::move(m_posted.front());
            m_posted.pop_front();
            m_host->OnWebMessage(message.first, message.second);
        }
    }

private:
    // Looked up by index each time: a later Create may reallocate the vector, which would leave a
    // stored reference dangling.
    RecordingWebBackend::PageLog& Log() { return m_backend.pages[m_index]; }

    RecordingWebBackend& m_backend;
    std::size_t m_index;
    IWebHost* m_host;
    std::deque<std::pair<uint32_t, std::string>> m_posted;
};

} // namespace

std::unique_ptr<IWebPage> RecordingWebBackend::Create(const WebRect& rect,
                                                      const std::string& address,
                                                      const std::string& postData, IWebHost* host) {
    // A refused page leaves no entry in pages.
    if (refuse) {
        return nullptr;
    }
    pages.push_back(PageLog{});
    pages.back().rect = rect;
    auto page = std::make_unique<RecordingPage>(*this, pages.size() - 1, host);
    page->Navigate(address, postData);
    return page;
}

} // namespace plat
