// The light programs: the per-frame step of each scene type that cycles texture frames,
// scrolls materials, moves the backdrop and plays lamp patterns. They only change what the
// scene graph draws later in the frame.
#include "character/LightProgram.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "character/SceneObject.h"
#include "character/StageScene.h"
#include "character/StageSceneTables.h"
#include "platform/clock/Utilix.h"
#include "system/BillboardSet.h"
#include "system/FrameClock.h"
#include "system/Kernel.h"
#include "system/SceneNode.h"

namespace {

// One copy serves all CStageScene objects, so frame counters and scroll positions carry over from
// one scene to the next; Update does not reset them.
LightProgramState g_state;

// Returns the frame to show now and moves the counter on. With count 4, a counter of 3 returns 3
// and becomes 0. Reducing first makes a stale, too large counter valid, and a count of 0 yields
// frame 0 instead of a division by zero.
uint32_t NextOf(uint32_t& counter, uint32_t count) {
    const uint32_t now = count != 0 ? counter % count : 0;
    counter = count != 0 ? (now + 1) % count : 0;
    return now;
}

constexpr float kTwoPi = 6.2831855f;

} // namespace

// Hands out the live state, not a copy: a write through it takes effect at the next step.
LightProgramState& LightPrograms() {
    return g_state;
}

// Puts counters, positions and the timers kept in the state back to their defaults. The stepTime
// of a scene is not part of it.
void ResetLightProgramsForTest() {
    g_state = LightProgramState{};
}

// Steps the scene object first, then the one program chosen by sceneType. Types 12 and 13 share a
// program, as do 27 and 28; a type not listed runs none. The programs are entered on each call and
// do their own pacing through FrameTimeUp.
void CStageScene::Update() {
    if (sceneObject != nullptr) {
        sceneObject->Update();
    }
    switch (sceneType) {
    case 3:
        StepFloor();
        break;
    case 4:
        StepProgram4();
        break;
    case 5:
        StepProgram5();
        break;
    case 6:
        StepLamps();
        break;
    case 10:
        StepProgram10();
        break;
    case 11:
        StepProgram11();
        break;
    case 12:
    case 13:
        StepProgram12();
        break;
    case 14:
        StepProgram14();
        break;
    case 15:
        StepProgram15();
        break;
    case 17:
        StepProgram17();
        break;
    case 18:
        StepProgram18();
        break;
    case 19:
        StepProgram19();
        break;
    case 20:
        StepProgram20();
        break;
    case 21:
        StepProgram21();
        break;
    case 22:
        StepProgram22();
        break;
    case 24:
        StepProgram24();
        break;
    case 25:
        StepProgram25();
        break;
    case 26:
        StepProgram26();
        break;
    case 27:
    case 28:
        StepProgram27();
        break;
    case 29:
        StepProgram29();
        break;
    default:
        break;
    }
}

void CStageScene::StepFloor() {
    LightProgramState& s = g_state;
    if (!FrameTimeUp(&stepTime, 300)) {
        return;
    }
    // The stored counter may equal kFloorPatternCount after the last pattern, so it has to be
    // reduced before it serves as an index.
    const uint32_t p = s.floorCounter % kFloorPatternCount;
    s.floorCounter = p;
    const auto& pattern = FloorPatterns()[p];
    for (uint32_t k = 0; k < kFloorTiles; ++k) {
        // Node k is tile k, row by row with 16 to a row. The remainder keeps the index within 0 to
        // 5, so lightTextures needs six entries here.
        SetNodeTexture(k, lightTextures[pattern[k] % 6]);
    }
    s.floorCounter = p + 1;
}

