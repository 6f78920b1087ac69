// The particle emitter's spawning: how many particles a step creates, where
// each starts, in which direction and how fast it moves and how it looks at
// birth. Every random draw is one Next() of the thread's generator, in the
// order the rules below make them.
#include "entities/EntityParticleEmitter.h"

#include "console/definitions/PhysicsVars.h"
#include "console/definitions/RendererVars.h"
#include "core/CrtRandom.h"
#include "core/MathConstants.h"
#include "core/Quaternion.h"
#include "entities/ParticleEmitterEvents.h"
#include "render/draw/RainMap.h"
#include "world/ParticleRays.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Turns elapsed time, a burst or a line segment into a number of new particles and appends them at
// the end of the particle array. SpawnParticles and SpawnParticlesOnLine work out the count and
// keep it within the free room, and SpawnParticle fills one record. A record that was created then
// goes through UpdateParticles alone, which gives it its size, colour and bounds and moves it by
// its share of the step. Positions come from m_inner, m_outer and the slabs, so RebuildSpawnShape
// has to run before SampleSpawnShape.
float U(CCrtRandom& r)
{
    return float(r.Next()) * (1.0f / 32767.0f);
}
float Range(CCrtRandom& r, float a, float b)
{
    return a + U(r) * (b - a);
}
Vec3 Range3(CCrtRandom& r, const Vec3& a, const Vec3& b)
{
    // Named locals fix the draw order x, y, z; as constructor arguments the three calls could run
    // in any order.
    const float x = Range(r, a.x, b.x);
    const float y = Range(r, a.y, b.y);
    const float z = Range(r, a.z, b.z);
    return Vec3(x, y, z);
}
int32_t RandInt(CCrtRandom& r, int32_t a, int32_t b)
{
    // Divides by 32768 and not 32767, so the fraction stays below 1 and b is not exceeded: for 2
    // to 4, a draw of 32767 gives 2 + int(2.9999) = 4.
    return a + int32_t(float(r.Next()) * (1.0f / 32768.0f) * float(b - a + 1));
}
// A count from a float that may be huge or not a number.
int64_t Truncate(float v)
{
    // Clamped before the cast because converting a float outside the integer's range is undefined;
    // infinity counts as 0, not as the limit.
    return std::isfinite(v) ? int64_t(std::clamp(v, -1.0e12f, 1.0e12f)) : 0;
}
} // namespace

void CEntityParticleEmitter::RedrawSpawnStart()
{
    const float start =
        m_spawnStartTime + Range(Random(), -m_spawnStartTimeRandomness, m_spawnStartTimeRandomness);
    // Compared with m_time, which counts the cycle from 0 to 1: a start of 0.9 with randomness 0.3
    // can come out as 1.2 and is held at 1.
    m_spawnStart = std::clamp(start, 0.0f, 1.0f);
}

