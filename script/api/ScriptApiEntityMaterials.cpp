// The CEntity natives of mesh materials, outlines and per-entity
// parameters.
#include "entities/EntityMesh.h"
#include "entities/EntityStaticMesh.h"
#include "resources/ObjectShaderParams.h"
#include "script/api/ScriptApiEntityMaterialNatives.h"
#include "script/api/ScriptApiEntityTypeFlags.h"
#include "world/Entity.h"

namespace ScriptApiNatives
{
namespace
{
// The parameters these natives name themselves (indices of the object
// shader parameter table).
constexpr uint8_t kUVScaleScroll = 3;        // "BaseUVScaleScroll"
// These are fixed positions in the object shader parameter table, used without a name lookup. If
// that table is reordered, they must be changed with it, or the natives below would write to other
// parameters.
constexpr uint8_t kEmissiveMultiplier = 19;  // "fEmissiveMultiplier"
constexpr uint8_t kAlphaTest = 20;           // "fAlphaTest"
constexpr uint8_t kAlphaMultiplier = 22;     // "fAlphaMultiplier"
constexpr uint8_t kColoring = 23;            // "fColoring"
constexpr uint8_t kDistanceFadeOut = 26;     // "vDistanceFadeOut"

// The gate for nearly every native here. The result is null when the flags lack the mesh bit or
// the object is not a CEntityMesh, so each caller tests it and does nothing on null.
CEntityMesh* AsMesh(CEntity* entity)
{
    return HasTypeFlags(entity, TYPE_MESH) ? dynamic_cast<CEntityMesh*>(entity) : nullptr;
}

// Not checked by the callers: an unknown name gives the table's closing index, which is passed on
// like any other and matches no chunk's parameter.
uint8_t ParamIndex(const char* name) { return FindObjectShaderParam(name); }

// Repeats a scalar in all four components, since parameters are stored as four floats: 0.5 becomes
// (0.5, 0.5, 0.5, 0.5).
Vec4 Splat(float v) { return Vec4(v, v, v, v); }

// With relative set, the value is a factor on the material's own value instead of a replacement
// for it.
void All(CEntity* entity, uint8_t param, const Vec4& value, bool relative)
{
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetMaterialParamAll(param, value, relative);
}

// Negative indices change nothing, as indices past the chunks do.
void Chunk(CEntity* entity, uint8_t param, const Vec4& value, int32_t chunk, bool relative)
{
    // The sign is tested before the cast, since -1 would otherwise become 4294967295. A negative
    // index gives a null mesh, so one test covers both cases.
    if (CEntityMesh* mesh = chunk >= 0 ? AsMesh(entity) : nullptr)
        mesh->SetMaterialParamChunk(param, value, uint32_t(chunk), relative);
}

void Named(CEntity* entity, uint8_t param, const Vec4& value, const char* chunk, bool relative)
{
    // A null chunk name is turned into an empty string, because a String is built from it in any
    // case.
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetMaterialParamChunkByName(param, value, String(chunk ? chunk : ""), relative);
}
}

void EntitySetMaterialParamAll(CEntity* entity, const char* param, float x, float y, float z, float w,
                               bool relative)
{
    All(entity, ParamIndex(param), Vec4(x, y, z, w), relative);
}

void EntitySetMaterialParamChunk(CEntity* entity, const char* param, const char* chunk, float x, float y, float z,
                                 float w, bool relative)
{
    Named(entity, ParamIndex(param), Vec4(x, y, z, w), chunk, relative);
}

void EntitySetMaterialParamChunkByIndex(CEntity* entity, const char* param, int32_t chunk, float x, float y,
                                        float z, float w, bool relative)
{
    Chunk(entity, ParamIndex(param), Vec4(x, y, z, w), chunk, relative);
}

CScriptObject EntityGetDefaultMaterialParam(CEntity* entity, const char* param, const char* chunk)
{
    CEntityMesh* mesh = AsMesh(entity);
    // -1 stands both for an entity that is not a mesh and for a name without a chunk.
    const int32_t index = mesh ? mesh->FindChunkByName(String(chunk ? chunk : "")) : -1;
    Vec4 value;
    // The order matters: mesh is null only when index is -1, so the first test keeps the second
    // from dereferencing a null mesh. The lookup uses the mesh's current material set, so the
    // answer can change after EntitySetMaterialSetByName.
    if (index < 0 ||
        !mesh->GetDefaultMaterialParam(String(param ? param : ""), uint32_t(index), mesh->GetMaterialSet(), value))
        return CScriptObject();
    // Built only after the lookup succeeded, so a script gets either a complete table or null,
    // never a partly filled one.
    CScriptObject table = CScriptObject::CreateTable();
    table.SetValue("X", value.x);
    table.SetValue("Y", value.y);
    table.SetValue("Z", value.z);
    table.SetValue("W", value.w);
    return table;
}

void EntitySetEmissiveMultiplier(CEntity* entity, float v) { All(entity, kEmissiveMultiplier, Splat(v), false); }
void EntitySetEmissiveMultiplier4f(CEntity* entity, float x, float y, float z, float w)
{
    All(entity, kEmissiveMultiplier, Vec4(x, y, z, w), false);
}
void EntitySetEmissiveMultiplierMultiplier(CEntity* entity, float v)
{
    // Relative: with a material multiplier of 3, a v of 2 gives 6, while
    // EntitySetEmissiveMultiplier would give 2.
    All(entity, kEmissiveMultiplier, Splat(v), true);
}
void EntitySetEmissiveMultiplierMultiplier4f(CEntity* entity, float x, float y, float z, float w)
{
    All(entity, kEmissiveMultiplier, Vec4(x, y, z, w), true);
}
void EntitySetChunkEmissiveMultiplier(CEntity* entity, float v, int32_t chunk)
{
    Chunk(entity, kEmissiveMultiplier, Splat(v), chunk, false);
}
void EntitySetChunkEmissiveMultiplier4f(CEntity* entity, float x, float y, float z, float w, int32_t chunk)
{
    Chunk(entity, kEmissiveMultiplier, Vec4(x, y, z, w), chunk, false);
}
void EntitySetChunkEmissiveMultiplierByName(CEntity* entity, float v, const char* chunk)
{
    Named(entity, kEmissiveMultiplier, Splat(v), chunk, false);
}
void EntitySetUVscroll(CEntity* entity, float x, float y, float z, float w, const char* chunk)
{
    // Goes by chunk name, so a null name is looked up as an empty one.
    Named(entity, kUVScaleScroll, Vec4(x, y, z, w), chunk, false);
}
void EntitySetAlphaMultiplier(CEntity* entity, float v) { All(entity, kAlphaMultiplier, Splat(v), false); }
void EntitySetChunkAlphaMultiplier(CEntity* entity, float v, int32_t chunk)
{
    Chunk(entity, kAlphaMultiplier, Splat(v), chunk, false);
}
void EntitySetAlphaTest(CEntity* entity, float v) { All(entity, kAlphaTest, Splat(v), false); }
void EntitySetChunkAlphaTest(CEntity* entity, float v, int32_t chunk)
{
    Chunk(entity, kAlphaTest, Splat(v), chunk, false);
}
void EntitySetColoring(CEntity* entity, float x, float y, float z, float w)
{
    All(entity, kColoring, Vec4(x, y, z, w), false);
}
void EntitySetChunkColoring(CEntity* entity, float x, float y, float z, float w, int32_t chunk)
{
    Chunk(entity, kColoring, Vec4(x, y, z, w), chunk, false);
}
void EntitySetDistanceFadeOut(CEntity* entity, float x, float y, float z, float w)
{
    All(entity, kDistanceFadeOut, Vec4(x, y, z, w), false);
}

void EntitySetBlinking(CEntity* entity, int32_t on)
{
    // Any positive number counts as on, so 5 gives 1.0 just as 1 does; zero and negative numbers
    // give 0.0.
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetBlinking(on > 0 ? 1.0f : 0.0f);
}

void EntitySetChunkBlinking(CEntity* entity, int32_t on, int32_t chunk)
{
    // Guards the index as the Chunk helper does, but calls the mesh's blinking method instead of
    // setting a parameter.
    if (CEntityMesh* mesh = chunk >= 0 ? AsMesh(entity) : nullptr)
        mesh->SetChunkBlinking(on > 0 ? 1.0f : 0.0f, uint32_t(chunk));
}

void EntitySetMaterialSetByName(CEntity* entity, const char* name)
{
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetMaterialSetByName(String(name ? name : ""));
}

void EntitySetOutlineGroup(CEntity* entity, int32_t group, float time)
{
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetOutlineGroup(uint32_t(group), time);
}

void EntitySetChunkOutlined(CEntity* entity, int32_t chunk, bool on)
{
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetChunkOutlined(chunk, on);
}

void EntitySetAllChunksOutlined(CEntity* entity, bool on)
{
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetAllChunksOutlined(on);
}

void EntityManualDissolve(CEntity* entity, float amount)
{
    // Both flags are required here, and the cast goes to the static mesh interface instead of
    // CEntityMesh; the second test covers an entity that does not implement it.
    if (HasTypeFlags(entity, TYPE_MESH | TYPE_STATICMESH))
        if (auto* mesh = dynamic_cast<IWorldStaticMesh*>(entity))
            mesh->ManualDissolve(amount);
}

void EntitySetDirectionalStrength(CEntity* entity, float v)
{
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetDirectionalStrength(v);
}

void EntitySetRainMapState(CEntity* entity, int32_t state)
{
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetRainMapState(uint32_t(state));
}

void EntitySetShadows(CEntity* entity, int32_t mode)
{
    if (CEntityMesh* mesh = AsMesh(entity))
        mesh->SetShadowMode(uint32_t(mode));
}

bool EntitySerialize(CEntity* entity, CScriptObject table)
{
    // The table is tested first, so a value of another type never reaches the mesh.
    if (CEntityMesh* mesh = table.IsTable() ? AsMesh(entity) : nullptr)
        mesh->SerializeParams(table);
    // Tells the script nothing about success: the answer is false even after the parameters were
    // written.
    return false;
}

bool EntityDeserialize(CEntity* entity, CScriptObject table)
{
    // Same gate as in EntitySerialize: without a table, or for an entity that is not a mesh, the
    // current parameters stay as they are.
    if (CEntityMesh* mesh = table.IsTable() ? AsMesh(entity) : nullptr)
        mesh->DeserializeParams(table);
    return false;
}
}
