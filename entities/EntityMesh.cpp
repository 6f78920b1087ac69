// The mesh entity's parameter blocks, material sets and chunk queries.
#include "entities/EntityMesh.h"

#include "entities/EntityContext.h"
#include "entities/ScriptNumber.h"
#include "resources/GeometryBaseRes.h"
#include "resources/MaterialRes.h"
#include "resources/ObjectShaderParams.h"
#include "script/ScriptObject.h"

#include <cstring>

namespace
{
// Keeps an editable copy of each chunk's material parameters and serves lookups by chunk, set and
// name. FillBlock copies the defaults for the current set into a block, the setters then change
// values in that copy, and a later fill throws those changes away. Blocks must be sized before a
// setter or name search can reach a chunk, and filled before a setter finds a parameter. The save
// and load functions go through the same blocks, using chunk 0.
const char* const kAlphaTestKey = "EntityMesh_AlphaTest";
const char* const kAlphaMultiplierKey = "EntityMesh_AlphaMultiplier";

// Copies the bits instead of converting the value, so 1.0f becomes 0x3F800000. Copying with memcpy
// avoids the undefined behaviour of reading a float through an integer pointer.
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
} // namespace

CEntityMesh::CEntityMesh(CWorld& world, CEntityContext& context, uint32_t typeFlags)
    : CEntityRenderable(world, typeFlags), m_context(context)
{
}

CEntityMesh::~CEntityMesh() { m_context.GetOutlines().Remove(this); }

uint32_t CEntityMesh::GetGeometryChunkCount()
{
    CGeometryBaseRes* geometry = GetGeometry();
    return geometry != nullptr ? uint32_t(geometry->GetDescription().chunks.size()) : 0;
}

const SChunkMaterial* CEntityMesh::GetChunkMaterialRecord(uint32_t chunk, uint32_t set)
{
    CGeometryBaseRes* geometry = GetGeometry();
    if (geometry == nullptr)
        return nullptr;
    const SGeometryDescription& description = geometry->GetDescription();
    const size_t chunks = description.chunks.size();
    // Records lie set after set: with 4 chunks, chunk 1 of set 2 is record 9. The separate chunk
    // test matters, since chunk 5 of set 0 would otherwise land on chunk 1 of set 1.
    const size_t index = size_t(set) * chunks + chunk;
    if (chunk >= chunks || index >= description.chunkMaterials.size())
        return nullptr;
    return &description.chunkMaterials[index];
}

const SGeometryChunk* CEntityMesh::GetGeometryChunk(uint32_t chunk)
{
    CGeometryBaseRes* geometry = GetGeometry();
    if (geometry == nullptr || chunk >= geometry->GetDescription().chunks.size())
        return nullptr;
    return &geometry->GetDescription().chunks[chunk];
}

void CEntityMesh::ResizeBlocks(uint32_t count) { m_blocks.Resize(count); }

void CEntityMesh::SetShaderVariant(uint8_t variant)
{
    if (GetGeometry() == nullptr)
        return;
    m_shaderVariant = variant;
    // Sizes without filling: new blocks stay empty until EnsureChunkParams or SetMaterialSet fills
    // them.
    ResizeBlocks(GetGeometryChunkCount());
}

// The chunk must be below the block count, as nothing is checked here. Clearing first drops
// earlier overrides and prevents duplicate entries on a second fill.
void CEntityMesh::FillBlock(uint32_t chunk)
{
    ChunkParams& block = m_blocks[chunk];
    block.params.Clear();
    const SChunkMaterial* record = GetChunkMaterialRecord(chunk, m_materialSet);
    if (record != nullptr)
    {
        for (const SMaterialParamOverride& param : record->inputs.params)
            block.params.PushBack(param);
        // Copied with the params; nothing here reads them.
        block.materialValues[0] = FloatBits(record->boundsMargin);
        block.materialValues[1] = FloatBits(record->materialScalar);
        block.materialValues[2] = FloatBits(record->materialScalarB);
        block.materialValues[3] = FloatBits(record->materialScalarC);
        // A plain 0 or 1, unlike the four values before it, which hold float bits.
        block.materialValues[4] = record->materialFlag2 ? 1u : 0u;
    }
    // Set even when no record was found, so EnsureChunkParams does not try such a chunk again.
    block.initialised = 1;
}

// Can be called repeatedly: a filled block is left alone, so values changed by the setters
// survive.
void CEntityMesh::EnsureChunkParams(uint32_t chunk)
{
    if (chunk < m_blocks.Count() && m_blocks[chunk].initialised == 0)
        FillBlock(chunk);
}

