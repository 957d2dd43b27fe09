// The web engine as the default backend loads it: a module beside the executable
// (kWebEngineModule), opened at the first page, so that a machine without the engine
// still runs the client with empty pages, and programs that never show a page never load
// it. The module exports one C function, kWebEngineFactory, of type WebEngineFactory.
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/web/Web.h"

namespace plat {

constexpr const char* kWebEngineModule = "zor-webengine.so";
constexpr const char* kWebEngineFactory = "ZorCreateWebEngine";
// Raised whenever this interface changes: a module of another build is refused.
constexpr uint32_t kWebEngineVersion = 4;

class IWebEngine {
public:
    virtual ~IWebEngine() = default;
    // Starts the engine's toolkit on the calling thread; false, with the reason, when it
    // cannot.
    virtual bool Start(std::string& error) = 0;
    // A hidden page window at the screen rectangle, laid over the game window (its X11
    // window id); null when none can be made.
    virtual std::unique_ptr<IWebPage> Create(uint64_t gameWindow, const WebRect& rect,
                                             IWebHost* host) = 0;
    // Dispatches what is pending for the pages without waiting: once a frame.
    virtual void Pump() = 0;
    // Raises the shown pages over the game window again (it was activated, and a window
    // manager put it on top).
    virtual void Raise() = 0;
    // The keyboard back to the game window from a page that holds it (a click on the game
    // window).
    virtual void ReturnKeyboard() = 0;
    // The game window (its X11 window id) that the page with this X window lies over, 0
    // when the window is no page's: the page holds the keyboard for that game window.
    virtual uint64_t GameWindowOf(uint64_t window) = 0;
    // A failure since the last call (a page process that ended), once; empty when none.
    virtual std::string TakeError() = 0;
};

// Null when version is not the module's own.
using WebEngineFactory = IWebEngine* (*)(uint32_t version);

} // namespace plat
