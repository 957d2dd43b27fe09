/*
 * Builds the bytes of a mesh file from described meshes, and makes those descriptions from a text
 * source of simple shapes. The "msh" verb parses the source, swaps in textures, scales the shapes
 * and builds the file, in that order. Shape functions return pieces with their own vertices and
 * piece-local indexes; the builder joins the pieces of a mesh into one vertex and one index list,
 * with a palette of bones for each piece. Skinned meshes carry vertices in the bind pose with
 * weights and end with inverse bind matrices, while rigid ones keep each piece in its bone's
 * space. The "culled" kind is rigid too, and ends with an octree over its triangles.
 */
#include "tools/scenekit/MshWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tools/scenekit/SceneFile.h"
#include "tools/scenekit/Verbs.h"

namespace scenekit {

namespace {

constexpr uint32_t kIndex16 = 101;
constexpr uint32_t kIndex32 = 102;
// Fills the palette slots a piece leaves unused.
constexpr uint32_t kNoBone = 0xFFFFFFFFu;
// A node with at most this many triangles is not split further. At the depth limit a leaf takes
// whatever is left, so it may hold more.
constexpr size_t kLeafTriangles = 48;
constexpr int kOctreeDepth = 5;

// Starts inside out, so the first point added sets both corners. For the same reason an empty box
// must not be added to another: its corners would stretch the other to 1e30 each way.
struct Box3 {
    D3DXVECTOR3 lo{1e30f, 1e30f, 1e30f};
    D3DXVECTOR3 hi{-1e30f, -1e30f, -1e30f};
    void Add(const D3DXVECTOR3& p) {
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    void Add(const Box3& b) {
        Add(b.lo);
        Add(b.hi);
    }
};

// A child of 0 means none, which works because node 0 is the root and so is nobody's child. Leaves
// use first and count as a range in the shared leaves list; inner nodes keep count at 0.
struct OctNode {
    Box3 box;
    uint32_t children[8] = {};
    uint32_t first = 0;
    uint32_t count = 0;
};

// Boxes must point at the triangles' bounds before Build runs. Leaves hold triangle numbers in 16
// bits, so the caller has to refuse meshes with more than 65535 triangles.
struct Octree {
    std::vector<OctNode> nodes;
    std::vector<uint16_t> leaves;
    const std::vector<Box3>* boxes = nullptr;

