/*
 * Decodes mesh files into plain records and lengthens the long-note model to a requested size.
 * ReadMshFile walks the buffer once in file order; each mesh brings its indexes and vertices
 * first, then materials, then subsets, because each later part is checked against the earlier
 * ones. What follows the subsets depends on the mesh kind: centres, bone data or an octree. Counts
 * are checked against the data before tables are sized, and a bad value raises. StretchLongNote
 * works on a record already read and rewrites its indexes, vertices and last subset together.
 */
#include "system/MshFile.h"

#include <algorithm>
#include <cstring>

#include "system/ByteReader.h"
#include "system/LogMgr.h"

namespace {

constexpr const char* kFunction = "CModel::Parse";

void ReadMaterials(CByteReader& in, MshMeshRecord& mesh) {
    const uint32_t count = in.U32("the material count");
    in.Need(count, msh::kMaterialRecordSize, "the materials");
    mesh.materials.resize(count);
    // The material is copied straight from the file's bytes, so the structure has to be exactly as
    // large as its field there.
    static_assert(sizeof(D3DMATERIAL9) == 68);
    for (MshMaterialRecord& m : mesh.materials) {
        in.Copy(&m.material, sizeof(D3DMATERIAL9), "a material");
        const char* name =
            reinterpret_cast<const char*>(in.Take(msh::kMaterialNameSize, "a material"));
        // A name may fill its whole field without a terminating zero, hence the bounded length.
        size_t length = strnlen(name, msh::kMaterialNameSize);
        if (length > MeshMaterial::kNameSize - 1) {
            ZOR_LOG(LOG_ERROR, kFunction, "Texture name cut to %u characters: %.*s",
                    MeshMaterial::kNameSize - 1, static_cast<int>(length), name);
            // One character less than the buffer of MeshMaterial, which leaves room for the
            // terminator. The log line above needs the full length, so the cut comes after it.
            length = MeshMaterial::kNameSize - 1;
        }
        m.textureName.assign(name, length);
        m.flags = in.U32("a material");
    }
}

// The palette size is not stored but derived from the block size. With a header of H bytes, two
// subsets in a block of 2 * (H + 80) bytes have H + 80 each, and the 80 bytes beyond the header
// make 20 palette entries of four bytes.
void ReadSubsets(CByteReader& in, MshMeshRecord& mesh) {
    const uint32_t block = in.U32("the subset block size");
    const uint32_t count = in.U32("the subset count");
    in.Need(count, msh::kSubsetHeaderSize, "the subsets");
    // No subsets, no palettes (the palette size divides by the count).
    uint32_t paletteSize = 0;
    if (count > 0) {
        const uint32_t perSubset = block / count;
        if (perSubset < msh::kSubsetHeaderSize) {
            ZOR_RAISE(kFunction, "Subset block of %u bytes is too small for %u subsets: ", block,
                      count);
        }
        paletteSize = (perSubset - msh::kSubsetHeaderSize) / 4;
    }
    mesh.paletteSize = paletteSize;
    mesh.subsets.resize(count);
    // Held in 64 bits, like the sums below, so that a huge start plus a count cannot wrap round
    // and pass as a small range.
    const uint64_t indexCount = mesh.IndexCount();
    const uint64_t vertexCount = mesh.VertexCount();
    for (MeshSubset& s : mesh.subsets) {
        s.material = in.U32("a subset");
        s.firstTriangle = in.U32("a subset");
        s.triangleCount = in.U32("a subset");
        s.firstVertex = in.U32("a subset");
        s.vertexCount = in.U32("a subset");
        in.Skip(4, "a subset");
        if (s.material >= mesh.materials.size()) {
            ZOR_RAISE(kFunction, "Subset material %u beyond the %zu materials: ", s.material,
                      mesh.materials.size());
        }
        if ((uint64_t{s.firstTriangle} + s.triangleCount) * 3 > indexCount ||
            uint64_t{s.firstVertex} + s.vertexCount > vertexCount) {
            ZOR_RAISE(kFunction, "Subset beyond the mesh's indexes or vertices: ");
        }
    }
    if (uint64_t{count} * paletteSize * 4 > in.Left()) {
        ZOR_RAISE(kFunction, "File too short for the palettes: ");
    }
    // A second pass, because the file stores all the subset headers first and then the palettes in
    // the same order.
    for (MeshSubset& s : mesh.subsets) {
        s.palette.resize(paletteSize);
        in.Copy(s.palette.data(), paletteSize * 4, "a palette");
    }
}

// Reads the triangle list shared by the leaves, then the nodes that point into it. The links are
// followed with a stack of node numbers instead of recursion, so a very deep tree in a file cannot
// exhaust the call stack.
void ReadOctree(CByteReader& in, MshMeshRecord& mesh, uint32_t leafCount) {
    in.Need(leafCount, 2, "the leaf triangles");
    mesh.leafTriangles.resize(leafCount);
    in.Copy(mesh.leafTriangles.data(), leafCount * 2, "the leaf triangles");
    const uint32_t triangles = mesh.IndexCount() / 3;
    for (uint16_t t : mesh.leafTriangles) {
        if (t >= triangles) {
            ZOR_RAISE(kFunction, "Leaf triangle %u beyond the %u triangles: ", t, triangles);
        }
    }
    const uint32_t nodeCount = in.U32("the node count");
    in.Need(nodeCount, sizeof(MeshOctreeNode), "the octree");
    mesh.nodes.resize(nodeCount);
    in.Copy(mesh.nodes.data(), nodeCount * static_cast<uint32_t>(sizeof(MeshOctreeNode)),
            "the octree");
    // A tree: every node reached from node 0 at most once, every link inside the tables.
    std::vector<uint8_t> seen(nodeCount, 0);
    std::vector<uint32_t> stack;
    if (nodeCount > 0) {
        stack.push_back(0);
    }
    while (!stack.empty()) {
        const uint32_t n = stack.back();
        stack.pop_back();
        // A second visit means a loop or a shared branch. Raising here also bounds the walk, since
        // no node is expanded twice.
        if (seen[n] != 0) {
            ZOR_RAISE(kFunction, "Octree node %u is reached twice: ", n);
        }
        seen[n] = 1;
        const MeshOctreeNode& node = mesh.nodes[n];
        if (uint64_t{node.first} + node.count > leafCount) {
            ZOR_RAISE(kFunction, "Octree leaf beyond the triangle list: ");
        }
        // A node with triangles is a leaf; its child links are neither followed nor checked.
        if (node.count != 0) {
            continue;
        }
        for (uint32_t child : node.children) {
            if (child >= nodeCount) {
                ZOR_RAISE(kFunction, "Octree child %u beyond the %u nodes: ", child, nodeCount);
            }
            // Link 0 stands for no child: node 0 is the root and cannot be below another node.
            if (child != 0) {
                stack.push_back(child);
            }
        }
    }
}

} // namespace

