/*
 * Builds the vertices of a skinned decal and publishes them to a shared record. Run sets up the
 * decal's axes and box, then for each selected chunk and partition picks a start triangle and
 * grows outward from it. Distances and box tests use positions skinned with the copied pose, but
 * the emitted vertices keep their rest positions and bone weights, so later skinning still applies
 * to them. The growth steps share one visited set and one output buffer, which is copied into a
 * pool slot at the end, once no draw is using the record.
 */
#include "world/JobSpawnSkinnedDecal.h"

#include "core/HalfFloat.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/FloatPacking.h"
#include "resources/SkinnedMeshData.h"
#include "world/DecalManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

namespace
{
Vec3 RestPosition(const SSkinnedVertex& v)
{
    return Vec3(HalfToFloat(v.position[0]), HalfToFloat(v.position[1]), HalfToFloat(v.position[2]));
}

uint8_t FadeByte(float fade)
{
    // Maps -1..1 onto 0..255: a normal facing the hit normal gives 255, a perpendicular one 127
    // and an opposite one 0.
    const float value = (fade + 1.0f) * 127.5f;
    return uint8_t(std::clamp(value, 0.0f, 255.0f));
}
} // namespace

// The generator is seeded from m_spawn, not from the moved-from parameter. This relies on m_spawn
// being declared before m_random, as members are initialised in declaration order.
CJobSpawnSkinnedDecal::CJobSpawnSkinnedDecal(SDecal& record, CDecalVertexPool& pool,
                                             const CSkinnedMeshData& data, const SGeometryDescription& description,
                                             SSkinnedDecalSpawn spawn, CAnimSkinnedMeshRes* resource)
    : m_record(record), m_pool(pool), m_data(data), m_description(description), m_spawn(std::move(spawn)),
      m_resource(resource), m_random(m_spawn.seed)
{
}

CJobSpawnSkinnedDecal::~CJobSpawnSkinnedDecal()
{
    // A job deleted before it ran still holds its reference.
    if (m_resource != nullptr)
        m_resource->Release();
}

Vec3 CJobSpawnSkinnedDecal::SkinPosition(const SSkinnedVertex& vertex) const
{
    const Vec3 rest = RestPosition(vertex);
    Vec3 sum(0.0f, 0.0f, 0.0f);
    // Weights are bytes, with 255 standing for 1. Influences with zero weight or a bone outside
    // the copied pose add nothing, and the remaining ones are not rescaled.
    for (int k = 0; k < 4; ++k)
        if (vertex.weights[k] != 0 && vertex.bones[k] < m_spawn.skinning.Count())
            sum += m_spawn.skinning[vertex.bones[k]].TransformPoint(rest) * (float(vertex.weights[k]) / 255.0f);
    return sum;
}

Vec3 CJobSpawnSkinnedDecal::SkinNormal(const SSkinnedVertex& vertex) const
{
    const Vec3 rest = UnpackUnitVector1010102(vertex.normal);
    Vec3 sum(0.0f, 0.0f, 0.0f);
    // Directions are transformed without the translation. The blended sum is not unit length, so
    // AppendTriangle normalises it before use.
    for (int k = 0; k < 4; ++k)
        if (vertex.weights[k] != 0 && vertex.bones[k] < m_spawn.skinning.Count())
            sum += m_spawn.skinning[vertex.bones[k]].TransformVector(rest) * (float(vertex.weights[k]) / 255.0f);
    return sum;
}

bool CJobSpawnSkinnedDecal::GetCorners(uint32_t chunk, uint32_t triangle, const SSkinnedVertex* corners[3]) const
{
    // The arithmetic is 64-bit so that a huge triangle number cannot wrap round and pass the test.
    if (uint64_t(triangle) * 3 + 2 >= m_data.indices.size())
        return false;
    const uint32_t base = m_description.chunks[chunk].baseVertex;
    for (uint32_t k = 0; k < 3; ++k)
    {
        // Indices are relative to the chunk's base vertex. The sum is widened for the same reason
        // as above.
        const uint64_t vertex = uint64_t(base) + m_data.indices[3 * size_t(triangle) + k];
        if (vertex >= m_data.vertices.size())
            return false;
        corners[k] = &m_data.vertices[size_t(vertex)];
    }
    return true;
}

