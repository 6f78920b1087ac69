// Building physics meshes from a geometry: de-duplicated vertices per chunk
// record, and the kit shapes built in CCreateMoppJob jobs.
#include "physics/mesh/PhysicsShapeRes.h"

#include "app/IJob.h"
#include "app/JobManager.h"
#include "physics/mesh/MeshVertexHash.h"
#include "platform/physics/MeshShapes.h"
#include "resources/GeometryRes.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The positions of a chunk record's vertices, merged by exact position: a
// 256-bucket table of local indices on the low bits of each position's
// hash, plus every local vertex's full hash.
class CVertexMerger
{
public:
    // Starts a new record whose local index 0 is vertex vertexBase of the shared array. That must
    // be the array's current vertex count, because Add finds a vertex again at base + local.
    void Clear(uint32_t vertexBase)
    {
        // The buckets are emptied one by one rather than replaced, so one merger serves every
        // record of a build.
        for (std::vector<uint16_t>& bucket : m_buckets)
            bucket.clear();
        m_hashes.clear();
        m_base = vertexBase;
    }
    uint32_t Count() const { return uint32_t(m_hashes.size()); }

    // The local index of the position, appended to vertices when new.
    uint16_t Add(const float position[3], CPhysicsShapeRes::TArray<float>& vertices)
    {
        // The low 8 bits of the hash pick the bucket, so a lookup compares only with positions
        // that share them. The full hash is tested before the floats, and two positions merge only
        // when both agree.
        const uint32_t hash = HashVertexPosition(position);
        std::vector<uint16_t>& bucket = m_buckets[hash & 0xFF];
        for (uint16_t local : bucket)
        {
            const float* p = &vertices[(m_base + local) * 3];
            if (m_hashes[local] == hash && p[0] == position[0] && p[1] == position[1] && p[2] == position[2])
                return local;
        }
        // The cast cannot wrap as long as the caller opens a new record in time. With 65533
        // vertices held, one more triangle may still add locals 65533, 65534 and 65535; with 65534
        // held, the triangle goes to a new record.
        const uint16_t local = uint16_t(m_hashes.size());
        m_hashes.push_back(hash);
        bucket.push_back(local);
        for (int k = 0; k < 3; ++k)
            vertices.PushBack(position[k]);
        return local;
    }

private:
    std::array<std::vector<uint16_t>, 256> m_buckets;
    std::vector<uint32_t> m_hashes;
    uint32_t m_base = 0;
};

// The kit's degenerate-triangle test: an edge cross product whose squared
// length is below the tolerance (collinear or coincident corners).
bool IsDegenerate(const float p[3][3], float tolerance)
{
    // All three cross products have the length of twice the triangle's area and differ only by
    // rounding. With a tolerance of 1e-7, a right triangle with legs of 0.01 gives 1e-8 and is
    // degenerate, while legs of 0.02 give 1.6e-7 and pass.
    const float e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const float e3[3] = {p[2][0] - p[1][0], p[2][1] - p[1][1], p[2][2] - p[1][2]};
    auto crossLength2 = [](const float a[3], const float b[3]) {
        const float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
        return x * x + y * y + z * z;
    };
    const float c1 = crossLength2(e1, e2), c2 = crossLength2(e2, e3), c3 = crossLength2(e3, e1);
    // Not finite positions count as degenerate too.
    return !(c1 >= tolerance) || !(c2 >= tolerance) || !(c3 >= tolerance);
}
} // namespace

// Builds the kit shapes of a range of meshes on a job worker.
class CCreateMoppJob final : public IJob
{
public:
    CCreateMoppJob(CPhysicsShapeRes& resource, uint32_t first, uint32_t end)
        : m_resource(resource), m_first(first), m_end(end)
    {
    }
    bool Run() override
    {
        m_resource.BuildMeshRange(m_first, m_end);
        return true;
    }
    const char* GetName() const override { return "CCreateMoppJob"; }
    uint32_t GetColor() const override { return 0xFFF0FFFFu; }

private:
    // Held by reference: the resource has to outlive the job, which the wait at the end of
    // CreateBuffersMeshesAndChunks ensures.
    CPhysicsShapeRes& m_resource;
    uint32_t m_first;
    uint32_t m_end;
};