void CStageScene::StepLamps() {
    LightProgramState& s = g_state;
    if (!FrameTimeUp(&stepTime, 300)) {
        return;
    }
    // Each group fills up lamp by lamp, then shows all dark and all lit.
    const auto group = [this](uint32_t first, uint32_t size, uint32_t counter) {
        // A group runs through size + 3 steps. With size 4, counters 0 to 4 light that many lamps,
        // 5 shows all dark, 6 all lit, and 0 starts again from dark.
        for (uint32_t i = 0; i < size; ++i) {
            bool lit = false;
            if (counter <= size) {
                lit = i < counter;
            } else {
                lit = counter == size + 2;
            }
            SetNodeTexture(first + i, lightTextures[lit ? 1 : 0]);
        }
    };
    // Each group has its own counter and cycle length, so groups of different size drift against
    // each other.
    const uint32_t c = s.lampsC % (kLampsFirstGroup + 3);
    const uint32_t d = s.lampsD % (kLampsSecondGroup + 3);
    group(0, kLampsFirstGroup, c);
    // The nodes of the second group follow directly after those of the first.
    group(kLampsFirstGroup, kLampsSecondGroup, d);
    s.lampsC = (c + 1) % (kLampsFirstGroup + 3);
    s.lampsD = (d + 1) % (kLampsSecondGroup + 3);
}

// The two scrolls advance on each call without a timer, so their speed follows the frame rate;
// only the texture frames are paced.
void CStageScene::StepProgram4() {
    LightProgramState& s = g_state;
    // Going back to 0 after a full turn causes no visible jump, as the sine is close to 0 on both
    // sides. Angle A takes about 6283 calls for a turn, angle B about 1571.
    if (s.seaAngleA > kTwoPi) {
        s.seaAngleA = 0;
    }
    if (s.seaAngleB > kTwoPi) {
        s.seaAngleB = 0;
    }
    s.seaAngleA += 0.001f;
    s.seaAngleB += 0.004f;
    // The sine makes the materials sway instead of run: material 3 within 0.25 either way,
    // material 4 within 0.5.
    ScrollMaterial(3, 0, 0, -0.25f * std::sin(s.seaAngleB));
    ScrollMaterial(4, 0, 0.5f * std::sin(s.seaAngleA), 0);
    if (FrameTimeUp(&stepTime, 100)) {
        // Both nodes show the same frame number, so the counter is advanced once by hand; calling
        // NextOf for each node would advance it twice.
        const uint32_t i = s.seaFrame % 32;
        SetNodeTexture(0, Frame(0, i));
        SetNodeTexture(1, Frame(1, i));
        s.seaFrame = i + 1 >= 32 ? 0 : i + 1;
    }
}

void CStageScene::StepProgram5() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 500)) {
        // The pairing is crossed: node 1 plays array 0 and node 0 plays array 1.
        SetNodeTexture(1, Frame(0, NextOf(s.xmasA, 4)));
        SetNodeTexture(0, Frame(1, NextOf(s.xmasB, 4)));
    }
}

void CStageScene::StepProgram10() {
    LightProgramState& s = g_state;
    if (!FrameTimeUp(&stepTime, 30)) {
        return;
    }
    // Two copies of the house 2168 apart: the one that leaves at one end comes back at
    // the other, an endless backdrop.
    for (float* x : {&s.houseX1, &s.houseX2}) {
        *x -= 1.0f;
        // A copy jumps by 4336, twice the spacing, and so lands one width behind the other copy.
        // At one unit per step that is 4336 steps for a full round.
        if (*x <= -2168.0f) {
            *x = 2168.0f;
        }
    }
    // The positions move on even when the nodes are absent; the check only guards the two indexes.
    if (nodes.size() >= 2) {
        nodes[0]->SetPositionXYZ(s.houseX1, 0, 0);
        nodes[1]->SetPositionXYZ(s.houseX2, 0, 0);
        nodes[0]->SetDirty();
        nodes[1]->SetDirty();
    }
}

// The ribbon scrolls on each call, while the texture frames below wait for the 300 gate.
void CStageScene::StepProgram11() {
    LightProgramState& s = g_state;
    ScrollMaterial(1, 0, 0, s.ribbonV);
    // At 0.003 a call, the offset gets back to 0 after about 334 calls.
    s.ribbonV += 0.003f;
    if (s.ribbonV >= 1.0f) {
        s.ribbonV = 0;
    }
    if (FrameTimeUp(&stepTime, 300)) {
        SetNodeTexture(3, Frame(0, NextOf(s.didengFrame, 4)));
        SetNodeTexture(6, Frame(1, NextOf(s.jiguangFrame, 9)));
        // Node 2 changes on every second pass only, half as often as nodes 3 and 6. The exclusive
        // or flips its frame between 0 and 1.
        if (s.clubTicks % 2 == 0) {
            SetNodeTexture(2, Frame(2, s.dengguangFrame));
            s.dengguangFrame ^= 1u;
        }
        ++s.clubTicks;
    }
}

