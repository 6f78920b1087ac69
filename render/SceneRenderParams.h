#pragma once

// CSceneRenderParams: a level's look (sun, ambient light, fog, glow, depth
// of field, colour grading, sun shafts, radial blur, vignette, noise, mood
// colour, SSAO, eye adaptation, wind, the sun's lens flare, image
// properties), set by the level scripts through the setters below (each is
// named after its script function of `QAreaLoader`). Once per frame the
// application lets it advance its animated values (Update: wind, pause
// look, sun curve) and copies it into the scene parameter block of the main
// frame data (UpdateFrameData); on loading screens and menus the copy is
// neutral. The render job reads only that copy.
//
// Textures set by name are resources with one reference held here until
// they are replaced or ReleaseResources runs; a name that cannot be loaded
// leaves the texture manager's default. The sun's lens-flare definition is
// referenced while its name is set.
//
// Threads: not locked. Setters run on the thread that runs the scripts (the
// main thread, or the loading thread during a level load); Update and
// UpdateFrameData on the main thread.

#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/curves/Curve2D.h"
#include "render/SceneFrameBlock.h"

#include <cstdint>

class CCurvesManager;
class CSkinTranslucencyProfiles;
class IRenderServices;
class CResourceSet;
class CTextureRes;
class ILensFlareDefinition;
class ILensFlareLibrary;
struct SRenderFrameData;
template <typename T>
class CResourceManager;

// What the parameters reach of their neighbours. Every pointer may be null
// (no curves: no sun curve; no textures: texture names load nothing; no
// resource set: no default cube texture; no library: no sun flare; no
// constant tables or no renderer: nothing uploaded and no table buffer in
// the block) and must outlive the parameters' use of it.
struct SSceneParamsServices
{
    CCurvesManager* curves = nullptr;
    CResourceManager<CTextureRes>* textures = nullptr;
    const CResourceSet* resourceSet = nullptr;
    ILensFlareLibrary* flares = nullptr;
    // The shader constant tables, whose pending changes every frame copy
    // sends to their constant buffer through renderer's command stream.
    CSkinTranslucencyProfiles* constantTables = nullptr;
    IRenderServices* renderer = nullptr;
};

// One depth-of-field setting: the script's own, or a gameplay entry.
struct SDepthOfField
{
    uint8_t enabled = 0;
    float nearRange = 10.0f;
    float farRange = 20.0f;
    float values[3] = {1.0f, 0.0f, 1.0f};
};

struct SGameplayDOF
{
    SDepthOfField dof;
    String name;
    int32_t priority = 0;
    int32_t id = 0;
};

// The plain values of the parameters, with the constructor's defaults.
struct SSceneRenderValues
{
    float texturesInRange = -1.0f;   // -1: use r_tex_in_range

    float ambientColour[4] = {};
    float ambientCubeScale[4] = {};
    float particleAmbientColour[4] = {};
    float specularMultiplier = 1.0f;

    int32_t sunSubtype = 0;
    float sunDirection[4] = {};
    float sunColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float subtypeColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float curvePeriod = 0.0f;
    float curveTime = 0.0f;
    float curveValue = 1.0f;
    float subtypeValue = 0.5f;
    float pitch = 90.0f;
    float yaw = 0.0f;
    float intensity = 1.0f;

    float projectorScale[2] = {1.0f, 1.0f};
    float projectorScroll[2] = {};

    uint8_t shadows = 1;
    float shadowIntensity = 0.8f;
    float shadowRange[3] = {50.0f, 1.0f, 1.0f};
    float sunSpecularIntensity = 1.0f;

    uint32_t nextDofId = 0;
    SDepthOfField scriptDof;

    uint8_t radialBlur = 0;
    float radialBlurStrength = 0.001f;
    float radialBlurAlpha = 1.0f;
    float radialBlurCentre[2] = {0.5f, 0.5f};

    uint8_t sunShafts = 0;
    float shaftDirection[3] = {0.0f, 0.0f, 1.0f};
    float shaftDecay = 0.9f;
    float shaftColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float shaftSunSize = 2.0f;
    float shaftFadeStart = 0.9f;
    float shaftFadeEnd = 1.0f;
    float billboardSize = 1.0f;
    float billboardColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t billboardBlendMode = 0;

    float windAngle = 45.0f;        // degrees
    float windAngleVariation = 25.0f;
    float windStrength = 0.25f;
    float windSpeed = 1.0f;
    float windDirection[2] = {};
    float windVector[2] = {};
    float windVectorLength = 0.0f;

    uint8_t colourGrading = 0;
    float colourGradingStrength = 1.0f;
    uint16_t colourGradingLut = 0;

    float glowProperties[2] = {1.0f, 2.0f};
    float glowTint[4] = {4.0f, 4.0f, 4.0f, 0.0f};
    // Added to properties a, b and the tint's four values; written by the
    // camera's blend-tree controller.
    float glowOffsets[6] = {};
    // Read by the camera's blend-tree controller.
    float glowMultipliers[2] = {1.0f, 1.0f};

