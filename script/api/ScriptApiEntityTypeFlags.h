#pragma once

// The natives' test of an entity's kind before they cast it: the entity
// must carry every one of the type flags asked for. A null entity carries
// none.

#include <cstdint>

#include "world/Entity.h"

namespace ScriptApiNatives
{
inline bool HasTypeFlags(const CEntity* entity, uint32_t flags)
{
    return entity && (entity->GetTypeFlags() & flags) == flags;
}
} // namespace ScriptApiNatives