void CStageScene::StepProgram12() {
    LightProgramState& s = g_state;
    // The board rests 2 s at its start and at its half, else it scrolls every frame.
    const bool hold = s.boardV == 0.0f || (s.boardV > 0.5f && s.boardPrevV < 0.5f);
    // boardV is the offset to show next and boardPrevV the one shown last, so the half counts as
    // reached only on the first step past 0.5, about 0.498 to 0.501.
    bool step = !hold;
    if (hold) {
        step = FrameTimeUp(&s.boardTime, 2000);
    } else {
        // While the board scrolls, its timer is kept at the current time, so a rest is measured
        // from its own beginning and not from the previous rest. Without a kernel or clock the
        // time falls back to 0.
        ILocalTime* clock = g_pKernel != nullptr ? g_pKernel->GetLocalTime() : nullptr;
        s.boardTime = clock != nullptr ? clock->GetTime() : 0;
    }
    if (step) {
        ScrollMaterial(0, 0, 0, s.boardV);
        ScrollMaterial(0, 1, 0, s.boardV);
        // Has to be stored before boardV grows. It also ends the rest at the half: once the held
        // step has run, boardPrevV is above 0.5 too.
        s.boardPrevV = s.boardV;
        s.boardV += 0.003f;
        // Exactly 0 is assigned here, which the equality test for the rest at the start relies on.
        if (s.boardV >= 1.0f) {
            s.boardV = 0;
        }
    }
    if (FrameTimeUp(&stepTime, 300)) {
        SetNodeTexture(1, Frame(0, NextOf(s.crowdFrame, 9)));
        SetNodeTexture(2, Frame(1, NextOf(s.flashFrame, 4)));
    }
}

void CStageScene::StepProgram14() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 50)) {
        if (s.coralB >= 1.0f) {
            s.coralB = 0;
        }
        if (s.coralC >= 1.0f) {
            s.coralC = 0;
        }
        // Nodes 1 to 3 scroll by coralB and nodes 4 to 6 at twice that speed. When coralB reaches
        // 1 the doubled offset is 2, also a whole number, so one reset suits both on a repeating
        // texture.
        for (uint32_t k = 1; k <= 3; ++k) {
            ScrollMaterial(k, 0, 0, -s.coralB);
            ScrollMaterial(k + 3, 0, 0, -2.0f * s.coralB);
        }
        ScrollMaterial(0, 0, s.coralC, 0);
        s.coralB += 0.004f;
        s.coralC += 0.016f;
    }
    // Has its own timer, so the screen keeps its pace whatever the coral does: 28 frames of 250 ms
    // take 7 s.
    if (FrameTimeUp(&s.seaScreenTime, 250)) {
        SetNodeTexture(7, Frame(0, NextOf(s.seaScreenFrame, 28)));
    }
}

void CStageScene::StepProgram15() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 50)) {
        // Tested before use, so an offset of 1 or more is not shown. A pass takes about 334 steps
        // of 50 ms, near 17 s.
        if (s.uvV15 >= 1.0f) {
            s.uvV15 = 0;
        }
        ScrollMaterial(0, 0, 0, s.uvV15);
        s.uvV15 += 0.003f;
    }
}

void CStageScene::StepProgram17() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 150)) {
        SetNodeTexture(0, Frame(0, NextOf(s.tvFrame17, 30)));
    }
    // Stands outside the timer and so runs on each call, not only when the frame changes.
    ExtrasStep();
}

