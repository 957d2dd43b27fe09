// Control effects: changes of a node over time (picture sequences, fades, rotations,
// scalings, moves). The node owns its effects and ticks each once a frame; the effects
// step on the node's clock, except Circumgyrate, which steps on the millisecond clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "2DControl/Delegate.h"
#include "platform/d3dx/D3dxMath.h"

namespace Ctl2D {

class CUINode;

constexpr uint32_t kEndless = 0xFFFFFFFFu;

class IEffect {
public:
    virtual ~IEffect() = default;
    virtual void Update() = 0;
    virtual bool IsDead() = 0;
    virtual void SetStopped(bool stopped) = 0;
    virtual bool IsStopped() = 0;
    virtual const char* GetTypeName() = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* GetName() = 0;
    virtual void Rewind() = 0;
    virtual void SetElapse(uint32_t ms) = 0;
};

// What every effect's constructor takes.
struct EffectParams {
    CUINode* node = nullptr;
    uint32_t elapse = 50;      // step time in ms; 0 reads as 1
    uint32_t startTime = 0;    // node clock from which it may start
    uint32_t limit = kEndless; // repetitions
    bool running = false;      // starts at once
};

// A benchmark's seam: every effect then runs its whole period in one step of 1 ms, and
// the UI manager's fades take 0 ms. Set before the layouts are built.
void SetInstantTransitions(bool instant);
bool InstantTransitions();

class CEftBase : public IEffect {
public:
    // Attaches itself to the node.
    explicit CEftBase(const EffectParams& params);
    ~CEftBase() override = default;

    bool IsDead() override { return m_dead; }
    void SetStopped(bool stopped) override { m_stopped = stopped; }
    bool IsStopped() override { return m_stopped; }
    void SetName(const char* name) override { m_name = name ? name : ""; }
    const char* GetName() override { return m_name.c_str(); }
    void Rewind() override;
    void SetElapse(uint32_t ms) override;

    bool IsRunning() const { return m_running; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetElapse() const { return m_elapse; }
    CDelegateList& StartList() { return m_startList; }
    CDelegateList& FinishList() { return m_finishList; }
    CDelegateList& CycleList() { return m_cycleList; }

protected:
    bool LimitReached() const { return m_limit != kEndless && m_count >= m_limit; }
    // The common stepping on the node clock: Begin at the first step, Step for each.
    void StepOnNodeClock();
    virtual void Begin() {}
    virtual void Step() {}
    // Steps per period (never below one step: a short period lands on the end at once).
    float StepsPerPeriod(uint32_t period) const;
    // Rewinds (the target back at its start value) and holds the effect there without
    // firing the finish list: whoever stops it has no end to react to. A Restart plays it
    // again.
    void StopAtStart();

    bool m_running = false;
    CUINode* m_node = nullptr;
    uint32_t m_elapse = 50;
    uint32_t m_lastStep = 0;
    uint32_t m_limit = kEndless;
    uint32_t m_count = 0;
    uint32_t m_startTime = 0;
    bool m_dead = false;
    bool m_stopped = false;
    std::string m_name;
    CDelegateList m_startList;
    CDelegateList m_finishList;
    CDelegateList m_cycleList;

private:
    void OnFinish(CEftBase*) { m_stopped = true; }
    void OnCycle(CEftBase*) { ++m_count; }
};

// One or two values moving from a start to an end, and back when backward is set.
struct Ramp {
    float start = 0, end = 0, value = 0, change = 0;
};

struct AlphaBlendParams : EffectParams {
    float startAlpha = 0, endAlpha = 1;
    uint32_t period = 200;
    bool backward = false;
};

class CEftAlphaBlend : public CEftBase {
public:
    explicit CEftAlphaBlend(const AlphaBlendParams& params);
    void Update() override { StepOnNodeClock(); }
    const char* GetTypeName() override { return "AlphaBlend"; }
    void Rewind() override;
    void SetElapse(uint32_t ms) override;
    void Restart();
    void Stop() { StopAtStart(); }

private:
    void Begin() override;
    void Step() override;
    void Recompute();

