/*
 * Builds skeleton files from a text list of bones. ParseHrcSource turns each line into a bone with
 * a parent index and a local matrix, ScaleFigure may resize the figure, BuildHrc changes parent
 * indices into child and sibling links, and BuildHrcRecords lays out the bytes. BindPose works
 * from the same bone list and gives their world matrices. The parser accepts a parent only if it
 * has already been read, and BindPose depends on that order.
 */
#include "tools/scenekit/HrcWriter.h"

#include <sstream>

#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

int RunHrc(const std::vector<std::string>& args) {
    if (args.size() != 2 && args.size() != 3) {
        return Fail("hrc needs <source> <out> [<scale>]");
    }
    std::vector<HrcBone> bones;
    std::string error;
    if (!LoadHrcSource(args[0], &bones, &error)) {
        return Fail(args[0] + ": " + error);
    }
    if (args.size() == 3) {
        float scale = 1.0f;
        // Written as a negation so that a scale that is not a number is refused along with zero
        // and negative ones.
        if (!ParseFloat(args[2], scale) || !(scale > 0.0f)) {
            return Fail("hrc: bad scale " + args[2]);
        }
        ScaleFigure(&bones, scale);
    }
    if (!WriteBytes(args[1], BuildHrc(bones))) {
        return Fail("cannot write " + args[1]);
    }
    return 0;
}

} // namespace

SCENEKIT_VERB("hrc", "<source> <out.hrc> [<scale>]", RunHrc);

// Changing the root is enough, since the other bones inherit its matrix. Scaling comes after the
// root's own transform, so its position scales too: at scale 2, a root at x = 1 moves to 2 and its
// child at offset 3 moves from 4 to 8.
void ScaleFigure(std::vector<HrcBone>* bones, float scale) {
    if (bones->empty()) {
        return;
    }
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, scale, scale, scale);
    HrcBone& root = bones->front();
    root.local = root.local * scaling;
}

int FindHrcBone(const std::vector<HrcBone>& bones, const std::string& name) {
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ParseHrcSource(const std::string& text, std::vector<HrcBone>* bones, std::string* error) {
    bones->clear();
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> w = tools::SourceWords(line);
        if (w.empty()) {
            continue;
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (w[0] != "bone" || (w.size() != 6 && w.size() != 9)) {
            *error = where + "expected bone <name> <parent> x y z [ax ay az]";
            return false;
        }
        HrcBone bone;
        bone.name = w[1];
        // The record has 28 bytes for a name, so 27 characters leave one for an ending zero. Names
        // must be unique because parents are found by name.
        if (bone.name.size() > 27 || FindHrcBone(*bones, bone.name) >= 0) {
            *error = where + "name too long or repeated";
            return false;
        }
        // The bone itself is not in the list yet, so it cannot be its own parent, and the first
        // bone can only be the root.
        if (w[2] != "-") {
            bone.parent = FindHrcBone(*bones, w[2]);
            if (bone.parent < 0) {
                *error = where + "unknown parent " + w[2];
                return false;
            }
        } else if (!bones->empty()) {
            *error = where + "only the first bone is the root";
            return false;
        }
        // Without the three angles their slots stay zero and the rotation is the identity.
        float v[6] = {};
        for (size_t i = 3; i < w.size(); ++i) {
            if (!ParseFloat(w[i], v[i - 3])) {
                *error = where + "bad number " + w[i];
                return false;
            }
        }
        D3DXMATRIX rotation;
        // The function takes yaw, pitch and roll, the turns about y, x and z, hence the order ay,
        // ax, az.
        D3DXMatrixRotationYawPitchRoll(&rotation, D3DXToRadian(v[4]), D3DXToRadian(v[3]),
                                       D3DXToRadian(v[5]));
        D3DXMATRIX translation;
        D3DXMatrixTranslation(&translation, v[0], v[1], v[2]);
        // With row vectors the left matrix applies first: the bone turns in place and then moves,
        // so its own angles do not swing its offset.
        bone.local = rotation * translation;
        bones->push_back(bone);
    }
    if (bones->empty()) {
        *error = "no bones";
        return false;
    }
    return true;
}

bool LoadHrcSource(const std::string& path, std::vector<HrcBone>* bones, std::string* error) {
    std::string text;
    if (!ReadText(path, text)) {
        *error = "cannot read " + path;
        return false;
    }
    return ParseHrcSource(text, bones, error);
}

std::vector<uint8_t> BuildHrcRecords(const std::vector<HrcRecord>& records) {
    std::vector<uint8_t> out;
    PutHeader(out, "ZorHrc");
    tools::PutU32(out, static_cast<uint32_t>(records.size()));
    for (const HrcRecord& r : records) {
        PutFloats(out, &r.local.m[0][0], 16);
        tools::PutU32(out, r.firstChild);
        tools::PutU32(out, r.nextSibling);
        PutName(out, "", 12);
        PutName(out, r.name, 28);
    }
    return out;
}

std::vector<uint8_t> BuildHrc(const std::vector<HrcBone>& bones) {
    std::vector<HrcRecord> records(bones.size());
    // The latest child seen for each bone, so a new sibling is linked without walking the chain
    // and siblings keep their source order. If bones 1 and 2 have parent 0, bone 0 gets first
    // child 1 and bone 1 gets next sibling 2.
    std::vector<int> lastChild(bones.size(), -1);
    for (size_t i = 0; i < bones.size(); ++i) {
        records[i].local = bones[i].local;
        records[i].name = bones[i].name;
        const int p = bones[i].parent;
        if (p < 0) {
            continue;
        }
        if (lastChild[p] < 0) {
            records[p].firstChild = static_cast<uint32_t>(i);
        } else {
            records[lastChild[p]].nextSibling = static_cast<uint32_t>(i);
        }
        lastChild[p] = static_cast<int>(i);
    }
    return BuildHrcRecords(records);
}

// One pass is enough because a parent's world matrix is finished before its children need it; a
// list built in another order would pick up the identity instead.
std::vector<D3DXMATRIX> BindPose(const std::vector<HrcBone>& bones) {
    std::vector<D3DXMATRIX> world(bones.size(), Identity());
    for (size_t i = 0; i < bones.size(); ++i) {
        world[i] = bones[i].parent < 0 ? bones[i].local : bones[i].local * world[bones[i].parent];
    }
    return world;
}

} // namespace scenekit
