#include "platform/window/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/text/Gbk.h"
#include "platform/window/WindowSdl.h"

namespace plat {
namespace {

struct SinkSlot {
    std::mutex lock;
    MessageBoxSink sink;
};

SinkSlot& Slot() {
    static SinkSlot slot;
    return slot;
}

bool RoutedToStderr() {
    const char* mode = std::getenv("ZOR_MESSAGEBOX");
    return mode != nullptr && std::strcmp(mode, "stderr") == 0;
}

// One line per box, so logs of headless runs stay readable.
void WriteToStderr(const std::string& textGbk, const std::string& captionGbk) {
    std::string line = GbkToUtf8(captionGbk);
    line += ": ";
    for (char c : GbkToUtf8(textGbk)) {
        line.push_back(c == '\n' || c == '\r' ? ' ' : c);
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void SetMessageBoxSink(MessageBoxSink sink) {
    auto& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.sink = std::move(sink);
}

int MessageBoxA(HWND owner, const char* textGbk, const char* captionGbk, uint32_t type) {
    const std::string text = textGbk != nullptr ? textGbk : "";
    const std::string caption = captionGbk != nullptr ? captionGbk : "";
    MessageBoxSink sink;
    {
        auto& slot = Slot();
        std::lock_guard<std::mutex> guard(slot.lock);
        sink = slot.sink;
    }
    if (sink) {
        return sink(text, caption, type);
    }
    // Every box also reaches stderr, so a run without anyone at the screen still says
    // why it ended.
    WriteToStderr(text, caption);
    // The null backend is headless: a real box could block with nobody to press it.
    if (RoutedToStderr() || IsNullWindowBackend()) {
        return IDOK;
    }
    const Uint32 flags =
        (type & MB_ICONERROR) != 0 ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, GbkToUtf8(caption).c_str(), GbkToUtf8(text).c_str(),
                             SdlWindowOf(owner));
    return IDOK;
}

} // namespace plat
