/*
 * Cuts a polygon down to the part inside a convex one by clipping it against one edge line after
 * another. ClipConvexPolygon settles the winding, then swaps two working polygons so that each
 * pass of ClipByEdge reads what the previous pass wrote.
 */
#include "render/util/PolygonClip.h"

#include <algorithm>

namespace
{
void AddClipVertex(TClipPolygon& polygon, const SClipVertex& vertex)
{
    if (polygon.Count() < kMaxClipVertices)
        polygon.PushBack(vertex);
}

// Sign of a cross product: for an edge from (0,0) along (1,0), the point (0.5,1) gives 1 and is
// inside. Zero, on the line, counts as inside.
bool Inside(const SClipVertex& x, const SClipVertex& a, float dx, float dy)
{
    return (x.y - a.y) * dx - (x.x - a.x) * dy >= 0.0f;
}

// The point where the edge P-Q crosses the line A-B; nothing when they are
// parallel.
void AddIntersection(TClipPolygon& polygon, const SClipVertex& p, const SClipVertex& q, const SClipVertex& a,
                     const SClipVertex& b)
{
    const float denominator = (b.y - a.y) * (q.x - p.x) - (b.x - a.x) * (q.y - p.y);
    if (denominator == 0.0f)
        return;
    // t runs from 0 at P to 1 at Q: P (0,-1), Q (0,1) against the line (-1,0)-(1,0) gives -2 / -4
    // = 0.5.
    const float t = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / denominator;
    SClipVertex x;
    x.x = p.x + t * (q.x - p.x);
    x.y = p.y + t * (q.y - p.y);
    for (int i = 0; i < 4; ++i)
        x.values[i] = p.values[i] + t * (q.values[i] - p.values[i]);
    AddClipVertex(polygon, x);
}

void ClipByEdge(const TClipPolygon& input, const SClipVertex& a, const SClipVertex& b, TClipPolygon& output)
{
    output.Resize(0);
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    for (uint32_t i = 0; i < input.Count(); ++i)
    {
        const SClipVertex& p = input[i == 0 ? input.Count() - 1 : i - 1];
        const SClipVertex& q = input[i];
        const bool pInside = Inside(p, a, dx, dy);
        if (Inside(q, a, dx, dy))
        {
            // The crossing goes in before q, which keeps the output in outline order.
            if (!pInside)
                AddIntersection(output, p, q, a, b);
            AddClipVertex(output, q);
        }
        else if (pInside)
            AddIntersection(output, p, q, a, b);
    }
}

} // namespace

void ClipConvexPolygon(const TClipPolygon& subject, const TClipPolygon& clip, TClipPolygon& result)
{
    result.Resize(0);
    const uint32_t n = clip.Count();
    if (subject.Empty() || n < 3)
        return;
    const SClipVertex& c0 = clip[0];
    const SClipVertex& c1 = clip[1];
    const SClipVertex& c2 = clip[2];
    // Inside expects the interior on the positive side of an edge, so a clip polygon of the other
    // winding is walked backwards.
    const bool forwards = (c2.y - c0.y) * (c1.x - c0.x) - (c1.y - c0.y) * (c2.x - c0.x) > 0.0f;

    for (uint32_t i = 0; i < std::min(subject.Count(), kMaxClipVertices); ++i)
        result.PushBack(subject[i]);
    TClipPolygon input;
    input.Reserve(kMaxClipVertices);
    result.Reserve(kMaxClipVertices);
    for (uint32_t e = 0; e < n && !result.Empty(); ++e)
    {
        // Forwards: c0->c1, ..., last->c0; backwards: last->last-1, ..., c0->last.
        const SClipVertex& a = forwards ? clip[e] : clip[n - 1 - e];
        // Backwards with n = 4 the edges are 3-2, 2-1, 1-0 and 0-3.
        const SClipVertex& b = forwards ? clip[(e + 1) % n] : clip[e + 1 < n ? n - 2 - e : n - 1];
        std::swap(input, result);
        ClipByEdge(input, a, b, result);
    }
}

void CopyPolygon(TClipPolygon& target, const TClipPolygon& source)
{
    target = source;
}
