// The light programs' pattern tables and their process-wide state. The programs themselves
// are steps of CStageScene (LightProgram.cpp); their counters live here, one set per scene
// type, shared by every scene of the process, so a new scene of a type carries on where the
// last one stopped.
#pragma once

#include <cstdint>

constexpr uint32_t kFloorPatternCount = 23;
constexpr uint32_t kFloorTiles = 256;
constexpr uint32_t kSaloonSteps = 198;
constexpr uint32_t kSaloonLamps = 12;
constexpr uint32_t kRoomLampSteps = 24;
constexpr uint32_t kRoomLamps = 8;

// Type 3: pictures on the 16 x 16 floor, one box texture (0-5) a tile.
const uint8_t (&FloorPatterns())[kFloorPatternCount][kFloorTiles];
// Type 21: lamp frame (0 or 1) of the twelve saloon lamps, step by step.
const uint8_t (&SaloonPatterns())[kSaloonSteps][kSaloonLamps];
// Types 27 and 28: lamp texture (0 or 1) of the eight room lamps.
const uint8_t (&RoomLampPatterns())[kRoomLampSteps][kRoomLamps];

// The programs' process-wide values. Every value starts at 0 unless its comment says.
struct LightProgramState {
    uint32_t floorCounter = 0;          // 3
    float seaAngleA = 0, seaAngleB = 0; // 4
    uint32_t seaFrame = 0;
    uint32_t xmasA = 0, xmasB = 0;     // 5
    uint32_t lampsC = 0, lampsD = 0;   // 6
    float houseX1 = 0, houseX2 = 2168; // 10
    float ribbonV = 0;                 // 11
    uint32_t didengFrame = 0, jiguangFrame = 0, dengguangFrame = 0, clubTicks = 0;
    float boardV = 0, boardPrevV = 0; // 12, 13
    uint32_t boardTime = 0;
    uint32_t crowdFrame = 0, flashFrame = 0;
    float coralB = 0, coralC = 0; // 14
    uint32_t seaScreenFrame = 0, seaScreenTime = 0;
    float uvV15 = 0;                                                           // 15
    uint32_t tvFrame17 = 0;                                                    // 17
    uint32_t neonFrame = 0, boatScreenFrame = 0, inkFrame = 0, waterFrame = 0; // 18
    uint32_t inkTime = 0, waterTime = 0, spinTime = 0;
    float spinU = 0;
    uint32_t pkFrame = 0; // 19
    float tvV20 = 0;      // 20
    uint32_t vt6Frame = 0, vt6Time = 0;
    uint32_t saloonCounter = 0;                                             // 21
    uint32_t tombFrame = 0, ghostFrame = 0, fireFrame = 0, ghost2Frame = 0; // 22
    uint32_t ghostTime = 0, fireTime = 0, ghost2Time = 0;
    uint32_t signFrame24 = 0;   // 24
    uint32_t butterfly[4] = {}; // 25
    uint32_t butterflyTime[3] = {};
    uint32_t grassTime = 0;
    float grassV = 0;
    uint32_t lampsFrame26 = 0, exitFrame = 0, homeFrame = 0, boardFrame26 = 0, playFrame = 0; // 26
    uint32_t roomLampCounter = 0, roomTvFrame = 0, roomTvTime = 0; // 27, 28
    float nightV = 0, nightStep = 0;                               // 29
    int32_t nightDown = 0;
    uint32_t nightScrollTime = 0, nightTime600 = 0, nightTime700 = 0;
    uint32_t tang1Frame = 0, tang2Frame = 0, xinFrame = 0, nightLampFrame = 0;
};

LightProgramState& LightPrograms();
// Tests only: the game never resets the programs.
void ResetLightProgramsForTest();