void CStageScene::StepProgram18() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 500)) {
        SetNodeTexture(3, Frame(0, NextOf(s.neonFrame, 12)));
        SetNodeTexture(5, Frame(1, NextOf(s.boatScreenFrame, 4)));
    }
    // Ink, water and spin each own a time field. Sharing stepTime would tie their periods to the
    // 500 gate above.
    if (FrameTimeUp(&s.inkTime, 125)) {
        SetNodeTexture(6, Frame(2, NextOf(s.inkFrame, 5)));
    }
    if (FrameTimeUp(&s.waterTime, 150)) {
        SetNodeTexture(7, Frame(3, NextOf(s.waterFrame, 10)));
    }
    if (FrameTimeUp(&s.spinTime, 100)) {
        if (s.spinU >= 1.0f) {
            s.spinU = 0;
        }
        // The offset moves by 0.03 each 100 ms, so one turn takes about 34 steps, or 3.4 s.
        ScrollMaterial(8, 0, s.spinU, 0);
        s.spinU += 0.03f;
    }
    ExtrasStep();
}

void CStageScene::StepProgram19() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 200)) {
        // Three frames of 200 ms on node 15, a loop of 0.6 s.
        SetNodeTexture(15, Frame(0, NextOf(s.pkFrame, 3)));
    }
}

void CStageScene::StepProgram20() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 300)) {
        if (s.tvV20 > 1.0f) {
            s.tvV20 = 0;
        }
        ScrollMaterial(0, 0, 0, s.tvV20);
        s.tvV20 += 0.03f;
    }
    // Runs apart from the scroll above: 24 frames of 80 ms loop in just under 2 s.
    if (FrameTimeUp(&s.vt6Time, 80)) {
        SetNodeTexture(1, Frame(0, NextOf(s.vt6Frame, 24)));
    }
}

void CStageScene::StepProgram21() {
    LightProgramState& s = g_state;
    if (!FrameTimeUp(&stepTime, 100)) {
        return;
    }
    const uint32_t p = s.saloonCounter % kSaloonSteps;
    s.saloonCounter = p;
    for (uint32_t k = 0; k < kSaloonLamps; ++k) {
        // Lamp k is node 12 + k, and the pattern value, 0 or 1, is itself the frame number within
        // array 0.
        SetNodeTexture(12 + k, Frame(0, SaloonPatterns()[p][k]));
    }
    s.saloonCounter = p + 1;
}

void CStageScene::StepProgram22() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 1000)) {
        SetNodeTexture(0, Frame(0, s.tombFrame));
        SetNodeTexture(7, Frame(1, s.tombFrame));
        // Flipped only after both nodes are set, so they show the same frame number.
        s.tombFrame ^= 1u;
    }
    if (FrameTimeUp(&s.ghostTime, 125)) {
        SetNodeTexture(1, Frame(2, s.ghostFrame));
        s.ghostFrame ^= 1u;
    }
    if (FrameTimeUp(&s.fireTime, 150)) {
        // The will-o'-the-wisps are billboards: their texture changes with the frame.
        glowFrame = Frame(3, NextOf(s.fireFrame, 3));
        // The sets hold their own texture pointer, so each one has to be given the new frame. The
        // entries of glowSets must not be null.
        for (CBillboardSet* set : glowSets) {
            set->texture = glowFrame;
        }
    }
    // Same period as the ghost above but with its own timer and frame, so the two need not flip
    // together.
    if (FrameTimeUp(&s.ghost2Time, 125)) {
        SetNodeTexture(3, Frame(4, s.ghost2Frame));
        s.ghost2Frame ^= 1u;
    }
}

void CStageScene::StepProgram24() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 500)) {
        SetNodeTexture(1, Frame(0, NextOf(s.signFrame24, 5)));
    }
}

void CStageScene::StepProgram25() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 50)) {
        SetNodeTexture(1, Frame(0, NextOf(s.butterfly[0], 4)));
    }
    static const uint32_t kPeriods[3] = {40, 60, 30};
    // Nodes 2 to 4 play arrays 1 to 3 with the counters butterfly[1] to butterfly[3]; slot 0
    // belongs to node 1 above. Four frames at 40, 60 and 30 ms loop in 160, 240 and 120 ms.
    for (uint32_t b = 0; b < 3; ++b) {
        if (FrameTimeUp(&s.butterflyTime[b], kPeriods[b])) {
            SetNodeTexture(2 + b, Frame(1 + b, NextOf(s.butterfly[1 + b], 4)));
        }
    }
    if (FrameTimeUp(&s.grassTime, 50)) {
        if (s.grassV >= 1.0f) {
            s.grassV = 0;
        }
        ScrollMaterial(0, 0, 0, s.grassV);
        s.grassV += 0.05f;
    }
}

