#pragma once
// IParticleRays: what particle emitters ask of the physics world for their
// collisions and spawn traces. The physics library answers it over the kit
// (CPhysicsParticleRays); tests script the hits. Emitters that have none
// simply do not collide.
//
// Threads: every call may come from several post-tick job threads at once
// (emitters update in parallel); implementations serialise what needs it
// (the kit's world lock, the water container's lock). Never during the
// physics step.

#include "core/Vec3.h"

#include <cstdint>

class CEntity;

// One ray hit.
struct SParticleRayHit
{
    // Along the ray, 0 at its start, 1 at its end.
    float fraction = 1.0f;
    Vec3 normal;
    // The body hit (an identity only, never dereferenced by emitters); null
    // when a phantom was hit.
    const void* body = nullptr;
    // The body's user data is an entity info (collision reports may name it).
    bool entityBody = false;
    // A phantom was hit: its filter word and, when it has one, its owner's
    // kind (EPhantomKind: 0 water) and id.
    bool phantom = false;
    uint32_t phantomWord = 0;
    bool hasOwner = false;
    int32_t ownerKind = -1;
    uint32_t ownerId = 0;
};

class IParticleRays
{
public:
    virtual ~IParticleRays() = default;
    // The closest hit from `from` to `to` that a ray of that layer mask may
    // hit (bodies and phantoms); false (hit untouched) on a miss.
    virtual bool CastRay(const Vec3& from, const Vec3& to, uint32_t layerMask, SParticleRayHit& hit) = 0;
    // The filter word of water volumes' phantoms.
    virtual uint32_t GetWaterPhantomWord() const = 0;
    // A particle entered water volume ownerId at point (sent to the volume's
    // owner with the physics water events); value: the emitter's agent id.
    virtual void QueueParticleWaterHit(uint32_t ownerId, uint32_t value, const Vec3& point) = 0;
    // A particle of emitter hit an entity body (hit.entityBody): the
    // collision reporting's ray entry, under the report rules of the two
    // sides' words.
    virtual void ReportRayHit(CEntity& emitter, const SParticleRayHit& hit, float length, const Vec3& point,
                              const Vec3& normal) = 0;
};
