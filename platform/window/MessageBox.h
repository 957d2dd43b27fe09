// Modal message boxes. Texts are GBK. Every box's text also goes to standard error, one
// line each; ZOR_MESSAGEBOX=stderr shows no box at all, so nothing waits for a press.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/Window.h"

namespace plat {

enum : uint32_t {
    MB_OK = 0x00000000,
    MB_ICONERROR = 0x00000010,
};

enum : int { IDOK = 1 };

int MessageBoxA(HWND owner, const char* textGbk, const char* captionGbk, uint32_t type);

// Tests swap in a recording box; an empty function restores the real one.
using MessageBoxSink =
    std::function<int(const std::string& textGbk, const std::string& captionGbk, uint32_t type)>;
void SetMessageBoxSink(MessageBoxSink sink);

} // namespace plat
