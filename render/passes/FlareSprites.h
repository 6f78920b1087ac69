#pragma once

// The lens flares' sprites as vertices: six 44-byte vertices a sprite (two
// triangles), grouped in runs of one texture. Pure functions; the renderer
// calls them on the render job.

#include "core/DynArray.h"
#include "render/FrameRecords.h"

#include <cstdint>

struct SFlareVertex
{
    float position[3];   // x, y, 0
    float uv[2];
    float glowUv[2];
    float colour[4];     // r, g, b, 0
};
static_assert(sizeof(SFlareVertex) == 44);

// An occlusion-test or billboard vertex: position, packed colour (ARGB),
// u, v and a third texture coordinate.
struct SFlareQuadVertex
{
    float position[3];
    uint32_t colour;
    float uv[3];
};
static_assert(sizeof(SFlareQuadVertex) == 28);

struct SFlareSpriteRun
{
    uint32_t texture;
    uint32_t firstVertex;
    uint32_t vertexCount;
};

// Sorts sprites by the low 16 bits of their texture, ascending (the
// renderer's heap sort: not stable).
void SortFlareSprites(SRenderFlareSprite* sprites, uint32_t count);

// What a sprite's vertices need of the frame: aspect = render height /
// width, and the glow buffer's scale gx, gy.
struct SFlareSpriteFrame
{
    float aspect = 1.0f;
    float glowScaleX = 1.0f;
    float glowScaleY = 1.0f;
};

// Writes the sprites' vertices at out (room for 6 x count), continuing the
// runs from written (the vertices written before); returns the vertices
// written now. Sprites of flares with intensity x visibility of 0.001 or
// less, or behind the camera (w <= 0), write nothing.
uint32_t BuildFlareSprites(const SRenderFlareSprite* sprites, uint32_t count, const SRenderFlare* flares,
                           uint32_t flareCount, const SFlareSpriteFrame& frame, uint32_t written, SFlareVertex* out,
                           TDynArray<SFlareSpriteRun>& runs);