void CEntityParticleEmitter::RebuildSpawnShape(bool forced)
{
    bool changed = false;
    auto interpolate = [&](const float v[6], Vec3& out) {
        const Vec3 start(v[0], v[1], v[2]);
        const Vec3 end(v[3], v[4], v[5]);
        // An end size of zero on all three axes means there is no end size: the start size then
        // holds for the whole cycle instead of shrinking to nothing.
        if (std::fabs(end.x) > 1e-7f || std::fabs(end.y) > 1e-7f || std::fabs(end.z) > 1e-7f)
        {
            out = start * (1.0f - m_time) + end * m_time;
            changed = true;
        }
        else
            out = start;
    };
    interpolate(m_spawnBoxSize, m_outer);
    interpolate(m_spawnBoxSizeMin, m_inner);
    // The two sizes are refreshed on each call, but the slabs are kept while neither size changes
    // over the cycle, unless the caller forces a rebuild.
    if (!changed && !forced)
        return;
    m_slabCount = 0;
    if (m_spawnType != 0)
        return;
    const Vec3 O = m_outer, I = m_inner;
    Vec3 lo(-O.x, -O.y, -O.z), hi = O;
    auto add = [&](int axis, float a, float b) {
        Vec3 mn = lo, mx = hi;
        mn[axis] = a;
        mx[axis] = b;
        m_slabs[m_slabCount++] = AABB(mn, mx);
    };
    if (std::fabs(I.x) > 1e-7f || std::fabs(I.y) > 1e-7f || std::fabs(I.z) > 1e-7f)
    {
        // Cuts the hollow box into at most six slabs that do not overlap. With outer (2, 2, 2) and
        // inner (1, 1, 1) the x pair spans the full y and z, 32 units of volume; x is then
        // narrowed to -1..1, so the y pair has 16 and the z pair 8. Together that is 56, the 64 of
        // the outer box less the 8 of the hollow.
        for (int axis = 0; axis < 3; ++axis)
        {
            // An axis without a gap gets no slab and keeps its full extent for the axes after it.
            if ((O[axis] - I[axis]) / 2.0f <= 0.0f)
                continue;
            add(axis, I[axis], O[axis]);
            add(axis, -O[axis], -I[axis]);
            lo[axis] = -I[axis];
            hi[axis] = I[axis];
        }
    }
    // No hollow, or an inner box that leaves no gap on any axis: the full box is the one slab.
    if (m_slabCount == 0)
        m_slabs[m_slabCount++] = AABB(Vec3(-O.x, -O.y, -O.z), O);
    m_slabWeightSum = 0.0f;
    for (uint32_t i = 0; i < m_slabCount; ++i)
    {
        // Half extents, with a flat axis counted as 1: (2, 3, 0) weighs 6. Otherwise a flat box
        // would weigh 0 and the division below would be 0 / 0.
        Vec3 h = (m_slabs[i].max - m_slabs[i].min) * 0.5f;
        for (int a = 0; a < 3; ++a)
            if (h[a] <= 0.0f)
                h[a] = 1.0f;
        m_slabWeights[i] = h.x * h.y * h.z;
        m_slabWeightSum += m_slabWeights[i];
    }
    // The weights now add up to 1, so a single draw from 0 to 1 can choose a slab in proportion to
    // its size.
    for (uint32_t i = 0; i < m_slabCount; ++i)
        m_slabWeights[i] /= m_slabWeightSum;
}

// Yields a position in the spawn frame and a direction that SpawnParticle may still replace or
// tilt. With two or more slabs the box case reads the cached slabs and not the sizes passed in, so
// these must be the sizes the last rebuild worked from.
void CEntityParticleEmitter::SampleSpawnShape(uint32_t type, const Vec3& inner, const Vec3& outer, Vec3& p,
                                              Vec3& d)
{
    CCrtRandom& r = Random();
    p = d = Vec3(0.0f, 0.0f, 0.0f);
    switch (type)
    {
    case 1:
    {
        const float a = U(r) * kTwoPi;
        const float b = U(r) * 3.14159265f;
        d = Vec3(std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), std::cos(b));
        // The three axes draw their scale separately, so p usually does not lie along d.
        const Vec3 s = Range3(r, inner, outer);
        p = Vec3(s.x * d.x, s.y * d.y, s.z * d.z);
        return;
    }
    case 2:
    {
        const float a = U(r) * kTwoPi;
        d = Vec3(std::cos(a), std::sin(a), 0.0f);
        // Here outer holds two radii and a half height, and inner is not used: (1, 2, 3) gives a
        // radius between 1 and 2 and z between -3 and 3.
        const float radius = Range(r, outer.x, outer.y);
        const float z = Range(r, -outer.z, outer.z);
        p = Vec3(radius * std::cos(a), radius * std::sin(a), z);
        return;
    }
    case 3:
        // SpawnParticle takes type 3 from the rain map and does not come here for it.
        return;
    case 4:
        // Without a path both results stay zero and no draw is spent.
        if (m_spawnPathId >= 0 && !m_path.IsNull())
        {
            p = m_path->EvaluateSampled(Range(r, 0.0f, 1.0f));
            d = Vec3(0.0f, 0.0f, 1.0f);
        }
        return;
    case 5:
        // Starts at the origin of the spawn frame; UpdateParticles then places the particle along
        // the path by its pathDistance, provided the path has a length.
        d = Vec3(0.0f, 0.0f, 1.0f);
        return;
    default:
        break;
    }
    if (m_slabCount >= 2)
    {
        // Walks the running sum of the weights: with 0.6 and 0.4, a draw of 0.7 passes the first
        // sum and stops at the second, slab 1. Slab 0 remains the choice if rounding leaves the
        // last sum just below the draw.
        const float x = U(r);
        uint32_t slab = 0;
        float sum = 0.0f;
        for (uint32_t i = 0; i < m_slabCount; ++i)
        {
            sum += m_slabWeights[i];
            if (sum >= x)
            {
                slab = i;
                break;
            }
        }
        p = Range3(r, m_slabs[slab].min, m_slabs[slab].max);
    }
    else
        p = Range3(r, Vec3(-outer.x, -outer.y, -outer.z), outer);
    // The direction points away from the box centre; a point at the centre has none, so the x axis
    // stands in.
    const float length = p.Length();
    d = length > 1e-7f ? p / length : Vec3(1.0f, 0.0f, 0.0f);
}

