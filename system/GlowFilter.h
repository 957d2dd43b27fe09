// The glow post-process. Temporary: empty until the drawing lands.
#pragma once

class CGlowFilter;
inline CGlowFilter* g_pGlowFilter = nullptr;

class CGlowFilter {
public:
    CGlowFilter(int textureSize, int taps, int flags) {
        (void)textureSize;
        (void)taps;
        (void)flags;
        g_pGlowFilter = this;
    }
    ~CGlowFilter() {
        if (g_pGlowFilter == this) {
            g_pGlowFilter = nullptr;
        }
    }
    CGlowFilter(const CGlowFilter&) = delete;
    CGlowFilter& operator=(const CGlowFilter&) = delete;
    void PostProcess() {}

    // The player's graphics option, written by the configuration and the options dialog.
    bool enabled = true;
};
