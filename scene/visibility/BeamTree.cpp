/*
 * Works out what one view can see by dividing space with a tree of planes. A build call clears the
 * nodes and chains the boundary planes through their front children; occluder polygons are then
 * split down the tree, and pieces that reach open space hang a beam there with solid space at its
 * end. The insertions and TestBoxAsConvex reuse the eye or direction that the build call stored,
 * so a build has to come first. Queries descend by a box's side of the planes, or clip polygons
 * for a tighter answer.
 */
#include "scene/visibility/BeamTree.h"

#include "core/BoxSilhouette.h"
#include "core/Frustum.h"
#include "scene/visibility/VisibilityConstants.h"

#include <cmath>

namespace
{
// Index 0 is the root, so the state before the first link needs a value of its own.
constexpr uint32_t kNoNode = 0xFFFFFFFFu;

// Gives w the value that puts point at distance 0. A normal too short to normalise becomes the x
// axis, which avoids dividing by nearly zero.
Vec4 PlaneThrough(const Vec3& point, Vec3 normal)
{
    if (normal.Length() > kBeamDegenerateLength)
        normal = normal / normal.Length();
    else
        normal = Vec3(1.0f, 0.0f, 0.0f);
    return Vec4(normal, -Dot(normal, point));
}

// The six faces of a box as (corner loop, axis, beyond maximum); corner bit
// 0 is x maximum, bit 1 y maximum, bit 2 z maximum.
struct SBoxFace
{
    uint8_t corners[4];
    uint8_t axis;
    bool maximum;
};
// Neighbouring corners of a loop differ in one bit, so each step follows a box edge: 0, 1, 3, 2
// all have bit 2 clear and run round the z minimum face.
constexpr SBoxFace kBoxFaces[] = {
    {{0, 1, 3, 2}, 2, false}, {{6, 7, 5, 4}, 2, true}, {{5, 1, 0, 4}, 1, false},
    {{3, 7, 6, 2}, 1, true},  {{6, 4, 0, 2}, 0, false}, {{5, 7, 3, 1}, 0, true},
};
static_assert(sizeof(kBoxFaces) / sizeof(kBoxFaces[0]) == 6, "a box has six faces");
} // namespace

// Compares the centre's distance s with the box's half extent r along the normal. Against the
// plane z = 0, a box from z = 1 to 3 has s = 2, r = 1 and is in front; from z = 0 to 2 both are 1,
// and mere touching counts as split.
int32_t BoxSide(const Vec4& plane, const AABB& box)
{
    const Vec3 c = box.GetCenter();
    const Vec3 h = (box.max - box.min) * 0.5f;
    const float s = plane.x * c.x + plane.y * c.y + plane.z * c.z + plane.w;
    const float r = std::fabs(plane.x) * h.x + std::fabs(plane.y) * h.y + std::fabs(plane.z) * h.z;
    if (s > r)
        return PLANE_FRONT;
    if (s < -r)
        return PLANE_BACK;
    return PLANE_SPLIT;
}

uint32_t CBeamTree::AddNode(const Vec4& plane)
{
    SBeamNode node;
    node.plane = plane;
    m_nodes.PushBack(node);
    return m_nodes.Count() - 1;
}

uint32_t CBeamTree::AddPlaneThroughPoint(const Vec3& e, const Vec3& a, const Vec3& b)
{
    return AddNode(PlaneThrough(e, Cross(a - e, b - e)));
}

// Linking through front means a point must be in front of the whole chain to reach open space;
// behind one plane it meets that node's back child 0, which is solid.
void CBeamTree::Chain(uint32_t& previous, uint32_t added)
{
    if (previous != kNoNode)
        m_nodes[previous].front = added;
    previous = added;
}

void CBeamTree::BuildFromFrustum(const Matrix44& inverseViewProjection, const Vec3& eye)
{
    Clear();
    m_eye = eye;
    m_direction = Vec3(0.0f, 0.0f, 0.0f);
    Vec3 c[CFrustum::kCornerCount];
    CFrustum::GetCorners(c, inverseViewProjection);
    uint32_t previous = kNoNode;
    Chain(previous, AddPlaneThroughPoint(eye, c[5], c[4]));
    Chain(previous, AddPlaneThroughPoint(eye, c[7], c[6]));
    Chain(previous, AddPlaneThroughPoint(eye, c[6], c[5]));
    Chain(previous, AddPlaneThroughPoint(eye, c[4], c[7]));
}

void CBeamTree::BuildFromMirror(const Matrix44& inverseViewProjection, const Vec3& eye, const Vec4& mirrorPlane)
{
    BuildFromFrustum(inverseViewProjection, eye);
    // The frustum chain ends at node 3, whose front is still open. The mirror plane becomes node 4
    // there, so space behind the mirror is solid.
    const uint32_t left = m_nodes.Count() - 1;
    const uint32_t mirror = AddNode(mirrorPlane);
    m_nodes[left].front = mirror;
}

