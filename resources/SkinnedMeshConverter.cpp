/*
 * Turns an authored skinned scene into packed vertices, 16-bit indices and chunk records, then
 * derives triangle neighbours, islands and per-bone triangle lists from them. BuildFromScene walks
 * the skin bindings in order, and each section appends to the same vertex and index arrays, with
 * the description's counts as write positions and one running base vertex carried along.
 * BuildAdjacency and BuildBoneTriangleMaps are separate passes over the finished chunks, so they
 * must follow the conversion; neither needs the other's result.
 */
#include "resources/SkinnedMeshConverter.h"

#include "resources/FloatPacking.h"
#include "resources/TriangleOrderOptimiser.h"

#include "core/AVLtree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace
{
// 1.0 as a half float: the exponent field holds the bias, 15, and the mantissa is zero.
constexpr uint16_t kHalfOne = 0x3C00;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kMaxIndexValue = 65535;
// 21 bits per axis, so that three axes take 63 bits of one 64-bit key.
constexpr uint32_t kWeldMask = 0x1FFFFF;

// The caller must have checked that the stream has data. The copy tolerates unaligned elements,
// and the size_t product keeps large offsets from wrapping at 32 bits.
Vec3 ReadVec3(const SSkinSceneStream& stream, uint32_t i)
{
    float v[3];
    std::memcpy(v, stream.data + size_t(i) * stream.stride, sizeof(v));
    return {v[0], v[1], v[2]};
}

// The added 0.0011 moves multiples of 0.005 off the cell borders, where rounding noise could split
// equal positions. For example 0.005 gives 1.22 and cell 1, while -0.01 gives -1.78, truncates to
// -1 and is masked to 0x1FFFFF.
uint64_t Quantise(float c)
{
    float scaled = (c + 0.0011f) * 200.0f;
    // Truncation toward zero through a signed integer; out-of-range values
    // (and NaN) are clamped first so the conversion is always defined.
    if (!(scaled > -9.0e18f))
        scaled = std::isnan(scaled) ? 0.0f : -9.0e18f;
    if (scaled > 9.0e18f)
        scaled = 9.0e18f;
    return static_cast<uint64_t>(static_cast<int64_t>(scaled)) & kWeldMask;
}

// Only backslashes separate folders here. The dot is searched after the last one, so a dot in a
// folder name does not cut the result, and only the last extension goes: "face.v2.dds" gives
// "face.v2".
String TextureBaseName(const String& fileName)
{
    const char* text = fileName.GetText();
    const char* slash = std::strrchr(text, '\\');
    const char* start = slash ? slash + 1 : text;
    const char* dot = std::strrchr(start, '.');
    return dot ? String(start, static_cast<int32_t>(dot - start)) : String(start);
}

// Null for other usages, which makes ReadSectionMaterial skip the stage.
const char* TextureKey(uint32_t usage)
{
    switch (usage)
    {
    case SKIN_TEXTURE_DIFFUSE: return "Diffuse";
    case SKIN_TEXTURE_SPECULAR: return "Specular";
    case SKIN_TEXTURE_NORMAL: return "Normal";
    case SKIN_TEXTURE_EMISSIVE: return "Emissive";
    default: return nullptr;
    }
}

// The triangles that touch one welded position, in ascending order because BuildAdjacency adds
// them that way. A triangle with two corners in the same cell is entered twice.
struct SVectorAdjency
{
    uint16_t count = 0;
    uint32_t triangles[CSkinnedMeshConverter::kMaxTrianglesPerCorner] = {};

    bool Holds(uint32_t t) const { return std::find(triangles, triangles + count, t) != triangles + count; }
};
}

// Welding goes by cell, not by distance: x values 0 and 0.001 (0.22 and 0.42 after scaling) share
// cell 0, but 0.0038 and 0.0040 (0.98 and 1.02) fall into different cells.
uint64_t CSkinnedMeshConverter::WeldKey(float x, float y, float z)
{
    return (Quantise(x) << 42) | (Quantise(y) << 21) | Quantise(z);
}

