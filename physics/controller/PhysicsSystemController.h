#pragma once
// CPhysicsSystemController: the script-facing owner of a breakable or
// animated object. It owns one physics system built from a kit asset and a
// physics mesh, plus one static-mesh entity per shown part of the system
// (made through the world's entity kinds), registers each entity as a map
// object in the agents manager's map-object grid, keeps itself in the
// agents manager's controller registry under the id of its owning script
// object while attached, removes entities whose automatic deletion ended,
// and answers the scripts' velocity, force, bounds and naming queries.
// Breaking (PhysicsSystemController_break.cpp) and the skeleton binding of
// animated systems (SkeletonBinding.h) work on the same data.
//
// Life: constructed with the owner id; InitializePhysicSystem once, then
// AttachToWorld; DetachFromWorld before destruction. Destruction deletes the
// entity records (each removes its entity from the world), the system, the
// mesh reference and the skeleton binding; a controller still attached is
// detached first, so the registry and the grid never keep freed records.
//
// Inputs from scripts and save data (break history, collision groups,
// animation state, entity indices) are checked here; entities handed in
// may be of any kind, and only static meshes are acted on.
//
// Threads: main thread only (the script natives, the agents manager's
// per-tick passes and the entities' expiry notices all run there).

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec3.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsSystem.h"
#include "world/MapObjectGrid.h"
#include "world/WorldAnimation.h"
#include "world/WorldPhysics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CEntity;
class CGeometryRes;
class CMapObjectGrid;
class CPhysicsWorld;
class CScriptObject;
class CWorld;
class IWorldEntityKinds;
class IWorldStaticMesh;

// The kinds of a force record (the scripts' values).
enum class EForceType : int32_t
{
    POINT = 0,
    EXPLOSION = 1,
};

// The script's force record (a shot or an explosion), read by ApplyForce
// and Break.
struct CForceInfo
{
    // An EForceType value; anything but EXPLOSION counts as a shot.
    int64_t m_type = int64_t(EForceType::POINT);
    Vec3 m_force{0.0f, 0.0f, 0.0f};
    // Reach of an explosion: impulses fall off to zero at this distance.
    float m_range = 0.0f;
    Vec3 m_hitPosition{0.0f, 0.0f, 0.0f};
    // Not owned; null: nothing was hit.
    CEntity* m_hitEntity = nullptr;
    // The hit shape key (-1: none).
    int32_t m_hitShapeKey = -1;
    // The ragdoll bone hit (-1: none).
    int32_t m_boneHit = -1;
};

// The two collision-group words a script table stores under
// "Phys_CollisionGroupHi" and "Phys_CollisionGroupLo".
struct SCollisionGroups
{
    int32_t high = 0;
    int32_t low = 0;
};

// The saved animation state ("Mapping": the bone of every part, 0xFFFF
// undriven; "Pinned": per part whether its body is pinned), as script
// arrays give it (any length).
struct SAnimationState
{
    std::vector<int32_t> mapping;
    std::vector<bool> pinned;
};

class CPhysicsSystemController final : public IPhysicsSystemController, public IAnimatedSystemOwner
{
public:
    class CSkeletonBinding;

    // The map object of one entity of the controller: the grid registers it
    // so agents and navigation find the piece. It owns the entity: its
    // destruction clears the entity's back pointer, detaches it when still
    // attached and removes it from the world.
    class CEntityController final : public CEntityMapObject
    {
    public:
        explicit CEntityController(IWorldStaticMesh& mesh);
        ~CEntityController() override;
        CEntityController(const CEntityController&) = delete;
        CEntityController& operator=(const CEntityController&) = delete;

        // The entity's centre of mass.
        Vec3 GetPosition() override;
        CEntity* GetEntity() override;
        AABB GetBoundingBox() override;
        IWorldStaticMesh& GetMesh() const { return m_mesh; }

    private:
        IWorldStaticMesh& m_mesh;
    };

