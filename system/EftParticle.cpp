// One particle of the 3-D effects: spawning, the 10-ms step and drawing.
#include <cmath>
#include <limits>

#include "platform/gfx/D3d9.h"
#include "system/CameraMgr.h"
#include "system/Eft3DMgr.h"
#include "system/Mesh.h"
#include "system/Model.h"
#include "system/ModelInstance.h"
#include "system/ModelNode.h"
#include "system/Random.h"
#include "system/RenderSysD3D.h"
#include "system/VecHelpers.h"

namespace {

uint32_t Draw() {
    return static_cast<uint32_t>(GameRandom()());
}

// Gives 0 to 100 with both ends included, hence 101. RandomRange relies on this to reach either
// end of its range.
uint32_t RandomPercentStep() {
    return Draw() % 101u;
}

// Picks one of 101 evenly spaced values: from 2 to 4, a step of 25 gives 2.5. A draw is used up
// even when a equals b.
float RandomRange(float a, float b) {
    return a + static_cast<float>(RandomPercentStep()) * (b - a) * 0.01f;
}

// Subtracts two separate 15-bit pieces of one draw, bits 2 to 16 from bits 17 to 31. The result
// lies between -1 and 1 and falls near 0 more often than near the ends.
float RandomUnit() {
    const uint32_t d = Draw();
    const int32_t hi = static_cast<int32_t>(d >> 17);
    const int32_t lo = static_cast<int32_t>((d >> 2) & 0x7FFF);
    return static_cast<float>(hi - lo) / 32767.0f;
}

// Turns a spread into a multiplier around 1: a spread of 0.5 gives 0.5 to 1.5. A spread above 1
// can bring f below 0, and then the reciprocal is returned, so f = -2 gives -0.5. An f of exactly
// 0 is returned as it is, so the division never meets it.
float RandomFactor(float s) {
    if (s == 0) {
        return 1;
    }
    const float f = 1 + s * RandomUnit();
    return f >= 0 ? f : 1 / f;
}

// For a positive n the difference of two draws lies between -(n - 1) and n - 1, with 0 the
// likeliest: n = 10 gives -9 to 9. The subtraction is unsigned and wraps, and the cast back yields
// the negative value. The test for 0 protects the modulo.
int32_t RandomSpread(int32_t n) {
    const uint32_t un = static_cast<uint32_t>(n);
    if (un == 0) {
        return 0;
    }
    const uint32_t a = Draw() % un;
    const uint32_t b = Draw() % un;
    return static_cast<int32_t>(a - b);
}

// The percent test keeps the signed remainder of a signed draw.
bool PercentBelow(int32_t p) {
    // The remainder runs from -99 to 99, so each negative draw passes for a p of 0 or more: -250
    // leaves -50. With p = 30 the remainders -99 to 29 pass, and with p = 100 all of them do.
    const int32_t d = static_cast<int32_t>(Draw());
    return d % 100 < p;
}

D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

float Length(const D3DXVECTOR3& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// Builds three perpendicular axes from v: its own direction, p across it and q completing the set.
// For v = (0, 0, 1) p is the x axis and q the y axis. The last cross product needs no normalising,
// as both inputs are perpendicular unit vectors.
void BuildFrame(const D3DXVECTOR3& v, D3DXVECTOR3* vn, D3DXVECTOR3* p, D3DXVECTOR3* q) {
    *vn = Normalised(v);
    D3DXVECTOR3 up(0, 1, 0);
    // A vertical v is parallel to the usual up vector, and their cross product would be zero. An
    // up vector along x replaces it, so p still gets a direction.
    if (v.x == 0 && v.z == 0) {
        up = Normalised(D3DXVECTOR3(-v.y, 0, 0));
    }
    *p = Normalised(Cross(up, *vn));
    *q = Cross(*vn, *p);
}

// Angles are in degrees. Vectors are rows here, so the leftmost matrix acts first: the roll c
// about v, then a about p, then b about q.
D3DXMATRIX RotationAboutFrame(float a, float b, float c, const D3DXVECTOR3& p, const D3DXVECTOR3& q,
                              const D3DXVECTOR3& v) {
    D3DXMATRIX mc;
    D3DXMATRIX ma;
    D3DXMATRIX mb;
    D3DXMatrixRotationAxis(&mc, &v, c * kDegToRad);
    D3DXMatrixRotationAxis(&ma, &p, a * kDegToRad);
    D3DXMatrixRotationAxis(&mb, &q, b * kDegToRad);
    return mc * ma * mb;
}

// Turns v in the frame built from v itself and keeps its length. The angle c rolls v about its own
// axis and so has no effect on the result; a and b do the steering. For v = (0, 0, 2), b = 90
// gives (2, 0, 0).
void TurnVector(D3DXVECTOR3* v, float a, float b, float c) {
    D3DXVECTOR3 vn;
    D3DXVECTOR3 p;
    D3DXVECTOR3 q;
    BuildFrame(*v, &vn, &p, &q);
    const D3DXMATRIX m = RotationAboutFrame(a, b, c, p, q, vn);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, v, &m);
    *v = out;
}

// The cone holds full angles in degrees, so an x of 90 turns the z axis by -45 to 45. The turned
// unit vector is then stretched to a random distance between dmin and dmax.
D3DXVECTOR3 RandomDirection(const D3DXVECTOR3& cone, float dmin, float dmax) {
    const D3DXVECTOR3 base(0, 0, 1);
    D3DXVECTOR3 vn;
    D3DXVECTOR3 p;
    D3DXVECTOR3 q;
    BuildFrame(base, &vn, &p, &q);
    const float ax = RandomRange(-cone.x / 2, cone.x / 2);
    const float ay = RandomRange(-cone.y / 2, cone.y / 2);
    const float az = RandomRange(-cone.z / 2, cone.z / 2);
    // With only a z angle, the turn is about the base vector and would not move it. The y axis is
    // turned instead, so a cone of (0, 0, 360) scatters over a full circle in the xy plane.
    const D3DXVECTOR3 turned = (cone.x == 0 && cone.y == 0 && cone.z != 0) ? q : base;
    const D3DXMATRIX m = RotationAboutFrame(ax, ay, az, p, q, vn);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &turned, &m);
    return out * RandomRange(dmin, dmax);
}

} // namespace

