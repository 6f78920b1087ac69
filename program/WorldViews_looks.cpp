// The debug collision display's looks and pins: the static meshes' look
// parameters and the agents manager's physics-system pins.
#include "program/WorldViews.h"

#include "agents/AgentsManager.h"
#include "entities/EntityStaticMesh.h"
#include "program/WorldService.h"
#include "resources/ObjectShaderParams.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// The look's three parameters: colouring, specular and emissive multipliers.
const uint8_t kSpecularMultiplier = FindObjectShaderParam("fSpecularMultiplier");
// KeepLook saves just these parameters and WriteLook overwrites just these, so the two must cover
// the same set; one written but not listed here would not come back on restore.
const uint8_t kLookParams[3] = {MeshParam::kColoring, kSpecularMultiplier, MeshParam::kEmissiveMultiplier};

// Rounds to the nearest of 256 steps and moves the byte into place: 0.5 gives 127.5, rounded to
// 128, which a shift of 16 turns into 0x00800000. Clamping first keeps the byte from spilling into
// its neighbours.
uint32_t ColourByte(float value, uint32_t shift)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return uint32_t(std::lround(clamped * 255.0f)) << shift;
}

float ByteOf(uint32_t colour, uint32_t shift) { return float((colour >> shift) & 0xFFu) / 255.0f; }

void WriteLook(CEntityStaticMesh& mesh, const SEntityLook& look)
{
    // The top byte goes to w and the lower three to x, y and z: 0xFF804020 gives about (0.502,
    // 0.251, 0.125, 1).
    const Vec4 colouring(ByteOf(look.colour, 16), ByteOf(look.colour, 8), ByteOf(look.colour, 0),
                         ByteOf(look.colour, 24));
    for (uint32_t chunk = 0; chunk < mesh.GetChunkParamCount(); ++chunk)
    {
        mesh.SetMaterialParamChunk(MeshParam::kColoring, colouring, chunk, false);
        mesh.SetMaterialParamChunk(kSpecularMultiplier, Vec4(look.a, 0.0f, 0.0f, 0.0f), chunk, false);
        mesh.SetMaterialParamChunk(MeshParam::kEmissiveMultiplier, Vec4(look.b, look.b, look.b, 0.0f), chunk, false);
    }
}

// The chunk's value of the parameter; the table's default when its
// material lacks it.
Vec4 ChunkValue(const CEntityMesh& mesh, uint32_t chunk, uint8_t param)
{
    for (const SMaterialParamOverride& entry : mesh.GetChunkParams(chunk).params)
        if (entry.index == param)
            return entry.value;
    const float* value = GetObjectShaderParam(param).defaultValue;
    return Vec4(value[0], value[1], value[2], value[3]);
}
} // namespace

CEntityStaticMesh* CDebugCollisionWorld::FindLookMesh(int32_t entity) const
{
    const CWorld* world = m_world.GetWorld();
    CEntity* found = world != nullptr ? world->GetEntity(entity) : nullptr;
    // Both bits must be set, hence the comparison with the whole mask and not with zero.
    constexpr uint32_t kLookTypes = TYPE_MESH | TYPE_STATICMESH;
    // Detached meshes are drawn by nobody the display shows (the foliage's
    // batch meshes among them, whose draws run on the gathering job).
    if (found == nullptr || (found->GetTypeFlags() & kLookTypes) != kLookTypes || !found->IsAttached())
        return nullptr;
    auto* mesh = dynamic_cast<CEntityStaticMesh*>(found);
    if (mesh == nullptr || mesh->GetGeometry() == nullptr || mesh->GetChunkParamCount() == 0)
        return nullptr;
    // The callers go on to read or write chunk parameters, so these are ensured for every chunk
    // before the mesh is handed out.
    for (uint32_t chunk = 0; chunk < mesh->GetChunkParamCount(); ++chunk)
        mesh->EnsureChunkParams(chunk);
    return mesh;
}

// Entries come out in chunk order and, within a chunk, in list order, which lets RestoreEntityLook
// compare two results directly. A parameter that a chunk has no entry for is not recorded.
std::vector<CDebugCollisionWorld::SKeptValue> CDebugCollisionWorld::KeepLook(CEntityStaticMesh& mesh)
{
    std::vector<SKeptValue> kept;
    for (uint32_t chunk = 0; chunk < mesh.GetChunkParamCount(); ++chunk)
        for (const SMaterialParamOverride& entry : mesh.GetChunkParams(chunk).params)
            if (std::find(std::begin(kLookParams), std::end(kLookParams), entry.index) != std::end(kLookParams))
                kept.push_back({chunk, entry.index, entry.value});
    return kept;
}

bool CDebugCollisionWorld::GetEntityLook(int32_t entity, SEntityLook& look)
{
    CEntityStaticMesh* mesh = FindLookMesh(entity);
    if (mesh == nullptr)
        return false;
    // Chunk 0 stands for the whole mesh here, though WriteLook sets every chunk; differences
    // between chunks survive only in what KeepLook saved.
    const Vec4 colouring = ChunkValue(*mesh, 0, MeshParam::kColoring);
    look.colour = ColourByte(colouring.w, 24) | ColourByte(colouring.x, 16) | ColourByte(colouring.y, 8) |
                  ColourByte(colouring.z, 0);
    look.a = ChunkValue(*mesh, 0, kSpecularMultiplier).x;
    look.b = ChunkValue(*mesh, 0, MeshParam::kEmissiveMultiplier).x;
    return true;
}

// The old values are kept before WriteLook runs; afterwards KeepLook would find the new look and
// the originals would be lost.
void CDebugCollisionWorld::SetEntityLook(int32_t entity, const SEntityLook& look)
{
    CEntityStaticMesh* mesh = FindLookMesh(entity);
    if (mesh == nullptr)
        return;
    // The display writes each entity's look once per session; a kept set
    // left from an earlier session (its entity gone) is replaced.
    m_keptLooks[entity] = KeepLook(*mesh);
    ++m_looksChanged;
    WriteLook(*mesh, look);
}

void CDebugCollisionWorld::RestoreEntityLook(int32_t entity, const SEntityLook& saved)
{
    CEntityStaticMesh* mesh = FindLookMesh(entity);
    const auto kept = m_keptLooks.find(entity);
    if (mesh == nullptr)
        return;
    // With no kept set, the packed look is all there is: 8-bit colour and one number each for
    // specular and emissive, the same on every chunk. This path leaves m_looksRestored alone.
    if (kept == m_keptLooks.end())
    {
        WriteLook(*mesh, saved);
        return;
    }
    for (const SKeptValue& value : kept->second)
        mesh->SetMaterialParamChunk(value.param, value.value, value.chunk, false);
    // Reads the values back and counts the restore only if the same entries stand in the same
    // order; the kept set is dropped either way.
    if (KeepLook(*mesh) == kept->second)
        ++m_looksRestored;
    m_keptLooks.erase(kept);
}

bool CDebugCollisionWorld::PinPhysicsSystem(int32_t system, bool pin)
{
    return m_agents != nullptr && m_agents->PinPhysicsSystem(system, pin);
}