    // The result of a break: bit 0 success, bit 1 the broken entity's part
    // was destroyed, bit 2 new entities were made; the index in the entity
    // list of the first new entity (-1 when nothing was examined).
    struct CBreakInfo
    {
        static constexpr uint32_t SUCCESS = 1;
        static constexpr uint32_t PARENT_DESTROYED = 2;
        static constexpr uint32_t NEW_ENTITIES = 4;

        uint32_t flags = 0;
        int32_t newEntitiesIndex = -1;

        bool IsSuccess() const { return (flags & SUCCESS) != 0; }
        bool IsParentEntityDestroyed() const { return (flags & PARENT_DESTROYED) != 0; }
        bool ChangedSomething() const { return (flags & (PARENT_DESTROYED | NEW_ENTITIES)) != 0; }
        int32_t NewEntitiesIndex() const { return newEntitiesIndex; }
    };

    // One successful break: the part and the child slot (-1: the whole part).
    struct SBreakRecord
    {
        int32_t part;
        int32_t slot;
    };

    // The entity info category of a system part's body and of an
    // attachment's body.
    static constexpr uint32_t kPartCategory = 0x20000000u;
    static constexpr uint32_t kAttachmentCategory = 0x40000000u;
    // The agent event sent for every entity the controller removes.
    static constexpr int32_t SUBENTITY_BEING_DESTROYED = 11;

    // world and resources (where the system takes its asset, mesh and
    // groups) must outlive the controller; the world's services give the
    // entity kinds, the agents manager (registry, grid), animation, saves
    // and the physics world.
    CPhysicsSystemController(CWorld& world, const SPhysicsObjectResources& resources, int32_t ownerId);
    ~CPhysicsSystemController() override;
    CPhysicsSystemController(const CPhysicsSystemController&) = delete;
    CPhysicsSystemController& operator=(const CPhysicsSystemController&) = delete;

    // ---- Building and the world

    // Builds the system and, when asked, an entity per listed part (outside
    // the world), replaying the break history first. Always true: a second
    // call is refused with a warning, and a system that cannot be built
    // (missing asset or mesh) warns with both paths and leaves the
    // controller without entities. The unread flag is never read.
    bool InitializePhysicSystem(const String& assetPath, const String& meshPath, const Vec3& position,
                                const Quaternion& rotation, int32_t groupHigh, int32_t groupLow, float massScale,
                                int32_t qualityType, int32_t renderLayer, const String& materialSet, bool unread,
                                bool createEntities);
    // Entities into the world and the grid, the controller into the
    // registry; the skeleton binding's proxy and skeleton too.
    void AttachToWorld();
    void DetachFromWorld();
    // Re-keys the registry item and gives every entity the new agent id.
    void SetOwner(int32_t id);
    int32_t GetOwnerId() const { return m_ownerId; }

    // ---- Entities

    uint32_t GetEntitiesCount() const { return m_entities.Count(); }
    // Null for an index outside the entities.
    CEntity* GetEntityAt(int32_t index) const;
    // The skeleton binding's proxy; null without a binding.
    CEntity* GetRootEntity() const;
    // The index of the first entity whose dynamic body has that name; -1.
    int32_t GetEntityIndexByName(const String& bodyName) const;
    // The body name of an entity's dynamic body; empty when out of range or
    // without one.
    String GetEntityNameByIndex(int32_t index) const;
    // The same for the entity of that world index; empty when none.
    String GetEntityNameById(int32_t worldIndex) const;
    bool IsDead() const { return m_entities.Empty(); }
    bool IsPinned() const { return m_pinned; }

    // ---- Bodies

