// The character rigid body: creation, the asked velocity, the support check.
#include "platform/physics/CharacterBody.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"

#include <algorithm>
#include <cmath>

namespace kit
{

CharacterBody* CharacterBody::Create(const CharacterBodyDesc& desc) { return new CharacterBody(desc); }

// The description is turned into a rigid body whose reference this object keeps until its
// destructor. Zero restitution, damping and gravity factor leave the velocity alone between
// substeps, so what SetLinearVelocity asked for is not worn down.
CharacterBody::CharacterBody(const CharacterBodyDesc& desc) : m_desc(desc)
{
    BodyDesc body;
    body.shape = desc.shape;
    body.position = desc.position;
    body.rotation = desc.rotation;
    body.motionType = MOTION_CHARACTER;
    body.qualityType = QUALITY_CHARACTER;
    body.mass = desc.mass;
    body.friction = desc.friction;
    body.restitution = 0.0f;
    body.linearDamping = 0.0f;
    body.angularDamping = 0.0f;
    body.gravityFactor = 0.0f;
    body.maxLinearVelocity = desc.maxLinearVelocity;
    body.allowedPenetrationDepth = desc.allowedPenetrationDepth;
    body.filterWord = desc.filterWord;
    m_body = RigidBody::Create(body);
    // A plain back pointer without a reference; the destructor has to clear it.
    m_body->m_character = this;
    // A walker is never put to sleep by the back-end: it is driven every
    // frame, and a sleeping one would miss the ground leaving under it.
    m_body->GetBridge().setActivationState(DISABLE_DEACTIVATION);
}

CharacterBody::~CharacterBody()
{
    // The rigid body can outlive the character if someone else holds a reference, so the back
    // pointer goes before the reference is given up.
    m_body->m_character = nullptr;
    m_body->RemoveReference();
}

void CharacterBody::SetLinearVelocity(const Vector4& velocity, float dt)
{
    m_asked = velocity;
    const World* world = m_body->GetWorld();
    // The deadline is on the world's clock: asked at time 2.0 with dt 0.016, the velocity holds
    // until 2.016. A negative dt counts as 0, and outside a world the clock reads 0.
    m_askedUntil = (world != nullptr ? world->GetCurrentTime() : 0.0f) + std::max(dt, 0.0f);
    m_body->SetLinearVelocity(velocity);
}

Vector4 CharacterBody::GetLinearVelocity() const { return m_body->GetLinearVelocity(); }

bool CharacterBody::IsWalkable(const Vector4& normal) const
{
    const float upness = normal.Dot3(m_desc.up);
    // For unit vectors the dot product is the cosine of the slope: 0.5 gives 1.0472 radians, just
    // inside the default maximum. Rounding can push it past 1, where acos yields NaN, hence the
    // min; the 1e-5 admits a slope exactly at the limit.
    return upness > 0.0f && std::acos(std::min(upness, 1.0f)) <= m_desc.maxSlope + 1e-5f;
}

void CharacterBody::BeforeSubstep(float h, float time)
{
    if (m_body->GetMotionType() != MOTION_CHARACTER)
        return;
    BodyBridge& b = m_body->GetBridge();
    // Done before the deadline check, so spin is removed even when no asked velocity is in force.
    b.setAngularVelocity(btVector3(0, 0, 0));
    // Small tolerance: a frame's substeps add up to its time only roughly.
    if (time >= m_askedUntil - 1e-5f)
        return;
    const btVector3 asked = ToBt(m_asked);
    const btVector3 current = b.getLinearVelocity();
    btVector3 change = asked - current;
    // A mass of 0 or less is replaced by 1 to keep the division below defined.
    const float mass = m_body->GetMass() > 0.0f ? m_body->GetMass() : 1.0f;
    if (m_touchingDynamic && m_desc.maxForce > 0.0f)
    {
        // The largest speed change the force can give in one substep: 1000 N over 1/60 s on 100 kg
        // is about 0.167 m/s.
        const float cap = m_desc.maxForce * h / mass;
        // Passing this test also means the change is longer than zero, so the division is defined.
        // Scaling keeps its direction and cuts its length to the cap.
        if (change.length2() > cap * cap)
            change *= cap / change.length();
    }
    b.setLinearVelocity(current + change);
    // Setting a velocity in Bullet does not wake a body by itself.
    b.activate(true);
}

// Sorts the closest points into walkable and too steep, summing each group's normals. One walkable
// point is enough for support, and the steep ones are then ignored; they decide the result only
// when they are alone.
void CharacterBody::CheckSupport(float dt, SurfaceInfo& out) const
{
    // SurfaceInfo defaults to supported, so the state must be overwritten before the early return
    // for a body outside a world.
    out = SurfaceInfo();
    out.state = SUPPORT_UNSUPPORTED;
    out.normal = Vector4();
    const World* world = m_body->GetWorld();
    if (world == nullptr)
        return;
    const Vector4 velocity = m_body->GetLinearVelocity();
    Vector4 walkNormal, slideNormal, surfaceVelocity;
    int walkCount = 0, slideCount = 0;
    float closest = m_desc.supportDistance;
    bool dynamic = false;
    const GroupFilter* filter = world->GetCollisionFilter();
    world->GetClosestPointsOfBody(*m_body, m_body->GetTransform(), filter, m_desc.supportDistance,
                                  [&](const CdPoint& point) {
                                      // The point lies on the other body; its normal faces the character.
                                      const Vector4 n(point.normal.x, point.normal.y, point.normal.z);
                                      // Walls, ceilings and nearly vertical faces neither hold the
                                      // body nor let it slide.
                                      if (n.Dot3(m_desc.up) <= 1e-3f)
                                          return;
                                      // A conveyor's surface carries what stands on it
                                      // as its motion does.
                                      const Vector4 surface =
                                          point.body != nullptr
                                              ? point.body->GetPointVelocity(point.position) +
                                                    point.body->GetSurfaceVelocity()
                                              : Vector4();
                                      // Moving away from the surface over the step.
                                      const float away = std::max((velocity - surface).Dot3(n), 0.0f) * dt;
                                      // The present gap plus what opens during the step: a gap of
                                      // 0.04 left at 5 m/s over 1/60 s becomes about 0.123, beyond
                                      // the default 0.1, so a jump loses its support. Approaching
                                      // adds nothing, because the speed is clamped at 0.
                                      if (point.normal.w + away > m_desc.supportDistance)
                                          return;
                                      if (IsWalkable(n))
                                      {
                                          walkNormal = walkNormal + n;
                                          surfaceVelocity = surfaceVelocity + surface;
                                          ++walkCount;
                                          closest = std::min(closest, point.normal.w);
                                          const MotionType motion = point.body != nullptr
                                                                        ? point.body->GetMotionType()
                                                                        : MOTION_FIXED;
                                          // One simulated body among the walkable points is enough
                                          // to set this. A point without a body counts as fixed.
                                          dynamic = dynamic || (motion != MOTION_FIXED && motion != MOTION_KEYFRAMED);
                                      }
                                      else
                                      {
                                          slideNormal = slideNormal + n;
                                          ++slideCount;
                                      }
                                  });
    if (walkCount > 0)
    {
        out.state = SUPPORT_SUPPORTED;
        const float length = walkNormal.Length3();
        // Summing and normalising averages the directions: (0.6, 0, 0.8) and (-0.6, 0, 0.8) add up
        // to (0, 0, 1.6), giving straight up.
        out.normal = length > 0.0f ? walkNormal * (1.0f / length) : m_desc.up;
        out.velocity = surfaceVelocity * (1.0f / float(walkCount));
        out.velocity.w = 0.0f;
        // Penetrating points have negative distances, which are reported as 0.
        out.distanceExcess = std::max(closest, 0.0f);
        out.dynamic = dynamic;
    }
    else if (slideCount > 0)
    {
        // Only the state and normal are filled in here; velocity, distance and the dynamic flag
        // keep their defaults.
        out.state = SUPPORT_SLIDING;
        const float length = slideNormal.Length3();
        out.normal = length > 0.0f ? slideNormal * (1.0f / length) : m_desc.up;
    }
}

void MakePrismPoints(float radius, float height, float offset, Vector4 points[26])
{
    points[0] = Vector4(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 12; ++i)
    {
        // The step is pi/6, so i = 2 gives 90 degrees and the point (0, radius). Both rings use
        // the same angle, which puts point 13 + i straight above point 1 + i.
        const float angle = float(i + 1) * 0.52359878f;
        const float x = radius * std::cos(angle);
        const float y = radius * std::sin(angle);
        points[1 + i] = Vector4(x, y, offset);
        points[13 + i] = Vector4(x, y, height - offset);
    }
    points[25] = Vector4(0.0f, 0.0f, height);
}

} // namespace kit
