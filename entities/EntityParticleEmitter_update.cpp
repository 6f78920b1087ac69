// The particle emitter's per-frame update: the emitter cycle, moving and
// ageing the particles, their look, removal of the dead and the warm-up.
#include "entities/EntityParticleEmitter.h"

#include "app/System.h"
#include "console/definitions/PhysicsVars.h"
#include "console/definitions/SystemVars.h"
#include "core/curves/CurveColor.h"
#include "entities/ParticleEmitterEvents.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Advances an emitter by one step: the cycle time moves on, the old bounds go into the history,
// live particles are updated, dead ones removed and new ones spawned, in that order.
// UpdateParticles works on a range of records, which lets the spawn code run it on a single new
// particle as well. WarmUp repeats the same sequence at a fixed step before an active emitter's
// first normal step. A particle's age runs from 0 to 1, and reaching 1 is what marks it for
// RemoveDeadParticles.
const Vec4 kEmptyMin(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
const Vec4 kEmptyMax(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX);

// One colour channel of the packed colour: clamped to [0, 1], a quotient
// that is not a number counts as 1.
uint32_t ChannelByte(float v)
{
    // Tested before the clamp, which would pass it through to the rounding. It arises when a black
    // particle divides 0 by an intensity of 0.
    if (std::isnan(v))
        v = 1.0f;
    return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
} // namespace

float CEntityParticleEmitter::CurveValue(const CCurvesManager::Curve2DHandle& curve, float t)
{
    // A missing curve counts as 1, so it drops out wherever the value is a factor.
    return curve.IsNull() ? 1.0f : curve->EvaluateSampled(t).y;
}

void CEntityParticleEmitter::ShiftBoundsHistory()
{
    if (m_LocalBoxFixed || m_trailPoints == 0 || !m_boundsHistory)
        return;
    // Runs from the oldest entry down, so that an entry is copied before it is overwritten.
    for (uint32_t i = m_trailPoints - 1; i > 0; --i)
        m_boundsHistory[i] = m_boundsHistory[i - 1];
    m_boundsHistory[0] = {Vec4(m_bounds.min.x, m_bounds.min.y, m_bounds.min.z, 0.0f),
                          Vec4(m_bounds.max.x, m_bounds.max.y, m_bounds.max.z, 0.0f)};
    // No point was added to the box since its reset, so the entry is stored as the inverted
    // extremes.
    if (m_bounds.min.x >= FLT_MAX)
        m_boundsHistory[0] = {kEmptyMin, kEmptyMax};
}

void CEntityParticleEmitter::Update(float dt, float now)
{
    if (s_simulate_particles.GetInt() == 0 || !m_buffer)
        return;
    if (!IsActive())
    {
        if (!m_LocalBoxFixed)
            m_bounds = AABB::Empty();
        if (m_requestFadeout)
        {
            // Puts the cycle back to its start, so that an emitter activated again begins afresh
            // and can fire its burst.
            m_time = 0.0f;
            m_burstFired = false;
            RedrawSpawnStart();
            PostFinished();
        }
        return;
    }
    if (m_Paused)
        return;
    // Comes before the visibility test, so an emitter out of view is warmed up too.
    if (!m_warmUpDone && m_EmitterWarmUp > 0.0f)
        WarmUp();

    // Out of view the whole emitter stands still, cycle time included. An empty one goes on, since
    // it may have no bounds to be seen by until it has spawned something.
    if (!m_EmitterAlwaysSimulate && m_particleCount > 0 && m_emitterType != 1 && (GetSceneHandle() & 0xFFFF) != 0xFFFF)
    {
        const bool visible = GetRenderLayer() > 0 || IsVisibleThisFrame();
        if (!visible)
        {
            // Frees the cached rays once the emitter has been out of view for more than 5 units of
            // now; the reserve below makes room again when it returns.
            if (m_physicsUseTraceCache && now > m_lastVisibleTime + 5.0f)
                FreeCollisionCache();
            return;
        }
        m_lastVisibleTime = now;
    }
    if (m_physicsUseTraceCache && m_rayCache.GetCapacity() < 1024)
        ReserveCollisionCache(1024);

    // A step of no time leaves the cycle where it is (0 / 0 would make it
    // not a number for ever).
    if (dt != 0.0f)
        m_time += dt / m_EmitterTime;
    // Takes off one cycle per step, so the remainder carries over: 1.03 becomes 0.03.
    if (m_time >= 1.0f && m_EmitterLooped)
    {
        m_burstFired = false;
        m_time -= 1.0f;
        RedrawSpawnStart();
    }
    // Has to come before the reset below, which wipes the bounds of the previous step.
    ShiftBoundsHistory();
    if (!m_LocalBoxFixed)
        m_bounds = AABB::Empty();
    // Runs before spawning because new particles are advanced by their own part of dt; afterwards
    // they would be moved twice.
    UpdateParticles(0, m_particleCount, dt);
    RemoveDeadParticles();
    if (m_time <= 1.0f)
        SpawnParticles(dt);
    else if (m_particleCount == 0 && m_requestFadeout)
        PostFinished();
}

void CEntityParticleEmitter::UpdateParticles(uint32_t first, uint32_t end, float dt)
{
    const bool colourCurve = !m_colorCurve.IsNull() && !m_colorCurve->GetColorCurve().IsNull() &&
                             !m_colorCurve->GetAlphaCurve().IsNull();
    const bool sizeCurve = !m_sizeCurve.IsNull();
    const uint32_t frames = uint32_t(m_columns) * uint32_t(m_rows);
    const Matrix44 world = GetWorldMatrix();
    Vec3 acceleration;
    Vec3 wind = Vec3(m_events.GetWindX(), m_events.GetWindY(), 0.0f) * m_WindForceMultiplier;
    if (m_WorldSpace != 0)
        acceleration = world.TransformVector(m_LocalAcceleration) + m_acceleration;
    else
    {
        Matrix44 inverse;
        // A world matrix that cannot be inverted, such as one with zero scale, leaves the vectors
        // unrotated.
        if (!MatrixInverse(world, inverse))
            inverse = Matrix44::Identity();
        acceleration = inverse.TransformVector(m_acceleration) + m_LocalAcceleration;
        wind = inverse.TransformVector(wind);
    }
    // Held at 0 because a long step would otherwise reverse the velocity: dt 0.1 with damping 15
    // gives -0.5.
    const float damping = std::max(0.0f, 1.0f - dt * m_velocityDamping);
    Vec3 tint(1.0f, 1.0f, 1.0f);
    if (!m_emitterTintCurve.IsNull() && !m_emitterTintCurve->GetColorCurve().IsNull())
    {
        const Vec4 t = m_emitterTintCurve->GetColorCurve()->EvaluateSampled(m_time);
        tint = Vec3(t.y, t.z, t.w);
    }
    const bool tintPower = !m_emitterTintPowerCurve.IsNull();
    const float power = tintPower ? CurveValue(m_emitterTintPowerCurve, m_time) : 0.0f;
    float pathLength = 0.0f;
    if (m_spawnType == 5 && m_spawnPathId >= 0 && !m_path.IsNull())
        pathLength = m_path->GetTotalLength();
    const bool followPath = pathLength > 0.0f;
    // Collision interval: every o-th record may cast a fresh ray.
    const float share = std::min(1.0f, p_particles.GetFloat()) * m_physics;
    uint32_t interval = 0;
    if (share > 0.0f)
    {
        // A share of 0.25 gives an interval of 4, so records 0, 4, 8 and so on cast a fresh ray
        // and the rest ask the cache. The cap on the next line keeps a tiny share from overflowing
        // the cast.
        const float o = 1.0f / share;
        interval = o < 4294967295.0f ? uint32_t(o) : 0xFFFFFFFFu;
        TrimCollisionCache();
    }
    const bool collide = m_WorldSpace != 0 && interval > 0 && m_events.GetRays() != nullptr;
    const Vec3 emitterPosition = world.GetTranslation();
    const float cacheRadius = p_particles_cache.GetFloat();
    const float cacheRadiusSquared = cacheRadius * cacheRadius;
    const bool waterEvents = (m_eventFlags & 1u) != 0;
    const uint32_t n = m_trailPoints;
    constexpr float kByte = 0.003921569f;

    for (uint32_t i = first; i < end; ++i)
    {
        SParticle& p = Particle(i);
        // 1. Trail.
        if (n > 0)
        {
            const Vec3 at = m_WorldSpace == 0 ? world.TransformPoint(p.position) : p.position;
            bool store = true;
            // The trail is a ring whose head is the next slot to write, so the slot before it
            // holds the latest point: with 4 points and head 0 that is slot 3.
            if (m_TrailSegmentLength > 0.0f && m_trailsNum != 0)
                store = (at - p.trail[(p.trailHead + n - 1) % n]).Length() > m_TrailSegmentLength;
            if (store)
            {
                p.trail[p.trailHead] = at;
                p.trailHead = uint8_t((p.trailHead + 1) % n);
            }
        }
        // 2. Move.
        if (followPath)
        {
            // On a path velocity.x alone is the speed along it, and wind has no part: 10 units
            // along a path of length 50 sample it at 0.2.
            p.pathDistance += dt * p.velocity.x;
            p.position = m_path->EvaluateSampled(p.pathDistance / pathLength);
        }
        else
            p.position = p.position + (wind + p.velocity) * dt;
        // 3. Collide.
        if (collide)
            CollideParticle(p, i % interval == 0, (p.position - emitterPosition).LengthSq() < cacheRadiusSquared,
                            true, waterEvents);
        // 4. Age.
        const float oldAge = p.age;
        // An age that the collision set to 1 stays there, so the particle is removed after this
        // pass.
        p.age = std::min(1.0f, p.age + dt * p.invLifeTime);
        // 5. Size.
        p.size = (1.0f + p.sizeRandom) * m_SizeMultiplier * (sizeCurve ? CurveValue(m_sizeCurve, p.age) : 1.0f);
        // 6, 7. Velocity and rotation.
        p.velocity = (p.velocity + acceleration * dt) * damping;
        p.rotation = p.rotation + p.rotationSpeed * dt;
        // 8. Colour.
        Vec4 c = m_colorBase;
        if (colourCurve)
        {
            const Vec4 k = m_colorCurve->GetColorCurve()->EvaluateSampled(p.age);
            c.x *= k.y;
            c.y *= k.z;
            c.z *= k.w;
            c.w *= m_colorCurve->GetAlphaCurve()->EvaluateSampled(p.age).y;
        }
        if (tintPower)
        {
            // Power 0 keeps the colour and power 1 replaces it with the tint.
            c.x += (tint.x - c.x) * power;
            c.y += (tint.y - c.y) * power;
            c.z += (tint.z - c.z) * power;
        }
        c.w *= m_AlphaMultiplier;
        const float l = 1.0f + p.luminanceRandom;
        // The random byte becomes an offset around zero: 153 adds 0.1, so a channel of 0.5 with
        // luminance factor 1.2 ends at 0.7.
        const float r = float((p.colorRandom >> 16) & 0xFF) * kByte - 0.5f + l * c.x;
        const float g = float((p.colorRandom >> 8) & 0xFF) * kByte - 0.5f + l * c.y;
        const float b = float(p.colorRandom & 0xFF) * kByte - 0.5f + l * c.z;
        const float a = float(p.colorRandom >> 24) * kByte - 0.5f + l * c.w;
        // The brightest channel is split off as a float, so brightness above 1 survives the
        // packing into bytes. Channels 2, 1 and 0.5 give intensity 2 and bytes 255, 128 and 64.
        p.intensity = std::max(r, std::max(g, b));
        p.color = ChannelByte(a) << 24 | ChannelByte(r / p.intensity) << 16 | ChannelByte(g / p.intensity) << 8 |
                  ChannelByte(b / p.intensity);
        // 9. Animation: at most one frame a step.
        if (frames > 1)
        {
            // Frames over a whole life: 10 a second for 2 seconds is 20. Ageing from 0.04 to 0.06
            // takes the product from 0.8 to 1.2, past a whole number, so the frame advances.
            const float rate = m_AnimationFPS / p.invLifeTime;
            // Wraps inside the particle's own set: with 16 frames, 31 goes back to 16.
            if (std::trunc(rate * oldAge) != std::trunc(rate * p.age))
                p.frame = uint8_t((p.frame / frames) * frames + ((p.frame % frames) + 1) % frames);
        }
        // 10. Bounds, in the simulation space.
        if (!m_LocalBoxFixed)
        {
            // A radius, not a rotated shape, so the particle's rotation need not be known; for
            // sprites it grows with the offset of the reference point.
            const float reach =
                m_geometry != nullptr
                    ? m_geometryRadius * p.size
                    : std::sqrt((m_Aspect * m_Aspect + 1.0f) * p.size * p.size) *
                          (std::max(std::fabs(m_ReferencePoint[0]), std::fabs(m_ReferencePoint[1])) + 1.0f);
            const Vec3 half(reach, reach, reach);
            m_bounds.AddPoint(p.position - half);
            m_bounds.AddPoint(p.position + half);
        }
    }
}

void CEntityParticleEmitter::RemoveDeadParticles()
{
    const uint32_t before = m_particleCount;
    if (m_blendMode == 1 && m_emitterType == 0)
    {
        // Order is given up here to save copying: a gap is filled with the last live record. For
        // live, dead, live, dead, the final record is queued and dropped, the third moves into the
        // second place and the count becomes 2.
        for (uint32_t i = 0; i < m_particleCount; ++i)
        {
            if (Particle(i).age < 1.0f)
                continue;
            // Queued before the copy below overwrites the record.
            QueueDeath(Particle(i));
            uint32_t j = m_particleCount - 1;
            for (; j > i; --j)
            {
                if (Particle(j).age < 1.0f)
                {
                    std::memcpy(&Particle(i), &Particle(j), m_stride);
                    break;
                }
                QueueDeath(Particle(j));
            }
            m_particleCount = j;
        }
    }
    else
    {
        uint32_t write = 0;
        // Skips the live records at the front, so that no record is later copied onto itself,
        // which memcpy does not allow.
        while (write < m_particleCount && Particle(write).age < 1.0f)
            ++write;
        for (uint32_t read = write; read < m_particleCount; ++read)
        {
            // Closes the gaps while keeping the order, which the distance test for trail emitters
            // in SpawnParticles relies on.
            if (Particle(read).age >= 1.0f)
                QueueDeath(Particle(read));
            else
                std::memcpy(&Particle(write++), &Particle(read), m_stride);
        }
        m_particleCount = write;
    }
    m_removedTotal += before - m_particleCount;
    if (m_particleCount != before && IsAttached())
        GetWorld().UpdatePreTickLists(*this);
}

void CEntityParticleEmitter::WarmUp()
{
    const float step = 1.0f / float(std::max(1, p_particles_warmup_fps.GetInt()));
    const float scale = GetWorld().GetSystem().GetTimeScale();
    // A warm-up of 2 seconds at 30 steps a second and time scale 1 gives about 60 steps; the cap
    // of a million bounds the loop.
    const float quotient = scale * m_EmitterWarmUp / step;
    const uint32_t steps = std::isfinite(quotient) && quotient > 0.0f ? uint32_t(std::min(quotient, 1.0e6f)) : 0u;
    const float physics = m_physics;
    // Physics is either off or at full share here, so that the coarse steps get as many fresh rays
    // as p_particles allows. The configured share is put back after the loop.
    m_physics = physics > 0.0f ? 1.0f : 0.0f;
    for (uint32_t s = 0; s < steps; ++s)
    {
        m_time += step / m_EmitterTime;
        if (m_time >= 1.0f && m_EmitterLooped)
            m_time -= 1.0f;
        ShiftBoundsHistory();
        if (!m_LocalBoxFixed)
            m_bounds = AABB::Empty();
        UpdateParticles(0, m_particleCount, step);
        RemoveDeadParticles();
        if (m_time <= 1.0f)
            SpawnParticles(step);
    }
    m_physics = physics;
    m_warmUpDone = true;
}
