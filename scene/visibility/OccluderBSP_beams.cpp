// The occluder set's faces entering a beam tree, nearest first.
#include "scene/visibility/BeamTree.h"
#include "scene/visibility/OccluderBSP.h"
#include "scene/visibility/VisibilityConstants.h"

#include <cmath>

// Gives insert each active face in leaf order, with one scratch polygon and one visited set shared
// by the whole pass. Nothing happens while there are no faces or the tree is not built.
template <typename TInsert>
void COccluderBSP::InsertFrontToBack(const CBeamTree& tree, TInsert insert) const
{
    if (m_planes.Empty() || !tree.IsBuilt())
        return;
    // One visited bit per half-edge, private to this pass: shared edges of
    // faces inserted before come out flagged.
    CBitSet visited(m_mesh.GetHalfEdgeCount());
    TVisArray<uint32_t> leaves;
    GetLeavesFrontToBack(tree.GetEye(), leaves);
    COccluderPolygon polygon;
    for (uint32_t leaf : leaves)
    {
        const uint32_t face = m_nodes[leaf].firstFace;
        if (face == kNoFace || m_active[face] == 0)
            continue;
        const Vec4& p = m_planes[face];
        // Negating all four values keeps the plane but swaps its sides: (0, 0, 1, -5) becomes (0,
        // 0, -1, 5), and an eye at z = 8 goes from distance 3 to -3.
        const Vec4 occluderPlane(-p.x, -p.y, -p.z, -p.w);
        insert(face, occluderPlane, polygon, visited);
    }
}

void COccluderBSP::InsertIntoBeamTree(CBeamTree& tree) const
{
    const Vec3 eye = tree.GetEye();
    InsertFrontToBack(tree, [&](uint32_t face, const Vec4& occluderPlane, COccluderPolygon& polygon,
                                CBitSet& visited) {
        const float m = PlaneDistance(occluderPlane, eye);
        // The test must come before GetFacePolygon, or a skipped face would mark its edges as
        // visited and a neighbour would lose side planes that nothing else supplies.
        if (std::fabs(m) < kOccluderEyeDistance)
            return;
        m_mesh.GetFacePolygon(uint16_t(face), polygon, visited);
        tree.InsertOccluder(polygon, occluderPlane, m < 0.0f);
    });
}

void COccluderBSP::InsertIntoBeamTreeDirectional(CBeamTree& tree) const
{
    const Vec3 direction = tree.GetDirection();
    InsertFrontToBack(tree, [&](uint32_t face, const Vec4& occluderPlane, COccluderPolygon& polygon,
                                CBitSet& visited) {
        Vec3 n(occluderPlane.x, occluderPlane.y, occluderPlane.z);
        const float length = n.Length();
        // The unit normal serves only the edge-on test, so that the limit does not depend on the
        // plane's scale; the tree gets the plane unscaled.
        n = length > kBeamDegenerateLength ? n / length : Vec3(1.0f, 0.0f, 0.0f);
        const float facing = Dot(n, direction);
        if (std::fabs(facing) <= kOccluderSunDotLimit)
            return;
        m_mesh.GetFacePolygon(uint16_t(face), polygon, visited);
        tree.InsertOccluderDirectional(polygon, occluderPlane, facing < 0.0f);
    });
}
