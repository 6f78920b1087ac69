// The scene parameters' setters, the per-frame update and the pause look.
#include "render/SceneRenderParams.h"

#include "core/MathConstants.h"
#include "core/curves/CurvesManager.h"
#include "render/LensFlareLibrary.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <cmath>

namespace
{
float Radians(float degrees)
{
    return degrees * (kPi / 180.0f);
}

// `out` must have room for four floats and may point into a larger array, as with the gameplay
// half of the image values.
void Set4(float out[4], float a, float b, float c, float d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

// (-cos pitch x sin yaw, -cos pitch x cos yaw, sin pitch), angles in degrees.
void DirectionFromPitchYaw(float pitch, float yaw, float out[3])
{
    // At pitch 0 and yaw 0 the result is (0, -1, 0); pitch 90 gives (0, 0, 1) whatever the yaw, up
    // to rounding. The length is 1 by construction, so callers need not normalise it.
    const float p = Radians(pitch);
    const float y = Radians(yaw);
    out[0] = -std::cos(p) * std::sin(y);
    out[1] = -std::cos(p) * std::cos(y);
    out[2] = std::sin(p);
}
} // namespace

// The texture, curve and flare services are tested for null before use, so the setters still work
// without them: the resource concerned just stays unset.
CSceneRenderParams::CSceneRenderParams(const SSceneParamsServices& services) : m_services(services) {}

CSceneRenderParams::~CSceneRenderParams()
{
    ReleaseResources();
}

// Swaps the resource held in a slot for the one named. A slot holds one reference, which is given
// back here. Passing an empty name is how a slot is cleared, and ReleaseResources relies on that.
void CSceneRenderParams::ReplaceTexture(CTextureRes*& slot, const String& name)
{
    if (slot != nullptr)
        slot->Release();
    // Cleared before the lookup, so that an empty name or a null texture service leaves no pointer
    // to the texture just released.
    slot = nullptr;
    if (!name.IsEmpty() && m_services.textures != nullptr)
        slot = m_services.textures->Get(CPath(name));
}

void CSceneRenderParams::SetGlowOffsets(const float offsets[6])
{
    std::copy(offsets, offsets + 6, m_values.glowOffsets);
}

void CSceneRenderParams::SetTexInRange(float value)
{
    m_values.texturesInRange = value;
}

void CSceneRenderParams::SetAmbientColor(float r, float g, float b)
{
    Set4(m_values.ambientColour, r, g, b, 1.0f);
}

void CSceneRenderParams::SetAmbientCube(const String& texture)
{
    ReplaceTexture(m_ambientCube, texture);
}

// The intensity is multiplied into the colour and not kept; w is stored unscaled. For example, r
// 0.5 with intensity 2 is stored as 1.
void CSceneRenderParams::SetAmbientCubeParams(float r, float g, float b, float intensity, float w)
{
    Set4(m_values.ambientCubeScale, r * intensity, g * intensity, b * intensity, w);
}

void CSceneRenderParams::SetParticleAmbientColor(float r, float g, float b)
{
    Set4(m_values.particleAmbientColour, r, g, b, 1.0f);
}

void CSceneRenderParams::SetSpecularMultiplier(float value)
{
    m_values.specularMultiplier = value;
}

// Sets the sun's angles, light and brightness curve together. Unlike the glow and shaft colours,
// the colour is stored unscaled, with the intensity beside it. Each call restarts the curve, even
// when the same one is named again.
void CSceneRenderParams::SetSunProperties(float pitch, float yaw, float intensity, float r, float g, float b,
                                          const String& curve, float curvePeriod)
{
    m_values.pitch = pitch;
    m_values.yaw = yaw;
    m_values.intensity = intensity;
    Set4(m_values.sunColour, r, g, b, 1.0f);
    DirectionFromPitchYaw(pitch, yaw, m_values.sunDirection);
    m_values.sunDirection[3] = 0.0f;
    // The old curve is dropped first, so an empty name means no curve, and Update then holds the
    // curve value at 1.
    m_sunCurve = CurveHandle();
    if (!curve.IsEmpty() && m_services.curves != nullptr)
        m_sunCurve = m_services.curves->GetCurve2DFromXML(curve);
    m_values.curvePeriod = curvePeriod;
    // The curve time counts from this call, so a new curve begins at its start and not where the
    // previous one had got to.
    m_values.curveTime = 0.0f;
}

void CSceneRenderParams::SetSunLightSubtype(int32_t subtype, float value, float r, float g, float b)
{
    m_values.sunSubtype = subtype;
    m_values.subtypeValue = value;
    Set4(m_values.subtypeColour, r, g, b, 1.0f);
}

void CSceneRenderParams::SetSunProjectorTexture(const String& texture)
{
    ReplaceTexture(m_projector, texture);
}

void CSceneRenderParams::SetSunProjectorScale(float x, float y)
{
    m_values.projectorScale[0] = x;
    m_values.projectorScale[1] = y;
}

void CSceneRenderParams::SetSunProjectorScrollSpeed(float x, float y)
{
    m_values.projectorScroll[0] = x;
    m_values.projectorScroll[1] = y;
}

void CSceneRenderParams::SetSunShadows(bool enabled)
{
    m_values.shadows = enabled ? 1 : 0;
}

void CSceneRenderParams::SetSunShadowIntensity(float value)
{
    m_values.shadowIntensity = value;
}

// All three values are kept, but the frame block carries only the second and third.
void CSceneRenderParams::SetSunShadowRange(float a, float b, float c)
{
    m_values.shadowRange[0] = a;
    m_values.shadowRange[1] = b;
    m_values.shadowRange[2] = c;
}

void CSceneRenderParams::SetSunSpecularIntensity(float value)
{
    m_values.sunSpecularIntensity = value;
}

void CSceneRenderParams::SetFogProperties(float r, float g, float b, float a, float b2, float c)
{
    Set4(m_values.fogColour, r, g, b, 1.0f);
    m_values.fog[0] = a;
    m_values.fog[1] = b2;
    m_values.fog[2] = c;
}

void CSceneRenderParams::SetFogHeightProperties(float r1, float g1, float b1, float a, float b, float r2, float g2,
                                                float b2, float c, float d, float e)
{
    Set4(m_values.heightFogColour1, r1, g1, b1, 1.0f);
    m_values.heightFog1[0] = a;
    m_values.heightFog1[1] = b;
    Set4(m_values.heightFogColour2, r2, g2, b2, 1.0f);
    m_values.heightFog2[0] = c;
    m_values.heightFog2[1] = d;
    m_values.heightFog2[2] = e;
}

void CSceneRenderParams::SetGlowProperties(float a, float b)
{
    m_values.glowProperties[0] = a;
    m_values.glowProperties[1] = b;
}

// The tint is stored already multiplied by intensity and by 4, so white at intensity 1 gives 4, 4,
// 4, the same as the frame block's default. The fourth value is fixed at 0.
void CSceneRenderParams::SetGlowTint(float r, float g, float b, float intensity)
{
    Set4(m_values.glowTint, r * intensity * 4.0f, g * intensity * 4.0f, b * intensity * 4.0f, 0.0f);
}

// The arguments are stored in reverse: the first goes to index 1 and the second to index 0.
// SetBlurProperties does the same.
void CSceneRenderParams::SetGlowModMultipliers(float a, float b)
{
    m_values.glowMultipliers[1] = a;
    m_values.glowMultipliers[0] = b;
}

void CSceneRenderParams::SetBlurProperties(bool enabled, float a, float b)
{
    m_values.blurFlag = enabled ? 1 : 0;
    m_values.blur[1] = a;
    m_values.blur[0] = b;
}

// Looks up a flare definition and holds a reference to it. The name is stored even when nothing is
// found, while the intensity is then forced to 0.
void CSceneRenderParams::SetLensFlareParams(const String& definition, float intensity)
{
    m_values.lensFlareName = definition;
    m_values.lensFlareIntensity = intensity;
    ILensFlareDefinition* found =
        m_services.flares != nullptr && !definition.IsEmpty() ? m_services.flares->Find(definition) : nullptr;
    if (found != nullptr)
        found->AddRef();
    else
        m_values.lensFlareIntensity = 0.0f;
    // The new reference is taken first, so naming the same definition again
    // never unloads its textures in between.
    if (m_flareDefinition != nullptr)
        m_flareDefinition->Release();
    // May be null, when the name was empty or unknown or there is no flare service; the previous
    // definition is given up in that case too.
    m_flareDefinition = found;
}

void CSceneRenderParams::SetVignetteProperties(bool enabled, float a, float b)
{
    m_values.vignette = enabled ? 1 : 0;
    m_values.vignetteValues[0] = a;
    m_values.vignetteValues[1] = b;
}

void CSceneRenderParams::SetNoiseProperties(bool enabled, float a, float b)
{
    m_values.noise = enabled ? 1 : 0;
    m_values.noiseValues[0] = a;
    m_values.noiseValues[1] = b;
}

// Indices here are one less than the property numbers: a and the colour go to 0..3, and c goes to
// 8, after the gameplay group at 4..7. Only the script values change; Update carries them into the
// current ones.
void CSceneRenderParams::SetImgProperties(float a, float r, float g, float b, float c)
{
    float* image = m_values.imageScript;
    Set4(image, a, r, g, b);
    image[8] = c;
}

void CSceneRenderParams::SetImgGameplayParams(float a, float r, float g, float b, float c)
{
    float* image = m_values.imageScript;
    Set4(image + 4, a, r, g, b);
    image[9] = c;
}

void CSceneRenderParams::SetImgSharpness(float value)
{
    m_values.imageScript[10] = value;
}

void CSceneRenderParams::SetImgGamma(float value)
{
    m_values.imageScript[12] = value;
}

void CSceneRenderParams::SetChromaticAberration(float value)
{
    m_values.imageScript[13] = value;
}

// The render handle is cached as a number beside the texture, so the two must change together. A
// texture that could not be set gives handle 0.
void CSceneRenderParams::SetColorGradingLUT(const String& texture)
{
    ReplaceTexture(m_lut, texture);
    m_values.colourGradingLut = m_lut != nullptr ? m_lut->GetRenderHandle() : 0;
}

void CSceneRenderParams::SetColorGradingStrength(float value)
{
    m_values.colourGradingStrength = value;
}

void CSceneRenderParams::SetSunShaftEnabled(bool enabled)
{
    m_values.sunShafts = enabled ? 1 : 0;
}

// Uses the same angle convention as the sun but has its own direction, so turning the sun with
// SetSunProperties does not move the shafts.
void CSceneRenderParams::SetSunShaftPitchYaw(float pitch, float yaw)
{
    DirectionFromPitchYaw(pitch, yaw, m_values.shaftDirection);
}

void CSceneRenderParams::SetSunShaftDecay(float value)
{
    m_values.shaftDecay = value;
}

// Scaled by intensity and 4 like the glow tint, but the fourth value is 4 here, not 0.
void CSceneRenderParams::SetSunShaftColor(float r, float g, float b, float intensity)
{
    Set4(m_values.shaftColour, r * intensity * 4.0f, g * intensity * 4.0f, b * intensity * 4.0f, 4.0f);
}

// The stored value is an inverse, so it shrinks as the size grows: size 4 stores 2, size 8 stores
// 1.
void CSceneRenderParams::SetSunShaftSunSize(float size)
{
    // 8 / 0 would be an infinite disc; 0 draws none.
    m_values.shaftSunSize = size != 0.0f ? 8.0f / size : 0.0f;
}

void CSceneRenderParams::SetSunShaftFadeStart(float value)
{
    m_values.shaftFadeStart = value;
}

void CSceneRenderParams::SetSunShaftFadeEnd(float value)
{
    m_values.shaftFadeEnd = value;
}

void CSceneRenderParams::SetSunShaftBillboardSizeMult(float value)
{
    m_values.billboardSize = value;
}

// The billboard is scaled by a quarter where the shafts are scaled by 4: white needs intensity 4
// to be stored as 1.
void CSceneRenderParams::SetSunShaftBillboardColor(float r, float g, float b, float intensity)
{
    Set4(m_values.billboardColour, r * intensity * 0.25f, g * intensity * 0.25f, b * intensity * 0.25f, 1.0f);
}

void CSceneRenderParams::SetSunShaftBillboardBlendMode(uint8_t mode)
{
    m_values.billboardBlendMode = mode;
}

void CSceneRenderParams::SetSunShaftSunTexture(const String& texture)
{
    ReplaceTexture(m_shaftSun, texture);
}

void CSceneRenderParams::SetSunShaftBillboardTexture(const String& texture)
{
    ReplaceTexture(m_shaftBillboard, texture);
}

void CSceneRenderParams::SetRadialBlurEnable(bool enabled)
{
    m_values.radialBlur = enabled ? 1 : 0;
}

// Callers pass thousandths: 1 is stored as 0.001, the frame block's default.
void CSceneRenderParams::SetRadialBlurStrength(float value)
{
    m_values.radialBlurStrength = value * 0.001f;
}

void CSceneRenderParams::SetRadialBlurAlpha(float value)
{
    m_values.radialBlurAlpha = value;
}

void CSceneRenderParams::SetRadialBlurPos(float x, float y)
{
    m_values.radialBlurCentre[0] = x;
    m_values.radialBlurCentre[1] = y;
}

void CSceneRenderParams::SetWindAngle(float degrees)
{
    m_values.windAngle = degrees;
}

// The greatest swing to either side of the wind angle, in degrees; Update turns both into radians.
void CSceneRenderParams::SetWindAngleVariation(float degrees)
{
    m_values.windAngleVariation = degrees;
}

void CSceneRenderParams::SetWindStrength(float value)
{
    m_values.windStrength = value;
}

void CSceneRenderParams::SetWindSpeed(float value)
{
    m_values.windSpeed = value;
}

void CSceneRenderParams::SetMoodColor(float amount, float r1, float g1, float b1, float r2, float g2, float b2)
{
    m_values.moodAmount = amount;
    Set4(m_values.moodColour1, r1, g1, b1, 1.0f);
    Set4(m_values.moodColour2, r2, g2, b2, 1.0f);
}

void CSceneRenderParams::SetMoodColorParams(float a, float b, float c, float d)
{
    Set4(m_values.moodParams, a, b, c, d);
}

void CSceneRenderParams::SetSSAOParams(float a, float b, float c, float d)
{
    Set4(m_values.ssao, a, b, c, d);
}

void CSceneRenderParams::SetSSAOTemporalFiltering(bool enabled)
{
    m_values.ssaoTemporal = enabled ? 1 : 0;
}

void CSceneRenderParams::SetAdaptationParams(float a, float b, float c, float d)
{
    Set4(m_values.adaptation, a, b, c, d);
}

// Replaces the script's single depth of field. The gameplay entries are a separate list and are
// left alone.
void CSceneRenderParams::SetDOF(bool enabled, float nearRange, float farRange, float a, float b, float c)
{
    m_values.scriptDof = SDepthOfField{uint8_t(enabled ? 1 : 0), nearRange, farRange, {a, b, c}};
}

// Adds an entry to a list kept in ascending priority and returns the id that UpdateGameplayDOF and
// RemoveGameplayDOF take. A full list returns -1 and uses up no id.
int32_t CSceneRenderParams::AddGameplayDOF(int32_t priority, const String& name, float nearRange, float farRange,
                                           float a, float b, float c)
{
    if (m_gameplayDof.Count() >= kMaxGameplayDOF)
        return -1;
    SGameplayDOF entry;
    entry.dof = SDepthOfField{1, nearRange, farRange, {a, b, c}};
    entry.name = name;
    entry.priority = priority;
    // Ids come from a running counter, not the list position, so they stay valid while entries are
    // inserted or removed around them.
    entry.id = int32_t(m_values.nextDofId++);
    // Searches back from the end past higher priorities only, so an equal priority goes after
    // those already there. With priorities 1, 3, 3, a new 2 goes in at index 1 and a new 3 at
    // index 3.
    uint32_t at = m_gameplayDof.Count();
    while (at > 0 && m_gameplayDof[at - 1].priority > priority)
        --at;
    m_gameplayDof.Insert(at, entry);
    return entry.id;
}

bool CSceneRenderParams::UpdateGameplayDOF(int32_t id, float nearRange, float farRange, float a, float b, float c)
{
    for (SGameplayDOF& entry : m_gameplayDof)
    {
        if (entry.id != id)
            continue;
        // The priority, name and id are untouched, so the entry keeps its place and the list needs
        // no sorting. False is returned for an id not in the list.
        entry.dof = SDepthOfField{entry.dof.enabled, nearRange, farRange, {a, b, c}};
        return true;
    }
    return false;
}

bool CSceneRenderParams::RemoveGameplayDOF(int32_t id)
{
    for (uint32_t i = 0; i < m_gameplayDof.Count(); ++i)
    {
        if (m_gameplayDof[i].id != id)
            continue;
        // Returns straight after the removal, so the loop never goes on with an index into the
        // shortened list.
        m_gameplayDof.RemoveAt(i);
        return true;
    }
    return false;
}

// The fourth value serves as the switch: 1 when enabled, 0 when not. The colour is stored either
// way.
void CSceneRenderParams::SetBlinkColor2(bool enabled, float r, float g, float b)
{
    Set4(m_values.blinkColour2, r, g, b, enabled ? 1.0f : 0.0f);
}

void CSceneRenderParams::OnCutsceneBegin()
{
    m_values.ssaoTemporal = 0;
    m_values.cutscene = 1;
}

// Temporal filtering is set to 1 outright, not put back to its value before the cutscene.
void CSceneRenderParams::OnCutsceneEnd()
{
    m_values.ssaoTemporal = 1;
    m_values.cutscene = 0;
}

// Puts the gameplay image values back to 1 and leaves the script's own untouched. Ids handed out
// earlier stop matching, so updating or removing them returns false.
void CSceneRenderParams::ResetSceneGameplayParams()
{
    m_gameplayDof.Clear();
    float* image = m_values.imageScript;
    Set4(image + 4, 1.0f, 1.0f, 1.0f, 1.0f);
    image[9] = 1.0f;
}

// Advances the wind, the image blend and the sun curve by one frame. The blend runs on realDelta
// and the curve on gameDelta, so a gameDelta of 0 holds the curve while the blend still moves.
void CSceneRenderParams::Update(float gameTime, float gameDelta, float realDelta)
{
    SSceneRenderValues& v = m_values;

    const float t = gameTime * v.windSpeed * 0.2f;
    const float cosT = std::cos(t);
    // The cosine product lies within -1..1, so the gust stays between 0.48 and 1.52: it varies the
    // strength but never reverses the wind. At t = 0 it is 1.5.
    const float gust = std::cos(3.0f * t) * cosT * cosT * std::cos(5.0f * t) * 0.5f + 1.0f + std::sin(25.0f * t) * 0.02f;
    // The three weights add up to 1, which keeps the sway within -1..1. An angle of 90 with a
    // variation of 30 therefore stays between 60 and 120 degrees.
    const float sway = 0.8f * std::cos(t + 1.0f) + 0.15f * std::cos(5.0f * t) + 0.05f * std::sin(20.0f * t);
    const float angle = Radians(sway * v.windAngleVariation + v.windAngle);
    v.windDirection[0] = std::cos(angle);
    v.windDirection[1] = std::sin(angle);
    v.windVector[0] = v.windDirection[0] * gust * v.windStrength;
    v.windVector[1] = v.windDirection[1] * gust * v.windStrength;
    v.windVectorLength = std::sqrt(v.windVector[0] * v.windVector[0] + v.windVector[1] * v.windVector[1]);

    // Closes a share of the gap that remains, not of the original one, so the current values must
    // persist between frames. The share is five times the timer: at 0.02 seconds it is a tenth, at
    // 0.1 a half.
    auto blendTowards = [&v](const float* target) {
        for (uint32_t i = 0; i < kImagePropertyCount; ++i)
            v.imageCurrent[i] += (target[i] - v.imageCurrent[i]) * v.pauseTimer * 5.0f;
    };
    // States: 0 follows the script, 1 blends to the pause look, 3 holds it, 2 blends back to the
    // script. The cycle is 0, 1, 3, 2, 0, with BeginPauseLook and EndPauseLook starting the two
    // blends.
    switch (v.pauseState)
    {
    case 0: std::copy(v.imageScript, v.imageScript + kImagePropertyCount, v.imageCurrent); break;
    case 1:
        v.pauseTimer += realDelta;
        // The frame that passes the limit changes only the state. The next Update copies the
        // target exactly, removing whatever gap the blend left.
        if (v.pauseTimer > kPauseBlendSeconds)
            v.pauseState = 3;
        else
            blendTowards(v.imagePaused);
        break;
    case 2:
        v.pauseTimer += realDelta;
        if (v.pauseTimer > kPauseBlendSeconds)
            v.pauseState = 0;
        else
            blendTowards(v.imageScript);
        break;
    // Script setters called during the hold change only the script values; they show once
    // EndPauseLook starts the blend back.
    case 3: std::copy(v.imagePaused, v.imagePaused + kImagePropertyCount, v.imageCurrent); break;
    default: break;
    }

    // The curve is read at time over period: 5 seconds into a period of 10 evaluates it at 0.5.
    v.curveTime += gameDelta;
    // A period of 0 would evaluate the curve at an infinite or undefined
    // time: it counts as no curve.
    if (m_sunCurve && v.curvePeriod != 0.0f)
        v.curveValue = m_sunCurve->Evaluate(v.curveTime / v.curvePeriod, Vec2(1.0f, 1.0f)).y;
    else
        v.curveValue = 1.0f;
}

// The values are copied, so the caller's array need not outlive the call. The blend starts from
// the current image, wherever an earlier blend had brought it.
void CSceneRenderParams::BeginPauseLook(const float values[kImagePropertyCount])
{
    std::copy(values, values + kImagePropertyCount, m_values.imagePaused);
    m_values.pauseState = 1;
    // Without this reset, a timer left over from the last blend would end the new one on its first
    // Update.
    m_values.pauseTimer = 0.0f;
}

// Can be called before the pause look is fully reached: the way back then starts from the partly
// blended values.
void CSceneRenderParams::EndPauseLook()
{
    m_values.pauseState = 2;
    m_values.pauseTimer = 0.0f;
}

// Gives back the references held and leaves the object usable. Slots are null afterwards, so the
// destructor can call this again after an earlier release without releasing anything twice.
void CSceneRenderParams::ReleaseResources()
{
    for (CTextureRes** slot : {&m_projector, &m_ambientCube, &m_shaftSun, &m_shaftBillboard, &m_lut})
        ReplaceTexture(*slot, String());
    // The cached handle is a plain number that clearing the slot does not touch, so it would
    // otherwise still name the released texture.
    m_values.colourGradingLut = 0;
    m_sunCurve = CurveHandle();
    if (m_flareDefinition != nullptr)
        m_flareDefinition->Release();
    m_flareDefinition = nullptr;
    m_values.lensFlareName = String();
    m_values.lensFlareIntensity = 0.0f;
}
