/*
 * Changes a shared material's texture or offsets for one instance's draw. Scrolling advances in
 * Update, while frame animation steps in Apply itself.
 */
#include "system/MaterialCtrl.h"

#include <utility>

#include "platform/clock/Utilix.h"
#include "system/FrameClock.h"
#include "system/Mesh.h"

namespace {

// Takes off one span of 16, so 16.5 becomes 0.5; a whole number of repeats leaves a tiling texture
// in place.
float Wrap16(float v) {
    if (v > 16.0f) {
        v -= 16.0f;
    } else if (v < -16.0f) {
        v += 16.0f;
    }
    return v;
}

} // namespace

// Between Apply and Restore m_texture holds the material's own texture, so the two calls must
// alternate.
void CTextureSwapCtrl::Apply() {
    std::swap(m_material->texture, m_texture);
}

void CTextureSwapCtrl::Restore() {
    std::swap(m_material->texture, m_texture);
}

CUVScrollCtrl::CUVScrollCtrl(MeshMaterial* material, float uSpeed, float vSpeed)
    : IMaterialCtrl(material), m_uSpeed(uSpeed), m_vSpeed(vSpeed) {
    m_material->flags |= MATERIAL_TEXOFFSET;
}

void CUVScrollCtrl::Update() {
    ILocalTime* clock = FrameClock();
    const float elapsed = clock != nullptr ? static_cast<float>(clock->GetElapsed()) * 0.001f : 0;
    m_u = Wrap16(m_u + m_uSpeed * elapsed);
    m_v = Wrap16(m_v + m_vSpeed * elapsed);
}

void CUVScrollCtrl::Apply() {
    m_material->offsetU = m_u;
    m_material->offsetV = m_v;
}

CFrameAnimCtrl::CFrameAnimCtrl(MeshMaterial* material, const TexAnimList* frames)
    : IMaterialCtrl(material), m_saved(material->texture), m_frames(frames) {}

void CFrameAnimCtrl::Apply() {
    const std::vector<uint32_t>& list = m_frames->frames;
    if (list.empty()) {
        return; // no frame to show: the material keeps what it has
    }
    if (m_index >= list.size()) {
        m_index = 0; // a shorter list replaced the old one
    }
    m_material->texture = list[m_index];
    ILocalTime* clock = FrameClock();
    const int32_t now = clock != nullptr ? static_cast<int32_t>(clock->GetTime()) : 0;
    // The first call only starts the timer, giving frame 0 its full period.
    if (m_changed == -1) {
        m_changed = now;
        return;
    }
    if (now - m_changed >= m_frames->period) {
        m_changed = now;
        // At most one step per call, however late; without loop the index stays on the last frame.
        if (++m_index >= list.size()) {
            m_index = m_frames->loop ? 0 : static_cast<uint32_t>(list.size() - 1);
        }
    }
}

void CFrameAnimCtrl::Restore() {
    m_material->texture = m_saved;
}