void CStageScene::StepProgram26() {
    LightProgramState& s = g_state;
    if (!FrameTimeUp(&stepTime, 200)) {
        return;
    }
    // A building whose flag is clear shows its first frame and starts over next time.
    const auto cycle = [this](int32_t flag, uint32_t& counter, uint32_t count,
                              std::initializer_list<std::pair<uint32_t, uint32_t>> shows) {
        uint32_t frame = 0;
        // NextOf is called once per building, before the loop, so all nodes of that building show
        // the same frame number.
        if (flag != 0) {
            frame = NextOf(counter, count);
        } else {
            counter = 0;
        }
        for (const auto& [object, array] : shows) {
            SetNodeTexture(object, Frame(array, frame));
        }
    };
    // Each pair is a node and its texture array. The lamps drive two nodes, 7 and 8, from one
    // counter.
    cycle(highlightFlags[kLamps], s.lampsFrame26, 5, {{7, 2}, {8, 3}});
    cycle(highlightFlags[kExit], s.exitFrame, 4, {{9, 4}});
    cycle(highlightFlags[kHome], s.homeFrame, 11, {{0, 0}});
    cycle(highlightFlags[kBoard], s.boardFrame26, 5, {{2, 1}});
    cycle(highlightFlags[kPlayZone], s.playFrame, 4, {{13, 5}});
}

void CStageScene::StepProgram27() {
    LightProgramState& s = g_state;
    if (FrameTimeUp(&stepTime, 150)) {
        const uint32_t p = s.roomLampCounter % kRoomLampSteps;
        for (uint32_t k = 0; k < kRoomLamps; ++k) {
            // The lamp nodes start at 5. The pattern value picks frame 0 or 1 of array 1.
            SetNodeAllTextures(5 + k, Frame(1, RoomLampPatterns()[p][k]));
        }
        s.roomLampCounter = (p + 1) % kRoomLampSteps;
    }
    if (FrameTimeUp(&s.roomTvTime, 125)) {
        SetNodeTexture(0, Frame(0, NextOf(s.roomTvFrame, 21)));
    }
}

void CStageScene::StepProgram29() {
    LightProgramState& s = g_state;
    // The room's backdrop glides up to 0.45 and back, slower near the bottom, and rests
    // at 0.
    if (s.nightV >= 0.45f) {
        // The limits are applied before the scroll, so an overshoot from the last step is not
        // shown. The fall starts at 0.00875 a step: 0.45 down to 0.1 is about 40 steps, or 2 s.
        s.nightV = 0.45f;
        s.nightDown = 1;
        s.nightStep = -0.00875f;
    }
    if (s.nightV <= 0.0f) {
        s.nightV = 0;
        s.nightDown = 0;
        // The climb to 0.45 takes about 130 steps of 50 ms, or 6.5 s.
        s.nightStep = 0.0034615383f;
    }
    // nightDown limits the slower step to the way down; without it the climb would be turned back
    // as soon as it began. The last 0.1 takes about 30 steps.
    if (s.nightDown != 0 && s.nightV <= 0.1f) {
        s.nightStep = -0.0033333334f;
    }
    // The longer period applies only at exactly 0, which the clamp above guarantees at the bottom.
    if (FrameTimeUp(&s.nightScrollTime, s.nightV != 0.0f ? 50u : 500u)) {
        ScrollMaterial(0, 0, 0, s.nightV);
        s.nightV += s.nightStep;
    }
    // Three loops of 4, 18 and 9 frames share this gate, so the combined picture repeats after 36
    // steps, or 21.6 s.
    if (FrameTimeUp(&s.nightTime600, 600)) {
        SetNodeTexture(1, Frame(0, NextOf(s.tang1Frame, 4)));
        SetNodeTexture(2, Frame(1, NextOf(s.tang2Frame, 18)));
        SetNodeTexture(3, Frame(2, NextOf(s.xinFrame, 9)));
    }
    if (FrameTimeUp(&s.nightTime700, 700)) {
        SetNodeTexture(4, Frame(3, NextOf(s.nightLampFrame, 6)));
    }
}
