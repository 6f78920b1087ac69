#pragma once
// The hooks the effect renderers reach world entities through: the
// emitters under an entity paused or resumed, an entity moved, the lights
// of a box, the world boxes of the area geometry's physics bodies (the
// rain map's geometry bounds). Main thread.

#include "core/AABB.h"
#include "render/draw/ParticleData.h"

#include <cstdint>
#include <functional>

class CWorld;

class CEffectsEntityHooks : public IDrawEntityHooks
{
public:
    // world: the current world, or null.
    explicit CEffectsEntityHooks(std::function<CWorld*()> world) : m_world(std::move(world)) {}
    // The entity itself when it is an emitter, and its direct children that
    // are (an effect entity holding its emitters).
    void SetEmittersPaused(int32_t entity, bool paused) override;
    void SetEntityPosition(int32_t entity, const Vec3& position) override;
    // The world's lights for the box (none without a world).
    uint32_t GetLightsForBounds(uint32_t listIndex, uint8_t block[240], const AABB& box,
                                uint32_t renderLayer) override;
    // The world's light colours for the box, the eight most important
    // lights: additive ones summed into add, multiplicative ones into mult
    // (add 0 and mult 1 without a world).
    void GetParticleLighting(uint32_t listIndex, const AABB& box, uint32_t renderLayer, Vec4& add,
                             Vec4& mult) override;
    // The world's area-geometry meshes, each with the world box of its
    // physics body; false for one without a body (or an index past them).
    uint32_t GetAreaBodyCount() override;
    bool GetAreaBodyBox(uint32_t index, AABB& box) override;

private:
    std::function<CWorld*()> m_world;
};
