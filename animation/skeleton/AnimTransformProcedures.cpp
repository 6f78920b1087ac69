/*
 * Two phases work on shared members. Update moves what depends on time, namely the look-at weight
 * and the rotation's speed and angle, and Apply then reads those values and edits the given
 * transform in place without changing them. A look-at therefore shows nothing until an Update with
 * a positive speed has raised its weight from 0. The stored-transform kinds have no time state
 * here: SetVector fills the offset and Apply combines it with the bone.
 */
#include "animation/skeleton/AnimTransformProcedures.h"

#include "core/MathConstants.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "physics/PhysicsConversions.h"
#include "platform/anim/AnimMath.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kInvTwoPi = 0.15915494f;
constexpr float kDegreesToRadians = kPi / 180.0f;
// Scaling by the reciprocal of a shorter length would magnify rounding noise, or divide by zero
// for a zero vector.
constexpr float kShortest = 1e-7f;

// v scaled to unit length when longer than 1e-7, else unchanged.
Vec3 NormalisedIfLong(const Vec3& v)
{
    const float length = v.Length();
    return length > kShortest ? v * (1.0f / length) : v;
}
} // namespace

// ---- Look-at

CAnimTransformProcedureLookAt::CAnimTransformProcedureLookAt(int32_t target, const String& attachment, const Vec3& up,
                                                             uint32_t aimAxis, uint32_t upAxis, float speed)
    : m_up(NormalisedIfLong(up)), m_target(target), m_attachment(attachment), m_speed(speed), m_aim(aimAxis % 3),
      m_upAxis(upAxis % 3)
{
    // With different aim and up axes this finds the one left over: for aim 0 and up 1 the first
    // try, 1, is taken, so the side is (0 + 2) % 3 = 2.
    m_side = (m_aim + 1) % 3;
    if (m_side == m_upAxis)
        m_side = (m_aim + 2) % 3;
}

bool CAnimTransformProcedureLookAt::SetFloat(const char* name, float value)
{
    if (std::strcmp(name, "Speed") != 0)
        return false;
    m_speed = value;
    return true;
}

// At speed 2 and dt 0.1 the weight gains 0.2 a step and is full after five; a negative speed fades
// it out from wherever it stands.
void CAnimTransformProcedureLookAt::Update(float dt) { m_weight = std::clamp(m_weight + dt * m_speed, 0.0f, 1.0f); }

// The target is looked up by index on each call, so one that is gone gives false and Apply leaves
// the animated rotation alone. point is written just before a true return.
bool CAnimTransformProcedureLookAt::FindTargetPoint(CEntity& entity, Vec3& point) const
{
    CWorld& world = entity.GetWorld();
    CEntity* target = world.GetEntity(m_target);
    if (target == nullptr || target->GetTransformNode() == CEntity::NO_NODE)
        return false;
    if (m_attachment.IsEmpty())
    {
        point = target->GetWorldPosition();
        return true;
    }
    // Both bits must be set; an entity with one of them fails the comparison.
    constexpr uint32_t kSkinned = TYPE_MESH | TYPE_SKINNEDMESH;
    if ((target->GetTypeFlags() & kSkinned) != kSkinned)
        return false;
    const uint32_t node = target->GetUpdatedAttachmentNode(m_attachment);
    if (node == CEntity::NO_NODE)
        return false;
    point = world.GetTransformManager().GetWorldMatrix(node).GetTranslation();
    return true;
}

void CAnimTransformProcedureLookAt::Apply(CEntity* entity, anim::QsTransform& transform)
{
    // The exact comparison works because the clamp in Update yields exactly 0 at the lower end.
    if (m_weight == 0.0f || entity == nullptr || entity->GetTransformNode() == CEntity::NO_NODE)
        return;
    Vec3 point;
    if (!FindTargetPoint(*entity, point))
        return;
    // Into the entity's model space.
    const Matrix44& inverseWorld = entity->GetWorld().GetTransformManager().GetInverseWorldMatrix(entity->GetTransformNode());
    // The bone's translation is in model space, so the target must be brought there before the two
    // are subtracted.
    point = inverseWorld.TransformPoint(point);
    const Vec3 d = NormalisedIfLong(point - HkToVec3(transform.translation));

    Vec3 rows[3];
    rows[m_aim] = d;
    rows[m_upAxis] = m_up;
    // The sign keeps the three rows right-handed whichever axes were chosen: aim 0, up 1 gives
    // side = d x up, while aim 0, up 2 gives side 1 = up x d.
    const float h = (m_aim + 1) % 3 == m_upAxis ? 1.0f : -1.0f;
    rows[m_side] = NormalisedIfLong(Cross(d, m_up) * h);
    // m_up need not be perpendicular to d, so the up row is rebuilt from the other two; otherwise
    // the frame would be skewed and no pure rotation.
    rows[m_upAxis] = NormalisedIfLong(Cross(rows[m_side], d) * h);
    Matrix44 frame;
    for (int r = 0; r < 3; ++r)
        frame.SetRow(r, rows[r]);
    Quaternion look = MatrixToQuaternion(frame);

    if (m_weight != 1.0f)
    {
        // Slerp from the animated rotation, not renormalised.
        const Quaternion q = HkToQuaternion(transform.rotation);
        const float c = q.w * look.w + q.x * look.x + q.y * look.y + q.z * look.z;
        const float a = std::fabs(c);
        float s0 = 1.0f - m_weight;
        float s1 = m_weight;
        // For nearly equal rotations the sine nears zero, so the plain linear weights stay in use
        // instead of the division.
        if (1.0f - a >= 0.001f)
        {
            const float angle = std::acos(a);
            const float sine = std::sin(angle);
            s0 = std::sin((1.0f - m_weight) * angle) / sine;
            s1 = std::sin(m_weight * angle) / sine;
        }
        // q and -q are the same rotation; flipping the sign takes the shorter way round.
        if (c < 0.0f)
            s1 = -s1;
        look = Quaternion(s0 * q.w + s1 * look.w, s0 * q.x + s1 * look.x, s0 * q.y + s1 * look.y,
                          s0 * q.z + s1 * look.z);
    }
    transform.rotation = QuaternionToHk(look);
}

