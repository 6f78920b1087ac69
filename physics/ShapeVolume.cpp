/*
 * Computes the volume of a collision shape, and the volume and centroid of the part of it that
 * lies under a plane. For the submerged part, simple shapes are replaced by a triangle mesh, a box
 * scaled by a factor for cylinders, capsules and convex hulls, which is then cut by the plane and
 * summed as signed tetrahedra. Lists and transformed shapes recurse down to their children. The
 * mesh is built in a scratch object from the caller and overwritten for each child. The plane's
 * normal points out of the water, so negative distances are submerged, and triangles must be wound
 * outward for the signs to come out right.
 */
#include "physics/ShapeVolume.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float kBallFactor = 4.1887903f;      // 4 pi / 3
constexpr float kCylinderFactor = 0.7853982f;  // pi / 4 of the box
// Exact for a capsule twice as long as it is wide: radius 1 and total length 4 give 10 pi / 3,
// about 10.47, in a box of 16.
constexpr float kCapsuleFactor = 0.65449846f;  // 5 pi / 24 of the box
// Vertices nearer the plane than this count as on it, not under it.
constexpr float kUnderWater = -1e-4f;
} // namespace

// Measures in the shape's own frame. Only the size is returned, not where the box lies; callers
// that need a position supply the centre themselves.
kit::Vector4 ComputeShapeHalfExtents(const kit::Shape& shape)
{
    // Starts inside out, so that the first point included sets both bounds.
    kit::Vector4 low(1e30f, 1e30f, 1e30f), high(-1e30f, -1e30f, -1e30f);
    auto include = [&](const kit::Vector4& p, const kit::Vector4& pad) {
        low = {std::min(low.x, p.x - pad.x), std::min(low.y, p.y - pad.y), std::min(low.z, p.z - pad.z)};
        high = {std::max(high.x, p.x + pad.x), std::max(high.y, p.y + pad.y), std::max(high.z, p.z + pad.z)};
    };
    switch (shape.GetType())
    {
    case kit::SHAPE_CAPSULE: {
        const auto& capsule = static_cast<const kit::CapsuleShape&>(shape);
        const float r = capsule.GetRadius();
        include(capsule.GetVertex(0), {r, r, r});
        include(capsule.GetVertex(1), {r, r, r});
        break;
    }
    case kit::SHAPE_CYLINDER: {
        // A disc of radius r across axis u reaches r * sqrt(1 - u_i^2) along
        // axis i.
        const auto& cylinder = static_cast<const kit::CylinderShape&>(shape);
        const kit::Vector4 axis = cylinder.GetVertex(1) - cylinder.GetVertex(0);
        const float length = axis.Length3();
        // Coinciding end points have no direction; the z axis stands in and avoids a division by
        // zero.
        const kit::Vector4 u = length > 0.0f ? axis * (1.0f / length) : kit::Vector4(0, 0, 1);
        const float r = cylinder.GetRadius();
        // The max keeps rounding from putting a negative number under the root. For an axis along
        // x and a radius of 2 the pad is (0, 2, 2).
        const kit::Vector4 pad(r * std::sqrt(std::max(0.0f, 1.0f - u.x * u.x)),
                               r * std::sqrt(std::max(0.0f, 1.0f - u.y * u.y)),
                               r * std::sqrt(std::max(0.0f, 1.0f - u.z * u.z)));
        include(cylinder.GetVertex(0), pad);
        include(cylinder.GetVertex(1), pad);
        break;
    }
    case kit::SHAPE_CONVEX_VERTICES:
        for (const kit::Vector4& v : static_cast<const kit::ConvexVerticesShape&>(shape).GetVertices())
            include(v, {});
        break;
    default: {
        const kit::Aabb box = shape.GetAabb(kit::Transform());
        low = box.min;
        high = box.max;
        break;
    }
    }
    return (high - low) * 0.5f;
}

