#pragma once
// CPhysicsCharacter: the physics of one creature that walks, runs or flies.
// It owns a kit character body (platform/physics/CharacterBody.h) whose
// shape is a list of slotted capsules, cylinders and twelve-sided prisms,
// and turns the velocity the creature's movement behaviour asks for into
// the body's velocity once a frame. The kinds (PlayerPhysicsCharacter.h,
// NPCPhysicsCharacter.h) add the update; this base holds the shapes, the
// body, world membership, suspension, force acceptance and the queries.
//
// It is the user data of its body (kind 4): the border, physics triggers
// and water volumes find the owner's agent through it. The body carries the
// world-object property 0 = 1, by which characters recognise each other.
//
// Suspension: reasons in suspendFlags (0x80 one-step move, 0x08 and 0x10
// just added to the world, the rest the behaviours') and held. The first
// reason makes the body keyframed, the last one cleared makes it a
// character body again.
//
// Life: construct, CreateBody, AddToWorld; each frame the kind's update
// before the physics step and PostStep after it; RemoveFromWorld and
// destruction end it. The owner and the host are not owned and must outlive
// the character; the owner may be null (nothing is reported). Main thread.

#include "core/Vec3.h"
#include "physics/PhysicsCharacterHost.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Math.h"
#include "platform/physics/World.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kit
{
class GroupFilter;
class ListShape;
class Shape;
} // namespace kit

class CPhysicsWorld;
class IWorldAgent;
class IWorldDrawing;

// Shape kinds of a character's shape description.
enum ECharacterShapeKind : int32_t
{
    CSK_CAPSULE = 0,
    CSK_CYLINDER = 1,
    CSK_PRISM = 2,
};

struct SCharacterShapeDesc
{
    int32_t kind = CSK_CAPSULE;
    // EPhysicsLayer bits; the lowest set one is the shape's layer.
    uint32_t layerBits = 0;
    float radius = 0.0f;
    float height = 0.0f;
    float bottomOffset = 0.0f;
    // The player's stance set (1: small capsule).
    int32_t kindFlag = 0;
};

class CPhysicsCharacter : public CPhysicsUserData
{
public:
    // Suspension reasons the character sets itself.
    static constexpr uint16_t SuspendAddedFirst = 0x08;
    static constexpr uint16_t SuspendAddedSecond = 0x10;
    static constexpr uint16_t SuspendMoveTo = 0x80;

    // The movement behaviour that owns the character.
    class COwner
    {
    public:
        virtual ~COwner() = default;
        // The owner's agent; null when it has none.
        virtual IWorldAgent* GetAgent() = 0;
        virtual void OnVelocityHigh(const Vec3& velocity) = 0;
        virtual void OnFallenFromHeight(float speed) = 0;
        virtual void OnFalling() = 0;
        // The player's velocity after landing, from the one asked before
        // it (the player's behaviour computes it; default: unchanged).
        virtual Vec3 GetLandingVelocity(const Vec3& desired) { return desired; }
    };

    // world: the physics world the character lives in (its filter gives
    // the shapes' system groups; its queries answer the character's).
    CPhysicsCharacter(COwner* owner, float mass, CPhysicsWorld& world, IPhysicsCharacterHost& host);
    // Clears the body's user data and releases the shapes and the body
    // (remove it from its world first).
    ~CPhysicsCharacter() override;
    CPhysicsCharacter(const CPhysicsCharacter&) = delete;
    CPhysicsCharacter& operator=(const CPhysicsCharacter&) = delete;

    // ---- Virtual operations

    // After each physics step of the frame: ends the just-added suspension
    // over two post-steps, keeps the body upright, reads its velocity back.
    // Nothing in a frame without a step.
    virtual void PostStep();
    virtual void AddToWorld(CPhysicsWorld& world);
    virtual void RemoveFromWorld(CPhysicsWorld& world);
    virtual void SetPosition(const Vec3& position);
    virtual bool IsSupported() { return supported != 0; }
    virtual void AddForce(const Vec3& force, bool set, int8_t priority) = 0;
    // Each returns the slot index.
    virtual uint32_t AddCapsule(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t kindFlag);
    virtual uint32_t AddCylinder(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t kindFlag);
    virtual uint32_t AddPrism(uint32_t layerBits, float radius, float height, float bottomOffset, int32_t kindFlag);
    virtual void SetMaxSpeed(float speed) { maxSpeed = speed; }
    virtual void Stop();
    virtual void RebuildShape();
    virtual float GetBodyMass() const = 0;

    // ---- The behaviours' operations

