#pragma once
// A particle emitter as the effect renderers read it: the plain settings
// emitter over a buffer of its own, records of the stride their trail
// points need.

#include "render/draw/ParticleEmitterSettings.h"

#include <cstring>
#include <vector>

struct CFakeEmitter : CSettingsEmitter
{
    explicit CFakeEmitter(uint32_t trailPoints = 0) { stride = ParticleStride(trailPoints); }

    // Appends a particle (its trail points copied from trail, as many as the
    // stride holds).
    SParticle& Add(const Vec3& position, float size = 1.0f, uint32_t colour = 0xFFFFFFFF,
                   const std::vector<Vec3>& trail = {})
    {
        const size_t at = bytes.size();
        bytes.resize(at + stride);
        SParticle p{};
        p.position = position;
        p.size = size;
        p.color = colour;
        p.intensity = 1.0f;
        std::memcpy(&bytes[at], &p, ParticleStride(0));
        for (size_t i = 0; i < trail.size() && ParticleStride(0) + 12 * (i + 1) <= stride; ++i)
            std::memcpy(&bytes[at + ParticleStride(0) + 12 * i], &trail[i], 12);
        ++count;
        particles = bytes.data();
        return At(count - 1);
    }
    SParticle& At(uint32_t i) { return *reinterpret_cast<SParticle*>(&bytes[size_t(i) * stride]); }

    std::vector<uint8_t> bytes;
};
