/*
 * Draws three kinds of level data as shapes in the world through the caller's drawer: sector
 * bounds, the navigation mesh with its waypoint graphs, and the agents' zones. The three functions
 * are independent and keep no state between calls. Each skips entries that have nothing to show
 * and answers a count of what it drew, in units that suit its own data.
 */
#include "program/DebugLevelDrawing.h"

#include "agents/AgentsManager.h"
#include "navigation/Navmesh.h"
#include "navigation/WaypointGraph.h"
#include "render/draw/LineRender.h"
#include "scene/graph/SectorGraph.h"
#include "world/TriggerZone.h"

#include <cmath>

namespace
{
constexpr float kSectorBeam = 0.08f;
constexpr uint32_t kMeshColour = 0xFF30C0C0;
constexpr uint32_t kLinkColour = 0xFF2060FF;
constexpr uint32_t kMetaLinkColour = 0xFFFF9020;
constexpr float kLinkBeam = 0.04f;
constexpr float kMetaLinkBeam = 0.12f;
constexpr uint32_t kNodeColour = 0xFF4080FF;
constexpr float kNodeArrow = 0.35f;
// Lifted off the surface so the floor does not hide them.
constexpr float kLift = 0.05f;
constexpr uint32_t kZoneColour = 0xFF30D050;
constexpr uint32_t kFlyerZoneColour = 0xFFE040E0;
constexpr float kZoneBeam = 0.06f;
constexpr float kZoneMarkRadius = 0.6f;

// A box is empty when its minimum exceeds its maximum on any axis; a flat box, with the two equal,
// is still drawn.
bool IsEmptyBox(const AABB& box) { return box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z; }

// A beam between copies: DrawBeam moves its ends apart.
void Beam(CLineRender& drawer, Vec3 a, Vec3 b, float width, uint32_t colour)
{
    drawer.DrawBeam(a, b, width, colour, line_render::kListTranslucent);
}
} // namespace

uint32_t DrawSectorBoxes(CLineRender& drawer, const CSectorGraph& graph)
{
    uint32_t drawn = 0;
    // Sector 0 is passed over and not counted, so a graph of 4 sectors gives at most 3 boxes.
    for (uint32_t i = 1; i < graph.GetSectorCount(); ++i)
    {
        const CSector& sector = *graph.GetSector(i);
        if (IsEmptyBox(sector.m_bounds))
            continue;
        drawer.DrawThickBox(sector.m_bounds, sector.GetColor(), kSectorBeam);
        ++drawn;
    }
    return drawn;
}

uint32_t DrawNavigation(CLineRender& drawer, const PathLib::CNavmesh& navmesh)
{
    const Vec3 up(0.0f, 0.0f, kLift);
    const Vec3* vertices = navmesh.GetVertices();
    const PathLib::CNavmesh::CTriangleVertexes* triangles = navmesh.GetTriangles();
    TDynArray<SLineSegment3D> edges;
    for (uint32_t t = 0; t < navmesh.GetTriangleCount(); ++t)
        for (uint32_t corner = 0; corner < 3; ++corner)
        {
            // The remainder closes the triangle: its edges run 0 to 1, 1 to 2 and 2 to 0. An edge
            // shared by two triangles is added once for each.
            const Vec3& a = vertices[triangles[t].index[corner]];
            const Vec3& b = vertices[triangles[t].index[(corner + 1) % 3]];
            edges.PushBack({a + up, b + up});
        }
    // The edges are gathered first so that the whole mesh goes out in one call; an empty mesh
    // makes none.
    if (edges.Count() > 0)
        drawer.DrawLines3D(kMeshColour, edges.Data(), edges.Count(), line_render::kListTranslucent);
    // Counts triangles rather than edges, then one more for each link and node drawn: 10
    // triangles, 4 links and 5 nodes answer 19.
    uint32_t drawn = navmesh.GetTriangleCount();
    for (uint32_t g = 0; g < navmesh.GetGraphCount(); ++g)
    {
        const PathLib::CWaypointGraph& graph = *navmesh.GetGraphAt(g);
        const auto drawLink = [&](const PathLib::CPathLink& link) {
            // Either end may be null, so both are tested before their positions are read. Removed
            // links can still be met in the lists and are told by their flag.
            if (link.a == nullptr || link.b == nullptr || (link.flags & PathLib::GraphFlags::REMOVED) != 0)
                return;
            const bool meta = (link.flags & PathLib::GraphFlags::META_CONNECTION) != 0;
            Beam(drawer, link.a->position + up, link.b->position + up, meta ? kMetaLinkBeam : kLinkBeam,
                 meta ? kMetaLinkColour : kLinkColour);
            ++drawn;
        };
        for (uint32_t i = 0; i < graph.LinkCount(); ++i)
            drawLink(graph.Link(i));
        // The node sets' links: the meta connections' among them.
        for (const auto& entry : graph.NodeSets())
            for (const PathLib::CPathLink* link : entry.set->Links())
                drawLink(*link);
        for (uint32_t i = 0; i < graph.NodeCount(); ++i)
        {
            const PathLib::CPathNode& node = graph.Node(i);
            // As with links, a removed node keeps its index and is recognised only by its flag.
            if ((node.flags & PathLib::GraphFlags::REMOVED) != 0)
                continue;
            // Starts at the node's own position, without the lift the links get, since it points
            // upwards and rises off the floor by itself.
            drawer.DrawSolidArrow(kNodeColour, node.position, Vec3(0.0f, 0.0f, kNodeArrow), Vec3(1.0f, 0.0f, 0.0f),
                                  line_render::kListTranslucent);
            ++drawn;
        }
    }
    return drawn;
}