    // Appends its node before its children, so the first call makes node 0. Returns the node's
    // number, and the node is reached by that number throughout, because nested calls grow the
    // vector and would leave a reference dangling.
    uint32_t Build(const std::vector<uint32_t>& tris, int depth) {
        const uint32_t index = static_cast<uint32_t>(nodes.size());
        nodes.emplace_back();
        Box3 box;
        for (uint32_t t : tris) {
            box.Add((*boxes)[t]);
        }
        // Fitted to the triangles in it rather than to an eighth of the parent, so sibling boxes
        // may overlap or leave gaps.
        nodes[index].box = box;
        if (tris.size() <= kLeafTriangles || depth >= kOctreeDepth) {
            nodes[index].first = static_cast<uint32_t>(leaves.size());
            nodes[index].count = static_cast<uint32_t>(tris.size());
            for (uint32_t t : tris) {
                leaves.push_back(static_cast<uint16_t>(t));
            }
            return index;
        }
        // Triangles are sorted by the centre of their bounds, so each lands in exactly one child
        // even when it crosses the middle. If the centres coincide they stay together in one
        // child, and only the depth limit ends the splitting.
        const D3DXVECTOR3 mid = (box.lo + box.hi) * 0.5f;
        std::vector<uint32_t> parts[8];
        for (uint32_t t : tris) {
            const D3DXVECTOR3 c = ((*boxes)[t].lo + (*boxes)[t].hi) * 0.5f;
            // One bit for each axis: a centre above the middle in x and z but not in y goes to
            // part 1 + 4 = 5. A centre right on the middle counts as below.
            parts[(c.x > mid.x ? 1 : 0) | (c.y > mid.y ? 2 : 0) | (c.z > mid.z ? 4 : 0)].push_back(
                t);
        }
        for (int i = 0; i < 8; ++i) {
            if (!parts[i].empty()) {
                // Kept in a local until the call is over, since Build may move the nodes while it
                // runs.
                const uint32_t child = Build(parts[i], depth + 1);
                nodes[index].children[i] = child;
            }
        }
        return index;
    }
};

// The colours follow the order of Direct3D's material: diffuse, ambient, specular, emissive. The
// diffuse colour thus serves as ambient too, and the last two stay black.
void PutMaterial(std::vector<uint8_t>& out, const MshMaterialDesc& m) {
    const D3DCOLORVALUE zero{0, 0, 0, 0};
    for (const D3DCOLORVALUE& c : {m.diffuse, m.diffuse, zero, zero}) {
        const float v[4] = {c.r, c.g, c.b, c.a};
        PutFloats(out, v, 4);
    }
    PutF32(out, 0.0f); // power
    PutName(out, m.texture, 336);
    tools::PutU32(out, m.flags);
}

// Gathers and checks the pieces first and writes afterwards, so a mesh that is refused adds
// nothing to out.
bool BuildMesh(const MshMeshDesc& mesh, const std::vector<HrcBone>& bones,
               std::vector<uint8_t>& out, std::string* error) {
    const bool skinned = mesh.kind == 0;
    // Must equal the bytes pushed for a vertex below, because vertex numbers come from dividing by
    // it. Skinned: position 12, three weights 12, four slots 4, normal 12, texture coordinates 8,
    // in all 48. Rigid vertices lack weights and slots, which leaves 32. A colour adds 4.
    const uint32_t stride = (skinned ? 48 : 32) + (mesh.colours ? 4 : 0);
    std::vector<uint8_t> vertices;
    std::vector<uint32_t> indexes;
    std::vector<std::vector<uint32_t>> palettes;
    std::vector<D3DXVECTOR3> centres;
    Box3 bounds;
    struct Header {
        uint32_t material, firstTriangle, triangleCount, firstVertex, vertexCount;
    };
    std::vector<Header> headers;
    for (const MshPiece& piece : mesh.pieces) {
        if (piece.material >= mesh.materials.size() || piece.indexes.size() % 3 != 0) {
            *error = "a piece names a missing material or has a partial triangle";
            return false;
        }
        // Number of the piece's first vertex in the joined list.
        const uint32_t base = static_cast<uint32_t>(vertices.size() / stride);
        std::vector<uint32_t> palette;
        if (!skinned) {
            // A rigid piece hangs on a single bone, so its palette is that one entry.
            palette.push_back(piece.bone);
        }
        D3DXVECTOR3 centre(0, 0, 0);
        for (const MshVertex& v : piece.vertices) {
            bounds.Add(v.position);
            centre += v.position;
            PutFloats(vertices, &v.position.x, 3);
            if (skinned) {
                float sum = 0;
                uint8_t slots[4] = {0, 0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    sum += v.weights[k];
                    // Influences without weight bring no bone into the palette and leave their
                    // slot at 0.
                    if (v.weights[k] <= 0.0f) {
                        continue;
                    }
                    // Vertices name palette slots, not skeleton bones. If a piece meets bones 7, 9
                    // and 7 again, its palette is {7, 9} and the slots are 0, 1 and 0.
                    auto it = std::find(palette.begin(), palette.end(), v.bones[k]);
                    if (it == palette.end()) {
                        if (v.bones[k] >= bones.size()) {
                            *error = "a vertex names a bone the skeleton lacks";
                            return false;
                        }
                        palette.push_back(v.bones[k]);
                        it = palette.end() - 1;
                    }
                    slots[k] = static_cast<uint8_t>(it - palette.begin());
                }
                for (int k = 0; k < 3; ++k) {
                    // Three weights are stored, scaled so that the four add up to 1; the fourth is
                    // what remains. Weights 2, 1, 1, 0 become 0.5, 0.25, 0.25 with 0 left over. A
                    // vertex without weights stores zeros instead of dividing by zero.
                    PutF32(vertices, sum > 0 ? v.weights[k] / sum : 0.0f);
                }
                vertices.insert(vertices.end(), slots, slots + 4);
            }
            PutFloats(vertices, &v.normal.x, 3);
            if (mesh.colours) {
                tools::PutU32(vertices, v.colour);
            }
            PutF32(vertices, v.u);
            PutF32(vertices, v.v);
        }
        // Checked once the whole piece is read. A palette large enough to overflow the 8-bit slots
        // above is refused here as well.
        if (palette.size() > kMaxPalette) {
            *error = "a piece needs more than 24 bones";
            return false;
        }
        // The mean of the vertices; an empty piece keeps the origin.
        if (!piece.vertices.empty()) {
            centre /= static_cast<float>(piece.vertices.size());
        }
        Header h{piece.material, static_cast<uint32_t>(indexes.size() / 3),
                 static_cast<uint32_t>(piece.indexes.size() / 3), base,
                 static_cast<uint32_t>(piece.vertices.size())};
        for (uint32_t i : piece.indexes) {
            if (i >= piece.vertices.size()) {
                *error = "an index beyond its piece";
                return false;
            }
            // From piece-local to mesh-wide: with 100 vertices before this piece, its index 2
            // becomes 102.
            indexes.push_back(base + i);
        }
        headers.push_back(h);
        palettes.push_back(palette);
        centres.push_back(centre);
    }
    const uint32_t vertexCount = static_cast<uint32_t>(vertices.size() / stride);
    // Decides the width of the index list for the whole mesh, its byte count and the format
    // written with it.
    const bool small = vertexCount <= 0xFFFF;
    // The octree's leaves store triangle numbers in 16 bits whatever the index format, so a larger
    // mesh cannot be described.
    if (mesh.kind == 2 && (!small || indexes.size() / 3 > 0xFFFF)) {
        *error = "scenery over 65535 vertices or triangles";
        return false;
    }
    // The extra bit is Direct3D's flag for a diffuse colour and must be set exactly when the
    // stride counted those 4 bytes.
    tools::PutU32(out, (skinned ? kSkinnedFvf : kRigidFvf) | (mesh.colours ? 0x040u : 0u));
    tools::PutU32(out, static_cast<uint32_t>(indexes.size() * (small ? 2 : 4)));
    tools::PutU32(out, small ? kIndex16 : kIndex32);
    for (uint32_t i : indexes) {
        if (small) {
            tools::PutU16(out, static_cast<uint16_t>(i));
        } else {
            tools::PutU32(out, i);
        }
    }
    tools::PutU32(out, static_cast<uint32_t>(vertices.size()));
    tools::PutU32(out, stride);
    out.insert(out.end(), vertices.begin(), vertices.end());
    // With no pieces the bounds would still be inside out, so they become a single point at the
    // origin.
    if (mesh.pieces.empty()) {
        bounds = Box3{};
        bounds.Add(D3DXVECTOR3(0, 0, 0));
    }
    PutFloats(out, &bounds.lo.x, 3);
    PutFloats(out, &bounds.hi.x, 3);
    tools::PutU32(out, static_cast<uint32_t>(mesh.materials.size()));
    for (const MshMaterialDesc& m : mesh.materials) {
        PutMaterial(out, m);
    }
    tools::PutU32(out, mesh.kind);
    tools::PutU32(out, skinned ? mesh.influences : 0);
    // Palettes are padded to the longest one, so that they form a table with equal rows.
    size_t paletteSize = 0;
    for (const auto& p : palettes) {
        paletteSize = std::max(paletteSize, p.size());
    }
    const uint32_t k = static_cast<uint32_t>(headers.size());
    // Bytes of the headers and the palette table together, with six 32-bit values to a header. Two
    // pieces with palettes of 3 and 5 bones give 2 x (24 + 4 x 5) = 88.
    tools::PutU32(out, k * (24 + 4 * static_cast<uint32_t>(paletteSize)));
    tools::PutU32(out, k);
    for (const Header& h : headers) {
        for (uint32_t v :
             {h.material, h.firstTriangle, h.triangleCount, h.firstVertex, h.vertexCount, 0u}) {
            tools::PutU32(out, v);
        }
    }
    for (const auto& p : palettes) {
        for (size_t i = 0; i < paletteSize; ++i) {
            tools::PutU32(out, i < p.size() ? p[i] : kNoBone);
        }
    }
    if (!skinned) {
        for (const D3DXVECTOR3& c : centres) {
            PutFloats(out, &c.x, 3);
        }
    }
    if (skinned) {
        // The inverse bind matrix takes a vertex from the bind pose into its bone's space. The
        // matrices go out in skeleton order for the whole skeleton, not just the bones in use, so
        // palette entries can index them directly.
        const std::vector<D3DXMATRIX> bind = BindPose(bones);
        tools::PutU32(out, static_cast<uint32_t>(bones.size()));
        tools::PutU32(out, static_cast<uint32_t>(bones.size()));
        for (const D3DXMATRIX& m : bind) {
            D3DXMATRIX inverse;
            D3DXMatrixInverse(&inverse, nullptr, &m);
            PutFloats(out, &inverse.m[0][0], 16);
        }
        for (uint32_t b = 0; b < bones.size(); ++b) {
            tools::PutU32(out, b);
        }
    } else if (mesh.kind == 2) {
        std::vector<Box3> boxes(indexes.size() / 3);
        std::vector<uint32_t> all(boxes.size());
        for (size_t t = 0; t < boxes.size(); ++t) {
            for (int c = 0; c < 3; ++c) {
                D3DXVECTOR3 p;
                // The position is the first 12 bytes of a vertex, read back from the packed list
                // because the indexes are already mesh-wide.
                std::memcpy(&p, vertices.data() + static_cast<size_t>(indexes[t * 3 + c]) * stride,
                            12);
                boxes[t].Add(p);
            }
            all[t] = static_cast<uint32_t>(t);
        }
        Octree tree;
        tree.boxes = &boxes;
        // A mesh without triangles writes zero leaves and zero nodes rather than an empty root.
        if (!all.empty()) {
            tree.Build(all, 0);
        }
        tools::PutU32(out, 0);
        tools::PutU32(out, static_cast<uint32_t>(tree.leaves.size()));
        for (uint16_t t : tree.leaves) {
            tools::PutU16(out, t);
        }
        tools::PutU32(out, static_cast<uint32_t>(tree.nodes.size()));
        // In the order they were built, which the child numbers rely on.
        for (const OctNode& n : tree.nodes) {
            PutFloats(out, &n.box.lo.x, 3);
            PutFloats(out, &n.box.hi.x, 3);
            for (uint32_t c : n.children) {
                tools::PutU32(out, c);
            }
            tools::PutU32(out, n.first);
            tools::PutU32(out, n.count);
        }
    } else {
        tools::PutU32(out, 0);
        tools::PutU32(out, 0);
    }
    return true;
}

D3DXVECTOR3 BonePosition(const std::vector<D3DXMATRIX>& bind, uint32_t bone) {
    return D3DXVECTOR3(bind[bone].m[3][0], bind[bone].m[3][1], bind[bone].m[3][2]);
}

// Lays rings + 1 rings of sides + 1 vertices from one bone's bind position to the other's, with
// the radius going evenly from r0 to r1. Vertices come out in the bind pose with their weights
// set. Sides and rings must be at least 1, since both are divided by.
MshPiece Tube(uint32_t material, const std::vector<HrcBone>& bones, uint32_t from, uint32_t to,
              float r0, float r1, int sides, int rings, bool capped) {
    const std::vector<D3DXMATRIX> bind = BindPose(bones);
    const D3DXVECTOR3 a = BonePosition(bind, from);
    const D3DXVECTOR3 b = BonePosition(bind, to);
    D3DXVECTOR3 axis = b - a;
    D3DXVec3Normalize(&axis, &axis);
    // A helper direction that is not near parallel to the tube; otherwise the cross product would
    // shrink towards zero and give no usable side axis.
    const D3DXVECTOR3 up = std::fabs(axis.y) > 0.9f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0);
    D3DXVECTOR3 e1, e2;
    D3DXVec3Cross(&e1, &axis, &up);
    D3DXVec3Normalize(&e1, &e1);
    D3DXVec3Cross(&e2, &axis, &e1);
    const int parent = bones[from].parent;
    // A tube down a chain of bones (a torso from the spine to the neck) bends at each joint
    // on the way: each ring follows the bone it lies along, blended half and half with the
    // next at the joint, so that the chain's turns carry the tube along.
    std::vector<uint32_t> chain{to};
    // Climbs from the far bone towards the root until it meets the near one.
    while (chain.back() != from && bones[chain.back()].parent >= 0) {
        chain.push_back(static_cast<uint32_t>(bones[chain.back()].parent));
    }
    // When from is no ancestor of to, or both are the same bone, the tube is treated as one
    // segment between the two.
    if (chain.back() != from || chain.size() < 2) {
        chain = {to, from};
    }
    std::reverse(chain.begin(), chain.end());
    const D3DXVECTOR3 span = b - a;
    const float length = D3DXVec3Length(&span);
    std::vector<float> at{0.0f}; // where each joint of the chain lies along the tube
    for (size_t k = 1; k + 1 < chain.size(); ++k) {
        const D3DXVECTOR3 joint = BonePosition(bind, chain[k]) - a;
        // Joints are projected onto the straight line of the tube: one lying 3 along a tube of 10
        // gives 0.3. The clamp keeps the list from running backwards when a joint lies behind the
        // one before it. The list ends up as long as chain, so one index serves both.
        const float along = length > 0 ? D3DXVec3Dot(&joint, &axis) / length : 0.0f;
        at.push_back(std::clamp(along, at.back(), 1.0f));
    }
    at.push_back(1.0f);
    MshPiece piece;
    piece.material = material;
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        const float radius = r0 + (r1 - r0) * t;
        size_t k = 0;
        // Finds the segment holding t. A ring exactly on a joint belongs to the segment before it,
        // and the bound keeps k + 1 inside the list.
        while (k + 2 < at.size() && t > at[k + 1]) {
            ++k;
        }
        // Blends over three tenths of the segment at each end: the parent's at the tube's
        // start, the neighbour's at a joint of the chain and the last bone's at the end.
        const float blend = std::max(0.3f * (at[k + 1] - at[k]), 1e-4f);
        const float fromStart = std::max(0.0f, 1.0f - (t - at[k]) / blend);
        const float toEnd = std::max(0.0f, 1.0f - (at[k + 1] - t) / blend);
        // In a tube of one segment whose first bone has a parent, the blend is 0.3 long: t = 0
        // gives 0.7 own and 0.3 parent, t = 0.85 gives 0.75 own and 0.25 last bone, t = 1 gives
        // half and half. At an inner joint both sides reach the same half and half mix, so the
        // skin does not jump there.
        const float wP = k > 0 ? 0.5f * fromStart : parent >= 0 ? 0.3f * fromStart : 0.0f;
        const float wB = 0.5f * toEnd;
        // At a root the bone stands in for its missing parent, with weight 0.
        const uint32_t previous = k > 0         ? chain[k - 1]
                                  : parent >= 0 ? static_cast<uint32_t>(parent)
                                                : from;
        // The last column repeats the place of the first, so that u can run from 0 to 1 without
        // wrapping back.
        for (int s = 0; s <= sides; ++s) {
            const float angle = 2.0f * D3DX_PI * static_cast<float>(s) / static_cast<float>(sides);
            const D3DXVECTOR3 out = e1 * std::cos(angle) + e2 * std::sin(angle);
            MshVertex v;
            v.position = a + (b - a) * t + out * radius;
            v.normal = out;
            v.u = static_cast<float>(s) / static_cast<float>(sides);
            v.v = t;
            v.bones[0] = chain[k];
            v.bones[1] = previous;
            v.bones[2] = chain[k + 1];
            v.bones[3] = chain[k + 1];
            v.weights[0] = 1.0f - wP - wB;
            v.weights[1] = wP;
            v.weights[2] = wB;
            v.weights[3] = 0.0f;
            piece.vertices.push_back(v);
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            const uint32_t i0 = static_cast<uint32_t>(r * (sides + 1) + s);
            const uint32_t i1 = i0 + 1;
            const uint32_t i2 = i0 + static_cast<uint32_t>(sides + 1);
            const uint32_t i3 = i2 + 1;
            piece.indexes.insert(piece.indexes.end(), {i0, i1, i2, i1, i3, i2});
        }
    }
    // A cap closes each end with a fan from its centre, skinned as the ring it closes, so
    // a torso seen from above shows no hollow.
    for (int end = 0; capped && end < 2; ++end) {
        // Index of the first vertex of the ring to close: 0 at the start, rings x (sides + 1) at
        // the far end.
        const uint32_t ring = static_cast<uint32_t>(end * rings * (sides + 1));
        MshVertex centre = piece.vertices[ring];
        centre.position = end == 0 ? a : b;
        centre.normal = end == 0 ? -axis : axis;
        const uint32_t c = static_cast<uint32_t>(piece.vertices.size());
        piece.vertices.push_back(centre);
        for (int s = 0; s <= sides; ++s) {
            // The ring is repeated because the cap needs normals along the axis while the wall
            // keeps its outward ones. Ring vertex s lands at c + 1 + s, which the fan below counts
            // on.
            MshVertex v = piece.vertices[ring + static_cast<uint32_t>(s)];
            v.normal = centre.normal;
            piece.vertices.push_back(v);
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(sides); ++s) {
            // Wound as the side walls are, reversed at the far end to face along the axis.
            if (end == 0) {
                piece.indexes.insert(piece.indexes.end(), {c, c + 2 + s, c + 1 + s});
            } else {
                piece.indexes.insert(piece.indexes.end(), {c, c + 1 + s, c + 2 + s});
            }
        }
    }
    return piece;
}

// Makes (nx + 1) x (nz + 1) vertices in the xz plane at height y. Both counts must be at least 1,
// since they are divided by.
MshPiece Grid(uint32_t material, uint32_t bone, float x0, float z0, float x1, float z1, float y,
              int nx, int nz, float bump) {
    MshPiece piece;
    piece.material = material;
    piece.bone = bone;
    for (int j = 0; j <= nz; ++j) {
        for (int i = 0; i <= nx; ++i) {
            const float fx = static_cast<float>(i) / static_cast<float>(nx);
            const float fz = static_cast<float>(j) / static_cast<float>(nz);
            MshVertex v;
            // Bumps away from the middle, so the flat centre stays flat for pictures.
            const float edge = std::max(std::fabs(fx - 0.5f), std::fabs(fz - 0.5f)) * 2.0f;
            const float h = edge > 0.6f ? bump * std::sin(static_cast<float>(i + j)) : 0.0f;
            v.position = D3DXVECTOR3(x0 + (x1 - x0) * fx, y + h, z0 + (z1 - z0) * fz);
            v.normal = D3DXVECTOR3(0, 1, 0);
            // The texture repeats every 8 cells: with nx = 16, u runs from 0 to 2.
            v.u = fx * static_cast<float>(nx) / 8.0f;
            v.v = fz * static_cast<float>(nz) / 8.0f;
            piece.vertices.push_back(v);
        }
    }
    for (int j = 0; j < nz; ++j) {
        for (int i = 0; i < nx; ++i) {
            const uint32_t i0 = static_cast<uint32_t>(j * (nx + 1) + i);
            const uint32_t i1 = i0 + 1;
            const uint32_t i2 = i0 + static_cast<uint32_t>(nx + 1);
            const uint32_t i3 = i2 + 1;
            // Clockwise seen from above: front faces for the client's culling.
            piece.indexes.insert(piece.indexes.end(), {i0, i2, i1, i1, i2, i3});
        }
    }
    return piece;
}

// Skinned pieces given in a bone's space move into the bind pose, held by that bone.
void ToBindPose(MshPiece& piece, const std::vector<D3DXMATRIX>& bind, uint32_t bone) {
    for (MshVertex& v : piece.vertices) {
        D3DXVECTOR3 p, n;
        // Points take the bone's translation, normals just its turning.
        D3DXVec3TransformCoord(&p, &v.position, &bind[bone]);
        D3DXVec3TransformNormal(&n, &v.normal, &bind[bone]);
        v.position = p;
        v.normal = n;
        v.bones[0] = bone;
        v.weights[0] = 1;
    }
}

// A model shown alone in an item cell may be drawn larger or smaller than the one worn:
// every vertex scaled about a point on the middle line of the mesh's bounds, the given
// share of their height down from their top (a garment keeps its waist or its shoulders).
void ScaleAbout(std::vector<MshMeshDesc>& meshes, float scale, float fromTop) {
    // Measured over the meshes together, so that they grow about one common point and keep their
    // places relative to each other.
    D3DXVECTOR3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const MshMeshDesc& mesh : meshes) {
        for (const MshPiece& piece : mesh.pieces) {
            for (const MshVertex& v : piece.vertices) {
                lo = D3DXVECTOR3(std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
                                 std::min(lo.z, v.position.z));
                hi = D3DXVECTOR3(std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
                                 std::max(hi.z, v.position.z));
            }
        }
    }
    D3DXVECTOR3 middle = (lo + hi) * 0.5f;
    // With bounds from y = 0 to 10 and a share of 0.25 the fixed height is 7.5; a scale of 2 then
    // moves the top to 12.5 and the bottom to -7.5.
    middle.y = hi.y - (hi.y - lo.y) * fromTop;
    for (MshMeshDesc& mesh : meshes) {
        for (MshPiece& piece : mesh.pieces) {
            for (MshVertex& v : piece.vertices) {
                v.position = middle + (v.position - middle) * scale;
            }
        }
    }
}

