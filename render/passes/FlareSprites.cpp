// Lens-flare sprites: sorting and vertices.
#include "render/passes/FlareSprites.h"

#include "render/frame/HeapSort.h"

#include <algorithm>
#include <cmath>

// Turns flare sprites into screen-space triangle vertices grouped by texture. Sorting comes first:
// the builder opens a new run whenever the texture differs from the last run's, so unsorted input
// gives correct but more numerous runs. The builder then takes each sprite's brightness and axis
// from its flare, places and optionally turns a quad, and appends six vertices. Skipped sprites
// leave no gap in the output.
void SortFlareSprites(SRenderFlareSprite* sprites, uint32_t count)
{
    HeapSortAscending(sprites, count, [](const SRenderFlareSprite& s) { return s.texture & 0xFFFFu; });
}

uint32_t BuildFlareSprites(const SRenderFlareSprite* sprites, uint32_t count, const SRenderFlare* flares,
                           uint32_t flareCount, const SFlareSpriteFrame& frame, uint32_t written, SFlareVertex* out,
                           TDynArray<SFlareSpriteRun>& runs)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SRenderFlareSprite& sprite = sprites[i];
        if (sprite.flare >= flareCount)
            continue;
        const SRenderFlare& flare = flares[sprite.flare];
        const float f = flare.visibility * flare.intensity;
        if (f <= 0.001f || flare.screen[3] <= 0.0f)
            continue;
        const float px = flare.screen[0], py = flare.screen[1];
        const float length = std::sqrt(px * px + py * py);
        // The axis points from the screen centre to the flare. With the flare almost at the centre
        // it falls back to (0, 1), for which the turn below changes nothing, and the division by
        // zero is avoided.
        const float ax = length > 0.001f ? px / length : 0.0f;
        const float ay = length > 0.001f ? py / length : 1.0f;

        float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
        // Without flag bit 2 the image number picks a cell of the flare's layout, counted row by
        // row. With 4 columns and 2 rows, image 6 is column 2, row 1: u 0.5 to 0.75, v 0.5 to 1.
        // The minimum of 1 keeps an empty layout from dividing by zero.
        if ((sprite.flags & 4) == 0)
        {
            const uint32_t columns = std::max<uint32_t>(flare.layoutWidth, 1);
            const uint32_t rows = std::max<uint32_t>(flare.layoutHeight, 1);
            const uint32_t column = sprite.image % columns, row = sprite.image / columns;
            u0 = float(column) / float(columns);
            u1 = float(column + 1) / float(columns);
            v0 = float(row) / float(rows);
            v1 = float(row + 1) / float(rows);
        }
        float colour[3] = {sprite.colour[0] * f, sprite.colour[1] * f, sprite.colour[2] * f};
        if ((sprite.flags & 2) != 0)
        {
            const float dx = sprite.reference[0] - px, dy = sprite.reference[1] - py;
            // Linear fade with the flare's distance from the reference point: at distance 0.5, a
            // flare 0.25 away keeps half its colour, and from 0.5 on the sprite is black but still
            // writes its vertices.
            const float fade = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / std::max(sprite.distance, 0.001f));
            for (float& c : colour)
                c *= fade;
        }
        float cx, cy;
        if (sprite.kind == 1)
        {
            cx = sprite.position[0];
            cy = sprite.position[1];
        }
        else
        {
            // Slides the sprite along the line through flare and screen centre: a product of 0
            // stays on the flare, 1 lands on the centre, and 1.5 puts a flare at x 0.6 at -0.3, on
            // the opposite side.
            cx = px - px * (sprite.position[0] * flare.length);
            cy = py - py * (sprite.position[0] * flare.length);
        }
        // Corners: the square centre +- (size x aspect, size), turned with
        // flag bit 0 so that its vertical axis follows the flare axis.
        const float sx = sprite.size * frame.aspect, sy = sprite.size;
        // Counter-clockwise on the screen (top left, bottom left, bottom
        // right, top right): the front face of the rasterizer presets.
        const float local[4][2] = {{-sx, sy}, {-sx, -sy}, {sx, -sy}, {sx, sy}};
        const float uvs[4][2] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
        float corners[4][2];
        for (int c = 0; c < 4; ++c)
        {
            float x = local[c][0], y = local[c][1];
            if ((sprite.flags & 1) != 0)
            {
                // Vertical axis (0, 1) onto (ax, ay), horizontal onto (ay, -ax).
                const float tx = x * ay + y * ax, ty = -x * ax + y * ay;
                x = tx;
                y = ty;
            }
            corners[c][0] = cx + x;
            corners[c][1] = cy + y;
        }
        // Reached only by sprites that will write vertices, so no run stays empty. A run left by
        // an earlier call is continued when its texture matches, which needs this call's vertices
        // to follow that call's directly in the buffer.
        if (runs.Count() == 0 || runs[runs.Count() - 1].texture != sprite.texture)
            runs.PushBack(SFlareSpriteRun{sprite.texture, written + n, 0});
        static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int k : kOrder)
        {
            SFlareVertex& v = out[n++];
            v.position[0] = corners[k][0];
            v.position[1] = corners[k][1];
            v.position[2] = 0.0f;
            v.uv[0] = uvs[k][0];
            v.uv[1] = uvs[k][1];
            // Maps clip space -1..1 to 0..1 with y flipped, then scales to the glow buffer: at
            // scale 1, corner (0.5, 0.5) gives (0.75, 0.25).
            v.glowUv[0] = (corners[k][0] * 0.5f + 0.5f) * frame.glowScaleX;
            v.glowUv[1] = (-corners[k][1] * 0.5f + 0.5f) * frame.glowScaleY;
            v.colour[0] = colour[0];
            v.colour[1] = colour[1];
            v.colour[2] = colour[2];
            v.colour[3] = 0.0f;
        }
        runs[runs.Count() - 1].vertexCount += 6;
    }
    return n;
}
