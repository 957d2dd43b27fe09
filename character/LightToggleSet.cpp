/*
 * Drives paired-texture parts of a scene model through light programs. The constructor finds a
 * model part for each name pair and loads the paired texture; SetLit then trades the two textures
 * and the draw states. Update is the driver: from idle it picks a program, on the next call starts
 * it, and on later calls steps it until a step returns 0. Both programs share programTime and
 * phase, so only one can run at a time.
 */
#include "character/LightToggleSet.h"

#include <strings.h>

#include <utility>

#include "system/FrameClock.h"
#include "system/Mesh.h"
#include "system/ModelInstance.h"
#include "system/Random.h"
#include "system/TextureMgr.h"

void LightToggle::SetLit(int32_t newState) {
    // A second swap would undo the first, so a repeated state must not reach the swap below.
    if (newState == state) {
        return;
    }
    state = newState;
    if (part == nullptr) {
        return;
    }
    MeshMaterial* material = part->GetMaterial();
    if (material != nullptr) {
        std::swap(material->texture, texture);
    }
    if (state == 1) {
        part->alphaFunc = CMP_ALWAYS;
        part->alphaRef = 0;
        part->srcBlend = BLEND_SRCALPHA;
        part->dstBlend = BLEND_INVSRCALPHA;
        part->bucket = 2;
    } else {
        part->alphaFunc = CMP_GREATER;
        part->alphaRef = 160;
        part->srcBlend = BLEND_ONE;
        part->dstBlend = BLEND_ZERO;
        part->bucket = 1;
    }
}

CLightToggleSet::CLightToggleSet(CModelInstance* instance, const char* const* names,
                                 uint32_t count) {
    // An odd last name has no partner and is dropped: 5 names make 2 entries.
    entries.resize(count / 2);
    for (uint32_t p = 0; p < entries.size(); ++p) {
        const char* own = names[2 * p];
        const char* paired = names[2 * p + 1];
        const uint32_t parts = instance != nullptr ? instance->GetPartCount() : 0;
        for (uint32_t i = 0; i < parts; ++i) {
            CMeshInstance* part = instance->GetPart(i);
            const MeshMaterial* material = part != nullptr ? part->GetMaterial() : nullptr;
            if (material != nullptr && strcasecmp(material->textureName, own) == 0) {
                entries[p].part = part;
                break;
            }
        }
        if (entries[p].part != nullptr && g_pTextureMgr != nullptr) {
            g_pTextureMgr->LoadTexture(&entries[p].texture, paired, 1, true, false);
        }
    }
}

CLightToggleSet::~CLightToggleSet() {
    // The model is shared: leave its materials as they came.
    for (LightToggle& e : entries) {
        // Lighting first swaps the own texture back into the material, so the handle released next
        // is the paired one.
        e.SetLit(1);
        if (e.texture != 0 && g_pTextureMgr != nullptr) {
            g_pTextureMgr->ReleaseTexture(e.texture);
        }
    }
}

void CLightToggleSet::AllOff() {
    for (LightToggle& e : entries) {
        e.SetLit(0);
    }
}

void CLightToggleSet::StartFlash() {
    programTime = FrameTime();
    phase = 0;
    for (LightToggle& e : entries) {
        e.SetLit(1);
    }
}

int CLightToggleSet::StepFlash() {
    if (!FrameTimeUp(&programTime, kFlashMs)) {
        return 1;
    }
    // Phase 0 is the lit stage: after 700 ms the letters go dark, and a second 700 ms ends the
    // program.
    if (phase == 0) {
        AllOff();
        phase = 1;
        return 1;
    }
    return 0;
}

void CLightToggleSet::StartChase() {
    programTime = FrameTime();
    litCount = 0;
    phase = 0;
    AllOff();
}

int CLightToggleSet::StepChase() {
    if (!FrameTimeUp(&programTime, kChaseMs)) {
        return 1;
    }
    // With 3 entries the lit count runs 1, 2, 3, then 2, 1, 0, and the seventh period returns 0.
    if (phase == 0) {
        ++litCount;
        if (litCount >= entries.size()) {
            phase = 1;
        }
    } else if (phase == 1) {
        if (litCount > 0) {
            --litCount;
        }
        if (litCount == 0) {
            phase = 2;
        }
    } else {
        return 0;
    }
    for (uint32_t i = 0; i < entries.size(); ++i) {
        entries[i].SetLit(i < litCount ? 1 : 0);
    }
    return 1;
}

void CLightToggleSet::Update() {
    if (program == kIdle) {
        // The flag is read only while idle, so clearing it lets a running program finish.
        if (!enabled) {
            return;
        }
        program = (GameRandom()() & 2u) != 0 ? kChase : kFlash;
        running = false;
        return;
    }
    if (!running) {
        if (program == kFlash) {
            StartFlash();
        } else {
            StartChase();
        }
        running = true;
        return;
    }
    const int more = program == kFlash ? StepFlash() : StepChase();
    if (more == 0) {
        program = kIdle;
    }
}
