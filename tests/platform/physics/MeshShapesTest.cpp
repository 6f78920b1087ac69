// Triangle-mesh shapes: trees built and saved, loaded back and checked
// against their mesh, as bodies see them.
#include "KitScene.h"

#include "platform/physics/MeshShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A floor of n x n squares (two triangles each) at z = 0, split into two
// subparts by rows over one vertex array.
struct SGridMesh
{
    std::vector<float> vertices;
    std::vector<uint16_t> indices[2];
    uint32_t side = 0;

    // The grid is centred on the origin, so with the default size it spans -10 to 10 in x and y
    // whatever n is.
    explicit SGridMesh(uint32_t n, float size = 20.0f) : side(n + 1)
    {
        for (uint32_t y = 0; y <= n; ++y)
            for (uint32_t x = 0; x <= n; ++x)
            {
                vertices.push_back(-size / 2 + size * float(x) / float(n));
                vertices.push_back(-size / 2 + size * float(y) / float(n));
                vertices.push_back(0.0f);
            }
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
            {
                // Indices have 16 bits, so (n + 1) squared must not exceed 65536, which allows n
                // up to 255. Here b is the next corner along x, c the next along y and d the one
                // across from a.
                const uint16_t a = uint16_t(y * side + x), b = uint16_t(a + 1), c = uint16_t(a + side),
                               d = uint16_t(c + 1);
                std::vector<uint16_t>& out = indices[y < n / 2 ? 0 : 1];
                // Both triangles run anticlockwise seen from above, so their normals point up.
                for (uint16_t i : {a, b, d, a, d, c})
                    out.push_back(i);
            }
    }
    // The subpart points into this grid's arrays and owns nothing, so it is good only while the
    // grid lives unchanged. Both parts give the whole vertex array, as their indices count from
    // its start.
    kit::MeshSubpart Part(int i) const
    {
        kit::MeshSubpart p;
        p.vertices = vertices.data();
        p.vertexCount = uint32_t(vertices.size() / 3);
        p.indices = indices[i].data();
        p.triangleCount = uint32_t(indices[i].size() / 3);
        p.userData = uint32_t(10 + i);
        return p;
    }
    std::vector<kit::MeshSubpart> Parts() const { return {Part(0), Part(1)}; }
    // The caller owns the reference and has to release it.
    kit::ExtendedMeshShape* MakeShape() const
    {
        kit::ExtendedMeshShape* shape = kit::ExtendedMeshShape::Create(0.05f);
        shape->SetTriangleRadius(0.01f);
        for (const kit::MeshSubpart& p : Parts())
            shape->AddTrianglesSubpart(p);
        return shape;
    }
};

// A fixed body of the tree shape in a scene without floor; the ray from
// above hits it at the expected height.
float HitHeight(const kit::MoppBvTreeShape& tree, float x, float y)
{
    SKitScene scene(kit::WorldDesc(), false);
    kit::BodyDesc d;
    // The tree is not handed to Hold, since its reference stays with the caller.
    d.shape = &tree;
    d.motionType = kit::MOTION_FIXED;
    scene.Add(d);
    kit::RayInput ray;
    ray.from = {x, y, 5.0f};
    ray.to = {x, y, -5.0f};
    kit::RayHit hit;
    // A miss gives -100, far outside the heights from -5 to 5 that a hit can yield.
    if (!scene.world->CastRay(ray, hit))
        return -100.0f;
    // The ray is 10 long and starts at 5, so a fraction of 0.5 means height 0.
    return 5.0f - 10.0f * hit.fraction;
}

