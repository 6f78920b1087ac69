// Moved copies of a mesh, the shared bin tree and its wrapper.

#include "NavmeshFixtures.h"

#include "navigation/TransformableBinTree.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace navtest;

namespace
{
    // A turn about z by angle (radians) and then a move, points as rows.
    Matrix44 Placement(float angle, const Vec3& move)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        return Matrix44(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, move.x, move.y, move.z, 1);
    }

    // A 6 x 3 deck of unit quads, its far half raised by a step of 0.5.
    SMeshData Deck()
    {
        SGridLayout layout;
        layout.width = 6;
        layout.height = 3;
        layout.offset = [](int i, int) { return Vec3(0, 0, i >= 4 ? 0.5f : 0.0f); };
        return MakeGrid(layout);
    }
}

TEST(NavmeshTransform, CopiesMoveVerticesAndKeepTheRest)
{
    CNavFixture f;
    Deck().Fill(f.mesh);
    const Matrix44 m = Placement(0.5f, {10, -4, 2});
    CNavmesh copy(&f.fileSystem, &f.warnings);
    copy.CopyMeshTransformed(f.mesh, m);
    ASSERT_EQ(copy.GetVertexCount(), f.mesh.GetVertexCount());
    for (uint16_t i = 0; i < copy.GetVertexCount(); ++i)
        EXPECT_EQ(copy.GetVertices()[i], m.TransformPoint(f.mesh.GetVertices()[i]));
    for (uint16_t t = 0; t < copy.GetTriangleCount(); ++t)
    {
        EXPECT_EQ(copy.GetTriangles()[t], f.mesh.GetTriangles()[t]);
        EXPECT_EQ(copy.GetNeighbours()[t], f.mesh.GetNeighbours()[t]);
        EXPECT_EQ(copy.GetPlaneNormals()[t], f.mesh.GetPlaneNormals()[t]);
    }
    EXPECT_EQ(copy.GetBounds(), f.mesh.GetBounds());
    EXPECT_EQ(copy.GetBinTree(), f.mesh.GetBinTree());
    EXPECT_EQ(copy.GetVisitGeneration(), 1);
}

TEST(NavmeshTransform, UpdateMovesTheBounds)
{
    CNavFixture f;
    Deck().Fill(f.mesh);
    CNavmesh copy(&f.fileSystem, &f.warnings);
    copy.CopyMeshTransformed(f.mesh, Matrix44());
    // A quarter turn: the 6 x 3 deck lies along y, starting at x = 7.
    const Matrix44 m = Placement(kPi / 2, {10, 1, -1});
    copy.UpdateMeshTransformed(f.mesh, m);
    const AABB& b = copy.GetBounds();
    EXPECT_NEAR(b.min.x, 7, 1e-5);
    EXPECT_NEAR(b.max.x, 10, 1e-5);
    EXPECT_NEAR(b.min.y, 1, 1e-5);
    EXPECT_NEAR(b.max.y, 7, 1e-5);
    EXPECT_NEAR(b.min.z, -1, 1e-5);
    EXPECT_NEAR(b.max.z, -0.5f, 1e-5);
    EXPECT_EQ(copy.GetVertices()[1], m.TransformPoint(f.mesh.GetVertices()[1]));

    // Half a right angle grows the box to hold the turned one.
    copy.UpdateMeshTransformed(f.mesh, Placement(kPi / 4, {0, 0, 0}));
    const float h = std::sqrt(2.0f) / 2;
    EXPECT_NEAR(copy.GetBounds().max.x - copy.GetBounds().min.x, (6 + 3) * h, 1e-4);

    // A mesh that is no copy of the source is left alone.
    CNavmesh other(&f.fileSystem, &f.warnings);
    other.CreateDefault();
    other.UpdateMeshTransformed(f.mesh, m);
    EXPECT_EQ(other.GetBounds(), AABB({-10, -10, 0}, {10, 10, 0}));
}

