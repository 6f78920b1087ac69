#pragma once

// Builds a skinned mesh from an authored scene and computes its decal data.
//
// The conversion fills the description (chunks named after their nodes, one
// chunk per index buffer, string parameters from the section materials) and
// the skinned data (half-float vertices with packed normals and tangents,
// indices reordered for the vertex cache, bone matrices, bounding points).
// A chunk addresses at most 65,536 vertices: when an index buffer would
// overflow the running base vertex, a new base starts at its vertices.
// Adjacency welds corners by quantised position (cells of 0.005 units), so
// seams of separate but co-located vertices still join; each welded position
// records at most 10 triangles.

#include "resources/SkinSceneSource.h"
#include "resources/SkinnedMeshData.h"

#include <cstdint>

class CSkinnedMeshConverter
{
public:
    static constexpr uint32_t kMaxTrianglesPerCorner = 10;

    // False without a scene or without a skin binding (nothing built then).
    static bool BuildFromScene(const ISkinSceneSource* scene, SGeometryDescription& description,
                               CSkinnedMeshData& data);
    // Needs vertices, indices and chunks.
    static void BuildAdjacency(const SGeometryDescription& description, CSkinnedMeshData& data);
    // Needs the bones, vertices, indices and chunks. Corners naming a bone
    // the mesh does not have are not listed.
    static void BuildBoneTriangleMaps(const SGeometryDescription& description, CSkinnedMeshData& data);

    // Whether the binding's matrices equal the stored ones within 0.01.
    static bool CompareBoneMatrices(const SSkinSceneBinding& binding, const CSkinnedMeshData& data);

    // The welding key of a position: per axis the int64 truncation of
    // (c + 0.0011) * 200, masked to 21 bits (negative values wrap through
    // the mask), x in bits 42-62, y in 21-41, z in 0-20.
    static uint64_t WeldKey(float x, float y, float z);

private:
    static bool ConvertSkin(const SSkinSceneBinding& binding, const ISkinSceneSource& scene,
                            SGeometryDescription& description, CSkinnedMeshData& data, uint32_t& runningBase);
    static void ConvertMeshSection(const SSkinSceneNode* node, const SSkinSceneSection& section,
                                   SGeometryDescription& description, CSkinnedMeshData& data,
                                   uint32_t& runningBase);
    static void ReadSectionMaterial(const SSkinSceneMaterial* material, SChunkMaterial& record);
    static void ReadBoundingPoints(const ISkinSceneSource& scene, CSkinnedMeshData& data);
    static const SSkinSceneNode* FindMeshNode(const SSkinSceneMesh* mesh, const SSkinSceneNode* node);
};