    Ramp m_ramp;
    uint32_t m_period;
    bool m_backward;
    bool m_goingBack = false;
};

struct ScaleParams : EffectParams {
    float centreX = 0, centreY = 0;
    float startX = 1, startY = 1, endX = 1, endY = 1;
    uint32_t period = 200;
    bool backward = false;
};

class CEftScale : public CEftBase {
public:
    explicit CEftScale(const ScaleParams& params);
    void Update() override;
    const char* GetTypeName() override { return "Scale"; }
    void Rewind() override;
    void SetElapse(uint32_t ms) override;
    void Restart();
    void Stop() { StopAtStart(); }

private:
    void Begin() override;
    void Step() override;
    void Recompute();
    void Apply();

    float m_centreX, m_centreY;
    Ramp m_x, m_y;
    uint32_t m_period;
    bool m_backward;
    bool m_goingBack = false;
};

struct TransformParams : EffectParams {
    float targetX = 0, targetY = 0;
    uint32_t period = 200;
    bool backward = false;
};

class CEftTransform : public CEftBase {
public:
    explicit CEftTransform(const TransformParams& params);
    void Update() override { StepOnNodeClock(); }
    const char* GetTypeName() override { return "Transform"; }
    void Rewind() override;
    void SetElapse(uint32_t ms) override;
    void Restart();
    void Stop() { StopAtStart(); }

private:
    void Begin() override;
    void Step() override;
    void Recompute();
    void Apply();

    Ramp m_x, m_y;
    uint32_t m_period;
    bool m_backward;
    bool m_goingBack = false;
};

struct CircumgyrateParams : EffectParams {
    float centreX = 0, centreY = 0;
    D3DXVECTOR3 axis{0, 0, 1};
    float startDegrees = 0, endDegrees = 360;
    uint32_t period = 1000;
    bool backward = false;
};

class CEftCircumgyrate : public CEftBase {
public:
    explicit CEftCircumgyrate(const CircumgyrateParams& params);
    void Update() override;
    const char* GetTypeName() override { return "Circumgyrate"; }
    void SetElapse(uint32_t ms) override;
    void Start();
    void SetSpin(uint32_t steps, float speed);
    void SetTargetParams(uint32_t steps, float targetRadians);
    // startRadians 10000.0: from the current angle.
    void SetRotation(float endDegrees, float startRadians, uint32_t limit);

    static constexpr float kCurrentAngle = 10000.0f;
    float GetAngle() const { return m_angle; }
    float GetSpeed() const { return m_speed; }

private:
    void SetNodeRotation();

    float m_centreX, m_centreY;
    D3DXVECTOR3 m_axis;
    float m_start, m_end;
    uint32_t m_period;
    bool m_backward;
    bool m_goingBack = false;
    float m_angle = 0;
    float m_speed = 0, m_ceiling = 0, m_floor = 0, m_accel = 0;
    bool m_targetPending = false;
    float m_target = 0;
    uint32_t m_targetSteps = 0;
    bool m_holdAtLast = false;
};

struct AnimationParams : EffectParams {
    std::vector<uint32_t> frames;
};

class CEftAnimation : public CEftBase {
public:
    explicit CEftAnimation(const AnimationParams& params);
    void Update() override { StepOnNodeClock(); }
    const char* GetTypeName() override { return "Animation"; }
    void Rewind() override;
    // Plays the frames again from the first.
    void Restart();

    // The frames of the current UI folder's ".an" name from the picture manager.
    void SetAnimation(const char* name);
    // The frames of a ".an" file of the current UI folder.
    void LoadAnimationFile(const char* name);
    void SetPicture(uint32_t handle);
    void SetFrames(const std::vector<uint32_t>& frames);
    void ReleaseFrames();
    const std::vector<uint32_t>& GetFrames() const { return m_frames; }
    std::size_t GetCurrent() const { return m_current; }

private:
    void Begin() override;
    void Step() override;

    std::vector<uint32_t> m_frames;
    std::size_t m_current = 0;
};

} // namespace Ctl2D