void CBeamTree::BuildFromSunDirection(const Matrix44& inverseViewProjection, const Matrix44& viewProjection,
                                      const Matrix44& sunViewProjection, const Vec3& direction, float nearDistance,
                                      float farDistance)
{
    Clear();
    // Sunlight has a direction but no position; this far point lets TestBoxAsConvex choose the box
    // faces turned towards the sun.
    m_eye = direction * kSunEyeDistance;
    m_direction = direction;
    Vec3 corners[CFrustum::kCornerCount];
    CFrustum::GetSliceCorners(corners, inverseViewProjection, nearDistance, farDistance);
    CFrustum camera;
    camera.SetFromMatrix(viewProjection);
    // One bit for each camera plane whose normal leans along direction; the pattern selects the
    // outline of the view slice as seen along the sun direction.
    uint32_t key = 0;
    for (int k = 0; k < CFrustum::kPlaneCount; ++k)
        if (Dot(camera.GetPlane(k).normal, direction) > 0.0f)
            key |= 1u << k;
    const SBoxSilhouetteTable& table = GetBoxSilhouetteTable();
    const uint32_t count = table.counts[key];
    uint32_t previous = kNoNode;
    if (count > 3)
    {
        const uint32_t* loop = table.indices + table.offsets[key];
        for (uint32_t i = 0; i < count; ++i)
        {
            const Vec3& r = corners[loop[i]];
            const Vec3& s = corners[loop[(i + 1) % count]];
            // r, s and q span the plane that holds this outline edge and the sun direction. An
            // edge nearly parallel to the direction spans none and is skipped.
            const Vec3 q = r + direction;
            const Vec3 n = Cross(r - q, s - q);
            if (n.LengthSq() > kSunSilhouetteMinLengthSq)
                Chain(previous, AddNode(PlaneThrough(r, n)));
        }
        return;
    }
    // No silhouette: the sides of the sun's own shadow volume, turned inward.
    CFrustum sun;
    sun.SetFromMatrix(sunViewProjection);
    for (int k = 2; k <= 5; ++k)
    {
        const Plane& p = sun.GetPlane(k);
        Vec4 plane(-p.normal.x, -p.normal.y, -p.normal.z, -p.d);
        const float length = p.normal.Length();
        if (length > kBeamDegenerateLength)
            plane = Vec4(plane.x / length, plane.y / length, plane.z / length, plane.w / length);
        Chain(previous, AddNode(plane));
    }
}

// Output edge i runs from old vertex count-1-i to count-2-i, so it takes the flag of the old edge
// starting at the latter. With 4 vertices, output edge 0 joins 3 to 2 and takes flag 6 % 4 = 2;
// the extra count keeps the unsigned index from going below zero.
COccluderPolygon CBeamTree::Reversed(const COccluderPolygon& polygon)
{
    COccluderPolygon out;
    const uint32_t count = polygon.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        out.AddVertex(polygon.GetVertex(count - 1 - i), polygon.IsEdgeFlagged((2 * count - 2 - i) % count));
    return out;
}

// Vertex order decides which way the edge planes face, so reversing has to flip the winding and
// the occluder plane together.
void CBeamTree::InsertOccluder(const COccluderPolygon& polygon, const Vec4& occluderPlane, bool reverse)
{
    if (m_nodes.Empty())
        return;
    if (reverse)
        Insert(0, Reversed(polygon), Vec4(-occluderPlane.x, -occluderPlane.y, -occluderPlane.z, -occluderPlane.w),
               false);
    else
        Insert(0, polygon, occluderPlane, false);
}

// Needs the direction stored by BuildFromSunDirection; after a frustum build it is zero, and
// AttachBeam would skip the edges as degenerate.
void CBeamTree::InsertOccluderDirectional(const COccluderPolygon& polygon, const Vec4& occluderPlane, bool reverse)
{
    if (m_nodes.Empty())
        return;
    if (reverse)
        Insert(0, Reversed(polygon), Vec4(-occluderPlane.x, -occluderPlane.y, -occluderPlane.z, -occluderPlane.w),
               true);
    else
        Insert(0, polygon, occluderPlane, true);
}

// Edge planes are linked through back, so space is hidden only when behind all of them and behind
// the occluder plane. For a quad with one flagged edge put at node 3 of a four-node tree, nodes 4
// to 6 are edge planes and 7 the occluder: 3's front is 4, then the backs lead 4, 5, 6, 7.
void CBeamTree::AttachBeam(uint32_t node, const COccluderPolygon& polygon, const Vec4& occluderPlane,
                           bool directional)
{
    // The slot is node's front child first, then each new edge plane's back.
    uint32_t slotNode = node;
    bool slotFront = true;
    auto store = [&](uint32_t added) {
        if (slotFront)
            m_nodes[slotNode].front = added;
        else
            m_nodes[slotNode].back = added;
        slotNode = added;
        slotFront = false;
    };
    const uint32_t count = polygon.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (polygon.IsEdgeFlagged(i))
            continue;
        const Vec3& a = polygon.GetVertex(i);
        const Vec3& b = polygon.GetVertex((i + 1) % count);
        if (directional)
        {
            // q lies one step towards the sun from b and takes the place of the eye. An edge along
            // the direction gives no usable plane.
            const Vec3 q = b + m_direction;
            if (Cross(b - q, a - q).LengthSq() <= kDirectionalEdgeMinLengthSq)
                continue;
            store(AddPlaneThroughPoint(q, b, a));
        }
        else
            store(AddPlaneThroughPoint(m_eye, b, a));
    }
    store(AddNode(occluderPlane));
}

