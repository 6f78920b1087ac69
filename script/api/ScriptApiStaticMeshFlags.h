#pragma once

// The type flags of a static mesh: the entity natives take an entity for a
// static mesh only when it carries both.

#include <cstdint>

#include "world/Entity.h"

namespace ScriptApiNatives
{
inline constexpr uint32_t kStaticMeshFlags = TYPE_MESH | TYPE_STATICMESH;
} // namespace ScriptApiNatives
