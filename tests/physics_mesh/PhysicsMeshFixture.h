#pragma once
// A scratch game folder with the resource system, a job manager with two
// workers and a physics shape manager, materials of every physics type
// ("levels/t/materials/typeN", N = the type + 1; "generic" the default)
// and a writer of meshes made of explicit triangles (TestMeshFiles.h).

#include "app/JobManager.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "physics_mesh/TestMeshFiles.h"
#include "resources/MaterialCache.h"
#include "resources/MaterialRes.h"
#include "resources/ResourceFixture.h"

#include <array>
#include <string>
#include <vector>

class PhysicsMeshFixture : public ResourceFixture
{
protected:
    void SetUp() override
    {
        ResourceFixture::SetUp();
        std::vector<CMaterialCache::SMaterialCacheEntry> entries;
        for (int32_t type = -2; type <= 8; ++type)
        {
            SMaterialSettings settings;
            settings.ExtraValue = uint32_t(type);
            CMaterialCache::SMaterialCacheEntry entry;
            entry.name = String::Format("levels\\t\\materials\\type%d", type + 1);
            entry.stamp = 1;
            entry.data = CMaterialRes::Serialize(settings, {}, {});
            entries.push_back(entry);
        }
        CMaterialCache::SMaterialCacheEntry generic;
        generic.name = String("data\\materials\\generic");
        generic.data = CMaterialRes::Serialize(SMaterialSettings(), {}, {});
        entries.push_back(generic);
        WriteBytes("data/matCache.matbin", CMaterialCache::Write(entries));
        system->materialCache.Load();
        jobs.StartWorkers(2);
        shapes = std::make_unique<CPhysicsShapeResManager>(*fileSystem, system->geometries, &jobs);
    }
    void TearDown() override
    {
        shapes.reset();
        jobs.StopThreads();
        ResourceFixture::TearDown();
    }

    // Writes levels/t/NAME.metabin and .qnm.
    void WriteMesh(const std::string& name, const std::vector<STestMesh>& meshes)
    {
        const STestMeshFiles files = MakeTestMeshFiles(meshes);
        WriteBytes("levels/t/" + name + ".metabin", files.metadata);
        WriteBytes("levels/t/" + name + ".qnm", files.data);
    }

    // A unit square in the plane z = height as two triangles, shifted by x.
    static STestChunk Square(float x, float height = 0.0f, int32_t type = 1)
    {
        STestChunk chunk;
        chunk.corners = {{x, 0, height}, {x + 1, 0, height}, {x + 1, 1, height},
                         {x, 0, height}, {x + 1, 1, height}, {x, 1, height}};
        chunk.physicsType = type;
        return chunk;
    }
    // Three corners on one line, and a triangle with two equal corners.
    static STestChunk Degenerate()
    {
        STestChunk chunk;
        chunk.corners = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}, {5, 5, 5}, {6, 0, 0}};
        return chunk;
    }

    CPhysicsShapeRes* Get(const std::string& name) { return shapes->Get(String(("levels/t/" + name).c_str())); }

    CJobManager jobs;
    std::unique_ptr<CPhysicsShapeResManager> shapes;
};
