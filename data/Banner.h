// The broadcast banner: a player's announcement (2055) composed into one line that
// scrolls three times over an animated background in the top-left corner, with an
// animated emblem beside it. When a banner ends while the local player's own request is
// pending, the server is told with 2056.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/Netvio.h"

class CBanner {
public:
    static constexpr int kKinds = 7;
    static constexpr int kPasses = 3;
    static constexpr uint32_t kMsPerPixel = 20;
    static constexpr uint32_t kFrameStepMs = 200;
    // The right end of the background picture, where the text enters.
    static constexpr int32_t kVisibleRight = 336;

    CBanner();
    ~CBanner();
    CBanner(const CBanner&) = delete;
    CBanner& operator=(const CBanner&) = delete;

    // Takes the banner's font; both kind indexes 0.
    void Initialize();
    // Forgets the frame pictures (the picture manager owns them).
    void Shutdown();
    void ReleasePictures();
    // 2055 goes to OnBannerAck; every other id is ignored. False when the message was
    // dropped (the state must not see it).
    bool OnNetMessage(CMsg& msg);
    // Reads 2055 and starts the banner; a short message changes nothing and is dropped.
    bool OnBannerAck(CMsg& msg);
    // Null is ignored; a text of width 0 is kept but does not start the banner. A new
    // banner replaces a running one and starts its passes afresh.
    void SetText(const char* text);
    // Refreshes the fourteen frame lists from the picture manager (selects the UI archive).
    void LoadPictures();
    // Per frame, in the UI manager's screen pass.
    void Render();

    // The composed line of a 2055 (GBK); empty for a kind outside 1 to 7.
    static std::string Compose(int32_t kind, const char* sender, const char* target,
                               const char* text);
    // Text and outline colours of a kind 1 to 7.
    static uint32_t TextColour(int32_t kind);
    static uint32_t OutlineColour(int32_t kind);

    const std::string& Text() const { return m_text; }
    bool IsActive() const { return m_active; }
    uint32_t TextWidth() const { return m_width; }
    uint32_t ScrollOffset() const { return m_offset; }
    int32_t PassCount() const { return m_passes; }
    int32_t Kind() const { return m_backKind + 1; }
    uint32_t BackFrame() const { return m_backFrame; }
    uint32_t ScrollFrame() const { return m_scrollFrame; }
    uint32_t Font() const { return m_font; }

    // Set by the item-use dialog right after it asks for a banner of its own (2054).
    bool m_ownFlag = false;

private:
    void DrawText();
    void EndOfPass(uint32_t now);

    std::string m_text;
    uint32_t m_width = 0xFFFF;
    uint32_t m_passStart = 0xFFFFFFFF;
    bool m_active = false;
    uint32_t m_offset = 0xFFFF;
    uint32_t m_font = 0;
    int32_t m_passes = 0;
    uint32_t m_frameStep = 0;
    std::array<std::vector<uint32_t>, kKinds> m_backFrames;
    std::array<std::vector<uint32_t>, kKinds> m_scrollFrames;
    int32_t m_backKind = 0;
    int32_t m_scrollKind = 0;
    uint32_t m_backFrame = 0;
    uint32_t m_scrollFrame = 0;
};

extern CBanner* g_pBanner;
