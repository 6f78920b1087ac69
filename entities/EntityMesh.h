#pragma once
// CEntityMesh: the common base of the static and the skinned mesh. A mesh
// is drawn chunk by chunk; for every chunk of its geometry it keeps a block
// of per-object shader parameters (a copy of the chunk material's defaults
// for the current material set, changed in place by the setters and
// written into every draw of the chunk), and it carries the material set,
// the shader variant (0 normal, 1 dissolving), the outline group with its
// entry in the world's outline set, and the switches the renderer reads
// (shadow mode, rain-map state, directional strength).
//
// Blocks exist once a geometry is bound and are filled lazily: the first
// time their chunk is registered for drawing (EnsureChunkParams), or all
// at once by SetMaterialSet. A parameter set on a block not yet filled, or
// one that the chunk's defaults lack, changes nothing; so do chunk indices
// at or past the block count and names no chunk has.
//
// Threads: main thread (script natives, the world's tick); the gather jobs
// read blocks, variant and outline flags after the tick of the frame.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "core/Vec4.h"
#include "resources/MaterialParamOverride.h"
#include "world/EntityRenderable.h"

#include <cstdint>

class CEntityContext;
class CGeometryBaseRes;
class CScriptObject;
struct SChunkMaterial;
struct SGeometryChunk;

// Per-object shader parameter indices the meshes use.
namespace MeshParam
{
constexpr uint8_t kObjectToWorld = 0;
constexpr uint8_t kUVScaleScroll = 3;
constexpr uint8_t kBlinking = 13;
constexpr uint8_t kDissolveBorder = 14;
constexpr uint8_t kEmissiveMultiplier = 19;
constexpr uint8_t kAlphaTest = 20;
constexpr uint8_t kAlphaMultiplier = 22;
constexpr uint8_t kColoring = 23;
constexpr uint8_t kDistanceFadeOut = 26;
constexpr uint8_t kDirectionalStrength = 62;
constexpr uint8_t kLocalLightParams = 63;
} // namespace MeshParam

class CRenderList;

class CEntityMesh : public CEntityRenderable
{
public:
    // The parameters of one chunk.
    struct ChunkParams
    {
        TDynArray<SMaterialParamOverride, TaggedAllocator<13>> params;
        uint32_t materialValues[5] = {};
        uint8_t initialised = 0;
        // Per pass 0 to 5: 1 once a value changed (skinned draw merging).
        uint8_t overridden[6] = {};
    };

    // context: not owned, must outlive the mesh.
    CEntityMesh(CWorld& world, CEntityContext& context, uint32_t typeFlags);
    // Leaves the outline set when still in it.
    ~CEntityMesh() override;

    // The bound geometry; null before one is bound.
    virtual CGeometryBaseRes* GetGeometry() = 0;
    // The setter on every block (static mesh: every registered part).
    virtual void SetMaterialParamAll(uint8_t param, const Vec4& value, bool multiply);
    // Save data: only what differs from a freshly loaded mesh, chunk 0
    // only ("EntityMesh_AlphaTest", "EntityMesh_AlphaMultiplier"). Both
    // answer false; nothing without geometry. A value that is not a number
    // counts as absent.
    virtual bool SerializeParams(CScriptObject& table);
    virtual bool DeserializeParams(const CScriptObject& table);

    // ---- Blocks

    // Nothing without geometry; else stores the variant and sizes the
    // blocks to the chunk count (new ones empty, extra ones freed).
    void SetShaderVariant(uint8_t variant);
    // Fills the chunk's block from its material record once.
    void EnsureChunkParams(uint32_t chunk);
    // Sizes the blocks and fills the filled ones again from the current set.
    void RefreshChunkParams();
    uint32_t GetChunkParamCount() const { return m_blocks.Count(); }
    const ChunkParams& GetChunkParams(uint32_t chunk) const { return m_blocks[chunk]; }

    // ---- Parameter setters (multiply: the value times the material's own
    // value of the parameter, or the table default without one)

    void SetMaterialParamChunk(uint8_t param, const Vec4& value, uint32_t chunk, bool multiply);
    void SetMaterialParamChunkByName(uint8_t param, const Vec4& value, const String& chunkName, bool multiply);
    void SetDirectionalStrength(float strength) { m_directionalStrength = strength; }
    // Blinking on (parameter 13 = 1) when on > 0, else off (0).
    void SetBlinking(float on);
    void SetChunkBlinking(float on, uint32_t chunk);

