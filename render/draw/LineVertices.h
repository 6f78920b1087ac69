#pragma once

// Writing the drawer's vertices into a reserved batch (private to
// render/draw): each call writes one vertex at the cursor and advances it.

#include "render/draw/LineRender.h"

namespace line_render
{
inline void Put(SLineVertex*& out, float x, float y, float z, uint32_t colour, float u = 0.0f, float v = 0.0f)
{
    *out++ = SLineVertex{x, y, z, colour, u, v};
}

inline void Put(SLineVertex*& out, const Vec3& p, uint32_t colour)
{
    *out++ = SLineVertex{p.x, p.y, p.z, colour, 0.0f, 0.0f};
}

inline void Put(SLineVertex*& out, const Vec2& p, uint32_t colour, float u = 0.0f, float v = 0.0f)
{
    *out++ = SLineVertex{p.x, p.y, 0.0f, colour, u, v};
}

// A segment: two vertices.
inline void PutSegment(SLineVertex*& out, const Vec3& a, const Vec3& b, uint32_t colour)
{
    Put(out, a, colour);
    Put(out, b, colour);
}

// The vector normalised when longer than 1e-7, else (1, 0, 0).
inline Vec3 NormalisedOrX(Vec3 v)
{
    return v.Normalise() > kGeomEpsilon ? v : Vec3(1.0f, 0.0f, 0.0f);
}
} // namespace line_render
