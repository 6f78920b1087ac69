#include "physics/CharacterFilters.h"

#include "physics/PhysicsLayers.h"
#include "platform/physics/GroupFilter.h"

namespace
{

constexpr uint32_t CharacterGhostBit = 1u << 25;
constexpr uint32_t PlayerBit = 1u << 8;
constexpr uint32_t PlayerStanceBlockers = 0x320008u;

// A filter in which only layersA and layersB collide with each other. The
// one reference is kept for the run of the process.
const kit::GroupFilter& MakeOnly(uint32_t layersA, uint32_t layersB)
{
    auto* filter = new kit::GroupFilter();
    filter->DisableCollisionsUsingBitfield(0xFFFFFFFFu, 0xFFFFFFFFu);
    filter->EnableCollisionsUsingBitfield(layersA, layersB);
    return *filter;
}

} // namespace

const kit::GroupFilter& GetCharacterGhostFilter()
{
    static const kit::GroupFilter& filter = MakeOnly(CharacterGhostBit, CharacterGhostBit);
    return filter;
}

const kit::GroupFilter& GetPlayerStanceFilter()
{
    static const kit::GroupFilter& filter = MakeOnly(PlayerBit, PlayerStanceBlockers);
    return filter;
}
