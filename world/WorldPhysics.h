#pragma once
// What the world asks of its physics world, of the bodies of mesh entities
// and of the physics system controllers. The physics integration implements
// them over the kit; until then the world holds the null physics world
// below, which never steps and builds no body.
//
// Threads: the main thread (and the "Init" thread while the world is built,
// the loading thread while a level loads); the world tick calls
// AccumulateTime, Step and SyncEntities once a frame in that order and
// FlushDeferred near the frame's end.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CEntity;
class IWorldAnimatedSkeleton;
class IWorldPhysics;

// The rigid body of a mesh entity (a static mesh's physics object). Owned by
// its entity, which adds it to its world's physics when it attaches and
// removes it when it detaches (before deleting it).
class IPhysicsBody
{
public:
    virtual ~IPhysicsBody() = default;
    virtual void AddToWorld(IWorldPhysics& physics) {}
    virtual void RemoveFromWorld(IWorldPhysics& physics) {}
    // A body the simulation moves (the entity takes its pose after steps).
    virtual bool IsDynamic() const { return false; }
    virtual bool IsActiveBody() const { return false; }
    // Never moved by the simulation (a fixed motion type).
    virtual bool IsFixedBody() const { return false; }
    // Moved only by its owner: keyframed or fixed.
    virtual bool IsPinnedBody() const { return false; }
    // The body is in a physics world now (not only queued for it).
    virtual bool IsInPhysicsWorld() const { return false; }
    // Both its linear and its angular velocity are exactly zero.
    virtual bool IsAtRest() const { return true; }
    // The body's pose in the entity's frame.
    virtual void GetWorldTransform(Vec3& position, Quaternion& rotation) const {}
    // Places the body (no keyframed move).
    virtual void SetWorldTransform(const Vec3& position, const Quaternion& rotation) {}
    // Moves a key-framed body to the pose over the next step.
    virtual void MoveTo(const Vec3& position, const Quaternion& rotation) {}
    virtual void SetVelocity(const Vec3& velocity) {}
    virtual void SetAngularVelocity(const Vec3& velocity) {}
    virtual void SetAngularDamping(float damping) {}
    virtual float GetMass() { return 0.0f; }
    // The body's centre of mass in the world; false (output untouched)
    // when the body cannot say.
    virtual bool GetWorldCenterOfMass(Vec3& centre) const { return false; }
    // The centre of mass in the entity's frame; false (output untouched)
    // when the body cannot say.
    virtual bool GetBodyLocalCenterOfMass(Vec3& centre) const { return false; }
    // Contact reports are keyed by the owner's agent id: a body subscribed
    // to them follows the owner's change of id (nothing without a
    // subscription).
    virtual void FollowOwnerId(int32_t oldId, int32_t newId) {}
    // Ends the body's contact-report subscription (nothing without one), so
    // that no listener keeps the body once its owner deletes it.
    virtual void EndContactReports() {}
    // The body's box in the world; false (output untouched) likewise.
    virtual bool GetWorldBounds(AABB& box) const { return false; }
    // A linear impulse at a world point (nothing for a body that cannot
    // take one).
    virtual void ApplyImpulseAt(const Vec3& impulse, const Vec3& point) {}
    // Appends, in the body's frame and three per triangle, the corners of
    // the triangles of render geometry chunk `chunk` that overlap the box
    // centred on `centre` (world space) with the unit axes and full sizes
    // given; false when the body has no triangles to offer.
    virtual bool CollectDecalTriangles(int32_t chunk, const Vec3& centre, const Vec3 axes[3], const Vec3& sizes,
                                       TDynArray<Vec3>& out) const
    {
        return false;
    }
};

// A breakable or animated physics system's controller, as the path movers
// see it: the entities it made.
class IPhysicsSystemController
{
public:
    virtual ~IPhysicsSystemController() = default;
    virtual uint32_t GetEntityCount() { return 0; }
    // Null for an index out of range or an entity that is gone.
    virtual CEntity* GetEntity(uint32_t index) { return nullptr; }
    // World index of the controller's entity of that name; 0 when none.
    virtual uint32_t GetEntityWorldIndexByName(const String& name) { return 0; }

    // ---- What the agents manager and the entities ask of a registered
    // controller (main thread)

    // One of its entities finished its automatic deletion: the next expiry
    // check removes it.
    virtual void SetEntityExpired() {}
    // Before the physics step: the skeleton binding's step (nothing without
    // a binding).
    virtual void StepSkeletonBinding() {}
    // After the physics step and the post-physics scripts: the
    // expired-entity check.
    virtual void ProcessExpiredEntities() {}
    // Pins (true) or unpins the whole pieces; answers the previous value.
    virtual bool Pin(bool pinned) { return false; }
    // The animated skeleton its proxy stands for; null without one.
    virtual IWorldAnimatedSkeleton* GetSkeleton() const { return nullptr; }
    // Its skeleton binding animates the system's bodies now.
    virtual bool IsAnimating() const { return false; }
    // It animates and carries this entity's body with its skeleton.
    virtual bool AnimatesEntity(const CEntity& entity) const { return false; }
};

class IWorldPhysics
{
public:
    virtual ~IWorldPhysics() = default;
    // The world's construction calls Init once; its destruction, Shutdown.
    // A game restart calls Shutdown and then Init on the same object.
    virtual void Init() {}
    virtual void Shutdown() {}
    // Takes the frame's game delta and answers how many fixed steps this
    // frame takes (0: none).
    virtual uint32_t AccumulateTime(float frameDelta) { return 0; }
    // Runs the steps AccumulateTime chose and delivers the queued events.
    virtual void Step() {}
    // Pushes the bodies' motion to their entities.
    virtual void SyncEntities() {}
    // The same push for one entity whose body its owner moved (after the
    // step, from the world's queue).
    virtual void SyncEntity(CEntity& entity) {}
    // Adds the bodies and constraints queued during the frame.
    virtual void FlushDeferred() {}
    // The level's areas were unloaded.
    virtual void OnAreaUnload() {}
    // Game seconds that this frame's steps cover; 0 when nothing stepped.
    virtual float GetSimulatedTime() const { return 0.0f; }
    // The fixed body of an area mesh, built from the physics mesh of the
    // same path at the origin, with the area-geometry collision category and
    // the mesh entity as its owner; null when there is no physics mesh (the
    // area then has no collision). The caller hands it to the mesh.
    virtual IPhysicsBody* CreateAreaBody(const String& meshPath, CEntity& owner) { return nullptr; }
};

// The physics world of a game without the physics kit: nothing steps, no
// time is simulated, no body is built.
class CNullWorldPhysics final : public IWorldPhysics
{
};
