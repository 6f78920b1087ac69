// QAreaLoader's scene setters, field of view, rain and water: thin forwards
// to the objects that keep the values, with the finite-value check at the
// script boundary.
#include "script/api/ScriptApiSceneNatives.h"

#include "app/System.h"
#include "core/AABB.h"
#include "core/String.h"
#include "render/draw/RainMap.h"
#include "render/draw/WaterGenerator.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"
#include "world/EntityCamera.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
SScriptRenderServices* Render()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // Non-null whenever a state exists, but the pointers inside may still be null, so Rain(),
    // Water() and SceneRainMapLoad test their own member as well.
    return state ? &state->GetRender() : nullptr;
}

// The calls made through this and Water() do not pass SceneParamsForCall, so they leave the
// sceneSetters count alone.
CRainMap* Rain()
{
    SScriptRenderServices* render = Render();
    return render ? render->rain : nullptr;
}

CWaterGenerator* Water()
{
    SScriptRenderServices* render = Render();
    return render ? render->water : nullptr;
}

template <class... A>
bool AllFinite(const A&... args)
{
    // The overload of FiniteArgument is picked by type: a float is tested itself, a Vec3 by its
    // three components. AllFinite(a, v, b) with two floats and a vector thus tests five numbers,
    // and one NaN or infinity among them refuses the whole call.
    return (FiniteArgument(args) && ...);
}

// Calls set with the parameters and a text argument.
template <class F>
void WithScene(F&& set)
{
    // The callable runs before this returns, which is why the setters may capture their arguments
    // by reference. Without parameters it is not run at all.
    if (CSceneRenderParams* scene = SceneParamsForCall())
        set(*scene);
}
}

// Each non-null answer adds one to the count, so a setter must ask once per call and keep the
// pointer. The setters test their floats first, so a refused call is not counted.
CSceneRenderParams* SceneParamsForCall()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (state == nullptr || state->GetRender().scene == nullptr)
        return nullptr;
    ++state->GetRenderCounts().sceneSetters;
    return state->GetRender().scene;
}

void SceneSetSunProperties(float pitch, float yaw, float intensity, float r, float g, float b, const char* curve,
                           float curvePeriod)
{
    // The seven numbers are tested together, so the stored sun is replaced as a whole or left as
    // it was. The curve name is text and takes no part in the test.
    if (AllFinite(pitch, yaw, intensity, r, g, b, curvePeriod))
        WithScene([&](CSceneRenderParams& s) { s.SetSunProperties(pitch, yaw, intensity, r, g, b, Text(curve), curvePeriod); });
}

void SceneSetSunProjectorTexture(const char* name)
{
    WithScene([&](CSceneRenderParams& s) { s.SetSunProjectorTexture(Text(name)); });
}

void SceneSetLensFlareParams(const char* name, float intensity)
{
    if (AllFinite(intensity))
        WithScene([&](CSceneRenderParams& s) { s.SetLensFlareParams(Text(name), intensity); });
}

void SceneSetColorGradingLUT(const char* name)
{
    WithScene([&](CSceneRenderParams& s) { s.SetColorGradingLUT(Text(name)); });
}

void SceneSetSunShaftSunTexture(const char* name)
{
    WithScene([&](CSceneRenderParams& s) { s.SetSunShaftSunTexture(Text(name)); });
}

void SceneSetSunShaftBillboardTexture(const char* name)
{
    WithScene([&](CSceneRenderParams& s) { s.SetSunShaftBillboardTexture(Text(name)); });
}

void SceneSetAmbientCube(const char* name)
{
    WithScene([&](CSceneRenderParams& s) { s.SetAmbientCube(Text(name)); });
}

void SceneSetImgProperties(float a, Vec3& v, float b)
{
    // The vector is tested whole and then spread over the three middle arguments, giving the order
    // a, x, y, z, b.
    if (AllFinite(a, v, b))
        WithScene([&](CSceneRenderParams& s) { s.SetImgProperties(a, v.x, v.y, v.z, b); });
}

void SceneSetImgGameplayParams(float a, Vec3& v, float b)
{
    if (AllFinite(a, v, b))
        WithScene([&](CSceneRenderParams& s) { s.SetImgGameplayParams(a, v.x, v.y, v.z, b); });
}

void SceneSetBlinkColor2(bool enabled, Vec3& colour)
{
    if (AllFinite(colour))
        WithScene([&](CSceneRenderParams& s) { s.SetBlinkColor2(enabled, colour.x, colour.y, colour.z); });
}

int32_t SceneAddGameplayDOF(int32_t priority, const char* name, float nearRange, float farRange, float a, float b,
                            float c)
{
    if (!AllFinite(nearRange, farRange, a, b, c))
        return -1;
    // The lambda writes the id through its reference capture. It stays -1 when there are no
    // parameters, so a script sees the same answer for that, for a number that is not finite and
    // for a refusal by AddGameplayDOF.
    int32_t id = -1;
    WithScene([&](CSceneRenderParams& s) { id = s.AddGameplayDOF(priority, Text(name), nearRange, farRange, a, b, c); });
    return id;
}

