/*
 * Turns queued occluder polygons into a half-edge mesh and a BSP tree, then lists the tree's
 * leaves in depth order for a given eye. Polygons wait on the root node until Build filters them,
 * fills the mesh and sorts the faces down the tree, cutting those that straddle a splitting plane.
 * One index means the same face in the mesh and in the name, plane and active arrays, so all of
 * them must grow in step. During a build m_nextFace chains the faces of each node into a singly
 * linked list.
 */
#include "scene/visibility/OccluderBSP.h"

#include "core/MessageSink.h"
#include "scene/visibility/VisibilityConstants.h"

#include <algorithm>

void COccluderBSP::Clear()
{
    m_nodes.Clear();
    m_polygons.Clear();
    m_names.Clear();
    m_planes.Clear();
    m_nextFace.Clear();
    m_active.Clear();
    m_mesh.Clear();
    // Node 0 must exist at all times: AddPolygon and Build hang faces on it and CollectLeaves
    // starts from it.
    m_nodes.PushBack(SOccluderBspNode{});
}

void COccluderBSP::PushFace(uint32_t node, uint32_t face)
{
    // Prepends the face. An empty node's kNoFace becomes -1 in the cast, which is the end mark the
    // list walks test for.
    m_nextFace[face] = int32_t(m_nodes[node].firstFace);
    m_nodes[node].firstFace = face;
}

void COccluderBSP::AppendFace(const Vec4& plane, const String& name)
{
    m_names.PushBack(name);
    m_planes.PushBack(plane);
    m_nextFace.PushBack(-1);
    m_active.PushBack(1);
}

void COccluderBSP::AddPolygon(const COccluderPolygon& polygon, const String& name)
{
    m_polygons.PushBack(polygon);
    // The zero plane only holds the slot; Build computes the real one.
    AppendFace(Vec4(), name);
    PushFace(0, m_planes.Count() - 1);
}

void COccluderBSP::Build()
{
    // Copies are needed because the member arrays are emptied and refilled with the accepted
    // polygons only.
    const TVisArray<COccluderPolygon> polygons = m_polygons;
    const TVisArray<String> names = m_names;
    m_polygons.Clear();
    m_names.Clear();
    m_planes.Clear();
    m_nextFace.Clear();
    m_active.Clear();
    m_nodes[0].firstFace = kNoFace;
    m_dropped = 0;
    m_reportedSplitRoom = false;

    // Prepare: keep the polygons that have a plane and fit the mesh (each
    // vertex may be new and brings one half-edge).
    uint32_t vertexBudget = 0;
    uint32_t faceBudget = 0;
    bool reportedRoom = false;
    for (uint32_t i = 0; i < polygons.Count(); ++i)
    {
        Vec4 plane;
        if (!polygons[i].ComputePlane(plane))
        {
            ++m_dropped;
            ReportMessage("Occluder \"%s\": a polygon without a plane (%u vertices) is dropped", names[i].GetText(),
                          polygons[i].GetCount());
            continue;
        }
        const uint32_t count = polygons[i].GetCount();
        // The extra 1 covers index 0, which the half-edges leave unused. With 65530 vertices taken
        // a quad still fits (65530 + 4 + 1 = 65535), while a pentagon is skipped.
        if (vertexBudget + count + 1 > kVisIndexLimit || faceBudget + 1 > kVisIndexLimit)
        {
            ++m_dropped;
            if (!reportedRoom)
                ReportMessage("Occluder \"%s\": the occluder mesh is full (65535 vertices, half-edges or faces); "
                              "it and the occluders after it are skipped",
                              names[i].GetText());
            reportedRoom = true;
            continue;
        }
        vertexBudget += count;
        ++faceBudget;
        m_polygons.PushBack(polygons[i]);
        AppendFace(plane, names[i]);
        PushFace(0, m_planes.Count() - 1);
    }

    // Mesh: one face per polygon, shared edges paired as twins.
    m_mesh.Clear();
    // Half-edges are numbered from 1, and each face's run starts right after the previous face's
    // last one.
    uint32_t first = 1;
    for (uint32_t f = 0; f < m_polygons.Count(); ++f)
    {
        const COccluderPolygon& polygon = m_polygons[f];
        uint32_t last = first - 1;
        for (uint32_t i = 0; i < polygon.GetCount(); ++i)
        {
            const uint16_t a = m_mesh.AddVertex(polygon.GetVertex(i));
            const uint16_t b = m_mesh.AddVertex(polygon.GetVertex((i + 1) % polygon.GetCount()));
            // Neighbouring corners that received the same vertex index would make an edge of no
            // length, so none is added.
            if (a != b)
                last = m_mesh.AddHalfEdge(a, b, uint16_t(first));
        }
        m_mesh.AddFace(uint16_t(first));
        first = last + 1;
    }

    // 50 polygons give 800, raised to the minimum of 1024; 100 give 1600; 5000 give 80000, cut to
    // 65535 so that face indices still fit 16 bits.
    m_faceBudget = std::min(kVisIndexLimit, std::max(kOccluderBspMinFaceBudget,
                                                      kOccluderBspFacesPerPolygon * m_polygons.Count()));
    BuildNode(0);
    // The chains are needed only while building: a finished leaf has at most one face, so
    // firstFace alone is enough.
    m_nextFace.Clear();
}

