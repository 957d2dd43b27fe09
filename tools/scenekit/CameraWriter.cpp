/*
 * Turns camera source text into binary camera paths and camera lists. WriteCameraSource takes one
 * statement at a time: a path statement fills a CameraPath, BuildCameraFile checks its key arrays
 * and lays out the bytes, while a list statement goes through BuildCameraList. The result is
 * written under the out folder before the next line is read, so an error stops the run but leaves
 * the files of earlier lines on disk. Errors travel back as text, which RunCameras prefixes with
 * the source's name.
 */
#include "tools/scenekit/CameraWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

constexpr float kPi = 3.14159265f;

// Eyes and targets are padded to 16 bytes a key, ups take 12, so the flag has to follow the array
// being written.
void PutVector(std::vector<uint8_t>& out, const D3DXVECTOR3& v, bool padded) {
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
    if (padded) {
        tools::PutU32(out, 0); // the fourth field of a key, unread
    }
}

// The name is taken by value, so the caller's copy keeps its backslashes: folder "out" and name
// "cam\intro.cv" give "out/cam/intro.cv".
std::string DiskName(const std::string& folder, std::string name) {
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return folder + "/" + name;
}

// The line must end exactly after count numbers, so a missing or an extra word fails. That lets
// dolly try 7 numbers and then 9, and the size of out afterwards tells which form matched.
bool Floats(const std::vector<std::string>& words, std::size_t from, std::size_t count,
            std::vector<float>& out) {
    if (words.size() != from + count) {
        return false;
    }
    out.assign(count, 0.0f);
    for (std::size_t i = 0; i < count; ++i) {
        if (!ParseFloat(words[from + i], out[i])) {
            return false;
        }
    }
    return true;
}

// Reads the three words after the name that orbit and dolly share. At least one key is required,
// so their loops give BuildCameraFile an array to take the key count from.
bool Header(const std::vector<std::string>& words, uint32_t& version, uint32_t& duration,
            uint32_t& keys) {
    return words.size() > 5 && tools::ParseU32(words[2], version, 4) && version >= 2 &&
           tools::ParseU32(words[3], duration) && tools::ParseU32(words[4], keys) && keys > 0;
}

int RunCameras(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return Fail("usage: cameras <source> <out folder>");
    }
    std::string text;
    if (!ReadText(args[0], text)) {
        return Fail("cannot read " + args[0]);
    }
    std::string error;
    if (!WriteCameraSource(text, args[1], error)) {
        return Fail(args[0] + ": " + error);
    }
    return 0;
}

SCENEKIT_VERB("cameras", "<source> <out folder>", RunCameras);

} // namespace

// Both checks come before out is cleared, so on failure the caller's bytes are unchanged.
bool BuildCameraFile(const CameraPath& path, std::vector<uint8_t>& out, std::string& error) {
    std::size_t n = path.keyCount;
    // Taking the longest array means a shorter one that is not flagged single fails the comparison
    // below. An orbit of 5 keys has 5 eyes, 5 ups and 1 target, so n is 5.
    if (n == 0) {
        n = std::max({path.eyes.size(), path.ups.size(), path.targets.size()});
    }
    // Version 2 has no byte for this flag, so the flag is ignored there and such a path needs an
    // eye for each key.
    const bool singleEye = path.version >= 3 && path.singleEye;
    const std::size_t eyes = singleEye ? 1 : n;
    // One up is enough only when neither eye nor target moves; a fixed eye with a moving target
    // still needs n ups.
    const std::size_t ups = singleEye && path.singleTarget ? 1 : n;
    const std::size_t targets = path.singleTarget ? 1 : n;
    if (path.version < 2 || path.version > 4) {
        error = "camera version must be 2, 3 or 4";
        return false;
    }
    // The file stores n and the flags but no array lengths, so a reader can find where ups and
    // targets begin only if the arrays have exactly these sizes.
    if (path.eyes.size() != eyes || path.ups.size() != ups || path.targets.size() != targets) {
        error = "eye, up and target keys do not match the key count and the single flags";
        return false;
    }
    out.clear();
    const std::string magic = "CV000000000" + std::to_string(path.version);
    out.insert(out.end(), magic.begin(), magic.end());
    tools::PutU32(out, path.duration);
    // In version 2 the fields from the target flag on start one byte earlier.
    if (path.version >= 3) {
        out.push_back(singleEye ? 1 : 0);
    }
    out.push_back(path.singleTarget ? 1 : 0);
    tools::PutU32(out, static_cast<uint32_t>(n));
    for (const D3DXVECTOR3& v : path.eyes) {
        PutVector(out, v, true);
    }
    for (const D3DXVECTOR3& v : path.ups) {
        PutVector(out, v, false);
    }
    for (const D3DXVECTOR3& v : path.targets) {
        PutVector(out, v, true);
    }
    return true;
}

// Two entries "a.cv" and "b.cv" take 4 + 5 + 5 = 14 bytes; no entries leave just the zero count.
std::vector<uint8_t> BuildCameraList(const std::vector<std::string>& entries) {
    std::vector<uint8_t> out;
    tools::PutU32(out, static_cast<uint32_t>(entries.size()));
    for (const std::string& entry : entries) {
        out.insert(out.end(), entry.begin(), entry.end());
        out.push_back(0);
    }
    return out;
}