int64_t CJobSpawnSkinnedDecal::FindStartTriangle(uint32_t chunk, uint32_t partition) const
{
    if (chunk >= m_data.boneMaps.size() || chunk >= m_description.chunks.size())
        return -1;
    const SBoneTriangleMap& map = m_data.boneMaps[chunk];
    int64_t best = -1;
    float bestSq = 3.4028235e38f;
    for (uint32_t bone : m_spawn.bones)
    {
        if (bone >= map.lists.size())
            continue;
        for (uint32_t triangle : map.lists[bone])
        {
            // A bone's list can hold triangles of several partitions; those of the others are
            // skipped, as they get their own search.
            if (triangle >= m_data.adjacency.size() || m_data.adjacency[triangle].island != partition)
                continue;
            const SSkinnedVertex* corners[3];
            if (!GetCorners(chunk, triangle, corners))
                continue;
            const Vec3 centroid = (SkinPosition(*corners[0]) + SkinPosition(*corners[1]) + SkinPosition(*corners[2])) *
                                  0.33333334f;
            const float dSq = (centroid - m_spawn.position).LengthSq();
            if (dSq < bestSq)
            {
                bestSq = dSq;
                best = triangle;
                // This leaves the current bone's list, not the search: the remaining bones are
                // still scanned and may supply a nearer triangle. The squared limit 0.0004 is a
                // distance of 0.02.
                if (dSq < kStartTakeDistanceSq)
                    break;
            }
        }
    }
    return best;
}

void CJobSpawnSkinnedDecal::AppendTriangle(const SSkinnedVertex* corners[3], const Vec3 skinned[3])
{
    const SSkinnedDecalSpawn& s = m_spawn;
    const uint32_t first = m_output.Count();
    for (int k = 0; k < 3; ++k)
    {
        SSkinnedVertex v = *corners[k];
        const Vec3 offset = skinned[k] - s.position;
        // The hit point lands on the texture centre coordinates. With sizeX 0.2 and centerX 0.5, a
        // corner 0.1 along the U axis gets 0.1 / 0.2 + 0.5 = 1.
        v.texCoord[0] = FloatToHalf(Dot(m_textureU, offset) / s.sizeX + s.centerX);
        v.texCoord[1] = FloatToHalf(Dot(m_textureV, offset) / s.sizeY + s.centerY);
        float fade = 1.0f;
        if (s.useAngleFadeOut)
        {
            Vec3 n = SkinNormal(*corners[k]);
            n.Normalise();
            fade = Dot(n, s.normal);
        }
        // The fade replaces the low byte of the colour; the other three bytes stay as copied from
        // the mesh.
        v.colour = (v.colour & 0xFFFFFF00u) | FadeByte(fade);
        m_output.PushBack(v);
    }

    // The tangent of the new triangle from its stored positions and texture
    // coordinates; a degenerate mapping keeps the copied tangents.
    SSkinnedVertex* out = &m_output[first];
    // Rest positions are used, not the skinned ones, because the tangent has to share the space of
    // the copied normal and be skinned along with it.
    const Vec3 p0 = RestPosition(out[0]);
    const Vec3 e1 = RestPosition(out[1]) - p0;
    const Vec3 e2 = RestPosition(out[2]) - p0;
    const float u0 = HalfToFloat(out[0].texCoord[0]), v0 = HalfToFloat(out[0].texCoord[1]);
    const float du1 = HalfToFloat(out[1].texCoord[0]) - u0, dv1 = HalfToFloat(out[1].texCoord[1]) - v0;
    const float du2 = HalfToFloat(out[2].texCoord[0]) - u0, dv2 = HalfToFloat(out[2].texCoord[1]) - v0;
    const float d = du1 * dv2 - du2 * dv1;
    if (std::fabs(d) <= 1e-4f)
        return;
    // Solves e1 = tangent * du1 + bitangent * dv1, and the same for e2, by dividing by the
    // determinant d.
    Vec3 tangent = (e1 * dv2 - e2 * dv1) / d;
    Vec3 bitangent = (e2 * du1 - e1 * du2) / d;
    tangent.Normalise();
    bitangent.Normalise();
    for (int k = 0; k < 3; ++k)
    {
        const Vec3 n = UnpackUnitVector1010102(out[k].normal);
        // The bitangent itself is not stored; its side relative to normal cross tangent is packed
        // with the tangent as 3 or 0.
        const bool positive = Dot(Cross(n, tangent), bitangent) > 0.0f;
        out[k].tangent = PackUnitVector1010102(tangent, positive ? 3u : 0u);
    }
}

