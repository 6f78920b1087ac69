#pragma once
// CPhysicsSystem: a breakable or animated object of several rigid bodies.
// A kit asset (CHavokRes) gives the bodies and their constraints, a physics
// mesh resource (CPhysicsShapeRes) the render-accurate collision geometry
// and the part tree. Each part body gets a list shape carrying its own and,
// for a shootable part, its unbroken children's shapes; filter words keep
// the pieces of one object apart; each part is presented as a
// CPhysicsObjectDynamic.
//
// List children of a part with c children: 0 the part's asset shape, 1..c
// the children's asset shapes, c + 1 the part's mesh shape, c + 2..2c + 1
// the children's mesh shapes (2 children in all for a part that is not
// shootable or has none).
//
// The part tree comes from the resource (pre-order, each mesh with its
// number of direct children). Init checks it before any walk: every
// subtree must lie inside the mesh list and no part deeper than 15 (the
// filter words' sub-system ids hold 2 * depth + 1).
//
// Ownership: the system holds one reference to its asset copy, asset and
// mesh resources; bodies and constraints are not taken out of the world by
// the destructor (the owner removes the parts first). Objects that no
// entity took (CPhysicsObjectDynamic::MarkOwnedByEntity) are deleted with
// the system; the others belong to their entities (their system pointer is
// cleared).
//
// Threads: the thread that owns the physics world.

#include "core/DynArray.h"
#include "core/String.h"
#include "physics/objects/PhysicsObject.h"
#include "platform/physics/Math.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kit
{
class Constraint;
class ListShape;
class PhysicsSystem;
class RigidBody;
class Shape;
class TransformShape;
} // namespace kit

class CEntity;
class CPhysicsContactListener;
class CPhysicsWorld;

enum EPhysicsPartType : uint32_t
{
    PPT_UNKNOWN = 0,
    PPT_SHOOTABLE = 1,
    PPT_DESTRUCTIBLE = 2,
};

enum EPhysicsPartState : uint32_t
{
    PPS_UNKNOWN = 1,
    PPS_NOT_ACTIVE = 2,
    PPS_ACTIVE = 4,
    PPS_DESTROYED = 8,
    // Kept beside the state: the part's break has been processed.
    PPS_BREAK_PROCESSED = 16,
};

// The information tree of a system (GetSystemInfo), which the script
// natives turn into tables: per part its state and type names (empty:
// none), the animation flag and its children keyed by body name. (A pair
// of a type still being defined is not allowed, hence the child record.)
struct SPhysicsPartChild;
struct SPhysicsPartInfo
{
    String state;
    String type;
    bool animated = false;
    std::vector<SPhysicsPartChild> children;
};
struct SPhysicsPartChild
{
    String name;
    SPhysicsPartInfo info;
};

class CPhysicsSystem
{
public:
    static constexpr uint32_t MaxPartDepth = 15;

    struct SPhysicsPart
    {
        kit::RigidBody* body = nullptr;
        CPhysicsObjectDynamic* object = nullptr;
        uint32_t type = PPT_UNKNOWN;
        uint32_t state = 0;
        bool isRoot = false;
        bool noCollideSameDepth = false;
        bool sharedGroup = false;
        uint32_t depth = 0;
        uint32_t childCount = 0;
        uint32_t firstChild = 0;
        uint32_t brokenCount = 0;
        uint32_t linkCount = 0;
        uint32_t firstLink = 0;
        uint32_t firstConstraint = 0;
        uint32_t constraintCount = 0;
        kit::Transform inverseInitialTransform;
        kit::TransformShape* meshShape = nullptr;
        const kit::Shape* assetShape = nullptr;
        kit::ListShape* listShape = nullptr;
    };

    struct SPhysicsConstraint
    {
        kit::Constraint* instance = nullptr;
        // In the world while 2; starts at 1 for a constraint to the world.
        uint32_t useCount = 0;
    };

    // owner: the controller that owns the system (not owned, may be null).
    explicit CPhysicsSystem(void* owner = nullptr) : m_owner(owner) {}
    ~CPhysicsSystem();
    CPhysicsSystem(const CPhysicsSystem&) = delete;
    CPhysicsSystem& operator=(const CPhysicsSystem&) = delete;

    // Builds the system and places it; activeParts receives the top-level
    // parts made active. False when the asset, its system or the mesh is
    // missing, or the mesh's part tree is malformed (too deep, or child
    // counts running past the mesh list); everything taken is released.
    // qualityType outside 2..6 becomes 2.
    bool Init(const SPhysicsObjectResources& resources, const String& assetPath, const String& meshPath,
              const kit::Vector4& position, const kit::Quaternion& rotation, TDynArray<uint32_t>& activeParts,
              float massScale, int32_t qualityType);

    // World membership of a part and its constraints.
    void AddPart(CPhysicsWorld& world, uint32_t part);
    void RemovePart(CPhysicsWorld& world, uint32_t part);

    // Stored unless lo holds a layer bit of 0x44052a1e.
    void SetCollisionLayers(uint32_t hi, uint32_t lo);
    void GetCollisionLayers(uint32_t& hi, uint32_t& lo) const
    {
        hi = m_collisionGroupHi;
        lo = m_collisionGroupLo;
    }
    // Rewrites the list children's words to a bare layer (not stored).
    void UpdateCollisionLayers(uint32_t hi, uint32_t lo);
    void UpdatePartCollisionLayers(uint32_t part, uint32_t hi, uint32_t lo);
    String GetAssetPath() const;

    // ---- Parts