int RunMsh(const std::vector<std::string>& given) {
    // "tex:<name>[,<name>...]" dresses the source's shape in textures of its own: the
    // names replace the textures of materials 0, 1 ... of every mesh, so items of one
    // shape each show their own look.
    std::vector<std::string> args, textures;
    for (const std::string& word : given) {
        // Once names have been taken, a further "tex:" word counts as an ordinary argument.
        if (word.rfind("tex:", 0) == 0 && textures.empty()) {
            std::istringstream names(word.substr(4));
            for (std::string name; std::getline(names, name, ',');) {
                textures.push_back(name);
            }
        } else {
            args.push_back(word);
        }
    }
    float scale = 1, fromTop = 0.5f;
    // An empty name between two commas is refused. The comparisons are written negated so that a
    // scale or share that is not a number fails as well.
    if (args.size() < 2 || args.size() > 4 ||
        std::find(textures.begin(), textures.end(), std::string()) != textures.end() ||
        (args.size() >= 3 && (!ParseFloat(args[2], scale) || !(scale > 0))) ||
        (args.size() == 4 && (!ParseFloat(args[3], fromTop) || !(fromTop >= 0 && fromTop <= 1)))) {
        return Fail("msh needs <source> <out> [<scale above 0> [<share 0 to 1 down from the top>]] "
                    "[tex:<texture>,...]");
    }
    std::string text;
    if (!ReadText(args[0], text)) {
        return Fail("cannot read " + args[0]);
    }
    std::vector<MshMeshDesc> meshes;
    std::vector<HrcBone> bones;
    std::string error;
    std::vector<uint8_t> bytes;
    if (!ParseMshSource(text, args[0], &meshes, &bones, &error)) {
        return Fail(args[0] + ": " + error);
    }
    for (MshMeshDesc& mesh : meshes) {
        // Checked against each mesh in turn, since the names apply to them all. With fewer names
        // than materials, the later materials keep the source's textures.
        if (textures.size() > mesh.materials.size()) {
            return Fail(args[0] + ": more textures than materials");
        }
        for (size_t i = 0; i < textures.size(); ++i) {
            mesh.materials[i].texture = textures[i];
        }
    }
    // Skipped at exactly 1, so that rounding cannot disturb the vertices.
    if (scale != 1) {
        ScaleAbout(meshes, scale, fromTop);
    }
    if (!BuildMsh(meshes, bones, &bytes, &error)) {
        return Fail(args[0] + ": " + error);
    }
    if (!WriteBytes(args[1], bytes)) {
        return Fail("cannot write " + args[1]);
    }
    return 0;
}

} // namespace