// Copies the bytes out because the data is a byte array with no promise of alignment for wider
// types. The index i is not checked; it must be below IndexCount().
uint32_t MshMeshRecord::IndexAt(uint32_t i) const {
    if (IndexSize() == 2) {
        uint16_t v = 0;
        std::memcpy(&v, indexData.data() + static_cast<size_t>(i) * 2, 2);
        return v;
    }
    uint32_t v = 0;
    std::memcpy(&v, indexData.data() + static_cast<size_t>(i) * 4, 4);
    return v;
}

// The list is emptied and then filled in place, so after a raise it can hold unfinished records;
// use it only when the call returns normally.
void ReadMshFile(const uint8_t* data, uint32_t size, std::vector<MshMeshRecord>* out) {
    out->clear();
    CByteReader in(data, size, kFunction);
    in.Skip(msh::kHeaderSize, "the header");
    const uint32_t count = in.U32("the mesh count");
    // Each record takes well over 64 bytes: a count beyond that is not this file.
    in.Need(count, 64, "the meshes");
    out->resize(count);
    for (MshMeshRecord& mesh : *out) {
        mesh.fvf = in.U32("a mesh");
        const uint32_t indexBytes = in.U32("the index data size");
        mesh.indexFormat = in.U32("the index format");
        const uint8_t* indexes = in.Take(indexBytes, "the index data");
        if (indexBytes % mesh.IndexSize() != 0) {
            ZOR_RAISE(kFunction, "Index data of %u bytes is not whole indexes: ", indexBytes);
        }
        mesh.indexData.assign(indexes, indexes + indexBytes);
        const uint32_t vertexBytes = in.U32("the vertex data size");
        mesh.stride = in.U32("the vertex stride");
        const uint8_t* vertices = in.Take(vertexBytes, "the vertex data");
        // Stride 0 is tested first, as the remainder by zero would be undefined.
        if (mesh.stride == 0 || vertexBytes % mesh.stride != 0) {
            ZOR_RAISE(kFunction,
                      "Vertex data of %u bytes does not hold vertices of %u bytes: ", vertexBytes,
                      mesh.stride);
        }
        mesh.vertexData.assign(vertices, vertices + vertexBytes);
        const uint32_t vertexCount = mesh.VertexCount();
        for (uint32_t i = 0; i < mesh.IndexCount(); ++i) {
            if (mesh.IndexAt(i) >= vertexCount) {
                ZOR_RAISE(kFunction, "Index %u beyond the %u vertices: ", mesh.IndexAt(i),
                          vertexCount);
            }
        }
        in.Copy(&mesh.bounds[0], 12, "the bounds");
        in.Copy(&mesh.bounds[1], 12, "the bounds");
        ReadMaterials(in, mesh);
        mesh.kind = in.U32("the mesh kind");
        mesh.influences = in.U32("the influences");
        ReadSubsets(in, mesh);
        const uint32_t subsets = static_cast<uint32_t>(mesh.subsets.size());
        if (mesh.kind == CMeshBase::kRigid || mesh.kind == CMeshBase::kCulled) {
            in.Need(subsets, 12, "the subset centres");
            mesh.centres.resize(subsets);
            in.Copy(mesh.centres.data(), subsets * 12, "the subset centres");
        }
        mesh.boneMapCount = in.U32("the bone map count");
        // The meaning of this count depends on the kind: offset matrices for a skinned mesh, leaf
        // triangles for a culled one. For other kinds it is read only to move past it.
        const uint32_t second = in.U32("the bone map count");
        if (mesh.kind == CMeshBase::kSkinned) {
            in.Need(second, 64, "the offset matrices");
            mesh.offsets.resize(second);
            for (D3DXMATRIXA16& m : mesh.offsets) {
                in.Copy(&m.m[0][0], 64, "an offset matrix");
            }
            in.Need(mesh.boneMapCount, 4, "the bone map");
            mesh.boneMap.resize(mesh.boneMapCount);
            in.Copy(mesh.boneMap.data(), mesh.boneMapCount * 4, "the bone map");
        } else if (mesh.kind == CMeshBase::kCulled) {
            if (mesh.IndexSize() != 2) {
                ZOR_RAISE(kFunction, "Scenery needs 16-bit indexes: ");
            }
            ReadOctree(in, mesh, second);
        }
    }
}