bool CJobSpawnSkinnedDecal::GrowDecal(uint32_t chunk, uint32_t start)
{
    // A start triangle already reached counts as success, since false would make Run stop for the
    // remaining chunks.
    if (start >= m_visited.GetBitCount() || m_visited.Test(start))
        return true;
    const SSkinnedDecalSpawn& s = m_spawn;
    m_queue.Clear();
    m_queue.PushBack(start);
    // Triangles are marked when queued, not when processed, so none enters the queue twice and the
    // loop ends.
    m_visited.Set(start);
    // The half extents are 0.75 of the size rather than 0.5, leaving a margin: a size of 0.2
    // accepts corners within 0.15 of the centre, though the decal's edge is at 0.1. Depth uses the
    // larger side.
    const Vec3 limit(0.75f * s.sizeX, 0.75f * s.sizeY, std::max(0.75f * s.sizeX, 0.75f * s.sizeY));
    bool first = true;
    for (uint32_t head = 0; head < m_queue.Count(); ++head)
    {
        // Output grows by three vertices at a time, so 9996 still admits a triangle and 9999
        // stops. The count therefore stays below kMaxVertices.
        if (m_output.Count() > kGrowthLimit)
            return false;
        const uint32_t triangle = m_queue[head];
        const SSkinnedVertex* corners[3];
        if (!GetCorners(chunk, triangle, corners))
        {
            first = false;
            continue;
        }
        const Vec3 skinned[3] = {SkinPosition(*corners[0]), SkinPosition(*corners[1]), SkinPosition(*corners[2])};
        // A small decal inside one large triangle: the hit triangle is kept
        // whatever the box says.
        bool keep = first && Cross(skinned[1] - skinned[0], skinned[2] - skinned[0]).Length() * 0.5f >= s.sizeX * s.sizeY;
        first = false;
        for (int k = 0; k < 3 && !keep; ++k)
        {
            const Vec3 local = m_worldToDecal.TransformPoint(skinned[k]);
            keep = std::fabs(local.x) < limit.x && std::fabs(local.y) < limit.y && std::fabs(local.z) < limit.z;
        }
        if (!keep)
            continue;
        AppendTriangle(corners, skinned);
        if (triangle >= m_data.adjacency.size())
            continue;
        // Rejected triangles do not get here, so growth ends at the edge of the box and does not
        // jump to surfaces that are unconnected to the start.
        for (uint32_t neighbour : m_data.adjacency[triangle].neighbours)
            if (neighbour < m_visited.GetBitCount() && !m_visited.Test(neighbour))
            {
                m_visited.Set(neighbour);
                m_queue.PushBack(neighbour);
            }
    }
    return true;
}