void COccluderBSP::BuildNode(uint32_t node)
{
    // Each front child is built before its back sibling, as a recursion
    // would, but the pending back children stand in for the call stack: a
    // chain of faces that all fall in front nests as deep as it is long.
    TVisArray<uint32_t> pending;
    pending.PushBack(node);
    while (pending.Count() != 0)
    {
        uint32_t c = pending.Back();
        pending.PopBack();
        BuildChain(c, pending);
    }
}

// Each pass turns c into an inner node with two new children, deals its faces out to them and goes
// on with the front one. It ends at a node with no face or one face, which stays a leaf.
void COccluderBSP::BuildChain(uint32_t c, TVisArray<uint32_t>& pending)
{
    while (m_nodes[c].firstFace != kNoFace)
    {
        // The splitter cuts the fewest other faces (first on a tie), among
        // the first candidates of the list; none beats one that cuts nothing.
        uint32_t count = 0;
        for (int32_t f = int32_t(m_nodes[c].firstFace); f != -1 && count < 2; f = m_nextFace[uint32_t(f)])
            ++count;
        if (count < 2)
            return;
        uint32_t splitter = kNoFace;
        uint32_t fewest = 0xFFFFFFFFu;
        uint32_t candidates = 0;
        for (int32_t f = int32_t(m_nodes[c].firstFace);
             f != -1 && fewest != 0 && candidates < kOccluderBspSplitterCandidates; f = m_nextFace[uint32_t(f)])
        {
            ++candidates;
            uint32_t splits = 0;
            // Counting stops once a candidate has as many cuts as the best so far, since it can no
            // longer win.
            for (int32_t g = int32_t(m_nodes[c].firstFace); g != -1 && splits < fewest; g = m_nextFace[uint32_t(g)])
                if (g != f && m_mesh.ClassifyFace(uint16_t(g), m_planes[uint32_t(f)], kOccluderBspEpsilon) == PLANE_SPLIT)
                    ++splits;
            if (splits < fewest)
            {
                fewest = splits;
                splitter = uint32_t(f);
            }
        }

        // The two children must be pushed together, because only the front index is stored and the
        // back child is found as front + 1.
        const uint32_t front = m_nodes.Count();
        const uint32_t back = front + 1;
        m_nodes.PushBack(SOccluderBspNode{});
        m_nodes.PushBack(SOccluderBspNode{});
        // Taken by value: AppendFace below grows m_planes, which could move the array under a
        // reference.
        const Vec4 plane = m_planes[splitter];
        int32_t union_ = 0;
        int32_t f = int32_t(m_nodes[c].firstFace);
        while (f != -1)
        {
            // Read before PushFace, which overwrites the face's link with that of the child's
            // list.
            const int32_t next = m_nextFace[uint32_t(f)];
            if (uint32_t(f) != splitter)
            {
                uint16_t frontPiece = 0, backPiece = 0;
                const bool withinBudget = m_planes.Count() < m_faceBudget;
                // Past the budget the face is only classified, so the mesh stops growing. A result
                // of 0 means SplitFace could not cut for want of room.
                int32_t result = withinBudget
                                     ? m_mesh.SplitFace(uint16_t(f), plane, kOccluderBspEpsilon, frontPiece, backPiece)
                                     : m_mesh.ClassifyFace(uint16_t(f), plane, kOccluderBspEpsilon);
                if (result == 0 || (!withinBudget && result == PLANE_SPLIT))
                {
                    if (!m_reportedSplitRoom && withinBudget)
                        ReportMessage("Occluder \"%s\": the occluder mesh is full; a face is left uncut",
                                      m_names[uint32_t(f)].GetText());
                    else if (!m_reportedSplitRoom)
                        ReportMessage("Occluder \"%s\": the occluders are cut into %u faces, the most for %u "
                                      "polygons; a face is left uncut",
                                      m_names[uint32_t(f)].GetText(), m_planes.Count(), m_polygons.Count());
                    m_reportedSplitRoom = true;
                    // A face left whole must still land in exactly one child, so it is treated as
                    // lying behind.
                    result = PLANE_BACK;
                }
                if (result == PLANE_FRONT)
                    PushFace(front, uint32_t(f));
                else if (result == PLANE_BACK)
                    PushFace(back, uint32_t(f));
                else
                {
                    // The front piece keeps index f. The back piece is a new mesh face, and the
                    // entry appended here must have the same index as backPiece, with the plane
                    // and name of the face it came from.
                    AppendFace(m_planes[uint32_t(f)], m_names[uint32_t(f)]);
                    PushFace(front, uint32_t(f));
                    PushFace(back, backPiece);
                }
                // The side values work as bits: front 1 and back 2 combine to 3, so the union
                // tells whether all the other faces went to one side.
                union_ |= result;
            }
            f = next;
        }
        m_nodes[c].firstChild = int32_t(front);
        m_nodes[c].firstFace = kNoFace;
        m_nodes[c].plane = plane;
        // If all the others went behind, the splitter goes in front. Placed behind, it would give
        // the back child the same set of faces again, and the loop might never end. In the
        // remaining cases it goes behind.
        PushFace(union_ == PLANE_BACK ? front : back, splitter);
        pending.PushBack(back);
        c = front;
    }
}

