#pragma once
// The lightning's template keys as one table: key text, kind, member,
// default and script setter. It drives CEntityLightning's fields and their
// defaults, its setters, SetTemplate and the method list the script classes
// bind. Kinds: F a float, I an int, B a bool, R a range (a script vector's
// X minimum and Y maximum). The texture, the three layer flags and the
// colour keys are read apart (see SetTemplate).
//
// X(key, kind, member, default, setter); a range's default is two values;
// G is an int whose setter clamps (written by hand).

#define CORV_LIGHTNING_KEYS(X)                                                                                         \
    X("renderBlended", B, RenderBlended, false, SetRenderBlended)                                                      \
    X("groupPlayer", B, GroupPlayer, false, SetGroupPlayer)                                                            \
    X("lightningsNumber", I, LightningsNumber, 1, SetLightningsNumber)                                                 \
    X("startFxTraceGeometry", B, StartFxTrace, false, SetStartPosTrace)                                                \
    X("endFxTraceGeometry", B, EndFxTrace, false, SetEndFxTrace)                                                       \
    X("endFxTraceGeometryFromStart", B, EndFxTraceFromStart, false, SetEndFxTraceFromStart)                            \
    X("startRadius", F, StartRadius, 0.0f, SetStartRadius)                                                             \
    X("endRadius", F, EndRadius, 0.0f, SetEndRadius)                                                                   \
    X("startMaxCone", F, StartMaxCone, 0.0f, SetStartMaxCone)                                                          \
    X("endMaxCone", F, EndMaxCone, 0.0f, SetEndMaxCone)                                                                \
    X("startJumpChance", F, StartJumpChance, 0.0f, SetStartJumpChance)                                                 \
    X("endJumpChance", F, EndJumpChance, 0.0f, SetEndJumpChance)                                                       \
    X("startMoveSpeed", R, StartMoveSpeed, (SRange{0.0f, 0.0f}), SetStartMoveSpeed)                                    \
    X("endMoveSpeed", R, EndMoveSpeed, (SRange{0.0f, 0.0f}), SetEndMoveSpeed)                                          \
    X("visibleTime", R, VisibleTime, (SRange{1.0f, 1.0f}), SetVisibleTime)                                             \
    X("hiddenTime", R, HiddenTime, (SRange{0.0f, 0.0f}), SetHiddenTime)                                                \
    X("blendOutTime", F, BlendOutTime, 0.0f, SetBlendOutTime)                                                          \
    X("armPosition", R, ArmPosition, (SRange{0.1f, 0.9f}), SetArmPosition)                                             \
    X("armTimeBetween", R, ArmTimeBetween, (SRange{0.1f, 0.3f}), SetArmTimeBetween)                                    \
    X("armSize", F, ArmSize, 0.8f, SetArmSize)                                                                         \
    X("armLifeTime", R, ArmLifeTime, (SRange{0.2f, 0.4f}), SetArmLifeTime)                                             \
    X("armBlendOutTime", R, ArmBlendOutTime, (SRange{0.2f, 0.2f}), SetArmBlendOutTime)                                 \
    X("armScale", R, ArmScale, (SRange{0.5f, 1.0f}), SetArmScale)                                                      \
    X("armAngle", R, ArmAngle, (SRange{0.7853982f, 1.5707964f}), SetArmAngle)                                          \
    X("segmentWidth", F, SegmentWidth, 0.1f, SetSegmentWidth)                                                          \
    X("segmentWidthScaleAtStart", F, SegmentWidthScaleAtStart, 1.0f, SetSegmentWidthScaleAtStart)                      \
    X("segmentWidthScaleLength", F, SegmentWidthScaleLength, 0.0f, SetSegmentWidthScaleLength)                         \
    X("segmentLength", F, SegmentLength, 1.0f, SetSegmentLength)                                                       \
    X("segmentLengthScale", F, SegmentLengthScale, 999999.875f, SetSegmentLengthScale)                                 \
    X("segmentMaxMoveDist", F, SegmentMaxMoveDist, 0.4f, SetSegmentMaxMoveDist)                                        \
    X("segmentMoveTime", R, SegmentMoveTime, (SRange{0.01f, 0.05f}), SetSegmentMoveTime)                               \
    X("segmentNotMoveTime", R, SegmentNotMoveTime, (SRange{0.5f, 1.0f}), SetSegmentNotMoveTime)                        \
    X("segmentShowTime", R, SegmentShowTime, (SRange{0.01f, 0.02f}), SetSegmentShowTime)                               \
    X("segmentBlendTime", R, SegmentBlendTime, (SRange{0.1f, 0.1f}), SetSegmentBlendTime)                              \
    X("segmentFxGap", G, SegmentFxGap, 0, SetSegmentFxGap)                                                             \
    X("movingTexWidth", F, MovingTexWidth, 0.2f, SetMovingTexWidth)                                                    \
    X("movingTexturePerMeter", F, MovingTexturePerMeter, 0.5f, SetMovingTexturePerMeter)                               \
    X("movingTextureSpeed", F, MovingTextureSpeed, 0.0f, SetMovingTextureSpeed)                                        \
    X("softnessStartDistance", F, Softness, 0.0f, SetSoftness)

// The number of rows above; the script classes' method list is checked
// against it.
#define CORV_LIGHTNING_COUNT_KEY(key, kind, member, value, setter) +1
inline constexpr int kLightningTemplateKeyCount = 0 CORV_LIGHTNING_KEYS(CORV_LIGHTNING_COUNT_KEY);
#undef CORV_LIGHTNING_COUNT_KEY
static_assert(kLightningTemplateKeyCount == 39, "one row per template key besides the texture, layer and colour keys");
