// The particle emitter's collisions: one ray per particle step against the
// physics world, answered from the emitter's ray cache where it may, and
// what a hit does (bounce, death, water entry, collision report).
#include "entities/EntityParticleEmitter.h"

#include "core/CrtRandom.h"
#include "core/Geometry3D.h"
#include "entities/ParticleEmitterEvents.h"
#include "world/ParticleRays.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// The layer masks of particle rays: with the phantom layer (water volumes)
// when the layer choice is set, without it for the retry and the spawn
// trace.
constexpr uint32_t kRayMaskWithPhantoms = 0x4008002Eu;
constexpr uint32_t kRayMaskWithoutPhantoms = 0x4000002Eu;
constexpr float kMaxRayLength = 1400.0f;
constexpr uint32_t kGlobalCacheLimit = 0x40000u;
constexpr uint32_t kTrimmableCacheEntries = 512;
const Vec4 kMiss(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);

// A cell coordinate: truncated to 32 bits (not a number or out of range: 0),
// then its low 16 bits.
uint16_t CellCoordinate(float v)
{
    if (!std::isfinite(v) || !(std::fabs(v) < 2147483647.0f))
        return 0;
    return uint16_t(uint32_t(int32_t(v)));
}
} // namespace

uint32_t CEntityParticleEmitter::RayKey(const Vec3& origin, const Vec3& direction)
{
    // MurmurHash2 over the six little-endian bytes of the cell (0.5 x 0.5 x
    // 1), unrolled: 0x2E801704 is the state after the seed and length step.
    const uint16_t cx = CellCoordinate(origin.x * 2.0f);
    const uint16_t cy = CellCoordinate(origin.y * 2.0f);
    const uint16_t cz = CellCoordinate(origin.z);
    constexpr uint32_t m = 0x5BD1E995u;
    uint32_t k = uint32_t(cx) | uint32_t(cy) << 16;
    k *= m;
    k ^= k >> 24;
    k *= m;
    // Bytes 4 and 5 are cz, low byte first.
    uint32_t h = k ^ 0x2E801704u ^ uint32_t(cz);
    h *= m;
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    uint32_t directionClass;
    if (ax >= ay && ay >= az)
        directionClass = direction.x > 0.0f ? 0 : 1;
    else if (ax < ay && ay >= az)
        directionClass = direction.y > 0.0f ? 2 : 3;
    else
        directionClass = direction.z > 0.0f ? 4 : 5;
    return h ^ directionClass;
}

bool CEntityParticleEmitter::CastRay(const Vec3& from, const Vec3& to, Vec3& point, Vec3& normal,
                                     SParticleRayHit& hit, bool layerChoice)
{
    IParticleRays* rays = m_events.GetRays();
    hit = SParticleRayHit();
    if (rays == nullptr ||
        !rays->CastRay(from, to, layerChoice ? kRayMaskWithPhantoms : kRayMaskWithoutPhantoms, hit))
        return false;
    point = from + (to - from) * hit.fraction;
    normal = hit.normal;
    return true;
}

bool CEntityParticleEmitter::QueryRay(const Vec3& origin, const Vec3& direction, float length, bool fresh,
                                      bool cacheAllowed, bool layerChoice, Vec4& plane, SParticleRayHit& hit)
{
    hit = SParticleRayHit();
    Vec3 point, normal;
    if (!m_physicsUseTraceCache || !cacheAllowed)
    {
        if (!fresh || !CastRay(origin, origin + direction * length, point, normal, hit, layerChoice))
            return false;
        plane = Vec4(normal, -Dot(normal, point));
        return true;
    }
    const uint32_t key = RayKey(origin, direction);
    if (!fresh)
    {
        Vec4 cached;
        if (m_rayCache.Find(key, cached))
        {
            if (cached.x == FLT_MAX)
                return false;
            plane = cached;
            return true;
        }
        return QueryRay(origin, direction, length, true, true, layerChoice, plane, hit);
    }
    const bool found =
        CastRay(origin, origin + direction * std::max(length, 1.0f), point, normal, hit, layerChoice);
    bool added = false;
    const uint32_t slot = m_rayCache.Insert(key, added);
    if (added)
        m_events.CacheEntries().fetch_add(1, std::memory_order_relaxed);
    if (!found)
    {
        m_rayCache.Plane(slot) = kMiss;
        return false;
    }
    plane = Vec4(normal, -Dot(normal, point));
    m_rayCache.Plane(slot) = plane;
    return true;
}

