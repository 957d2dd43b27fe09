// Effect templates as stored in .eft files, and the model and texture lists beside them.
// The emitter record is both a template's definition and a live particle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

constexpr int kEftEmitters = 32;
constexpr int kEftChildren = 8;
constexpr int kEftChannels = 17;
constexpr int kEftKeys = 8;
constexpr int kEftFrames = 16;
constexpr int kEftMaxRingSegments = 256;
constexpr int kEftTemplates = 96;
constexpr int kEftTableRows = 256;
// Lives and life spreads in a file are held within this many steps (about 46 hours).
constexpr int32_t kEftMaxLife = 1 << 24;

constexpr uint32_t kEftEmitterBytes = 2248;
constexpr uint32_t kEftTreeBytes = 664;
constexpr uint32_t kEftSkippedBytes = 32768;
constexpr uint32_t kEftNameBytes = 260;
// Version, skipped block, emitters, tree and name count.
constexpr uint32_t kEftFixedBytes =
    4 + kEftSkippedBytes + kEftEmitters * kEftEmitterBytes + kEftTreeBytes + 4;

enum EftFlag : uint32_t {
    EFT_FULL_CURVE = 0x1,
    EFT_TWO_KEY = 0x2,
    EFT_SIMPLE = 0x4,
    EFT_RING = 0x8,
    EFT_BILLBOARD = 0x10000,
    EFT_MODEL = 0x20000,
    EFT_HIDDEN = 0x40000,
    EFT_LOOPING = 0x80000,
};

struct EftChannel {
    uint32_t keyCount = 0; // beyond 8 in a file: read as 0
    float keyX[kEftKeys] = {};
    float keyY[kEftKeys] = {};
    float min = 0;
    float max = 0;
};

struct EftVertex {
    float x, y, z;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(EftVertex) == 28);

class CEft3DMgr;

struct EftEmitter {
    // From the file.
    uint32_t flags = 0;
    int32_t blend = 0;
    float modelFrame = 0;
    int32_t modelRow = 0;
    int32_t modelFirst = 0;
    int32_t modelLast = 0;
    int32_t modelRate = 0;
    int32_t modelLoops = 0;
    int32_t spawnCount = 0;
    int32_t life = 0; // held within kEftMaxLife
    int32_t randomDelay = 0;
    int32_t spreadA = 0;
    int32_t spreadB = 0;
    float depthOffset = 0;
    D3DXVECTOR3 direction{0, 0, 0};
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 rotation{0, 0, 0};
    D3DXVECTOR3 size{0, 0, 0};
    D3DXVECTOR3 scale{0, 0, 0};
    int32_t trigger = 0;
    int32_t attachment = 0;
    int32_t startAtParent = 0;
    int32_t addParentDirection = 0;
    int32_t takeParentAlpha = 0;
    float triggerParam = 0;
    float turn[3] = {};
    int32_t turnedByParent = 0;
    int32_t startAtParentWorld = 0;
    int32_t frameLoops = 0;
    int32_t stepsPerFrame = 0;
    int32_t frameCounter = 0;
    int32_t frameCount = 0; // above 16 in a file: read as 0
    int32_t currentFrame = 0;
    int32_t frameTexture[kEftFrames] = {};
    float frameRect[kEftFrames][4] = {};
    float uScroll = 0;
    float vScroll = 0;
    EftChannel channels[kEftChannels];
    int32_t lifeSpread = 0;
    D3DXVECTOR3 cone{0, 0, 0};
    float distanceMin = 0;
    float distanceMax = 0;
    float speedSpread = 0; // live: the particle's spawn speed factor
    D3DXVECTOR3 rotationJitter{0, 0, 0};
    D3DXVECTOR3 scaleSpread{0, 0, 0};
    int32_t turbulenceChance = 0;
    int32_t turbulenceMode = 0;
    int32_t turbulenceMask = 0;
    D3DXVECTOR3 turbulenceMin{0, 0, 0};
    D3DXVECTOR3 turbulenceMax{0, 0, 0};
    D3DXVECTOR3 turbulenceLimit{0, 0, 0};
    int32_t homingMode = 0;
    int32_t homingPeriod = 0;
    int32_t homingChance = 0;
    float homingBoost = 0;
    float gravityBase = 0;
    float gravityGrowth = 0;
    int32_t ringSegments = 0; // fewer than 3 count as 3; above 256: -1, the ring draws nothing
    float ringLower = 0;
    float ringUpper = 0;
    int32_t homingStartAge = 0;
    float ringHeight = 0;
    int32_t alphaThreshold = 0;
    float timeScale = 0;
    int32_t timeScaled = 0;

    // Live particle state.
    int32_t instance = -1;
    int32_t childCount = 0;
    EftEmitter* children[kEftChildren] = {};
    int32_t lifeStart = 0;
    int32_t treeDelay = 0;
    D3DXMATRIX world;
    float speedFactor = 0;
    uint32_t diffuse = 0;
    uint32_t specular = 0;
    D3DXVECTOR3 turbulence{0, 0, 0};
    EftEmitter* parent = nullptr;
    // Spawn numbers: a parent whose record was freed and taken again no longer matches.
    uint32_t serial = 0;
    uint32_t parentSerial = 0;
    bool dead = false;
    bool started = false;
    EftEmitter* prev = nullptr;
    EftEmitter* next = nullptr;
    EftVertex quad[4] = {};
    std::vector<EftVertex> ring; // a ring particle's segments, 4 vertices each
    CEft3DMgr* owner = nullptr;

    bool HasQuad() const { return (flags & (EFT_FULL_CURVE | EFT_TWO_KEY | EFT_SIMPLE)) != 0; }
    void AddChild(EftEmitter* child);
};

struct EftTree {
    uint32_t rootCount = 0; // above 32 in a file: read as 0
    int32_t root[kEftEmitters] = {};
    int32_t rootDelay[kEftEmitters] = {};
    uint32_t linkCount = 0;
    int32_t linkParent[kEftEmitters] = {};
    int32_t linkChild[kEftEmitters] = {};
};

struct EftTemplate {
    EftEmitter emitters[kEftEmitters];
    EftTree tree;
};

struct EftDefaultTransform {
    D3DXVECTOR3 position{0, 0, 0};
    D3DXVECTOR3 rotation{0, 0, 0};
    D3DXVECTOR3 scale{1, 1, 1};
};

// Parses an effect file. A file shorter than its layout, or whose name count runs past its
// end, fails and leaves out untouched. hasDefault tells whether the file is version 3 or
// later and so carries a default transform.
bool ParseEftFile(const uint8_t* data, size_t size, EftTemplate* out, bool* hasDefault,
                  EftDefaultTransform* defaults);

// Reads one emitter record of kEftEmitterBytes bytes.
void ParseEftEmitter(const uint8_t* record, EftEmitter* out);

// Splits a list file into its entries: one per line with a word; the name is the second
// word, and a line with one word gives an empty name. The text ends at its first NUL. At
// most kEftTableRows entries are kept; *cut tells whether more were dropped.
std::vector<std::string> ParseEftList(const char* text, size_t size, bool* cut);

// The compiled-in template file names; an empty name loads nothing.
extern const char* const kEft3DTemplateNames[kEftTemplates];
