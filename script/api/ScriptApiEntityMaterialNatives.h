#pragma once

// The CEntity natives that change how a mesh entity is drawn: per-object
// shader parameters on every chunk or on one (by index or by name), the
// material set, outlines and blinking, dissolving, shadows, rain and
// directional strength, and the per-entity parameters saved into and read
// from a script table. Each checks the entity's kind flags (mesh: 4; static
// mesh: 4 and 8) and forwards to the mesh; none keeps state of its own.
//
// Parameter names become indices through the object shader parameter
// table; a name outside it gives the table's closing index, which no chunk
// carries, so the call changes nothing. A chunk index at or past the chunk
// count, a negative one, or a chunk name no chunk has changes nothing. A
// null entity, or one not of the kind, changes nothing and answers null or
// false. Main thread.

#include <cstdint>

#include "script/ScriptObject.h"

class CEntity;

namespace ScriptApiNatives
{
void EntitySetMaterialParamAll(CEntity* entity, const char* param, float x, float y, float z, float w,
                               bool relative);
void EntitySetMaterialParamChunk(CEntity* entity, const char* param, const char* chunk, float x, float y, float z,
                                 float w, bool relative);
void EntitySetMaterialParamChunkByIndex(CEntity* entity, const char* param, int32_t chunk, float x, float y,
                                        float z, float w, bool relative);
// { X, Y, Z, W }: the value the named chunk's material in the current set
// gives the parameter; null when no chunk has the name or the material
// lacks the parameter.
CScriptObject EntityGetDefaultMaterialParam(CEntity* entity, const char* param, const char* chunk);

void EntitySetEmissiveMultiplier(CEntity* entity, float v);
void EntitySetEmissiveMultiplier4f(CEntity* entity, float x, float y, float z, float w);
// Relative: the value times the material's own emissive multiplier.
void EntitySetEmissiveMultiplierMultiplier(CEntity* entity, float v);
void EntitySetEmissiveMultiplierMultiplier4f(CEntity* entity, float x, float y, float z, float w);
void EntitySetChunkEmissiveMultiplier(CEntity* entity, float v, int32_t chunk);
void EntitySetChunkEmissiveMultiplier4f(CEntity* entity, float x, float y, float z, float w, int32_t chunk);
void EntitySetChunkEmissiveMultiplierByName(CEntity* entity, float v, const char* chunk);
void EntitySetUVscroll(CEntity* entity, float x, float y, float z, float w, const char* chunk);
void EntitySetAlphaMultiplier(CEntity* entity, float v);
void EntitySetChunkAlphaMultiplier(CEntity* entity, float v, int32_t chunk);
void EntitySetAlphaTest(CEntity* entity, float v);
void EntitySetChunkAlphaTest(CEntity* entity, float v, int32_t chunk);
void EntitySetColoring(CEntity* entity, float x, float y, float z, float w);
void EntitySetChunkColoring(CEntity* entity, float x, float y, float z, float w, int32_t chunk);
void EntitySetDistanceFadeOut(CEntity* entity, float x, float y, float z, float w);
// On for on > 0 (every component 1), else off (0).
void EntitySetBlinking(CEntity* entity, int32_t on);
void EntitySetChunkBlinking(CEntity* entity, int32_t on, int32_t chunk);
// "" selects set 0; a name no set has changes nothing.
void EntitySetMaterialSetByName(CEntity* entity, const char* name);

// Group 0 fades the outline out; groups 1 to 3 (and any other) outline
// every chunk and fade in at 1 / max(|time|, 0.001); the current group
// again changes nothing.
void EntitySetOutlineGroup(CEntity* entity, int32_t group, float time);
// Only while the mesh is outlined.
void EntitySetChunkOutlined(CEntity* entity, int32_t chunk, bool on);
void EntitySetAllChunksOutlined(CEntity* entity, bool on);

// Static meshes only.
void EntityManualDissolve(CEntity* entity, float amount);
void EntitySetDirectionalStrength(CEntity* entity, float v);
void EntitySetRainMapState(CEntity* entity, int32_t state);
void EntitySetShadows(CEntity* entity, int32_t mode);
// The mesh's per-entity parameters written into or read back from the
// table; false in every case.
bool EntitySerialize(CEntity* entity, CScriptObject table);
bool EntityDeserialize(CEntity* entity, CScriptObject table);
}
