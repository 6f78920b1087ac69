// The particle emitter's render hand-off: particle lights, then the sprites,
// trails or ribbon through the particle renderer.
#include "entities/EntityParticleEmitter.h"

#include "console/definitions/RendererVars.h"
#include "render/draw/ParticleLights.h"

#include <cmath>

// Lights the particles first and then hands the emitter to the particle renderer, whose result it
// returns; with nothing to draw, particle drawing switched off or no camera it does neither and
// returns a default result.
SParticleDrawResult CEntityParticleEmitter::Draw(CParticleRenderer& renderer, CParticleLights& lights,
                                                 CRenderList& list, const SParticleDrawContext& context, float now)
{
    if (!WantsDraw() || r_draw_particles.GetInt() == 0 || context.camera == nullptr)
        return SParticleDrawResult();
    if (m_Lights != 0.0f && r_draw_lights_particle.GetInt() != 0 && r_draw_lights.GetInt() != 0 && m_trailsNum == 0)
    {
        float intensity = std::sin(now * m_LightsIntensityFlicker[1]) * m_LightsIntensityFlicker[0] + m_LightsParams.y;
        // Negated so that an intensity that is not a number also becomes 0.
        if (!(intensity > 0.0f))
            intensity = 0.0f;
        const Matrix44 world = GetWorldMatrix();
        // World-space particles already hold world positions, hence no matrix.
        lights.Draw(m_buffer.get(), m_stride, m_particleCount, m_LightsParams.x, intensity, m_LightsParams.z,
                    m_WorldSpace != 0 ? nullptr : &world, *context.camera);
    }
    return renderer.DrawEmitter(list, *this, context);
}
