// Neon letters of a scene mesh: each letter part switches between its own texture (drawn
// blended) and a paired one (drawn alpha-tested), in flashing and chasing programs picked
// at random.
#pragma once

#include <cstdint>
#include <vector>

class CMeshInstance;
class CModelInstance;

struct LightToggle {
    CMeshInstance* part = nullptr; // null when no part matched
    uint32_t texture = 0;          // the texture the part does not show now
    int32_t state = 1;             // 1 own texture, blended; 0 paired texture, alpha-tested

    // Swaps textures and draw states when the state changes.
    void SetLit(int32_t newState);
};

class CLightToggleSet {
public:
    enum Program { kIdle = 0, kFlash = 1, kChase = 2 };
    static constexpr uint32_t kFlashMs = 700;
    static constexpr uint32_t kChaseMs = 500;

    // names: pairs (the part's texture name, the paired texture), count names in all.
    CLightToggleSet(CModelInstance* instance, const char* const* names, uint32_t count);
    // Puts each part back on its own texture and releases the paired textures.
    ~CLightToggleSet();
    CLightToggleSet(const CLightToggleSet&) = delete;
    CLightToggleSet& operator=(const CLightToggleSet&) = delete;

    void Update();
    void AllOff();
    void StartFlash();
    int StepFlash();
    void StartChase();
    int StepChase();

    std::vector<LightToggle> entries;
    int32_t program = kIdle;
    bool running = false;
    bool enabled = true;
    uint32_t programTime = 0;
    uint32_t litCount = 0;
    int32_t phase = 0;
};