// Tilts v by theta and spins the result around v by phi, both in radians. For v = (0, 0, 1), theta
// of a quarter turn and phi 0 the result is (-1, 0, 0).
Vec3 CEntityParticleEmitter::Cone(const Vec3& v, float theta, float phi)
{
    // Picks the axis on which v has its smallest component. An axis parallel to v would make the
    // cross product zero and leave nothing to tilt about.
    Vec3 h;
    if (std::fabs(v.x) < std::fabs(v.y) && std::fabs(v.x) < std::fabs(v.z))
        h = Vec3(1.0f, 0.0f, 0.0f);
    else if (std::fabs(v.z) <= std::fabs(v.y))
        h = Vec3(0.0f, 0.0f, 1.0f);
    else
        h = Vec3(0.0f, 1.0f, 0.0f);
    const Vec3 a = Cross(Cross(v, h), v);
    const float st = std::sin(theta * 0.5f), sp = std::sin(phi * 0.5f);
    const Quaternion qt(std::cos(theta * 0.5f), st * a.x, st * a.y, st * a.z);
    const Quaternion qs(std::cos(phi * 0.5f), sp * v.x, sp * v.y, sp * v.z);
    const Quaternion q = qt * qs;
    const Vec3 qv(q.x, q.y, q.z);
    // Crossing v with qv, and not qv with v, turns v by the inverse of q. With the usual
    // quaternion product the tilt then acts before the spin; in the other order the spin would
    // leave v where it is and phi would have no effect.
    const Vec3 t = Cross(v, qv);
    return v + t * (2.0f * q.w) + Cross(t, qv) * 2.0f;
}

// Combines the particle's own angles with the rotation of the spawn frame by way of quaternions
// and returns the result as angles again. The matrix rows are read as a pure rotation.
Vec3 CEntityParticleEmitter::WorldRotation(const Vec3& angles, const Matrix44& m)
{
    const float cx = std::cos(angles.x * 0.5f), sx = std::sin(angles.x * 0.5f);
    const float cy = std::cos(angles.y * 0.5f), sy = std::sin(angles.y * 0.5f);
    const float cz = std::cos(angles.z * 0.5f), sz = std::sin(angles.z * 0.5f);
    const Quaternion qe(cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz,
                        cx * cy * sz - sx * sy * cz);
    // The frame's rotation rows as a quaternion (m[r][c]: row r, column c).
    float e[3][3];
    for (int r = 0; r < 3; ++r)
    {
        const Vec3 row = m.GetRow(r);
        e[r][0] = row.x;
        e[r][1] = row.y;
        e[r][2] = row.z;
    }
    float q[4];   // x, y, z, w
    const float trace = e[0][0] + e[1][1] + e[2][2];
    // Chooses the quaternion component that is safe to divide by. The identity has trace 3, so r
    // is 2, w is 1 and the others are 0.
    if (trace > 0.0f)
    {
        const float r = std::sqrt(trace + 1.0f);
        const float k = 0.5f / r;
        q[3] = r * 0.5f;
        q[0] = (e[2][1] - e[1][2]) * k;
        q[1] = (e[0][2] - e[2][0]) * k;
        q[2] = (e[1][0] - e[0][1]) * k;
    }
    else
    {
        // With a trace of 0 or less w may be near zero, so the largest diagonal element leads. A
        // half turn about z has the diagonal (-1, -1, 1): i is 2, r is 2 and q[2] is 1.
        int i = e[0][0] < e[1][1] ? 1 : 0;
        if (e[2][2] > e[i][i])
            i = 2;
        const int j = (i + 1) % 3, k = (j + 1) % 3;
        const float r = std::sqrt(e[i][i] - e[j][j] - e[k][k] + 1.0f);
        const float f = 0.5f / r;
        q[i] = r * 0.5f;
        q[3] = (e[k][j] - e[j][k]) * f;
        q[j] = (e[j][i] + e[i][j]) * f;
        q[k] = (e[k][i] + e[i][k]) * f;
    }
    const Quaternion qm(q[3], q[0], q[1], q[2]);
    const Quaternion c = qe * qm;
    const float jv = 2.0f * (c.y * c.w - c.z * c.x);
    // jv is the sine of the middle angle and f its cosine, forced to 0 when jv is close to 1 or
    // -1. The max keeps rounding from putting a negative number under the root.
    const float f = std::fabs(1.0f - jv * jv) > 0.001f ? std::sqrt(std::max(0.0f, 1.0f - jv * jv)) : 0.0f;
    if (std::fabs(f) > 0.001f)
        return Vec3(std::atan2(2.0f * (c.y * c.z + c.x * c.w), 1.0f - 2.0f * c.x * c.x - 2.0f * c.y * c.y),
                    std::atan2(jv, f),
                    std::atan2(2.0f * (c.x * c.y + c.z * c.w), 1.0f - 2.0f * c.y * c.y - 2.0f * c.z * c.z));
    // With the middle angle at a quarter turn the outer two turn about the same axis, so the last
    // is set to 0 and the first carries the whole turn.
    return Vec3(std::atan2(2.0f * (c.x * c.w - c.y * c.z), 1.0f - 2.0f * c.x * c.x - 2.0f * c.z * c.z),
                std::atan2(jv, f), 0.0f);
}

