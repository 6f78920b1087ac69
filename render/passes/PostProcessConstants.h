#pragma once

// The constant blocks (constant slot 1) of the post-processing, FXAA,
// ambient-occlusion and depth-downsample passes. Each block is what the
// renderer's quad drawing uploads: the screen rectangles first (the drawn
// rectangle as half width, centre x, half height, centre y; a copy's
// texture rectangle likewise), then the vertex registers, then the pixel
// registers, in the order the passes list them. The GLSL set mirrors these
// layouts; the shader cache tool's test compares the block sizes.

// Fills one register of a block.
inline void SetRegister(float out[4], float a, float b, float c, float d)
{
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

struct SGlowSourceConstants
{
    float screenRect[4];
    float vsTexRect[4];        // 0, 0, W / W0, H / H0
    float psTexelOffsets[4];   // 1 / W0, 1 / H0, -1 / W0, 1 / H0
    float psThreshold[4];      // threshold x 0.25, flag, 0, 0
};
static_assert(sizeof(SGlowSourceConstants) == 4 * 16);

struct SGaussBlurConstants
{
    float screenRect[4];
    float vsTexRect[4];        // 0, 0, w / width, h / height of the texture read
    float psClamp[4];          // (w - 0.5) / width, (h - 0.5) / height, 0, 0
    float psTaps[2][4];        // taps 1, 2 (u, v each), tap 3 (u, v), 0, 0: 1.4652 r,
                               // 0.7916 r and 0.3661 r texels along the pass's axis
};
static_assert(sizeof(SGaussBlurConstants) == 5 * 16);

struct SToneMappingConstants
{
    float screenRect[4];
    float vsMain[4];
    float vsGlow[4];
    float vsCentred[4];
    float vsNoise[4];
    float vsHdr[4];
    float vsBlur[4];
    float psOffsets[4];
    float psGlowTint[4];       // tint r, g, b, sharpen factor
    float psVignette[4];
    float psNoise[4];
    float psGamma[4];          // 0.5 ^ G, grading strength, flag, scene blur strength
    float psDepthOfField[4];   // nd, nd x near start, fd, fd x far start
    float psImage[4];
};
static_assert(sizeof(SToneMappingConstants) == 14 * 16);

struct SDepthOfFieldConstants
{
    float screenRect[4];
    float vsTexRect[4];
    float psStep[4];           // d / W, d / H, 0, 0
};
static_assert(sizeof(SDepthOfFieldConstants) == 3 * 16);

struct SChromaticAberrationConstants
{
    float screenRect[4];
    float vsTexRect[4];
    float psShift[4];          // a / width, a / height, 0, 0
};
static_assert(sizeof(SChromaticAberrationConstants) == 3 * 16);

struct SRadialBlurConstants
{
    float screenRect[4];
    float vsTexRect[4];
    float vsCentre[4];
    float psValue[4];
};
static_assert(sizeof(SRadialBlurConstants) == 4 * 16);

// DownsampleColor: the pixel offsets after the texture rectangle.
struct SDownsampleConstants
{
    float screenRect[4];
    float vsTexRect[4];
    float psOffsets[4];        // 0.5 / W, 0.5 / H, -0.5 / W, 0.5 / H
};
static_assert(sizeof(SDownsampleConstants) == 3 * 16);

struct SOutlineDilateConstants
{
    float screenRect[4];
    float texRect[4];
    float psOffsets[4];        // 1.8 / W, 1.8 / H, -1.8 / W, 0
    float psColours[3][4];     // groups 1, 2, 3
};
static_assert(sizeof(SOutlineDilateConstants) == 6 * 16);

struct SOutlineComposeConstants
{
    float screenRect[4];
    float texRect[4];
    float psOffsets[4];
};
static_assert(sizeof(SOutlineComposeConstants) == 3 * 16);

struct SFxaaConstants
{
    float screenRect[4];
    float texRect[4];          // 0, 0, 1, 1
    float psTexel[4];          // 1 / W, 1 / H, 0, 0
};
static_assert(sizeof(SFxaaConstants) == 3 * 16);

struct SSsaoDepthConstants
{
    float screenRect[4];
    float vsTexRect[4];        // half a texel of target 4 inside
    float psDepth[4];          // width, height, -I[2][3], -I[3][3]
};
static_assert(sizeof(SSsaoDepthConstants) == 3 * 16);

struct SSsaoConstants
{
    float screenRect[4];
    float vsTexRect[4];
    float ps[4][4];
};
static_assert(sizeof(SSsaoConstants) == 6 * 16);

// DownsampleDepth and the two SSAO blur passes: one pixel register.
struct SOnePixelRegisterConstants
{
    float screenRect[4];
    float ps[4];
};
static_assert(sizeof(SOnePixelRegisterConstants) == 2 * 16);

struct SSsaoTemporalConstants
{
    float screenRect[4];
    float psDepth[4];          // -1 / a, -b / a, -a, -b
    float psWeight[4];         // g, 0, 0, 0
    float psReprojection[4][4]; // the four columns of R
};
static_assert(sizeof(SSsaoTemporalConstants) == 7 * 16);

struct SSsaoUpsampleConstants
{
    float screenRect[4];
    float vsTexRect[4];
    float psOffsets[4];
    float psDepth[4];          // -I[2][3], -I[3][3], threshold, 0
};
static_assert(sizeof(SSsaoUpsampleConstants) == 4 * 16);
