#pragma once
// The kit's character rigid body: a dynamic body that walks. It never turns
// (angular factor 0, motion MOTION_CHARACTER while it is not suspended),
// bounces off nothing (restitution 0) and feels no world gravity: the
// character controllers integrate their own vertical velocity and hand the
// body the velocity to keep for the frame.
//
// What the back-end does for it each substep (the world calls the hooks,
// World_step.cpp):
// - before the substep the asked velocity is applied again, so contacts
//   met in one substep do not leave the body stuck for the rest of the
//   frame; while the body touches a dynamic body the change is capped at
//   maxForce * h / mass, so a character pushes others with at most its
//   maximum force;
// - contact points steeper than the maximum slope lose their friction: such
//   a surface does not hold the body up, it slides down it.
//
// The support check looks for surfaces within the support distance below
// the body: the contact points of the body at its place within that
// distance (the back-end's closest points; this stands for the kit's
// manifolds plus its short downward sweep). A point counts when its normal
// faces up and the body's motion over the step does not carry it further
// away than the support distance. Points within the slope support the body;
// only steeper ones let it slide.
//
// Settings the back-end has no use for are recorded as given and read back
// (unwelding height offset factor, simplex solver speed, hard support
// distance): the back-end welds mesh contacts itself, solves contacts with
// its own solver, and the support check keeps every point within the
// support distance.
//
// Threads: as RigidBody (the owning world's thread, under its lock).

#include "platform/physics/Base.h"
#include "platform/physics/Math.h"

#include <cstdint>

namespace kit
{

class GroupFilter;
class RigidBody;
class Shape;

struct CharacterBodyDesc
{
    // Must not be null (one reference taken by the body).
    const Shape* shape = nullptr;
    Vector4 position;
    Quaternion rotation;
    float mass = 100.0f;
    float friction = 0.0f;
    float maxLinearVelocity = 100.0f;
    float allowedPenetrationDepth = -0.1f;
    Vector4 up{0.0f, 0.0f, 1.0f};
    // Radians from up; surfaces steeper than this only let the body slide.
    float maxSlope = 1.0471976f;
    // Newtons; 0 or less: no cap.
    float maxForce = 1000.0f;
    float unweldingHeightOffsetFactor = 0.5f;
    float maxSpeedForSimplexSolver = 10.0f;
    float supportDistance = 0.1f;
    float hardSupportDistance = 0.0f;
    uint32_t filterWord = 0;
};

enum SupportState : int32_t
{
    SUPPORT_UNSUPPORTED = 0,
    SUPPORT_SLIDING = 1,
    SUPPORT_SUPPORTED = 2,
};

struct SurfaceInfo
{
    SupportState state = SUPPORT_SUPPORTED;
    Vector4 normal{0.0f, 0.0f, 1.0f};
    // The velocity of the supporting surface under the body.
    Vector4 velocity;
    // How far the closest supporting point lies below the body.
    float distanceExcess = 0.0f;
    // The surface belongs to a body that moves by simulation.
    bool dynamic = false;
};

class CharacterBody final : public ReferencedObject
{
public:
    // A character body outside any world (motion MOTION_CHARACTER).
    static CharacterBody* Create(const CharacterBodyDesc& desc);

    // The rigid body; add it to a world like any other. It holds no
    // reference back: the character keeps the body alive.
    RigidBody& GetRigidBody() const { return *m_body; }
    // The settings as given (the shape as created; later shape changes are
    // the rigid body's).
    const CharacterBodyDesc& GetDesc() const { return m_desc; }

    float GetMaxSlope() const { return m_desc.maxSlope; }
    void SetMaxSlope(float radians) { m_desc.maxSlope = radians; }
    float GetMaxForce() const { return m_desc.maxForce; }
    void SetMaxForce(float force) { m_desc.maxForce = force; }

    // The velocity the body keeps for the next dt seconds of steps (applied
    // now and again before each substep). Outside character motion (a
    // keyframed, suspended body) it is the body's plain velocity.
    void SetLinearVelocity(const Vector4& velocity, float dt);
    Vector4 GetLinearVelocity() const;

    // The support state over a step of dt (see the head). A body outside a
    // world is unsupported.
    void CheckSupport(float dt, SurfaceInfo& out) const;

private:
    friend class World;
    explicit CharacterBody(const CharacterBodyDesc& desc);
    ~CharacterBody() override;

    // The world's hooks: before a substep of h starting at world time
    // time; a contact normal (facing the body) the body may stand on.
    void BeforeSubstep(float h, float time);
    bool IsWalkable(const Vector4& normal) const;

    CharacterBodyDesc m_desc;
    RigidBody* m_body = nullptr;
    Vector4 m_asked;
    // The asked velocity holds until this world time.
    float m_askedUntil = -1.0f;
    bool m_touchingDynamic = false;
};

// The twelve-sided prism of the character controllers: the convex hull of
// 26 points, the bottom centre, twelve points at radius r (every 30
// degrees from 30 to 360) at height offset and twelve at height - offset,
// and the top centre. points receives the 26 points in that order.
void MakePrismPoints(float radius, float height, float offset, Vector4 points[26]);

} // namespace kit
