/*
 * Plays a list of textures on a billboard set that this class creates and deletes. Attach turns a
 * clip name into textures for AttachFrames, which builds the set and hangs it in the scene tree.
 * Update then decides when a step is due, and Advance makes it by swapping the set's texture.
 */
#include "system/BillboardAnim.h"

#include <cstdlib>

#include "platform/clock/Utilix.h"
#include "system/BillboardSet.h"
#include "system/FrameClock.h"
#include "system/RenderQueue.h"
#include "system/UIPicMgr.h"

namespace {

const D3DXVECTOR3 kNoPosition(0, 0, 0);

} // namespace

CBillboardAnim::~CBillboardAnim() {
    delete m_set; // leaves its parent
}

void CBillboardAnim::Attach(const char* clip, const D3DXVECTOR2& size, float x, float y, float z,
                            float scale, CSceneNode* owner) {
    std::vector<uint32_t> frames;
    if (g_pUIPicMgr != nullptr && clip != nullptr) {
        g_pUIPicMgr->GetPicture(clip, &frames);
    }
    AttachFrames(frames, size, x, y, z, scale, owner);
}

void CBillboardAnim::AttachFrames(const std::vector<uint32_t>& frames, const D3DXVECTOR2& size,
                                  float x, float y, float z, float scale, CSceneNode* owner) {
    // The old set goes first and both pointers are nulled, so the early returns below leave no
    // set, and Update and SetVisible then do nothing.
    delete m_set;
    m_set = nullptr;
    m_parent = nullptr;
    m_frames = frames;
    if (m_frames.empty()) {
        return;
    }
    m_frame = 0;
    CSceneNode* parent = owner;
    if (parent == nullptr) {
        if (g_pRenderQueue == nullptr) {
            return;
        }
        parent = g_pRenderQueue->GetRoot();
    }
    m_parent = parent;
    m_set = CBillboardSet::CreateInstance();
    // A free set carries the position itself, so SetPosition moves it. On an owner the offset goes
    // into the quad instead, and orientation 1 lays it along the camera's axes.
    if (owner == nullptr) {
        m_set->CreateBillboard(D3DXVECTOR3(0, 0, 0), size);
        m_set->SetPositionXYZ(x, y, z);
    } else {
        m_set->CreateBillboard(D3DXVECTOR3(x, y, z), size);
        m_set->orientation = 1;
        m_set->SetPositionXYZ(0, 0, -1);
    }
    m_set->texture = m_frames[0];
    m_set->srcBlend = BLEND_SRCALPHA;
    m_set->dstBlend = BLEND_INVSRCALPHA;
    m_set->bucket = 2;
    m_set->SetScaleXYZ(scale, scale, scale);
    m_set->SetDirty();
    m_parent->AddChild(m_set);
}

void CBillboardAnim::Update(uint32_t period, bool noPause, bool waitForContinue) {
    ILocalTime* clock = FrameClock();
    if (m_set == nullptr || !m_visible || clock == nullptr) {
        return;
    }
    if (m_frame != 0) {
        if (!clock->IsTimeUp(&m_lastTime, period, 1)) {
            return;
        }
    } else if (m_lastTime == 0) {
        m_lastTime = clock->GetTime();
    } else if (!noPause) {
        if (!clock->IsTimeUp(&m_lastTime, static_cast<uint32_t>(m_pause) * 1000u, 1)) {
            return;
        }
        // Zeroed so that a clip held by waitForContinue does not owe the same pause again; the
        // next one is drawn only when the new cycle starts.
        m_pause = 0;
        if (waitForContinue && !m_continue) {
            return;
        }
        m_pause = std::rand() % 8;
    }
    Advance();
}

void CBillboardAnim::Advance() {
    const auto count = static_cast<uint32_t>(m_frames.size());
    ++m_frame;
    // With four frames the fourth step from index 0 reaches 4: it wraps to 0 or, without looping,
    // parks at 4 while the texture stays m_frames[3].
    if (m_frame >= count) {
        if (!m_loop) {
            m_frame = count; // stays on the last frame
            return;
        }
        m_frame = 0;
    }
    m_set->texture = m_frames[m_frame];
}

// Hiding takes the set out of the tree but keeps it in m_set, so showing it again needs no new
// Attach.
void CBillboardAnim::SetVisible(bool visible) {
    if (visible == m_visible || m_set == nullptr || m_parent == nullptr) {
        return;
    }
    m_visible = visible;
    if (visible) {
        m_parent->AddChild(m_set);
    } else {
        m_parent->RemoveChild(m_set);
    }
}

void CBillboardAnim::SetLoop(bool loop) {
    m_loop = loop;
    if (loop) {
        m_frame = 0;
    }
}

const D3DXVECTOR3& CBillboardAnim::GetPosition() const {
    return m_set != nullptr ? m_set->GetLocalPosition() : kNoPosition;
}

void CBillboardAnim::SetPosition(const D3DXVECTOR3& position) {
    if (m_set != nullptr) {
        m_set->SetPosition(position);
    }
}

void CBillboardAnim::SetFrame(uint32_t texture) {
    if (m_set == nullptr) {
        return;
    }
    m_frames.assign(1, texture);
    m_set->texture = texture;
}
