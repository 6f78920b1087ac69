// Whole and submerged volumes of kit shapes on their proxy meshes.
#include "physics/ShapeVolume.h"

#include "ShapeHandle.h"

#include <gtest/gtest.h>

#include <memory>

using physics_test::ShapeHandle;

namespace
{
// The arguments are half extents, so Box(0.5, 1, 2) measures 1 x 2 x 4 and has volume 8.
ShapeHandle Box(float hx, float hy, float hz)
{
    return ShapeHandle(kit::BoxShape::Create({hx, hy, hz}));
}

// Horizontal water at height (y up), the water below.
kit::Vector4 WaterAt(float height)
{
    // The plane is a normal and an offset: a point's value is y - height, negative under water.
    // With water at 5, a point at y = 3 gives -2.
    return {0.0f, 1.0f, 0.0f, -height};
}

kit::Transform At(float x, float y, float z)
{
    kit::Transform t;
    t.translation = {x, y, z};
    return t;
}

// Only x, y and z are compared; w carries nothing the tests check.
void ExpectNear(const kit::Vector4& a, const kit::Vector4& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
} // namespace

TEST(ShapeVolume, WholeVolumesPerShapeType)
{
    // The tetrahedron itself has volume 2, but its bounding box is 2 x 2 x 3, and the table
    // expects that box's 12.
    const kit::Vector4 hull[] = {{-1, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    const kit::Vector4 spheres[] = {{0, 0, 0, 1}};
    ShapeHandle box = Box(0.5f, 1.0f, 2.0f);
    ShapeHandle sphere(kit::SphereShape::Create(2.0f));
    ShapeHandle capsule(kit::CapsuleShape::Create({0, -1, 0}, {0, 1, 0}, 1.0f));
    ShapeHandle cylinder(kit::CylinderShape::Create({0, 0, -1}, {0, 0, 1}, 0.5f));
    ShapeHandle convex(kit::ConvexVerticesShape::Create(hull, 4));
    ShapeHandle multi(kit::MultiSphereShape::Create(spheres, 1));
    // The offset must not matter: a moved box keeps the volume 8 of its child.
    ShapeHandle moved(kit::TransformShape::Create(*box, At(5, 5, 5)));
    const kit::ListShape::Child children[] = {{box.get(), 0}, {sphere.get(), 0}};
    ShapeHandle list(kit::ListShape::Create(children, 2));

    struct SCase
    {
        const char* what;
        // The table holds references, so the handles above must outlive it.
        const kit::Shape& shape;
        float volume;
    };
    const SCase cases[] = {
        {"box", *box, 8.0f * 0.5f * 1.0f * 2.0f},
        {"sphere", *sphere, 4.1887903f * 8.0f},
        // Its box is 2 x 4 x 2.
        {"capsule", *capsule, 16.0f * 0.65449846f},
        {"cylinder", *cylinder, 1.0f * 1.0f * 2.0f * 0.7853982f},
        {"convex vertices: its box", *convex, 2.0f * 2.0f * 3.0f},
        {"multi-sphere: no volume", *multi, 0.0f},
        {"transform: its child", *moved, 8.0f},
        {"list: the sum", *list, 8.0f + 4.1887903f * 8.0f},
    };
    // The tolerance grows with the volume, since float error does: about 0.0001 for the empty
    // multi-sphere and 0.004 for the list's 41.5.
    for (const SCase& c : cases)
        EXPECT_NEAR(ComputeShapeVolume(c.shape), c.volume, 1e-4f * (1.0f + c.volume)) << c.what;
}

TEST(ShapeVolume, ProxyMeshesAreClosedAndOutwardWound)
{
    SProxyGeometry geometry;
    BuildSphereGeometry({1, 2, 3}, 2.0f, geometry);
    // A closed mesh of 32 triangles needs only 18 distinct points, so some of the 30 vertices
    // share a position. The assertion also guards the indexing below.
    ASSERT_EQ(geometry.vertices.size(), 30u);
    ASSERT_EQ(geometry.triangles.size(), 32u);
    for (const kit::Vector4& v : geometry.vertices)
        EXPECT_NEAR((v - kit::Vector4(1, 2, 3)).Length3(), 2.0f, 1e-5f);
    for (const SProxyGeometry::STriangle& t : geometry.triangles)
    {
        const kit::Vector4 a = geometry.vertices[t.a], b = geometry.vertices[t.b], c = geometry.vertices[t.c];
        const kit::Vector4 normal = (b - a).Cross(c - a);
        // A triangle faces outward when its normal points away from the centre. The strict
        // comparison also rejects triangles without area.
        EXPECT_GT(normal.Dot3(a - kit::Vector4(1, 2, 3)), 0.0f) << t.a << " " << t.b << " " << t.c;
        EXPECT_EQ(t.material, -1);
    }
    // The same geometry is filled again, so a builder has to replace the old contents; appended
    // ones would give 38 vertices.
    BuildBoxGeometry({0, 0, 0}, {1, 1, 1}, geometry);
    ASSERT_EQ(geometry.vertices.size(), 8u);
    ASSERT_EQ(geometry.triangles.size(), 12u);
    for (const SProxyGeometry::STriangle& t : geometry.triangles)
    {
        const kit::Vector4 a = geometry.vertices[t.a], b = geometry.vertices[t.b], c = geometry.vertices[t.c];
        // The sum of the corners is three times the triangle's middle, measured from the box's
        // centre at the origin; only the sign matters.
        EXPECT_GT((b - a).Cross(c - a).Dot3(a + b + c), 0.0f);
    }
}

TEST(ShapeVolume, SubmergedVolumesAndCentroids)
{
    ShapeHandle unit = Box(0.5f, 0.5f, 0.5f);
    ShapeHandle sphere(kit::SphereShape::Create(1.0f));
    ShapeHandle capsule(kit::CapsuleShape::Create({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f));
    ShapeHandle cylinder(kit::CylinderShape::Create({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f));
    ShapeHandle lifted(kit::TransformShape::Create(*unit, At(0, 10, 0)));
    const kit::ListShape::Child children[] = {{unit.get(), 0}, {lifted.get(), 0}};
    ShapeHandle list(kit::ListShape::Create(children, 2));
    // A quarter turn about z: x goes to y and y to -x. The unit box keeps its extents, so the
    // expected values stay easy to derive.
    kit::Transform tilted;
    tilted.rotation.columns[0] = {0, 1, 0};
    tilted.rotation.columns[1] = {-1, 0, 0};
    tilted.translation = {3, 0, 0};

    struct SCase
    {
        const char* what;
        const kit::Shape& shape;
        kit::Transform transform;
        kit::Vector4 centre;
        float water;
        float volume;
        kit::Vector4 centroid;
    };
    // With its centre of mass at y = 1 the box spans 0.5 to 1.5, so water at 1 covers half,
    // centred at 0.75. In the list the lower box is fully under with volume 1 at y = 0 and the
    // upper half under with 0.5 at 9.75, which puts the centroid at 4.875 / 1.5 = 3.25. The
    // sphere's 3.333 is its coarse mesh's volume, below the true 4.189.
    const SCase cases[] = {
        {"unit box under water", *unit, At(2, 0, 0), {}, 5.0f, 1.0f, {2, 0, 0}},
        {"unit box half under", *unit, At(0, 0, 0), {}, 0.0f, 0.5f, {0, -0.25f, 0}},
        {"unit box a quarter under, turned", *unit, tilted, {}, -0.25f, 0.25f, {3, -0.375f, 0}},
        {"unit box above water", *unit, At(0, 3, 0), {}, 0.0f, 0.0f, {}},
        {"touching the water only", *unit, At(0, 0.5f, 0), {}, 0.0f, 0.0f, {}},
        {"within the threshold", *unit, At(0, 0.5f, 0), {}, 0.00005f, 0.0f, {}},
        // The proxy mesh is centred on the centre of mass.
        {"box about its centre of mass", *unit, At(0, 0, 0), {0, 1, 0}, 1.0f, 0.5f, {0, 0.75f, 0}},
        {"sphere: its 32-triangle proxy", *sphere, At(0, 0, 0), {}, 5.0f, 3.3333333f, {0, 0, 0}},
        {"capsule: box times its factor", *capsule, At(0, 0, 0), {}, 0.0f, 1.0f * 2.0f * 1.0f * 0.5f * 0.65449846f,
         {0, -0.5f, 0}},
        {"cylinder: box times its factor", *cylinder, At(0, 0, 0), {}, 5.0f, 1.0f * 0.7853982f, {0, 0, 0}},
        {"transform shape moves the proxy", *lifted, At(0, 0, 0), {}, 10.0f, 0.5f, {0, 9.75f, 0}},
        {"list: volumes add, centroid by volume", *list, At(0, 0, 0), {}, 10.0f, 1.5f,
         {0, (1.0f * 0.0f + 0.5f * 9.75f) / 1.5f, 0}},
    };
    // One scratch mesh serves the whole table, so what an earlier shape left in it must not reach
    // a later result.
    SProxyGeometry scratch;
    for (const SCase& c : cases)
    {
        const SSubmergedVolume result =
            ComputeSubmergedVolume(c.shape, c.transform, c.centre, WaterAt(c.water), scratch);
        EXPECT_NEAR(result.volume, c.volume, 2e-4f) << c.what;
        ExpectNear(result.centroid, c.centroid, 2e-4f, c.what);
    }
}
