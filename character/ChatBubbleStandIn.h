// TEMPORARY: a recording stand-in for the chat bubble control, until the typing and pages
// controls land. It keeps what the room character sets on it and records every call, so
// that the room character can be bound and tested now. Not the finished control.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"

class CChatBubbleStandIn {
public:
    static constexpr int kItemCount = 11;

    // Style -1 selects none.
    void SelectBubble(int32_t style) { selected.push_back(style); }
    void ShowMessage(const char* text) { messages.push_back(text ? text : ""); }
    bool IsStylePanelShown() const { return stylePanelShown; }
    void ShowStylePanel(bool on) { stylePanelShown = on; }
    // What the control does when the player enters a line.
    void EnterText(const char* text) { textEntered.Fire2(0, reinterpret_cast<uintptr_t>(text)); }

    float x = 0, y = 0;
    uint8_t localPlayer = 0;
    bool stylePanelShown = false;
    CDelegateList textEntered;
    float listX = 0, listY = 0;
    float bubbleX = 0, bubbleY = 0;
    float itemX[kItemCount] = {};
    float itemY[kItemCount] = {};

    std::vector<int32_t> selected;
    std::vector<std::string> messages;
};
