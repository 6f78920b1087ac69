#pragma once

// CEntitySkinnedMesh's material-parameter updater functions: scripts make
// an updater for a mesh entity and get its index in the world's registry,
// then steer it by that index. The registry keeps the entity's id, never
// its address, and drops an updater whose mesh is gone.
//
// Without a world or its registry nothing is made (-1) and the index
// functions do nothing (false). A missing mesh, or a start value or vector
// that is no number, makes nothing either (-1): its values would reach the
// mesh's shader constants.

#include <cstdint>

#include "core/Vec3.h"

class CEntity;

namespace ScriptApiNatives
{
uint32_t MaterialUpdaterCreateSimple(CEntity* mesh, int32_t kind, bool scaleByMaterial, bool allChunks);
uint32_t MaterialUpdaterCreateLinear(CEntity* mesh, int32_t kind, bool scaleByMaterial, bool allChunks, float start);
uint32_t MaterialUpdaterCreateSinus(CEntity* mesh, int32_t kind, bool scaleByMaterial, bool allChunks, Vec3& vector);
// curve: the colour curve's XML text (null: an empty curve).
uint32_t MaterialUpdaterCreateColorMap(CEntity* mesh, int32_t kind, bool scaleByMaterial, bool allChunks, float start,
                                      const char* curve);
void MaterialUpdaterDrop(int32_t index);
void MaterialUpdaterAddChunk(int32_t index, int32_t chunk);
// True when the name is one of the updater's parameters.
bool MaterialUpdaterSetParamFloat(int32_t index, const char* name, float value);
}
