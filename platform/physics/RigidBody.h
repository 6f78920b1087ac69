#pragma once
// The kit's rigid body: a shape with a pose, a motion and a record of our
// own {user data, name, properties, filter word, motion type, quality,
// stored settings}.
//
// Motion types: dynamic (any of the three inertia kinds: the back-end
// simulates them alike); keyframed, moved by its own velocities every
// substep and pushing dynamic bodies without being pushed; fixed, which
// keeps its mass and inertia for a later switch back; character, dynamic but
// kept upright (it never rotates). Qualities MOVING to BULLET (4 to 6) use
// continuous collision against fast tunnelling.
//
// Compact values: dampings and gravity factor are kept as halves, velocity
// limits as 8-bit codes (CompactValues.h); getters answer the kept value.
// Dampings are per second (velocity scaled by e^(-damping * dt)). Limits are
// applied after each substep.
//
// Threads: a body in a world is changed under the world's lock (every
// operation here takes it); the engine changes bodies on the thread that
// steps the world, between steps. Job threads reach bodies only through the
// world's queries.

#include "platform/physics/Base.h"
#include "platform/physics/Math.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kit
{

class BodyActivationListener;
class BodyBridge;
class BodyListener;
class CharacterBody;
class Constraint;
class ContactListener;
class Shape;
class World;

enum MotionType : int32_t
{
    MOTION_INVALID = 0,
    MOTION_DYNAMIC = 1,
    MOTION_SPHERE_INERTIA = 2,
    MOTION_BOX_INERTIA = 3,
    MOTION_KEYFRAMED = 4,
    MOTION_FIXED = 5,
    MOTION_THIN_BOX_INERTIA = 6,
    MOTION_CHARACTER = 7,
};

enum QualityType : int32_t
{
    QUALITY_INVALID = -1,
    QUALITY_FIXED = 0,
    QUALITY_KEYFRAMED = 1,
    QUALITY_DEBRIS = 2,
    QUALITY_DEBRIS_SIMPLE_TOI = 3,
    QUALITY_MOVING = 4,
    QUALITY_CRITICAL = 5,
    QUALITY_BULLET = 6,
    QUALITY_USER = 7,
    QUALITY_CHARACTER = 8,
    QUALITY_KEYFRAMED_REPORTING = 9,
};

// Whether a motion change wakes the body.
enum Activation : int32_t
{
    DO_NOT_ACTIVATE = 0,
    ACTIVATE = 1,
};

// How a world re-checks a body's pairs after its filter word or motion
// changed: FULL finds pairs that now collide and drops those that no longer
// do; DISABLE_ONLY only drops (cheaper, for changes that can only remove).
enum RefilterMode : int32_t
{
    REFILTER_DISABLE_ONLY = 0,
    REFILTER_FULL = 1,
};

// A real number as a property value (its bits in the low 32 bits), and back.
uint64_t PropertyFromReal(float value);
float PropertyToReal(uint64_t value);

struct BodyDesc
{
    const Shape* shape = nullptr;
    Vector4 position;
    Quaternion rotation;
    Vector4 linearVelocity;
    Vector4 angularVelocity;
    MotionType motionType = MOTION_DYNAMIC;
    QualityType qualityType = QUALITY_INVALID;
    float mass = 1.0f;
    // Rows of the local inertia tensor; all zero: computed from the shape.
    Vector4 inertia[3];
    float friction = 0.5f;
    float restitution = 0.4f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float gravityFactor = 1.0f;
    float maxLinearVelocity = 200.0f;
    float maxAngularVelocity = 200.0f;
    float allowedPenetrationDepth = -1.0f;
    uint32_t filterWord = 0;
    std::string name;
};

class RigidBody final : public ReferencedObject
{
public:
    // A body outside any world; desc.shape must not be null (one reference
    // is taken). Fixed and keyframed bodies ignore desc's velocities.
    static RigidBody* Create(const BodyDesc& desc);

    // ---- Record

    // The world the body is in; null outside one.
    World* GetWorld() const { return m_world.load(std::memory_order_acquire); }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    // Numbered properties (key to 64-bit value); a missing key reads 0.
    void SetProperty(uint32_t key, uint64_t value);
    uint64_t GetProperty(uint32_t key) const;
    bool HasProperty(uint32_t key) const;
    void RemoveProperty(uint32_t key);
    const std::map<uint32_t, uint64_t>& GetProperties() const { return m_properties; }
    // The description that makes a copy of the body as it is now (its shape,
    // pose, velocities, motion, settings, filter word and name).
    BodyDesc GetDesc() const;
    // A copy of the body as it is now (GetDesc) with its properties; no
    // user data, outside any world. One reference, the caller's.
    RigidBody* Clone() const;
    // The filter word; changing it here does not re-filter (the world's
    // UpdateCollisionFilter does).
    uint32_t GetCollisionFilterInfo() const { return m_filterWord; }
    void SetCollisionFilterInfo(uint32_t word) { m_filterWord = word; }
    // A number given at creation, rising: the order bodies were made.
    uint64_t GetSerial() const { return m_serial; }
    const Shape& GetShape() const { return *m_shape; }
    // Replaces the shape (one reference taken, the old one's dropped); the
    // inertia is kept. In a world the body's pairs are made afresh.
    void SetShape(const Shape& shape);
    // Tells the back-end the shape's children changed (a list's enable
    // bits): its box is recomputed and a movable body is woken.
    void RefreshShape();

    // ---- Motion

    MotionType GetMotionType() const { return m_motionType; }
    // Changes the motion (in a world: re-filters in mode and, with
    // ACTIVATE, wakes the body). False when it already has that type.
    bool SetMotionType(MotionType type, Activation activation, RefilterMode mode);
    QualityType GetQualityType() const { return m_qualityType; }
    void SetQualityType(QualityType quality);

    Transform GetTransform() const;
    Vector4 GetPosition() const;
    Quaternion GetRotation() const;
    void SetPositionAndRotation(const Vector4& position, const Quaternion& rotation);
    void SetPosition(const Vector4& position);
    void SetRotation(const Quaternion& rotation);
    // The body's transform at a world time between its last two substeps
    // (the swept motion interpolated; clamped to that interval).
    Transform GetInterpolatedTransform(float time) const;

    Vector4 GetLinearVelocity() const;
    Vector4 GetAngularVelocity() const;
    // A change to a non-zero velocity wakes the body; fixed bodies ignore it.
    void SetLinearVelocity(const Vector4& velocity);
    void SetAngularVelocity(const Vector4& velocity);
    // Velocity of a world point moving with the body.
    Vector4 GetPointVelocity(const Vector4& point) const;
    // Impulses change dynamic bodies only; they wake them.
    void ApplyLinearImpulse(const Vector4& impulse);
    void ApplyPointImpulse(const Vector4& impulse, const Vector4& point);
    // An angular impulse (world axes) about the centre of mass.
    void ApplyAngularImpulse(const Vector4& impulse);

    // The stored mass and inertia (for fixed and keyframed bodies, those
    // kept for a switch back).
    float GetMass() const { return m_mass; }
    void SetMass(float mass);
    void GetInertiaLocal(Vector4 rows[3]) const;
    // Rows of the local tensor; the back-end uses the diagonal.
    void SetInertiaLocal(const Vector4 rows[3]);

    float GetLinearDamping() const;
    void SetLinearDamping(float damping);
    float GetAngularDamping() const;
    void SetAngularDamping(float damping);
    float GetGravityFactor() const;
    void SetGravityFactor(float factor);
    float GetMaxLinearVelocity() const;
    void SetMaxLinearVelocity(float limit);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float limit);
    float GetFriction() const;
    void SetFriction(float friction);
    float GetRestitution() const;
    void SetRestitution(float restitution);
    float GetAllowedPenetrationDepth() const { return m_allowedPenetrationDepth; }
    void SetAllowedPenetrationDepth(float depth) { m_allowedPenetrationDepth = depth; }

    // ---- Surface velocity (the kit's surface-velocity utility)

    // The surface moves at velocity (world space) under what touches it,
    // like a conveyor belt, while the body itself stays put; zero: none.
    void SetSurfaceVelocity(const Vector4& velocity);
    Vector4 GetSurfaceVelocity() const { return m_surfaceVelocity; }

    // ---- Activation

    bool IsActive() const;
    void Activate();
    // Puts the body to sleep now (with its island's next check).
    void RequestDeactivation();

    // ---- Listeners and constraints (not owned; remove before deleting)

    void AddContactListener(ContactListener* listener);
    void RemoveContactListener(ContactListener* listener);
    // Contact processing: the body's contact listeners get ContactProcess
    // every substep while it touches something.
    void SetContactProcessing(bool enabled);
    bool IsContactProcessing() const { return m_contactProcessing; }
    void AddActivationListener(BodyActivationListener* listener);
    void RemoveActivationListener(BodyActivationListener* listener);
    void AddBodyListener(BodyListener* listener);
    void RemoveBodyListener(BodyListener* listener);
    const std::vector<ContactListener*>& GetContactListeners() const { return m_contactListeners; }
    const std::vector<BodyActivationListener*>& GetActivationListeners() const { return m_activationListeners; }
    const std::vector<BodyListener*>& GetBodyListeners() const { return m_bodyListeners; }
    // The constraints that name this body (in a world or not).
    const std::vector<Constraint*>& GetConstraints() const { return m_constraints; }

    BodyBridge& GetBridge() const { return *m_bridge; }
    // The character body this body belongs to (CharacterBody.h); null for
    // plain bodies.
    CharacterBody* GetCharacter() const { return m_character; }

private:
    friend class World;
    friend class CharacterBody;
    friend class Constraint;
    friend class BulletWorld;

    explicit RigidBody(const BodyDesc& desc);
    ~RigidBody() override;

    // Applies the motion type, mass, damping and gravity to the back-end.
    void ApplyMotion();
    void ApplyDamping();
    void ApplyGravity();
    void ApplyQuality();
    // The lock of the body's world, or none.
    class Guard;

    BodyBridge* m_bridge;
    const Shape* m_shape;
    std::atomic<World*> m_world{nullptr};
    void* m_userData = nullptr;
    std::string m_name;
    std::map<uint32_t, uint64_t> m_properties;
    uint32_t m_filterWord;
    uint64_t m_serial;
    MotionType m_motionType;
    QualityType m_qualityType;
    float m_mass;
    Vector4 m_inertia[3];
    uint16_t m_linearDamping;
    uint16_t m_angularDamping;
    uint16_t m_gravityFactor;
    uint8_t m_maxLinearVelocity;
    uint8_t m_maxAngularVelocity;
    float m_allowedPenetrationDepth;
    bool m_contactProcessing = false;
    bool m_hasSurfaceVelocity = false;
    Vector4 m_surfaceVelocity;
    // Synthesis state kept by the world between substeps.
    bool m_wasActive = false;
    bool m_outsideBroadphase = false;
    Transform m_previousTransform;
    float m_previousTime = 0.0f;
    float m_currentTime = 0.0f;
    std::vector<ContactListener*> m_contactListeners;
    std::vector<BodyActivationListener*> m_activationListeners;
    std::vector<BodyListener*> m_bodyListeners;
    std::vector<Constraint*> m_constraints;
    CharacterBody* m_character = nullptr;
};

} // namespace kit
