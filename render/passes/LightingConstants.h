#pragma once

// The constant blocks of the deferred lighting pass (constant slot 1).
//
// The full-screen sun and ambient pass: one fixed block whatever the
// permutation; the sections a permutation does not use are zero. Rows of
// view-space transforms are (x, y, z, w) forms applied to (view position,
// 1). The GLSL set mirrors this layout.
//
// Per-light blocks are built by the light fills (CRenderer::Fill*LightConstants)
// in the order: volume matrix, the kind's values, projector, shadow, clip
// box; the largest is below kMaxLightConstantFloats.

#include <cstdint>

struct SDirectionalLightConstants
{
    float colour[4];
    float subtypeColour[4];
    float direction[4];          // view space, w 0
    float projectorU[4];         // view space to the projector's u
    float projectorV[4];         // and v
    float shadowIntensity[4];    // s, 1 - s, 1 - E, E
    float shadowSize[4];         // W, H, 1 / W, 1 / H
    float cascadeScale[4];       // 0.5 / ratio 0, 1, 2; the third shadow range value
    float cascadeReference[16];  // view space to cascade 0 clip space, row by row
    float cascadeOffsets[8];     // x, y of cascades 0, 1, 2 in texture space; two zeros
    float shadowBorder[4];       // 1 / (0.5 - u), -u / (0.5 - u), 0, 0
    float viewToWorld[12];       // three rows of the transposed inverse view matrix
    float ambient[4];            // the four ambient multipliers
};
static_assert(sizeof(SDirectionalLightConstants) == 19 * 16, "the sun pass block is 19 registers");

// Volume matrix 16, kind values 24 (angle tube), projector 12, point
// shadow 40, clip box 20.
constexpr uint32_t kMaxLightConstantFloats = 112;