TEST(NavmeshTransform, ASharedTreeIsFreedOnceWhicheverGoesFirst)
{
    for (int order = 0; order < 3; ++order)
    {
        SCOPED_TRACE(order);
        CTempFolder folder;
        CFileSystem fileSystem(folder.Path().string().c_str());
        CRecordingWarnings warnings;
        auto source = std::make_unique<CNavmesh>(&fileSystem, &warnings);
        auto copy = std::make_unique<CNavmesh>(&fileSystem, &warnings);
        Deck().Fill(*source);
        copy->CopyMeshTransformed(*source, Matrix44());
        if (order == 0)
        {
            source.reset();
        }
        else if (order == 1)
        {
            source->DetachTree();
            source.reset();
        }
        else
        {
            copy.reset();
            EXPECT_NE(source->FindTriangle({5.5f, 1.5f, 0.5f}), CNavmesh::kNoTriangle);
            continue;
        }
        // The copy still finds its triangles through the shared tree.
        EXPECT_NE(copy->FindTriangle({5.5f, 1.5f, 0.5f}), CNavmesh::kNoTriangle);
    }
}

TEST(NavmeshTransform, QueriesThroughTheWrapperAnswerAsTheSource)
{
    CNavFixture f;
    Deck().Fill(f.mesh);
    // The same deck, never moved: what the moved copy must answer.
    CNavmesh fixed(&f.fileSystem, &f.warnings);
    Deck().Fill(fixed);

    PathLib::CTransformableBinTree* wrapper = f.mesh.MakeTransformable();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(f.mesh.GetBinTree(), wrapper);
    const Matrix44 m = Placement(0.7f, {-20, 35, 4});
    f.mesh.SetTreeTransform(m);
    CNavmesh copy(&f.fileSystem, &f.warnings);
    copy.CopyMeshTransformed(f.mesh, m);

    std::mt19937 random(18215);
    std::uniform_real_distribution<float> x(-0.5f, 6.5f), y(-0.5f, 3.5f), z(-1.5f, 2.0f);
    int found = 0;
    for (int q = 0; q < 400; ++q)
    {
        const Vec3 local(x(random), y(random), z(random));
        const Vec3 world = m.TransformPoint(local);
        const uint16_t triangle = fixed.FindTriangle(local);
        ASSERT_EQ(copy.FindTriangle(world), triangle);
        if (triangle == CNavmesh::kNoTriangle)
            continue;
        ++found;
        // Plane heights of the copy hold on the flat parts (its normals are
        // the source's, unturned).
        if (fixed.GetPlaneNormals()[triangle] == Vec3(0, 0, 1))
        {
            float height = 0;
            ASSERT_TRUE(copy.GetHeight(world, height));
            EXPECT_NEAR(height, fixed.GetTriangleHeight(triangle, {local.x, local.y}) + 4, 1e-4);
        }
    }
    EXPECT_GT(found, 100);

    // The flood queries run on the copy's own, moved vertices.
    EXPECT_TRUE(copy.TestMeshLine(m.TransformPoint({0.3f, 0.6f, 0}), m.TransformPoint({3.4f, 2.7f, 0}), 0));
    EXPECT_FALSE(copy.TestMeshLine(m.TransformPoint({0.3f, 0.6f, 0}), m.TransformPoint({0.3f, 4.5f, 0}), 1));
    Vec3 out;
    EXPECT_NEAR(copy.GetNearestBorder(m.TransformPoint({0.5f, 1.25f, 0}), 1, out), 0.5f, 1e-5);
    EXPECT_NEAR(copy.GetNearestEdgePoint(m.TransformPoint({0.875f, 1.25f, 0}), 1, out), 0.125f, 1e-5);
}

TEST(NavmeshTransform, UnboundedWindowsStayUnbounded)
{
    CNavFixture f;
    // A deck far down in its own frame, placed far up: shifting an
    // unbounded bottom by the placement would cut the deck off.
    SMeshData deck = Deck();
    for (Vec3& v : deck.vertices)
        v.z = -1e38f;
    deck.Fill(f.mesh);
    PathLib::CTransformableBinTree* wrapper = f.mesh.MakeTransformable();
    wrapper->SetTransform(Placement(0.0f, {0, 0, -3e38f}));
    EXPECT_NE(wrapper->FindTriangle({0.5f, 0.5f}, -FLT_MAX, FLT_MAX, f.mesh), CNavmesh::kNoTriangle);
    EXPECT_EQ(wrapper->FindTriangle({0.5f, 0.5f}, -1.0f, 1.0f, f.mesh), CNavmesh::kNoTriangle);
}
