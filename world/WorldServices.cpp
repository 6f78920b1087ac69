#include "world/WorldServices.h"

#include "app/SystemServices.h"
#include "console/IConsoleMenus.h"
#include "world/DecalRenderer.h"
#include "world/DecalState.h"
#include "world/WorldAgent.h"
#include "world/WorldAnimation.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

namespace
{
template <typename T>
T* OrDefault(T* service)
{
    // One instance per interface type, built on the first call even when a service is given; every
    // record shares it, so state added to a default would leak between worlds.
    static T fallback;
    return service != nullptr ? service : &fallback;
}

IDecalTextureSource* OrNoTextures(IDecalTextureSource* source)
{
    static CDecalTextureSource none(nullptr, nullptr);
    return source != nullptr ? source : &none;
}

IWorldPhysics* OrNullPhysics(IWorldPhysics* physics)
{
    static CNullWorldPhysics none;
    return physics != nullptr ? physics : &none;
}
} // namespace

SWorldServices SWorldServices::WithDefaults() const
{
    // Working on a copy leaves the caller's record unchanged; members not reassigned below,
    // skinnedDecals among them, can still be null.
    SWorldServices s = *this;
    s.menus = OrDefault(menus);
    s.sound = OrDefault(sound);
    s.renderer = OrDefault(renderer);
    s.physics = OrNullPhysics(physics);
    s.frame = OrDefault(frame);
    s.sceneRenderer = OrDefault(sceneRenderer);
    s.sectors = OrDefault(sectors);
    s.foliage = OrDefault(foliage);
    s.drawing = OrDefault(drawing);
    s.agents = OrDefault(agents);
    s.entityKinds = OrDefault(entityKinds);
    s.pathfinding = OrDefault(pathfinding);
    s.animatix = OrDefault(animatix);
    s.saves = OrDefault(saves);
    s.shell = OrDefault(shell);
    s.animation = OrDefault(animation);
    s.decalRenderer = OrDefault(decalRenderer);
    s.decalTextures = OrNoTextures(decalTextures);
    s.waterSurface = OrDefault(waterSurface);
    return s;
}
