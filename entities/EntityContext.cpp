/*
 * Answers the drawing queries from the world: the light mode of a box, and environment textures as
 * render handles, with 0 standing for no texture.
 */
#include "entities/EntityContext.h"

#include "resources/TextureRes.h"
#include "world/World.h"
#include "world/WorldServices.h"

uint32_t CWorldDrawQueries::GetLightMode(CWorld& world, uint32_t list, uint8_t block[240], const AABB& box,
                                         int32_t renderLayer)
{
    uint32_t flags = 0;
    world.GetLightsForBounds(list, flags, block, box, renderLayer);
    // Relaxed order is enough for a plain count. Flags of 6 would be counted here and returned as
    // 2.
    if (flags & 2)
        m_litBlocks.fetch_add(1, std::memory_order_relaxed);
    return flags & 3;
}

uint16_t CWorldDrawQueries::GetEnvMapTexture(CWorld& world, uint32_t list, const AABB& box, int32_t renderLayer)
{
    CTextureRes* texture = world.GetEnvMapForBounds(list, box, renderLayer);
    return texture != nullptr ? texture->GetRenderHandle() : 0;
}

uint16_t CWorldDrawQueries::GetDefaultEnvTexture(CWorld& world)
{
    CTextureRes* texture = world.GetServices().sceneRenderer->GetDefaultEnvTexture();
    return texture != nullptr ? texture->GetRenderHandle() : 0;
}
