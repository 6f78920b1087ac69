#pragma once

// The skinned mesh resource: "<path>.qnsm" (description), "<path>.qns"
// (vertices and indices, streamed by the renderer) and "<path>.qnd" (decal
// data). Load only checks that the skeleton asset "<path>.hkt" exists and
// has an animation container. The first reference reads the description and,
// for meshes that take decals, the CPU copy and the decal data; a
// description that fails to read stops there (no materials, no buffer). The
// last release frees all of it.

#include "resources/GeometryBaseRes.h"
#include "resources/SkinnedMeshData.h"

class ISkeletonAssets;
class ISkinSceneSource;

class CAnimSkinnedMeshRes : public CGeometryBaseRes
{
public:
    explicit CAnimSkinnedMeshRes(const CPath& path) : CGeometryBaseRes(path) {}

    bool Load() override;
    void Unload() override {}
    void GetInfo(SResourceInfo& info) override;
    void CreateGPU() override;
    void ReleaseGPU() override;
    bool IsSkinned() const override { return true; }

    bool LoadDescription();
    bool LoadVertexData();
    // Loaded or BadEndWord keep the data; Failed keeps none.
    CSkinnedMeshData::EDecalRead LoadDecalData();

    // The conversion path (tools; the game only reads the files): builds the
    // mesh from an authored scene, then its decal data, into this resource.
    // False, nothing built, without a scene or a skin binding.
    bool BuildFromScene(const ISkinSceneSource* scene);
    void BuildAdjacency();
    void BuildBoneTriangleMaps();
    // Write what is in memory to "<path>.qns" (vertices and indices) and
    // "<path>.qnd" (decal data), each whole or not at all; false when the
    // file cannot be written (it then keeps what it held).
    bool SaveVertexData();
    bool SaveDecalData();

    bool TakesDecals() const { return !(m_flags & kNoDecals); }
    const CSkinnedMeshData& GetData() const { return m_data; }

    // The skeleton asset query (set by start-up; null: every Load fails).
    static void SetSkeletonAssets(ISkeletonAssets* assets);

protected:
    // Meshes built in memory (tests) fill the data through this.
    CSkinnedMeshData& AccessData() { return m_data; }

private:
    CSkinnedMeshData m_data;
    bool m_bufferRequested = false;
};