// ---- Rotation

float CAnimTransformProcedureRotation::WrapAngle(float angle)
{
    // 1.5 pi gives trunc(1.25) = 1 turn, so the result is -0.5 pi. Values already in range, both
    // ends included, pass unchanged.
    if (angle > kPi)
        angle -= std::trunc((angle + kPi) * kInvTwoPi) * kTwoPi;
    else if (angle < -kPi)
        angle += std::trunc((kPi - angle) * kInvTwoPi) * kTwoPi;
    return angle;
}

CAnimTransformProcedureRotation::CAnimTransformProcedureRotation(const Vec3& axis, float angleDegrees,
                                                                 float speedDegrees)
    : m_axis(Vec3ToHk(axis)), m_angle(WrapAngle(angleDegrees * kDegreesToRadians)),
      m_speed(speedDegrees * kDegreesToRadians), m_targetSpeed(m_speed), m_acceleration(m_speed),
      m_deceleration(m_speed)
{
}

bool CAnimTransformProcedureRotation::SetFloat(const char* name, float value)
{
    const float radians = value * kDegreesToRadians;
    // The target moves too, or the next Update would ramp back toward the old one.
    if (std::strcmp(name, "Speed") == 0)
        m_speed = m_targetSpeed = radians;
    else if (std::strcmp(name, "TargetSpeed") == 0)
        m_targetSpeed = radians;
    else if (std::strcmp(name, "Acceleration") == 0)
        m_acceleration = std::fabs(radians);
    else if (std::strcmp(name, "Deceleration") == 0)
        m_deceleration = std::fabs(radians);
    else
        return false;
    return true;
}

void CAnimTransformProcedureRotation::Update(float dt)
{
    // The min and max stop the ramp at the target: speed 1, target 2, acceleration 4 and dt 0.5
    // would reach 3 but give 2. The angle below advances with the new speed.
    if (m_speed < m_targetSpeed)
        m_speed = std::min(m_speed + dt * m_acceleration, m_targetSpeed);
    else if (m_speed > m_targetSpeed)
        m_speed = std::max(m_speed - dt * m_deceleration, m_targetSpeed);
    m_angle = WrapAngle(m_angle + dt * m_speed);
}

// m_angle is the whole accumulated angle, so transform must hold the freshly sampled rotation; a
// second call on the same transform would add the angle again.
void CAnimTransformProcedureRotation::Apply(CEntity*, anim::QsTransform& transform)
{
    const kit::Vector4 axis = transform.rotation.Rotate(m_axis);
    transform.rotation = transform.rotation * anim::AxisAngle(axis, m_angle);
}

// ---- Stored-transform kinds

bool CAnimStoredTransformProcedure::SetVector(const char* name, const float value[4])
{
    // The array is x, y, z, w but the quaternion's constructor takes w first; {0, 0, 0, 1} is the
    // identity. Neither name touches the stored scale.
    if (std::strcmp(name, "Rotation") == 0)
        m_stored.rotation = QuaternionToHk(Quaternion(value[3], value[0], value[1], value[2]));
    else if (std::strcmp(name, "Translation") == 0)
        m_stored.translation = kit::Vector4(value[0], value[1], value[2], value[3]);
    else
        return false;
    return true;
}

void CAnimLocalSpaceTransform::Apply(CEntity*, anim::QsTransform& transform)
{
    // This must precede the rotation line, as the offset is turned by the animated rotation alone:
    // a bone turned 90 degrees about z moves by (0, 1, 0) for an offset of (1, 0, 0).
    transform.translation = transform.translation + transform.rotation.Rotate(m_stored.translation);
    transform.rotation = transform.rotation * m_stored.rotation;
    transform.scale = kit::Vector4(transform.scale.x * m_stored.scale.x, transform.scale.y * m_stored.scale.y,
                                   transform.scale.z * m_stored.scale.z, transform.scale.w * m_stored.scale.w);
}