namespace
{

float BoxVolume(const kit::Vector4& half)
{
    return 8.0f * half.x * half.y * half.z;
}

// The factor a shape's box proxy is scaled by, 0 for shapes without a box
// proxy.
float BoxProxyFactor(kit::ShapeType type)
{
    switch (type)
    {
    case kit::SHAPE_CYLINDER:
        return kCylinderFactor;
    case kit::SHAPE_CAPSULE:
        return kCapsuleFactor;
    case kit::SHAPE_CONVEX_VERTICES:
        return 1.0f;
    default:
        return 0.0f;
    }
}

// Pushes the middle of an edge out to the given radius around the origin, which is why the sphere
// is built there and moved afterwards. Opposite points have their middle at the origin, which is
// returned as it is.
kit::Vector4 OnSphere(const kit::Vector4& a, const kit::Vector4& b, float radius)
{
    const kit::Vector4 mid = (a + b) * 0.5f;
    const float length = mid.Length3();
    return length > 0.0f ? mid * (radius / length) : mid;
}

// Signed volume of the tetrahedron with a face (a, b, c) wound outward and
// apex p, and its moment about the origin.
void AddTetrahedron(const kit::Vector4& a, const kit::Vector4& b, const kit::Vector4& c, const kit::Vector4& p,
                    float& volume, kit::Vector4& moment)
{
    // The sign does the work: a face turned away from the apex adds and one turned towards it
    // subtracts, so the parts outside the mesh cancel. The face (0,0,0), (1,0,0), (0,1,0) with its
    // apex at (0,0,-1) gives +1/6.
    const float v = (c - a).Cross(b - a).Dot3(p - a) / 6.0f;
    volume += v;
    // A tetrahedron's centroid is the mean of its four corners, hence the quarter; weighting by
    // volume lets the caller divide by the total at the end.
    moment = moment + (a + b + c + p) * (v * 0.25f);
}
} // namespace

float ComputeShapeVolume(const kit::Shape& shape)
{
    switch (shape.GetType())
    {
    case kit::SHAPE_SPHERE: {
        const float r = static_cast<const kit::SphereShape&>(shape).GetRadius();
        return kBallFactor * r * r * r;
    }
    case kit::SHAPE_BOX:
        return BoxVolume(static_cast<const kit::BoxShape&>(shape).GetHalfExtents());
    case kit::SHAPE_CYLINDER:
    case kit::SHAPE_CAPSULE:
    case kit::SHAPE_CONVEX_VERTICES:
        // A cylinder of radius 1 and height 2 along an axis has half extents (1, 1, 1), so 8 times
        // pi / 4 gives its 2 pi.
        return BoxVolume(ComputeShapeHalfExtents(shape)) * BoxProxyFactor(shape.GetType());
    case kit::SHAPE_LIST: {
        const auto& list = static_cast<const kit::ListShape&>(shape);
        float sum = 0.0f;
        for (uint32_t i = 0; i < list.GetChildCount(); ++i)
            sum += ComputeShapeVolume(list.GetChildShape(i));
        return sum;
    }
    case kit::SHAPE_TRANSFORM:
        // The placement is ignored, since moving or rotating a shape does not change its volume.
        return ComputeShapeVolume(static_cast<const kit::TransformShape&>(shape).GetChild());
    default:
        return 0.0f;
    }
}

// The centre is given in the shape's own frame and passed on unchanged to children; the centroid
// comes back in the frame that the transform leads to. Unknown shape types yield an empty result.
SSubmergedVolume ComputeSubmergedVolume(const kit::Shape& shape, const kit::Transform& transform,
                                        const kit::Vector4& centre, const kit::Vector4& plane,
                                        SProxyGeometry& scratch)
{
    switch (shape.GetType())
    {
    case kit::SHAPE_SPHERE:
        BuildSphereGeometry(centre, static_cast<const kit::SphereShape&>(shape).GetRadius(), scratch);
        return ClipGeometryVolume(scratch, transform, plane);
    case kit::SHAPE_BOX:
        BuildBoxGeometry(centre, static_cast<const kit::BoxShape&>(shape).GetHalfExtents(), scratch);
        return ClipGeometryVolume(scratch, transform, plane);
    case kit::SHAPE_CYLINDER:
    case kit::SHAPE_CAPSULE:
    case kit::SHAPE_CONVEX_VERTICES: {
        BuildBoxGeometry(centre, ComputeShapeHalfExtents(shape), scratch);
        SSubmergedVolume result = ClipGeometryVolume(scratch, transform, plane);
        // Only the volume is scaled; the centroid stays that of the submerged part of the box.
        result.volume *= BoxProxyFactor(shape.GetType());
        return result;
    }
    case kit::SHAPE_LIST: {
        const auto& list = static_cast<const kit::ListShape&>(shape);
        SSubmergedVolume sum;
        kit::Vector4 moment;
        for (uint32_t i = 0; i < list.GetChildCount(); ++i)
        {
            // Every child reuses the scratch mesh, which works because its result is returned by
            // value before the next child overwrites it.
            const SSubmergedVolume child =
                ComputeSubmergedVolume(list.GetChildShape(i), transform, centre, plane, scratch);
            sum.volume += child.volume;
            // Weights each centroid by its volume: volumes 1 and 3 at heights 0 and 4 give a
            // common height of 3.
            moment = moment + child.centroid * child.volume;
        }
        // Returns early so that the division below never meets a zero or negligible volume.
        if (sum.volume <= kMinSubmergedVolume)
            return {};
        sum.centroid = moment * (1.0f / sum.volume);
        return sum;
    }
    case kit::SHAPE_TRANSFORM: {
        const auto& placed = static_cast<const kit::TransformShape&>(shape);
        // The child's own placement applies first and the outer transform second; swapping the
        // factors would misplace rotated children.
        return ComputeSubmergedVolume(placed.GetChild(), transform * placed.GetTransform(), centre, plane, scratch);
    }
    default:
        return {};
    }
}