TEST(MeshShapes, BuiltAndLoadedTreesCollideAlike)
{
    SGridMesh grid(8);
    kit::ExtendedMeshShape* shape = grid.MakeShape();
    kit::MoppCode* code = kit::MoppCode::Build(*shape);
    EXPECT_TRUE(code->IsQuantised());
    // Each leaf holds one triangle and each inner node has two children: 8 x 8 squares give 128
    // leaves and 127 inner nodes, 255 in all.
    EXPECT_EQ(code->GetNodeCount(), 2u * shape->GetTriangleCount() - 1);
    kit::MoppBvTreeShape* tree = kit::MoppBvTreeShape::Create(*shape, *code);
    // The welding is kept in the mesh shape, so it has to be computed before the shape is saved
    // for the loaded count to match.
    tree->ComputeWelding();
    EXPECT_GT(shape->GetWeldedTriangleCount(), 0u);
    EXPECT_NEAR(HitHeight(*tree, 1.3f, -2.7f), 0.0f, 0.02f);
    EXPECT_EQ(HitHeight(*tree, 30.0f, 0.0f), -100.0f);

    std::vector<uint8_t> bytes;
    kit::SaveMoppCode(*code, bytes);
    // Both blocks go into one buffer, the tree first; this size marks where the mesh block starts.
    const size_t treeBytes = bytes.size();
    kit::SaveMeshShape(*shape, bytes);

    size_t used = 0;
    std::string why;
    kit::ExtendedMeshShape* loadedShape =
        kit::LoadMeshShape(bytes.data() + treeBytes, bytes.size() - treeBytes, grid.Parts(), used, why);
    ASSERT_NE(loadedShape, nullptr) << why;
    EXPECT_EQ(used, bytes.size() - treeBytes);
    EXPECT_EQ(loadedShape->GetWeldedTriangleCount(), shape->GetWeldedTriangleCount());
    EXPECT_FLOAT_EQ(loadedShape->GetTriangleRadius(), 0.01f);
    kit::MoppCode* loadedCode = kit::LoadMoppCode(bytes.data(), treeBytes, *loadedShape, used, why);
    ASSERT_NE(loadedCode, nullptr) << why;
    EXPECT_EQ(used, treeBytes);
    EXPECT_EQ(loadedCode->GetNodeCount(), code->GetNodeCount());
    kit::MoppBvTreeShape* loadedTree = kit::MoppBvTreeShape::Create(*loadedShape, *loadedCode);
    // The points have y of -4.5, -0.25 and 2.1, so both subparts are hit; they meet at y = 0.
    for (float x : {-9.0f, -0.5f, 4.2f})
        EXPECT_NEAR(HitHeight(*loadedTree, x, x / 2), 0.0f, 0.02f);

    // Saved again, the loaded tree gives the same bytes.
    std::vector<uint8_t> again;
    kit::SaveMoppCode(*loadedCode, again);
    kit::SaveMeshShape(*loadedShape, again);
    EXPECT_EQ(again, bytes);

    // Released from the outside in: each tree shape before the code and the mesh it was made from.
    for (kit::ReferencedObject* o : std::initializer_list<kit::ReferencedObject*>{
             loadedTree, loadedCode, loadedShape, tree, code, shape})
        o->RemoveReference();
}

// A box dropped on the welded mesh comes to rest on it, then slides over
// its inner edges (contacts there go through the welding callback)
// without being thrown up; in a list shape too.
TEST(MeshShapes, BoxesRestAndSlideOnTheWeldedMesh)
{
    SGridMesh grid(10);
    kit::ExtendedMeshShape* shape = grid.MakeShape();
    kit::MoppCode* code = kit::MoppCode::Build(*shape);
    kit::MoppBvTreeShape* tree = kit::MoppBvTreeShape::Create(*shape, *code);
    tree->ComputeWelding();
    const kit::ListShape::Child child{tree, 0};
    for (bool inList : {false, true})
    {
        SKitScene scene(kit::WorldDesc(), false);
        kit::BodyDesc ground;
        // The cast gives both branches one type; pointers to two different shape classes would not
        // combine in the conditional.
        ground.shape = inList ? static_cast<const kit::Shape*>(scene.Hold(kit::ListShape::Create(&child, 1))) : tree;
        ground.motionType = kit::MOTION_FIXED;
        scene.Add(ground);
        kit::RigidBody* box = scene.Add(scene.Box({-6.3f, 0.2f, 1.0f}));
        scene.Steps(120);
        EXPECT_NEAR(box->GetPosition().z, 0.5f, 0.05f) << inList;
        // The squares are 2 m wide, so the box, starting at x = -6.3, already lies across the edge
        // at -6 and slides along over it.
        box->SetLinearVelocity({4.0f, 0.0f, 0.0f});
        float highest = 0.0f;
        for (int i = 0; i < 60; ++i)
        {
            // Stepping singly lets the height be read after each step; a short hop over an edge
            // would be lost if only the end were checked.
            scene.Steps(1);
            highest = std::max(highest, box->GetPosition().z);
        }
        EXPECT_LT(highest, 0.56f) << inList;
        EXPECT_GT(box->GetPosition().x, -5.0f) << inList;
    }
    // Both scenes are gone by now, so no body uses these any more.
    tree->RemoveReference();
    code->RemoveReference();
    shape->RemoveReference();
}