// Does not check for room: the caller must have a buffer and fewer than m_particlesMax particles.
// True means a record was added at the end, even one created dead; false means the count is
// unchanged and there is nothing to update.
bool CEntityParticleEmitter::SpawnParticle(const Matrix44& spawn)
{
    CCrtRandom& r = Random();
    Vec3 rainOffset, rainDirection;
    float fallLimit = 0.0f;
    if (m_spawnType == 3)
    {
        // The emitter's own rain map goes before the shared one. The drop is asked for before a
        // record is claimed, so a failure needs no undoing.
        const CRainMap* rain = m_rainMap != nullptr ? m_rainMap : m_events.GetRainMap();
        if (rain == nullptr || !rain->GetRandomDrop(rainOffset, rainDirection, fallLimit, spawn.GetTranslation(),
                                                    m_outer.x, m_outer.y, m_RainIsSplash, m_RainMapZOffset, r))
            return false;
    }
    SParticle& p = Particle(m_particleCount++);
    ++m_spawnedTotal;
    if (m_particleCount == 1)
        UpdatePreTick();
    p.age = 0.0f;
    p.trailHead = 0;
    // Age runs from 0 to 1, so this is its rate per second: a life of 4 seconds gives 0.25.
    p.invLifeTime = 1.0f / Range(r, m_LifeTime[0], m_LifeTime[1]);
    p.sizeRandom = Range(r, -m_SizeRandomness, m_SizeRandomness);
    p.flags = U(r) <= m_Lights ? 1 : 0;
    // Both are drawn here, u first, because the order of evaluation inside the expression below is
    // not fixed.
    const float flipU = U(r), flipV = U(r);
    p.flip = uint8_t((flipV <= m_TextureFlip[1] ? 2 : 0) + (flipU <= m_TextureFlip[0] ? 1 : 0));
    p.pathDistance = 0.0f;
    p.rotationSpeed = Range3(r, m_rotationSpeedMin, m_rotationSpeedMax);
    p.rotation = Range3(r, m_rotationMin, m_rotationMax);
    // World-space particles do not follow the emitter's matrix after birth, so for geometry its
    // rotation is worked into the angles now.
    if (m_geometry != nullptr && m_WorldSpace != 0)
        p.rotation = WorldRotation(p.rotation, spawn);
    Vec3 position, direction;
    if (m_spawnType == 3)
    {
        position = rainOffset;
        direction = rainDirection;   // already the rain's, reversed
    }
    else
    {
        SampleSpawnShape(m_spawnType, m_inner, m_outer, position, direction);
        // The shape still supplies the position, and its draws are spent, but the direction comes
        // from the velocity range; a draw close to zero falls back to the lower bound.
        if (m_AlignVelocity == 1 || m_AlignVelocity == 2)
        {
            direction = Range3(r, m_velocityLocalMin, m_velocityLocalMax);
            if (direction.Length() < 0.001f)
                direction = m_velocityLocalMin;
        }
        const float theta = Range(r, m_velocityConeMin, m_velocityConeMax);
        const float phi = U(r) * kTwoPi;
        direction = Cone(direction, theta, phi);
    }
    // The curve is read at the emitter's cycle time, not the particle's age. Randomness 0.2,
    // multiplier 5 and a curve value of 1 give 4 to 6.
    const float speed = (1.0f + Range(r, -m_SpeedRandomness, m_SpeedRandomness)) * m_SpeedMultiplier *
                        CurveValue(m_speedCurve, m_time);
    // m_velocityDirection is the share that keeps its direction: at 0.75 about a quarter of the
    // particles fly the opposite way.
    const float sign = U(r) > m_velocityDirection ? -1.0f : 1.0f;
    p.velocity = direction * (sign * speed);
    // Replaces the life drawn above so that a drop ends after its fall distance: speed 10 and a
    // limit of 20 give 0.5 per second, two seconds of life.
    if (m_spawnType == 3 && p.velocity.Length() > 0.01f)
        p.invLifeTime = p.velocity.Length() / fallLimit;
    const Vec3 worldPosition = spawn.TransformPoint(position);
    if (m_WorldSpace != 0)
    {
        if (m_AlignVelocity != 2)
            p.velocity = spawn.TransformVector(p.velocity);
        p.position = worldPosition;
    }
    else
    {
        if (m_AlignVelocity == 2)
            p.velocity = spawn.TransformVector(p.velocity);
        p.position = position;
    }
    // Spawn trace: down the spawn frame's z axis onto what is below.
    if (m_WorldSpace != 0 && m_SpawnTraceLength > 0.0f && p_particles.GetInt() != 0 && m_events.GetRays() != nullptr)
    {
        const Vec3 end = p.position - spawn.GetRow(2) * m_SpawnTraceLength;
        Vec3 point, normal;
        SParticleRayHit hit;
        if (CastRay(p.position, end, point, normal, hit, false))
            p.position = point;
        else
        {
            // Created dead: the next removal takes it.
            p.age = 1.0f;
            // True, because the record already counts. Its colour, trail and frame are not set.
            p.position = end;
            return true;
        }
    }
    uint32_t packed = 0;
    const float* randomness = &m_colorRGBARandomness.x;
    const int shifts[4] = {16, 8, 0, 24};
    for (int c = 0; c < 4; ++c)
    {
        // Centred on 0.5 because UpdateParticles subtracts 0.5 again: randomness 0.1 gives bytes
        // 102 to 153, offsets of -0.1 to 0.1. The shifts match the way it unpacks them.
        const float v = Range(r, 0.5f - randomness[c], 0.5f + randomness[c]);
        packed |= uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)) << shifts[c];
    }
    p.colorRandom = packed;
    p.luminanceRandom = Range(r, -m_LuminanceRandomness, m_LuminanceRandomness);
    // Trail points are in world space even when the particle is simulated locally, as
    // UpdateParticles stores them too.
    for (uint32_t i = 0; i < m_trailPoints; ++i)
        p.trail[i] = worldPosition;
    const uint32_t frames = uint32_t(m_columns) * uint32_t(m_rows);
    p.frame = 0;
    if (frames > 1)
    {
        // The texture holds m_animationSets squared sets of frames. With 16 frames and
        // m_animationSets 2, drawing set 3 of 0 to 3 starts the particle at frame 48; the second
        // draw below only shifts it within its set.
        const uint32_t sets = uint32_t(m_animationSets) * uint32_t(m_animationSets);
        p.frame = uint8_t(frames * uint32_t(float(r.Next()) * (1.0f / 32768.0f) * float(sets)));
        if (m_AnimationInitialRandomness)
            p.frame = uint8_t(p.frame + uint32_t(float(r.Next()) * (1.0f / 32768.0f) * float(frames)));
    }
    return true;
}