void SceneSetFOVmult(float world, float weapon)
{
    // The camera is declared inside the condition, so it is looked up once and tested before use.
    // Both multipliers must be finite, or neither is stored.
    if (CEntityCamera* camera = CurrentCamera(); camera && AllFinite(world, weapon))
        camera->SetFOVmult(world, weapon);
}

float SceneGetFOVmult()
{
    CEntityCamera* camera = CurrentCamera();
    // A multiplier of 1 leaves a field of view unchanged, so a script that scales by the answer is
    // not disturbed when there is no camera.
    return camera ? camera->GetFOVmult() : 1.0f;
}

void SceneEnableAnimatedFOV(bool animated)
{
    if (CEntityCamera* camera = CurrentCamera())
        camera->EnableAnimatedFOV(animated);
}

void SceneSetForceDisableWeaponInFront(bool disable)
{
    if (CEntityCamera* camera = CurrentCamera())
        camera->SetForceDisableWeaponInFront(disable);
}

void SceneRainMapLoad()
{
    SScriptRenderServices* render = Render();
    // The loader is a callable of the render services and is tested before the call. It is reached
    // through Render() and not Rain(), so loading does not require a rain map to exist yet.
    if (render && render->loadRain)
        render->loadRain();
}

void SceneSetRainMapUsed(bool used)
{
    if (CRainMap* rain = Rain())
        rain->SetUsed(used);
}

void SceneSetRainEnabled(bool enabled)
{
    if (CRainMap* rain = Rain())
        rain->SetEnabled(enabled);
}

void SceneSetRainPitch(float degrees)
{
    // An angle that is not finite keeps the earlier one; its range is not limited here.
    if (CRainMap* rain = Rain(); rain && AllFinite(degrees))
        rain->SetPitchDegrees(degrees);
}

void SceneSetRainYaw(float degrees)
{
    if (CRainMap* rain = Rain(); rain && AllFinite(degrees))
        rain->SetYawDegrees(degrees);
}

void SceneSetRainBoxMinMax(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
{
    // The script gives the bounds axis by axis, and the box wants two corners. The arguments (0,
    // 10, -5, 5, 1, 3) become the minimum (0, -5, 1) and the maximum (10, 5, 3). Minimum and
    // maximum are not compared or swapped here.
    if (CRainMap* rain = Rain(); rain && AllFinite(minX, maxX, minY, maxY, minZ, maxZ))
        rain->SetScriptBox(AABB{Vec3(minX, minY, minZ), Vec3(maxX, maxY, maxZ)});
}

void SceneSetRainFXID(int32_t entity)
{
    if (CRainMap* rain = Rain())
        rain->SetRainFx(entity);
}

void SceneSetRainSplashFXID(int32_t entity)
{
    if (CRainMap* rain = Rain())
        rain->SetSplashFx(entity);
}

void SceneSetRainHeight(float height)
{
    if (CRainMap* rain = Rain(); rain && AllFinite(height))
        rain->SetRainHeight(height);
}

void SceneSetWaterParams(bool enabled, float level, const char* material, Vec3& scale0, Vec3& scale1)
{
    // Seven numbers are tested: the level and three for each scale. One bad component leaves all
    // the water parameters as they were, the enabled flag included.
    if (CWaterGenerator* water = Water(); water && AllFinite(level, scale0, scale1))
        water->SetWaterParams(enabled, level, Text(material), scale0, scale1);
}

void SceneSetWaterParticleParams(bool enabled, float delayMin, float delayMax)
{
    // The flag travels with the two delays, so a delay that is not finite also keeps the particles
    // from being switched on or off by this call.
    if (CWaterGenerator* water = Water(); water && AllFinite(delayMin, delayMax))
        water->SetWaterParticleParams(enabled, delayMin, delayMax);
}

void SceneAddWaterCustomParticle(int32_t id, Vec3& position)
{
    // On the surface as it stands now: the waves run on the game clock.
    CScriptApiState* state = CScriptApiState::GetCurrent();
    const CWorld* world = state != nullptr ? state->GetWorld() : nullptr;
    // Without a world the time is 0, and the particle is still added if the water generator
    // exists.
    const float time = world != nullptr ? world->GetSystem().GetClock().GetGameTime() : 0.0f;
    if (CWaterGenerator* water = Water(); water && AllFinite(position))
        water->AddWaterCustomParticle(id, position, time);
}

void SceneRemoveWaterCustomParticle(int32_t id)
{
    if (CWaterGenerator* water = Water())
        water->RemoveWaterCustomParticle(id);
}
}
