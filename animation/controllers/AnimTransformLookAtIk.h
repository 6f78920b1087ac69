#pragma once
// CAnimTransformLookAtIk: a creature's look-at chain, a model-space bone
// procedure that turns one bone (typically the head) toward a world target
// through the animation kit's look-at solve. The chain is on while all
// three flags hold (a target was given, the animation allows it, the
// script switched it on) and the target is within 10 units of the bone;
// its weight ramps toward 1 while on and toward 0 otherwise, and the solve
// turns the bone by the smoothstep of the weight. Beyond 5 units the eye
// offset is ignored (it would only add noise far away). The limit cone's
// axis, and the range limits' up axis, follow the reference bone (the
// turned bone's parent) in the current pose.
//
// Owned by its controller (IsOwnedElsewhere), which detaches it from the
// skeleton before it goes. Threads: the skeleton's owner's tick thread.

#include "animation/skeleton/AnimTransformProcedure.h"
#include "platform/anim/QsTransform.h"

#include <cstdint>

class CAnimAnimatedSkeleton;

class CAnimTransformLookAtIk final : public IAnimTransformProcedure
{
public:
    enum EFlags : uint8_t
    {
        FLAG_TARGET = 1,
        FLAG_ANIMATION = 2,
        FLAG_SCRIPT = 4,
        FLAGS_ON = FLAG_TARGET | FLAG_ANIMATION | FLAG_SCRIPT,
    };
    // Where the procedure reads the frame time and the reference bone's
    // pose (not owned; set by the owner before the chain is registered).
    struct SContext
    {
        CAnimAnimatedSkeleton* skeleton = nullptr;
        // Game seconds of the current frame.
        float (*frameTime)(const void* owner) = nullptr;
        const void* owner = nullptr;
    };

    // Beyond this distance the chain fades out; beyond the near one the eye
    // offset is dropped.
    static constexpr float kFarDistance = 10.0f;
    static constexpr float kNearDistance = 5.0f;

    void SetContext(const SContext& context) { m_context = context; }

    bool IsOwnedElsewhere() const override { return true; }
    bool IsModelSpace() const override { return true; }
    // entity: the skeleton's owner (its world transform maps the target
    // into model space; none: model space is world space).
    void Apply(CEntity* entity, anim::QsTransform& transform) override;

    bool IsOn() const { return (flags & FLAGS_ON) == FLAGS_ON; }
    // The weight's smoothstep: (3 - 2w) w^2.
    static float Gain(float weight) { return (3.0f - 2.0f * weight) * weight * weight; }

    // The state; the saved block holds target, weight, weightRate,
    // referenceBone, flags and rangeLimitsOn.
    kit::Vector4 forward{0.0f, 1.0f, 0.0f, 0.0f};
    kit::Vector4 eyeOffset{0.0f, 0.0f, 0.0f, 0.0f};
    kit::Vector4 limitAxis{0.0f, 1.0f, 0.0f, 0.0f};
    float limitAngle = 1.0471976f;
    float ranges[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    kit::Vector4 upAxis{0.0f, 0.0f, 1.0f, 0.0f};
    kit::Vector4 target{0.0f, 0.0f, 0.0f, 0.0f};
    float weight = 0.0f;
    float weightRate = 1.0f;
    uint16_t referenceBone = 0;
    uint8_t flags = FLAGS_ON;
    uint8_t rangeLimitsOn = 0;

private:
    SContext m_context;
};
