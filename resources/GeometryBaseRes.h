#pragma once

// Mesh resources, static and skinned, share this base: the description
// (chunks, per-(set, chunk) materials, set names, counts), the draw records
// built from it and the name flags.
//
// A mesh path may end in a keyword in parentheses: "(cpu)" keeps the vertex
// data in memory without a GPU buffer, "(desc)" loads metadata and materials
// only, "(nodecals)" marks a skinned mesh without decals. The keyword is
// removed from the resource's own path; the manager keys on the requested
// path, so the plain and the suffixed mesh are distinct entries.
//
// Chunk materials: the first reference resolves each chunk's material by
// searching "materials/" folders from the mesh's folder upward (the default
// material "data/materials/generic" when none is found, also for a mesh path
// without folders), builds its pass plan and shaders, merges parameters and
// textures, and assigns state groups. Everything taken is a dependency.

#include "resources/ChunkDrawRecord.h"
#include "resources/GeometryDescription.h"
#include "resources/RenderingRes.h"

#include <cstdint>
#include <map>
#include <vector>

struct SShaderTextureBinding;

class CGeometryBaseRes : public CRenderingRes
{
public:
    static constexpr uint32_t kCpuOnly = 1;
    static constexpr uint32_t kDescriptionOnly = 2;
    static constexpr uint32_t kNoDecals = 4;

    explicit CGeometryBaseRes(const CPath& path);

    void RefreshGeometry() override
    {
        BeginGeometryUpdate(true, 0, 0);
        EndGeometryUpdate();
    }
    void BuildDrawRecords() override;
    void GetInfo(SResourceInfo& info) override;
    // On the last reference: the chunk materials are detached, the GPU side
    // released, then the detached references given back.
    uint32_t Release() override;

    virtual bool IsSkinned() const = 0;
    virtual void EndGeometryUpdate() {}
    virtual void BeginGeometryUpdate(bool, uint32_t, uint32_t) {}

    // Resolves materials, shaders, parameters and textures of every record
    // and assigns state groups; see the design note.
    void LoadChunkMaterials();
    // One record's shaders and inputs (BuildChunkShaders, then
    // ApplyChunkParameters, whose resources become dependencies); a record
    // drawn in the shadow pass makes the mesh cast shadows.
    void PrepareChunk(SChunkMaterial& record);
    // Moves the mesh's dependency list into list (the mesh's left empty,
    // the references now list's), clears every record's inputs and
    // material (ClearChunkInputs) and empties the parameter maps of the
    // records of every set other than 0 (copies of set 0's or the file's,
    // which a new load fills again).
    void DetachChunkMaterials(TDynArray<CEngineRes*>& list);
    // Meshes whose chunk materials a last release detached, in this run.
    static uint32_t GetDetachedMeshCount();
    // Empties chunks, chunk materials and counts.
    void ClearMetadata();
    // The material-set list "<path>.matset" (an ini file): one set name per
    // "MaterialSet" section under its key "Name" (empty without one), in
    // file order; other sections are ignored. The names replace the
    // description's, and the chunk materials are resized to chunks x sets
    // (new records take their defaults), so the description stays whole. The
    // conversion path reads it; loading does not. False, nothing changed,
    // when the file is missing or empty, or refused (said once through the
    // message sink) when a set name holds "/" or "\": a set name is part of
    // its materials' file names, and with a folder in it (through "..", one
    // outside the materials folders) it names none of theirs.
    bool ReadMaterialSets();

    uint32_t GetFlags() const { return m_flags; }
    const SGeometryDescription& GetDescription() const { return m_description; }
    const std::vector<SChunkDrawRecord>& GetDrawRecords() const { return m_drawRecords; }
    bool CastsShadow() const { return m_castsShadow; }
    const uint16_t* GetPassGroupCounts() const { return m_passGroupCounts; }

    // The skin translucency table chunk materials add their profiles to
    // (set by start-up; null: every chunk gets the default profile).
    static void SetSkinProfileTable(class CSkinTranslucencyProfiles* table);

    // The path without its keyword and the flags the keyword sets.
    static CPath StripKeyword(const CPath& path, uint32_t& flags);

    // The parameter maps a chunk's shaders read: the chunk's entries, then
    // the material's, which replace a chunk entry of the same key.
    using TMergedVectors = std::map<String, Vec4>;
    using TMergedStrings = std::map<String, String>;
    static TMergedVectors MergeVectorParams(const SChunkMaterial::VectorParamMap& first,
                                            const std::map<String, Vec4>& second);
    static TMergedStrings MergeStringParams(const SChunkMaterial::StringParamMap& first,
                                            const std::map<String, String>& second);
    // inputs' parameters: for each index of indexList (first-seen order) a
    // material-settable one's value (mergedVectors' under its name, else
    // its default); index 33 seen adds the skin profile's position from
    // customParamsText; sorted by index.
    static void BuildShaderParams(SChunkShaderInputs& inputs, const TMergedVectors& mergedVectors,
                                  const std::vector<uint8_t>& indexList, const String& customParamsText);
    // The texture of the extra binding and of each taken slot binding
    // (null: not taken): mergedStrings' value under the binding's key, else
    // its default; "EnvMap" falls back to "black_cube"; "Diffuse" sets the
    // diffuse slot. Each texture comes with one new reference.
    static void LoadExtraTexture(SChunkShaderInputs& inputs, const TMergedStrings& mergedStrings,
                                 const SShaderTextureBinding* binding);
    static void LoadSlotTextures(SChunkShaderInputs& inputs, const TMergedStrings& mergedStrings,
                                 const SShaderTextureBinding* const (&bindings)[SChunkShaderInputs::kSlotCount]);

protected:
    void BuildChunkShaders(SChunkMaterial& record);
    void ApplyChunkParameters(SChunkMaterial& record);
    void AssignStateGroups();

    SGeometryDescription m_description;
    std::vector<SChunkDrawRecord> m_drawRecords;
    uint32_t m_drawChunkCount = 0;
    uint16_t m_drawGeometryHandle = 0;
    bool m_castsShadow = false;
    uint16_t m_passGroupCounts[6] = {};
    uint32_t m_flags = 0;
};
