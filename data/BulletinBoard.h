// The notice line: one server text (2016) scrolling once from the right edge to the left
// across a half-transparent strip at the top of the screen, drawn in every state.
#pragma once

#include <cstdint>
#include <string>

class CMsg;

class CBulletinBoard {
public:
    // One pixel of scroll per this many frame-clock milliseconds.
    static constexpr uint32_t kMsPerPixel = 20;
    static constexpr int32_t kScreenWidth = 800;
    static constexpr uint32_t kStripColour = 0x7F000000;

    CBulletinBoard();
    ~CBulletinBoard();
    CBulletinBoard(const CBulletinBoard&) = delete;
    CBulletinBoard& operator=(const CBulletinBoard&) = delete;

    // Takes the line's font from the font manager.
    void Initialize();
    // 2016: one zero-terminated text, cut to fit 1024 bytes, goes to SetText; every other
    // id is ignored. False when the message was dropped (the state must not see it).
    bool OnNetMessage(CMsg& msg);
    // Null is ignored; a text of width 0 is kept but does not restart the line.
    void SetText(const char* text);
    // Per frame, in the UI manager's screen pass.
    void Render();

    const std::string& Text() const { return m_text; }
    bool IsActive() const { return m_active; }
    uint32_t TextWidth() const { return m_width; }
    uint32_t ScrollOffset() const { return m_offset; }
    uint32_t Font() const { return m_font; }

private:
    std::string m_text;
    uint32_t m_width = 0xFFFF;
    uint32_t m_startTime = 0xFFFFFFFF;
    bool m_active = false;
    // Wide enough that a line of any width still runs out.
    uint32_t m_offset = 0xFFFF;
    uint32_t m_font = 0;
};

extern CBulletinBoard* g_pBulletinBoard;
