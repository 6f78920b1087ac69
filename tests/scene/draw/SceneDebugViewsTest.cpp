// The scene's debug views through the primitive drawer: the sectors by
// v_show_sector and a foliage storage's occupied cells.
#include "render_draw/LineRenderFixture.h"

#include "console/definitions/VisibilityVars.h"
#include "scene/FoliageFixtures.h"
#include "scene/foliage/QuadTree.h"
#include "scene/graph/SectorGraph.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
class SceneDebugViews : public LineRenderTest
{
protected:
    void TearDown() override
    {
        v_show_sector.SetString(v_show_sector.GetDefault());
        LineRenderTest::TearDown();
    }
};

// Every corner of the boxes the line records drew.
std::set<std::tuple<float, float, float>> LineCorners(const std::vector<gpu_test::SDecodedDraw>& draws)
{
    std::set<std::tuple<float, float, float>> corners;
    for (const auto& draw : draws)
        if (draw.topology == line_render::kTopologyLines)
            for (const auto& v : draw.vertices)
                corners.insert({v.x, v.y, v.z});
    return corners;
}
} // namespace

TEST_F(SceneDebugViews, SectorsShowByTheVariablesLevel)
{
    CSectorGraph graph;
    auto* seen = new CSectorRegular();
    seen->m_name = String("seen");
    seen->m_bounds = AABB(Vec3(0, 0, 0), Vec3(10, 10, 10));
    seen->m_state = CSector::STATE_VISIBLE;
    graph.AddBlock(seen);
    auto* hidden = new CSectorRegular();
    hidden->m_name = String("hidden");
    hidden->m_bounds = AABB(Vec3(20, 0, 0), Vec3(30, 10, 10));
    graph.AddBlock(hidden);

    v_show_sector.SetInt(0);
    EXPECT_EQ(graph.DebugDraw(*drawer), 0u);
    EXPECT_TRUE(Draws().empty());

    // 1: the visible sector, its edges and its filled box; the null sector
    // has no box.
    v_show_sector.SetInt(1);
    EXPECT_EQ(graph.DebugDraw(*drawer), 1u);
    auto draws = Draws();
    ASSERT_GE(draws.size(), 2u);
    const uint32_t colour = seen->GetColor();
    bool edges = false, filled = false;
    for (const auto& draw : draws)
    {
        ASSERT_FALSE(draw.vertices.empty());
        edges |= draw.topology == line_render::kTopologyLines && draw.vertices[0].colour == (colour & 0xFF7F7F7Fu);
        filled |= draw.topology == line_render::kTopologyTriangles && draw.list == line_render::kListTranslucent;
    }
    EXPECT_TRUE(edges);
    EXPECT_TRUE(filled);
    EXPECT_EQ(LineCorners(draws).count({10.0f, 10.0f, 10.0f}), 1u);
    EXPECT_EQ(LineCorners(draws).count({30.0f, 10.0f, 10.0f}), 0u);

    // Above 1: every sector with a box.
    v_show_sector.SetInt(2);
    EXPECT_EQ(graph.DebugDraw(*drawer), 2u);
    EXPECT_EQ(LineCorners(Draws()).count({30.0f, 10.0f, 10.0f}), 1u);
}

TEST_F(SceneDebugViews, AStorageShowsEachOccupiedCellAsABlueBox)
{
    // Instances in two cells of a three-cell-wide grid.
    CQuadTree tree;
    tree.m_instances.PushBack(PlacedInstance(1.0f, 1.0f, 0.0f));
    tree.m_instances.PushBack(PlacedInstance(130.0f, 2.0f, 0.0f));
    tree.Build(AABB(Vec3(0, 0, 0), Vec3(150, 10, 1)), AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    ASSERT_EQ(tree.m_width, 3);

    EXPECT_EQ(tree.DebugDraw(*drawer), 2u);
    const auto draws = Draws();
    for (const auto& draw : draws)
        for (const auto& v : draw.vertices)
            EXPECT_EQ(v.colour, CQuadTree::kDebugColour);
    const auto corners = LineCorners(draws);
    EXPECT_EQ(corners.count({0.0f, 0.0f, -20.0f}), 1u);
    EXPECT_EQ(corners.count({64.0f, 64.0f, 20.0f}), 1u);
    EXPECT_EQ(corners.count({192.0f, 64.0f, 20.0f}), 1u);
    EXPECT_EQ(corners.count({128.0f, 0.0f, -20.0f}), 1u);
    // The empty middle cell has no box of its own.
    EXPECT_EQ(corners.count({96.0f, 0.0f, -20.0f}), 0u);
}