// A failed first check leaves both outputs untouched. Adjacency, island counts and bone maps are
// not reset here, so they describe the previous mesh until their own passes run again.
bool CSkinnedMeshConverter::BuildFromScene(const ISkinSceneSource* scene, SGeometryDescription& description,
                                           CSkinnedMeshData& data)
{
    if (!scene || !scene->GetRootNode() || scene->GetSkinBindingCount() == 0)
        return false;
    description.chunks.clear();
    description.indexCount = 0;
    description.vertexCount = 0;
    data.vertices.clear();
    data.indices.clear();

    // The first binding supplies the bone matrices for the whole mesh.
    const SSkinSceneBinding& first = scene->GetSkinBinding(0);
    data.boneMatrices = first.boneFromSkinMesh;

    // Chunks are counted before converting because the material records are sized for all sets at
    // once. With 5 chunks and 2 sets there are 10 records, and the conversion fills records 0 to
    // 4.
    size_t chunkTotal = 0;
    for (uint32_t b = 0; b < scene->GetSkinBindingCount(); ++b)
        if (const SSkinSceneMesh* mesh = scene->GetSkinBinding(b).mesh)
            for (const SSkinSceneSection& section : mesh->sections)
                chunkTotal += section.indexBuffers.size();
    description.chunks.reserve(chunkTotal);
    description.chunkMaterials.clear();
    description.chunkMaterials.resize(chunkTotal * description.SetCount());

    // Lives across all bindings, so small meshes can share one base vertex.
    uint32_t runningBase = 0;
    for (uint32_t b = 0; b < scene->GetSkinBindingCount(); ++b)
    {
        const SSkinSceneBinding& binding = scene->GetSkinBinding(b);
        if (!ConvertSkin(binding, *scene, description, data, runningBase))
            return false;
        CompareBoneMatrices(binding, data);
    }
    ReadBoundingPoints(*scene, data);
    return true;
}

