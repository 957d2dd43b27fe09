/*
 * Turns the text source of a motion into the bytes of a motion file, behind the "mot" verb. The
 * text is read line by line into tracks of timed keys, with swing and bob lines expanded into
 * plain keys on the way. Once the last line is read and the length is known, the rotation keys are
 * combined with the skeleton's rest pose. The result is then written out in one pass. A skeleton
 * is needed for bone names, for bob and for the rest pose, and it must be loaded before the lines
 * that use it.
 */
#include "tools/scenekit/MotWriter.h"

#include <cmath>
#include <filesystem>
#include <sstream>

#include "tools/scenekit/HrcWriter.h"
#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

int RunMot(const std::vector<std::string>& args) {
    if (args.size() != 2 && args.size() != 3) {
        return Fail("mot needs <source> <out> [<hrc source>]");
    }
    std::string text;
    if (!ReadText(args[0], text)) {
        return Fail("cannot read " + args[0]);
    }
    std::vector<MotTrack> tracks;
    float length = 0;
    std::string error;
    if (!ParseMotSource(text, args[0], &tracks, &length, &error,
                        args.size() == 3 ? args[2] : std::string())) {
        return Fail(args[0] + ": " + error);
    }
    if (!WriteBytes(args[1], BuildMot(tracks, length))) {
        return Fail("cannot write " + args[1]);
    }
    return 0;
}

// Demands exactly n numbers after the first from words, so a missing or an extra word fails the
// line. On failure out may be partly filled, so callers read it only after true.
bool Floats(const std::vector<std::string>& w, size_t from, float* out, size_t n) {
    if (w.size() != from + n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!ParseFloat(w[from + i], out[i])) {
            return false;
        }
    }
    return true;
}

D3DXQUATERNION AxisAngle(float x, float y, float z, float degrees) {
    D3DXVECTOR3 axis(x, y, z);
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &axis, D3DXToRadian(degrees));
    return q;
}

} // namespace

SCENEKIT_VERB("mot", "<source> <out.mot> [<hrc source>]", RunMot);

std::vector<uint8_t> BuildMot(const std::vector<MotTrack>& tracks, float length) {
    std::vector<uint8_t> out;
    PutHeader(out, "ZorMot");
    tools::PutU32(out, static_cast<uint32_t>(tracks.size()));
    for (const MotTrack& t : tracks) {
        tools::PutU32(out, t.bone);
        const bool matrices = !t.matrices.empty();
        tools::PutU32(out, static_cast<uint32_t>(t.matrices.size()));
        // A track with matrix keys announces zero of the other kinds and skips them below, so the
        // counts agree with the keys that follow even if the track holds rotations too.
        tools::PutU32(out, matrices ? 0 : static_cast<uint32_t>(t.rotations.size()));
        tools::PutU32(out, matrices ? 0 : static_cast<uint32_t>(t.scales.size()));
        tools::PutU32(out, matrices ? 0 : static_cast<uint32_t>(t.positions.size()));
        if (matrices) {
            for (const auto& [time, m] : t.matrices) {
                // Here and in the loops below the time follows the key's values, the reverse of
                // the source text, where it comes first.
                PutFloats(out, &m.m[0][0], 16);
                PutF32(out, time);
            }
            continue;
        }
        for (const auto& [time, q] : t.rotations) {
            // Negating w alone gives the inverse rotation: 90 degrees about y is (0, 0.707, 0,
            // 0.707) and goes out as (0, 0.707, 0, -0.707). Tracks in memory hold the rotation
            // meant, so this is the one place where the sign turns.
            const float v[5] = {q.x, q.y, q.z, -q.w, time};
            PutFloats(out, v, 5);
        }
        for (const auto& [time, s] : t.scales) {
            const float v[4] = {s.x, s.y, s.z, time};
            PutFloats(out, v, 4);
        }
        for (const auto& [time, p] : t.positions) {
            const float v[4] = {p.x, p.y, p.z, time};
            PutFloats(out, v, 4);
        }
    }
    PutF32(out, length);
    return out;
}

