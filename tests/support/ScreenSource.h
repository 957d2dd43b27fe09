// Where a picture of a screen came from, kept with it so that what the screen shows can be
// read afterwards: the client's frame is drawn again with parts of it left out
// (ClientScreen), the companion's window painted again onto a watching canvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "tests/support/Golden.h"
#include "tests/support/ScreenAccount.h"

class IDirect3DDevice9;

namespace test {

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // What the screen shows; shown is the picture as it was read. Called while the world
    // that drew it still stands as it stood.
    virtual ScreenAccount Read(const Picture& shown) const = 0;
};

// A frame of the client: draw draws the whole frame and presents it without stepping the
// world (it is called again to read the screen); the picture is the frame as presented.
Picture Shot(IDirect3DDevice9* device, std::function<void()> draw);

// A part of a picture (x, y, width, height), with what it shows.
Picture Crop(const Picture& whole, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

} // namespace test
