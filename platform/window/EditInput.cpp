// What the edit box reads besides messages: the input method's strings and the clipboard.
#include <algorithm>
#include <string>

#include "platform/text/Gbk.h"
#include "platform/window/Window.h"
#include "platform/window/WindowInternal.h"

namespace plat {
namespace win {
namespace {

// Results whose messages are never dispatched (a window nobody pumps) must not pile up.
constexpr std::size_t kMaxPendingResults = 64;

// Stands for the system clipboard under the null backend, shared by its windows for the life of
// the process.
std::string& MemoryClipboard() {
    static std::string text;
    return text;
}

} // namespace

// Drops the stored text belonging to a result message. Other messages pass untouched, among them
// composition updates, which carry GCS_COMPSTR alone.
void ForgetResult(const MSG& msg) {
    if (msg.message != WM_IME_COMPOSITION || (msg.lParam & GCS_RESULTSTR) == 0) {
        return;
    }
    if (WindowObj* w = Find(msg.hwnd)) {
        w->results.erase(msg.wParam);
    }
}

} // namespace win

std::string ImeCompositionString(HWND hwnd, int* caret) {
    const WindowObj* w = win::Find(hwnd);
    if (caret != nullptr) {
        *caret = w != nullptr ? w->compositionCaret : 0;
    }
    return w != nullptr ? w->composition : std::string();
}

// Looks the text up without removing it, so the same message can be read more than once;
// ForgetResult does the removing. An unknown or dropped id gives an empty string.
std::string ImeResultString(HWND hwnd, uint64_t id) {
    const WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return {};
    }
    auto it = w->results.find(id);
    return it != w->results.end() ? it->second : std::string();
}

void ImeCancelComposition(HWND hwnd) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return;
    }
    // Our own state is reset first, and for windows without SDL that is all there is to do. No end
    // message is queued from here.
    w->composing = false;
    w->composition.clear();
    w->compositionCaret = 0;
    if (w->sdl != nullptr) {
        win::SdlCancelComposition(*w);
    }
}

void ImeSetCaretRect(HWND hwnd, int x, int y, int width, int height) {
    WindowObj* w = win::Find(hwnd);
    if (w != nullptr && w->sdl != nullptr) {
        win::SdlSetTextInputRect(*w, x, y, width, height);
    }
}

void PostImeResult(HWND hwnd, const std::string& gbk) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr || gbk.empty()) {
        return;
    }
    // Makes room before adding, so at most 64 results wait. The message of a dropped one stays
    // queued and reads an empty string.
    if (w->results.size() >= win::kMaxPendingResults) {
        w->results.erase(w->results.begin());
    }
    // The id travels in wParam, so each queued message finds its own text even when several
    // results wait together.
    const uint64_t id = w->nextResultId++;
    w->results[id] = gbk;
    win::Enqueue(MSG{hwnd, WM_IME_COMPOSITION, id, GCS_RESULTSTR});
}

void PostImeComposition(HWND hwnd, const std::string& gbk, int caret) {
    WindowObj* w = win::Find(hwnd);
    if (w == nullptr) {
        return;
    }
    // Empty text ends a running composition; with none running nothing is queued, so an end
    // message always has a start before it.
    if (gbk.empty()) {
        if (w->composing) {
            w->composing = false;
            w->composition.clear();
            w->compositionCaret = 0;
            win::Enqueue(MSG{hwnd, WM_IME_ENDCOMPOSITION, 0, 0});
        }
        return;
    }
    if (!w->composing) {
        w->composing = true;
        win::Enqueue(MSG{hwnd, WM_IME_STARTCOMPOSITION, 0, 0});
    }
    // Stored before its message is queued, since the message carries no text and the reader asks
    // ImeCompositionString for it.
    w->composition = gbk;
    // The caret is a byte offset kept within the text: for 4 bytes, 9 becomes 4 and -1 becomes 0.
    w->compositionCaret = caret < 0 ? 0 : std::min(caret, static_cast<int>(gbk.size()));
    win::Enqueue(MSG{hwnd, WM_IME_COMPOSITION, 0, GCS_COMPSTR});
}

std::string GetClipboardText() {
    if (win::State().nullBackend) {
        return win::MemoryClipboard();
    }
    return Utf8ToGbkDropping(win::SdlGetClipboard());
}

bool SetClipboardText(const std::string& gbk) {
    if (win::State().nullBackend) {
        win::MemoryClipboard() = gbk;
        return true;
    }
    return win::SdlSetClipboard(GbkToUtf8(gbk));
}

} // namespace plat
