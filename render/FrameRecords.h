#pragma once

// The records that producers above the renderer append to a frame data
// block (RenderFrameData.h) and that the render job reads: the 2D-animation
// text runs and panels, the lights, the rain boxes, and the lens-flare
// records with their sprites and sources. They are plain structs in the order their writers
// fill them; the layouts are fixed by the static_asserts below, so a writer
// in another subsystem and the renderer always agree on every offset.
//
// Fields marked "unused" are written by producers and read by nobody here;
// they keep the places of the fields after them.

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One 2D-animation text run: a slice of draw bucket 48 rendered into target
// 26 before the records that show it.
struct SRenderTextRun
{
    uint32_t first;
    uint32_t count;
    // The area the run covers in target 26, as fractions of its width (x)
    // and height (y); either order.
    float x0;
    float y0;
    float x1;
    float y1;
};

// One 2D-animation panel: a slice of draw bucket 47 rendered into target 25
// (with margins for glow effects) before the record that shows it.
struct SRenderPanel
{
    uint32_t first;
    uint32_t count;
    float width;          // pixels, truncated to whole pixels
    float height;
    uint8_t flippedOrigin;
    uint8_t unused0[3];
    float left;
    float top;
    float unused1;
    float right;
    float bottom;
    float unused2;
    float originX;
    float originY;
    uint32_t unused3[4];
    uint8_t halfTexel;
    uint8_t unused4[3];
    uint8_t margins;
    uint8_t unused5;
    uint8_t horizontalExtra;
    uint8_t effectMargin;
    uint32_t unused6;
    float effectSizeX;
    float effectSizeY;
    float extraScale;
    uint32_t valueA;      // bits passed through to the 'E' block
    uint32_t valueB;
    float depthOffset;
    float depthRange;
    float values[4];      // passed through to the 'E' block
};

// One light of the frame (written by the light entities; read by the light
// lists and the shadow maps).
struct SRenderLight
{
    float position[3];
    int32_t kind;                 // 0 point, 1 spot, 2 tube, 3 angle tube
    float range;
    float attenuationStart;
    float colour[4];
    float subtypeColour[3];
    float intensity;
    float specularIntensity;
    float subtypeValue;
    int32_t subtype;              // 0..3
    int32_t negativeLightMode;
    uint8_t shadows;
    uint8_t shadowsUseSpot;
    uint16_t projector;           // texture handle, 0 none
    float orientation[3][3];      // side, forward, up
    float innerAngle;
    float outerAngle;
    float halfLength;
    uint8_t clipBox;
    uint8_t unused0[3];
    float clipFalloff;
    float clipOffset[3];
    float clipHalfSize[3];
    float clipRotation[3];
    uint32_t firstCaster;
    uint32_t casterCount;
    float shadowSampling[4][4];
    float shadowRendering[4][4];
    float shadowFade;
    uint32_t shadowTileWidth;
    uint32_t shadowTileHeight;
    float boundsMin[3];
    float boundsMax[3];
    float projectedSize;
};

// One queued lens flare.
struct SRenderFlare
{
    float position[3];            // world space; 0 for the screen flare
    float screen[4];              // x, y, depth, w: written by the projection
    uint32_t layoutWidth;         // at least 1
    uint32_t layoutHeight;
    float length;
    float intensity;
    float visibility;             // 1 when queued, then the occlusion result
    uint32_t kind;                // 0 a flare entity, 1 the scene's screen flare
};

// One sprite of a queued lens flare.
struct SRenderFlareSprite
{
    uint32_t flare;               // index in the frame's flare array
    uint32_t kind;                // 0 on the flare axis, 1 at a screen position
    uint32_t image;
    float size;
    float position[2];
    float colour[3];
    uint32_t texture;             // low 16 bits: the texture handle
    uint32_t flags;               // bit 0 rotate, bit 1 fade by distance, bit 2 whole texture
    float reference[2];
    float distance;
};

// One visible flare entity's source: its occlusion test and billboard.
struct SRenderFlareSource
{
    float position[3];
    float axes[3][3];
    float billboardWidth;
    float billboardHeight;
    float offset;
    uint32_t recordValue;
    uint32_t querySize;           // pixels; 0 no occlusion test
    float fadeSpeed;
    float unused0;
    float colour[4];
    float thirdTexCoord;
    uint16_t billboardTexture;
    uint16_t unused1;
    uint32_t id;
    uint8_t additive;
    uint8_t unused2;
    uint8_t viewFlag;
    uint8_t unused3;
    float softness;
    int32_t lensFlare;            // index of the flare it feeds, -1 none
};