TEST(MeshShapes, DamagedOrForeignTreesAreRefused)
{
    SGridMesh grid(6);
    kit::ExtendedMeshShape* shape = grid.MakeShape();
    kit::MoppCode* code = kit::MoppCode::Build(*shape);
    std::vector<uint8_t> tree;
    kit::SaveMoppCode(*code, tree);

    // Gives an empty text for a tree that loads and the loader's reason for one that does not. A
    // loaded tree is released at once, so the many calls below leak nothing.
    auto load = [&](const std::vector<uint8_t>& bytes, const kit::ExtendedMeshShape& mesh) {
        size_t used = 0;
        std::string why;
        kit::MoppCode* loaded = kit::LoadMoppCode(bytes.data(), bytes.size(), mesh, used, why);
        if (loaded != nullptr)
            loaded->RemoveReference();
        return loaded != nullptr ? std::string() : why;
    };
    // Works on a copy, so each case damages the good tree in one place only.
    auto withWord = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = tree;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    EXPECT_EQ(load(tree, *shape), "");

    // Every strict prefix fails.
    for (size_t n = 0; n < tree.size(); n += 7)
        EXPECT_NE(load(std::vector<uint8_t>(tree.begin(), tree.begin() + long(n)), *shape), "") << n;
    EXPECT_EQ(load(withWord(0, 0x12345678), *shape), "no tree block here");
    EXPECT_EQ(load(withWord(12, 1), *shape), "the tree was saved by another build");
    EXPECT_EQ(load(withWord(28, 5), *shape), "the tree's counts do not fit its mesh");

    // A mesh with fewer triangles than the tree's leaves name.
    kit::ExtendedMeshShape* smaller = kit::ExtendedMeshShape::Create(0.05f);
    kit::MeshSubpart part = grid.Part(0);
    smaller->AddTrianglesSubpart(part);
    // The mesh has 36 + 35 = 71 triangles against the tree's 72, so the counts alone rule it out.
    part.triangleCount -= 1;
    smaller->AddTrianglesSubpart(part);
    EXPECT_EQ(load(tree, *smaller), "the tree's counts do not fit its mesh");
    part = grid.Part(1);
    part.triangleCount = 1;
    smaller->RemoveReference();
    smaller = kit::ExtendedMeshShape::Create(0.05f);
    smaller->AddTrianglesSubpart(grid.Part(0));
    smaller->AddTrianglesSubpart(part);
    // The total is now 36 + 1 + 36 = 73, enough to pass the check of the counts. The second
    // subpart, however, has one triangle where the tree's leaves name 36, so the leaves themselves
    // must be checked.
    smaller->AddTrianglesSubpart(grid.Part(1));
    EXPECT_EQ(load(tree, *smaller), "a tree leaf names a triangle the mesh does not have");

    // Random flips in the nodes fail cleanly or load a tree that still
    // checks; never a crash (the sanitizer builds run this too).
    uint32_t seed = 12345;
    for (int round = 0; round < 400; ++round)
    {
        std::vector<uint8_t> bytes = tree;
        seed = seed * 1664525u + 1013904223u;
        // Bytes before 36 are left alone, as damage there is tried above. The upper bits of the
        // seed choose the byte and the lowest three the bit; the fixed start makes each run repeat
        // the same flips.
        bytes[36 + (seed >> 8) % (bytes.size() - 36)] ^= uint8_t(1u << (seed & 7));
        load(bytes, *shape);
    }
    for (kit::ReferencedObject* o : std::initializer_list<kit::ReferencedObject*>{smaller, code, shape})
        o->RemoveReference();
}

TEST(MeshShapes, MeshDescriptionsMustMatchTheirSubparts)
{
    SGridMesh grid(3);
    kit::ExtendedMeshShape* shape = grid.MakeShape();
    std::vector<uint8_t> bytes;
    kit::SaveMeshShape(*shape, bytes);
    size_t used = 0;
    std::string why;
    std::vector<kit::MeshSubpart> parts = grid.Parts();
    // The saved tag was 11; all else in the subpart still fits, so the tag alone causes the
    // refusal.
    parts[1].userData = 99;
    EXPECT_EQ(kit::LoadMeshShape(bytes.data(), bytes.size(), parts, used, why), nullptr);
    EXPECT_EQ(why, "the mesh block's subparts do not match the chunks");
    parts.pop_back();
    EXPECT_EQ(kit::LoadMeshShape(bytes.data(), bytes.size(), parts, used, why), nullptr);
    // The subparts are the right ones here, so only the missing bytes can make the load fail.
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(kit::LoadMeshShape(bytes.data(), n, grid.Parts(), used, why), nullptr) << n;
    shape->RemoveReference();
}
} // namespace
