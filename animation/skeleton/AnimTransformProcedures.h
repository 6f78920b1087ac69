#pragma once
// The skeleton's own transform procedures (none is owned elsewhere):
// - CAnimTransformProcedureLookAt (model space): turns the bone toward a
//   world entity or one of its attachments, faded in and out by a weight
//   that moves at "Speed" per second.
// - CAnimTransformProcedureRotation (local space): spins the bone about an
//   axis of its own frame; the angle is absolute (the animated rotation is
//   replaced every frame by itself times the accumulated angle); the speed
//   ramps toward its target speed.
// - CAnimLocalSpaceTransform (local space): the animated local transform
//   times an offset ("Rotation", "Translation").
// - CAnimModelSpaceTransformOverride (model space): a fixed model-space
//   transform replacing the animated one.
// Angles given to them are in degrees (radians inside). Threads: the
// skeleton's owner's tick thread.

#include "animation/skeleton/AnimTransformProcedure.h"
#include "core/String.h"
#include "core/Vec3.h"

#include <cstdint>

class CAnimTransformProcedureLookAt final : public IAnimTransformProcedure
{
public:
    // target: a world entity index; attachment: the name of the target's
    // attachment (empty: its own position); up: normalised when longer than
    // 1e-7; axes taken modulo 3. The weight starts at 0.
    CAnimTransformProcedureLookAt(int32_t target, const String& attachment, const Vec3& up, uint32_t aimAxis,
                                  uint32_t upAxis, float speed);

    bool IsModelSpace() const override { return true; }
    // "Speed": the weight's change per second.
    bool SetFloat(const char* name, float value) override;
    // The weight moves by dt x speed, kept in [0, 1].
    void Update(float dt) override;
    // Nothing at weight 0, without an entity or without a target point.
    void Apply(CEntity* entity, anim::QsTransform& transform) override;

    float GetWeight() const { return m_weight; }
    uint32_t GetSideAxis() const { return m_side; }

private:
    bool FindTargetPoint(CEntity& entity, Vec3& point) const;

    Vec3 m_up;
    int32_t m_target;
    String m_attachment;
    float m_weight = 0.0f;
    float m_speed;
    uint32_t m_aim;
    uint32_t m_upAxis;
    uint32_t m_side;
};

class CAnimTransformProcedureRotation final : public IAnimTransformProcedure
{
public:
    // axis in the bone's local frame (not normalised); angle in degrees,
    // wrapped into [-180, 180]; speed in degrees per second, which is also
    // the target speed, acceleration and deceleration.
    CAnimTransformProcedureRotation(const Vec3& axis, float angleDegrees, float speedDegrees);

    // "Speed" (current and target), "TargetSpeed", "Acceleration",
    // "Deceleration" (absolute values), all in degrees.
    bool SetFloat(const char* name, float value) override;
    // Speed ramps toward the target speed, then the angle advances and
    // wraps into [-pi, pi].
    void Update(float dt) override;
    void Apply(CEntity* entity, anim::QsTransform& transform) override;

    float GetAngle() const { return m_angle; }
    float GetSpeed() const { return m_speed; }
    float GetAcceleration() const { return m_acceleration; }

    // angle wrapped into [-pi, pi] by whole turns.
    static float WrapAngle(float angle);

private:
    kit::Vector4 m_axis;
    float m_angle;
    float m_speed;
    float m_targetSpeed;
    float m_acceleration;
    float m_deceleration;
};

// What the two offset kinds share: "Rotation" (the engine quaternion's X, Y,
// Z, W) and "Translation" set the stored transform.
class CAnimStoredTransformProcedure : public IAnimTransformProcedure
{
public:
    bool SetVector(const char* name, const float value[4]) override;
    const anim::QsTransform& GetStored() const { return m_stored; }

protected:
    explicit CAnimStoredTransformProcedure(const anim::QsTransform& stored) : m_stored(stored) {}
    anim::QsTransform m_stored;
};

class CAnimLocalSpaceTransform final : public CAnimStoredTransformProcedure
{
public:
    // The identity offset.
    CAnimLocalSpaceTransform() : CAnimStoredTransformProcedure(anim::QsTransform::Identity()) {}
    // Translation plus the offset translation rotated by the bone, rotation
    // times the offset rotation, scale times the offset scale.
    void Apply(CEntity* entity, anim::QsTransform& transform) override;
};

class CAnimModelSpaceTransformOverride final : public CAnimStoredTransformProcedure
{
public:
    // model: the bone's model transform to keep.
    explicit CAnimModelSpaceTransformOverride(const anim::QsTransform& model) : CAnimStoredTransformProcedure(model) {}
    bool IsModelSpace() const override { return true; }
    void Apply(CEntity* entity, anim::QsTransform& transform) override { transform = m_stored; }
};