void COccluderBSP::CollectLeaves(uint32_t node, const Vec3& eye, TVisArray<uint32_t>& leaves) const
{
    const SOccluderBspNode& n = m_nodes[node];
    if (n.firstChild < 0)
    {
        // Leaves without a face count towards the limit too. As the walk runs front to back, the
        // ones dropped are the last in that order.
        if (leaves.Count() < kMaxOccluderLeaves)
            leaves.PushBack(node);
        return;
    }
    const uint32_t front = uint32_t(n.firstChild);
    // The child on the eye's side is visited first; an eye exactly on the plane counts as in
    // front.
    if (PlaneDistance(n.plane, eye) < 0.0f)
    {
        CollectLeaves(front + 1, eye, leaves);
        CollectLeaves(front, eye, leaves);
    }
    else
    {
        CollectLeaves(front, eye, leaves);
        CollectLeaves(front + 1, eye, leaves);
    }
}

void COccluderBSP::GetLeavesFrontToBack(const Vec3& eye, TVisArray<uint32_t>& leaves) const
{
    leaves.Clear();
    CollectLeaves(0, eye, leaves);
}

// Pieces cut from a polygon carry its name, so one call switches them all. Build sets every flag
// back to active, so inactive names must be set again after it.
bool COccluderBSP::SetActive(const String& name, bool active)
{
    bool any = false;
    for (uint32_t f = 0; f < m_names.Count(); ++f)
        if (m_names[f] == name)
        {
            m_active[f] = active ? 1 : 0;
            any = true;
        }
    return any;
}