    // ---- Material sets (no set list: nothing; "": set 0; unknown: nothing)

    // Changes the index only (before any block is filled).
    void SelectMaterialSet(const String& name);
    // Changes the set and fills every block again (overrides are lost).
    void SetMaterialSetByName(const String& name);
    void SetMaterialSet(uint32_t set);

    // ---- Chunk queries

    int32_t FindChunkByName(const String& name);
    String GetChunkName(uint32_t chunk);
    // The chunk's local box; the empty box when no chunk has the name.
    AABB GetChunkBoundingBox(const String& name);
    // The value of a chunk's material in a set; false when it has none.
    bool GetDefaultMaterialParam(const String& param, uint32_t chunk, uint32_t set, Vec4& out);

    // ---- Outlines

    // Group 0 fades the entry out over |time| (nothing without one); a
    // group above 0 enters the set (all chunks outlined) and fades in; an
    // entry that exists keeps its value.
    void SetOutlineGroup(uint32_t group, float time);
    // Out-of-range chunks change nothing and answer false.
    void SetChunkOutlined(int32_t chunk, bool outlined);
    void SetAllChunksOutlined(bool outlined);
    bool IsChunkOutlined(int32_t chunk) const;
    // Leaves the set (at detach).
    void ClearOutline();
    // The set's fade ended: group 0, blend state 2.
    void EndOutline();

    // ---- Switches and state

    uint8_t GetShaderVariant() const { return m_shaderVariant; }
    uint32_t GetShadowMode() const { return m_shadowMode; }
    void SetShadowMode(uint32_t mode) { m_shadowMode = mode; }
    uint32_t GetRainMapState() const { return m_rainMapState; }
    void SetRainMapState(uint32_t state) { m_rainMapState = state; }
    uint32_t GetOutlineGroup() const { return m_outlineGroup; }
    uint8_t GetOutlineBlendState() const { return m_outlineBlendState; }
    uint32_t GetMaterialSet() const { return m_materialSet; }
    float GetDirectionalStrength() const { return m_directionalStrength; }
    CEntityContext& GetContext() const { return m_context; }

    // The environment-map texture for a chunk's env-map mode: for 1 and 3
    // the map of the box, else the default cube (gather jobs).
    uint16_t GetEnvironmentMap(uint32_t list, uint32_t envMapMode, const AABB& box);

protected:
    // The geometry's chunk count (0 without geometry).
    uint32_t GetGeometryChunkCount();
    // The material record of (chunk, set); null out of range.
    const SChunkMaterial* GetChunkMaterialRecord(uint32_t chunk, uint32_t set);
    const SGeometryChunk* GetGeometryChunk(uint32_t chunk);
    // Sizes the blocks to count.
    void ResizeBlocks(uint32_t count);
    void FreeBlocks() { m_blocks.Clear(); }
    void FillBlock(uint32_t chunk);
    // The chunk's constants into list's open constant block, shared by every
    // mesh kind's chunk draw: its parameter overrides, the dissolve border
    // (dissolve is the border's third value) and, when lit, the directional
    // strength and, when lightMode puts them in the block, the local lights
    // (lights: the block the light query filled).
    void WriteChunkConstants(CRenderList& list, uint32_t chunk, float dissolve, bool lit, uint32_t lightMode,
                             const uint8_t* lights) const;

private:
    // The factor of multiply for (param, chunk).
    Vec4 MaterialFactor(uint8_t param, uint32_t chunk);
    // The set of that name: -1 unknown, -2 nothing to do (no set list).
    int32_t FindMaterialSet(const String& name);
    SMaterialParamOverride* FindParam(uint32_t chunk, uint8_t param);

    CEntityContext& m_context;
    TDynArray<ChunkParams, TaggedAllocator<13>> m_blocks;
    float m_directionalStrength = 0.5f;
    uint8_t m_shaderVariant = 0;
    uint32_t m_shadowMode = 0;
    uint32_t m_rainMapState = 0;
    uint32_t m_outlineGroup = 0;
    uint8_t m_outlineBlendState = 2;
    uint32_t m_materialSet = 0;
};
