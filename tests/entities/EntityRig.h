#pragma once
// A world over the world fakes with a visibility scene that records its
// registrations, an entity context with drawing queries of our own (one
// shader program reading a few per-object constants, a light query that
// answers a set mode) and a fixture geometry in memory: three chunks "a0",
// "a1", "b0" in meshes "a" (chunks 0-1) and "b" (chunk 2), two material
// sets "day" and "night", per-chunk parameters and draw records.

#include "entities/EntityContext.h"
#include "entities/EntityStaticMesh.h"
#include "render/GpuRecords.h"
#include "resources/GeometryRes.h"
#include "resources/MaterialParamOverride.h"
#include "support/WorldFakes.h"
#include "world/World.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Registrations of the scene, one line each: "add C L D", "remove H", "update H D".
class CRecordingScene : public CFakeVisibilityScene
{
public:
    struct SObject
    {
        CEntity* owner;
        uint16_t user;
        AABB box;
        float distance;
        int32_t level;
    };
    std::map<uint16_t, SObject> objects;
    std::vector<std::string> calls;
    uint16_t next = 1;

    uint16_t AddObject(CEntity* owner, uint16_t user, const AABB& box, float distance, int32_t level) override
    {
        objects[next] = {owner, user, box, distance, level};
        calls.push_back("add " + std::to_string(user));
        return next++;
    }
    void RemoveObject(uint16_t handle, int32_t) override
    {
        objects.erase(handle);
        calls.push_back("remove " + std::to_string(objects.size()));
    }
    void UpdateObject(uint16_t handle, const AABB& box, float distance, int32_t) override
    {
        if (objects.count(handle))
        {
            objects[handle].box = box;
            objects[handle].distance = distance;
        }
        calls.push_back("update");
    }
    // Every registered object touches every box.
    void GatherObjects(const AABB&, TDynArray<uint16_t>& handles) override
    {
        for (const auto& [handle, object] : objects)
            handles.PushBack(handle);
    }
    CEntity* GetObjectOwner(uint16_t handle, uint16_t& user, AABB& box) override
    {
        auto found = objects.find(handle);
        if (found == objects.end())
            return nullptr;
        user = found->second.user;
        box = found->second.box;
        return found->second.owner;
    }
};

class CFakeDrawQueries : public IEntityDrawQueries
{
public:
    SShaderProgram program;
    uint32_t lightMode = 0;
    uint16_t envMap = 77;
    uint16_t defaultEnv = 55;
    int lightQueries = 0;

    CFakeDrawQueries()
    {
        // ObjectToWorld at 0 (48 bytes), the dissolve border at 48, the
        // alpha multiplier at 64, the directional strength at 80, the
        // lights at 96 (240 bytes).
        const uint8_t ids[] = {0, 14, 22, 62, 63};
        const uint16_t offsets[] = {0, 48, 64, 80, 96};
        for (int i = 0; i < 5; ++i)
        {
            program.reflection.parameters.PushBack(ids[i]);
            program.reflection.parameterOffsets.PushBack(offsets[i]);
        }
        program.reflection.constantSize = 336;
    }
    const SShaderProgram* FindShader(uint16_t handle) override { return handle != 0 ? &program : nullptr; }
    uint32_t GetLightMode(CWorld&, uint32_t, uint8_t block[240], const AABB&, int32_t) override
    {
        ++lightQueries;
        for (int i = 0; i < 240; ++i)
            block[i] = uint8_t(i);
        return lightMode;
    }
    uint16_t GetEnvMapTexture(CWorld&, uint32_t, const AABB&, int32_t) override { return envMap; }
    uint16_t GetDefaultEnvTexture(CWorld&) override { return defaultEnv; }
};

// The fixture geometry: made at its first reference, released with its last.
class CFixtureGeometry : public CGeometryRes
{
public:
    explicit CFixtureGeometry(const char* path = "fixture") : CGeometryRes(CPath(String(path))) {}