uint32_t DrawZoneShapes(CLineRender& drawer, const CAgentsManager& agents)
{
    uint32_t drawn = 0;
    agents.ForEachZone([&](const CAreaTrigger& zone) {
        const TDynArray<Vec2>& points = zone.GetPoints();
        const AABB& box = zone.GetBounds();
        // An outline needs at least two points. The return leaves the callback for this zone only,
        // so the zone is not counted.
        if (points.Count() < 2 || IsEmptyBox(box))
            return;
        // Told by the dynamic type, so a class derived from CFlyerZone gets the flyer colour too.
        const uint32_t colour = dynamic_cast<const CFlyerZone*>(&zone) != nullptr ? kFlyerZoneColour : kZoneColour;
        for (uint32_t i = 0; i < points.Count(); ++i)
        {
            const Vec2& p = points[i];
            // Wraps to point 0 after the last to close the outline. Four points give eight beams,
            // four at the bottom of the bounds and four at the top.
            const Vec2& q = points[(i + 1) % points.Count()];
            Beam(drawer, Vec3(p.x, p.y, box.min.z), Vec3(q.x, q.y, box.min.z), kZoneBeam, colour);
            Beam(drawer, Vec3(p.x, p.y, box.max.z), Vec3(q.x, q.y, box.max.z), kZoneBeam, colour);
        }
        const Vec2 mean = zone.GetVertexMean();
        // A quarter disc marks the mean of the vertices, lifted off the bottom of the bounds; with
        // a concave outline it may lie outside the zone.
        drawer.FillSector3D(colour, Vec3(mean.x, mean.y, box.min.z + kLift), Vec3(kZoneMarkRadius, 0.0f, 0.0f),
                            Vec3(0.0f, kZoneMarkRadius, 0.0f), 0.0f, line_render::kHalfPi);
        if (const auto* moveable = dynamic_cast<const CMoveableTriggerZone*>(&zone))
        {
            // The rotation has to come first, as it fills the whole matrix and would overwrite a
            // translation set before it. The corner element is then set to 1, as a plain rotation
            // and translation needs.
            Matrix44 frame = QuaternionToMatrix(moveable->GetRotation());
            frame.SetTranslation(moveable->GetPosition());
            frame.m[3][3] = 1.0f;
            const uint32_t gizmo[6] = {0x80FF4040, 0x8040FF40, 0x804040FF, 0xFFFF4040, 0xFF40FF40, 0xFF4040FF};
            drawer.DrawMoveGizmo(gizmo, frame);
        }
        // One for each zone, however many beams and marks it took.
        ++drawn;
    });
    return drawn;
}