// Adds one segment of two triangles and two vertices per 5 units of length, dropping the fraction.
// Length 12 gives 2.4, so e = 2: 12 more indexes and 4 more vertices.
void StretchLongNote(MshMeshRecord& mesh, float length) {
    const float segments = length * 0.2f;
    // Vertex numbers must stay 16-bit: 2E + 6 below 65536.
    if (!(segments >= 0.0f) || segments > 32000.0f) {
        // The negated comparison also sends NaN here, which a plain "below zero" test would let
        // through.
        ZOR_RAISE(kFunction, "Long note length %g out of range: ", static_cast<double>(length));
    }
    const uint32_t e = static_cast<uint32_t>(segments);
    // The steps below copy vertices 5 and 6, write indexes from place 9 on, and put one float at
    // byte 8 and another in the last four bytes of a vertex; 16 bytes is the least stride at which
    // those two do not overlap.
    if (mesh.IndexSize() != 2 || mesh.VertexCount() < 7 || mesh.IndexCount() < 9 ||
        mesh.subsets.empty() || mesh.stride < 16) {
        ZOR_RAISE(kFunction, "Not a long-note model: ");
    }
    const uint32_t oldIndexes = mesh.IndexCount();
    std::vector<uint16_t> indexes(oldIndexes + 6 * e);
    std::memcpy(indexes.data(), mesh.indexData.data(), mesh.indexData.size());
    uint32_t at = 9;
    for (uint32_t s = 1; s <= e; ++s) {
        // Segment 1 joins vertices 5 and 6 to 7 and 8 with triangles 6, 5, 7 and 7, 8, 6. Each
        // further segment moves two vertices on, so the last one ends at vertex 2e + 6.
        const uint16_t tri[6] = {
            static_cast<uint16_t>(2 * s + 4), static_cast<uint16_t>(2 * s + 3),
            static_cast<uint16_t>(2 * s + 5), static_cast<uint16_t>(2 * s + 5),
            static_cast<uint16_t>(2 * s + 6), static_cast<uint16_t>(2 * s + 4)};
        std::memcpy(&indexes[at], tri, sizeof(tri));
        at += 6;
    }
    mesh.indexData.assign(reinterpret_cast<const uint8_t*>(indexes.data()),
                          reinterpret_cast<const uint8_t*>(indexes.data() + indexes.size()));
    const uint32_t stride = mesh.stride;
    const uint32_t vertexCount = mesh.VertexCount() + 2 * e;
    mesh.vertexData.resize(static_cast<size_t>(vertexCount) * stride);
    uint8_t* v = mesh.vertexData.data();
    for (uint32_t i = 0; i < 2 * e; ++i) {
        // New vertices repeat 5 and 6 in turn, so each side of the strip keeps the attributes of
        // its own edge; only z and the last float are replaced afterwards.
        std::memcpy(v + static_cast<size_t>(7 + i) * stride,
                    v + static_cast<size_t>(i % 2 ? 6 : 5) * stride, stride);
    }
    for (uint32_t k = 5; k <= 2 * e + 6; ++k) {
        uint8_t* vertex = v + static_cast<size_t>(k) * stride;
        // Both vertices of a row get the same z: 5 and 6 give 5, 7 and 8 give 10, and the last row
        // lies at 5 * (e + 1). The integer division does the pairing.
        const float z = 5.0f * static_cast<float>(static_cast<int>((k + 1) / 2) - 2);
        const float tv = 1.0f - z * 0.03205128f;
        std::memcpy(vertex + 8, &z, 4);
        std::memcpy(vertex + stride - 4, &tv, 4);
    }
    MeshSubset& last = mesh.subsets.back();
    // Only the last subset grows, by the two triangles and two vertices of each segment, so that
    // the new strip is drawn with its material.
    last.triangleCount += 2 * e;
    last.vertexCount += 2 * e;
    // The grown ranges still have to lie inside the data.
    const uint64_t triangles = mesh.IndexCount() / 3;
    if (uint64_t{last.firstTriangle} + last.triangleCount > triangles ||
        uint64_t{last.firstVertex} + last.vertexCount > mesh.VertexCount()) {
        ZOR_RAISE(kFunction, "Long note subset beyond its data: ");
    }
}
