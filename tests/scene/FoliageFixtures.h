/*
 * Stands in for mesh data, instance memory and the view, so that foliage can be built and gathered
 * without a graphics device. A test first fills the resource fake's maps and lists; CreateMesh and
 * LoadSpawnGeometry copy from them, so later edits reach only what is created afterwards. Packed
 * instances pass through the gathering code into ranges that the buffer fake hands out by Lock,
 * and the mesh fake turns each resulting draw into render list records. Tests then read those
 * records and the counters directly.
 */
#pragma once

// Fakes for the foliage tests: meshes whose load and box the test sets,
// spawn geometry made of triangles in memory, an instance buffer of plain
// memory, and a camera looking along +x.

#include "core/Matrix44.h"
#include "render/RenderList.h"
#include "scene/foliage/FoliageGather.h"
#include "scene/foliage/FoliageResources.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// An upright instance at (x, y, z), its mesh's z axis stretched by stretchZ.
inline SFoliageInstance PlacedInstance(float x, float y, float z, uint16_t lod = 0, float stretchZ = 1.0f)
{
    // Whatever is not set below stays zero, so the axes are unrotated; 0x3C00 is 1.0 as a half
    // float.
    SFoliageInstance instance{};
    instance.row0[0] = FoliageHalf(1.0f);
    instance.row1[1] = FoliageHalf(1.0f);
    instance.row2[2] = FoliageHalf(stretchZ);
    instance.one = 0x3C00;
    instance.lod = lod;
    instance.position = PackFoliagePosition(x, y, z);
    return instance;
}

class CFakeFoliageMesh : public IFoliageMesh
{
public:
    CFakeFoliageMesh(bool loaded, const AABB& box, uint32_t chunks) : m_loaded(loaded), m_box(box), m_chunks(chunks) {}
    bool IsLoaded() const override { return m_loaded; }
    AABB GetLocalBounds() const override { return m_box; }
    AABB GetChunkBounds() const override { return m_box; }
    // One record per chunk and pass, naming the instance range.
    void RecordInstancedDraws(CRenderList& list, const SFoliageDraw& draw) const override
    {
        // A mesh of 2 chunks gives 4 records, with pass masks 1 and 2 for each chunk; one with 0
        // chunks, as a failed load gets, gives none.
        for (uint32_t chunk = 0; chunk < m_chunks; ++chunk)
            for (uint32_t pass = 0; pass < 2; ++pass)
            {
                SDrawRecord* record = list.AddItem();
                record->instanceGeometry = draw.instanceBuffer;
                record->startInstance = draw.firstInstance;
                record->instanceCount = draw.instanceCount;
                record->passMask = 1u << pass;
                record->startIndex = chunk;
                record->flags = draw.shaderVariant;
            }
    }

private:
    bool m_loaded;
    AABB m_box;
    uint32_t m_chunks;
};

// A triangle list in world units with a density weight per vertex.
struct SFakeTriangle
{
    Vec3 p[3];
    float weight[3] = {1.0f, 1.0f, 1.0f};
};

class CFakeSpawnGeometry : public IFoliageSpawnGeometry
{
public:
    struct SPartData
    {
        std::string name;
        std::vector<SFakeTriangle> triangles;
    };
    explicit CFakeSpawnGeometry(std::vector<SPartData> parts) : m_parts(std::move(parts)) {}

    uint32_t GetPartCount() const override { return uint32_t(m_parts.size()); }
    // A part is one chunk of the same index, so the part and chunk counts agree.
    SPart GetPart(uint32_t index) const override { return {String(m_parts[index].name.c_str()), index, 1}; }
    uint32_t GetChunkCount() const override { return uint32_t(m_parts.size()); }
    AABB GetChunkBounds(uint32_t chunk) const override
    {
        AABB box = AABB::Empty();
        for (const SFakeTriangle& t : m_parts[chunk].triangles)
            for (const Vec3& p : t.p)
                box.AddPoint(p);
        return box;
    }
    uint32_t GetChunkTriangleCount(uint32_t chunk) const override { return uint32_t(m_parts[chunk].triangles.size()); }
    bool GetTriangle(uint32_t chunk, uint32_t triangle, uint8_t out[3][32]) const override
    {
        const SFakeTriangle& t = m_parts[chunk].triangles[triangle];
        for (int k = 0; k < 3; ++k)
        {
            // Fills a 32-byte vertex: the position in the first 12 bytes, the density weight as a
            // byte at 17, zeros elsewhere. A weight of 0.5 becomes lround(127.5) = 128; weights
            // must lie in 0 to 1 to fit the byte.
            std::memset(out[k], 0, 32);
            std::memcpy(out[k], &t.p[k], 12);
            out[k][17] = uint8_t(std::lround(t.weight[k] * 255.0f));
        }
        return true;
    }

private:
    std::vector<SPartData> m_parts;
};

