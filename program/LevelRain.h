#pragma once
// Rain over the level's first water volume, until the level scripts make
// their own rain: when a level with water loads, the rain map is switched
// on over the water's box and a particle emitter of spawn type 3 (rain-map
// placement) is made as the map's rain effect: its drops fall along the
// rain from where the map places them to their fall limit, drawn as
// motion-stretched sprites. The map's tick moves the effect with the camera
// (unless locked) and pauses it with r_rain_enable; both reach the emitter
// through the hooks below. At area unload the emitter is removed. Main
// thread.

#include "core/AABB.h"
#include "render/draw/ParticleData.h"

#include <cstdint>
#include <functional>

class CEntityParticleEmitter;
class CParticleEmitterEvents;
class CRainMap;
class CWorld;

class CLevelRain
{
public:
    static constexpr uint32_t kDrops = 256;
    static constexpr float kFallSpeed = 12.0f;

    // Rain over box (the water's box) in world: the map gets its script
    // box, used and enabled, and its rain effect. Nothing when the box is
    // empty or rain is already falling.
    void Start(CWorld& world, CParticleEmitterEvents& events, CRainMap& rain, const AABB& box);
    // The emitter removed from world (when it still exists there).
    void Stop(CWorld* world);
    bool IsRaining() const { return m_emitter != 0; }
    // The rain emitter, or null.
    CEntityParticleEmitter* GetEmitter(CWorld& world) const;

private:
    uint32_t m_emitter = 0;   // world index; 0: none
};

// The hooks the effect renderers reach world entities through: the
// emitters under an entity paused or resumed, an entity moved, the lights
// of a box. Main thread.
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

private:
    std::function<CWorld*()> m_world;
};