void CEntityParticleEmitter::CollideParticle(SParticle& p, bool fresh, bool cacheAllowed, bool layerChoice,
                                             bool waterEvents)
{
    if (m_trailPoints == 0)
        return;
    const Vec3 origin = p.trail[p.trailHead];
    const Vec3 v = p.position - origin;
    const float length = v.Length();
    if (!(length > 0.0f) || length > kMaxRayLength)
        return;
    const Vec3 d = v / length;
    Vec4 planeValue;
    SParticleRayHit hit;
    if (!QueryRay(origin, d, length, fresh, cacheAllowed, layerChoice, planeValue, hit))
        return;
    const Plane plane(Vec3(planeValue.x, planeValue.y, planeValue.z), planeValue.w);
    Vec3 at;
    float t = 0.0f;
    if (IntersectRayPlane(origin, d, plane, at, t) && t >= 0.0f && t <= length)
    {
        ++m_collisionsTotal;
        // A body comes only with a fresh trace (the cache keeps planes only).
        if (hit.body != nullptr || hit.phantom)
        {
            IParticleRays* rays = m_events.GetRays();
            if (hit.phantom && rays != nullptr && hit.phantomWord == rays->GetWaterPhantomWord())
            {
                // Only a water volume stops the particle; anything else on
                // the phantom layer is looked through.
                if (!hit.hasOwner || hit.ownerKind != 0)
                {
                    --m_collisionsTotal;
                    CollideParticle(p, true, false, false, false);
                    return;
                }
                if (waterEvents)
                    rays->QueueParticleWaterHit(hit.ownerId, uint32_t(m_agentCopy), at);
                p.flags |= 2;
                p.age = 1.0f;
                return;
            }
            // The draw is spent whatever the body is.
            if (m_PhysicsEventOnHit >= 0.0f && U01() <= m_PhysicsEventOnHit && hit.entityBody && rays != nullptr)
                rays->ReportRayHit(*this, hit, length, at, plane.normal);
        }
        if (m_PhysicsKillOnHit)
        {
            p.flags |= 2;
            p.age = 1.0f;
            return;
        }
        const float speed = p.velocity.Length();
        if (speed < 0.001f)
        {
            p.age = 1.0f;
            return;
        }
        const Vec3 unit = p.velocity / speed;
        const Vec3& n = plane.normal;
        const Vec3 r = unit + n * (2.0f * -Dot(unit, n));
        const float base = m_PhysicsBouncinessBaseSize > 0.0f && p.size > 0.0f ? m_PhysicsBouncinessBaseSize / p.size
                                                                                : 1.0f;
        const float lo = m_PhysicsBounciness[0], hi = m_PhysicsBounciness[1];
        const float drawn = lo + U01() * (hi - lo);
        const float g = std::max(lo, std::min(hi, drawn * base));
        p.position = at + r * ((length - t) * g);
        p.velocity = r * (speed * g);
        p.trail[p.trailHead] = at;
    }
    if (p.velocity.Length() <= m_PhysicsKillOnSpeed)
        p.age = 1.0f;
}

void CEntityParticleEmitter::ReserveCollisionCache(uint32_t capacity)
{
    m_rayCache.Reserve(capacity);
}

void CEntityParticleEmitter::TrimCollisionCache()
{
    if (m_events.CacheEntries().load(std::memory_order_relaxed) > kGlobalCacheLimit &&
        m_rayCache.GetCount() > kTrimmableCacheEntries)
        FreeCollisionCache();
}

void CEntityParticleEmitter::FreeCollisionCache()
{
    m_events.CacheEntries().fetch_sub(m_rayCache.GetCount(), std::memory_order_relaxed);
    m_rayCache.Free();
}

float CEntityParticleEmitter::U01()
{
    return float(Random().Next()) * (1.0f / 32767.0f);
}