class CFakeFoliageResources : public IFoliageResources
{
public:
    // Meshes named here load with that box and chunk count; others fail.
    struct SMeshData
    {
        AABB box;
        uint32_t chunks = 1;
    };
    std::map<std::string, SMeshData> meshes;
    std::vector<CFakeSpawnGeometry::SPartData> spawnParts;
    bool spawnLoads = true;
    std::string lastSpawnPath;
    int created = 0;
    int removed = 0;

    IFoliageMesh* CreateMesh(const String& geometry, const String&) override
    {
        // Failed loads count as well, because an unknown path also gets an object: unloaded, with
        // an empty box and no chunks. Either kind goes back through RemoveMesh, which deletes it.
        ++created;
        auto it = meshes.find(geometry.GetText());
        if (it == meshes.end())
            return new CFakeFoliageMesh(false, AABB::Empty(), 0);
        return new CFakeFoliageMesh(true, it->second.box, it->second.chunks);
    }
    void RemoveMesh(IFoliageMesh* mesh) override
    {
        ++removed;
        delete mesh;
    }
    std::unique_ptr<IFoliageSpawnGeometry> LoadSpawnGeometry(const String& path) override
    {
        // Noted before the failure check, so the path of a refused load can be seen too.
        lastSpawnPath = path.GetText();
        if (!spawnLoads)
            return nullptr;
        return std::make_unique<CFakeSpawnGeometry>(spawnParts);
    }
};

// A square of two triangles from (x0, y0) to (x1, y1) at height z.
inline std::vector<SFakeTriangle> FakeSquare(float x0, float y0, float x1, float y1, float z, float weight = 1.0f)
{
    // Both triangles run counter-clockwise seen from above when x0 < x1 and y0 < y1, so they face
    // +z alike.
    SFakeTriangle a{{Vec3(x0, y0, z), Vec3(x1, y0, z), Vec3(x1, y1, z)}, {weight, weight, weight}};
    SFakeTriangle b{{Vec3(x0, y0, z), Vec3(x1, y1, z), Vec3(x0, y1, z)}, {weight, weight, weight}};
    return {a, b};
}

class CFakeInstanceBuffer : public IFoliageInstanceBuffer
{
public:
    explicit CFakeInstanceBuffer(uint32_t capacity = kRecordCount) : records(capacity) {}
    uint16_t GetHandle() const override { return 77; }
    uint32_t GetFreeRecords() const override { return uint32_t(records.size()) - used; }
    SFoliageInstanceData* Lock(uint32_t count, uint32_t& first) override
    {
        // Ranges follow one another and never wrap: with room for 3, a Lock of 3 fits and the next
        // one gets null, with its first left as it was.
        if (count == 0 || used + count > records.size())
            return nullptr;
        first = used;
        used += count;
        return records.data() + first;
    }
    // Gives back the tail of the latest range, so it must come before the next Lock.
    void Unlock(uint32_t unused) override { used -= unused; }

    std::vector<SFoliageInstanceData> records;
    uint32_t used = 0;
};

// At position, looking along +x with z up, 65 degrees of view.
inline SFoliageCamera LookAlongX(const Vec3& position, float fov = 1.134464f, float farPlane = 100.0f)
{
    SFoliageCamera camera;
    camera.position = position;
    camera.fov = fov;
    // The rows are the camera's right (-y), up (+z) and forward (+x) axes and its position, for
    // row vectors; hence view comes before projection below.
    camera.world = Matrix44(0, -1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, position.x, position.y, position.z, 1);
    const Matrix44 view = MatrixRigidInverse(camera.world);
    const float nearPlane = 0.1f;
    const float ys = 1.0f / std::tan(fov * 0.5f);
    // Maps depth to 0 at the near plane and 1 at the far one: at 100, (100 - 0.1) * q / 100 = 1.
    // Both axes use ys, so the view is square.
    const float q = farPlane / (farPlane - nearPlane);
    const Matrix44 projection(ys, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -nearPlane * q, 0);
    camera.viewProjection = view * projection;
    MatrixInverse(camera.viewProjection, camera.inverseViewProjection);
    return camera;
}
