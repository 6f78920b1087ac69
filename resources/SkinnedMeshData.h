#pragma once

// The skinned mesh's own data and its three files.
//
// ".qnsm" (description): "QNSM", u32 version 0x00030602 (a mesh without
// decals checks only the low 16 bits), 16 skipped bytes, set names, bone
// matrix size 64 and the bone matrices, bounding points, chunks, chunk
// material records (string parameters), vertex and index counts.
// ".qns": the vertices (32 bytes each) then the u16 indices, no header.
// ".qnd" (decal data): u32 3, "ADJE" block (adjacency and island counts),
// "MAPP" block (per chunk, per bone triangle lists and the bone mask), end
// word 0x12345678.
//
// Every reader works on a whole file held in memory and checks each count
// against the bytes that remain before it allocates or indexes anything; a
// damaged file is rejected as a whole and leaves nothing half-read behind.
// Writers produce the byte image of the file; callers write it out.

#include "resources/BoneTriangleMap.h"
#include "resources/GeometryDescription.h"
#include "resources/SkinnedVertex.h"
#include "resources/TriangleAdjacency.h"

#include "core/Matrix44.h"
#include "core/Vec3.h"

#include <cstdint>
#include <vector>

class CSkinnedMeshData
{
public:
    static constexpr uint32_t kDescriptionVersion = 0x00030602;
    static constexpr uint32_t kDecalVersion = 3;
    static constexpr uint32_t kDecalEndWord = 0x12345678;
    static constexpr uint32_t kBoneMatrixSize = 64;

    enum class EDecalRead
    {
        Failed,        // no decal data kept
        BadEndWord,    // the data is loaded, the end word was wrong
        Loaded,
    };

    // Reads a ".qnsm" image into description and the bones and points. False
    // (with description cleared and no bones or points) for a wrong magic or
    // version, a bone matrix size other than 64, counts beyond the bytes
    // present, or a chunk-material count other than chunks x sets.
    bool ReadDescription(const uint8_t* data, size_t size, bool noDecals, SGeometryDescription& description);
    // The ".qnsm" image of description, the bones and the points.
    std::vector<uint8_t> WriteDescription(const SGeometryDescription& description) const;

    // Reads a ".qns" image: description's vertex and index counts of data.
    // False, keeping no copy, when the image is shorter than that.
    bool ReadVertexData(const uint8_t* data, size_t size, const SGeometryDescription& description);
    std::vector<uint8_t> WriteVertexData() const;

    // Reads a ".qnd" image for the chunks and bones of the mesh. Rejects (no
    // decal data kept) a wrong version or tag, an adjacency size other than
    // 16 x the triangle count, a neighbour or listed triangle outside the
    // mesh, a bone count above min(114, the mesh's bones), a mask size other
    // than 16, or a block cut short.
    EDecalRead ReadDecalData(const uint8_t* data, size_t size, const SGeometryDescription& description);
    std::vector<uint8_t> WriteDecalData(const SGeometryDescription& description) const;

    void FreeGeometry();
    void FreeDecalData();

    uint32_t TriangleCount() const { return static_cast<uint32_t>(indices.size() / 3); }

    std::vector<SSkinnedVertex> vertices;   // CPU copy; empty for meshes without decals
    std::vector<uint16_t> indices;
    std::vector<STriangleAdjacency> adjacency;
    std::vector<uint16_t> islandCounts;     // one per chunk
    std::vector<Matrix44> boneMatrices;     // bone from skin mesh (inverse bind pose)
    std::vector<Vec3> boundingPoints;
    std::vector<SBoneTriangleMap> boneMaps; // one per chunk
};
