// Web pages over the game window. No embedded browser exists beside SDL and OpenGL, so the
// default backend opens an empty page window: it shows nothing and launches nothing (the
// login screen opens an advertisement page on every entry), and reports the page loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// Messages a page posts to its host: the address of a loaded document (one per frame
// document), then the completion of the top-level document.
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
    // Post data, when not empty, is sent as an urlencoded form.
    virtual void Navigate(const std::string& address, const std::string& postData) = 0;
    // Delivers the messages posted since the last call to the host.
    virtual void PumpPosted() = 0;
};

class IWebBackend {
public:
    virtual ~IWebBackend() = default;
    // Null when no page window can be made. The host outlives the page.
    virtual std::unique_ptr<IWebPage> Create(const WebRect& rect, const std::string& address,
                                             const std::string& postData, IWebHost* host) = 0;
    // The game window's client origin on the screen; pages follow it when it moves.
    virtual void GameWindowOrigin(int32_t& x, int32_t& y) = 0;
};

// nullptr restores the default backend. Main thread only.
void SetWebBackend(IWebBackend* backend);
IWebBackend& WebBackend();

} // namespace plat