    void CreateGPU() override
    {
        SGeometryDescription& d = m_description;
        d.Clear();
        const char* names[3] = {"a0", "a1", "b0"};
        for (int c = 0; c < 3; ++c)
        {
            SGeometryChunk chunk;
            chunk.name = String(names[c]);
            chunk.bounds = AABB(Vec3(float(c), 0, 0), Vec3(float(c) + 1, 1, 1));
            chunk.triangleCount = 12;
            d.chunks.push_back(chunk);
        }
        d.hasSetNames = true;
        d.materialSetNames = {String("day"), String("night")};
        d.chunkMaterials.resize(6);
        for (int set = 0; set < 2; ++set)
            for (int c = 0; c < 3; ++c)
            {
                SChunkMaterial& m = d.chunkMaterials[size_t(set * 3 + c)];
                // Chunk 2 has no alpha multiplier; the sets differ in it.
                m.inputs.params.push_back({Vec4(0.5f, 0.5f, 0.5f, 0.5f), 20});
                if (c != 2)
                    m.inputs.params.push_back({Vec4(set == 0 ? 1.0f : 0.25f, 0, 0, 0), 22});
                m.stringParams.Insert(String("Material"))->value = String(set == 0 ? "stone" : "ice");
                // As the draw records: chunk 1 has no local-shadow pass.
                m.renderLists[3] = c == 1 ? 0 : 9;
                m.material = setMaterials[set];
            }
        m_drawRecords.assign(6, SChunkDrawRecord());
        for (size_t i = 0; i < 6; ++i)
        {
            SChunkDrawRecord& r = m_drawRecords[i];
            r.bounds = d.chunks[i % 3].bounds;
            r.baseVertex = uint32_t(100 + i);
            r.startIndex = uint32_t(10 * i);
            r.indexCount = 36;
            r.drawValue = 5;
            for (int p = 0; p < 6; ++p)
            {
                r.passes[p].renderList = p == 3 && i % 3 == 1 ? 0 : 9;
                r.passes[p].blendCode = 3;
                r.shaders[0][p][0] = uint16_t(1000 + p);
                r.shaders[0][p][2] = uint16_t(1100 + p);
            }
            // Chunk 1 has a dissolve row for pass 0; chunk 0 samples an
            // environment map and is lit.
            if (i % 3 == 1)
                r.shaders[1][0][0] = 1200;
            // Chunk 2 is drawn instanced in its two opaque passes, dissolving
            // only in the first.
            if (i % 3 == 2)
            {
                r.shaders[2][0][0] = 1300;
                r.shaders[2][1][0] = 1301;
                r.shaders[3][0][0] = 1400;
            }
            if (i % 3 == 0)
            {
                r.passes[0].drawFlags = 0x400 | 0x200;
                r.mirrorMode = 1;
            }
        }
        std::vector<SGeometryMesh> meshes(2);
        meshes[0].name = String("a");
        meshes[0].bounds = AABB(Vec3(0, 0, 0), Vec3(2, 1, 1));
        meshes[0].firstChunk = 0;
        meshes[0].chunkCount = 2;
        meshes[1].name = String("b");
        meshes[1].bounds = AABB(Vec3(2, 0, 0), Vec3(3, 1, 1));
        meshes[1].firstChunk = 2;
        meshes[1].chunkCount = 1;
        SetMeshes(std::move(meshes));
        SetMetadataLoaded(true);
        m_renderHandle = 42;
    }
    void ReleaseGPU() override { ++releases; }
    int releases = 0;
    // The material resource of every chunk of set 0 and 1 (null: none; not
    // owned), as set before the geometry is bound.
    CMaterialRes* setMaterials[2] = {nullptr, nullptr};
};

struct CEntityRig
{
    CWorldFixture fixture;
    CRecordingScene* scene = nullptr;
    CFakeDrawQueries queries;
    CEntityContext context{&queries};
    std::unique_ptr<CWorld> world;
    std::vector<std::unique_ptr<CFixtureGeometry>> geometries;

    // agents: the world's agents manager instead of the fixture's; curves:
    // the world's curves manager (neither owned).
    explicit CEntityRig(IAgentsManager* agents = nullptr, CCurvesManager* curves = nullptr)
    {
        SWorldServices services = fixture.Services();
        if (agents != nullptr)
            services.agents = agents;
        if (curves != nullptr)
            services.curves = curves;
        services.createVisibilityScene = [this] {
            auto made = std::make_unique<CRecordingScene>();
            scene = made.get();
            return std::unique_ptr<IVisibilityScene>(std::move(made));
        };
        world = std::make_unique<CWorld>(fixture.jobs, fixture.system, services);
    }
    ~CEntityRig() { world.reset(); }

    // A referenced fixture geometry (the rig keeps the object).
    CFixtureGeometry* Geometry()
    {
        geometries.push_back(std::make_unique<CFixtureGeometry>());
        geometries.back()->AddRef(false);
        return geometries.back().get();
    }
    // A static mesh bound to a fresh fixture geometry with visibleMesh.
    CEntityStaticMesh* Mesh(const char* visibleMesh = "*", bool attach = true)
    {
        auto* mesh = new CEntityStaticMesh(*world, context);
        mesh->SetEnabled(true);
        mesh->BindGeometry(Geometry(), String(visibleMesh));
        if (attach)
            mesh->AttachToWorld(*world);
        return mesh;
    }
};

// Takes an entity, attached or not, out of the rig's world.
inline void Remove(CEntityRig& rig, CEntity* entity)
{
    if (entity->IsAttached())
        entity->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*entity);
}