    // Replaces the body: one shape per description (none: the default
    // capsule of radius 0.5 from 0.5 to 1.5 m).
    void CreateBody(const SCharacterShapeDesc* shapes, uint32_t count, float maxForce, float friction);
    Vec3 GetPosition() const;
    void SetVelocity(const Vec3& velocity);
    // A one-step move to the point, done by the kind's next update.
    void MoveTo(const Vec3& target);
    void SetMass(float value);
    void SetSuspendFlags(uint16_t bits);
    void ClearSuspendFlags(uint16_t bits);
    void Hold();
    void Release();
    bool IsBlocked() const;
    bool IsBodyKeyframed() const;
    bool IsInWorld() const;
    bool IsInWater() const;
    // False when the body (in a world) is sunk deeper than depth into
    // something it collides with (filter: null for the world's own); true
    // outside a world.
    bool IsClearOfContacts(float depth, const kit::GroupFilter* filter) const;
    // Whether the shapes fit at position; with push, one try moved by push
    // along the contact's normal (position then takes the moved point).
    bool FindFreePosition(Vec3& position, float push) const;
    // Whether the shapes placed at point come within tolerance of nothing
    // (the world's own pair rule) but the ground they would stand on: a
    // surface facing up no steeper than maxSlope. True outside a world.
    bool FitsAt(const Vec3& point, float tolerance) const;
    void SetGhostMode(bool on);
    void SwitchShapeLayers(uint32_t layerBits, uint32_t layerMask);
    void ClearShapes();
    // A slot outside the slots is ignored.
    void RemoveShape(uint32_t slot);
    // Accepts a force of the priority this frame (see the .cpp).
    bool AcceptForce(int8_t priority);

    // ---- CPhysicsUserData: the owner's agent and its entity.
    bool GetPlayspaceOwner(int32_t& agentId, uint32_t& worldIndex) const override;
    // The entity the owner's agent controls, so a ray that meets the
    // capsule names the creature it hit.
    CEntity* GetHitEntity() const override;

    // ---- Read access for the behaviours, reports and tests

    kit::CharacterBody* GetCharacterBody() const { return body; }
    kit::RigidBody* GetRigidBody() const;
    const kit::ListShape* GetListShape() const { return listShape; }
    uint32_t GetSlotCount() const { return uint32_t(shapes.size()); }
    const kit::Shape* GetSlotShape(uint32_t slot) const { return slot < shapes.size() ? shapes[slot] : nullptr; }
    uint32_t GetSlotFilterWord(uint32_t slot) const { return slot < shapes.size() ? shapeFilterWords[slot] : 0; }
    const kit::SurfaceInfo& GetSurfaceInfo() const { return surfaceInfo; }
    COwner* GetOwner() const { return owner; }
    CPhysicsWorld& GetPhysicsWorld() const { return m_physics; }

    // ---- Debug views (PhysicsCharacter_draw.cpp)

    // Every capsule of the shape list at the body's position, in colour;
    // answers how many.
    uint32_t DebugDrawShapes(IWorldDrawing& drawing, uint32_t colour) const;
    // vLastVelocityOutput, vLastVelocityInput and linearVelocity as lines
    // from the body's position in these colours, each named in 3D text at
    // its end.
    void DebugDrawVelocities(IWorldDrawing& drawing) const;
    static constexpr uint32_t kDebugOutputColour = 0xFFFF0000;
    static constexpr uint32_t kDebugInputColour = 0xFF00FF00;
    static constexpr uint32_t kDebugLinearColour = 0xFF0000FF;

    float mass;
    float maxSpeed = 1.0f;
    float maxSlope = 60.0f;
    float lastGroundTime = 0.0f;
    Vec3 platformVelocity;
    Vec3 groundAngularVelocity;
    Vec3 linearVelocity;
    Vec3 vLastVelocityOutput;
    Vec3 vLastVelocityInput;
    Vec3 target;
    uint16_t suspendFlags = 0;
    uint8_t pendingAddBit = 0;
    uint8_t held = 0;
    uint8_t arrived = 0;
    uint8_t wasSupported = 0;
    uint8_t supported = 0;
    uint8_t supportedOrSliding = 0;
    uint8_t setRequest = 0;
    uint8_t pushActive = 0;
    int8_t forcePriority = 0;
    uint32_t forceFrame = 0;

protected:
    void Suspend();
    void Resume();
    // Sets the body's velocity for a time (the body's own velocity when it
    // is suspended).
    void SetBodyVelocity(const Vec3& velocity, float time);
    // The one-step move of a suspended kind's update: the body heads for
    // target over the frame's simulated time (t > 0).
    void IssueMove(const SCharacterFrame& frame);
    // The walkers' post-step end of a one-step move: when the move was
    // issued, clears its reason and the velocities read and given; true
    // when it did.
    bool EndOneStepMove();
    // Scales v down to limit when it is longer.
    static void ClampLength(Vec3& v, float limit);
    // The squared speed below which a push decaying under the force damping
    // is over (the walkers measure it on the ground plane, the flyer in all
    // three axes).
    static constexpr float kPushEndSpeedSq = 0.010000001f;
    // A slot for a new shape: the last freed one or a new one at the end.
    uint32_t AddShape(kit::Shape* shape, uint32_t layerBits);
    // The kit's closest points of the list shape at position within
    // tolerance through filter (null: the world's); nothing outside a world.
    void VisitClosestPoints(const kit::Vector4& position, const kit::GroupFilter* filter, float tolerance,
                            const std::function<void(const kit::CdPoint&)>& visit) const;
    // Re-filters the body in its world after list words changed.
    void RefilterBody(bool onlyRemovesContacts);

    COwner* owner;
    IPhysicsCharacterHost& m_host;
    CPhysicsWorld& m_physics;
    kit::CharacterBody* body = nullptr;
    kit::SurfaceInfo surfaceInfo;
    std::vector<kit::Shape*> shapes;
    std::vector<uint32_t> shapeFilterWords;
    std::vector<uint32_t> freeSlots;
    kit::ListShape* listShape = nullptr;
};