void CEntityMesh::RefreshChunkParams()
{
    ResizeBlocks(GetGeometryChunkCount());
    // Blocks not yet filled stay that way and take their values from the current set when first
    // needed.
    for (uint32_t c = 0; c < m_blocks.Count(); ++c)
        if (m_blocks[c].initialised != 0)
            FillBlock(c);
}

// The chunk must be in range. The pointer leads into the block's own array, so do not keep it
// across a fill or resize.
SMaterialParamOverride* CEntityMesh::FindParam(uint32_t chunk, uint8_t param)
{
    for (SMaterialParamOverride& record : m_blocks[chunk].params)
        if (record.index == param)
            return &record;
    return nullptr;
}

// Reads the material itself, not the block, so an earlier override has no influence on the factor.
Vec4 CEntityMesh::MaterialFactor(uint8_t param, uint32_t chunk)
{
    Vec4 factor;
    const SChunkMaterial* record = GetChunkMaterialRecord(chunk, m_materialSet);
    const SObjectShaderParamDef& definition = GetObjectShaderParam(param);
    if (record != nullptr && record->material != nullptr && record->material->GetParam(String(definition.name), factor))
        return factor;
    return Vec4(definition.defaultValue[0], definition.defaultValue[1], definition.defaultValue[2],
                definition.defaultValue[3]);
}

// Replaces the stored value instead of building on it. With multiply, a value of 0.5 and a
// material value of 0.8 give 0.4, and a second identical call gives 0.4 again.
void CEntityMesh::SetMaterialParamChunk(uint8_t param, const Vec4& value, uint32_t chunk, bool multiply)
{
    if (chunk >= m_blocks.Count())
        return;
    SMaterialParamOverride* record = FindParam(chunk, param);
    if (record == nullptr)
        return;
    Vec4 result = value;
    if (multiply)
    {
        const Vec4 factor = MaterialFactor(param, chunk);
        result = Vec4(value.x * factor.x, value.y * factor.y, value.z * factor.z, value.w * factor.w);
    }
    record->value = result;
    // One change marks all six passes, whichever parameter it was.
    for (uint8_t& flag : m_blocks[chunk].overridden)
        flag = 1;
}

void CEntityMesh::SetMaterialParamAll(uint8_t param, const Vec4& value, bool multiply)
{
    for (uint32_t c = 0; c < m_blocks.Count(); ++c)
        SetMaterialParamChunk(param, value, c, multiply);
}

void CEntityMesh::SetMaterialParamChunkByName(uint8_t param, const Vec4& value, const String& chunkName,
                                              bool multiply)
{
    const int32_t chunk = FindChunkByName(chunkName);
    if (chunk >= 0)
        SetMaterialParamChunk(param, value, uint32_t(chunk), multiply);
}

void CEntityMesh::SetBlinking(float on)
{
    // Zero, negative and NaN inputs all switch blinking off.
    const float v = on > 0.0f ? 1.0f : 0.0f;
    SetMaterialParamAll(MeshParam::kBlinking, Vec4(v, v, v, v), false);
}

void CEntityMesh::SetChunkBlinking(float on, uint32_t chunk)
{
    const float v = on > 0.0f ? 1.0f : 0.0f;
    SetMaterialParamChunk(MeshParam::kBlinking, Vec4(v, v, v, v), chunk, false);
}

// The missing set list is tested before the empty name, so an empty name gives set 0 only on a
// geometry that has a list. Where names repeat, the first match wins.
int32_t CEntityMesh::FindMaterialSet(const String& name)
{
    CGeometryBaseRes* geometry = GetGeometry();
    if (geometry == nullptr || !geometry->GetDescription().hasSetNames)
        return -2;
    if (name.IsEmpty())
        return 0;
    const std::vector<String>& names = geometry->GetDescription().materialSetNames;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int32_t(i);
    return -1;
}

void CEntityMesh::SelectMaterialSet(const String& name)
{
    const int32_t set = FindMaterialSet(name);
    // Both negative answers leave the current set as it is. Blocks already filled keep the old
    // set's values until they are filled again.
    if (set >= 0)
        m_materialSet = uint32_t(set);
}

void CEntityMesh::SetMaterialSetByName(const String& name)
{
    const int32_t set = FindMaterialSet(name);
    if (set >= 0)
        SetMaterialSet(uint32_t(set));
}