bool CJobSpawnSkinnedDecal::Run()
{
    SSkinnedDecalSpawn& s = m_spawn;
    Vec3 axisX = Cross(s.up, s.normal);
    axisX.Normalise();
    // Derived again from the normal and the x axis, so the frame is orthogonal even when the up
    // direction is not perpendicular to the normal.
    Vec3 axisY = Cross(s.normal, axisX);
    axisY.Normalise();
    Vec3 axisZ = s.normal;
    axisZ.Normalise();
    // Moves the box from the hit to the middle of the unflipped texture. With sizeX 0.2 and
    // centerX 0.75 it shifts by -0.05 along x; the y sign is opposite because V runs against
    // axisY.
    const Vec3 origin = s.position - axisX * (s.sizeX * (s.centerX - 0.5f)) + axisY * (s.sizeY * (s.centerY - 0.5f));
    Matrix44 decalToWorld;
    decalToWorld.SetRow(0, axisX);
    decalToWorld.SetRow(1, axisY);
    decalToWorld.SetRow(2, axisZ);
    decalToWorld.SetRow(3, origin);
    MatrixInverse(decalToWorld, m_worldToDecal);
    const float mirror = s.randomHorizontalFlip && (m_random.Next() & 1) != 0 ? -1.0f : 1.0f;
    m_textureU = axisX * mirror;
    m_textureV = -axisY;

    const uint32_t chunkCount = uint32_t(m_description.chunks.size());
    m_visited = CBitSet(m_data.TriangleCount());
    m_output.Clear();
    m_output.Reserve(kMaxVertices);
    m_record.chunkStarts.Resize(chunkCount);
    bool limitReached = false;
    for (uint32_t chunk = 0; chunk < chunkCount; ++chunk)
    {
        // Written for skipped chunks too, so a chunk without decal triangles has an empty range
        // and its start equals that of the next chunk.
        m_record.chunkStarts[chunk] = m_output.Count();
        if (limitReached || chunk >= s.chunks.GetBitCount() || !s.chunks.Test(chunk) ||
            chunk >= m_data.islandCounts.size())
            continue;
        const uint32_t partitions = m_data.islandCounts[chunk];
        for (uint32_t partition = 0; partition < partitions && !limitReached; ++partition)
        {
            const int64_t start = FindStartTriangle(chunk, partition);
            if (start >= 0)
                limitReached = !GrowDecal(chunk, uint32_t(start));
        }
    }
    m_record.radius = std::max(s.sizeX, s.sizeY);
    // Frees the pose copy now, as the job object can outlive its run.
    s.skinning = TDynArray<Matrix44>();
    // The mesh data is not read past this point. Clearing the pointer keeps the destructor from
    // releasing the reference again.
    if (m_resource != nullptr)
    {
        m_resource->Release();
        m_resource = nullptr;
    }
    if (m_output.Empty())
        return false;
    StoreVertices();
    return true;
}

void CJobSpawnSkinnedDecal::StoreVertices()
{
    // The flag goes up before the drawing count is read. A reader that raises its count first and
    // then checks the flag is thus either waited for or sees the write in progress.
    m_record.writing.exchange(1);
    while (m_record.drawing.load() != 0)
        std::this_thread::yield();
    // The old share can be given back here because the wait above has seen the drawing count at 0.
    if (m_record.vertices != nullptr)
        m_pool.ReleaseShare(m_record.vertices);
    m_record.vertices = nullptr;
    m_record.vertexCount = 0;
    CDecalVertexPool::SSlotHeader* header = nullptr;
    const uint32_t bytes = m_output.Count() * uint32_t(sizeof(SSkinnedVertex));
    // When the pool has no slot, the record keeps the null pointer and zero count set above, and
    // Run still returns true.
    if (uint8_t* slot = m_pool.Alloc(bytes, header))
    {
        std::memcpy(slot, m_output.Data(), bytes);
        m_record.vertices = slot;
        m_record.vertexCount = m_output.Count();
    }
    m_record.writing.exchange(0);
}
