#pragma once
// The kit's world: a discrete dynamics world (dynamic-tree broadphase,
// sequential-impulse solver) that holds bodies and constraints, filters
// pairs through its group filter, and advances one fixed step at a time.
//
// Stepping: StepDeltaTime(h) is one substep: Integrate(h), then
// AdvanceTime(). The split form exists for the engine's half-step mode:
// Integrate(h) finds the contacts, solves and moves the bodies to
// time + h; Collide() refreshes the contact points at the bodies' current
// places; AdvanceTime() moves the world's time to where the bodies are and
// runs the listeners (Listeners.h has when and in which order). Every
// step function holds the world's lock for its whole run.
// StepMultithreaded is the same step: the back-end is single-threaded and
// the kit starts no worker of its own.
//
// The lock: the back-end allows one thread in it at a time. One recursive
// lock per world is taken by every query, every step and every change of
// the world or of a body in it. Lock/Unlock (or ScopedLock) hold it around
// a longer sequence; a listener runs with it held.
//
// Border: bodies whose box leaves the broadphase volume (a cube of
// broadphaseWorldSize centred on the origin) are reported to the border
// listener after the substep, in the order the bodies were made; the kit
// itself neither fixes nor removes them.

#include "platform/physics/Base.h"
#include "platform/physics/GroupFilter.h"
#include "platform/physics/Listeners.h"
#include "platform/physics/Math.h"
#include "platform/physics/RigidBody.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kit
{

class BorderListener;
class BulletWorld;
class Constraint;
class ConstraintListener;
class ContactListener;
class IslandActivationListener;
class Phantom;

enum SimulationType : int32_t
{
    SIMULATION_DISCRETE = 1,
    SIMULATION_CONTINUOUS = 2,
    SIMULATION_MULTITHREADED = 3,
};

struct WorldDesc
{
    Vector4 gravity{0.0f, 0.0f, -9.81f, 0.0f};
    float broadphaseWorldSize = 1000.0f;
    int32_t solverIterations = 4;
    SimulationType simulationType = SIMULATION_CONTINUOUS;
    // Kept for the description's readers; the back-end sizes itself.
    float expectedMaxLinearVelocity = 200.0f;
    float expectedMinTimeStep = 1.0f / 30.0f;
};

struct RayHit
{
    static constexpr uint32_t MaxShapeKeys = 5;

    // The body hit, or null when a phantom was.
    RigidBody* body = nullptr;
    Phantom* phantom = nullptr;
    // The list child hit; -1 when the body has no list shape.
    int32_t childKey = -1;
    // The path to the leaf hit, outermost first, -1 after the last. A list
    // adds two keys: its child, then the child's own child when the child
    // is a list, else 0 (the child itself). A triangle-mesh tree then adds
    // 0 (its mesh) and the mesh key (subpart << (32 - subpart bits) |
    // triangle); a convex leaf adds nothing. So a tree body gives
    // {0, mesh key} and a list of trees {child, 0, 0, mesh key}.
    int32_t shapeKeys[MaxShapeKeys] = {-1, -1, -1, -1, -1};
    // Along the ray, 0 at from and 1 at to.
    float fraction = 1.0f;
    Vector4 position;
    Vector4 normal;
};

// A closest point between a query shape and a body: the point on the
// body, the separating normal (from the body toward the query shape) with
// the distance in w (negative: penetrating), the body, and the leaf the
// back-end touched on it (subpart and index: a list child, or a mesh's
// subpart and triangle; -1 when none).
struct CdPoint
{
    Vector4 position;
    Vector4 normal;
    RigidBody* body = nullptr;
    int32_t bodyPart = -1;
    int32_t bodyIndex = -1;
};

class World final : public ReferencedObject
{
public:
    static World* Create(const WorldDesc& desc);

    const WorldDesc& GetDesc() const { return m_desc; }
    SimulationType GetSimulationType() const { return m_desc.simulationType; }

    // ---- The lock

    void Lock() const { m_lock.lock(); }
    void Unlock() const { m_lock.unlock(); }
    class ScopedLock
    {
    public:
        explicit ScopedLock(const World& world) : m_world(world) { world.Lock(); }
        ~ScopedLock() { m_world.Unlock(); }
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

    private:
        const World& m_world;
    };

    // ---- Bodies (the world holds one reference to each)

    // False (and a message) when the body is in a world already.
    bool AddBody(RigidBody& body, Activation activation);
    void AddBodies(RigidBody* const* bodies, uint32_t count, Activation activation);
    // Removes the body and every constraint naming it; false (and a
    // message) when it is not in this world.
    bool RemoveBody(RigidBody& body);
    void RemoveBodies(RigidBody* const* bodies, uint32_t count);
    uint32_t GetBodyCount() const { return uint32_t(m_bodies.size()); }
    RigidBody* GetBody(uint32_t index) const { return m_bodies[index]; }
    // The awake bodies (not fixed), in world order.
    void GetActiveBodies(std::vector<RigidBody*>& out) const;

    // ---- Phantoms (one reference each)

    // False (and a message) when it is in a world already.
    bool AddPhantom(Phantom& phantom);
    // False (and a message) when it is not in this world.
    bool RemovePhantom(Phantom& phantom);
    uint32_t GetPhantomCount() const { return uint32_t(m_phantoms.size()); }
    Phantom* GetPhantom(uint32_t index) const { return m_phantoms[index]; }

    // ---- Constraints (one reference each)

    // False when it is in a world already or a body is not in this world.
    bool AddConstraint(Constraint& constraint);
    bool RemoveConstraint(Constraint& constraint);
    uint32_t GetConstraintCount() const { return uint32_t(m_constraints.size()); }
    // The solver's iterations per substep: the description's, raised to
    // kChainSolverIterations while a ball-and-socket chain is in the world.
    static constexpr int32_t kChainSolverIterations = 16;
    int32_t GetSolverIterations() const;
    Constraint* GetConstraint(uint32_t index) const { return m_constraints[index]; }

    // ---- Filter, gravity

    // Holds one reference; null: every pair collides.
    void SetCollisionFilter(GroupFilter* filter);
    GroupFilter* GetCollisionFilter() const { return m_filter; }
    // Re-checks the body's pairs after its filter word changed (a body
    // outside this world is left alone).
    void UpdateCollisionFilterOnBody(RigidBody& body, RefilterMode mode);
    void SetGravity(const Vector4& gravity);
    Vector4 GetGravity() const { return m_desc.gravity; }

    // ---- Listeners (not owned; remove before deleting them)

    void AddContactListener(ContactListener* listener);
    void RemoveContactListener(ContactListener* listener);
    void AddConstraintListener(ConstraintListener* listener);
    void RemoveConstraintListener(ConstraintListener* listener);
    void AddIslandActivationListener(IslandActivationListener* listener);
    void RemoveIslandActivationListener(IslandActivationListener* listener);
    // One border listener; null for none.
    void SetBorderListener(BorderListener* listener) { m_border = listener; }

    // ---- Stepping

    void StepDeltaTime(float h);
    void StepMultithreaded(float h) { StepDeltaTime(h); }
    void Integrate(float h);
    void Collide();
    void AdvanceTime();
    // World time: the sum of the substeps advanced.
    float GetCurrentTime() const { return m_currentTime; }
    uint64_t GetSubstepCount() const { return m_substeps; }

    // ---- Queries

    // The closest hit the filter allows; false when nothing is hit.
    bool CastRay(const RayInput& ray, RayHit& hit) const;
    // Rays hit phantoms as well (their words through the filter's ray
    // test); such a hit names the phantom and no body.
    // Every hit the filter allows, in no particular order (a mesh hit
    // once per triangle the ray crosses). Appends to hits.
    void CastRayAll(const RayInput& ray, std::vector<RayHit>& hits) const;
    // Rays walk the broadphase and then each enabled list child on their
    // own, so list children, nested list children and triangle keys reach
    // the hit together (the back-end drops the child of a mesh).

    // Closest points of the phantom's shape with each body it overlaps
    // (in serial order) whose words filter pairs with the phantom's (list
    // children by their own words), within tolerance; each is handed to
    // add. The phantom must be in this world.
    void GetClosestPoints(const Phantom& phantom, const GroupFilter& filter, float tolerance,
                          const std::function<void(const CdPoint&)>& add) const;
    // The deepest contact of the body with the world's other bodies the
    // filter pairs it with: the most negative distance, or +infinity when
    // nothing touches it. The body must be in this world.
    float GetDeepestContact(const RigidBody& body) const;
    // Closest points of the body's shape placed at `at` (its own place or
    // any other; the body need not be in a world) with every body of this
    // world whose box comes within tolerance, but the body itself, within
    // tolerance: the pair rule of filter (null: this world's filter) on the
    // body's word, or on each list child's own word when a shape is a list.
    // Points are handed to add in the order of the broadphase.
    void GetClosestPointsOfBody(const RigidBody& body, const Transform& at, const GroupFilter* filter,
                                float tolerance, const std::function<void(const CdPoint&)>& add) const;

private:
    friend class BulletWorld;
    friend class RigidBody;
    friend class Constraint;
    friend class Phantom;

    explicit World(const WorldDesc& desc);
    ~World() override;

    void AddBodyLocked(RigidBody& body, Activation activation);
    void RemovePhantomLocked(Phantom& phantom);
    // The phantom's box in the broadphase after it moved; its overlaps
    // are found at once.
    void UpdatePhantomBounds(Phantom& phantom);
    void RemoveBodyLocked(RigidBody& body);
    void RemoveConstraintLocked(Constraint& constraint);
    void ApplySolverIterations();
    // Called by the back-end between finding contacts and solving them:
    // records the new points, runs contact processing.
    void OnContactsFound();
    void RecordNewContacts();
    void ProcessContacts();
    // Contacts of bodies with a surface velocity move along their surface.
    void ApplySurfaceVelocities();
    // Character bodies: the asked velocity before a substep, and no
    // friction on their contacts steeper than their slope.
    void PrepareCharacters(float h);
    void AdjustCharacterContacts();
    void DeliverContacts();
    void PollActivation();
    void PollBrokenConstraints();
    void CheckBorder();
    void MoveKeyframedBodies(float h);
    void ClampVelocities();

    WorldDesc m_desc;
    BulletWorld* m_bullet;
    mutable std::recursive_mutex m_lock;
    GroupFilter* m_filter = nullptr;
    std::vector<RigidBody*> m_bodies;
    std::vector<Phantom*> m_phantoms;
    std::vector<Constraint*> m_constraints;
    uint32_t m_chainCount = 0;
    std::vector<ContactListener*> m_contactListeners;
    std::vector<ConstraintListener*> m_constraintListeners;
    std::vector<IslandActivationListener*> m_islandListeners;
    BorderListener* m_border = nullptr;
    float m_currentTime = 0.0f;
    float m_integratedTime = 0.0f;
    uint64_t m_substeps = 0;
    // Confirmed contacts recorded during the substep, delivered after it;
    // each holds a reference to both bodies until then.
    std::vector<ContactPointEvent> m_recorded;
};

} // namespace kit
