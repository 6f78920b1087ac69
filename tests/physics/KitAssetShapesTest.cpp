// Kit shapes written as ".hkt" objects and built back.
#include "physics/asset/KitAssetShapes.h"

#include "ShapeHandle.h"

#include <gtest/gtest.h>

#include <cmath>

using physics_test::ShapeHandle;

namespace
{
// Every shape type, the box shared by the transform and the list.
SKitAsset EveryShape()
{
    const kit::Vector4 points[] = {{-1, 0, 0}, {1, 0, 0}, {0, 2, 0.5f}};
    const kit::Vector4 spheres[] = {{0, 0, 0, 1}, {0, 1, 0, 0.5f}};
    ShapeHandle box(kit::BoxShape::Create({0.5f, 1, 2}));
    ShapeHandle sphere(kit::SphereShape::Create(0.25f));
    ShapeHandle capsule(kit::CapsuleShape::Create({0, -1, 0}, {0, 1, 0}, 0.3f));
    ShapeHandle cylinder(kit::CylinderShape::Create({0, 0, -1}, {0, 0, 1}, 0.4f));
    ShapeHandle convex(kit::ConvexVerticesShape::Create(points, 3));
    ShapeHandle multi(kit::MultiSphereShape::Create(spheres, 2));
    // The quaternion has unit length, since 0.36 + 0.64 = 1, so it is a pure rotation.
    kit::Transform placed = kit::Transform::FromQuaternion({0, 0.6f, 0, 0.8f}, {1, 2, 3});
    ShapeHandle moved(kit::TransformShape::Create(*box, placed));
    // The position in this array fixes the order of writing. The box is child 0 and also sits
    // inside the transform at child 6, so two parents share it; the last word is large, which
    // shows that a filter word is kept whole.
    const kit::ListShape::Child children[] = {{box.get(), 7},     {sphere.get(), 8}, {capsule.get(), 9},
                                              {cylinder.get(), 10}, {convex.get(), 11}, {multi.get(), 12},
                                              {moved.get(), 0x12345678}};
    ShapeHandle list(kit::ListShape::Create(children, 7));
    SKitAsset asset;
    asset.objects.emplace_back().type = uint32_t(EKitAssetType::Scene); // not a shape
    CKitShapeWriter writer(asset);
    // Add puts a shape's children before the shape itself, so after the scene at 0 the box is 1,
    // the sphere 2, the capsule 3, the cylinder 4, the convex 5, the multi-sphere 6, the transform
    // 7 and the list 8. The cases below use these indices.
    writer.Add(*list, "everything");
    return asset;
}

} // namespace

TEST(KitAssetShapes, EveryShapeTypeBuildsBackTheSame)
{
    const SKitAsset asset = EveryShape();
    // The shared box is written once: scene, box, sphere, capsule, cylinder,
    // convex, multi, transform, list.
    ASSERT_EQ(asset.objects.size(), 9u);
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
    SKitAsset read;
    ASSERT_TRUE(ReadKitAsset(bytes.data(), bytes.size(), read, reason)) << reason;

    CKitShapeTable table;
    ASSERT_TRUE(table.Build(read, reason)) << reason;
    // An object that is not a shape yields null at its own index, so table indices match object
    // indices.
    EXPECT_EQ(table.Get(0), nullptr);
    const kit::Shape* list = table.Get(8);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetType(), kit::SHAPE_LIST);
    // The box is one shape, held by the list and the transform.
    const auto& built = static_cast<const kit::ListShape&>(*list);
    EXPECT_EQ(&built.GetChildShape(0), &static_cast<const kit::TransformShape&>(built.GetChildShape(6)).GetChild());
    EXPECT_EQ(built.GetChildFilterWord(6), 0x12345678u);

    // Writing the built shapes into a new asset, with the scene at 0 again so the indices line up,
    // must give what was read. A shape built with a changed value or a box made twice would
    // differ.
    SKitAsset again;
    again.objects.emplace_back().type = uint32_t(EKitAssetType::Scene);
    CKitShapeWriter writer(again);
    writer.Add(*list, "everything");
    EXPECT_EQ(again, read);
}

TEST(KitAssetShapes, BrokenShapesAreRefusedWhole)
{
    struct SCase
    {
        const char* what;
        void (*damage)(SKitAsset&);
        const char* reason;
    };
    // Field 0 of a shape is its type; in the list, field 1 holds the children and field 2 their
    // filter words. The self-reference case puts the list's own index 8 among its children, which
    // a builder without a loop check would follow forever.
    const SCase cases[] = {
        {"no type", [](SKitAsset& a) { a.objects[1].fields.erase(a.objects[1].fields.begin()); }, "no type"},
        {"unknown type", [](SKitAsset& a) { a.objects[1].fields[0].intValue = 99; }, "type 99 unknown"},
        {"radius not finite", [](SKitAsset& a) { a.objects[2].fields[1].floatValue = NAN; }, "no radius"},
        {"box with two half extents", [](SKitAsset& a) { a.objects[1].fields[1].floats.pop_back(); },
         "no half extents"},
        {"convex points cut", [](SKitAsset& a) { a.objects[5].fields[1].floats.pop_back(); }, "no vertices"},
        {"child is not a shape", [](SKitAsset& a) { a.objects[7].fields[1].intValue = 0; }, "is not a shape"},
        {"list word missing", [](SKitAsset& a) { a.objects[8].fields[2].ints.pop_back(); }, "one filter word"},
        {"list holds itself", [](SKitAsset& a) { a.objects[8].fields[1].ints[3] = 8; }, "lead back"},
        {"a float where an int belongs", [](SKitAsset& a) { a.objects[1].fields[0].kind = EKitFieldKind::Float; },
         "no type"},
    };
    for (const SCase& c : cases)
    {
        SKitAsset asset = EveryShape();
        c.damage(asset);
        CKitShapeTable table;
        std::string reason;
        EXPECT_FALSE(table.Build(asset, reason)) << c.what;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        // The box at index 1 is intact in the cases that damage another shape, yet it is absent
        // too: one broken shape discards the whole table.
        EXPECT_EQ(table.Get(1), nullptr) << c.what;
    }
}