// One visible rain box (written by the rain-box entities; its two textures
// are kept in memory as near as the camera is to the box).
struct SRenderRainBox
{
    float box[4][4];              // the world matrix, rows 0-2 scaled by the half extents
    float world[4][4];            // the box node's world matrix
    float cameraDistance;         // 0 with the camera inside
    uint16_t splashTexture;       // texture handles, 0 none
    uint16_t fallTexture;
    float splashIntensity;
    float fallIntensity;
    float fallSpeed;
    float falloffSize;
    float fallTile[2];
    float splashTile[2];
    float halfExtents[3];
    uint8_t cameraNear;           // 1 with the camera within 0.6 of the box
    uint8_t unused0[3];
};

static_assert(std::is_trivially_copyable_v<SRenderTextRun> && sizeof(SRenderTextRun) == 24);
static_assert(offsetof(SRenderTextRun, x0) == 8 && offsetof(SRenderTextRun, y1) == 20);

static_assert(std::is_trivially_copyable_v<SRenderPanel> && sizeof(SRenderPanel) == 124);
static_assert(offsetof(SRenderPanel, flippedOrigin) == 16 && offsetof(SRenderPanel, left) == 20 &&
              offsetof(SRenderPanel, right) == 32 && offsetof(SRenderPanel, originX) == 44 &&
              offsetof(SRenderPanel, halfTexel) == 68 && offsetof(SRenderPanel, margins) == 72 &&
              offsetof(SRenderPanel, horizontalExtra) == 74 && offsetof(SRenderPanel, effectMargin) == 75 &&
              offsetof(SRenderPanel, effectSizeX) == 80 && offsetof(SRenderPanel, valueA) == 92 &&
              offsetof(SRenderPanel, depthOffset) == 100 && offsetof(SRenderPanel, values) == 108);

static_assert(std::is_trivially_copyable_v<SRenderLight> && sizeof(SRenderLight) == 344);
static_assert(offsetof(SRenderLight, kind) == 12 && offsetof(SRenderLight, colour) == 24 &&
              offsetof(SRenderLight, subtypeColour) == 40 && offsetof(SRenderLight, subtype) == 64 &&
              offsetof(SRenderLight, shadows) == 72 && offsetof(SRenderLight, projector) == 74 &&
              offsetof(SRenderLight, orientation) == 76 && offsetof(SRenderLight, innerAngle) == 112 &&
              offsetof(SRenderLight, clipBox) == 124 && offsetof(SRenderLight, clipFalloff) == 128 &&
              offsetof(SRenderLight, firstCaster) == 168 && offsetof(SRenderLight, shadowSampling) == 176 &&
              offsetof(SRenderLight, shadowRendering) == 240 && offsetof(SRenderLight, shadowFade) == 304 &&
              offsetof(SRenderLight, boundsMin) == 316 && offsetof(SRenderLight, projectedSize) == 340);

static_assert(std::is_trivially_copyable_v<SRenderFlare> && sizeof(SRenderFlare) == 52);
static_assert(offsetof(SRenderFlare, screen) == 12 && offsetof(SRenderFlare, layoutWidth) == 28 &&
              offsetof(SRenderFlare, visibility) == 44 && offsetof(SRenderFlare, kind) == 48);

static_assert(std::is_trivially_copyable_v<SRenderFlareSprite> && sizeof(SRenderFlareSprite) == 56);
static_assert(offsetof(SRenderFlareSprite, size) == 12 && offsetof(SRenderFlareSprite, colour) == 24 &&
              offsetof(SRenderFlareSprite, texture) == 36 && offsetof(SRenderFlareSprite, reference) == 44 &&
              offsetof(SRenderFlareSprite, distance) == 52);

static_assert(std::is_trivially_copyable_v<SRenderFlareSource> && sizeof(SRenderFlareSource) == 116);
static_assert(offsetof(SRenderFlareSource, billboardWidth) == 48 && offsetof(SRenderFlareSource, querySize) == 64 &&
              offsetof(SRenderFlareSource, colour) == 76 && offsetof(SRenderFlareSource, billboardTexture) == 96 &&
              offsetof(SRenderFlareSource, id) == 100 && offsetof(SRenderFlareSource, additive) == 104 &&
              offsetof(SRenderFlareSource, viewFlag) == 106 && offsetof(SRenderFlareSource, softness) == 108 &&
              offsetof(SRenderFlareSource, lensFlare) == 112);

static_assert(std::is_trivially_copyable_v<SRenderRainBox> && sizeof(SRenderRainBox) == 184);
static_assert(offsetof(SRenderRainBox, world) == 64 && offsetof(SRenderRainBox, cameraDistance) == 128 &&
              offsetof(SRenderRainBox, splashTexture) == 132 && offsetof(SRenderRainBox, fallTexture) == 134 &&
              offsetof(SRenderRainBox, splashIntensity) == 136 && offsetof(SRenderRainBox, fallTile) == 152 &&
              offsetof(SRenderRainBox, splashTile) == 160 && offsetof(SRenderRainBox, halfExtents) == 168 &&
              offsetof(SRenderRainBox, cameraNear) == 180);