bool CSkinnedMeshConverter::CompareBoneMatrices(const SSkinSceneBinding& binding, const CSkinnedMeshData& data)
{
    if (binding.boneFromSkinMesh.size() != data.boneMatrices.size())
        return false;
    // The negated comparison makes a NaN element count as a difference.
    for (size_t i = 0; i < data.boneMatrices.size(); ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (!(std::fabs(binding.boneFromSkinMesh[i].m[r][c] - data.boneMatrices[i].m[r][c]) < 0.01f))
                    return false;
    return true;
}

// Searches depth first, a node before its children, so when several nodes carry the mesh the first
// one met is returned. The null test on the node's own mesh keeps a null argument from matching
// nodes without a mesh.
const SSkinSceneNode* CSkinnedMeshConverter::FindMeshNode(const SSkinSceneMesh* mesh, const SSkinSceneNode* node)
{
    if (!node)
        return nullptr;
    if (node->mesh && node->mesh == mesh)
        return node;
    for (const SSkinSceneNode* child : node->children)
        if (const SSkinSceneNode* found = FindMeshNode(mesh, child))
            return found;
    return nullptr;
}

bool CSkinnedMeshConverter::ConvertSkin(const SSkinSceneBinding& binding, const ISkinSceneSource& scene,
                                        SGeometryDescription& description, CSkinnedMeshData& data,
                                        uint32_t& runningBase)
{
    if (!binding.mesh)
        return true;
    const SSkinSceneNode* root = scene.GetRootNode();
    // Stays null when no node carries the mesh; its sections are still converted, and their chunks
    // get an empty name.
    const SSkinSceneNode* node = nullptr;
    if (root->mesh == binding.mesh)
        node = root;
    else
        for (const SSkinSceneNode* child : root->children)
            if ((node = FindMeshNode(binding.mesh, child)) != nullptr)
                break;
    for (const SSkinSceneSection& section : binding.mesh->sections)
        ConvertMeshSection(node, section, description, data, runningBase);
    return true;
}

void CSkinnedMeshConverter::ConvertMeshSection(const SSkinSceneNode* node, const SSkinSceneSection& section,
                                               SGeometryDescription& description, CSkinnedMeshData& data,
                                               uint32_t& runningBase)
{
    // The description's vertex count is raised only at the end of this method, so until then it
    // marks where this section's vertices begin.
    const uint32_t firstVertex = description.vertexCount;
    const uint32_t n = section.vertexCount;
    // Growing the array keeps earlier sections. Fields whose stream is absent keep the values the
    // new vertices were created with.
    data.vertices.resize(size_t(firstVertex) + n);
    // Vertices store no binormal; it is held here only until its direction has been reduced to the
    // tangent's top two bits.
    std::vector<Vec3> negatedBinormals(n);
    const SSkinSceneStream* streams = section.streams;

    for (uint32_t i = 0; i < n; ++i)
    {
        SSkinnedVertex& v = data.vertices[firstVertex + i];
        if (streams[SKIN_USAGE_POSITION].data)
        {
            Vec3 p = ReadVec3(streams[SKIN_USAGE_POSITION], i);
            v.position[0] = FloatToHalf(p.x);
            v.position[1] = FloatToHalf(p.y);
            v.position[2] = FloatToHalf(p.z);
        }
        v.position[3] = kHalfOne;
        if (streams[SKIN_USAGE_NORMAL].data)
            v.normal = PackUnitVector1010102(ReadVec3(streams[SKIN_USAGE_NORMAL], i), 0);
        if (streams[SKIN_USAGE_TANGENT].data)
            v.tangent = PackUnitVector1010102(ReadVec3(streams[SKIN_USAGE_TANGENT], i), 0);
        v.colour = kWhite;
        if (streams[SKIN_USAGE_TEXCOORD].data)
        {
            float uv[2];
            std::memcpy(uv, streams[SKIN_USAGE_TEXCOORD].data + size_t(i) * streams[SKIN_USAGE_TEXCOORD].stride,
                        sizeof(uv));
            v.texCoord[0] = FloatToHalf(uv[0]);
            // V is flipped, so 0.25 is stored as 0.75.
            v.texCoord[1] = FloatToHalf(1.0f - uv[1]);
        }
        if (streams[SKIN_USAGE_BLENDWEIGHTS].data)
            std::memcpy(v.weights,
                        streams[SKIN_USAGE_BLENDWEIGHTS].data + size_t(i) * streams[SKIN_USAGE_BLENDWEIGHTS].stride, 4);
        if (streams[SKIN_USAGE_BLENDINDICES].data)
            std::memcpy(v.bones,
                        streams[SKIN_USAGE_BLENDINDICES].data + size_t(i) * streams[SKIN_USAGE_BLENDINDICES].stride, 4);
        if (streams[SKIN_USAGE_BINORMAL].data)
            negatedBinormals[i] = -ReadVec3(streams[SKIN_USAGE_BINORMAL], i);
    }

    // Works on the unpacked vectors, so the sign agrees with the rounded values actually stored.
    // With normal (0,0,1) and tangent (1,0,0) the cross product is (0,1,0): a binormal of (0,-1,0)
    // gives d = 1 and top bits 3, while (0,1,0) gives d = -1 and top bits 0.
    for (uint32_t i = 0; i < n; ++i)
    {
        SSkinnedVertex& v = data.vertices[firstVertex + i];
        Vec3 t = UnpackUnitVector1010102(v.tangent);
        Vec3 nrm = UnpackUnitVector1010102(v.normal);
        float d = Dot(negatedBinormals[i], Cross(nrm, t));
        // The mask keeps the 30 bits of the packed direction and replaces only the top two.
        v.tangent = (v.tangent & 0x3FFFFFFFu) | ((d > 0.0f ? 3u : 0u) << 30);
    }

    for (const SSkinSceneIndexBuffer& buffer : section.indexBuffers)
    {
        // Limits the count to whole triples that exist: 10 claimed triangles with 20 indices
        // become 6 triangles and 18 indices.
        uint32_t triangles = std::min<uint32_t>(buffer.triangleCount, static_cast<uint32_t>(buffer.indices.size() / 3));
        uint32_t count = 3 * triangles;
        uint16_t offset = static_cast<uint16_t>(firstVertex + buffer.vertexBaseOffset - runningBase);
        uint32_t largest = 0;
        for (uint32_t k = 0; k < count; ++k)
            largest = std::max<uint32_t>(largest, buffer.indices[k]);
        // With base 0 and vertices starting at 60000, a largest index of 5000 ends at 65000 and
        // fits, so indices are stored shifted by 60000. A largest index of 7000 would reach 67000,
        // so the base moves to 60000 and the indices are stored unshifted.
        if (largest + offset > kMaxIndexValue)
        {
            runningBase = firstVertex + buffer.vertexBaseOffset;
            offset = 0;
        }
        uint32_t start = description.indexCount;
        data.indices.resize(size_t(start) + count);
        for (uint32_t k = 0; k < count; ++k)
            data.indices[start + k] = static_cast<uint16_t>(buffer.indices[k] + offset);
        // Only this chunk's slice is reordered. Triangle numbers in the adjacency and bone maps
        // refer to the order left here, so reordering later would invalidate them.
        OptimizeIndexBuffer(count, data.indices.data() + start);

        SGeometryChunk chunk;
        chunk.name = node ? node->name : String();
        chunk.baseVertex = runningBase;
        chunk.startIndex = start;
        chunk.triangleCount = triangles;
        // Relative to the chunk's base vertex, like the stored indices.
        chunk.maxIndex = largest + offset;
        size_t chunkIndex = description.chunks.size();
        description.chunks.push_back(chunk);
        // The chunk's number is also its record number in the first material set.
        if (chunkIndex < description.chunkMaterials.size())
        {
            SChunkMaterial& record = description.chunkMaterials[chunkIndex];
            record.SetPassFlags(SChunkMaterial::kPassSkinned);
            ReadSectionMaterial(section.material, record);
        }
        description.indexCount += count;
    }
    description.vertexCount += n;

    // Sorts each vertex's influences by falling weight, moving the bones along: weights 10, 200,
    // 45, 0 with bones 3, 7, 1, 0 become 200, 45, 10, 0 with bones 7, 1, 3, 0. The loop also
    // covers earlier sections, but those are already in order and only a strictly smaller weight
    // is swapped, so they do not change.
    for (SSkinnedVertex& v : data.vertices)
        for (int p = 0; p < 3; ++p)
            for (int q = p + 1; q < 4; ++q)
                if (v.weights[p] < v.weights[q])
                {
                    std::swap(v.weights[p], v.weights[q]);
                    std::swap(v.bones[p], v.bones[q]);
                }
}

void CSkinnedMeshConverter::ReadSectionMaterial(const SSkinSceneMaterial* material, SChunkMaterial& record)
{
    if (material)
        for (const SSkinSceneTextureStage& stage : material->stages)
        {
            const char* key = TextureKey(stage.usage);
            if (stage.isFile && key)
                record.stringParams.Insert(String(key))->value = TextureBaseName(stage.fileName);
        }
    // Written even without a material, so the key exists for each converted chunk, with an empty
    // name in that case.
    record.stringParams.Insert(String("Material"))->value = material ? material->name : String();
}

void CSkinnedMeshConverter::ReadBoundingPoints(const ISkinSceneSource& scene, CSkinnedMeshData& data)
{
    std::vector<Vec3> points;
    // Numbering starts at 1 and the first gap ends the search: with nodes 1, 2 and 4 only two
    // points are read.
    for (uint32_t i = 1;; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "boundingbox%u", i);
        const SSkinSceneNode* node = scene.FindNode(String(name));
        if (!node)
            break;
        Vec3 p;
        // The point is the translation row of the first key frame. A node without key frames still
        // adds an entry, so entry i - 1 belongs to node i.
        if (!node->keyFrames.empty())
            p = {node->keyFrames[0].m[3][0], node->keyFrames[0].m[3][1], node->keyFrames[0].m[3][2]};
        points.push_back(p);
    }
    data.boundingPoints = std::move(points);
}