// The index is stored unchecked. A set without records leaves the chunks with empty blocks, and
// without a geometry only the index changes.
void CEntityMesh::SetMaterialSet(uint32_t set)
{
    m_materialSet = set;
    const uint32_t chunks = GetGeometryChunkCount();
    // Blocks are only added here, never removed; FillBlock below needs one for each chunk.
    if (m_blocks.Count() < chunks)
        ResizeBlocks(chunks);
    for (uint32_t c = 0; c < chunks; ++c)
        FillBlock(c);
}

int32_t CEntityMesh::FindChunkByName(const String& name)
{
    // Walks the blocks, not the geometry's chunks, so no name is found until the blocks have been
    // sized. The first of several equal names is returned.
    for (uint32_t c = 0; c < m_blocks.Count(); ++c)
    {
        const SGeometryChunk* chunk = GetGeometryChunk(c);
        if (chunk != nullptr && chunk->name == name)
            return int32_t(c);
    }
    return -1;
}

String CEntityMesh::GetChunkName(uint32_t chunk)
{
    const SGeometryChunk* record = GetGeometryChunk(chunk);
    return record != nullptr ? record->name : String();
}

AABB CEntityMesh::GetChunkBoundingBox(const String& name)
{
    const int32_t chunk = FindChunkByName(name);
    const SGeometryChunk* record = chunk >= 0 ? GetGeometryChunk(uint32_t(chunk)) : nullptr;
    return record != nullptr ? record->bounds : AABB::Empty();
}

// Takes the set from the caller and reads the material directly, so neither the current set nor
// any override affects the answer.
bool CEntityMesh::GetDefaultMaterialParam(const String& param, uint32_t chunk, uint32_t set, Vec4& out)
{
    const SChunkMaterial* record = GetChunkMaterialRecord(chunk, set);
    return record != nullptr && record->material != nullptr && record->material->GetParam(param, out);
}

uint16_t CEntityMesh::GetEnvironmentMap(uint32_t list, uint32_t envMapMode, const AABB& box)
{
    IEntityDrawQueries& queries = m_context.GetQueries();
    // Modes 1 and 3 look up a map by box and render layer; any other value gets the world's
    // default.
    if (envMapMode == 1 || envMapMode == 3)
        return queries.GetEnvMapTexture(GetWorld(), list, box, int32_t(GetRenderLayer()));
    return queries.GetDefaultEnvTexture(GetWorld());
}

bool CEntityMesh::SerializeParams(CScriptObject& table)
{
    if (GetGeometry() == nullptr || m_blocks.Empty())
        return false;
    // Stored whenever chunk 0 has the parameter, while the multiplier is left out at 1. Only x is
    // saved, and loading spreads it over all four components.
    if (const SMaterialParamOverride* alphaTest = FindParam(0, MeshParam::kAlphaTest))
        table.SetValue(kAlphaTestKey, alphaTest->value.x);
    const SMaterialParamOverride* alpha = FindParam(0, MeshParam::kAlphaMultiplier);
    if (alpha != nullptr && alpha->value.x != 1.0f)
        table.SetValue(kAlphaMultiplierKey, alpha->value.x);
    return false;
}

bool CEntityMesh::DeserializeParams(const CScriptObject& table)
{
    if (GetGeometry() == nullptr || m_blocks.Empty())
        return false;
    // Leaves out untouched when it fails. That lets both reads share one variable, which is used
    // only after a successful read.
    const auto read = [&table](const char* key, float& out) {
        if (!table.IsTable() || !table.Exists(key))
            return false;
        const CScriptObject value = table.GetValue(key);
        if (!IsScriptNumber(value))
            return false;
        out = value.ToFloat();
        return true;
    };
    float a = 0.0f;
    if (read(kAlphaTestKey, a))
        SetMaterialParamChunk(MeshParam::kAlphaTest, Vec4(a, a, a, a), 0, false);
    if (read(kAlphaMultiplierKey, a))
        SetMaterialParamChunk(MeshParam::kAlphaMultiplier, Vec4(a, a, a, a), 0, false);
    else if (const SMaterialParamOverride* alpha = FindParam(0, MeshParam::kAlphaMultiplier);
             alpha != nullptr && alpha->value.x != 1.0f)
        SetMaterialParamChunk(MeshParam::kAlphaMultiplier, Vec4(1.0f, 1.0f, 1.0f, 1.0f), 0, false);
    return false;
}
