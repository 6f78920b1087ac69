#pragma once
// Static mesh files made of explicit triangles, for the physics mesh tests
// and benchmarks: every chunk's corners become its own 32-byte vertices
// (only the positions are set), indexed 0, 1, 2 ... unless the chunk gives
// indices, and its material is "typeN" with N = its physics type + 1.

#include "resources/GeometryCpuData.h"
#include "resources/GeometryMetadataFile.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

using Corner = std::array<float, 3>;

struct STestChunk
{
    std::vector<Corner> corners;     // three per triangle, or indexed
    std::vector<uint16_t> indices;   // optional, relative to the chunk's first corner
    int32_t physicsType = 1;
};

struct STestMesh
{
    std::string name;
    std::vector<STestChunk> chunks;
    uint32_t childCount = 0;
};

// A square of side 2 half in the plane z at (x, y), as two triangles.
inline STestChunk MakePlateChunk(float x, float y, float z, float half)
{
    STestChunk plate;
    plate.corners = {{x - half, y - half, z}, {x + half, y - half, z}, {x + half, y + half, z},
                     {x - half, y - half, z}, {x + half, y + half, z}, {x - half, y + half, z}};
    return plate;
}

// A side x side grid of shared corners one metre apart from (x, y), two
// triangles a square; bumpy lifts corners by up to 1.2 m in a pattern.
inline STestChunk MakeGridChunk(uint32_t side, float x, float y, bool bumpy = false)
{
    STestChunk grid;
    for (uint32_t row = 0; row < side; ++row)
        for (uint32_t column = 0; column < side; ++column)
            grid.corners.push_back({x + float(column), y + float(row),
                                    bumpy ? 0.3f * float((column * 7 + row * 3) % 5) : 0.0f});
    for (uint32_t row = 0; row + 1 < side; ++row)
        for (uint32_t column = 0; column + 1 < side; ++column)
        {
            const uint16_t a = uint16_t(row * side + column), b = uint16_t(a + 1), c = uint16_t(a + side),
                           d = uint16_t(c + 1);
            for (uint16_t i : {a, b, d, a, d, c})
                grid.indices.push_back(i);
        }
    return grid;
}

struct STestMeshFiles
{
    std::vector<uint8_t> metadata;
    std::vector<uint8_t> data;
};

inline STestMeshFiles MakeTestMeshFiles(const std::vector<STestMesh>& meshes)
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
            material.stringParams.Insert(String("Material"))->value = String::Format("type%d", chunk.physicsType + 1);
            d.chunkMaterials.push_back(material);
        }
        contents.meshes.push_back(record);
    }
    d.vertexCount = vertexCount;
    d.indexCount = uint32_t(indices.size());
    contents.vertexFormat = 0;
    STestMeshFiles files;
    files.metadata = CGeometryMetadataFile::Write(contents);
    files.data = CGeometryCpuData::Write(0, 0, vertices.data(), vertices.size(), indices.data(), indices.size() * 2);
    return files;
}