void CEntityParticleEmitter::SpawnParticles(float dt)
{
    if (m_particleCount >= m_particlesMax || !m_buffer)
        return;
    RebuildSpawnShape(false);
    const Matrix44 world = GetWorldMatrix();
    if (m_emitterType == 1 && m_TrailSegmentLength > 0.0f)
    {
        if (m_SpawnMultiplier <= 0.0f)
            return;
        // The last record is the newest, since RemoveDeadParticles keeps the order for this
        // emitter type. A point is laid once the emitter has moved further than a segment, one per
        // call however far it went.
        if (m_particleCount > 0 && (Particle(m_particleCount - 1).position - world.GetTranslation()).Length() <= m_TrailSegmentLength)
            return;
        // A step of zero time sets the look and the bounds without ageing or moving the particle.
        if (SpawnParticle(world))
            UpdateParticles(m_particleCount - 1, m_particleCount, 0.0f);
        return;
    }
    if (m_spawnMultiplierInternal <= 0.0f)
    {
        if (m_particleCount == 0 && m_requestFadeout)
            PostFinished();
        return;
    }
    const float global = m_UseGlobalSpawnMultiplier ? r_particle_global_spawn_multiplier.GetFloat() : 1.0f;
    const float rate = global * m_SpawnMultiplier * m_spawnMultiplierInternal * CurveValue(m_spawnCurve, m_time);
    const bool burst = m_burstMin >= 1;
    int64_t n;
    if (!burst)
    {
        if (m_spawnStart > m_time)
            return;
        // Counts seconds, not particles, so fractions carry over. At rate 10 and steps of 0.016
        // the seventh step reaches 0.112, which gives one particle and leaves 0.012.
        m_accumulator += dt;
        n = Truncate(m_accumulator * rate);
    }
    else
    {
        if (m_burstFired || m_spawnStart > m_time)
            return;
        // The rate scales a burst as a plain factor: 10 to 20 particles at rate 0.5 become 5 to
        // 10.
        n = Truncate(float(RandInt(Random(), m_burstMin, m_burstMax)) * rate);
        m_burstFired = true;
    }
    if (n <= 0)
        return;
    // A positive n means the rate is not zero. Time is taken off before n is cut to the free room,
    // so particles that do not fit are dropped, not owed to later steps.
    m_accumulator -= float(n) / rate;
    const int64_t free = int64_t(m_particlesMax) - int64_t(m_particleCount);
    if (!m_hasMaster)
    {
        n = std::min(n, free);
        // Spreads the births over the step: two particles in 0.1 seconds advance by 0.025 and
        // 0.075. A burst is born at one instant. The update depends on success, or it would
        // advance an older record a second time.
        for (int64_t i = 0; i < n; ++i)
            if (SpawnParticle(world))
                UpdateParticles(m_particleCount - 1, m_particleCount, burst ? 0.0f : (float(i) + 0.5f) * dt / float(n));
        return;
    }
    CEntityParticleEmitter* master = ResolveMaster();
    if (master == nullptr)
        return;
    const int64_t m = master->m_particleCount;
    if (m == 0)
        return;
    // n counts per master particle, and the free room is shared out evenly: n 5, 10 masters and
    // room for 30 give 3 each. With less room than masters nothing is spawned.
    const int64_t k = std::min(n * m, free) / m;
    if (k == 0)
        return;
    Matrix44 spawn = world;
    for (int64_t j = 0; j < m; ++j)
    {
        // Only the place changes from one master particle to the next; the rotation stays this
        // emitter's own.
        spawn.SetTranslation(master->Particle(uint32_t(j)).position);
        for (int64_t i = 0; i < k; ++i)
            if (SpawnParticle(spawn))
                UpdateParticles(m_particleCount - 1, m_particleCount, burst ? 0.0f : 0.5f * dt / float(k));
    }
}