    float blur[2] = {1.0f, 2.0f};
    uint8_t blurFlag = 0;
    float ssao[4] = {0.5f, 0.75f, 1.0f, 0.25f};
    uint8_t ssaoTemporal = 1;
    float adaptation[4] = {0.15f, 0.01f, 5.0f, 50.0f};

    float fogColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float fog[3] = {10.0f, 0.0f, 0.8f};
    float heightFogColour1[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float heightFog1[2] = {};
    float heightFogColour2[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float heightFog2[3] = {0.0f, 0.0f, 0.8f};

    float moodAmount = 0.0f;
    float moodColour1[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float moodColour2[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float moodParams[4] = {1.0f, 1.0f, 1.0f, 300.0f};

    int32_t noise = 0;
    float noiseValues[2] = {0.05f, 1.0f};
    int32_t vignette = 0;
    float vignetteValues[2] = {0.6f, 0.2f};

    float blinkColour2[4] = {};      // alpha 0: use r_blink_color_2

    // Image properties 1..14 at indices 0..13 (SceneFrameBlock.h).
    float imageScript[kImagePropertyCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};
    float imageCurrent[kImagePropertyCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};
    float imagePaused[kImagePropertyCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};
    // 0 none, 1 blending to the paused set, 2 blending back, 3 paused.
    int32_t pauseState = 0;
    float pauseTimer = 0.0f;

    float lensFlareIntensity = 0.0f;
    String lensFlareName;

    uint8_t cutscene = 0;
};

class CSceneRenderParams
{
public:
    static constexpr uint32_t kMaxGameplayDOF = 31;
    // How long the pause look takes to blend in or out (real seconds).
    static constexpr float kPauseBlendSeconds = 0.2f;

    explicit CSceneRenderParams(const SSceneParamsServices& services = {});
    ~CSceneRenderParams();
    CSceneRenderParams(const CSceneRenderParams&) = delete;
    CSceneRenderParams& operator=(const CSceneRenderParams&) = delete;

    // Neighbours made after the parameters (before any setter runs).
    void SetServices(const SSceneParamsServices& services) { m_services = services; }
    const SSceneParamsServices& GetServices() const { return m_services; }

    const SSceneRenderValues& GetValues() const { return m_values; }
    const TDynArray<SGameplayDOF>& GetGameplayDOF() const { return m_gameplayDof; }
    // The held textures (null when none): ambient cube, sun projector, LUT,
    // shaft sun and shaft billboard.
    CTextureRes* GetAmbientCube() const { return m_ambientCube; }
    CTextureRes* GetProjectorTexture() const { return m_projector; }
    CTextureRes* GetColourGradingLut() const { return m_lut; }
    CTextureRes* GetShaftSunTexture() const { return m_shaftSun; }
    CTextureRes* GetShaftBillboardTexture() const { return m_shaftBillboard; }
    bool HasSunCurve() const { return bool(m_sunCurve); }

    // --- The camera's blend-tree controller ------------------------------------
    void SetGlowOffsets(const float offsets[6]);
    const float* GetGlowMultipliers() const { return m_values.glowMultipliers; }

    // --- Script setters (QAreaLoader) --------------------------------------------
    void SetTexInRange(float value);
    void SetAmbientColor(float r, float g, float b);
    void SetAmbientCube(const String& texture);
    void SetAmbientCubeParams(float r, float g, float b, float intensity, float w);
    void SetParticleAmbientColor(float r, float g, float b);
    void SetSpecularMultiplier(float value);
    // Angles in degrees; the curve is looked up by its text in the curves
    // manager (empty or unknown: no curve).
    void SetSunProperties(float pitch, float yaw, float intensity, float r, float g, float b, const String& curve,
                          float curvePeriod);
    void SetSunLightSubtype(int32_t subtype, float value, float r, float g, float b);
    void SetSunProjectorTexture(const String& texture);
    void SetSunProjectorScale(float x, float y);
    void SetSunProjectorScrollSpeed(float x, float y);
    void SetSunShadows(bool enabled);
    void SetSunShadowIntensity(float value);
    void SetSunShadowRange(float a, float b, float c);
    // Has no effect.
    void SetSunShadowSoftness(float value) {}
    void SetSunSpecularIntensity(float value);
    void SetFogProperties(float r, float g, float b, float a, float b2, float c);
    void SetFogHeightProperties(float r1, float g1, float b1, float a, float b, float r2, float g2, float b2, float c,
                                float d, float e);
    void SetGlowProperties(float a, float b);
    void SetGlowTint(float r, float g, float b, float intensity);
    void SetGlowModMultipliers(float a, float b);
    void SetBlurProperties(bool enabled, float a, float b);
    // The definition of the new name is referenced and the one referenced
    // before released; a name that finds nothing (or is empty) sets the
    // intensity to 0.
    void SetLensFlareParams(const String& definition, float intensity);
    void SetVignetteProperties(bool enabled, float a, float b);
    void SetNoiseProperties(bool enabled, float a, float b);
    void SetImgProperties(float a, float r, float g, float b, float c);
    void SetImgGameplayParams(float a, float r, float g, float b, float c);
    void SetImgSharpness(float value);
    void SetImgGamma(float value);
    void SetChromaticAberration(float value);
    void SetColorGradingLUT(const String& texture);
    void SetColorGradingStrength(float value);
    void SetSunShaftEnabled(bool enabled);
    void SetSunShaftPitchYaw(float pitch, float yaw);
    void SetSunShaftDecay(float value);
    void SetSunShaftColor(float r, float g, float b, float intensity);
    // Stores 8 / size; a size of 0 stores 0 (no sun disc in the mask).
    void SetSunShaftSunSize(float size);
    void SetSunShaftFadeStart(float value);
    void SetSunShaftFadeEnd(float value);
    void SetSunShaftBillboardSizeMult(float value);
    void SetSunShaftBillboardColor(float r, float g, float b, float intensity);
    void SetSunShaftBillboardBlendMode(uint8_t mode);
    void SetSunShaftSunTexture(const String& texture);
    void SetSunShaftBillboardTexture(const String& texture);
    void SetRadialBlurEnable(bool enabled);
    // Stores value x 0.001.
    void SetRadialBlurStrength(float value);
    void SetRadialBlurAlpha(float value);
    void SetRadialBlurPos(float x, float y);
    void SetWindAngle(float degrees);
    void SetWindAngleVariation(float degrees);
    void SetWindStrength(float value);
    void SetWindSpeed(float value);
    void SetMoodColor(float amount, float r1, float g1, float b1, float r2, float g2, float b2);
    void SetMoodColorParams(float a, float b, float c, float d);
    void SetSSAOParams(float a, float b, float c, float d);
    void SetSSAOTemporalFiltering(bool enabled);
    void SetAdaptationParams(float a, float b, float c, float d);
    void SetDOF(bool enabled, float nearRange, float farRange, float a, float b, float c);
    // The new entry's id, or -1 when the stack already holds 31 entries. It
    // goes after the last entry whose priority is not above its own, so the
    // last entry always has the highest priority.
    int32_t AddGameplayDOF(int32_t priority, const String& name, float nearRange, float farRange, float a, float b,
                           float c);
    // False for an unknown id.
    bool UpdateGameplayDOF(int32_t id, float nearRange, float farRange, float a, float b, float c);
    bool RemoveGameplayDOF(int32_t id);
    void SetBlinkColor2(bool enabled, float r, float g, float b);
    void OnCutsceneBegin();
    void OnCutsceneEnd();
    // Empties the gameplay DOF stack (ids keep counting) and resets image
    // properties 5..8 and 10 to 1.
    void ResetSceneGameplayParams();

    // --- Engine operations ----------------------------------------------------------
    // Once per frame, before the world builds its rendering data: wind at the
    // game time, the pause look by the real delta, the sun curve by the game
    // delta.
    void Update(float gameTime, float gameDelta, float realDelta);
    // First sends the shader constant tables' pending changes; then writes
    // the scene parameter block of frame (the main frame data), its
    // textures-in-range and its letterbox flag; not neutral also queues the
    // sun's lens flare. Neutral writes the defaults (menus, loading
    // screens); either way the block names the tables' constant buffer.
    void UpdateFrameData(SRenderFrameData& frame, bool neutral);
    // The game paused: the current image set blends to these 14 values.
    void BeginPauseLook(const float values[kImagePropertyCount]);
    // The pause ended: the current set blends back to the script's.
    void EndPauseLook();
    // Shutdown: gives back every texture, the sun curve and the sun's
    // lens-flare definition. Safe twice.
    void ReleaseResources();

private:
    using CurveHandle = Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe>;

    // Releases slot's texture and loads name into it (nothing for an empty
    // name).
    void ReplaceTexture(CTextureRes*& slot, const String& name);
    void FillBlock(SSceneFrameBlock& block) const;
    uint16_t DefaultCubeHandle() const;
    // The constant tables' buffer handle; 0 without tables.
    uint16_t ConstantTableBuffer() const;

    SSceneParamsServices m_services;
    SSceneRenderValues m_values;
    TDynArray<SGameplayDOF> m_gameplayDof;
    CurveHandle m_sunCurve;
    // The sun flare's definition this object holds a reference on.
    ILensFlareDefinition* m_flareDefinition = nullptr;
    CTextureRes* m_ambientCube = nullptr;
    CTextureRes* m_projector = nullptr;
    CTextureRes* m_lut = nullptr;
    CTextureRes* m_shaftSun = nullptr;
    CTextureRes* m_shaftBillboard = nullptr;
};