SCENEKIT_VERB("msh", "<source> <out.msh> [<scale> [<share down from the top>]] [tex:<texture>,...]",
              RunMsh);

// Rows run from the top pole (+y) to the bottom one, each with its first vertex repeated at the
// end for the texture seam. 8 slices and 4 stacks give 9 x 5 = 45 vertices and 64 triangles.
// Slices and stacks must be at least 1. The bone goes on the piece for rigid meshes and on the
// vertices for skinned ones.
MshPiece Ellipsoid(uint32_t material, uint32_t bone, D3DXVECTOR3 centre, D3DXVECTOR3 radii,
                   int slices, int stacks) {
    MshPiece piece;
    piece.material = material;
    piece.bone = bone;
    for (int j = 0; j <= stacks; ++j) {
        const float phi = D3DX_PI * static_cast<float>(j) / static_cast<float>(stacks);
        for (int i = 0; i <= slices; ++i) {
            const float theta = 2.0f * D3DX_PI * static_cast<float>(i) / static_cast<float>(slices);
            const D3DXVECTOR3 unit(std::sin(phi) * std::cos(theta), std::cos(phi),
                                   std::sin(phi) * std::sin(theta));
            MshVertex v;
            v.position = centre + D3DXVECTOR3(unit.x * radii.x, unit.y * radii.y, unit.z * radii.z);
            v.normal = unit;
            v.u = static_cast<float>(i) / static_cast<float>(slices);
            v.v = static_cast<float>(j) / static_cast<float>(stacks);
            v.bones[0] = bone;
            piece.vertices.push_back(v);
        }
    }
    for (int j = 0; j < stacks; ++j) {
        for (int i = 0; i < slices; ++i) {
            const uint32_t i0 = static_cast<uint32_t>(j * (slices + 1) + i);
            const uint32_t i1 = i0 + 1;
            const uint32_t i2 = i0 + static_cast<uint32_t>(slices + 1);
            const uint32_t i3 = i2 + 1;
            piece.indexes.insert(piece.indexes.end(), {i0, i1, i2, i1, i3, i2});
        }
    }
    return piece;
}

