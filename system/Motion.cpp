/*
 * Reads a motion file into key tracks per bone and finds the keys that surround a given time.
 * Parsing walks the buffer once, asks for the bytes of each key block before sizing its vectors,
 * and builds the tracks in a local list that becomes m_tracks only after the length has passed its
 * check. FindKeys works on one time list and relies on its times ascending.
 */
#include "system/Motion.h"

#include <cmath>

#include "system/ByteReader.h"

void CMotion::Parse(const uint8_t* data, uint32_t size, int, float) {
    static const char* kFunction = "CMotion::Parse";
    // Emptied first, so a parse that raises leaves no tracks and length 0, not the previous
    // motion.
    m_tracks.clear();
    m_length = 0;
    CByteReader in(data, size, kFunction);
    in.Skip(kHeaderSize, "the header");
    const uint32_t count = in.U32("the track count");
    in.Need(count, 20, "the tracks");
    std::vector<MotionTrack> tracks(count);
    for (MotionTrack& t : tracks) {
        t.bone = in.U32("a track");
        const uint32_t m = in.U32("a track");
        const uint32_t r = in.U32("a track");
        const uint32_t s = in.U32("a track");
        const uint32_t p = in.U32("a track");
        // Matrix keys win: when a track has them its other three counts are ignored, and the next
        // track must follow directly.
        if (m > 0) {
            in.Need(m, 68, "the matrix keys");
            t.matrices.resize(m);
            t.matrixTimes.resize(m);
            for (uint32_t k = 0; k < m; ++k) {
                in.Copy(&t.matrices[k].m[0][0], 64, "a matrix key");
                t.matrixTimes[k] = in.F32("a matrix key");
            }
            continue;
        }
        in.Need(r, 20, "the rotation keys");
        t.rotations.resize(r);
        t.rotationTimes.resize(r);
        for (uint32_t k = 0; k < r; ++k) {
            in.Copy(&t.rotations[k], 16, "a rotation key");
            t.rotationTimes[k] = in.F32("a rotation key");
        }
        in.Need(s, 16, "the scale keys");
        t.scales.resize(s);
        t.scaleTimes.resize(s);
        for (uint32_t k = 0; k < s; ++k) {
            in.Copy(&t.scales[k], 12, "a scale key");
            t.scaleTimes[k] = in.F32("a scale key");
        }
        in.Need(p, 16, "the position keys");
        t.positions.resize(p);
        t.positionTimes.resize(p);
        for (uint32_t k = 0; k < p; ++k) {
            in.Copy(&t.positions[k], 12, "a position key");
            t.positionTimes[k] = in.F32("a position key");
        }
    }
    const float length = in.F32("the length");
    // A length that is not positive would never let the time wrap.
    if (!std::isfinite(length) || length <= 0.0f) {
        ZOR_RAISE(kFunction, "Motion length %g is not positive: ", static_cast<double>(length));
    }
    m_tracks = std::move(tracks);
    m_length = length;
}

// A binary search. Times 0, 10, 20 with x = 15 narrow to keys 1 and 2, fraction 0.5; x = 25 is
// pulled back to 20, fraction 1; x = -5 gives keys 0 and 1, fraction -0.5. Fewer than two keys
// give 0, 0 and 0.
KeyPair FindKeys(const std::vector<float>& times, float x) {
    KeyPair k;
    const uint32_t n = static_cast<uint32_t>(times.size());
    if (n < 2) {
        return k;
    }
    // lo: the last key at or before x, kept within [0, n - 2].
    uint32_t lo = 0;
    uint32_t hi = n - 1;
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (times[mid] <= x) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    k.lo = lo;
    k.hi = lo + 1;
    const float t0 = times[k.lo];
    const float t1 = times[k.hi];
    if (x > t1) {
        x = t1;
    }
    const float span = t1 - t0;
    // Two keys at the same time have no span; fraction 0 picks the first and avoids a division by
    // zero.
    k.fraction = span > 0.0f ? (x - t0) / span : 0.0f;
    return k;
}