void CPhysicsShapeRes::CreateBuffersMeshesAndChunks(const CGeometryRes& geometry, CJobManager* jobs)
{
    FreeAll();
    const SGeometryDescription& description = geometry.GetDescription();
    const std::vector<SGeometryMesh>& meshes = geometry.GetMeshes();
    // One bit per geometry mesh, skipped ones included, so the n-th set bit belongs to the n-th
    // entry of m_meshes. ParseMoppCache refuses a file whose set bits and mesh count differ.
    m_meshBits.Resize(uint32_t(meshes.size()));
    m_meshBits.ClearAll();
    const CGeometryCpuData& data = geometry.GetCpuData();
    // Only the renderer's 32-byte format carries positions we can read.
    const uint16_t* indexData = geometry.GetVertexFormat() == 0
                                    ? data.GetIndexData(description.vertexCount, description.indexCount)
                                    : nullptr;
    // Leaves a valid empty result: no physics meshes, and every mesh bit clear.
    if (indexData == nullptr)
        return;
    m_indices.Reserve(description.indexCount);
    m_chunks.Reserve(uint32_t(description.chunks.size()));
    m_meshes.Reserve(uint32_t(meshes.size()));

    auto merger = std::make_unique<CVertexMerger>();
    for (uint32_t j = 0; j < meshes.size(); ++j)
    {
        const SGeometryMesh& mesh = meshes[j];
        const char* name = mesh.name.GetText();
        if (name[0] == '#')
            continue;
        const uint32_t firstChunk = m_chunks.Count();
        // Summed in 64 bits so that a damaged chunk range cannot wrap round; the loop also stops
        // at the end of the chunk table.
        const uint64_t chunkEnd = uint64_t(mesh.firstChunk) + mesh.chunkCount;
        for (uint64_t c = mesh.firstChunk; c < chunkEnd && c < description.chunks.size(); ++c)
        {
            const SGeometryChunk& chunk = description.chunks[size_t(c)];
            SChunk record;
            auto open = [&] {
                record.vertexBase = m_vertices.Count() / 3;
                record.indexBase = m_indices.Count();
                record.vertexCount = 0;
                record.triangleCount = 0;
                record.geometryChunk = uint32_t(c);
                merger->Clear(record.vertexBase);
            };
            // A record without triangles is dropped and leaves nothing behind in the arrays, since
            // vertices and indices are appended only for a triangle that is kept.
            auto close = [&] {
                record.vertexCount = merger->Count();
                if (record.triangleCount > 0)
                    m_chunks.PushBack(record);
            };
            open();
            for (uint32_t t = 0; t < chunk.triangleCount; ++t)
            {
                // Triangles are read in rising index order, so the first one past the index array
                // ends the chunk. With start index 6, triangle 2 needs indices 12 to 14, hence an
                // index count of at least 15.
                const uint64_t first = uint64_t(chunk.startIndex) + 3ull * t;
                if (first + 3 > description.indexCount)
                    break;
                float corners[3][3];
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k)
                {
                    const uint64_t vertex = uint64_t(chunk.baseVertex) + indexData[first + k];
                    inside = vertex < description.vertexCount;
                    if (inside)
                        std::memcpy(corners[k], data.Data() + vertex * CGeometryCpuData::kVertexStride,
                                    sizeof(corners[k]));
                }
                // Tested before any corner reaches the merger, so a rejected triangle adds no
                // unused vertices. Only this triangle is lost; the rest of the chunk is still
                // read.
                if (!inside || IsDegenerate(corners, kDegenerateTolerance))
                    continue;
                // A record's local indices and triangle keys are 16 bits:
                // a larger chunk continues in a new record.
                if (merger->Count() + 3 > kMaxChunkVertices || record.triangleCount == kMaxChunkTriangles)
                {
                    // Both records keep the same geometry chunk number. A chunk of 70000 good
                    // triangles over few vertices becomes records of 65535 and 4465 triangles, and
                    // positions used by both are stored once in each.
                    close();
                    open();
                }
                // The corners keep their order, and with it the triangle's winding. The stored
                // indices count from the record's vertex base, not from the start of the shared
                // array.
                for (int k = 0; k < 3; ++k)
                    m_indices.PushBack(merger->Add(corners[k], m_vertices));
                ++record.triangleCount;
            }
            close();
        }
        // A mesh that kept no triangle gets neither a bit nor an entry, so every physics mesh has
        // at least one chunk record, as the cache reader demands.
        if (m_chunks.Count() == firstChunk)
            continue;
        m_meshBits.Set(j);
        SMesh physicsMesh;
        physicsMesh.name = mesh.name;
        physicsMesh.firstChunk = firstChunk;
        physicsMesh.chunkCount = m_chunks.Count() - firstChunk;
        physicsMesh.childCount = mesh.childCount;
        m_meshes.PushBack(physicsMesh);
    }
    merger.reset();

    // The arrays are complete: the jobs only read them and write their own
    // meshes.
    const uint32_t count = m_meshes.Count();
    if (jobs == nullptr || jobs->GetWorkerCount() == 0)
    {
        BuildMeshRange(0, count);
        return;
    }
    // Nine meshes make three jobs over [0, 4), [4, 8) and [8, 9). Without meshes there is still
    // one job, with the empty range [0, 0).
    const uint32_t jobCount = GetJobCount(count);
    // Owns the jobs while the batch works with raw pointers to them, so it must live until the
    // wait below has returned.
    std::vector<std::unique_ptr<CCreateMoppJob>> work;
    for (uint32_t k = 0; k < jobCount; ++k)
        work.push_back(std::make_unique<CCreateMoppJob>(*this, k * kMeshesPerJob,
                                                        std::min(count, (k + 1) * kMeshesPerJob)));
    SJobBatch batch = jobs->BeginBatch(int32_t(jobCount), 2, EJG_PHYSICS_MESH);
    for (auto& job : work)
        jobs->AddToBatch(batch, job.get());
    jobs->EndBatch(batch);
    jobs->WaitGroupSpinning(EJG_PHYSICS_MESH);
}