// Each chunk is handled alone in three steps: corners are welded, edges are matched through the
// welded corners, and islands are flooded over the neighbours. Neighbours and islands therefore
// never cross a chunk border, although triangle numbers count through the whole mesh.
void CSkinnedMeshConverter::BuildAdjacency(const SGeometryDescription& description, CSkinnedMeshData& data)
{
    uint32_t triangleTotal = data.TriangleCount();
    data.adjacency.assign(triangleTotal, STriangleAdjacency{});
    data.islandCounts.assign(description.chunks.size(), 0);

    for (size_t c = 0; c < description.chunks.size(); ++c)
    {
        const SGeometryChunk& chunk = description.chunks[c];
        uint32_t firstTriangle = chunk.startIndex / 3;
        uint32_t endTriangle = std::min<uint32_t>(firstTriangle + chunk.triangleCount, triangleTotal);
        // A chunk without triangles keeps an island count of 0.
        if (firstTriangle >= endTriangle)
            continue;

        TMap<uint64_t, SVectorAdjency> welding;
        std::vector<uint64_t> cornerKeys(3 * size_t(endTriangle - firstTriangle), 0);
        for (uint32_t t = firstTriangle; t < endTriangle; ++t)
            for (uint32_t k = 0; k < 3; ++k)
            {
                uint32_t vertex = chunk.baseVertex + data.indices[3 * t + k];
                Vec3 p;
                if (vertex < data.vertices.size())
                {
                    const SSkinnedVertex& v = data.vertices[vertex];
                    p = {HalfToFloat(v.position[0]), HalfToFloat(v.position[1]), HalfToFloat(v.position[2])};
                }
                // The key comes from the stored half-float position, so corners that became equal
                // through packing weld as well.
                uint64_t key = WeldKey(p.x, p.y, p.z);
                cornerKeys[3 * size_t(t - firstTriangle) + k] = key;
                SVectorAdjency& list = welding.Insert(key)->value;
                // A triangle past the limit is left out of the list but keeps its corner key. It
                // can still find listed neighbours, while others cannot find it through this
                // corner, so neighbour links need not be mutual.
                if (list.count < kMaxTrianglesPerCorner)
                    list.triangles[list.count++] = t;
            }

        for (uint32_t t = firstTriangle; t < endTriangle; ++t)
        {
            const SVectorAdjency* lists[3];
            // Find cannot miss, since the loop above inserted each of these keys.
            for (uint32_t k = 0; k < 3; ++k)
                lists[k] = &welding.Find(cornerKeys[3 * size_t(t - firstTriangle) + k])->value;
            // Edge e runs from corner e to the next one, and its neighbour is the first other
            // triangle listed at both ends. For triangles 0 (A,B,C) and 1 (C,B,D), B and C both
            // list 0 and 1, so edge 1 of triangle 0 gets neighbour 1. An edge shared by more than
            // two triangles records just the lowest-numbered other one.
            for (uint32_t e = 0; e < 3; ++e)
            {
                const SVectorAdjency& a = *lists[e];
                const SVectorAdjency& b = *lists[(e + 1) % 3];
                for (uint16_t i = 0; i < a.count; ++i)
                    if (a.triangles[i] != t && b.Holds(a.triangles[i]))
                    {
                        data.adjacency[t].neighbours[e] = a.triangles[i];
                        break;
                    }
            }
        }

        // Entering kNone as visited beforehand keeps open edges from being queued as triangles.
        std::set<uint32_t> visited = {STriangleAdjacency::kNone};
        std::vector<uint32_t> work = {firstTriangle};
        uint32_t island = 0;
        for (;;)
        {
            while (!work.empty())
            {
                uint32_t t = work.front();
                // Moving the last entry into the front slot avoids shifting the queue. The order
                // does not matter, because everything reached in one flood gets the same island
                // number.
                work.front() = work.back();
                work.pop_back();
                data.adjacency[t].island = island;
                for (uint32_t neighbour : data.adjacency[t].neighbours)
                    if (visited.insert(neighbour).second)
                        work.push_back(neighbour);
            }
            // Looks for the lowest triangle without an island to start the next flood. The number
            // rises only when one is found, so the count is the last number plus one: two separate
            // quads get islands 0 and 1 and a count of 2. The scan restarts at the chunk's
            // beginning, which costs time with many islands.
            uint32_t next = firstTriangle;
            while (next < endTriangle && data.adjacency[next].island != STriangleAdjacency::kNone)
                ++next;
            if (next == endTriangle)
                break;
            ++island;
            work.push_back(next);
        }
        data.islandCounts[c] = static_cast<uint16_t>(island + 1);
    }
}

