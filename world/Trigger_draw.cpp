// The prism's debug view: its walls as translucent triangles in the given
// colour and its outline as white lines.
#include "world/Trigger.h"

#include "world/WorldServices.h"

namespace
{
// The frame's translucent world list.
constexpr uint32_t kDebugList = 29;
constexpr uint32_t kTopologyLines = 2;
constexpr uint32_t kTopologyTriangles = 3;
// All four bytes are 255, so this is opaque white whatever the channel order.
constexpr uint32_t kOutlineColour = 0xFFFFFFFF;

SWorldLineVertex Corner(const Vec2& p, float z, uint32_t colour) { return {p.x, p.y, z, colour, 0.0f, 0.0f}; }
} // namespace

// Each polygon edge yields one wall of two triangles, then three line segments: bottom, top and
// the upright at its first corner. Both passes therefore need six vertices per edge; four points
// make 24 vertices, giving 8 triangles or 12 lines.
void CAreaTrigger::DebugDraw(IWorldDrawing& drawing, uint32_t colour) const
{
    const uint32_t n = m_points.Count();
    if (n < 2)
        return;
    const float bottom = m_bounds.min.z;
    const float top = m_bounds.max.z;
    // A null buffer skips the pass together with its EndPrimitives; the outline pass asks for its
    // own buffer and does not depend on this one.
    if (SWorldLineVertex* v = drawing.BeginPrimitives(n * 6, kDebugList, kTopologyTriangles))
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vec2& a = m_points[i];
            // The modulo joins the last point to the first and closes the prism.
            const Vec2& b = m_points[(i + 1) % n];
            *v++ = Corner(a, bottom, colour);
            *v++ = Corner(b, bottom, colour);
            *v++ = Corner(a, top, colour);
            *v++ = Corner(a, top, colour);
            *v++ = Corner(b, top, colour);
            *v++ = Corner(b, bottom, colour);
        }
        drawing.EndPrimitives();
    }
    if (SWorldLineVertex* v = drawing.BeginPrimitives(n * 6, kDebugList, kTopologyLines))
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vec2& a = m_points[i];
            const Vec2& b = m_points[(i + 1) % n];
            *v++ = Corner(a, bottom, kOutlineColour);
            *v++ = Corner(b, bottom, kOutlineColour);
            *v++ = Corner(a, top, kOutlineColour);
            *v++ = Corner(b, top, kOutlineColour);
            *v++ = Corner(a, bottom, kOutlineColour);
            *v++ = Corner(a, top, kOutlineColour);
        }
        drawing.EndPrimitives();
    }
}