// Runs on several workers at once without a lock: the ranges do not overlap, and m_meshes must not
// grow or shrink meanwhile.
void CPhysicsShapeRes::BuildMeshRange(uint32_t first, uint32_t end)
{
    for (uint32_t m = first; m < end; ++m)
    {
        SMesh& mesh = m_meshes[m];
        kit::ExtendedMeshShape* shape = kit::ExtendedMeshShape::Create(kMeshRadius);
        shape->SetSubpartBits(kSubpartBits);
        shape->SetTriangleRadius(kTriangleRadius);
        // Subparts are added in chunk order, so this value plus a subpart's index gives its record
        // in m_chunks. ParseMoppCache sets the same value on loaded shapes.
        shape->SetUserData(mesh.firstChunk);
        for (uint32_t c = 0; c < mesh.chunkCount; ++c)
        {
            const SChunk& chunk = m_chunks[mesh.firstChunk + c];
            kit::MeshSubpart subpart;
            // Vertex bases count vertices and the array holds floats, so base 100 starts at float
            // 300.
            subpart.vertices = m_vertices.Data() + chunk.vertexBase * 3;
            subpart.vertexCount = chunk.vertexCount;
            subpart.indices = m_indices.Data() + chunk.indexBase;
            subpart.triangleCount = chunk.triangleCount;
            subpart.userData = chunk.geometryChunk;
            shape->AddTrianglesSubpart(subpart);
        }
        // The tree code is built from the finished mesh shape, so all subparts have to be added
        // before this.
        kit::MoppCode* code = kit::MoppCode::Build(*shape);
        kit::MoppBvTreeShape* tree = kit::MoppBvTreeShape::Create(*shape, *code);
        tree->ComputeWelding();
        mesh.code = code;
        mesh.meshShape = shape;
        mesh.moppShape = tree;
        // The tree shape keeps both alive.
        code->RemoveReference();
        shape->RemoveReference();
    }
}
