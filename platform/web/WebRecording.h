// A web backend for tests: it records every page call and posts what the engine does for
// each navigation (the top-level document's address, each frame document's, then the
// completion with the page's address), so hosts and controls can be tested without a
// window.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/Web.h"

namespace plat {

class RecordingWebBackend : public IWebBackend {
public:
    struct PageLog {
        WebRect rect;
        bool shown = false; // pages are made hidden
        int hides = 0;      // times a shown page was hidden
        int moves = 0;
        bool destroyed = false;
        std::vector<std::pair<std::string, std::string>> navigations; // address, post data
    };

    std::unique_ptr<IWebPage> Create(const WebRect& rect, const std::string& address,
                                     const std::string& postData, IWebHost* host) override;
    void GameWindowOrigin(int32_t& x, int32_t& y) override {
        x = originX;
        y = originY;
    }
    void ReturnKeyboard() override { pageHasKeyboard = false; }

    bool refuse = false;    // Create answers null
    int frameDocuments = 0; // extra frame documents each navigation reports
    int32_t originX = 0, originY = 0;
    // A click in a page gives the pages the keyboard (the test sets it, as the engine
    // does); the game's return takes it back.
    bool pageHasKeyboard = false;
    std::vector<PageLog> pages; // one per created page, in order; only ever grows
};

} // namespace plat