    // Keyframes (true) or releases every whole piece; answers the previous
    // value (the agents manager's pin by owner id).
    bool Pin(bool pinned) override;
    // SetKeyframed on a static mesh's body.
    void PinEntity(bool pinned, CEntity* entity);
    // An impulse on the hit static mesh: at its centre of mass for an
    // explosion, at the hit position for a shot.
    void ApplyForce(const CForceInfo& force);
    void SetVelocity(const Vec3& velocity);
    void SetAngularVelocity(const Vec3& velocity);
    // Of the first static mesh with a body; zero without one. The linear
    // velocity is zero too while the skeleton binding animates.
    Vec3 GetVelocity() const;
    Vec3 GetAngularVelocity() const;
    void SetMaxVelocity(float limit);
    float GetMaxVelocity() const;
    // The plain setters on every static mesh's body that nothing calls yet.
    void SetFriction(float friction);
    void SetAngularDamping(float damping);
    bool HasSurfaceVelocity(CEntity* entity) const;
    Vec3 GetSurfaceVelocity(CEntity* entity) const;
    // Gravity factor of a static mesh's body; true.
    bool SetGravity(CEntity* entity, float factor);
    // Each value >= 0 is applied to a static mesh's body; true.
    bool SetPhysProperties(CEntity* entity, float mass, float linearDamping, float angularDamping, float friction,
                           float restitution);

    // ---- Collision groups and tracking

    // The system's two collision-group words (zero without a system).
    SCollisionGroups Serialize() const;
    // Applies the words when the table had them (nullopt: changes nothing).
    void Deserialize(const std::optional<SCollisionGroups>& groups);
    void UpdateCollisionGroup(int32_t high, int32_t low);
    // Contact reports of a static mesh's body; the axis name's first letter
    // x, y or z picks the axis (else any). False for other entities.
    bool TrackRotation(CEntity* entity, float minDistance, float minAngularSpeed, const String& axis);
    // Gives the entity of the body name the agent id and tracks its
    // constraints; false when no entity has the name.
    bool TrackConstraints(const String& bodyName, float minInterval, float threshold, int32_t compareDirections,
                          int32_t agentId, int32_t useAngularVelocity);
    // The system's information tree (animated while a binding exists).
    void GetSystemInfo(std::vector<std::pair<String, SPhysicsPartInfo>>& out) const;

    // ---- Automatic deletion

    // ScheduleAutoDelete with the flag on every entity.
    void ScheduleForDeletion(bool randomDelay);
    // A static mesh whose countdown is running or ended.
    bool IsEntityDeletionDelayed(CEntity* entity) const;
    // Every entity leaves the world's automatic deletion and dissolves
    // after 0.01 s over 0.9 x "r_dissolve_time".
    void DissolveSubMeshes();
    void ManualDissolve(float amount);
    // Removes the entity (when it is one of this controller's), telling the
    // owner and releasing the owner agent's control of it.
    void DestroySubMesh(CEntity* entity);
    // Turns a skinned mesh's attachment into an entity of the system's part
    // of that name at the attachment's pose; null when no part has the
    // name or its body is already in the world.
    CEntity* CreatePhysicMeshFromAttachment(CEntity* skinnedMesh, int32_t attachmentIndex, bool randomDelay);
    // Whether a piece may be deleted automatically: its body weighs above 0
    // and at most 300 and its part has no constraints; asking the script's
    // "TestAutodelete" (owner id, body name) last when told to.
    bool TestAutoDelete(CPhysicsObject& object, bool askScript) const;
    // Once per world tick after the physics step: removes the entities whose
    // countdown ended (every 0.5 s of game time, when one said so).
    void ProcessExpiredEntities() override;
    void SetEntityExpired() override { m_entityExpired = true; }

    // ---- Entity records (for breaking and attachments)

    // A record for the entity, into the grid and the list.
    void AddEntityController(IWorldStaticMesh& mesh);
    // Finds the entity's record, takes it out of the grid and deletes it;
    // nothing when absent.
    void RemoveEntityController(CEntity& entity);

    // ---- Breaking (PhysicsSystemController_break.cpp)

    CBreakInfo Break(const CForceInfo& force, bool askScript, bool randomDelay);
    CBreakInfo BreakPassive(CEntity* entity);
    int32_t HistoryBreaksCount() const { return int32_t(m_breakHistory.Count()); }
    // -1 for an index outside the history.
    uint32_t HistoryBreakParentIdx(int32_t index) const;
    int32_t HistoryBreakChildIdx(int32_t index) const;
    void HistoryPush(int32_t part, int32_t slot);

