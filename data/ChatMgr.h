// Chat before it is sent: the expressions written into a text, flood control, and the
// target of a typed line. Chat lists and their histories are in ChatHistory.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/ChatExpressions.h"

class CChatMgr {
public:
    CChatMgr();
    ~CChatMgr();
    CChatMgr(const CChatMgr&) = delete;
    CChatMgr& operator=(const CChatMgr&) = delete;

    // The chat expressions (ChatExpressions.cpp).
    static int GetExpressionCount();
    // The command of a row; empty for a row outside the table.
    static void GetExpressionCommand(int index, std::string& out);
    // "S_Expression2.an" / "L_Expression2.an" of a row; empty outside the table.
    static std::string GetExpressionAnim(int index, bool large);
    // Every command found in text (any letter case), sorted by position, rows in table
    // order at equal positions. The vector's old hits are the caller's; nothing for null.
    static void FindExpressions(const char* text, std::vector<CExpressionHit*>* hits);

    // Flood control before a line is sent (frame-clock ms): 0 accepted, 1 too soon after
    // another line, 2 the same line again too soon.
    int CheckChatFlood(const char* text);
    int CheckSpeakerFlood(const char* text);
    // Splits a typed line into its target and text: 0 channel line, 1 whisper ("[name] "
    // in front), 2 family line (target: the own family's name).
    uint8_t ParseChatTarget(std::string& text, std::string& target);

private:
    std::string m_lastChat;
    uint32_t m_lastChatTime = 0;
    std::string m_lastSpeaker;
    uint32_t m_lastSpeakerTime = 0;
};

extern CChatMgr* g_pChatMgr;