MshPiece Box(uint32_t material, uint32_t bone, D3DXVECTOR3 centre, D3DXVECTOR3 size,
             int divisions) {
    MshPiece piece;
    piece.material = material;
    piece.bone = bone;
    // Zero or negative divisions count as 1, which gives 24 vertices and 12 triangles: corners are
    // not shared between faces, as each face needs its own normal.
    const int n = std::max(1, divisions);
    // Six faces, each spanned by the two axes after its normal's, wound to face outwards.
    for (int f = 0; f < 6; ++f) {
        // Even faces look along the positive axis, odd ones along the negative. Face 3 is -y,
        // spanned by z and x.
        const float sign = f % 2 == 0 ? 1.0f : -1.0f;
        const int na = f / 2;
        const int ua = (na + 1) % 3;
        const int va = (na + 2) % 3;
        const uint32_t base = static_cast<uint32_t>(piece.vertices.size());
        for (int j = 0; j <= n; ++j) {
            for (int i = 0; i <= n; ++i) {
                float p[3];
                p[na] = 0.5f * sign;
                // The sign mirrors the face on the negative side, so one index order winds both
                // sides outwards.
                p[ua] = (static_cast<float>(i) / static_cast<float>(n) - 0.5f) * sign;
                p[va] = static_cast<float>(j) / static_cast<float>(n) - 0.5f;
                MshVertex v;
                v.position = centre + D3DXVECTOR3(p[0] * size.x, p[1] * size.y, p[2] * size.z);
                float nrm[3] = {0, 0, 0};
                nrm[na] = sign;
                v.normal = D3DXVECTOR3(nrm[0], nrm[1], nrm[2]);
                v.u = static_cast<float>(i) / static_cast<float>(n);
                v.v = static_cast<float>(j) / static_cast<float>(n);
                v.bones[0] = bone;
                piece.vertices.push_back(v);
            }
        }
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                const uint32_t i0 = base + static_cast<uint32_t>(j * (n + 1) + i);
                const uint32_t i1 = i0 + 1;
                const uint32_t i2 = i0 + static_cast<uint32_t>(n + 1);
                const uint32_t i3 = i2 + 1;
                piece.indexes.insert(piece.indexes.end(), {i0, i1, i2, i1, i3, i2});
            }
        }
    }
    return piece;
}

