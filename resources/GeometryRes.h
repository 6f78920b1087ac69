#pragma once

// The static mesh resource. Nothing is read when it is created; the first
// reference reads "<path>.metabin" (a missing or damaged file leaves zero
// chunks and no GPU buffer), resolves the chunk materials and asks the
// renderer to stream "<path>.qnm" into a geometry buffer. With "(cpu)" the
// ".qnm" body stays in memory instead and no buffer is made; with "(desc)"
// only metadata and materials load. The last release drops everything but
// the object and its draw records.

#include "resources/GeometryBaseRes.h"
#include "resources/GeometryCpuData.h"
#include "resources/GeometryMesh.h"

#include <vector>

class CGeometryRes : public CGeometryBaseRes
{
public:
    explicit CGeometryRes(const CPath& path) : CGeometryBaseRes(path) {}

    bool Load() override { return true; }
    void Unload() override {}
    void GetInfo(SResourceInfo& info) override;
    void CreateGPU() override;
    void ReleaseGPU() override;
    bool IsSkinned() const override { return false; }

    // True when the file opened and was consistent.
    bool ReadMetadata();
    // True when the ".qnm" file opened.
    bool ReadCpuData();
    void FreeCpuData() { m_cpuData.Free(); }

    uint32_t GetChunkCount() const { return static_cast<uint32_t>(m_description.chunks.size()); }
    // 0 for a chunk out of range.
    uint32_t GetChunkTriangleCount(uint32_t chunk) const;
    // The three 32-byte vertices of a triangle; false (nothing written) for
    // anything out of range or without CPU data in vertex format 0.
    bool GetTriangle(uint32_t chunk, uint32_t triangle, uint8_t out[3][32]) const;
    const CGeometryCpuData& GetCpuData() const { return m_cpuData; }
    const SGeometryMesh* FindMesh(const String& name) const;
    const std::vector<SGeometryMesh>& GetMeshes() const { return m_meshes; }
    bool IsMetadataLoaded() const { return m_metadataLoaded; }
    uint8_t GetVertexFormat() const { return m_vertexFormat; }
    uint32_t GetGpuState() const;

protected:
    // For geometries built in memory (tests, tools): the meshes and the
    // loaded flag that a metadata file gives.
    void SetMeshes(std::vector<SGeometryMesh> meshes) { m_meshes = std::move(meshes); }
    void SetMetadataLoaded(bool loaded) { m_metadataLoaded = loaded; }

private:
    std::vector<SGeometryMesh> m_meshes;
    CGeometryCpuData m_cpuData;
    bool m_metadataLoaded = false;
    uint8_t m_vertexFormat = 0;
};
