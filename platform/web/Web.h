// Web pages over the game window: each page is a borderless window of its own laid over the
// game window at a screen rectangle, which its owner moves and shows or hides every frame.
// The default backend shows pages with the web engine module (WebEngine.h) when the game
// window is on an X display and the engine starts (at the first page made on the main
// thread); otherwise every page stays empty (it shows nothing and posts nothing) and
// TakeError gives the reason once. Pages may be made, changed and destroyed on any thread
// (a loader thread closes the screen that holds one); what they post is delivered on the
// main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// Messages a page posts to its host: the address of each loaded document (one per frame
// document and one for the top-level document), then, once the top-level document and
// its frames are complete, the page's current address.
constexpr uint32_t kWebDocumentComplete = 37012;
constexpr uint32_t kWebDocumentUrl = 37016;
// Address and post data travel in fields of this size, the terminating zero included.
constexpr std::size_t kWebFieldSize = 2048;

struct WebRect {
    int32_t x = 0, y = 0; // on the screen
    int32_t width = 0, height = 0;
};

// Receives what the page posts, in posting order, from PumpPosted on the main thread.
class IWebHost {
public:
    virtual ~IWebHost() = default;
    virtual void OnWebMessage(uint32_t message, const std::string& text) = 0;
};

class IWebPage {
public:
    virtual ~IWebPage() = default;
    virtual void Show(bool shown) = 0;
    virtual void Move(const WebRect& rect) = 0;
    // Nothing for an empty address. Post data, when not empty, is sent as an urlencoded
    // form ("name=value&..." pairs).
    virtual void Navigate(const std::string& address, const std::string& postData) = 0;
    // Delivers the messages posted since the last call to the host.
    virtual void PumpPosted() = 0;
};

class IWebBackend {
public:
    virtual ~IWebBackend() = default;
    // Null when no page window can be made. The host outlives the page. Pages are made
    // hidden; the first Show(true) shows them.
    virtual std::unique_ptr<IWebPage> Create(const WebRect& rect, const std::string& address,
                                             const std::string& postData, IWebHost* host) = 0;
    // The screen position of the game window's client origin; pages follow it when it moves.
    virtual void GameWindowOrigin(int32_t& x, int32_t& y) = 0;
    // The keyboard back to the game window from a page that holds it (the player clicked
    // the game window).
    virtual void ReturnKeyboard() {}
    // Why pages stay empty (the engine could not start, or its page process ended), once
    // for each cause; empty when nothing new. The caller logs it.
    virtual std::string TakeError() { return {}; }
};

// nullptr restores the default backend. Main thread only.
void SetWebBackend(IWebBackend* backend);
IWebBackend& WebBackend();

} // namespace plat
