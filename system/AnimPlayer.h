// The animation player of one skeleton: advances a motion with the frame clock, loops or
// stops at the end, cross-fades from the previous pose, and writes the animated bones'
// local matrices.
#pragma once

#include <cstdint>

class CMotion;
class CSkeleton;

class CAnimPlayer {
public:
    enum Flags : uint32_t {
        kPlaying = 0x01,
        kCrossFading = 0x02,
        kFirstUpdate = 0x04,
        kBackwards = 0x10,
    };
    static constexpr float kSpeed = 0.03f; // motion units per millisecond

    explicit CAnimPlayer(CSkeleton* skeleton) : m_skeleton(skeleton) {}

    // Start and end both 0: the whole motion. Start above end plays backwards. The
    // player holds no reference: the caller keeps the motion alive while it plays.
    void Play(const CMotion* motion, bool crossFade, float start, float end);
    void Update(uint32_t elapsedMs);
    // The time reduced into the motion's length in one step.
    float WrapTime(float t) const;

    void SetLoop(int32_t loop) { m_loop = loop; }
    int32_t GetLoop() const { return m_loop; }
    void Stop() { m_flags &= ~kPlaying; }
    // Motion units per millisecond (dance steps play at their own rate).
    void SetSpeed(float speed) { m_speed = speed; }
    float GetSpeed() const { return m_speed; }
    bool IsPlaying() const { return (m_flags & kPlaying) != 0; }
    uint32_t GetFlags() const { return m_flags; }
    float GetTime() const { return m_time; }
    // Moves the playback to t, reduced into the motion's length.
    void SetTime(float t) {
        m_time = WrapTime(t);
        m_wrapped = m_time;
    }
    float GetWrappedTime() const { return m_wrapped; }
    float GetBlendWeight() const { return m_blend; }
    const CMotion* GetMotion() const { return m_motion; }

private:
    void Evaluate();

    int32_t m_loop = 1;
    const CMotion* m_motion = nullptr;
    CSkeleton* m_skeleton;
    float m_time = 0;
    float m_wrapped = 0;
    float m_start = 0;
    float m_end = 0;
    float m_blend = 0;
    uint32_t m_flags = 0;
    float m_speed = kSpeed;
};
