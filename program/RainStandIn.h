#pragma once
// The program's source of particles until the particle emitter entity
// exists: rain over the level's first water volume. When a level with water
// loads, the rain map is switched on over the water's box (up to 25 units
// above it) and this stand-in plays the rain emitter: drops placed by the
// rain map's GetRandomDrop around the box's top centre, falling along the
// rain to their fall limit and placed anew, drawn as motion-stretched
// sprites through the particle renderer. Main thread.

#include "render/draw/ParticleEmitterSettings.h"

#include <cstdint>
#include <vector>

class CCrtRandom;
class CRainMap;

class CRainStandIn
{
public:
    static constexpr uint32_t kDrops = 256;
    static constexpr float kFallSpeed = 12.0f;

    // Rain over box (the water's box); the map gets its script box, used
    // and enabled. An empty box ends the rain.
    void Start(CRainMap& rain, const AABB& box);
    void Stop();
    bool IsRaining() const { return m_on; }
    // Moves the drops by dt seconds; a drop that reached its fall limit (or
    // was never placed) is placed anew.
    void Tick(float dt, const CRainMap& rain, CCrtRandom& random);

    // The rain as an emitter the particle renderer draws.
    const IParticleEmitterData& GetEmitter() const { return m_emitter; }
    uint32_t GetDropCount() const { return m_emitter.count; }

private:
    SParticle& Record(uint32_t i) { return *reinterpret_cast<SParticle*>(&m_bytes[size_t(i) * ParticleStride(0)]); }

    struct SDrop
    {
        float fallen = 0.0f;
        float limit = -1.0f;   // below 0: not placed
    };

    bool m_on = false;
    CSettingsEmitter m_emitter;
    Vec3 m_centre{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
    // kDrops records of ParticleStride(0) bytes.
    std::vector<uint8_t> m_bytes;
    std::vector<SDrop> m_drops;
};
