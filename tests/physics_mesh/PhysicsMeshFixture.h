#pragma once
// A scratch game folder with the resource system, a job manager with two
// workers and a physics shape manager, and a writer of static meshes made
// of explicit triangles whose chunks use materials of given physics types
// ("levels/t/materials/typeN", N = the type + 1; "generic" the default).

#include "app/JobManager.h"
#include "physics/mesh/PhysicsShapeRes.h"
#include "physics/mesh/PhysicsShapeResManager.h"
#include "resources/GeometryCpuData.h"
#include "resources/GeometryMetadataFile.h"
#include "resources/MaterialCache.h"
#include "resources/MaterialRes.h"
#include "resources/ResourceFixture.h"

#include <array>
#include <string>
#include <vector>

using Corner = std::array<float, 3>;

struct STestChunk
{
    std::vector<Corner> corners;            // three per triangle
    std::vector<uint16_t> indices;          // optional: index corners (else 0, 1, 2, ...)
    int32_t physicsType = 1;
};

struct STestMesh
{
    std::string name;
    std::vector<STestChunk> chunks;
    uint32_t childCount = 0;
};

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
        CGeometryMetadataFile::SContents contents;
        SGeometryDescription& d = contents.description;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t vertexCount = 0;
        for (const STestMesh& mesh : meshes)
        {
            SGeometryMesh record;
            record.name = String(mesh.name.c_str());
            record.firstChunk = uint32_t(d.chunks.size());
            record.chunkCount = uint32_t(mesh.chunks.size());
            record.childCount = mesh.childCount;
            record.bounds = AABB({-1, -1, -1}, {1, 1, 1});
            for (const STestChunk& chunk : mesh.chunks)
            {
                SGeometryChunk c;
                c.name = String("chunk");
                c.bounds = AABB({-1, -1, -1}, {1, 1, 1});
                c.baseVertex = vertexCount;
                c.startIndex = uint32_t(indices.size());
                for (const Corner& corner : chunk.corners)
                {
                    uint8_t vertex[CGeometryCpuData::kVertexStride] = {};
                    std::memcpy(vertex, corner.data(), 12);
                    vertices.insert(vertices.end(), vertex, vertex + sizeof(vertex));
                }
                if (chunk.indices.empty())
                    for (size_t i = 0; i < chunk.corners.size(); ++i)
                        indices.push_back(uint16_t(i));
                else
                    indices.insert(indices.end(), chunk.indices.begin(), chunk.indices.end());
                c.triangleCount = uint32_t(indices.size() - c.startIndex) / 3;
                c.maxIndex = chunk.corners.empty() ? 0 : uint32_t(chunk.corners.size() - 1);
                vertexCount += uint32_t(chunk.corners.size());
                d.chunks.push_back(c);
                SChunkMaterial material;
                material.stringParams.Insert(String("Material"))->value =
                    String::Format("type%d", chunk.physicsType + 1);
                d.chunkMaterials.push_back(material);
            }
            contents.meshes.push_back(record);
        }
        d.vertexCount = vertexCount;
        d.indexCount = uint32_t(indices.size());
        contents.vertexFormat = 0;
        WriteBytes("levels/t/" + name + ".metabin", CGeometryMetadataFile::Write(contents));
        WriteBytes("levels/t/" + name + ".qnm",
                   CGeometryCpuData::Write(0, 0, vertices.data(), vertices.size(), indices.data(), indices.size() * 2));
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
    // Three corners on one line.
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