// Within its chunk a triangle is listed at most once, under the bone with the largest weight at
// its first corner; the other two corners are not consulted. The lists hold mesh-wide triangle
// numbers in ascending order.
void CSkinnedMeshConverter::BuildBoneTriangleMaps(const SGeometryDescription& description, CSkinnedMeshData& data)
{
    data.boneMaps.assign(description.chunks.size(), SBoneTriangleMap{});
    uint32_t triangleTotal = data.TriangleCount();
    for (size_t c = 0; c < description.chunks.size(); ++c)
    {
        const SGeometryChunk& chunk = description.chunks[c];
        SBoneTriangleMap& map = data.boneMaps[c];
        // One list per bone, including bones that no triangle of the chunk uses, so a bone number
        // indexes the lists directly.
        map.lists.resize(data.boneMatrices.size());
        uint32_t firstTriangle = chunk.startIndex / 3;
        uint32_t endTriangle = std::min<uint32_t>(firstTriangle + chunk.triangleCount, triangleTotal);
        for (uint32_t t = firstTriangle; t < endTriangle; ++t)
        {
            uint32_t vertex = chunk.baseVertex + data.indices[3 * t];
            if (vertex >= data.vertices.size())
                continue;
            const SSkinnedVertex& v = data.vertices[vertex];
            int strongest = 0;
            // The strict comparison lets the lowest slot win a tie. Vertices from BuildFromScene
            // are already sorted, so slot 0 wins there, but the search does not depend on that
            // order.
            for (int slot = 1; slot < 4; ++slot)
                if (v.weights[slot] > v.weights[strongest])
                    strongest = slot;
            uint32_t bone = v.bones[strongest];
            if (bone < map.lists.size())
                map.lists[bone].push_back(t);
        }
        map.RebuildMask();
    }
}
