/*
 * Turns lists of axis-aligned boxes into the metadata and the vertex and index bytes of a static
 * mesh. The three public builders all end in BuildTree and differ in the sub-meshes they pass and
 * in the routine that emits a box: AddBox for faces seen from outside, AddSkyBox for faces seen
 * from inside. BuildTree has that routine fill fresh vectors for each sub-mesh, then appends them
 * to the shared ones and records one chunk and one mesh entry. Both files are built last, from the
 * finished totals, and returned as bytes for the caller to save.
 */
#include "tools/levelgen/BoxMesh.h"

#include "resources/FloatPacking.h"
#include "resources/GeometryCpuData.h"
#include "resources/GeometryMetadataFile.h"

#include <cstring>

namespace
{
// BuildTree hands these structs to the data file as raw bytes, so member order and sizes are the
// file layout: 12 + 4 + 4 + 4 + 4 + 4 = 32. The assertion below catches a changed size but not two
// swapped members.
struct SVertex
{
    float position[3];
    uint32_t tangent;
    uint32_t colour;
    uint32_t normal;
    uint16_t uv[2];
    int16_t uv2[2];
};
static_assert(sizeof(SVertex) == CGeometryCpuData::kVertexStride, "vertex format 0 is 32 bytes");

// The six faces: normal, tangent and the two in-face axes (u along the
// tangent, v the other), so the corners wind counter-clockwise seen from
// outside.
struct SFace
{
    Vec3 normal;
    int uAxis;
    int vAxis;
};
// In each row uAxis cross vAxis must give the normal: for -x, z cross y is -x. Swapping the two
// axes would turn that face inward.
constexpr SFace kFaces[] = {
    {{1, 0, 0}, 1, 2},  {{-1, 0, 0}, 2, 1}, {{0, 1, 0}, 2, 0},
    {{0, -1, 0}, 0, 2}, {{0, 0, 1}, 0, 1},  {{0, 0, -1}, 1, 0},
};

Vec3 Axis(int axis)
{
    return Vec3(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
}

void AddBox(const AABB& box, std::vector<SVertex>& vertices, std::vector<uint16_t>& indices)
{
    for (const SFace& face : kFaces)
    {
        // Counts from the start of the vector passed in, which BuildTree keeps separate for each
        // sub-mesh. A box adds 24 vertices, so 2 730 boxes reach 65 520, and one more would wrap
        // the 16-bit indices.
        const uint16_t base = uint16_t(vertices.size());
        // The face lies on the box side the normal points to.
        Vec3 origin = box.min;
        // For a box from (-0.4, -0.4, 0) to (0.4, 0.4, 0.8), the +x face starts at (0.4, -0.4, 0)
        // and the -x face at the minimum corner itself.
        for (int a = 0; a < 3; ++a)
            if (face.normal[a] > 0.0f)
                origin[a] = box.max[a];
        const Vec3 u = Axis(face.uAxis);
        const Vec3 v = Axis(face.vAxis);
        const float du = box.max[face.uAxis] - box.min[face.uAxis];
        const float dv = box.max[face.vAxis] - box.min[face.vAxis];
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& corner : corners)
        {
            const Vec3 p = origin + u * (corner[0] * du) + v * (corner[1] * dv);
            SVertex vertex{};
            vertex.position[0] = p.x;
            vertex.position[1] = p.y;
            vertex.position[2] = p.z;
            vertex.tangent = PackUnitVector1010102(u, 3);
            vertex.colour = 0xFFFFFFFFu;
            vertex.normal = PackUnitVector1010102(face.normal, 0);
            vertex.uv[0] = FloatToHalf(corner[0] * du);
            vertex.uv[1] = FloatToHalf(corner[1] * dv);
            vertices.push_back(vertex);
        }
        // u x v is the normal for the chosen axes: 0-1-2, 0-2-3 wind outward.
        const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        for (uint16_t k : order)
            indices.push_back(uint16_t(base + k));
    }
}

// The box's faces turned inward, the texture's v by height.
void AddSkyBox(const AABB& box, std::vector<SVertex>& vertices, std::vector<uint16_t>& indices)
{
    // Boxes already in the vectors were flipped by their own call; starting past them keeps them
    // from being flipped back.
    const size_t firstVertex = vertices.size();
    const size_t firstIndex = indices.size();
    AddBox(box, vertices, indices);
    const float height = box.max.z - box.min.z;
    for (size_t v = firstVertex; v < vertices.size(); ++v)
    {
        SVertex& vertex = vertices[v];
        Vec3 normal = UnpackUnitVector1010102(vertex.normal);
        vertex.normal = PackUnitVector1010102(Vec3(-normal.x, -normal.y, -normal.z), 0);
        vertex.uv[0] = FloatToHalf(0.5f);
        // With z from -1000 to 1000, the top gives 0, z = 0 gives 0.5 and the bottom 1. A box
        // without height gets 0 instead of a division by zero.
        vertex.uv[1] = FloatToHalf(height > 0.0f ? (box.max.z - vertex.position[2]) / height : 0.0f);
    }
    // Swapping two corners of each triangle reverses its winding, to match the negated normals.
    for (size_t i = firstIndex; i + 2 < indices.size(); i += 3)
        std::swap(indices[i + 1], indices[i + 2]);
}

using TAddBox = void (*)(const AABB&, std::vector<SVertex>&, std::vector<uint16_t>&);

SBoxMeshFiles BuildTree(const std::vector<SBoxSubMesh>& subMeshes, const std::string& materialName,
                        const std::vector<std::pair<std::string, std::string>>& extraParams, TAddBox addBox)
{
    std::vector<SVertex> vertices;
    std::vector<uint16_t> indices;
    CGeometryMetadataFile::SContents contents;
    SGeometryDescription& description = contents.description;
    for (const SBoxSubMesh& subMesh : subMeshes)
    {
        SGeometryChunk chunk;
        chunk.name = String(subMesh.name.c_str());
        // Both offsets must be read before this sub-mesh is appended. After a first sub-mesh of
        // one box, the second gets startIndex 36 and baseVertex 24, while its own indices still
        // begin at 0.
        chunk.startIndex = uint32_t(indices.size());
        chunk.baseVertex = uint32_t(vertices.size());
        AABB bounds = AABB::Empty();
        std::vector<SVertex> chunkVertices;
        std::vector<uint16_t> chunkIndices;
        for (const AABB& box : subMesh.boxes)
        {
            addBox(box, chunkVertices, chunkIndices);
            bounds.AddPoint(box.min);
            bounds.AddPoint(box.max);
        }
        chunk.bounds = bounds;
        chunk.triangleCount = uint32_t(chunkIndices.size() / 3);
        // Relative to the chunk, like the indices: 23 for one box. The empty case avoids wrapping
        // 0 - 1 to a huge value.
        chunk.maxIndex = chunkVertices.empty() ? 0 : uint32_t(chunkVertices.size() - 1);
        vertices.insert(vertices.end(), chunkVertices.begin(), chunkVertices.end());
        indices.insert(indices.end(), chunkIndices.begin(), chunkIndices.end());
        SGeometryMesh mesh;
        mesh.name = chunk.name;
        mesh.bounds = bounds;
        mesh.firstChunk = uint32_t(description.chunks.size());
        mesh.chunkCount = 1;
        mesh.childCount = subMesh.childCount;
        description.chunks.push_back(chunk);
        contents.meshes.push_back(mesh);
    }
    description.vertexCount = uint32_t(vertices.size());
    description.indexCount = uint32_t(indices.size());
    // Every chunk is drawn with the one material.
    description.chunkMaterials.resize(description.chunks.size());
    for (auto& material : description.chunkMaterials)
    {
        material.stringParams.Insert(String("Material"))->value = String(materialName.c_str());
        for (const auto& [key, value] : extraParams)
            material.stringParams.Insert(String(key.c_str()))->value = String(value.c_str());
    }
    contents.vertexFormat = 0;

    SBoxMeshFiles files;
    files.metadata = CGeometryMetadataFile::Write(contents);
    files.data = CGeometryCpuData::Write(0, 0, vertices.data(), vertices.size() * sizeof(SVertex), indices.data(),
                                         indices.size() * sizeof(uint16_t));
    return files;
}
} // namespace

SBoxMeshFiles BuildBoxMesh(const std::string& meshName, const std::string& materialName,
                           const std::vector<AABB>& boxes,
                           const std::vector<std::pair<std::string, std::string>>& extraParams)
{
    return BuildTree({{meshName, boxes, 0}}, materialName, extraParams, AddBox);
}

SBoxMeshFiles BuildBoxMeshTree(const std::vector<SBoxSubMesh>& subMeshes, const std::string& materialName,
                               const std::vector<std::pair<std::string, std::string>>& extraParams)
{
    return BuildTree(subMeshes, materialName, extraParams, AddBox);
}

SBoxMeshFiles BuildSkyBoxMesh(const std::string& meshName, const std::string& materialName, const AABB& box)
{
    return BuildTree({{meshName, {box}, 0}}, materialName, {}, AddSkyBox);
}