void CEntityParticleEmitter::SpawnParticlesOnLine(float dt, float sx, float sy, float sz, float ex, float ey,
                                                  float ez, float x, float y, float z, float w)
{
    if (m_TrailSegmentLength <= 0.0f || !m_buffer)
        return;
    // A script call between ticks: the emitter's place and the curves as
    // they stand now.
    if (IsAttached() && GetTransformNode() != NO_NODE)
        GetWorld().GetTransformManager().UpdateIfDirty(GetTransformNode());
    RebuildSpawnShape(false);
    if (CCurvesManager* curves = Curves())
        curves->UpdateDirtyCurves();
    Matrix44 spawn;
    // Rotation rows from the quaternion (x, y, z, w), which has to be of unit length; (0, 0, 0, 1)
    // gives the identity.
    spawn.SetRow(0, Vec3(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)));
    spawn.SetRow(1, Vec3(2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)));
    spawn.SetRow(2, Vec3(2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)));
    const Vec3 start(sx, sy, sz), end(ex, ey, ez);
    const int64_t n = Truncate((end - start).Length() / m_TrailSegmentLength);
    if (n <= 0)
        return;
    // When room is short the points nearest the end are kept: n 10 and k 4 place particles at 0.6,
    // 0.7, 0.8 and 0.9 of the line. The end point itself gets none.
    const int64_t k = std::min(n, int64_t(m_particlesMax) - int64_t(m_particleCount));
    const float step = 1.0f / float(n);
    float b = 1.0f - float(k) * step;
    for (int64_t i = 0; i < k; ++i)
    {
        spawn.SetTranslation(start + (end - start) * b);
        // Points nearer the start count as laid earlier, so they are advanced by a larger part of
        // dt.
        if (SpawnParticle(spawn))
            UpdateParticles(m_particleCount - 1, m_particleCount, (1.0f - b) * dt);
        b += step;
    }
}
