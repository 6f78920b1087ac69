#pragma once
// The particle emitter's settings that its script methods store unchanged:
// one list per argument shape, each entry (name, default). Each list makes
// the stored field, its default, the setter "Set" + name and the entry of
// the method list the script binding registers. Settings whose setters do
// more (convert, rebuild storage, reset the emitter) are written by hand in
// EntityParticleEmitter.h and listed in kParticleEmitterHandMethods.

// One float.
#define CORV_EMITTER_F32_SETTINGS(X)                                                                                   \
    X(EmitterTime, 0.0f)                                                                                               \
    X(EmitterWarmUp, 0.0f)                                                                                             \
    X(SpawnMultiplier, 1.0f)                                                                                           \
    X(SpawnTraceLength, 0.0f)                                                                                          \
    X(SpeedMultiplier, 1.0f)                                                                                           \
    X(SpeedRandomness, 0.2f)                                                                                           \
    X(WindForceMultiplier, 0.0f)                                                                                       \
    X(PhysicsBouncinessBaseSize, 0.0f)                                                                                 \
    X(PhysicsKillOnSpeed, -1.0f)                                                                                       \
    X(PhysicsEventOnHit, 0.0f)                                                                                         \
    X(SizeMultiplier, 0.0f)                                                                                            \
    X(SizeRandomness, 0.1f)                                                                                            \
    X(Aspect, 1.0f)                                                                                                    \
    X(LuminanceRandomness, 0.0f)                                                                                       \
    X(AlphaMultiplier, 1.0f)                                                                                           \
    X(AnimationFPS, 30.0f)                                                                                             \
    X(RefractionScale, 0.0f)                                                                                           \
    X(MaxDistanceOffset, 0.0f)                                                                                         \
    X(ZSortOffset, 0.0f)                                                                                               \
    X(TrailSegmentLength, 0.0f)                                                                                        \
    X(TrailFadeOutDistance, 1.2f)                                                                                      \
    X(RainMapZOffset, 0.0f)                                                                                            \
    X(Lights, 0.0f)

// Two floats.
#define CORV_EMITTER_F32X2_SETTINGS(X)                                                                                 \
    X(LifeTime, 1.0f, 2.0f)                                                                                            \
    X(PhysicsBounciness, 0.1f, 0.3f)                                                                                   \
    X(ReferencePoint, 0.0f, 0.0f)                                                                                      \
    X(TextureFlip, 0.0f, 0.0f)                                                                                         \
    X(MotionDeformScale, 1.0f, 2.0f)                                                                                   \
    X(MotionDeformVelocity, 1.0f, 2.0f)                                                                                \
    X(Lighting, 0.0f, 1.0f)                                                                                            \
    X(LightsIntensityFlicker, 0.0f, 1.0f)

// Three floats.
#define CORV_EMITTER_F32X3_SETTINGS(X)                                                                                 \
    X(LocalAcceleration, 0.0f, 0.0f, 0.0f)                                                                             \
    X(LightsParams, 1.0f, 1.0f, 0.2f)

// One bool (RequestFadeout is its own setter's name; the list adds "Set").
#define CORV_EMITTER_BOOL_SETTINGS(X)                                                                                  \
    X(EmitterLooped, true)                                                                                             \
    X(EmitterAlwaysSimulate, false)                                                                                    \
    X(Paused, false)                                                                                                   \
    X(UseGlobalSpawnMultiplier, false)                                                                                 \
    X(PhysicsKillOnHit, false)                                                                                         \
    X(AnimationInitialRandomness, false)                                                                               \
    X(RefractionNoDiffuse, false)                                                                                      \
    X(OffscreenEnable, false)                                                                                          \
    X(GroupPlayer, false)                                                                                              \
    X(UseFog, true)                                                                                                    \
    X(LocalBoxFixed, false)                                                                                            \
    X(RainIsSplash, false)                                                                                             \
    X(TrailSegmentFadeOut, false)

// One integer.
#define CORV_EMITTER_I32_SETTINGS(X)                                                                                   \
    X(AlignVelocity, 0)                                                                                                \
    X(WorldSpace, 1)                                                                                                   \
    X(Sorted, 0)                                                                                                       \
    X(TrailSegmentPerTexture, 4)