void BuildBoxGeometry(const kit::Vector4& centre, const kit::Vector4& half, SProxyGeometry& geometry)
{
    geometry.vertices.clear();
    geometry.triangles.clear();
    for (int i = 0; i < 8; ++i)
    {
        // The bits of i choose the corner: 4 for x, 2 for y and 1 for z. Corner 5 is therefore at
        // +x, -y, +z. The triangle table depends on this numbering.
        geometry.vertices.push_back({(i & 4) ? centre.x + half.x : centre.x - half.x,
                                     (i & 2) ? centre.y + half.y : centre.y - half.y,
                                     (i & 1) ? centre.z + half.z : centre.z - half.z, 0.0f});
    }
    // Two triangles per side, all wound counter-clockwise seen from outside. Reversing one would
    // turn its contribution to the volume negative.
    static constexpr int32_t kTriangles[12][3] = {{0, 1, 3}, {0, 3, 2}, {6, 3, 7}, {6, 2, 3}, {4, 6, 5}, {6, 7, 5},
                                                  {4, 5, 0}, {0, 5, 1}, {5, 7, 1}, {7, 3, 1}, {0, 6, 4}, {0, 2, 6}};
    for (const auto& t : kTriangles)
        geometry.triangles.push_back({t[0], t[1], t[2], -1});
}

void BuildSphereGeometry(const kit::Vector4& centre, float radius, SProxyGeometry& geometry)
{
    geometry.vertices.clear();
    geometry.triangles.clear();
    // Divided by the root of 2 so that the four equator corners at (±s, ±s, 0) lie exactly at the
    // radius.
    const float s = radius / 1.4142135f;
    geometry.vertices = {{0, 0, radius, 0}, {0, 0, -radius, 0}, {-s, -s, 0, 0},
                         {s, -s, 0, 0},     {s, s, 0, 0},       {-s, s, 0, 0}};
    static constexpr int32_t kOctahedron[8][3] = {{0, 3, 4}, {0, 4, 5}, {0, 5, 2}, {0, 2, 3},
                                                  {1, 4, 3}, {1, 5, 4}, {1, 2, 5}, {1, 3, 2}};
    for (const auto& t : kOctahedron)
        geometry.triangles.push_back({t[0], t[1], t[2], -1});
    for (int32_t j = 0; j < 8; ++j)
    {
        const int32_t a = kOctahedron[j][0], b = kOctahedron[j][1], c = kOctahedron[j][2];
        // The six octahedron corners come first, then three edge points per face: face 2 owns 12,
        // 13 and 14. The push order below has to match, and a shared edge gets one copy from each
        // of its faces.
        const int32_t ab = 6 + 3 * j, bc = 7 + 3 * j, ac = 8 + 3 * j;
        // Read before pushing: push_back may move the vertices.
        const kit::Vector4 va = geometry.vertices[a], vb = geometry.vertices[b], vc = geometry.vertices[c];
        geometry.vertices.push_back(OnSphere(va, vb, radius));
        geometry.vertices.push_back(OnSphere(vb, vc, radius));
        geometry.vertices.push_back(OnSphere(va, vc, radius));
        geometry.triangles.push_back({a, ab, ac, -1});
        geometry.triangles.push_back({ab, b, bc, -1});
        geometry.triangles.push_back({bc, c, ac, -1});
    }
    // Moved only now, because OnSphere measures its radius from the origin.
    for (kit::Vector4& v : geometry.vertices)
        v = v + centre;
}

