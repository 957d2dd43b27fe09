// A frame animation of UI pictures (a ".an" clip) on one camera-facing billboard: free in
// the scene at a world position, or hung on a character's node at an offset along the
// camera's axes. One frame per period; loops with a random pause of 0 to 7 s between
// cycles, and can hold each new cycle until the owner allows it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx/D3dxMath.h"

class CBillboardSet;
class CSceneNode;

class CBillboardAnim {
public:
    CBillboardAnim() = default;
    ~CBillboardAnim();
    CBillboardAnim(const CBillboardAnim&) = delete;
    CBillboardAnim& operator=(const CBillboardAnim&) = delete;

    // The clip's frames from the UI picture manager; without frames no set exists after.
    // owner: the scene node of the character to hang on, or null for the scene's root.
    void Attach(const char* clip, const D3DXVECTOR2& size, float x, float y, float z, float scale,
                CSceneNode* owner);
    // Attach with the frames already looked up.
    void AttachFrames(const std::vector<uint32_t>& frames, const D3DXVECTOR2& size, float x,
                      float y, float z, float scale, CSceneNode* owner);
    // Once a frame. Nothing while hidden or without a set.
    void Update(uint32_t period, bool noPause, bool waitForContinue);
    void SetVisible(bool visible);
    void SetLoop(bool loop);
    void SetContinue(bool allowed) { m_continue = allowed; }
    // The set's local position; a zero vector without a set.
    const D3DXVECTOR3& GetPosition() const;
    void SetPosition(const D3DXVECTOR3& position);
    void SetFrame(uint32_t texture);

    CBillboardSet* GetSet() const { return m_set; }
    uint32_t GetFrame() const { return m_frame; }
    // The pictures of the clip (one after SetFrame); a clip that has played through without
    // looping stands at this index.
    uint32_t GetFrameCount() const { return static_cast<uint32_t>(m_frames.size()); }
    int32_t GetPause() const { return m_pause; }
    bool IsVisible() const { return m_visible; }

private:
    void Advance();

    std::vector<uint32_t> m_frames;
    CBillboardSet* m_set = nullptr;
    CSceneNode* m_parent = nullptr;
    uint32_t m_frame = 0;
    bool m_visible = true;
    bool m_loop = true;
    uint32_t m_lastTime = 0; // 0: never started
    int32_t m_pause = 0;     // seconds, waited at the end of this cycle
    bool m_continue = false;
};
