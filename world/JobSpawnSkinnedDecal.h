#pragma once
// CJobSpawnSkinnedDecal: cuts a skinned decal from a skinned mesh on a job
// worker. The decal is a set of whole mesh triangles, copied with their
// skinning data and given decal texture coordinates, tangents and an angle
// fade, so it bends with the skeleton. From the triangle nearest the hit
// (per partition of each chunk that takes decals, among the triangles of
// the hit bones) it grows breadth first through the triangle adjacency,
// keeping triangles with a corner in the decal's box, up to 9999 vertices,
// and hands the result to its record (DecalManager.h) under the
// writing/drawing handshake.
//
// The spawning skinned mesh fills the job on the main thread and queues it
// (priority 0, no group), then registers the record with the decal manager,
// which deletes the job once it has ended. The job reads only its own
// copies (pose, bones, chunk set) and the mesh data, which the resource
// readers validated; it still bounds every index it follows. Its random
// flip comes from its own generator, seeded at spawn, so runs repeat.

#include "app/IJob.h"
#include "core/BitSet.h"
#include "core/CrtRandom.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Vec3.h"
#include "resources/SkinnedVertex.h"

#include <cstdint>

class CAnimSkinnedMeshRes;
class CDecalVertexPool;
class CSkinnedMeshData;
struct SGeometryDescription;
struct SDecal;

// What the skinned mesh gives the job.
struct SSkinnedDecalSpawn
{
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 normal{0.0f, 0.0f, 1.0f};
    // The up direction: random components in -1..1 for a randomised
    // rotation, else the description's.
    Vec3 up{0.0f, 0.0f, 1.0f};
    float sizeX = 0.1f;
    float sizeY = 0.1f;
    float centerX = 0.5f;
    float centerY = 0.5f;
    bool randomHorizontalFlip = false;
    bool useAngleFadeOut = true;
    // The animation bones of the hit ragdoll bone and its neighbours.
    TDynArray<uint32_t> bones;
    // The chunks that take the decal: visible at spawn and with a material
    // that allows decals. Sized to the mesh's chunk count.
    CBitSet chunks;
    // The mesh's current bone matrices (affine, row vectors: rest * matrix).
    TDynArray<Matrix44> skinning;
    // Seeds the job's own generator (drawn from the main thread's).
    uint32_t seed = 1;
};

class CJobSpawnSkinnedDecal final : public IJob
{
public:
    static constexpr uint32_t kMaxVertices = 10000;
    // Growth stops once the output holds more than this many vertices.
    static constexpr uint32_t kGrowthLimit = 9997;
    // A start triangle this close (squared) to the hit is taken at once.
    static constexpr float kStartTakeDistanceSq = 0.0004f;

    // data and description must stay valid until the job has run; resource,
    // when given, holds one reference that the job releases after running.
    // record and pool must outlive the job.
    CJobSpawnSkinnedDecal(SDecal& record, CDecalVertexPool& pool, const CSkinnedMeshData& data,
                          const SGeometryDescription& description, SSkinnedDecalSpawn spawn,
                          CAnimSkinnedMeshRes* resource = nullptr);
    ~CJobSpawnSkinnedDecal() override;

    // True when at least one triangle was taken.
    bool Run() override;
    const char* GetName() const override { return "CJobSpawnSkinnedDecal"; }
    uint32_t GetColor() const override { return 0xFFFF0000u; }

    // The triangle of the chunk's partition nearest the hit among the bones'
    // triangles; -1 for none.
    int64_t FindStartTriangle(uint32_t chunk, uint32_t partition) const;
    // World-space position and normal of a vertex under the copied pose.
    Vec3 SkinPosition(const SSkinnedVertex& vertex) const;
    Vec3 SkinNormal(const SSkinnedVertex& vertex) const;

private:
    // Grows from the start triangle; false when the vertex limit was hit.
    bool GrowDecal(uint32_t chunk, uint32_t start);
    // The triangle's three vertices; false when an index leaves the mesh.
    bool GetCorners(uint32_t chunk, uint32_t triangle, const SSkinnedVertex* corners[3]) const;
    void AppendTriangle(const SSkinnedVertex* corners[3], const Vec3 skinned[3]);
    void StoreVertices();

    SDecal& m_record;
    CDecalVertexPool& m_pool;
    const CSkinnedMeshData& m_data;
    const SGeometryDescription& m_description;
    SSkinnedDecalSpawn m_spawn;
    CAnimSkinnedMeshRes* m_resource;
    CCrtRandom m_random;

    // Set by Run.
    Matrix44 m_worldToDecal;
    Vec3 m_textureU{0.0f, 0.0f, 0.0f};
    Vec3 m_textureV{0.0f, 0.0f, 0.0f};
    // One bit per triangle of the mesh.
    CBitSet m_visited;
    TDynArray<uint32_t> m_queue;
    // The gathering buffer lives with the job, not on a worker's stack.
    TDynArray<SSkinnedVertex> m_output;
};