// The meshes share the one skeleton. On failure out still holds the header and the meshes built
// before, so it is to be used only after true.
bool BuildMsh(const std::vector<MshMeshDesc>& meshes, const std::vector<HrcBone>& bones,
              std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    PutHeader(*out, "ZorMsh");
    tools::PutU32(*out, static_cast<uint32_t>(meshes.size()));
    for (const MshMeshDesc& mesh : meshes) {
        if (!BuildMesh(mesh, bones, *out, error)) {
            return false;
        }
    }
    return true;
}

// Lines act in order: a skeleton line sets the bones for what follows, a mesh line opens a mesh,
// and materials and shapes go to the mesh opened last.
bool ParseMshSource(const std::string& text, const std::string& sourcePath,
                    std::vector<MshMeshDesc>* meshes, std::vector<HrcBone>* bones,
                    std::string* error) {
    meshes->clear();
    bones->clear();
    std::vector<D3DXMATRIX> bind;
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        const std::vector<std::string> w = tools::SourceWords(line);
        if (w.empty()) {
            continue;
        }
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        auto bad = [&](const std::string& what) {
            *error = where + what;
            return false;
        };
        // Words after the first as numbers, with NAN for those that are not. The index is one less
        // than the word's: in a box line f[0] is the material, f[1] the bone and f[2] the first
        // coordinate of the centre.
        std::vector<float> f;
        for (size_t i = 1; i < w.size(); ++i) {
            float v = 0;
            f.push_back(ParseFloat(w[i], v) ? v : NAN);
        }
        // A name wins over a number. An index must lie within the skeleton if one is loaded;
        // without one it is taken as it stands, which rigid meshes allow.
        auto bone = [&](const std::string& name, uint32_t* outBone) {
            const int b = FindHrcBone(*bones, name);
            if (b >= 0) {
                *outBone = static_cast<uint32_t>(b);
                return true;
            }
            return tools::ParseU32(name, *outBone) && (bones->empty() || *outBone < bones->size());
        };
        auto number = [&](size_t i) { return i < f.size() && !std::isnan(f[i]); };
        if (w[0] == "skeleton" && w.size() == 2) {
            const auto path = std::filesystem::path(sourcePath).parent_path() / w[1];
            if (!LoadHrcSource(path.string(), bones, error)) {
                return bad(*error);
            }
            // Kept in step with bones, since shapes in skinned meshes are moved by it.
            bind = BindPose(*bones);
            continue;
        }
        if (w[0] == "mesh" && w.size() == 2) {
            MshMeshDesc mesh;
            // The kinds as the builder tests them: 0 skinned, 1 rigid, 2 culled. The 9 marks an
            // unknown word and is refused on the next line.
            mesh.kind = w[1] == "skinned" ? 0 : w[1] == "rigid" ? 1 : w[1] == "culled" ? 2 : 9;
            if (mesh.kind == 9 || (mesh.kind == 0 && bones->empty())) {
                return bad("mesh skinned|rigid|culled (skinned after the skeleton)");
            }
            meshes->push_back(mesh);
            continue;
        }
        if (meshes->empty()) {
            return bad("geometry before a mesh line");
        }
        MshMeshDesc& mesh = meshes->back();
        if (w[0] == "material" && w.size() == 7) {
            MshMaterialDesc m;
            m.texture = w[1] == "-" ? "" : w[1];
            if (!tools::ParseU32(w[2], m.flags) || !number(2) || !number(5)) {
                return bad("material <texture> <flags> r g b a");
            }
            m.diffuse = D3DCOLORVALUE{f[2], f[3], f[4], f[5]};
            mesh.materials.push_back(m);
            continue;
        }
        // Shape lines share their start, material then bone. The material's number is not checked
        // until the mesh is built, so a shape may come before the material it names.
        uint32_t material = 0;
        if (w.size() < 3 || !tools::ParseU32(w[1], material)) {
            return bad("expected <shape> <material> ...");
        }
        uint32_t b0 = 0;
        if (!bone(w[2], &b0)) {
            return bad("unknown bone " + w[2]);
        }
        MshPiece piece;
        if (w[0] == "ellipsoid" && w.size() == 11) {
            for (size_t i = 2; i < 10; ++i) {
                if (!number(i)) {
                    return bad("bad number");
                }
            }
            piece = Ellipsoid(material, b0, D3DXVECTOR3(f[2], f[3], f[4]),
                              D3DXVECTOR3(f[5], f[6], f[7]), static_cast<int>(f[8]),
                              static_cast<int>(f[9]));
        } else if (w[0] == "box" && w.size() == 10) {
            for (size_t i = 2; i < 9; ++i) {
                if (!number(i)) {
                    return bad("bad number");
                }
            }
            piece = Box(material, b0, D3DXVECTOR3(f[2], f[3], f[4]), D3DXVECTOR3(f[5], f[6], f[7]),
                        static_cast<int>(f[8]));
        } else if (w[0] == "grid" && w.size() == 11) {
            for (size_t i = 2; i < 10; ++i) {
                if (!number(i)) {
                    return bad("bad number");
                }
            }
            piece = Grid(material, b0, f[2], f[3], f[4], f[5], f[6], static_cast<int>(f[7]),
                         static_cast<int>(f[8]), f[9]);
        } else if (w[0] == "tube" && (w.size() == 8 || (w.size() == 9 && w[8] == "capped"))) {
            uint32_t b1 = 0;
            if (mesh.kind != 0 || !bone(w[3], &b1) || !number(3) || !number(4) || !number(5) ||
                !number(6)) {
                return bad("tube <material> <from> <to> r0 r1 sides rings [capped], in skinned "
                           "meshes");
            }
            // Tubes skip the move into the bind pose below: their vertices are there already, and
            // the move would overwrite their blended weights.
            mesh.pieces.push_back(Tube(material, *bones, b0, b1, f[3], f[4], static_cast<int>(f[5]),
                                       static_cast<int>(f[6]), w.size() == 9));
            continue;
        } else {
            return bad("unknown line " + w[0]);
        }
        // Rigid and culled pieces stay in the space they were given in and carry their bone in the
        // piece.
        if (mesh.kind == 0) {
            ToBindPose(piece, bind, b0);
        }
        mesh.pieces.push_back(std::move(piece));
    }
    if (meshes->empty()) {
        *error = "no mesh";
        return false;
    }
    return true;
}

} // namespace scenekit