// Finds the pair of keys around t and interpolates between them. Key x is divided by 480 to
// compare with t, and key y is flipped, so 462 means 0 and 0 means 1. Keys (0, 462) and (240, 0)
// give 0.5 at t = 0.25. Outside the keys the result is 0, also at t = 1 when the last key sits at
// 480.
float EftEvalCurve(const EftChannel& ch, float t) {
    // Written as i + 1 < keyCount because the count is unsigned: keyCount - 1 would wrap round for
    // an empty channel.
    for (uint32_t i = 0; i + 1 < ch.keyCount; ++i) {
        const float x0 = ch.keyX[i] / 480.0f;
        const float x1 = ch.keyX[i + 1] / 480.0f;
        // The half-open test can only hold when x1 is greater than x0, so two keys with the same x
        // never lead to a division by zero.
        if (x0 <= t && t < x1) {
            const float y0 = 1 - ch.keyY[i] / 462.0f;
            const float y1 = 1 - ch.keyY[i + 1] / 462.0f;
            return y0 + (t - x0) / (x1 - x0) * (y1 - y0);
        }
    }
    return 0;
}

namespace {

// Runs straight from the first key's y to the second's over the whole life. The x values and the
// key count play no part.
float LerpKeys(const EftChannel& ch, float t) {
    const float y0 = 1 - ch.keyY[0] / 462.0f;
    const float y1 = 1 - ch.keyY[1] / 462.0f;
    return y0 + (y1 - y0) * t;
}

// Maps 0.5 to a factor of 1, with growth above it and the matching shrinkage below. With max - min
// = 8, v = 1 gives 1 + 0.5 * 4 = 3 and v = 0 gives 1 / 3. A curve value of 0 therefore means the
// smallest factor when max exceeds min, not a neutral one.
float FactorOf(const EftChannel& ch, float v) {
    const float h = (ch.max - ch.min) / 2;
    if (v >= 0.5f) {
        return 1 + (v - 0.5f) * h;
    }
    const float d = 1 + (0.5f - v) * h;
    return d == 0 ? v : 1 / d;
}

// Keeps the low byte instead of clamping, so 256 becomes 0 and -1 becomes 255.
uint32_t ColourByte(float v) {
    return static_cast<uint32_t>(EftToInt(v)) & 0xFF;
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

EftInstance* InstanceOf(const EftEmitter* p) {
    if (p->owner == nullptr || p->instance < 0 || p->instance >= CEft3DMgr::kInstances) {
        return nullptr;
    }
    return &p->owner->Instance(p->instance);
}

// Builds four corners per segment in fan order: both lower ones, then both upper ones in reverse.
// Needs at least 3 segments, which EftInitParticle checks; a count of -1 would ask for a huge
// vector. The corners stay as built here, while EftDrawParticle refreshes colours and texture
// coordinates.
void FillRing(EftEmitter* p) {
    const int n = p->ringSegments;
    const float* rect = p->frameRect[p->currentFrame];
    p->ring.resize(static_cast<size_t>(n) * 4);
    // Turns the point (r, r) by g degrees, so a corner lies at 1.414 times r from the axis: r = 1
    // and g = 0 give x = 1 and z = 1.
    auto point = [](float r, float g, float y) {
        const float c = std::cos(g * kDegToRad);
        const float s = std::sin(g * kDegToRad);
        return D3DXVECTOR3(r * c - r * s, y, r * s + r * c);
    };
    for (int i = 0; i < n; ++i) {
        const float a = static_cast<float>(i) * 360.0f / static_cast<float>(n);
        const float b = static_cast<float>(i + 1) * 360.0f / static_cast<float>(n);
        const float h = p->ringHeight / 2;
        const D3DXVECTOR3 corners[4] = {point(p->ringLower, a, -h), point(p->ringLower, b, -h),
                                        point(p->ringUpper, b, h), point(p->ringUpper, a, h)};
        const float us[4] = {rect[0], rect[2], rect[2], rect[0]};
        const float vs[4] = {rect[3], rect[3], rect[1], rect[1]};
        for (int k = 0; k < 4; ++k) {
            EftVertex& v = p->ring[static_cast<size_t>(i) * 4 + static_cast<size_t>(k)];
            v = EftVertex{corners[k].x, corners[k].y, corners[k].z, p->diffuse,
                          p->specular,  us[k],        vs[k]};
        }
    }
}

// Called after life has been counted down, so the first step of a life shows lifeStart - 1. A
// looping particle passes that value again on each round and spawns its trigger 0 children again.
bool ChildDue(const EftEmitter* p, const EftEmitter* c, int32_t age) {
    const int32_t param = EftToInt(c->triggerParam);
    switch (c->trigger) {
    case 0:
        return p->life == p->lifeStart - 1;
    case 1:
        // Attached children are left out here, because an attached particle whose parent has life
        // 0 ends at once in EftUpdateParticle.
        return p->life == 0 && c->attachment == 0;
    case 2:
        return age == param;
    case 3:
        // With lifeStart 10 and param 3 the child is due at life 9, 6 and 3. The test for 0 must
        // come before the modulo.
        return p->life > 0 && (p->life == p->lifeStart - 1 || (param != 0 && p->life % param == 0));
    default:
        return false;
    }
}

} // namespace

// Converting a float outside the int32_t range is undefined in C++, so the ends are clamped first
// and NaN and infinities give 0. The upper bound, 2147483520, is the largest float below 2 to the
// power 31.
int32_t EftToInt(float v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    if (v >= 2147483520.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (v <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(v);
}

// Makes p a fresh particle from e by copying the whole record and then rolling its random values.
// The list links survive, because p may already sit in a list. Owner, instance and serials are
// left as e holds them.
void EftInitParticle(EftEmitter* p, const EftEmitter* e) {
    EftEmitter* prev = p->prev;
    EftEmitter* next = p->next;
    std::vector<EftVertex> ring;
    // The ring vector is moved aside during the copy and swapped back afterwards, so p keeps its
    // allocated storage for the next ring.
    ring.swap(p->ring);
    *p = *e;
    p->prev = prev;
    p->next = next;
    p->ring.swap(ring);
    p->ring.clear();
    p->parent = nullptr;
    p->dead = false;
    p->started = false;
    if (p->HasQuad() && (p->flags & EFT_RING) != 0 && p->ringSegments >= 3) {
        FillRing(p);
    }
    D3DXMatrixIdentity(&p->world);
    // A negative life asks for a loop: -100 becomes 101. EftUpdateParticle restarts the count when
    // it reaches 1, so one round lasts 100 steps.
    if (p->life < 0) {
        p->life = 1 - p->life;
        p->flags |= EFT_LOOPING;
    }
    if (p->lifeSpread != 0) {
        // Keeps the rolled life above 0: life 5 with spread 9 uses spread 4, which adds -3 to 3
        // and gives 2 to 8.
        if (p->lifeSpread >= p->life) {
            p->lifeSpread = p->life - 1;
        }
        // A life of 0 would lower the spread below 0: no spread then.
        if (p->lifeSpread > 0) {
            p->life += RandomSpread(p->lifeSpread);
        }
    }
    // Must follow the random change, as age and curve time are both measured from this value.
    p->lifeStart = p->life;
    if (p->randomDelay != 0) {
        p->randomDelay = static_cast<int32_t>(Draw() % static_cast<uint32_t>(p->randomDelay));
    }
    // From here on the field holds the rolled factor and no longer the spread. The two spread
    // angles below change their meaning in the same way.
    p->speedSpread = RandomFactor(p->speedSpread);
    float* rot[3] = {&p->rotation.x, &p->rotation.y, &p->rotation.z};
    const float jitter[3] = {p->rotationJitter.x, p->rotationJitter.y, p->rotationJitter.z};
    for (int i = 0; i < 3; ++i) {
        if (jitter[i] != 0) {
            *rot[i] += jitter[i] * RandomUnit() * kDegToRad;
        }
    }
    const float fx = RandomFactor(p->scaleSpread.x);
    // A negative y or z spread reuses the x factor, which keeps the particle's proportions.
    const float fy = p->scaleSpread.y < 0 ? fx : RandomFactor(p->scaleSpread.y);
    const float fz = p->scaleSpread.z < 0 ? fx : RandomFactor(p->scaleSpread.z);
    p->scale.x *= fx;
    p->scale.y *= fy;
    p->scale.z *= fz;
    if (p->spreadA != 0) {
        p->spreadA = RandomSpread(p->spreadA);
    }
    if (p->spreadB != 0) {
        p->spreadB = RandomSpread(p->spreadB);
    }
    TurnVector(&p->direction, static_cast<float>(p->spreadA), static_cast<float>(p->spreadB), 0);
    if (p->distanceMax != 0) {
        p->position += RandomDirection(p->cone, p->distanceMin, p->distanceMax);
    }
}

// Applies the parent's state to a particle on its own values. The parent's direction is added
// first, then the fixed turn and the spread angles act on the sum, and the parent's matrix comes
// last so that it turns the finished direction. That matrix moves no origin here, but any scale in
// it changes the speed.
void EftPlaceFromParent(EftEmitter* p, int32_t startAtParent, const D3DXVECTOR3& base,
                        const D3DXVECTOR3& parentDirection, const D3DXMATRIX& parentWorld) {
    if (startAtParent != 0) {
        p->position += base;
        if (p->distanceMax != 0) {
            p->position += RandomDirection(p->cone, p->distanceMin, p->distanceMax);
        }
    }
    if (p->addParentDirection != 0) {
        p->direction += parentDirection;
        TurnVector(&p->direction, p->turn[0], p->turn[1], p->turn[2]);
        TurnVector(&p->direction, static_cast<float>(p->spreadA), static_cast<float>(p->spreadB),
                   0);
    }
    if (p->turnedByParent != 0) {
        D3DXVECTOR3 out;
        D3DXVec3TransformNormal(&out, &p->direction, &parentWorld);
        p->direction = out;
    }
}

// Runs one step and returns false only when nothing happened, that is while a delay runs or once
// life is 0. The tree delay runs out before the random delay begins. A step in which the particle
// ends still returns true.
bool EftUpdateParticle(EftEmitter* p, CEft3DMgr* mgr) {
    (void)mgr;
    if (p->treeDelay > 0) {
        --p->treeDelay;
        return false;
    }
    if (p->randomDelay > 0) {
        --p->randomDelay;
        return false;
    }
    if (p->life == 0) {
        return false;
    }
    --p->life;
    p->started = true;
    // Reads the serial through a pointer whose particle may be gone, so records must stay
    // allocated after they are freed for reuse.
    if (p->parent != nullptr && p->parent->serial != p->parentSerial) {
        // The parent died and its record went to another particle: an attached child dies
        // with it, and no child follows a stranger.
        p->parent = nullptr;
        // An attached particle that homes does not end here. It goes on without a parent and aims
        // at the origin.
        if (p->attachment != 0 && p->homingMode == 0) {
            p->life = 0;
            p->attachment = 0;
            return true;
        }
    }
    const uint32_t mode = p->flags & (EFT_FULL_CURVE | EFT_TWO_KEY | EFT_SIMPLE);
    const EftInstance* in = InstanceOf(p);
    D3DXMATRIX instanceWorld;
    D3DXMatrixIdentity(&instanceWorld);
    if (in != nullptr) {
        instanceWorld = in->world;
    }
    if (mode != 0) {
        const float start = std::fabs(static_cast<float>(p->lifeStart));
        // Runs towards 1 as life falls: lifeStart 100 and life 75 give 0.25. Age is already 1 on
        // the first step, since life was lowered above.
        const float t = start == 0 ? 0 : (start - std::fabs(static_cast<float>(p->life))) / start;
        const int32_t age = p->life >= 0 ? p->lifeStart - p->life : p->life - p->lifeStart;
        const bool full = (p->flags & EFT_FULL_CURVE) != 0;
        const bool simple = !full && (p->flags & EFT_TWO_KEY) == 0;
        float v[kEftChannels] = {};
        for (int c = 0; c < kEftChannels; ++c) {
            if (simple && c >= 8 && c <= 13) {
                continue;
            }
            // Channel 1, the alpha, follows its full curve in each mode. The other channels do so
            // only with EFT_FULL_CURVE, which also wins if several mode bits are set.
            v[c] = (full || c == 1) ? EftEvalCurve(p->channels[c], t) : LerpKeys(p->channels[c], t);
        }
        auto factor = [&](int c) { return FactorOf(p->channels[c], v[c]); };
        // Colours scale the range by the curve and leave out min, while angles add it.
        auto colour = [&](int c) { return (p->channels[c].max - p->channels[c].min) * v[c]; };
        auto angle = [&](int c) {
            return p->channels[c].min + (p->channels[c].max - p->channels[c].min) * v[c];
        };
        const int32_t alphaRaw = static_cast<int32_t>(ColourByte(colour(1)));
        // The threshold is taken off the alpha and the result stops at 0: 200 with threshold 50
        // leaves 150, and 30 leaves 0.
        const int32_t above = alphaRaw - p->alphaThreshold;
        const uint32_t alpha = above >= 0 ? static_cast<uint32_t>(above) : 0;
        p->diffuse =
            Argb(alpha, ColourByte(colour(2)), ColourByte(colour(3)), ColourByte(colour(4)));
        p->specular =
            Argb(alpha, ColourByte(colour(5)), ColourByte(colour(6)), ColourByte(colour(7)));
        p->size = D3DXVECTOR3(factor(14), factor(15), factor(16));
        const float speed = factor(0);
        if (simple) {
            p->position += p->direction * speed;
            // The drop per step grows with age. With base 0.1 and growth 0.01, the fifth step
            // lowers the particle by 0.15.
            p->position.y -= static_cast<float>(age) * p->gravityGrowth + p->gravityBase;
            D3DXMATRIX move;
            D3DXMatrixTranslation(&move, p->position.x, p->position.y, p->position.z);
            p->world = move * instanceWorld;
        } else {
            // Kept in the record because homing mode 2 needs it further down.
            p->speedFactor = speed;
            // The three channels are changes per step in degrees, added to a rotation held in
            // radians.
            p->rotation.x += angle(11) * kDegToRad;
            p->rotation.y += angle(12) * kDegToRad;
            p->rotation.z += angle(13) * kDegToRad;
            const float s8 = angle(8);
            const float s9 = angle(9);
            const float s10 = angle(10);
            if (s8 != 0 || s9 != 0 || s10 != 0) {
                TurnVector(&p->direction, s8, s9, s10);
            }
            // The mask picks the steps by the bits of life: mask 4 allows lives 4 to 7, 12 to 15
            // and so on. Mode 1 sets itself to -1 after the first hit, so it acts once in a
            // particle's life.
            if (p->turbulenceMode != -1 && p->turbulenceMask != 0 &&
                (p->life & p->turbulenceMask) != 0 && PercentBelow(p->turbulenceChance)) {
                float* out[3] = {&p->turbulence.x, &p->turbulence.y, &p->turbulence.z};
                const float lo[3] = {p->turbulenceMin.x, p->turbulenceMin.y, p->turbulenceMin.z};
                const float hi[3] = {p->turbulenceMax.x, p->turbulenceMax.y, p->turbulenceMax.z};
                const float lim[3] = {p->turbulenceLimit.x, p->turbulenceLimit.y,
                                      p->turbulenceLimit.z};
                for (int k = 0; k < 3; ++k) {
                    float a = RandomRange(lo[k], hi[k]);
                    // A limit of 0 means no limit. Otherwise the angle is held between minus and
                    // plus its absolute value.
                    if (lim[k] != 0) {
                        a = std::fmax(-std::fabs(lim[k]), std::fmin(std::fabs(lim[k]), a));
                    }
                    *out[k] = a;
                }
                TurnVector(&p->direction, p->turbulence.x, p->turbulence.y, p->turbulence.z);
                if (p->turbulenceMode == 1) {
                    p->turbulenceMode = -1;
                }
            }
            D3DXVECTOR3 velocity = p->direction * (p->speedSpread * speed);
            const float ts = p->timeScaled != 0 ? p->timeScale : 1.0f;
            velocity *= ts;
            p->position += velocity;
            p->position.y -= (static_cast<float>(age) * p->gravityGrowth + p->gravityBase) * ts;

            D3DXMATRIX scaling;
            D3DXMATRIX turn;
            D3DXMATRIX move;
            D3DXMatrixScaling(&scaling, p->size.x * p->scale.x, p->size.y * p->scale.y,
                              p->size.z * p->scale.z);
            D3DXMatrixRotationYawPitchRoll(&turn, p->rotation.y, p->rotation.x, p->rotation.z);
            D3DXMatrixTranslation(&move, p->position.x, p->position.y, p->position.z);
            const D3DXMATRIX local = scaling * turn * move;
            // An attached particle is placed by its parent's world matrix, without multiplying by
            // the instance matrix again. Homing particles take the other branch even if they have
            // an attachment.
            if (p->attachment != 0 && p->homingMode == 0) {
                EftEmitter* parent = p->parent;
                if (parent == nullptr) {
                    p->world = local;
                } else if (parent->life == 0) {
                    p->life = 0;
                    p->parent = nullptr;
                    p->attachment = 0;
                    return true;
                } else {
                    // The parent's time scale is taken after this step's movement, so it slows or
                    // speeds the particle from the next step on. Spawning of children stops in
                    // this very step.
                    if (parent->timeScaled != 0) {
                        p->timeScale = parent->timeScale;
                        p->timeScaled = parent->timeScaled;
                    }
                    D3DXMATRIX m;
                    // Attachment 1 follows the parent's whole matrix and 2 only its position.
                    // Attachment 3 takes its rotation and scale but the position of the instance.
                    switch (p->attachment) {
                    case 1:
                        p->world = local * parent->world;
                        break;
                    case 2:
                        D3DXMatrixTranslation(&m, parent->world.m[3][0], parent->world.m[3][1],
                                              parent->world.m[3][2]);
                        p->world = local * m;
                        break;
                    case 3: {
                        D3DXMATRIX turnOnly = parent->world;
                        turnOnly.m[3][0] = turnOnly.m[3][1] = turnOnly.m[3][2] = 0;
                        D3DXMatrixTranslation(&m, instanceWorld.m[3][0], instanceWorld.m[3][1],
                                              instanceWorld.m[3][2]);
                        p->world = local * turnOnly * m;
                        break;
                    }
                    default:
                        p->world = local;
                        break;
                    }
                }
            } else {
                p->world = local * instanceWorld;
            }
            // A period of 0 counts as 1, which also protects the modulo, and a chance of 0 counts
            // as 100. The world matrix is already built here, so whatever homing changes shows
            // from the next step.
            const int32_t period = p->homingPeriod == 0 ? 1 : p->homingPeriod;
            const int32_t chance = p->homingChance == 0 ? 100 : p->homingChance;
            if (p->homingMode != 0 && age >= p->homingStartAge && p->life % period == 0 &&
                PercentBelow(chance)) {
                const D3DXVECTOR3 target =
                    p->parent != nullptr ? p->parent->position : D3DXVECTOR3(0, 0, 0);
                const D3DXVECTOR3 to = Normalised(target - p->position);
                const float length = Length(p->direction);
                if (p->homingMode == 1) {
                    p->direction = to * length;
                } else if (p->homingMode == 2) {
                    p->position +=
                        to * (length * p->speedFactor * p->speedSpread * (1 + p->homingBoost));
                } else if (p->homingMode == 3 && p->lifeStart != 0) {
                    // Leans towards the target as life runs out: at life 75 of 100 the mix is 0.75
                    // of the old direction and 0.25 of the unit vector to the target. Rescaling
                    // then restores the old length, so only the heading changes.
                    const float k = static_cast<float>(p->life) / static_cast<float>(p->lifeStart);
                    const D3DXVECTOR3 mixed = p->direction * k + to * (1 - k);
                    const float mixedLength = Length(mixed);
                    p->direction = mixedLength == 0 ? mixed : mixed * (length / mixedLength);
                }
            }
        }
        // The simple mode only animates its frames.
        if (!simple && (p->flags & EFT_MODEL) != 0) {
            // A rate of 0 counts as 15 and moves the model by 15 / 60 = 0.25 frames per step. At
            // modelLast the frame returns to modelFirst or stays at the end.
            p->modelFrame += static_cast<float>(p->modelRate == 0 ? 15 : p->modelRate) / 60.0f;
            if (p->modelFrame < static_cast<float>(p->modelFirst)) {
                p->modelFrame = static_cast<float>(p->modelFirst);
            } else if (p->modelFrame >= static_cast<float>(p->modelLast)) {
                p->modelFrame =
                    static_cast<float>(p->modelLoops != 0 ? p->modelFirst : p->modelLast);
            }
        }
        // The rectangles were copied into the particle at spawn, so scrolling adds up here without
        // touching the template. Only the current frame's rectangle moves.
        float* rect = p->frameRect[p->currentFrame];
        if (!simple) {
            // Models scroll only their texture offset (left u, top v).
            const bool model = (p->flags & EFT_MODEL) != 0;
            rect[0] += p->uScroll;
            rect[1] += p->vScroll;
            if (!model) {
                rect[2] += p->uScroll;
                rect[3] += p->vScroll;
            }
        }
        // With stepsPerFrame 3 and a counter of 0 the first change comes on the fourth step, then
        // one every 3 steps, because the counter is raised again right after its reset.
        if (p->frameCounter >= p->stepsPerFrame) {
            p->frameCounter = 0;
            if (p->frameCount > 0) {
                ++p->currentFrame;
                if (p->currentFrame >= p->frameCount) {
                    p->currentFrame = p->frameLoops != 0 ? 0 : p->frameCount - 1;
                }
            }
        }
        ++p->frameCounter;
        if (!simple && p->takeParentAlpha != 0 && p->parent != nullptr) {
            p->diffuse = (p->diffuse & 0x00FFFFFFu) | (p->parent->diffuse & 0xFF000000u);
        }
        // Children are spawned after the movement, so they see this step's position and direction.
        // It must also come before the restart below, which puts life back to lifeStart and would
        // hide the values ChildDue tests.
        if (!simple && p->timeScaled == 0) {
            for (int i = 0; i < p->childCount && i < kEftChildren; ++i) {
                const EftEmitter* c = p->children[i];
                if (c != nullptr && ChildDue(p, c, age)) {
                    p->owner->SpawnEmitter(p->instance, c, 0, p);
                }
            }
        }
    }
    // Restarts at 1, so counting down never brings a looping particle to 0. Position, direction
    // and rotation are not put back: the new round goes on from where the last one ended, with
    // fresh random turns added.
    if ((p->flags & EFT_LOOPING) != 0 && p->life == 1) {
        p->life = p->lifeStart;
        p->speedSpread = RandomFactor(p->speedSpread);
        float* rot[3] = {&p->rotation.x, &p->rotation.y, &p->rotation.z};
        const float jitter[3] = {p->rotationJitter.x, p->rotationJitter.y, p->rotationJitter.z};
        for (int i = 0; i < 3; ++i) {
            if (jitter[i] != 0) {
                const float a = static_cast<float>(RandomPercentStep()) * jitter[i] * 0.01f;
                const float b = static_cast<float>(RandomPercentStep()) * jitter[i] * 0.01f;
                *rot[i] += (a - b) * kDegToRad;
            }
        }
        if (p->spreadA != 0) {
            p->spreadA = RandomSpread(p->spreadA);
        }
        if (p->spreadB != 0) {
            p->spreadB = RandomSpread(p->spreadB);
        }
        TurnVector(&p->direction, static_cast<float>(p->spreadA), static_cast<float>(p->spreadB),
                   0);
        if (p->distanceMax != 0) {
            p->position += RandomDirection(p->cone, p->distanceMin, p->distanceMax);
        }
    }
    return true;
}

namespace {

// Blend 2 draws opaque and lit. The other modes blend by source alpha, with 0 adding to what is
// behind and the rest covering it. EftDrawParticle does not put these states back.
void SetQuadStates(CRenderSysD3D* rs, IDirect3DDevice9* d, int blend) {
    if (blend == 2) {
        d->SetRenderState(D3DRS_SPECULARENABLE, 0);
        rs->SetNormalizeNormals(true);
        rs->SetCullMode(CULL_CCW);
        rs->SetLighting(true);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        rs->SetDepthState(true, true);
        rs->SetAlphaTest(CMP_ALWAYS, 0);
        rs->SetBlendFunc(BLEND_ONE, BLEND_ZERO);
        return;
    }
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_SPECULARENABLE, 1);
    rs->SetLighting(false);
    rs->SetDepthState(true, false);
    rs->SetCullMode(CULL_NONE);
    rs->SetBlendFunc(BLEND_SRCALPHA, blend == 0 ? BLEND_ONE : BLEND_INVSRCALPHA);
}

uint32_t FrameTexture(const EftEmitter* p) {
    if (p->frameCount == 0) {
        return 0;
    }
    // Uses owner without a test; EftDrawParticle gets here only after InstanceOf has found one.
    return p->owner->TextureHandle(p->frameTexture[p->currentFrame]);
}

} // namespace

// A billboard takes its orientation from the camera and only its position from the particle's
// world matrix. Clearing the translation of the inverse view leaves the camera's rotation, which
// turns the quad towards the viewer.
D3DXMATRIX EftQuadWorld(const EftEmitter* p, const EftInstance& in) {
    if ((p->flags & EFT_BILLBOARD) == 0 || g_pCameraMgr == nullptr) {
        return p->world;
    }
    // Billboards are square: only the x size applies.
    D3DXMATRIX world = g_pCameraMgr->GetInverseView();
    world.m[3][0] = world.m[3][1] = world.m[3][2] = 0;
    // The particle's world matrix, which may hold a scale, is not used for the orientation, so the
    // size is applied here: 2 * 0.5 * 1.2 = 1.2.
    const float s = in.scale.x * p->scale.x * p->size.x;
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, s, s, s);
    world = world * scaling;
    const D3DXVECTOR3 viewDir = Normalised(g_pCameraMgr->GetViewDirection());
    if (p->rotation.z != 0) {
        D3DXMATRIX roll;
        D3DXMatrixRotationAxis(&roll, &viewDir, p->rotation.z);
        world = world * roll;
    }
    D3DXVECTOR3 at(p->world.m[3][0], p->world.m[3][1], p->world.m[3][2]);
    if (p->depthOffset != 0) {
        at += viewDir * p->depthOffset;
    }
    world.m[3][0] = at.x;
    world.m[3][1] = at.y;
    world.m[3][2] = at.z;
    return world;
}

// Draws the particle as a model, a ring or a quad, and returns true only if one was submitted. A
// particle that has not made its first step is refused, as its world matrix and colours are not
// yet computed.
bool EftDrawParticle(EftEmitter* p, CEft3DMgr* mgr, IDirect3DDevice9* d) {
    CRenderSysD3D* rs = g_pRenderSysD3D;
    if (p->treeDelay > 0 || p->randomDelay > 0 || p->life == 0 || !p->started || rs == nullptr ||
        d == nullptr) {
        return false;
    }
    EftInstance* in = InstanceOf(p);
    if (in == nullptr) {
        return false;
    }
    D3DMATRIX oldWorld;
    D3DMATRIX oldView;
    D3DMATRIX oldProjection;
    D3DVIEWPORT9 oldViewport{};
    // The old matrices and viewport are read before they are replaced. Each is restored at the end
    // under the same condition, so the tests here and there must stay paired.
    d->GetTransform(D3DTS_WORLD, &oldWorld);
    if (in->hasMatrices) {
        d->GetTransform(D3DTS_VIEW, &oldView);
        d->GetTransform(D3DTS_PROJECTION, &oldProjection);
        rs->SetViewMatrix(&in->view);
        rs->SetProjectionMatrix(&in->projection);
    }
    if (!in->wholeScreen) {
        d->GetViewport(&oldViewport);
        D3DVIEWPORT9 vp{};
        vp.X = static_cast<uint32_t>(in->rect.left);
        vp.Y = static_cast<uint32_t>(in->rect.top);
        vp.Width = static_cast<uint32_t>(in->rect.right - in->rect.left);
        vp.Height = static_cast<uint32_t>(in->rect.bottom - in->rect.top);
        vp.MinZ = 0;
        vp.MaxZ = 1;
        rs->SetViewport(vp);
    }
    bool drew = false;
    if ((p->flags & EFT_HIDDEN) == 0) {
        SetQuadStates(rs, d, p->blend);
        const float* rect = p->frameRect[p->currentFrame];
        if ((p->flags & EFT_MODEL) != 0) {
            const int row = p->modelRow;
            CModelNode* node =
                row >= 0 && row < mgr->ModelRowCount() ? mgr->ModelRow(row).node : nullptr;
            if (node != nullptr) {
                const EftModelRow& mr = mgr->ModelRow(row);
                if (mr.motion != nullptr) {
                    node->PlayMotion(mr.motion, 0, false, p->modelFrame, p->modelFrame);
                }
                CModelInstance* mi = node->GetInstance();
                mi->srcBlend = BLEND_ONE;
                mi->dstBlend = BLEND_ONE;
                if (mr.mesh != nullptr) {
                    // The materials belong to the model row and not to the particle. Offset and
                    // colour are therefore written anew before each draw, as another particle with
                    // the same row may have left its own.
                    for (uint32_t m = 0; m < mr.mesh->GetMaterialCount(); ++m) {
                        MeshMaterial* material = mr.mesh->GetMaterial(m);
                        if (material == nullptr) {
                            continue;
                        }
                        material->flags |= MATERIAL_TEXOFFSET | MATERIAL_FACTORALPHA;
                        material->offsetU = rect[0];
                        material->offsetV = rect[1];
                        material->factorAlpha = p->diffuse;
                    }
                }
                // The model's vertices do not carry the particle's colour, so the constant texture
                // factor takes the place of the diffuse argument. SetQuadStates chose that
                // argument, so this has to come after it.
                d->SetRenderState(D3DRS_TEXTUREFACTOR, p->diffuse);
                d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
                d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
                node->WorldMatrix() = p->world;
                node->OnUpdate();
                if (p->frameCount != 0) {
                    rs->SetTexture(0, FrameTexture(p));
                }
                mi->Render();
                d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
                d->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
                // At stage 0 D3DTA_CURRENT reads the diffuse colour, so later draws are no longer
                // tinted by the texture factor.
                d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
                d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
                drew = true;
            }
        } else if ((p->flags & EFT_RING) != 0 && p->HasQuad()) {
            // The ring is empty when the segment count was too large, and nothing is drawn then.
            if (!p->ring.empty()) {
                rs->SetWorldMatrix(&p->world);
                rs->SetTexture(0, FrameTexture(p));
                d->SetFVF(0x1C2);
                // Each segment is a fan of two triangles of its own. Colour and texture
                // coordinates are rewritten before drawing because fading, scrolling and frame
                // changes alter them from step to step.
                for (size_t i = 0; i + 3 < p->ring.size(); i += 4) {
                    EftVertex* v = &p->ring[i];
                    const float us[4] = {rect[0], rect[2], rect[2], rect[0]};
                    const float vs[4] = {rect[3], rect[3], rect[1], rect[1]};
                    for (int k = 0; k < 4; ++k) {
                        v[k].diffuse = p->diffuse;
                        v[k].specular = p->specular;
                        v[k].u = us[k];
                        v[k].v = vs[k];
                    }
                    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(EftVertex));
                }
                drew = true;
            }
        } else if (p->HasQuad()) {
            // A quad of side 1 around the origin; its size on screen comes from the world matrix.
            const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
            const float ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
            const float us[4] = {rect[0], rect[2], rect[2], rect[0]};
            const float vs[4] = {rect[3], rect[3], rect[1], rect[1]};
            for (int k = 0; k < 4; ++k) {
                p->quad[k] = EftVertex{xs[k], ys[k], 0, p->diffuse, p->specular, us[k], vs[k]};
            }
            const D3DXMATRIX world = EftQuadWorld(p, *in);
            rs->SetWorldMatrix(&world);
            rs->SetTexture(0, FrameTexture(p));
            d->SetFVF(0x1C2);
            d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, p->quad, sizeof(EftVertex));
            drew = true;
        }
    }
    rs->SetWorldMatrix(&oldWorld);
    if (in->hasMatrices) {
        rs->SetViewMatrix(&oldView);
        rs->SetProjectionMatrix(&oldProjection);
    }
    if (!in->wholeScreen) {
        rs->SetViewport(oldViewport);
    }
    return drew;
}
