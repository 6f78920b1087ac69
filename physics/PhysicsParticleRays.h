#pragma once
// CPhysicsParticleRays: the particle emitters' rays over the game's physics
// world: kit ray casts (which take the kit world's lock, so the emitters'
// parallel updates queue up there), the water phantoms' word and owners,
// and particle water entries queued on the world's water volumes.
//
// Collision reports: an emitter's side of a report has category and report
// mask 0, and a side reports only when its mask shares a bit with the other
// side's category, so a particle hit never queues a physics collision
// event; ReportRayHit only counts the hits offered.
//
// Threads: any (see IParticleRays); never during the physics step.

#include "world/ParticleRays.h"

#include <atomic>
#include <functional>

class CPhysicsWorld;

class CPhysicsParticleRays : public IParticleRays
{
public:
    // world: the current physics world, or null (no hits).
    explicit CPhysicsParticleRays(std::function<CPhysicsWorld*()> world) : m_world(std::move(world)) {}

    bool CastRay(const Vec3& from, const Vec3& to, uint32_t layerMask, SParticleRayHit& hit) override;
    uint32_t GetWaterPhantomWord() const override;
    void QueueParticleWaterHit(uint32_t ownerId, uint32_t value, const Vec3& point) override;
    void ReportRayHit(CEntity& emitter, const SParticleRayHit& hit, float length, const Vec3& point,
                      const Vec3& normal) override;

    uint64_t GetRayCount() const { return m_rays.load(std::memory_order_relaxed); }
    uint64_t GetWaterHitCount() const { return m_waterHits.load(std::memory_order_relaxed); }
    uint64_t GetReportsOffered() const { return m_reports.load(std::memory_order_relaxed); }

private:
    std::function<CPhysicsWorld*()> m_world;
    std::atomic<uint64_t> m_rays{0};
    std::atomic<uint64_t> m_waterHits{0};
    std::atomic<uint64_t> m_reports{0};
};
