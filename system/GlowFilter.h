// The glow post-process. Temporary: empty until the drawing lands.
#pragma once

class CGlowFilter {
public:
    CGlowFilter(int textureSize, int taps, int flags) {
        (void)textureSize;
        (void)taps;
        (void)flags;
    }
    void PostProcess() {}
};