// Splits the polygon at the node and sends the pieces down their own sides, so one occluder can
// leave beams at several open leaves. Nodes are read by index each time because the recursion may
// add to the array.
void CBeamTree::Insert(uint32_t node, const COccluderPolygon& polygon, const Vec4& occluderPlane, bool directional)
{
    COccluderPolygon front, back;
    polygon.Split(m_nodes[node].plane, kBeamSplitEpsilon, front, back);
    if (front.GetCount() > 0)
    {
        if (m_nodes[node].front != 0)
            Insert(m_nodes[node].front, front, occluderPlane, directional);
        else
            AttachBeam(node, front, occluderPlane, directional);
    }
    if (back.GetCount() > 0)
    {
        // A piece in front of an earlier occluder plane is dropped here too; that can only hide
        // less, not hide something visible.
        const uint32_t child = m_nodes[node].back;
        // Solid, or inside a beam placed before: nothing more to hide.
        if (child == 0 || (m_nodes[child].front == 0 && m_nodes[child].back == 0))
            return;
        Insert(child, back, occluderPlane, directional);
    }
}

// Follows the box while it lies wholly on one side. When undecided, node is where it straddles,
// and a smaller box inside it can resume there, since it would take the same path down. node is
// written only in that case, and the tree must have nodes.
int32_t CBeamTree::ClassifyBox(uint32_t startNode, const AABB& box, uint32_t& node) const
{
    uint32_t current = startNode;
    for (;;)
    {
        const SBeamNode& n = m_nodes[current];
        const int32_t side = BoxSide(n.plane, box);
        if (side == PLANE_SPLIT)
        {
            node = current;
            return BEAM_UNDECIDED;
        }
        if (side == PLANE_FRONT)
        {
            if (n.front == 0)
                return BEAM_VISIBLE;
            current = n.front;
        }
        else
        {
            if (n.back == 0)
                return BEAM_HIDDEN;
            current = n.back;
        }
    }
}

// Depth-first search for an open leaf, with the box left unclipped, so it may answer visible for a
// box whose parts are all hidden. An unbuilt tree hides nothing.
bool CBeamTree::TestBox(const AABB& box) const
{
    if (m_nodes.Empty())
        return true;
    struct SEntry
    {
        uint32_t node;
        int32_t sides;
    };
    SEntry stack[kBeamTestStackSize];
    uint32_t top = 0;
    stack[top++] = SEntry{0, BoxSide(m_nodes[0].plane, box)};
    while (top > 0)
    {
        SEntry& entry = stack[top - 1];
        const SBeamNode& n = m_nodes[entry.node];
        uint32_t child;
        // sides holds the directions still to visit as bits. A split box starts with 3, drops to 2
        // when the front is taken and to 0 after the back, and is then popped.
        if (entry.sides & PLANE_FRONT)
        {
            entry.sides &= ~PLANE_FRONT;
            if (n.front == 0)
                return true;
            child = n.front;
        }
        else if (entry.sides & PLANE_BACK)
        {
            entry.sides &= ~PLANE_BACK;
            if (n.back == 0)
            {
                --top;
                continue;
            }
            child = n.back;
        }
        else
        {
            --top;
            continue;
        }
        if (top == kBeamTestStackSize)
        {
            // Deeper than the stack: the safe answer.
            m_stackOverflows.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        stack[top++] = SEntry{child, BoxSide(m_nodes[child].plane, box)};
    }
    return false;
}

// Clips the polygon at each plane and succeeds once a piece reaches an open front; pieces ending
// in solid space are dropped.
bool CBeamTree::TestPolygon(uint32_t node, const COccluderPolygon& polygon) const
{
    COccluderPolygon front, back;
    polygon.Split(m_nodes[node].plane, kBeamSplitEpsilon, front, back);
    if (front.GetCount() > 0)
    {
        if (m_nodes[node].front == 0 || TestPolygon(m_nodes[node].front, front))
            return true;
    }
    if (back.GetCount() > 0 && m_nodes[node].back != 0)
        return TestPolygon(m_nodes[node].back, back);
    return false;
}

// Tests just the faces whose outer side the eye is on, at most three, clipped exactly instead of
// as a whole box.
bool CBeamTree::TestBoxAsConvex(const AABB& box) const
{
    if (m_nodes.Empty())
        return true;
    bool tested = false;
    for (const SBoxFace& face : kBoxFaces)
    {
        const bool beyond = face.maximum ? m_eye[face.axis] > box.max[face.axis] : m_eye[face.axis] < box.min[face.axis];
        if (!beyond)
            continue;
        tested = true;
        COccluderPolygon polygon;
        for (uint8_t corner : face.corners)
            polygon.AddVertex(box.GetCorner(corner), false);
        if (TestPolygon(0, polygon))
            return true;
    }
    // With no face turned to it, the eye is inside the box or on its surface, so the box counts as
    // visible.
    return !tested;
}
