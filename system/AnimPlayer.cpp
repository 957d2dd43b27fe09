/*
 * Plays a motion on a skeleton. Play sets the range and direction and can save the old pose for a
 * fade; Update then moves m_time and the fade weight by the elapsed milliseconds, and Evaluate
 * samples the tracks at m_wrapped and writes the local matrices of the tracked bones. m_time stays
 * unwrapped during playback for the test against m_end, so a range longer than the motion repeats
 * it, while m_wrapped is the time the keys are read with.
 */
#include "system/AnimPlayer.h"

#include <cmath>

#include "system/Motion.h"
#include "system/Skeleton.h"

void CAnimPlayer::Play(const CMotion* motion, bool crossFade, float start, float end) {
    if (motion == nullptr) {
        return;
    }
    m_motion = motion;
    m_flags |= kPlaying | kFirstUpdate;
    m_start = start;
    m_end = end;
    if (start == 0.0f && end == 0.0f) {
        m_end = motion->GetLength();
    }
    if (m_start > m_end) {
        m_flags |= kBackwards;
    } else {
        m_flags &= ~kBackwards;
    }
    m_time = m_start;
    m_wrapped = WrapTime(m_start);
    if (crossFade && m_skeleton->IsPosed()) {
        for (uint32_t i = 0; i < m_skeleton->GetBoneCount(); ++i) {
            Bone* bone = m_skeleton->GetBone(i);
            // Evaluate leaves unblended key values in these fields, the rotation with its w
            // already negated, so the saved pose has the form it is later blended in.
            bone->savedRotation = bone->rotation;
            bone->savedPosition = bone->position;
            bone->savedScale = bone->scale;
        }
        m_flags |= kCrossFading;
        m_blend = 1.0f;
    }
}

float CAnimPlayer::WrapTime(float t) const {
    const float length = m_motion != nullptr ? m_motion->GetLength() : 0.0f;
    // Negative times and a t equal to the length come back unchanged. With length 30, t = 75 gives
    // 75 - 30 * 2 = 15, and t = 60 gives 30 rather than 0.
    if (!(length > 0.0f) || !(t > length)) {
        return t;
    }
    // What subtracting the length while t exceeds it gives, in one step.
    const float wrapped = t - length * (std::ceil(t / length) - 1.0f);
    // An infinite t turns into NaN above, which must not reach the key search.
    return std::isfinite(wrapped) ? wrapped : 0.0f;
}

void CAnimPlayer::Update(uint32_t elapsedMs) {
    if (m_motion == nullptr) {
        return;
    }
    float dt = static_cast<float>(elapsedMs);
    if ((m_flags & kPlaying) != 0) {
        if ((m_flags & kFirstUpdate) != 0) {
            // Time spent before the first update neither advances the motion nor uses up a new
            // fade, so the start frame is shown.
            dt = 0.0f;
            m_flags &= ~kFirstUpdate;
        }
        const float step = dt * m_speed;
        bool passed = false;
        if ((m_flags & kBackwards) == 0) {
            m_time += step;
            passed = m_time > m_end;
        } else {
            m_time -= step;
            passed = m_time < m_end;
        }
        if (passed) {
            if (m_loop != 0) {
                // The overshoot is dropped: in a range of 0 to 30, 29.9 plus a step of 0.48
                // restarts at 0, not at 0.38.
                m_time = m_start;
            } else {
                m_time = m_end;
                m_flags &= ~kPlaying;
            }
        }
        m_wrapped = WrapTime(m_time);
    }
    // Kept outside the playing branch, so a fade runs on after playback has stopped.
    if ((m_flags & kCrossFading) != 0) {
        m_blend -= dt * m_motion->GetCrossFadeRate();
        if (m_blend <= 0.0f) {
            m_blend = 0.0f;
            m_flags &= ~kCrossFading;
        }
    }
    Evaluate();
}

void CAnimPlayer::Evaluate() {
    m_skeleton->SetPosed();
    const float x = m_wrapped;
    const float weight = m_blend;
    const uint32_t boneCount = m_skeleton->GetBoneCount();
    for (const MotionTrack& track : m_motion->Tracks()) {
        if (track.bone >= boneCount) {
            continue; // a motion made for a larger skeleton
        }
        Bone& bone = *m_skeleton->GetBone(track.bone);
        if (!track.matrices.empty()) {
            const KeyPair k = FindKeys(track.matrixTimes, x);
            // Matrix keys are neither interpolated nor cross-faded: the nearer key is taken, lo at
            // exactly 0.5.
            bone.local = track.matrices[k.fraction <= 0.5f ? k.lo : k.hi];
            continue;
        }
        D3DXMATRIX local;
        const bool scaled = !track.scales.empty();
        if (scaled) {
            const KeyPair k = FindKeys(track.scaleTimes, x);
            D3DXVec3Lerp(&bone.scale, &track.scales[k.lo], &track.scales[k.hi], k.fraction);
            D3DXVECTOR3 s = bone.scale;
            if (weight != 0.0f) {
                // Weight 1 gives the saved scale and 0 the new one: s = 2, saved 1 and weight 0.25
                // give 1.75.
                s = s + (bone.savedScale - s) * weight;
            }
            D3DXMatrixScaling(&local, s.x, s.y, s.z);
        } else {
            D3DXMatrixIdentity(&local);
        }
        if (!track.rotations.empty()) {
            const KeyPair k = FindKeys(track.rotationTimes, x);
            D3DXQuaternionSlerp(&bone.rotation, &track.rotations[k.lo], &track.rotations[k.hi],
                                k.fraction);
            // Negating w of a unit quaternion gives the inverse rotation. It has to precede the
            // blend, because savedRotation already has this form.
            bone.rotation.w = -bone.rotation.w;
            D3DXQUATERNION q = bone.rotation;
            if (weight != 0.0f) {
                D3DXQuaternionSlerp(&q, &bone.rotation, &bone.savedRotation, weight);
            }
            D3DXMATRIX rotation;
            D3DXMatrixRotationQuaternion(&rotation, &q);
            if (scaled) {
                local = local * rotation;
            } else {
                local = rotation;
            }
        }
        if (!track.positions.empty()) {
            const KeyPair k = FindKeys(track.positionTimes, x);
            D3DXVec3Lerp(&bone.position, &track.positions[k.lo], &track.positions[k.hi],
                         k.fraction);
            D3DXVECTOR3 p = bone.position;
            if (weight != 0.0f) {
                p = p + (bone.savedPosition - p) * weight;
            }
            D3DXMATRIX translation;
            D3DXMatrixTranslation(&translation, p.x, p.y, p.z);
            // D3DX matrices apply from left to right: scale, then rotation, then translation, so
            // the position is not scaled or turned.
            local = local * translation;
        }
        bone.local = local;
    }
}