// Leaves keyCount at 0, so BuildCameraFile takes it from the eyes. With radius 10, angles 0 to 90
// and 3 keys, the eyes stand at 0, 45 and 90 degrees, going from z = -10 to x = 10.
CameraPath OrbitPath(int version, uint32_t duration, uint32_t keys, float radius, float height,
                     float fromDegrees, float toDegrees, float targetY) {
    CameraPath path;
    path.version = version;
    path.duration = duration;
    path.singleTarget = true;
    path.targets.push_back(D3DXVECTOR3(0, targetY, 0));
    for (uint32_t k = 0; k < keys; ++k) {
        // Dividing by keys - 1 puts the last key on the end angle itself; a single key stays at
        // the start angle and avoids a division by zero.
        const float t = keys > 1 ? static_cast<float>(k) / static_cast<float>(keys - 1) : 0.0f;
        const float angle = (fromDegrees + (toDegrees - fromDegrees) * t) * kPi / 180.0f;
        // Angle 0 stands in front of the stage (negative z), looking in.
        path.eyes.push_back(
            D3DXVECTOR3(radius * std::sin(angle), height, -radius * std::cos(angle)));
        path.ups.push_back(D3DXVECTOR3(0, 1, 0));
    }
    return path;
}

bool WriteCameraSource(const std::string& text, const std::string& folder, std::string& error) {
    std::istringstream in(text);
    std::string line;
    // Blank and comment lines count too, so the number in an error is the line in the source.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string> words = tools::SourceWords(line);
        if (words.empty()) {
            continue;
        }
        const std::string where = "line " + std::to_string(number) + ": ";
        const std::string& verb = words[0];
        std::vector<uint8_t> bytes;
        std::vector<float> f;
        uint32_t version = 0;
        uint32_t duration = 0;
        uint32_t keys = 0;
        if (verb == "list" && words.size() >= 2) {
            bytes = BuildCameraList(std::vector<std::string>(words.begin() + 2, words.end()));
        } else if (verb == "orbit" && Header(words, version, duration, keys) &&
                   Floats(words, 5, 5, f)) {
            const CameraPath path =
                OrbitPath(static_cast<int>(version), duration, keys, f[0], f[1], f[2], f[3], f[4]);
            if (!BuildCameraFile(path, bytes, error)) {
                error = where + error;
                return false;
            }
        } else if (verb == "dolly" && Header(words, version, duration, keys) &&
                   (Floats(words, 5, 7, f) || Floats(words, 5, 9, f))) {
            // The target stands over the stage's middle unless its x and z follow.
            CameraPath path;
            path.version = static_cast<int>(version);
            path.duration = duration;
            path.singleTarget = true;
            // TARGETY comes first in both forms, hence f[6] is y and the optional x and z follow
            // it.
            path.targets.push_back(f.size() == 9 ? D3DXVECTOR3(f[7], f[6], f[8])
                                                 : D3DXVECTOR3(0, f[6], 0));
            for (uint32_t k = 0; k < keys; ++k) {
                // The same spacing as in OrbitPath: x from 0 to 10 with 5 keys gives 0, 2.5, 5,
                // 7.5 and 10.
                const float t =
                    keys > 1 ? static_cast<float>(k) / static_cast<float>(keys - 1) : 0.0f;
                path.eyes.push_back(D3DXVECTOR3(f[0] + (f[3] - f[0]) * t, f[1] + (f[4] - f[1]) * t,
                                                f[2] + (f[5] - f[2]) * t));
                path.ups.push_back(D3DXVECTOR3(0, 1, 0));
            }
            if (!BuildCameraFile(path, bytes, error)) {
                error = where + error;
                return false;
            }
        } else if (verb == "shot" && words.size() == 9 && tools::ParseU32(words[2], duration) &&
                   Floats(words, 3, 6, f)) {
            CameraPath path;
            // A shot has no version or key count in its line, so its numbers start at word 3. With
            // both flags set, one up is what BuildCameraFile expects.
            path.version = 4;
            path.duration = duration;
            path.keyCount = 1;
            path.singleEye = true;
            path.singleTarget = true;
            path.eyes.push_back(D3DXVECTOR3(f[0], f[1], f[2]));
            path.ups.push_back(D3DXVECTOR3(0, 1, 0));
            path.targets.push_back(D3DXVECTOR3(f[3], f[4], f[5]));
            if (!BuildCameraFile(path, bytes, error)) {
                error = where + error;
                return false;
            }
        } else {
            // The number parsing is part of the conditions above, so a known verb with a bad
            // number or word count ends here as well as an unknown verb.
            error = where + "expected orbit, dolly, shot or list with its fields";
            return false;
        }
        const std::string disk = DiskName(folder, words[1]);
        if (!WriteBytes(disk, bytes)) {
            error = "cannot write " + disk;
            return false;
        }
    }
    return true;
}

} // namespace scenekit