bool ParseMotSource(const std::string& text, const std::string& sourcePath,
                    std::vector<MotTrack>* tracks, float* length, std::string* error,
                    const std::string& figurePath) {
    tracks->clear();
    *length = 0;
    std::vector<HrcBone> bones;
    // Loaded before the first line is read, so that a skeleton line in the text can still take its
    // place.
    if (!figurePath.empty() && !LoadHrcSource(figurePath, &bones, error)) {
        return false;
    }
    std::istringstream in(text);
    int lineNo = 0;
    MotTrack* track = nullptr;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> w = tools::SourceWords(line);
        if (w.empty()) {
            continue;
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        // The message is put together before it is assigned, so what may be *error itself, as it
        // is for a skeleton that fails to load.
        auto bad = [&](const std::string& what) {
            *error = where + what;
            return false;
        };
        if (w[0] == "skeleton" && w.size() == 2) {
            const auto path = std::filesystem::path(sourcePath).parent_path() / w[1];
            if (!LoadHrcSource(path.string(), &bones, error)) {
                return bad(*error);
            }
        } else if (w[0] == "length" && w.size() == 2) {
            if (!ParseFloat(w[1], *length) || *length <= 0) {
                return bad("length must be positive");
            }
        } else if (w[0] == "track" && w.size() == 2) {
            MotTrack t;
            // Names are tried before numbers, so a bone whose name is a number wins over that
            // index. A plain index is not checked against the skeleton: a track beyond it is
            // accepted but gets no rest pose at the end.
            const int named = FindHrcBone(bones, w[1]);
            if (named >= 0) {
                t.bone = static_cast<uint32_t>(named);
            } else if (!tools::ParseU32(w[1], t.bone)) {
                return bad("unknown bone " + w[1]);
            }
            tracks->push_back(t);
            // Taken anew after each push_back, which may move the tracks and leave an older
            // pointer dangling.
            track = &tracks->back();
        } else if (track == nullptr) {
            return bad("keys before a track");
        } else if (w[0] == "rot") {
            float v[5];
            if (!Floats(w, 1, v, 5)) {
                return bad("rot <time> <axis x y z> <degrees>");
            }
            track->rotations.emplace_back(v[0], AxisAngle(v[1], v[2], v[3], v[4]));
        } else if (w[0] == "pos" || w[0] == "scale") {
            float v[4];
            if (!Floats(w, 1, v, 4)) {
                return bad(w[0] + " <time> <x y z>");
            }
            auto& keys = w[0] == "pos" ? track->positions : track->scales;
            keys.emplace_back(v[0], D3DXVECTOR3(v[1], v[2], v[3]));
        } else if (w[0] == "matrix") {
            float v[17];
            if (!Floats(w, 1, v, 17)) {
                return bad("matrix <time> <16 numbers>");
            }
            track->matrices.emplace_back(v[0], D3DXMATRIX(v + 1));
        } else if (w[0] == "swing" || w[0] == "bob") {
            const bool swing = w[0] == "swing";
            float v[7];
            // Swing has one number more than bob, the degrees, which shifts period, phase and key
            // count by one. Two keys are the least because the times divide by keys - 1, and the
            // length must already be known because the times are spread over it.
            if (!Floats(w, 1, v, swing ? 7 : 6) || v[swing ? 6 : 5] < 2 || *length <= 0) {
                return bad("swing/bob need their numbers, at least 2 keys and a length first");
            }
            const int keys = static_cast<int>(v[swing ? 6 : 5]);
            const float period = v[swing ? 4 : 3];
            const float phase = v[swing ? 5 : 4];
            D3DXVECTOR3 rest(0, 0, 0);
            if (!swing) {
                if (track->bone >= bones.size()) {
                    return bad("bob needs the skeleton");
                }
                const D3DXMATRIX& l = bones[track->bone].local;
                // The translation row of the local matrix. Bob is an offset from it, while a pos
                // key is taken as the full position.
                rest = D3DXVECTOR3(l.m[3][0], l.m[3][1], l.m[3][2]);
            }
            for (int k = 0; k < keys; ++k) {
                // The first key falls at 0 and the last at the length. With length 60, 5 keys,
                // period 60 and phase 0 the times are 0, 15, 30, 45, 60 and the sines 0, 1, 0, -1,
                // 0, so a swing of 20 degrees goes 0, 20, 0, -20, 0.
                const float t = *length * static_cast<float>(k) / static_cast<float>(keys - 1);
                const float s = std::sin(2.0f * D3DX_PI * (t / period + phase));
                if (swing) {
                    track->rotations.emplace_back(t, AxisAngle(v[0], v[1], v[2], v[3] * s));
                } else {
                    track->positions.emplace_back(t, rest + D3DXVECTOR3(v[0], v[1], v[2]) * s);
                }
            }
        } else {
            return bad("unknown line " + w[0]);
        }
    }
    if (*length <= 0) {
        *error = "no length";
        return false;
    }
    // Keys replace the whole local matrix: a track that turns a bone keeps the bone where
    // the skeleton put it and turns it from its rest rotation.
    for (MotTrack& t : *tracks) {
        // Without a skeleton this leaves the tracks as they were written. Matrix keys already hold
        // the whole local matrix.
        if (t.bone >= bones.size() || !t.matrices.empty()) {
            continue;
        }
        const D3DXMATRIX& l = bones[t.bone].local;
        D3DXQUATERNION rest;
        D3DXQuaternionRotationMatrix(&rest, &l);
        for (auto& key : t.rotations) {
            // In D3DX order the left rotation acts first: the key turns the bone about its own
            // axes, then the rest rotation applies. Swapping the two would turn it about the
            // parent's axes.
            key.second = key.second * rest;
        }
        if (!t.rotations.empty() && t.positions.empty()) {
            const D3DXVECTOR3 at(l.m[3][0], l.m[3][1], l.m[3][2]);
            // Two equal keys at both ends hold the bone still. Tracks with pos or bob keys keep
            // their own positions.
            t.positions.emplace_back(0.0f, at);
            t.positions.emplace_back(*length, at);
        }
    }
    return true;
}

} // namespace scenekit
