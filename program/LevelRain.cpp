/*
 * Rains over a box by pairing the rain map with one particle emitter, and lets the effect
 * renderers reach world entities by id. Start sets the map up first, because the emitter's height
 * and spawn rate come from it, then keeps only the emitter's id; Stop uses that id to remove it.
 * The hooks ask for the current world at each call and do nothing when there is none or the entity
 * is gone.
 */
#include "program/LevelRain.h"

#include "entities/EntityParticleEmitter.h"
#include "render/draw/RainMap.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>

namespace
{
// Used twice: it raises the top of the map's box above the water and caps the height the drops
// start from, so they start inside that box.
constexpr float kRainAbove = 25.0f;
constexpr uint32_t kDropColour = 0x60C8D8E8;
constexpr float kDropSize = 0.015f;
} // namespace

void CLevelRain::Start(CWorld& world, CParticleEmitterEvents& events, CRainMap& rain, const AABB& box)
{
    // Written as a negated test so that a box with NaN in it is refused along with an inverted
    // one.
    if (IsRaining() || !(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z))
        return;
    const AABB rainBox(box.min, Vec3(box.max.x, box.max.y, box.max.z + kRainAbove));
    rain.SetUsed(true);
    rain.SetEnabled(true);
    rain.SetScriptBox(rainBox);
    rain.UpdateBounds();
    // Drops start the rain height above the water, anywhere within the
    // water's inner radius around its centre, and die on reaching their
    // fall limit (the water, or what blocks the rain).
    const float radius = std::min(box.max.x - box.min.x, box.max.y - box.min.y) * 0.5f;
    // For water over x 0 to 40 and y 0 to 20 with its top at z 5, and a rain height of 30, the
    // radius is 10 and the centre (20, 10, 30), the height being capped at 25.
    const Vec3 centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                      box.max.z + std::min(rain.GetRainHeight(), kRainAbove));
    auto* emitter = new CEntityParticleEmitter(world, events);
    emitter->SetRainMap(&rain);
    emitter->SetSpawnType(3);
    emitter->SetSpawnBoxSize(0.0f, radius, 0.0f, 0.0f, 0.0f, 0.0f);
    // The cap matches the spawn rate set below: at a rain height of 24 that is 256 * 12 / 24 =
    // 128, and a drop falls for up to 24 / 12 = 2 seconds, which makes 256. The height is taken as
    // at least 1, so the division holds at zero.
    emitter->SetParticlesMax(int32_t(kDrops));
    emitter->SetEmitterTime(1.0f);
    emitter->SetEmitterAlwaysSimulate(true);
    emitter->SetSpeedMultiplier(kFallSpeed);
    emitter->SetSpeedRandomness(0.0f);
    emitter->SetSizeMultiplier(kDropSize);
    emitter->SetSizeRandomness(0.0f);
    emitter->SetColorBase(kDropColour);
    emitter->SetColorRGBARandomness(0);
    emitter->SetLuminanceRandomness(0.0f);
    // Motion-stretched, fogged, fading out between 200 and 250 units.
    emitter->SetAlignParticle(2);
    emitter->SetMotionDeformScale(1.0f, 8.0f);
    emitter->SetMotionDeformVelocity(1.0f, 100.0f);
    emitter->SetUseFog(true);
    emitter->SetMaxDistance(200.0f, 250.0f);
    // About the whole buffer falling at once: drops live up to the rain
    // height over the fall speed.
    emitter->SetSpawnMultiplierInternal(float(kDrops) * kFallSpeed / std::max(rain.GetRainHeight(), 1.0f));
    emitter->Create();
    emitter->SetLocalPosition(centre);
    // From here IsRaining() is true and another Start does nothing until Stop clears the id.
    m_emitter = emitter->GetId();
}

void CLevelRain::Stop(CWorld* world)
{
    if (world != nullptr)
        if (CEntityParticleEmitter* emitter = GetEmitter(*world))
        {
            emitter->DetachFromWorld(*world);
            world->RemoveEntity(*emitter);
        }
    // Cleared even when the world or the emitter is already gone, so that Start works again.
    m_emitter = 0;
}

CEntityParticleEmitter* CLevelRain::GetEmitter(CWorld& world) const
{
    return m_emitter != 0 ? CEntityParticleEmitter::GetById(world, m_emitter) : nullptr;
}

void CEffectsEntityHooks::SetEmittersPaused(int32_t entity, bool paused)
{
    CWorld* world = m_world ? m_world() : nullptr;
    // The id is signed, so zero and negative values are turned away before the cast would make
    // large indices of them.
    CEntity* owner = world != nullptr && entity > 0 ? world->GetEntity(uint32_t(entity)) : nullptr;
    if (owner == nullptr)
        return;
    if (CEntityParticleEmitter* emitter = CEntityParticleEmitter::GetById(*world, owner->GetId()))
        emitter->SetPaused(paused);
    const uint32_t node = owner->GetTransformNode();
    if (node == CEntity::NO_NODE)
        return;
    CTransformManager& transforms = world->GetTransformManager();
    // Visits the first child and its siblings only; emitters deeper down keep their state.
    for (uint32_t child = transforms.GetFirstChild(node); child != 0xFFFFFFFFu; child = transforms.GetNextSibling(child))
    {
        CEntity* entityOfChild = transforms.GetOwner(child);
        // The type flag tested above is what makes this cast valid.
        if (entityOfChild != nullptr && (entityOfChild->GetTypeFlags() & TYPE_PARTICLE_EMITTER) != 0)
            static_cast<CEntityParticleEmitter*>(entityOfChild)->SetPaused(paused);
    }
}

void CEffectsEntityHooks::SetEntityPosition(int32_t entity, const Vec3& position)
{
    CWorld* world = m_world ? m_world() : nullptr;
    CEntity* owner = world != nullptr && entity > 0 ? world->GetEntity(uint32_t(entity)) : nullptr;
    if (owner != nullptr && owner->IsAttached())
        owner->SetLocalPosition(position);
}

uint32_t CEffectsEntityHooks::GetLightsForBounds(uint32_t listIndex, uint8_t block[240], const AABB& box,
                                                 uint32_t renderLayer)
{
    CWorld* world = m_world ? m_world() : nullptr;
    uint32_t flags = 0;
    // Without a world the block is left unwritten and the flags are 0, so callers must go by the
    // flags.
    if (world != nullptr)
        world->GetLightsForBounds(listIndex, flags, block, box, int32_t(renderLayer));
    return flags;
}
