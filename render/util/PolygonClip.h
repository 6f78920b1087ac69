#pragma once

// Clipping of 2D polygons whose vertices carry texture coordinates and two
// more values against a convex polygon (Sutherland-Hodgman), for text and
// 2D drawing. No state; any thread.

#include "core/DynArray.h"

struct SClipVertex
{
    float x = 0.0f;
    float y = 0.0f;
    // Interpolated with the position (texture coordinates and two more).
    float values[4] = {};
};

using TClipPolygon = TDynArray<SClipVertex, TaggedAllocator<11>>;

// The most vertices the working polygon holds at any stage; vertices beyond
// it are dropped (the polygon is then cut short, never overrun).
constexpr uint32_t kMaxClipVertices = 128;

// result := subject clipped by clip. clip must be convex; either winding
// gives the same result. An empty subject, or a clip with fewer than three
// vertices, gives an empty result. A subject point on a clip edge counts as
// inside. result must not be subject or clip.
void ClipConvexPolygon(const TClipPolygon& subject, const TClipPolygon& clip, TClipPolygon& result);

// target := an exact copy of source.
void CopyPolygon(TClipPolygon& target, const TClipPolygon& source);