    // ---- Bounds (PhysicsSystemController_bounds.cpp)

    // The union of the shown entities' boxes, computed once a frame.
    const AABB& GetBounds();
    // The union over the entities of those body names (all: GetBounds).
    AABB GetBoundsOfEntities(const std::vector<String>* bodyNames);
    bool IsBoundingBoxCornerVisible(const Vec3& eye, int32_t ignoredId, int32_t corner, float margin);
    float NearestBoundingBoxBorder(const Vec3& eye, float margin);
    float BoundingBoxSelected(const std::vector<String>* bodyNames, float margin);
    Vec3 GetCenterOfBoundingBox(const std::vector<String>* bodyNames);

    // ---- Animation (SkeletonBinding.cpp)

    // Replaces any binding (the old one leaves the world first) with one on
    // a new skeleton; false without an agent of the owner id or a blend-tree
    // definition of the animated-system classes (the binding stays).
    bool CreateSkeleton(const CScriptObject& definition, const String& skeletonName, const Vec3& position,
                        const Quaternion& rotation, bool raiseMaxVelocity, bool dynamicAnimation);
    IWorldAnimatedSkeleton* GetSkeleton() const override;
    // The binding's state is not off.
    bool IsAnimating() const override;
    bool AnimatesEntity(const CEntity& entity) const override;
    CSkeletonBinding* GetSkeletonBinding() const { return m_binding.get(); }
    bool PlayAnimation(const String& name);
    bool PlayCustomAnimationFile(const String& file, float value, bool flag);
    bool IsAnimationPlaying(const String& name) const;
    bool IsCustomAnimationRunning() const;
    bool SetAnimationSpeed(const String& name, float speed);
    float GetAnimationLength(const String& name) const;
    float GetAnimationProgress(const String& name) const;
    void EnableAnimation(bool enabled);
    void EnableDynamicAnimation(bool enabled);
    void DisableAnimationOnEntity(int32_t worldIndex);
    void DynamicAnimationPrepare();
    void DynamicAnimationCleanup();
    void DynamicAnimationBreak();
    // Empty without a binding.
    SAnimationState SerializeAnimationState() const;
    // False without a binding or outside a save-game load.
    bool DeserializeAnimationState(const SAnimationState& state);
    // Zero / identity without a binding or such attachment.
    Vec3 GetAttachmentPosition(const String& attachment) const;
    Quaternion GetAttachmentOrientation(const String& attachment) const;
    // IAnimatedSystemOwner: the blend tree's custom animations.
    void SetAnimationEnabled(bool enabled) override;
    // The binding's per-tick step (nothing without one).
    void StepSkeletonBinding() override;

    // ---- IPhysicsSystemController (path movers)

    uint32_t GetEntityCount() override { return m_entities.Count(); }
    CEntity* GetEntity(uint32_t index) override { return GetEntityAt(int32_t(index)); }
    uint32_t GetEntityWorldIndexByName(const String& name) override;

    // ---- For the binding, breaking and tests

    CWorld& GetWorld() const { return m_world; }
    CPhysicsSystem* GetSystem() const { return m_system.get(); }
    const TDynArray<CEntityController*>& GetEntityControllers() const { return m_entities; }
    const TDynArray<SBreakRecord>& GetBreakHistory() const { return m_breakHistory; }
    // The entity's static-mesh face and dynamic body; null when it has none.
    IWorldStaticMesh* StaticMeshOf(CEntity* entity) const;
    static CPhysicsObject* BodyOf(IWorldStaticMesh& mesh);
    // The body name of the entity's dynamic body; empty for anything else.
    String BodyNameOf(CEntity& entity) const;

private:
    friend class CSkeletonBinding;