SSubmergedVolume ClipGeometryVolume(const SProxyGeometry& geometry, const kit::Transform& transform,
                                    const kit::Vector4& plane)
{
    // The plane in the mesh's frame.
    const kit::Vector4 n(plane.x, plane.y, plane.z);
    // Brings the plane to the mesh instead of every vertex to the plane's frame, which saves a
    // transform per vertex. The dot products with the columns apply the inverse rotation, so the
    // rotation must be free of scale for the distances to hold.
    const kit::Vector4 localNormal(n.Dot3(transform.rotation.columns[0]), n.Dot3(transform.rotation.columns[1]),
                                   n.Dot3(transform.rotation.columns[2]));
    const float localD = n.Dot3(transform.translation) + plane.w;

    // Distances in a fixed buffer for the proxy meshes, on the heap beyond.
    std::array<float, 64> fixed;
    std::vector<float> grown;
    float* distance = fixed.data();
    const size_t count = geometry.vertices.size();
    if (count > fixed.size())
    {
        // Taken only by meshes with more than 64 vertices; the box has 8 and the sphere 30.
        grown.resize(std::max<size_t>(count, 128));
        distance = grown.data();
    }
    int64_t lastUnder = -1;
    for (size_t i = 0; i < count; ++i)
    {
        distance[i] = localNormal.Dot3(geometry.vertices[i]) + localD;
        if (distance[i] < kUnderWater)
            lastUnder = int64_t(i);
    }
    // No vertex is clearly below the plane, so nothing is submerged. A vertex only 0.00005 under
    // it does not count.
    if (lastUnder < 0)
        return {};
    // Every tetrahedron shares this apex on the plane, so the sum over the
    // closed mesh is the enclosed volume under it.
    const kit::Vector4 apex = geometry.vertices[lastUnder] - localNormal * distance[lastUnder];

    // The cut leaves the mesh open at the plane, but a lid would lie in the same plane as the apex
    // and add only tetrahedra of zero volume, so none is built.
    float volume = 0.0f;
    kit::Vector4 moment;
    for (const SProxyGeometry::STriangle& t : geometry.triangles)
    {
        const int32_t index[3] = {t.a, t.b, t.c};
        const float s[3] = {distance[t.a], distance[t.b], distance[t.c]};
        if (s[0] >= 0.0f && s[1] >= 0.0f && s[2] >= 0.0f)
            continue;
        // No pair of corners lies on opposite sides, so the triangle is used whole, even if it
        // touches the plane: distances 0, -1, -2 pass, while 0, 1, -1 go on to be cut.
        if (s[0] * s[1] >= 0.0f && s[0] * s[2] >= 0.0f && s[1] * s[2] >= 0.0f)
        {
            AddTetrahedron(geometry.vertices[t.a], geometry.vertices[t.b], geometry.vertices[t.c], apex, volume,
                           moment);
            continue;
        }
        // The plane cuts the triangle: keep the part on the water side, in
        // the triangle's own winding (at most four corners), as a fan.
        kit::Vector4 under[4];
        int corners = 0;
        for (int k = 0; k < 3; ++k)
        {
            const int next = (k + 1) % 3;
            const kit::Vector4& u = geometry.vertices[index[k]];
            const kit::Vector4& w = geometry.vertices[index[next]];
            if (s[k] <= 0.0f)
                under[corners++] = u;
            // The strict comparison keeps a corner lying on the plane from being added twice. For
            // distances of -1 and 3 the fraction is 0.25, a quarter of the way along the edge.
            if (s[k] * s[next] < 0.0f)
                under[corners++] = u + (w - u) * (s[k] / (s[k] - s[next]));
        }
        // Three corners give one tetrahedron and four give two, all sharing corner 0 and keeping
        // the winding.
        for (int k = 1; k + 1 < corners; ++k)
            AddTetrahedron(under[0], under[k], under[k + 1], apex, volume, moment);
    }
    // Also catches a negative sum, and it must come before the division by the volume.
    if (volume <= kMinSubmergedVolume)
        return {};
    // The sums were made in the mesh's frame, so the centroid is transformed on return; the volume
    // needs no change.
    return {volume, transform.TransformPoint(moment * (1.0f / volume))};
}
