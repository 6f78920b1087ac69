#pragma once

// The scene parameter block of a frame data block: the scene rendering
// parameters (SceneRenderParams.h) as the frame's passes read them, copied
// once per frame on the main thread by CSceneRenderParams::UpdateFrameData.
// Colours are r, g, b, a; texture handles are the renderer's (0 none). The
// switches at the end are the parameters combined with the console
// variables that turn their passes off.
//
// The post-processing block (imageProperties) holds the 14 image values in
// order: 1 a, 2..4 colour, 5 gameplay a, 6..8 gameplay colour, 9 c,
// 10 gameplay c, 11 sharpness, 12 screen blur, 13 gamma, 14 chromatic
// aberration.

#include <cstdint>

constexpr uint32_t kImagePropertyCount = 14;

struct SSceneFrameBlock
{
    float specularMultiplier = 1.0f;
    uint16_t constantTableBuffer = 0;
    float sunDirection[4] = {};
    uint8_t sunShadows = 1;
    float shadowRange[2] = {1.0f, 1.0f};   // range values 2 and 3
    float shadowIntensity = 0.8f;

    // Sun light, scaled by intensity and the sun curve; the fourth colour
    // value is the specular strength.
    float sunColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float subtypeColour[4] = {1.0f, 1.0f, 1.0f, 0.5f};
    int32_t sunSubtype = 0;
    uint16_t projectorTexture = 0;
    float projectorScale[2] = {1.0f, 1.0f};
    float projectorScroll[2] = {};

    float ambientColour[4] = {};
    uint16_t ambientCube = 0;
    float ambientCubeScale[4] = {};
    float imageProperties[kImagePropertyCount] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0};

    // Sun shafts; enabled already includes "pp_sun_shafts_enable".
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
    uint16_t shaftSunTexture = 0;
    uint16_t shaftBillboardTexture = 0;

    uint8_t radialBlur = 0;
    float radialBlurStrength = 0.001f;
    float radialBlurAlpha = 1.0f;
    float radialBlurCentre[2] = {0.5f, 0.5f};

    uint8_t depthOfField = 0;
    float dofNear = 10.0f;
    float dofFar = 20.0f;
    float dofValues[3] = {1.0f, 0.0f, 1.0f};

    uint8_t colourGrading = 0;
    float colourGradingStrength = 1.0f;
    uint16_t colourGradingLut = 0;

    // Properties a and b, then the tint r, g, b, a.
    float glow[6] = {1.0f, 2.0f, 4.0f, 4.0f, 4.0f, 0.0f};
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

    float blinkColour1[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float blinkColour2[4] = {};

    // Switches.
    uint8_t directionalLight = 0;
    uint8_t ambientCubeLight = 0;
    float sharpness = 1.0f;
    float screenBlur = 0.0f;
    float chromaticAberration = 0.0f;
};