    // An entity for the part's body, showing the sub-mesh named like the
    // body from meshPath; the body gets its entity info (category) and
    // surface velocity and goes to the entity. Null when no kind exists.
    IWorldStaticMesh* MakePartEntity(uint32_t part, const String& meshPath, const String& subMesh,
                                     const String& materialSet, uint32_t category);
    // Attaches the new entity, lets it take its body's pose and adds its
    // record.
    void AddPartEntity(IWorldStaticMesh& mesh);
    // Tells the owner, detaches the entity and removes its record.
    void RemovePieceEntity(CEntity& entity);
    void SendSubentityDestroyed(CEntity& entity) const;
    // The entity that owns the part's body; null when none does.
    CEntity* EntityOfPart(uint32_t part) const;
    int32_t FindEntityController(const CEntity& entity) const;
    void DeleteEntityController(uint32_t index);
    void RegisterController();
    void UnregisterController();
    CMapObjectGrid* Grid() const;
    CPhysicsWorld* PhysicsWorld() const;
    float GameTime() const;
    void ReplayHistory(TDynArray<uint32_t>& listed);
    void RestoreHistoryVisibility(const TDynArray<uint32_t>& listed);
    void PushHistory(int32_t part, int32_t slot) { m_breakHistory.PushBack({part, slot}); }
    // ---- Breaking's shared steps (PhysicsSystemController_break.cpp)

    // One break in progress: the hit static mesh, its part body and what
    // the breaks did so far.
    struct SBreakRun
    {
        IWorldStaticMesh* mesh = nullptr;
        CPhysicsObjectDynamic* body = nullptr;
        uint32_t part = 0;
        // The whole body's sub-mesh was shown and the part has children.
        bool wholeShown = false;
        bool destroyed = false;
        uint32_t flags = 0;
        uint32_t removed = 0;
        TDynArray<uint32_t> destroyedParts;
        TDynArray<uint32_t> activated;
    };
    using PieceHook = std::function<void(CPhysicsObjectDynamic& piece, IWorldStaticMesh& mesh)>;
    // The entity's part body when it is a part of this system; hides the
    // whole body's sub-mesh when its children take over.
    bool BeginBreak(CEntity* entity, SBreakRun& run);
    // BreakPart of the slot, the children's sub-meshes shown (once), and an
    // entity for every activated piece: beforeAdding runs before it enters
    // the world, afterAdding after.
    void BreakSlot(SBreakRun& run, int32_t slot, const PieceHook& beforeAdding, const PieceHook& afterAdding);
    // BreakSlot slot by slot until the part is destroyed or destroys
    // another, each effective slot pushed to the history.
    void BreakEverySlot(SBreakRun& run, const PieceHook& beforeAdding, const PieceHook& afterAdding);
    // The entities of the destroyed parts leave; the result's entity index.
    void FinishBreak(SBreakRun& run, CBreakInfo& info, uint32_t countBefore);
    void ShowChildMeshes(IWorldStaticMesh& mesh, CPhysicsObjectDynamic& body);
    void RefreshBody(CPhysicsObjectDynamic& body);
    template <typename TEach>
    void ForEachStaticMeshBody(TEach each) const;

    CWorld& m_world;
    IWorldEntityKinds& m_kinds;
    SPhysicsObjectResources m_resources;
    std::unique_ptr<CPhysicsSystem> m_system;
    std::unique_ptr<CSkeletonBinding> m_binding;
    float m_nextExpiryCheck = 0.0f;
    bool m_pinned = false;
    bool m_entityExpired = false;
    // Owned records, in creation order; the index is the script's entity
    // index.
    TDynArray<CEntityController*> m_entities;
    int32_t m_ownerId;
    TDynArray<SBreakRecord> m_breakHistory;
    CGeometryRes* m_meshRes = nullptr;
    String m_meshPath;
    int32_t m_renderLayer = 0;
    String m_materialSet;
    AABB m_bounds = AABB::Empty();
    bool m_boundsValid = false;
    bool m_initialised = false;
    bool m_registered = false;
};
