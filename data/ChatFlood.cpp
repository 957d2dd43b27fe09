// Flood control and chat targets of the chat manager.
#include <algorithm>
#include <vector>

#include "data/ChatMgr.h"
#include "data/UserMgr.h"
#include "platform/text/Gbk.h"
#include "system/FrameClock.h"

namespace {

constexpr uint32_t kChatRepeatMs = 3000;
constexpr uint32_t kChatAnyMs = 1000;
constexpr uint32_t kSpeakerRepeatMs = 5000;
constexpr uint32_t kSpeakerAnyMs = 3000;
constexpr std::size_t kWhisperNameEnd = 18;

// Measures against the last accepted line only: last and lastTime change when 0 is returned, so
// refused attempts don't lengthen the wait. Null text counts as an empty line. With the chat
// limits, "hi" accepted at 10000 gives 2 at 12500 (2500 < 3000) and passes at 13000, while a
// different line at 10500 gives 1.
int CheckFlood(const char* text, std::string& last, uint32_t& lastTime, uint32_t repeatMs,
               uint32_t anyMs) {
    const std::string line = text ? text : "";
    const uint32_t now = FrameTime();
    if (line == last) {
        // Unsigned subtraction keeps the elapsed time right when the 32-bit clock wraps.
        if (now - lastTime < repeatMs) {
            return 2;
        }
        lastTime = now;
        return 0;
    }
    if (now - lastTime < anyMs) {
        return 1;
    }
    last = line;
    lastTime = now;
    return 0;
}

} // namespace

int CChatMgr::CheckChatFlood(const char* text) {
    return CheckFlood(text, m_lastChat, m_lastChatTime, kChatRepeatMs, kChatAnyMs);
}

int CChatMgr::CheckSpeakerFlood(const char* text) {
    return CheckFlood(text, m_lastSpeaker, m_lastSpeakerTime, kSpeakerRepeatMs, kSpeakerAnyMs);
}

uint8_t CChatMgr::ParseChatTarget(std::string& text, std::string& target) {
    target.clear();
    const std::string familyPrefix = plat::Gbk("/家族 ");
    if (text.size() > 5 && text.compare(0, familyPrefix.size(), familyPrefix) == 0) {
        text.erase(0, familyPrefix.size());
        const CPlayerInfo* me = g_pUserMgr ? g_pUserMgr->GetLocalPlayer() : nullptr;
        // Without a local player or a family the line still counts as a family line, with an empty
        // target.
        if (me && me->familyPost != 0) {
            target = me->familyName;
        }
        return 2;
    }
    if (text.empty() || text[0] != '[') {
        return 0;
    }
    // Where characters start: a ']' that is the second byte of a double-byte character
    // does not end the name.
    const std::size_t last = std::min(text.size() - 1, kWhisperNameEnd);
    std::vector<bool> starts(last + 1, false);
    for (std::size_t i = 0; i <= last;) {
        starts[i] = true;
        i +=
            plat::IsGbkLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    // Searches backwards, so the last "] " in range ends the name and a name may itself contain
    // ']'. For "[a] hi" it stops at i = 3: target "a", text "hi". Starting at index 18 at most
    // limits a name to 16 bytes.
    for (std::size_t i = last; i >= 3; --i) {
        if (text[i - 1] == ']' && text[i] == ' ' && starts[i - 1]) {
            target = text.substr(1, i - 2);
            text.erase(0, i + 1);
            return 1;
        }
    }
    return 0;
}