    uint32_t GetPartCount() const { return uint32_t(m_parts.size()); }
    const SPhysicsPart& GetPart(uint32_t part) const { return m_parts[part]; }
    kit::RigidBody* GetPartBody(uint32_t part) const { return part < m_parts.size() ? m_parts[part].body : nullptr; }
    void ClearPartObject(uint32_t part);
    // The i-th child by walking the tree; -1 when there is none.
    int32_t GetChildPart(uint32_t part, uint32_t i) const;
    // The i-th entry of the part's children range; -1 for i -1 or outside.
    int32_t GetChildPartIndex(uint32_t part, int32_t i) const;
    uint32_t GetSubtreeSize(uint32_t part) const;
    // The first part whose body name up to its first '.' equals name,
    // ASCII case ignored; -1 when none.
    int32_t FindPartByName(const String& name) const;
    const std::vector<uint32_t>& GetLinks() const { return m_links; }
    const std::vector<SPhysicsConstraint>& GetConstraints() const { return m_constraints; }
    const std::vector<uint32_t>& GetPartConstraints() const { return m_partConstraints; }
    uint16_t GetSystemGroup() const { return m_systemGroup; }
    int32_t GetQualityType() const { return m_qualityType; }
    CPhysicsShapeRes* GetShapeRes() const { return m_shapeRes; }
    void* GetOwner() const { return m_owner; }

    // ---- Breaking (PhysicsSystem_break.cpp)

    // Appends to destroyed and activated; true when part ended destroyed.
    bool BreakPart(uint32_t part, int32_t slot, TDynArray<uint32_t>& destroyed, TDynArray<uint32_t>& activated);
    void BreakOffChild(uint32_t part, uint32_t slot);
    void PlaceChild(uint32_t part, uint32_t slot);
    void SetListChildEnabled(uint32_t part, uint32_t index, bool enabled);
    void SetChildAssetShapeEnabled(uint32_t part, uint32_t slot, bool enabled);
    void SetChildMeshShapeEnabled(uint32_t part, uint32_t slot, bool enabled);
    bool IsChildAssetShapeEnabled(uint32_t part, uint32_t slot) const;
    // Reads the slot the setter writes (list index slot + c + 2).
    bool IsChildMeshShapeEnabled(uint32_t part, uint32_t slot) const;
    int32_t ChildSlotFromShapeKey(uint32_t part, int32_t key) const;
    int32_t ChildPartFromShapeKey(uint32_t part, int32_t key) const;
    uint32_t SetPartState(uint32_t part, uint32_t state);
    void CollectActiveParts(TDynArray<uint32_t>& out) const;
    // Deletes the objects of destroyed parts (contact subscriptions first).
    void DeleteDestroyedObjects(CPhysicsContactListener* contacts);
    bool IsAnyTopLevelActive() const;
    // The first top-level part whose object's body is named name gets the
    // pose and becomes active; its index, or 0 when none matches.
    uint32_t PlaceRootByName(const String& name, const kit::Vector4& position, const kit::Quaternion& rotation);
    // Moves every body of the system by (position, rotation).
    void TransformSystem(const kit::Vector4& position, const kit::Quaternion& rotation);
    // The constraints in use (use count not 0) one of whose bodies belongs
    // to the entity (its entity info's owner), in constraint order.
    void CollectEntityConstraints(const CEntity& entity, std::vector<kit::Constraint*>& out) const;
    // The n-th of those, or null.
    kit::Constraint* GetEntityConstraint(const CEntity& entity, uint32_t n) const;
    // Subscribes the object's body to the physics world's contact reports
    // (CPhysicsContactListener::RegisterEntity) with the two thresholds
    // consulted there (minimum distance, minimum angular speed; the kept
    // second threshold is 0), the report flags and the axis code (0 any,
    // 1 x, 2 y, 3 z); false without a body or when the listener refuses.
    bool TrackEntityContacts(CPhysicsWorld& world, CPhysicsObject& object, float minDistance, float minAngularSpeed,
                             uint8_t flags, uint8_t axis) const;
    // Tracks every constraint CollectEntityConstraints gives for the entity
    // with the physics world's constraint listener; true when there was one.
    bool TrackEntityConstraints(CPhysicsWorld& world, const CEntity& entity, float minInterval, float threshold,
                                bool compareDirections, bool useAngularVelocity) const;
    // The tree of the root parts keyed by body name.
    void GetSystemInfo(std::vector<std::pair<String, SPhysicsPartInfo>>& out, bool animated) const;

private:
    bool CheckTree(const CPhysicsShapeRes& shapes) const;
    void BuildParts(const SPhysicsObjectResources& resources, float massScale);
    void BuildConstraints();
    void BuildChildren();
    void BuildLinks();
    void BuildPartShapes(const SPhysicsObjectResources& resources);
    void DisableInitialChildren();
    void Place(const kit::Vector4& position, const kit::Quaternion& rotation, TDynArray<uint32_t>& activeParts);
    void ReleaseAll();
    void Activate(uint32_t part);
    SPhysicsPartInfo PartInfo(uint32_t part, bool animated) const;
    String BodyName(uint32_t part) const;

    std::vector<SPhysicsPart> m_parts;
    std::vector<uint32_t> m_partConstraints;
    std::vector<SPhysicsConstraint> m_constraints;
    std::vector<uint32_t> m_children;
    std::vector<uint32_t> m_links;
    kit::PhysicsSystem* m_physicsSystem = nullptr;
    CHavokRes* m_havokRes = nullptr;
    CPhysicsShapeRes* m_shapeRes = nullptr;
    void* m_owner;
    uint16_t m_systemGroup = 0;
    uint32_t m_collisionGroupHi = 16;
    uint32_t m_collisionGroupLo = 32;
    int32_t m_qualityType = 2;
};
