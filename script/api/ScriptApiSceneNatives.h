#pragma once

// QAreaLoader's look of the scene: the setters of the scene rendering
// parameters, the camera's field of view, the rain map and the water
// generator. Each reaches its object through the script API's state
// (CScriptApiState::GetRender, the world's camera); without it the native
// does nothing and answers neutrally (0, false, -1 for AddGameplayDOF).
//
// A setter only stores: the frame picks the parameters up once per frame.
// A setter given a float that is not finite leaves the stored values as
// they were (and counts no call).

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "core/Vec3.h"
#include "render/SceneRenderParams.h"

namespace ScriptApiNatives
{
// The parameters the setters write, counting the call; null when the
// program set none.
CSceneRenderParams* SceneParamsForCall();

inline bool FiniteArgument(float value) { return std::isfinite(value); }
inline bool FiniteArgument(const Vec3& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}
template <class T>
bool FiniteArgument(const T&)
{
    return true;
}

// A setter of the parameters bound as it stands (its arguments are the
// script's): SceneSetter<&CSceneRenderParams::SetSunShadows>::Call.
template <auto M>
struct SceneSetter;
template <class R, class... A, R (CSceneRenderParams::*M)(A...)>
struct SceneSetter<M>
{
    static R Call(A... args)
    {
        if (!(FiniteArgument(args) && ...))
            return R();
        CSceneRenderParams* scene = SceneParamsForCall();
        if (scene == nullptr)
            return R();
        return (scene->*M)(args...);
    }
};

// The setters whose script arguments differ from the parameters' own
// (texts, vectors, the gameplay depth-of-field ids).
void SceneSetSunProperties(float pitch, float yaw, float intensity, float r, float g, float b, const char* curve,
                           float curvePeriod);
void SceneSetSunProjectorTexture(const char* name);
void SceneSetLensFlareParams(const char* name, float intensity);
void SceneSetColorGradingLUT(const char* name);
void SceneSetSunShaftSunTexture(const char* name);
void SceneSetSunShaftBillboardTexture(const char* name);
void SceneSetAmbientCube(const char* name);
void SceneSetImgProperties(float a, Vec3& v, float b);
void SceneSetImgGameplayParams(float a, Vec3& v, float b);
void SceneSetBlinkColor2(bool enabled, Vec3& colour);
// The entry id; -1 when the stack is full or no parameters are set.
int32_t SceneAddGameplayDOF(int32_t priority, const char* name, float nearRange, float farRange, float a, float b,
                            float c);

// The world's camera (nothing without one; GetFOVmult then 1).
void SceneSetFOVmult(float world, float weapon);
float SceneGetFOVmult();
void SceneEnableAnimatedFOV(bool animated);
void SceneSetForceDisableWeaponInFront(bool disable);

// The rain map; angles in degrees.
void SceneRainMapLoad();
void SceneSetRainMapUsed(bool used);
void SceneSetRainEnabled(bool enabled);
void SceneSetRainPitch(float degrees);
void SceneSetRainYaw(float degrees);
void SceneSetRainBoxMinMax(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
void SceneSetRainFXID(int32_t entity);
void SceneSetRainSplashFXID(int32_t entity);
void SceneSetRainHeight(float height);

// The water generator.
void SceneSetWaterParams(bool enabled, float level, const char* material, Vec3& scale0, Vec3& scale1);
void SceneSetWaterParticleParams(bool enabled, float delayMin, float delayMax);
void SceneAddWaterCustomParticle(int32_t id, Vec3& position);
void SceneRemoveWaterCustomParticle(int32_t id);
}
